/*
 * Maps raw milliseconds to song time along a straight line that starts at a base point and has the
 * speed as its slope. One process-wide state under one mutex serves every reader. A speed change
 * moves the base point to the current moment before the slope changes.
 */
#include "notecast/dll/VirtualClock.h"

#include <cmath>
#include <mutex>

#include "platform/sys/Clock.h"

namespace notecast {

namespace {

double RealRawMs() {
    return static_cast<double>(vtn::sys::PerformanceCounter()) * 1000.0 /
           static_cast<double>(vtn::sys::PerformanceFrequency());
}

// Speed changes are rare; a lock keeps the three values consistent for every tick's read.
struct ClockState {
    std::mutex mutex;
    VirtualClock::RawSource raw{&RealRawMs};
    bool started{false};
    float speed{1.0f};
    double virtualBase{};
    double rawBase{};

    // The caller holds the mutex. The first call sets both bases to the raw time.
    double VirtualAtLocked(double now) {
        if (!started) {
            started = true;
            virtualBase = rawBase = now;
        }
        return (now - rawBase) * speed + virtualBase;
    }
};

ClockState& state() {
    static ClockState s;
    return s;
}

}  // namespace

int32_t VirtualClock::Now() {
    std::lock_guard lock(state().mutex);
    // From 2^31 ms on the result is negative: 2147483648 reads as -2147483648.
    const double now = std::trunc(state().VirtualAtLocked(state().raw()));
    // The ms count wraps as a 32-bit tick count does.
    return static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<int64_t>(std::fmod(now, 4294967296.0))));
}

void VirtualClock::SetSpeed(float speed) {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    const double now = s.raw();
    // This must run while the old speed is still stored. With both bases 0 and speed 1, changing
    // to 2 at raw 1000 makes both 1000, so raw 1500 reads 2000.
    s.virtualBase = s.VirtualAtLocked(now);
    s.rawBase = now;
    if (!(speed >= kMinSpeed)) speed = kMinSpeed;  // also catches NaN
    if (speed > kMaxSpeed) speed = kMaxSpeed;
    s.speed = speed;
}

float VirtualClock::Speed() {
    std::lock_guard lock(state().mutex);
    return state().speed;
}

void VirtualClock::SetRawSourceForTesting(RawSource source) {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    s.raw = source ? source : &RealRawMs;
    s.started = false;
    s.speed = 1.0f;
    s.virtualBase = s.rawBase = 0.0;
}

}  // namespace notecast
