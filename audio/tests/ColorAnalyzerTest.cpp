/*
 * Tests the path from spectrum peaks to coloured shape records and the waves that go with them. A
 * peak first becomes a colour peak, then with the main tone on it either becomes a base on its pan
 * axis or joins another base, and each group may get a mixed colour and one wave. The later tests
 * drive CWaveGenerator directly, using the analyzer only as the source of its sine table. Many
 * inputs sit on or just beside a limit, so changing a number can change which rule a test covers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/ColorAnalyzer.h"
#include "tintara/Tintara.h"

namespace {

// The analyzer is given the address of colour, so both live in one struct. Both limits start at
// 100 to stay out of the way until a test lowers them.
struct Analyzer {
    std::unique_ptr<CColorAnalyzer> a = std::make_unique<CColorAnalyzer>();
    CTintara colour;
    Analyzer() {
        a->Reset();
        a->SetColorLibrary(&colour);
        a->SetHzPerBin(44100, 44100);  // 1 Hz a bin: bins read as frequencies
        a->SetTotalShapeNumber(100);
        a->SetMainAxisNumber(100);
    }
    // Reset clears the results of the previous run but keeps the settings, which is why tests can
    // call the setters before Run. The count is narrowed to 8 bits, so a list must stay within 255
    // peaks.
    void Run(const std::vector<PeakPanRecord>& peaks) {
        a->Reset();
        a->SetPeaks(peaks.data(), static_cast<uint8_t>(peaks.size()));
        a->Analyze();
    }
};

TEST(ColorAnalyzer, LevelsBelowOneGiveNoColourPeak) {
    Analyzer t;
    t.Run({{100, 0.5f, 0}, {200, 0.99f, 0}, {300, 1.0f, 0}, {400, 120.0f, 0}});
    ASSERT_EQ(t.a->colorPeakCount(), 2);
    // The limit is inclusive: 0.99 is dropped and 1.0 stays, so bin 300 comes first.
    EXPECT_EQ(t.a->colorPeaks()[0].bin, 300);
    EXPECT_FLOAT_EQ(t.a->colorPeaks()[1].level, 100.0f);  // 120 is stored as 100
}

TEST(ColorAnalyzer, ColourPeaksCarryTheToneColourOfTheirFrequency) {
    Analyzer t;
    t.a->SetHzPerBin(44100, 1024);
    t.Run({{10, 50.0f, 1.5f}});
    ASSERT_EQ(t.a->colorPeakCount(), 1);
    const ColorPeak& p = t.a->colorPeaks()[0];
    // Bin 10 at 44100 / 1024 = 43.07 Hz a bin is about 430.7 Hz.
    EXPECT_FLOAT_EQ(p.frequency, static_cast<float>(10 * (44100.0f / 1024.0f)));
    EXPECT_FLOAT_EQ(p.pan, 1.5f);
    CTintara ref;
    uint8_t r, g, b;
    // A second, untouched CTintara gives the same colour, so the analyzer adds nothing of its own
    // to it.
    ref.GetRGB(p.frequency, &r, &g, &b);
    EXPECT_EQ(p.red, r);
    EXPECT_EQ(p.green, g);
    EXPECT_EQ(p.blue, b);
}

TEST(ColorAnalyzer, HzPerBinIgnoresZeros) {
    Analyzer t;
    t.a->SetHzPerBin(44100, 512);
    t.a->SetHzPerBin(0, 512);
    t.a->SetHzPerBin(44100, 0);
    // Both calls with a zero left the earlier 86.13 Hz a bin in place.
    EXPECT_FLOAT_EQ(t.a->hzPerBin(), 44100.0f / 512.0f);
}

TEST(ColorAnalyzer, MeanColourWeightsByLevel) {
    std::vector<ColorPeak> list = {{1, 50.0f, 0, 0, 200, 0, 0}, {2, 25.0f, 0, 0, 51, 30, 90}};
    uint8_t r = 0, g = 0, b = 0;
    ASSERT_EQ(CColorAnalyzer::MeanColor(&r, &g, &b, list.data(), 2), 1);
    EXPECT_EQ(r, 150);  // trunc((200 x 50 + 51 x 25) / 75)
    // Green is 30 x 25 / 75 = 10: the louder peak has no green, but its level still counts in the
    // divisor.
    EXPECT_EQ(g, 10);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(CColorAnalyzer::MeanColor(&r, &g, &b, list.data(), 0), 0);
    list[0].level = list[1].level = 0.0f;
    // Levels that add up to 0 give no mean, the same answer as an empty list.
    EXPECT_EQ(CColorAnalyzer::MeanColor(&r, &g, &b, list.data(), 2), 0);
}

TEST(ColorAnalyzer, MainToneOffCopiesOrMixesThePeaks) {
    Analyzer t;
    t.a->SetMainTone(0);
    t.a->SetMixColor(0);
    t.Run({{440, 50.0f, 0}, {660, 25.0f, 0}});
    // Without mixing, each peak becomes a record of its own.
    EXPECT_EQ(t.a->shapeRecordCount(), 2);
    EXPECT_EQ(t.a->waveGeneratorsUsed(), 0);

    t.a->SetMixColor(1);
    t.a->SetWaveOn(1);
    t.Run({{440, 50.0f, 0}, {660, 25.0f, 0}});
    ASSERT_EQ(t.a->shapeRecordCount(), 1);
    const ColorPeak* peaks = t.a->colorPeaks();
    uint8_t r, g, b;
    CColorAnalyzer::MeanColor(&r, &g, &b, peaks, 2);
    // The single mixed record takes its bin from the first peak, which is also the loudest, and
    // its colour from both.
    EXPECT_EQ(t.a->shapeRecords()[0].bin, 440);
    EXPECT_EQ(t.a->shapeRecords()[0].red, r);
    EXPECT_EQ(t.a->waveGeneratorsUsed(), 1);
    EXPECT_EQ(t.a->GetWaveLength(0), 801);  // whole periods of 440 Hz in 20 ms
}

TEST(ColorAnalyzer, EmptyInputGivesNothing) {
    Analyzer t;
    t.a->SetWaveOn(1);
    t.a->SetMainTone(1);
    // An empty vector may hand over a null pointer together with the count 0.
    t.Run({});
    EXPECT_EQ(t.a->colorPeakCount(), 0);
    EXPECT_EQ(t.a->shapeRecordCount(), 0);
    EXPECT_EQ(t.a->waveGeneratorsUsed(), 0);
}

TEST(ColorAnalyzer, SettersStoreTheirLimits) {
    CColorAnalyzer a;
    a.SetMainAxisNumber(0);
    EXPECT_EQ(a.mainAxisNumber(), 1);
    a.SetTotalShapeNumber(200);
    EXPECT_EQ(a.totalShapeNumber(), 100);
    // The interval is given in tenths, so 5 means a step of 0.5.
    a.SetAxisInterval(5.0f);
    EXPECT_FLOAT_EQ(a.axisStep(), 0.5f);
    // 442 entries span one full period in 441 steps, with zero at both ends. AddTone relies on
    // this when it turns a phase of 0 to 1 into an index by multiplying by 441.
    EXPECT_EQ(a.sineTable().length, 442);
    EXPECT_FLOAT_EQ(a.sineTable().table[0], 0.0f);
    EXPECT_NEAR(a.sineTable().table[441], 0.0f, 1e-5);
}

TEST(ColorAnalyzer, PansFallOnAxesWithInclusiveBounds) {
    struct Case {
        float pan;
        float axis;
    };
    // Axis step 0.5 (axis internal number 5): both bounds inclusive, the lower axis wins.
    const Case cases[] = {{0.2f, 0.0f},    {0.25f, 0.0f},    {0.3f, 0.5f},
                          {-0.75f, -0.5f}, {-1.0f, -1.0f},   {300.0f, -9999.0f},
                          {0.0f, 0.0f},    {249.6f, 249.5f}, {249.9f, -9999.0f}};
    // An axis reaches half a step, 0.25, to either side. In a tie the axis nearer the centre wins:
    // 0.25 goes to 0 and -0.75 to -0.5. The value -9999 means no axis: 249.9 is 0.4 away from
    // 249.5, and there is no axis at 250.
    CColorAnalyzer a;
    a.SetAxisInterval(5.0f);
    for (const auto& c : cases) EXPECT_FLOAT_EQ(a.AxisOf(c.pan), c.axis) << c.pan;
    a.SetAxisInterval(0.0f);
    EXPECT_NEAR(a.AxisOf(0.01f), 0.01f, 1e-6);
    // Even with the tiny step the axes end before 251.
    EXPECT_FLOAT_EQ(a.AxisOf(251.0f), -9999.0f);
}

TEST(ColorAnalyzer, PeaksOnOneAxisShareABase) {
    Analyzer t;
    t.a->SetMainTone(1);
    t.a->SetAxisInterval(5.0f);
    // With one peak allowed on an axis, the number of records shows how many axes were hit. 700 Hz
    // is 1.4 times 500 Hz, so the harmonic rule plays no part.
    t.a->SetMainAxisNumber(1);
    t.Run({{500, 90.0f, 0.0f}, {700, 80.0f, 0.2f}});  // both on the centre axis
    EXPECT_EQ(t.a->shapeRecordCount(), 1);
    t.Run({{500, 90.0f, 0.0f}, {700, 80.0f, 0.3f}});  // 0.3 is on axis 0.5
    EXPECT_EQ(t.a->shapeRecordCount(), 2);
}

TEST(ColorAnalyzer, NonPositiveAxisStepUsesATinyStep) {
    Analyzer t;
    t.a->SetMainTone(1);
    t.a->SetAxisInterval(0.0f);
    t.a->SetMainAxisNumber(1);
    t.Run({{500, 90.0f, 0.0f}, {700, 80.0f, 0.01f}, {900, 70.0f, 200.0f}});
    // Three records at one peak an axis mean three axes, so even pans 0.01 apart are kept
    // separate.
    EXPECT_EQ(t.a->shapeRecordCount(), 3);
}

TEST(ColorAnalyzer, EvenHarmonicsLeaveTheAxis) {
    struct Case {
        float frequency;
        bool harmonic;
    };
    // The base is bin 200 at 0.5 Hz a bin, so 100 Hz. Twice and four times that count as
    // harmonics, three times does not. Around 200 Hz a difference of 1.5 Hz is still accepted and
    // 5 Hz is not.
    const Case cases[] = {{200.0f, true},  {201.5f, true},  {199.0f, true}, {300.0f, false},
                          {100.5f, false}, {205.0f, false}, {400.0f, true}, {50.0f, false}};
    for (const auto& c : cases) {
        Analyzer t;
        t.a->SetMainTone(1);
        // Room for two on the axis, so a peak that is no harmonic can become the second base
        // instead of being pushed out by the limit.
        t.a->SetMainAxisNumber(2);
        t.a->SetHzPerBin(1, 2);  // 0.5 Hz a bin
        // A harmonic joins the base; any other peak stays on the centre axis as a second base.
        t.Run({{200, 90.0f, 0.0f}, {static_cast<int>(c.frequency * 2), 50.0f, 0.0f}});
        EXPECT_EQ(t.a->shapeRecordCount(), c.harmonic ? 1 : 2) << c.frequency;
    }
}

TEST(ColorAnalyzer, CentreAndSideAxesLimitTheirPeaks) {
    Analyzer t;
    t.a->SetMainTone(1);
    t.a->SetAxisInterval(10.0f);  // step 1
    t.a->SetMainAxisNumber(5);
    // None of these frequencies is near an even multiple of another, so only the axis limits
    // decide.
    t.Run({{500, 90.0f, 0.0f},
           {710, 80.0f, 0.0f},
           {930, 70.0f, 0.0f},
           {510, 60.0f, 3.0f},
           {730, 50.0f, 3.0f},
           {970, 40.0f, 3.0f}});
    // Centre keeps 3 (limit 5), side keeps 2; the third side peak joins a base.
    EXPECT_EQ(t.a->shapeRecordCount(), 5);

    // The limit on all shapes applies on top of the axis limits: the centre axis has room for all
    // three peaks, yet only two become bases.
    t.a->SetTotalShapeNumber(2);
    t.Run({{500, 90.0f, 0.0f}, {710, 80.0f, 0.0f}, {930, 70.0f, 0.0f}});
    ASSERT_EQ(t.a->shapeRecordCount(), 2);
    EXPECT_EQ(t.a->shapeRecords()[0].bin, 500);  // the loudest become the bases
    EXPECT_EQ(t.a->shapeRecords()[1].bin, 710);
}

TEST(ColorAnalyzer, GroupsMixTheirColoursAndMakeOneWaveEach) {
    Analyzer t;
    t.a->SetMainTone(1);
    t.a->SetMixColor(1);
    t.a->SetWaveOn(1);
    t.a->SetAxisInterval(10.0f);
    t.a->SetMainAxisNumber(1);
    // Two shapes at most, so the two loudest peaks become the bases and the other two have to join
    // them.
    t.a->SetTotalShapeNumber(2);
    // Two bases at pans -5 and 5; the others join the nearer one.
    t.Run({{300, 90.0f, -5.0f}, {500, 80.0f, 5.0f}, {1200, 40.0f, 4.0f}, {2000, 30.0f, -4.5f}});
    ASSERT_EQ(t.a->shapeRecordCount(), 2);
    EXPECT_EQ(t.a->waveGeneratorsUsed(), 2);
    const ColorPeak* peaks = t.a->colorPeaks();
    // The 2000 Hz peak at -4.5 is 0.5 away from the base at -5 and 9.5 from the one at 5. It joins
    // the 300 Hz base although it is four times 500 Hz: here the pan decides, not the harmonic.
    const ColorPeak groupA[] = {peaks[3], peaks[0]};
    uint8_t r, g, b;
    CColorAnalyzer::MeanColor(&r, &g, &b, groupA, 2);
    EXPECT_EQ(t.a->shapeRecords()[0].bin, 300);
    EXPECT_EQ(t.a->shapeRecords()[0].red, r);
    EXPECT_EQ(t.a->shapeRecords()[0].green, g);
    EXPECT_EQ(t.a->GetWaveLength(0), t.a->waveGenerator(0).GetLength());
    // 882 is kMaxSamples, the most that a wave can write.
    std::vector<double> wave(882);
    t.a->GenerateWave(1, wave.data(), 1.0f, 2);
    double top = 0.0;
    for (int i = 0; i < t.a->GetWaveLength(1); ++i) top = std::max(top, wave[i]);
    // In mode 2 the highest sample is divided by itself and multiplied by the scale of 1, so the
    // top is exactly 1.
    EXPECT_DOUBLE_EQ(top, 1.0);
}

TEST(WaveGenerator, InitSizesTheWaveToWholePeriods) {
    CWaveGenerator w;
    w.Init(440.0f);
    EXPECT_EQ(w.cycles(), 8);
    EXPECT_NEAR(w.samplesPerPeriod(), 100.2272727, 1e-6);
    EXPECT_EQ(w.GetLength(), 801);
    w.Init(49.0f);
    // 49 x 0.02 is 0.98, so not one whole period fits.
    EXPECT_EQ(w.GetLength(), 0);
    w.Init(0.0f);
    EXPECT_EQ(w.GetLength(), 0);
    w.Init(22050.0f);
    // At 22050 Hz a period has two samples and at most 441 periods fit, which just fills the
    // buffer.
    EXPECT_LE(w.GetLength(), CWaveGenerator::kMaxSamples);
}

TEST(WaveGenerator, ToneHasExactExtremesAtTheQuarterPoints) {
    CColorAnalyzer a;
    CWaveGenerator w;
    w.SetSineTable(&a.sineTable());
    w.Init(441.0f);  // 100 samples a period, 8 periods
    w.AddTone(441.0f, 1000);
    // The phase moves by 0.01 a sample. The first sample past a quarter point gets the full
    // amplitude, where a table value cut to an integer could fall short of 1000.
    EXPECT_EQ(w.MaxSample(), 1000);
    int lowest = 0;
    for (int i = 0; i < w.GetLength(); ++i) lowest = std::min(lowest, w.samples()[i]);
    EXPECT_EQ(lowest, -1000);
    EXPECT_EQ(w.samples()[0], 0);
}

TEST(WaveGenerator, LowTonesAreClampedTo50Hz) {
    CColorAnalyzer a;
    CWaveGenerator low, fifty;
    low.SetSineTable(&a.sineTable());
    fifty.SetSineTable(&a.sineTable());
    low.Init(100.0f);
    fifty.Init(100.0f);
    low.AddTone(30.0f, 500);
    fifty.AddTone(50.0f, 500);
    // Compares the whole buffer, because one period of 50 Hz takes all 882 samples.
    for (int i = 0; i < CWaveGenerator::kMaxSamples; ++i)
        ASSERT_EQ(low.samples()[i], fifty.samples()[i]) << i;
}

TEST(WaveGenerator, AChordWithADeeperTroughThanPeakKeepsItsRadiiAtOrAboveZero) {
    CColorAnalyzer a;
    CWaveGenerator w;
    w.SetSineTable(&a.sineTable());
    w.Init(100.0f);
    w.AddTone(100.0f, 1000);
    w.AddTone(220.0f, 500);
    int32_t lowest = 0;
    for (int i = 0; i < w.GetLength(); ++i) lowest = std::min(lowest, w.samples()[i]);
    // Without a trough deeper than the peak, nothing would go below zero and the limit in Generate
    // would not be tested.
    ASSERT_LT(lowest, -w.MaxSample()) << "the chord must reach deeper than its peak";
    std::vector<double> out(882, -1.0);
    w.Generate(out.data(), 2.0f, 1);
    // Only the wave's own length is searched, as anything after it would still hold the -1 filler.
    const auto [lo, hi] = std::minmax_element(out.begin(), out.begin() + w.GetLength());
    EXPECT_DOUBLE_EQ(*hi, 2.0);
    EXPECT_DOUBLE_EQ(*lo, 0.0);  // a ring point never passes through the centre
}

TEST(WaveGenerator, GenerateModes) {
    CColorAnalyzer a;
    CWaveGenerator w;
    w.SetSineTable(&a.sineTable());
    w.Init(100.0f);
    std::vector<double> out(882, -1.0);
    w.Generate(out.data(), 2.0f, 1);  // silence: 0.5 in the unipolar mode
    // The scale is 2, yet silence gives 0.5 and not the middle value of 1.
    EXPECT_DOUBLE_EQ(out[0], 0.5);
    w.Generate(out.data(), 2.0f, 2);
    EXPECT_DOUBLE_EQ(out[0], 0.0);
    w.AddTone(100.0f, 400);
    w.Generate(out.data(), 2.0f, 1);
    double lo = 10, hi = -10;
    for (int i = 0; i < w.GetLength(); ++i) {
        lo = std::min(lo, out[i]);
        hi = std::max(hi, out[i]);
    }
    EXPECT_DOUBLE_EQ(hi, 2.0);
    // A single tone reaches equally far both ways, so -400 / 800 + 0.5 lands exactly on 0 without
    // being cut off.
    EXPECT_DOUBLE_EQ(lo, 0.0);
    w.Init(49.0f);
    out.assign(882, -1.0);
    w.Generate(out.data(), 1.0f, 1);  // length 0 writes nothing
    // The filler is still there, so a caller that draws a wave of length 0 finds its old buffer
    // contents.
    EXPECT_DOUBLE_EQ(out[0], -1.0);
}

}  // namespace
