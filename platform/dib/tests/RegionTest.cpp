/*
 * Checks region arithmetic on two squares that overlap in the strip from x = 5 to 10, then moving
 * and empty input.
 */
#include <gtest/gtest.h>

#include "platform/dib/Region.h"

using namespace vtn::dib;

TEST(Region, CombineModesFollowTheirNumbers) {
    Region a(Rect{0, 0, 10, 10}), b(Rect{5, 0, 15, 10}), r;
    r.Combine(a, b, CombineMode::And);
    EXPECT_EQ(r.Bounds(), (Rect{5, 0, 10, 10}));
    r.Combine(a, b, CombineMode::Or);
    EXPECT_EQ(r.Bounds(), (Rect{0, 0, 15, 10}));
    r.Combine(a, b, CombineMode::Diff);
    EXPECT_EQ(r.Bounds(), (Rect{0, 0, 5, 10}));
    r.Combine(a, b, CombineMode::Xor);
    // Bounds can't show the hole that Xor leaves, since they equal those of Or, so points are
    // probed: x = 7 lies in both squares, x = 12 only in the second.
    EXPECT_FALSE(r.Contains({7, 3}));
    EXPECT_TRUE(r.Contains({12, 3}));
    r.Combine(a, b, CombineMode::Copy);
    EXPECT_EQ(r, a);
}

TEST(Region, OffsetMovesAndEmptyStaysEmpty) {
    Region r(Rect{1, 1, 3, 3});
    r.Offset(10, 20);
    EXPECT_EQ(r.Bounds(), (Rect{11, 21, 13, 23}));
    // Left equals right, so it covers no pixel despite its height.
    Region empty(Rect{4, 4, 4, 9});
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Bounds(), Rect{});
}
