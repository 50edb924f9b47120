#include "platform/sys/Trace.h"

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

}  // namespace vtn::sys
