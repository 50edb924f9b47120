/*
 * Finds peaks in a dB spectrum, gives each a level, and merges and sorts the gathered records.
 * SetSpectrum stores the half spectrum and its size; Pick marks local maxima, tests them against
 * the band table for that size and asks PeakLevel for the level of each one kept. The two scratch
 * tables are file-wide and refilled on entry, so nothing carries over between calls, but calls
 * using the same table must not overlap.
 */
#include "audio/PeakPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kScratchBins = 4096;

// Bins first .. end - 1 share a threshold, and only the first distanceCount distances are read.
// The limits keep both compared bins inside the spectrum: at 512 points, 243 + 12 is 255, the last
// of 256 bins, and 2 - 2 is 0.
struct Band {
    int first;
    int end;
    double threshold;
    int distanceCount;
    int distances[4];
};

struct SizeBands {
    int n;
    Band bands[4];
};

// Widened from float, so the limit lies a hair above the double 1.2.
constexpr double k1_2 = static_cast<double>(1.2f);

// Distances and thresholds per FFT size: wider neighbourhoods as the bins get narrower.
constexpr SizeBands kBandTable[] = {
    {512,
     {{2, 32, 7.0, 1, {2}},
      {32, 63, 8.0, 2, {2, 3}},
      {63, 127, k1_2, 3, {2, 3, 6}},
      {127, 244, 1.5, 4, {2, 3, 6, 12}}}},
    {1024,
     {{2, 64, 7.0, 1, {2}},
      {64, 126, 8.0, 2, {2, 3}},
      {126, 254, k1_2, 3, {2, 3, 6}},
      {254, 500, 1.5, 4, {2, 3, 6, 12}}}},
    {2048,
     {{6, 128, 7.0, 1, {6}},
      {128, 252, 8.0, 2, {6, 8}},
      {252, 508, k1_2, 3, {6, 8, 14}},
      {508, 998, 1.5, 4, {6, 8, 14, 26}}}},
    {4096,
     {{20, 256, 7.0, 1, {20}},
      {256, 508, 7.0, 2, {20, 24}},
      {508, 1016, 7.0, 3, {20, 24, 36}},
      {1016, 1988, 7.0, 4, {20, 24, 36, 60}}}},
    {8192,
     {{78, 512, 7.0, 1, {78}},
      {512, 1016, 7.0, 2, {78, 86}},
      {1016, 2032, 7.0, 3, {78, 86, 110}},
      {2032, 3926, 7.0, 4, {78, 86, 110, 158}}}},
};

struct MergeEntry {
    int32_t used;
    float level;
};

int32_t g_localMaximum[kScratchBins];
MergeEntry g_mergeTable[kScratchBins];

const SizeBands* BandsFor(int n) {
    for (const auto& s : kBandTable)
        if (s.n == n) return &s;
    return nullptr;
}

// The reference loudness curve: mid frequencies are scaled less than low and high ones.
int ReferenceCurve(int n, int bin) {
    struct Curve {
        int n, k1, k2;
        float rise, fall, tail;
    };
    static constexpr Curve kCurves[] = {
        {512, 11, 46, 3.8181817f, 0.11428571f, 0.06190476f},
        {1024, 23, 93, 1.826087f, 0.057142857f, 0.031026253f},
        {2048, 46, 186, 0.9130435f, 0.028571429f, 0.015513127f},
    };
    // The result is cut to a whole number: at 512 points bin 10 gives 55 + 38.18, so 93, and bin
    // 11 gives 97. Sizes not listed give 0, which PeakLevel takes as no scaling.
    for (const auto& c : kCurves) {
        if (c.n != n) continue;
        float v;
        if (bin < c.k1)
            v = 55.0f + c.rise * bin;
        else if (bin < c.k2)
            v = 97.0f - c.fall * (bin - c.k1);
        else
            v = 93.0f - c.tail * (bin - c.k2);
        return static_cast<int>(v);
    }
    return 0;
}

}  // namespace

int CPeakPicker::SetSpectrum(const double* dB, int n) {
    if (n <= 0) return 0;
    const int half = std::min(n / 2, kMaxSpectrum);
    std::copy(dB, dB + half, m_spectrum.begin());
    if (n != m_size) {
        m_size = n;
        m_half = n / 2;
    }
    return 1;
}

int CPeakPicker::Pick(PeakRecord* out) {
    const double* x = m_spectrum.data();
    const int half = std::min(m_half, kScratchBins);
    std::fill(std::begin(g_localMaximum), std::end(g_localMaximum), 0);
    // Strict on both sides, so a flat top of equal bins gives no peak; the first and last bins
    // lack a neighbour and stay unmarked.
    for (int i = 1; i <= half - 2; ++i) g_localMaximum[i] = x[i] > x[i - 1] && x[i] > x[i + 1];

    const SizeBands* bands = BandsFor(m_size);
    if (bands == nullptr) return 0;
    int count = 0;
    for (const Band& band : bands->bands) {
        for (int b = band.first; b < band.end && b < half; ++b) {
            if (!g_localMaximum[b]) continue;
            bool peak = true;
            for (int k = 0; k < band.distanceCount && peak; ++k) {
                const int d = band.distances[k];
                // The bin must stand out at every distance and on both sides; one failure ends the
                // loop.
                peak = x[b] - x[b - d] > band.threshold && x[b] - x[b + d] > band.threshold;
            }
            if (peak) out[count++] = {b, PeakLevel(b, static_cast<float>(x[b]))};
        }
    }
    return count;
}

float CPeakPicker::PeakLevel(int bin, float dB) const {
    double x = dB;
    if (m_threshold != nullptr) x = dB - m_threshold[bin];
    if (x <= 0.0) x = 0.0;
    if (x >= 99.0) x = 99.0;
    const int ref = ReferenceCurve(m_size, bin);
    if (ref != 0) x = x * 100.0 / ref;
    // Without a threshold table, 44 dB at bin 0 of 1024 points becomes 44 * 100 / 55 = 80 and uses
    // contrast entry 80. Scaling can pass 99 (99 becomes 180), so the index is capped but the
    // level is not.
    const int i = std::min(static_cast<int>(x), 99);
    if (m_contrast != nullptr) x = x * m_contrast[i];
    return static_cast<float>(x);
}

int MergePeaks(PeakRecord* records, int count, int n) {
    std::fill(std::begin(g_mergeTable), std::end(g_mergeTable), MergeEntry{0, 0.0f});
    for (int i = 0; i < count; ++i) {
        const PeakRecord& r = records[i];
        if (r.bin < 0 || r.bin >= kScratchBins) continue;
        MergeEntry& e = g_mergeTable[r.bin];
        if (!e.used) {
            e.used = 1;
            e.level = r.level;
        } else if (e.level < r.level) {
            e.level = r.level;
        }
    }
    // All records are in the table by now, so the input can be overwritten; one entry per bin
    // means the result never outgrows it. Bins from n / 2 up are dropped.
    int k = 0;
    const int half = std::min(n / 2, kScratchBins);
    for (int bin = 0; bin < half; ++bin)
        if (g_mergeTable[bin].used) records[k++] = {bin, g_mergeTable[bin].level};
    return k;
}

void SortPeaksByLevel(PeakRecord* records, int count) {
    if (count <= 1) return;
    std::qsort(records, static_cast<size_t>(count), sizeof(PeakRecord),
               [](const void* a, const void* b) {
                   const float la = static_cast<const PeakRecord*>(a)->level;
                   const float lb = static_cast<const PeakRecord*>(b)->level;
                   // qsort puts first what compares negative, hence -1 for the larger level.
                   return la > lb ? -1 : (la < lb ? 1 : 0);
               });
}
