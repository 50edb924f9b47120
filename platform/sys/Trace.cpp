/*
 * Writes printf-style lines to stderr when an environment variable turns them on, the step lines
 * stamped with clock readings. The level is settled at the first call, so changing the variable
 * later has no effect.
 */
#include "platform/sys/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vtn::sys {

int TraceLevel() {
    static const int level = [] {
        const char* v = std::getenv("VTN_TRACE");
        if (v == nullptr) return 0;
        if (std::strcmp(v, "1") == 0) return 1;
        if (std::strcmp(v, "2") == 0) return 2;
        return 0;
    }();
    return level;
}

bool TraceEnabled() {
    return TraceLevel() >= 1;
}

void DebugTrace(const char* format, ...) {
    if (!TraceEnabled()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

namespace {

// Milliseconds on the given clock.
double TraceClockMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    // Both parts become milliseconds: 2 s and 500000000 ns give 2000 + 500 = 2500.
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

}  // namespace

void TraceStartStep(const char* step) {
    // DebugTrace checks this too; asking here first spares the clock reads while the trace is off.
    if (!TraceEnabled()) return;
    // The thread's CPU time tells a step that works from one that waits.
    DebugTrace("start: %s at %.1f ms (thread CPU %.1f ms)\n", step, TraceClockMs(CLOCK_MONOTONIC),
               TraceClockMs(CLOCK_THREAD_CPUTIME_ID));
}

void TraceStep(const char* what) {
    if (!TraceEnabled()) return;
    DebugTrace("step: %s at %.3f ms\n", what, TraceClockMs(CLOCK_MONOTONIC));
}

}  // namespace vtn::sys
