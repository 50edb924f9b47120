/*
 * Synthetic spectra, flat except for a few raised bins, go through CPeakPicker, and the tests
 * check which bins come back as peaks. A peak has to rise above its neighbours at several
 * distances by a threshold, and both distances and threshold depend on the transform size and the
 * band. PeakLevel then turns a bin's level into a display level by way of the threshold, reference
 * and contrast tables. MergePeaks and SortPeaksByLevel rework the resulting records in place.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "audio/PeakPicker.h"

namespace {

// A transform of n points has n / 2 bins here, so size 512 gives bins 0 to 255.
std::vector<double> Flat(int n, double level = 0.0) {
    return std::vector<double>(n / 2, level);
}

int PickAll(int n, const std::vector<double>& spectrum, std::vector<PeakRecord>& out) {
    CPeakPicker picker;
    picker.SetSpectrum(spectrum.data(), n);
    // The n empty records are twice the number of bins, so the output has room for every possible
    // peak. Only the first records, up to the returned count, are results.
    out.assign(n, PeakRecord{});
    return picker.Pick(out.data());
}

TEST(PeakPicker, PeakMustStandAboveItsNeighboursByTheThreshold) {
    struct Case {
        double height;
        int expected;
    };
    // Over a floor of 0 the height is also the distance to the neighbours: 7.5 is enough at this
    // bin, 7.0 is not.
    for (const Case c : {Case{7.5, 1}, Case{7.0, 0}, Case{6.9, 0}}) {
        auto x = Flat(512);
        x[20] = c.height;
        std::vector<PeakRecord> peaks;
        EXPECT_EQ(PickAll(512, x, peaks), c.expected) << c.height;
        if (c.expected == 1) {
            EXPECT_EQ(peaks[0].bin, 20);
        }
    }
}

TEST(PeakPicker, BothShouldersMustLieUnderThePeakByTheThreshold) {
    // A spike whose one shoulder stands within the threshold of it is the slope of something
    // else, whichever side that shoulder is on and at whichever distance of the band.
    struct Case {
        int n;
        int bin;
        int shoulder;  // offset of the raised shoulder
        int expected;
    };
    // The shoulder is only 0.5 below the spike, too little for any band. Farther offsets are tried
    // at higher bins, 2 at bin 20 up to 6 at bin 100. An offset of 0 adds no shoulder and checks
    // that the spike alone is found.
    const Case cases[] = {{512, 20, -2, 0}, {512, 20, 2, 0},  {512, 40, -3, 0}, {512, 40, 3, 0},
                          {512, 40, -2, 0}, {512, 100, 6, 0}, {512, 20, 0, 1}};
    for (const Case c : cases) {
        auto x = Flat(c.n);
        x[c.bin] = 30.0;
        if (c.shoulder != 0) x[c.bin + c.shoulder] = 29.5;
        std::vector<PeakRecord> peaks;
        const int count = PickAll(c.n, x, peaks);
        int atBin = 0;
        // Only hits on the spike's own bin count, so a pick elsewhere could not change the result.
        for (int i = 0; i < count; ++i) atBin += peaks[i].bin == c.bin;
        EXPECT_EQ(atBin, c.expected) << c.bin << " shoulder " << c.shoulder;
    }
}

TEST(PeakPicker, PlateauIsNoPeak) {
    auto x = Flat(512);
    // Each of the two equal bins has the other as a neighbour of the same height, so neither
    // stands above it.
    x[20] = x[21] = 30.0;
    std::vector<PeakRecord> peaks;
    EXPECT_EQ(PickAll(512, x, peaks), 0);
}

TEST(PeakPicker, BinsOutsideTheBandsAreNeverPicked) {
    // A height of 60 would pass easily inside a band. Near the upper end the farther neighbours
    // would lie past the spectrum: 254 + 6 is 260, while the last bin is 255.
    for (int bin : {1, 244, 250, 254}) {
        auto x = Flat(512);
        x[bin] = 60.0;
        std::vector<PeakRecord> peaks;
        EXPECT_EQ(PickAll(512, x, peaks), 0) << bin;
    }
}

TEST(PeakPicker, UpperBandsOfSmallSizesUseLowThresholds) {
    // N = 512, band 3 (63..127): distances 2, 3, 6 and a threshold of 1.2 dB.
    auto x = Flat(512);
    // The comparison is strict: 1.25 over the floor is a peak, exactly 1.2 is not.
    x[100] = 1.25;
    std::vector<PeakRecord> peaks;
    EXPECT_EQ(PickAll(512, x, peaks), 1);
    x[100] = 1.2;
    EXPECT_EQ(PickAll(512, x, peaks), 0);
}

TEST(PeakPicker, PeaksComeInRisingBinOrder) {
    auto x = Flat(4096);
    // The bins are listed out of order to show that the order of the result comes from the picker.
    for (int bin : {900, 100, 1500, 300}) x[bin] = 40.0;
    std::vector<PeakRecord> peaks;
    ASSERT_EQ(PickAll(4096, x, peaks), 4);
    EXPECT_EQ(peaks[0].bin, 100);
    EXPECT_EQ(peaks[1].bin, 300);
    EXPECT_EQ(peaks[2].bin, 900);
    EXPECT_EQ(peaks[3].bin, 1500);
}

TEST(PeakPicker, UnknownSizeGivesNoPeaks) {
    auto x = Flat(256);
    x[20] = 50.0;
    std::vector<PeakRecord> peaks;
    EXPECT_EQ(PickAll(256, x, peaks), 0);
}

TEST(PeakPicker, SetSpectrumRefusesANonPositiveSize) {
    CPeakPicker picker;
    auto x = Flat(512);
    ASSERT_EQ(picker.SetSpectrum(x.data(), 512), 1);
    EXPECT_EQ(picker.SetSpectrum(x.data(), 0), 0);
    // A refused size returns 0 and leaves the earlier one in force, as the 512 below confirms.
    EXPECT_EQ(picker.SetSpectrum(x.data(), -4), 0);
    EXPECT_EQ(picker.fftSize(), 512);
}

TEST(PeakLevel, ReferenceCurveAndContrast) {
    std::array<float, 100> contrast;
    // A contrast of 1 changes nothing. The table is indexed by the whole part of the level, 0 to
    // 99, so the two altered entries show which index was used.
    contrast.fill(1.0f);
    contrast[50] = 2.0f;
    contrast[99] = 0.5f;
    std::vector<double> threshold(2048, 10.0);

    auto x = Flat(512);
    CPeakPicker small;
    small.SetSpectrum(x.data(), 512);
    small.SetThresholdTable(threshold.data());
    small.SetContrastTable(contrast.data());
    // 58.5 - 10 = 48.5; reference trunc(97) at bin 11 makes it 50; contrast[50] doubles it.
    EXPECT_FLOAT_EQ(small.PeakLevel(11, 58.5f), 100.0f);
    EXPECT_FLOAT_EQ(small.PeakLevel(11, 5.0f), 0.0f);  // below the threshold

    auto y = Flat(4096);
    CPeakPicker large;
    large.SetSpectrum(y.data(), 4096);
    large.SetThresholdTable(threshold.data());
    large.SetContrastTable(contrast.data());
    // No reference curve at 4096: 120 is clamped to 99, weighted by contrast[99].
    EXPECT_FLOAT_EQ(large.PeakLevel(300, 130.0f), 49.5f);
    large.SetContrastTable(nullptr);
    large.SetThresholdTable(nullptr);
    // Without tables nothing is subtracted or weighted, and this size has no reference curve, so
    // the level passes through unchanged.
    EXPECT_FLOAT_EQ(large.PeakLevel(300, 42.0f), 42.0f);
}

TEST(PeakLevel, ReferenceCurveTable) {
    struct Case {
        int n;
        int bin;
        int ref;
    };
    // At x = 50 the level is 5000 / ref.
    const Case cases[] = {{512, 0, 55},   {512, 10, 93},   {512, 46, 93},
                          {512, 255, 80}, {1024, 23, 97},  {1024, 93, 93},
                          {2048, 46, 97}, {2048, 186, 93}, {2048, 1000, 80}};
    for (const auto& c : cases) {
        CPeakPicker picker;
        auto x = Flat(c.n);
        picker.SetSpectrum(x.data(), c.n);
        EXPECT_FLOAT_EQ(picker.PeakLevel(c.bin, 50.0f), static_cast<float>(50.0 * 100.0 / c.ref))
            << c.n << " " << c.bin;
    }
}

TEST(MergePeaks, KeepsOnePeakPerBinWithTheLargerLevel) {
    std::vector<PeakRecord> r = {{30, 30.0f}, {10, 5.0f}, {30, 40.0f}, {12, 7.0f}, {10, 2.0f}};
    // Five records shrink to three, in rising bin order at the front of the same array. The larger
    // level wins whether it comes first, as at bin 10, or later, as at bin 30; records past the
    // count are no longer meaningful.
    const int count = MergePeaks(r.data(), static_cast<int>(r.size()), 512);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(r[0].bin, 10);
    EXPECT_FLOAT_EQ(r[0].level, 5.0f);
    EXPECT_EQ(r[1].bin, 12);
    EXPECT_EQ(r[2].bin, 30);
    EXPECT_FLOAT_EQ(r[2].level, 40.0f);
}

TEST(SortPeaksByLevel, LargestFirst) {
    std::vector<PeakRecord> r = {{1, 3.0f}, {2, 9.0f}, {3, 1.0f}, {4, 5.0f}};
    // Whole records move, so each bin keeps its level: 9, 5, 3 and 1 belong to bins 2, 4, 1 and 3.
    SortPeaksByLevel(r.data(), 4);
    EXPECT_EQ(r[0].bin, 2);
    EXPECT_EQ(r[1].bin, 4);
    EXPECT_EQ(r[2].bin, 1);
    EXPECT_EQ(r[3].bin, 3);
}

}  // namespace
