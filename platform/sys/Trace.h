#pragma once
// The debug trace: the fixed diagnostic lines of the system. Silent unless VTN_TRACE is 1 or 2,
// then written to stderr; 2 adds the lines written for every captured buffer.

namespace vtn::sys {

void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// VTN_TRACE read once: 0 (unset or anything else), 1 or 2.
int TraceLevel();
bool TraceEnabled();
// A step of the start, stamped with the monotonic clock in ms (the clock a timing tool reads
// too, so that it can tell each step's time from the process start it saw).
void TraceStartStep(const char* step);
// A "step: <what> at <ms>" line on the monotonic clock, so that a tool outside can line the
// program's steps up with what it saw on the screen.
void TraceStep(const char* what);

}  // namespace vtn::sys
