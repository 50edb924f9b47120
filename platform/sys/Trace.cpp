#include "platform/sys/Trace.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void TraceStep(const char* what) {
    if (!TraceEnabled()) return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    DebugTrace("step: %s at %.3f ms\n", what,
               std::chrono::duration<double, std::milli>(now).count());
}

}  // namespace vtn::sys
