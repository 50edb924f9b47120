#include "platform/midi/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace vtn::midi {

PeakLimiter::PeakLimiter(double sampleRate)
    : m_release(1.0f - std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(sampleRate)))) {}

void PeakLimiter::Process(float* left, float* right, int frames) {
    for (int i = 0; i < frames; ++i) {
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        // The most this sample may be given; the gain drops to it at once, rises back slowly.
        const float allowed = peak > kCeiling ? kCeiling / peak : 1.0f;
        m_gain = std::min(allowed, m_gain + (1.0f - m_gain) * m_release);
        // Both channels by the same gain, so the picture of the sound stays where it was.
        left[i] *= m_gain;
        right[i] *= m_gain;
    }
}

}  // namespace vtn::midi
