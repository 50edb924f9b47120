/*
 * Runs a table of products and quotients through MulDiv and prints the operands of a failing row.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/sys/MulDiv.h"

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsOnOverflow) {
    struct Case {
        int number, numerator, denominator, expected;
    };
    // 5 * 1 / 2 is 2.5 and gives 3, while 7 / 3 gives 2. A zero denominator or a result outside
    // int gives -1, as INT_MIN * -1 does.
    const Case cases[] = {
        {10, 10, 4, 25},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {5, -1, 2, -3},
        {-5, -1, 2, 3},
        {5, 1, -2, -3},
        {7, 1, 3, 2},
        {8, 1, 3, 3},
        {255, 128, 255, 128},
        {0, 5, 7, 0},
        {1, 1, 0, -1},
        {INT_MAX, 2, 1, -1},
        {INT_MAX, 2, 2, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MIN, -1, 1, -1},
        {100000, 100000, 100000, 100000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vtn::sys::MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}
