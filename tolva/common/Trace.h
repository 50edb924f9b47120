#pragma once
// The modules' debug trace: one formatted line of at most 511 characters, silent unless
// VTN_TRACE=1.

namespace tolva {

bool DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tolva
