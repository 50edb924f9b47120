/*
 * Scales an int by a fraction on unsigned magnitudes, with the sign worked out apart, so that one
 * rounding step serves both signs.
 */
#include "platform/sys/MulDiv.h"

#include <cstdint>
#include <limits>

namespace vtn::sys {

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
    uint64_t d = denominator < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(denominator))
                                 : static_cast<uint64_t>(denominator);
    // Half the divisor is added first: -7 * 1 / 2 has p = 7 and d = 2, so q = (7 + 1) / 2 = 4 and
    // the result is -4.
    uint64_t q = (p + d / 2) / d;
    if (q > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
        if (!(negative && q == static_cast<uint64_t>(std::numeric_limits<int>::max()) + 1)) {
            return -1;
        }
    }
    int64_t result = negative ? -static_cast<int64_t>(q) : static_cast<int64_t>(q);
    return static_cast<int>(result);
}

}  // namespace vtn::sys
