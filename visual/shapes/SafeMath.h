#pragma once
// Truncation toward zero that saturates at the int range (NaN gives 0): preset values come from
// files and panels and may be anything, and a float outside the range has no int.
#include <climits>

namespace vtn::visual {

inline int TruncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace vtn::visual
