#pragma once
// The modules' debug trace: one formatted line of at most 511 characters, silent unless
// VTN_TRACE is 1 or 2.

namespace tolva {

bool DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line written for every captured buffer: only with VTN_TRACE=2, since at this rate it would
// bury everything else.
bool DetailTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tolva
