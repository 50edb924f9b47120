/*
 * Checks CFFT and the steps that follow it. Init fixes the size, Load takes the samples and
 * Transform works on them; Magnitude, ToDecibels and CPeakPicker then each work on the result of
 * the step before. The tests run for each size compare the transform with FFTW on noise and follow
 * a 440 Hz tone to its peak, while the others pin scaling, refused sizes and the decibel floor to
 * fixed numbers.
 */
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "audio/PeakPicker.h"
#include "audio/Spectrum.h"

namespace {

std::vector<double> Sine(double hz, int n, double amplitude = 32767.0, double rate = 44100.0) {
    std::vector<double> s(n);
    for (int i = 0; i < n; ++i) s[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate);
    return s;
}

class FftSize : public ::testing::TestWithParam<int> {};

TEST_P(FftSize, AgreesWithFftwOnRandomInput) {
    const int n = GetParam();
    auto fft = std::make_unique<CFFT>();
    fft->Init(n);
    std::mt19937 rng(n);
    std::uniform_real_distribution<double> dist(-32768.0, 32767.0);
    std::vector<double> in(n);
    for (auto& v : in) v = dist(rng);
    fft->Load(in.data(), n);
    fft->Transform();

    // Our transform turns the twiddle the positive way, which is FFTW's backward direction.
    fftw_complex* buf = fftw_alloc_complex(n);
    for (int i = 0; i < n; ++i) {
        buf[i][0] = in[i];
        buf[i][1] = 0.0;
    }
    // The plan works in place, so after it runs buf holds the spectrum. FFTW_ESTIMATE leaves the
    // array alone while planning; a measuring plan would overwrite the samples already filled in.
    fftw_plan plan = fftw_plan_dft_1d(n, buf, buf, FFTW_BACKWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    double largest = 0.0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, std::hypot(buf[i][0], buf[i][1]));
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        worst = std::max(worst, std::fabs(fft->workReal()[i] - buf[i][0]));
        worst = std::max(worst, std::fabs(fft->workImag()[i] - buf[i][1]));
    }
    EXPECT_LT(worst / largest, 1e-9) << "n=" << n;

    std::vector<double> mags(n / 2);
    fft->Magnitude(mags.data());
    // Magnitude divides by n and FFTW does not, hence the division here. At 512 the step of 37
    // checks 7 bins, 0 to 222.
    for (int i = 0; i < n / 2; i += 37)
        EXPECT_NEAR(mags[i], std::hypot(buf[i][0], buf[i][1]) / n, largest / n * 1e-9);
    fftw_destroy_plan(plan);
    fftw_free(buf);
}

TEST_P(FftSize, Sine440PutsTheTopPeakInItsBin) {
    const int n = GetParam();
    auto fft = std::make_unique<CFFT>();
    fft->Init(n);
    const auto s = Sine(440.0, n, 16384.0);
    fft->Load(s.data(), n);
    fft->Transform();
    std::vector<double> spectrum(4096, 0.0);
    fft->Magnitude(spectrum.data());
    ASSERT_EQ(ToDecibels(spectrum.data(), spectrum.data(), n), 1);

    CPeakPicker picker;
    ASSERT_EQ(picker.SetSpectrum(spectrum.data(), n), 1);
    std::vector<PeakRecord> peaks(n);
    const int count = picker.Pick(peaks.data());
    ASSERT_GT(count, 0);
    SortPeaksByLevel(peaks.data(), count);
    // The nearest bin: 440 * 512 / 44100 is 5.1, so bin 5, and at 4096 it is 40.9, so bin 41.
    EXPECT_EQ(peaks[0].bin, static_cast<int>(std::lround(440.0 * n / 44100.0)));
}

INSTANTIATE_TEST_SUITE_P(AllSizes, FftSize, ::testing::Values(512, 1024, 2048, 4096));

TEST(Fft, FullScaleSineGivesAbout16384AtItsBin) {
    const int n = 1024;
    auto fft = std::make_unique<CFFT>();
    fft->Init(n);
    const double hz = 44100.0 * 64 / n;  // exactly on bin 64
    const auto s = Sine(hz, n, 32767.0);
    fft->Load(s.data(), n);
    fft->Transform();
    std::vector<double> mags(n / 2);
    fft->Magnitude(mags.data());
    // A real sine splits evenly between its bin and the mirrored one, so half the amplitude,
    // 16383.5, lands here. With 64 whole cycles in the frame nothing leaks into bin 63.
    EXPECT_NEAR(mags[64], 32767.0 / 2, 1e-6);
    EXPECT_NEAR(mags[63], 0.0, 1e-6);
}

TEST(Fft, SizeOutsideTheRangeIsIgnored) {
    auto fft = std::make_unique<CFFT>();
    fft->Init(512);
    fft->Init(1000);
    fft->Init(65536);
    EXPECT_EQ(fft->size(), 512);
}

TEST(ToDecibels, ConvertsWithAFloorOfMinus20) {
    struct Case {
        double in;
        double out;
        double tolerance;
    };
    const Case cases[] = {
        {0.0, -19.9999999, 1e-6}, {-5.0, -19.9999999, 1e-6}, {1.0, 0.0, 1e-12},
        {16384.0, 84.2884, 1e-3}, {10.0, 20.0, 1e-12},
    };
    for (const auto& c : cases) {
        // A value no case expects, so an output left unwritten fails.
        double out = 123.0;
        ASSERT_EQ(ToDecibels(&out, &c.in, 1), 1);
        EXPECT_NEAR(out, c.out, c.tolerance) << c.in;
    }
}

TEST(ToDecibels, FloorIsStableWhenConvertedAgain) {
    double v = 0.0;
    ToDecibels(&v, &v, 1);
    const double once = v;
    // The first pass left about -20, and a negative input lands on the floor again.
    ToDecibels(&v, &v, 1);
    EXPECT_NEAR(v, -19.9999999, 1e-6);
    EXPECT_LT(once, 0.0);
}

TEST(ToDecibels, RefusesNullAndEmptyInput) {
    double v = 5.0;
    EXPECT_EQ(ToDecibels(nullptr, &v, 1), 0);
    EXPECT_EQ(ToDecibels(&v, nullptr, 1), 0);
    EXPECT_EQ(ToDecibels(&v, &v, 0), 0);
    EXPECT_EQ(v, 5.0);
}

}  // namespace
