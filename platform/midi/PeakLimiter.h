#pragma once
// Keeps a stereo float signal below a ceiling: a sample that would pass it turns the gain down at
// once, and the gain comes back slowly, so loud chords are held just under full scale instead of
// clipping while quiet passages pass untouched.
#include <cstdint>

namespace vtn::midi {

// Thread: one rendering thread at a time.
class PeakLimiter {
public:
    // -4 dBFS: a band's loudest chords are held near the loudness of a single instrument's
    // melody, which they would otherwise pass by some 20 dB.
    static constexpr float kCeiling = 0.63f;
    static constexpr float kReleaseSeconds = 0.3f;

    explicit PeakLimiter(double sampleRate);

    void Process(float* left, float* right, int frames);
    float gain() const { return m_gain; }

private:
    float m_release{};  // share of the way back to unity gain per frame
    float m_gain{1.0f};
};

}  // namespace vtn::midi
