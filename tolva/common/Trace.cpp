/*
 * Cuts a formatted message to 511 characters and passes it on once the trace level allows; both
 * calls answer true either way.
 */
#include "tolva/common/Trace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/sys/Trace.h"

namespace tolva {

namespace {

void WriteLine(const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    // Handed over as an argument, so a percent sign in the finished text is not formatted again.
    vtn::sys::DebugTrace("%s", text);
}

}  // namespace

bool DebugTrace(const char* format, ...) {
    if (!vtn::sys::TraceEnabled()) return true;
    va_list args;
    va_start(args, format);
    WriteLine(format, args);
    va_end(args);
    return true;
}

bool DetailTrace(const char* format, ...) {
    if (vtn::sys::TraceLevel() < 2) return true;
    va_list args;
    va_start(args, format);
    WriteLine(format, args);
    va_end(args);
    return true;
}

}  // namespace tolva
