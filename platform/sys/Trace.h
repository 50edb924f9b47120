#pragma once
// The debug trace: the fixed diagnostic lines of the system. Silent unless VTN_TRACE=1,
// then written to stderr.

namespace vtn::sys {

void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool TraceEnabled();
// A "step: <what> at <ms>" line on the monotonic clock, so that a tool outside can line the
// program's steps up with what it saw on the screen.
void TraceStep(const char* what);

}  // namespace vtn::sys
