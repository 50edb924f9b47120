/*
 * Reads the monotonic clock as one 64-bit count of nanoseconds; the millisecond tick is that count
 * divided and cut to 32 bits, so it wraps after about 49.7 days.
 */
#include "platform/sys/Clock.h"

#include <time.h>

namespace vtn::sys {

namespace {
constexpr int64_t kNanosPerSecond = 1'000'000'000;
}

int64_t PerformanceCounter() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

int64_t PerformanceFrequency() {
    return kNanosPerSecond;
}

uint32_t TickCount() {
    return static_cast<uint32_t>(PerformanceCounter() / 1'000'000);
}

}  // namespace vtn::sys
