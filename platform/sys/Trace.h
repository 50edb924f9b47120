#pragma once
// The debug trace: the fixed diagnostic lines of the system. Silent unless VTN_TRACE=1,
// then written to stderr.

namespace vtn::sys {

void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool TraceEnabled();

}  // namespace vtn::sys
