// The synthesizer's limiter: quiet sound passes as it is, loud sound is held under full scale,
// and the level comes back after a loud stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/midi/PeakLimiter.h"

using vtn::midi::PeakLimiter;

namespace {

constexpr double kLimiterRate = 44100;

struct Signal {
    std::vector<float> left, right;
};

// Both sides are in phase with the right at half the left, so a limiter that treated them
// separately would change their ratio. Half a second gives 22050 samples a side.
Signal Sine(double amplitude, double seconds) {
    Signal s;
    for (int i = 0; i < static_cast<int>(seconds * kLimiterRate); ++i) {
        const auto v =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 440 * i / kLimiterRate));
        s.left.push_back(v);
        s.right.push_back(v * 0.5f);
    }
    return s;
}

// Passing `from` skips the start of the signal, where the gain may still be moving; a start past
// the end gives 0.
float Peak(const std::vector<float>& v, size_t from = 0) {
    float peak = 0;
    for (size_t i = from; i < v.size(); ++i) peak = std::max(peak, std::fabs(v[i]));
    return peak;
}

}  // namespace

TEST(PeakLimiter, HoldsLoudSoundUnderFullScaleAndLeavesQuietSoundAlone) {
    // Amplitudes under the ceiling must come out as they went in, and those over it must settle at
    // the ceiling itself.
    const struct {
        const char* name;
        double amplitude;
        float expectedPeak;
    } cases[] = {{"quiet", 0.3, 0.3f},
                 {"just under the ceiling", 0.62, 0.62f},
                 {"twice full scale", 2.0, PeakLimiter::kCeiling},
                 {"far over", 40.0, PeakLimiter::kCeiling}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The gain carries over between calls, so each case gets a limiter of its own.
        PeakLimiter limiter(kLimiterRate);
        Signal s = Sine(c.amplitude, 0.5);
        limiter.Process(s.left.data(), s.right.data(), static_cast<int>(s.left.size()));
        // The bound covers the whole signal, the first loud samples included; the small margin is
        // for float rounding.
        EXPECT_LE(Peak(s.left), PeakLimiter::kCeiling + 1e-6f);
        EXPECT_NEAR(Peak(s.left, s.left.size() / 2), c.expectedPeak, 0.01);
        // One gain for both sides.
        EXPECT_NEAR(Peak(s.right, s.right.size() / 2), c.expectedPeak * 0.5f, 0.01);
    }
}

TEST(PeakLimiter, TheLevelComesBackAfterALoudStretch) {
    PeakLimiter limiter(kLimiterRate);
    Signal loud = Sine(4.0, 0.2);
    limiter.Process(loud.left.data(), loud.right.data(), static_cast<int>(loud.left.size()));
    // Bringing a peak of 4.0 under a full scale of 1.0 takes a gain below 1/4.
    EXPECT_LT(limiter.gain(), 0.25f);
    // The same limiter goes on with its gain still low; only the second of these two seconds is
    // measured, which leaves one for the recovery.
    Signal quiet = Sine(0.1, 2.0);
    limiter.Process(quiet.left.data(), quiet.right.data(), static_cast<int>(quiet.left.size()));
    EXPECT_NEAR(Peak(quiet.left, quiet.left.size() / 2), 0.1, 0.002);
}
