#pragma once
// The one process-wide song clock of every player: wall-clock milliseconds run at a speed the
// caller may change without the clock jumping.
#include <cstdint>

namespace notecast {

class VirtualClock {
public:
    static constexpr float kMinSpeed = 0.1f;
    static constexpr float kMaxSpeed = 1000.0f;

    // Virtual now in whole ms; the first read starts the clock at the raw time.
    static int32_t Now();
    // Rebases at the old speed first, so times already reached stay continuous.
    static void SetSpeed(float speed);
    static float Speed();

    // Tests drive the raw clock (ms) themselves; null goes back to the real counter. Resets the
    // clock to speed 1.0 and unstarted.
    using RawSource = double (*)();
    static void SetRawSourceForTesting(RawSource source);
};

}  // namespace notecast
