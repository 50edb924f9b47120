// One analysis pass as the engine runs it each frame (both channels: transform, dB spectrum,
// peaks, merge and order, colour analysis) at the four FFT sizes, and our transform against
// FFTW. Goal: a pass at 4096 under 0.25 ms; our transform within 4x of FFTW.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "audio/ColorAnalyzer.h"
#include "audio/PeakPicker.h"
#include "audio/Spectrum.h"
#include "tintara/Tintara.h"

namespace {

// A voice-like stereo frame: a few harmonics and some noise.
std::vector<double> Frame(int n, double hz, unsigned seed) {
    // The same seed gives the same samples on every run of a build, so timings compare like with
    // like.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 200.0);
    std::vector<double> s(n);
    for (int i = 0; i < n; ++i) {
        double v = noise(rng);
        // Amplitude falls as 6000/h: the fundamental gets 6000, the sixth harmonic 1000. At 261.6
        // Hz that sixth lies at 1569.6 Hz, far below half the 44100 Hz rate.
        for (int h = 1; h <= 6; ++h)
            v += 6000.0 / h * std::sin(2.0 * std::numbers::pi * hz * h * i / 44100.0);
        s[i] = v;
    }
    return s;
}

// Only the body of the state loop is timed; the buffers, inputs and objects made before it are
// reused from pass to pass.
void AnalysisPass(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto left = std::make_unique<CFFT>();
    auto right = std::make_unique<CFFT>();
    left->Init(n);
    right->Init(n);
    const auto ls = Frame(n, 196.0, 1);
    const auto rs = Frame(n, 261.6, 2);
    // Sized for the largest n registered below, whatever the n of this run; a wider range needs
    // larger buffers.
    std::vector<double> lSpec(4096), rSpec(4096);
    std::vector<double> threshold(n / 2, 0.0);
    std::vector<float> contrast(100, 1.0f);
    CPeakPicker lp, rp;
    // merged receives both channels' peaks back to back, so lc + rc must stay within n.
    std::vector<PeakRecord> lPeaks(n), rPeaks(n), merged(n);
    std::vector<PeakPanRecord> pan(n);
    auto analyzer = std::make_unique<CColorAnalyzer>();
    CTintara colour;
    for (auto _ : state) {
        left->Load(ls.data(), n);
        right->Load(rs.data(), n);
        left->Transform();
        right->Transform();
        left->Magnitude(lSpec.data());
        right->Magnitude(rSpec.data());
        // Converted in place: from here on the spectra hold decibels, which the pickers and the
        // pan difference rely on.
        ToDecibels(lSpec.data(), lSpec.data(), n);
        ToDecibels(rSpec.data(), rSpec.data(), n);
        lp.SetThresholdTable(threshold.data());
        lp.SetContrastTable(contrast.data());
        lp.SetSpectrum(lSpec.data(), n);
        rp.SetThresholdTable(threshold.data());
        rp.SetContrastTable(contrast.data());
        rp.SetSpectrum(rSpec.data(), n);
        const int lc = lp.Pick(lPeaks.data());
        const int rc = rp.Pick(rPeaks.data());
        std::copy(lPeaks.begin(), lPeaks.begin() + lc, merged.begin());
        // Right peaks follow the left ones: with lc = 12 and rc = 9 they fill entries 12 to 20.
        std::copy(rPeaks.begin(), rPeaks.begin() + rc, merged.begin() + lc);
        // The cap at 100 also keeps count within the uint8_t that SetPeaks is given.
        const int count = std::min(MergePeaks(merged.data(), lc + rc, n), 100);
        SortPeaksByLevel(merged.data(), count);
        // The third field is right minus left in dB at the peak's bin: 40 against 46 gives -6, a
        // peak stronger on the left.
        for (int i = 0; i < count; ++i)
            pan[i] = {merged[i].bin, merged[i].level,
                      static_cast<float>(rSpec[merged[i].bin] - lSpec[merged[i].bin])};
        // The analyzer outlives the pass, so it is reset and set up again each time, and that cost
        // is counted.
        analyzer->Reset();
        analyzer->SetMainTone(1);
        analyzer->SetWaveOn(1);
        analyzer->SetMixColor(1);
        analyzer->SetMainAxisNumber(5);
        analyzer->SetTotalShapeNumber(100);
        analyzer->SetAxisInterval(10.0f);
        analyzer->SetColorLibrary(&colour);
        analyzer->SetHzPerBin(44100, static_cast<uint16_t>(n));
        analyzer->SetPeaks(pan.data(), static_cast<uint8_t>(count));
        analyzer->Analyze();
        benchmark::DoNotOptimize(analyzer->shapeRecordCount());
    }
    // Read after the loop, so it reports the last pass; the input is the same in each.
    state.counters["peaks"] = static_cast<double>(analyzer->colorPeakCount());
}
BENCHMARK(AnalysisPass)->RangeMultiplier(2)->Range(512, 4096)->Unit(benchmark::kMicrosecond);

void OurFft(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto fft = std::make_unique<CFFT>();
    fft->Init(n);
    const auto s = Frame(n, 440.0, 3);
    for (auto _ : state) {
        // Loading is timed too, as is the copy into the input array in Fftw.
        fft->Load(s.data(), n);
        fft->Transform();
        benchmark::DoNotOptimize(fft->workReal()[1]);
    }
}
BENCHMARK(OurFft)->RangeMultiplier(2)->Range(512, 4096)->Unit(benchmark::kMicrosecond);

void Fftw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    fftw_complex* in = fftw_alloc_complex(n);
    fftw_complex* out = fftw_alloc_complex(n);
    // FFTW_MEASURE overwrites both arrays while it plans, so the input may only be filled
    // afterwards. Planning stays outside the timed loop.
    fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_BACKWARD, FFTW_MEASURE);
    const auto s = Frame(n, 440.0, 3);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            in[i][0] = s[i];
            in[i][1] = 0.0;
        }
        fftw_execute(plan);
        benchmark::DoNotOptimize(out[1][0]);
    }
    // The plan refers to both arrays, so it goes first; memory from fftw_alloc_complex must be
    // returned through fftw_free.
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}
BENCHMARK(Fftw)->RangeMultiplier(2)->Range(512, 4096)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
