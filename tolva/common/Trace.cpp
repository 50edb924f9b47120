#include "tolva/common/Trace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/sys/Trace.h"

namespace tolva {

bool DebugTrace(const char* format, ...) {
    if (!vtn::sys::TraceEnabled()) return true;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    vtn::sys::DebugTrace("%s", text);
    return true;
}

}  // namespace tolva
