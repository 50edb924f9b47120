#pragma once
// The high-resolution counter: ticks of a monotonic clock and their frequency.
#include <cstdint>

namespace vtn::sys {

int64_t PerformanceCounter();
int64_t PerformanceFrequency();  // ticks a second
uint32_t TickCount();            // milliseconds since an arbitrary start, wrapping

}  // namespace vtn::sys
