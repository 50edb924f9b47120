#include "platform/sys/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vtn::sys {

bool TraceEnabled() {
    static const bool enabled = [] {
        const char* v = std::getenv("VTN_TRACE");
        return v && std::strcmp(v, "1") == 0;
    }();
    return enabled;
}

void DebugTrace(const char* format, ...) {
    if (!TraceEnabled()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void TraceStartStep(const char* step) {
    if (!TraceEnabled()) return;
    timespec now{}, cpu{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    // The thread's CPU time tells a step that works from one that waits.
    DebugTrace("start: %s at %.1f ms (thread CPU %.1f ms)\n", step,
               now.tv_sec * 1000.0 + now.tv_nsec / 1e6, cpu.tv_sec * 1000.0 + cpu.tv_nsec / 1e6);
}

}  // namespace vtn::sys
