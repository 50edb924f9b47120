/*
 * Pins down the matrix conventions by moving points with known results: row vectors, left-handed
 * axes and depth from 0 to 1. Angles are in radians.
 */
#include <gtest/gtest.h>

#include "platform/gfx/Math.h"

using namespace vtn::gfx;

namespace {
// The tolerance absorbs float rounding, such as the cosine of a quarter turn not being exactly 0.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
}  // namespace

TEST(Math, ChainsReadLeftToRight) {
    // Scale first, then move: (1,0,0) -> (2,0,0) -> (2,3,0).
    const Matrix m = MatrixMultiply(MatrixScaling(2, 2, 2), MatrixTranslation(0, 3, 0));
    ExpectNear(TransformCoord({1, 0, 0}, m), {2, 3, 0});
}

TEST(Math, RotationZTurnsXTowardsY) {
    ExpectNear(TransformCoord({1, 0, 0}, MatrixRotationZ(3.14159265f / 2)), {0, 1, 0});
}

TEST(Math, OrthoMapsTheBoxOntoClipSpace) {
    const Matrix m = MatrixOrthoLH(200, 100, 0, 100);
    // Half the width is 100 and half the height 50, so this corner lands on 1, -1.
    ExpectNear(TransformCoord({100, -50, 0}, m), {1, -1, 0});
    ExpectNear(TransformCoord({0, 0, 100}, m), {0, 0, 1});
}

TEST(Math, LookAtPutsTheTargetStraightAhead) {
    const Matrix m = MatrixLookAtLH({1, 2, -4}, {1, 2, 0}, {0, 1, 0});
    // The eye is 4 units before the target, which therefore gets depth 4.
    ExpectNear(TransformCoord({1, 2, 0}, m), {0, 0, 4});
    ExpectNear(TransformCoord({2, 2, 0}, m), {1, 0, 4});
}

TEST(Math, PerspectiveMapsNearAndFarToZeroAndOne) {
    const Matrix m = MatrixPerspectiveFovLH(3.14159265f / 2, 1.0f, 1.0f, 10.0f);
    EXPECT_NEAR(TransformCoord({0, 0, 1}, m).z, 0.0f, 1e-5f);
    EXPECT_NEAR(TransformCoord({0, 0, 10}, m).z, 1.0f, 1e-5f);
    // A right angle of view gives scale 1, so x 2 divided by depth 2 is 1. The depth must not
    // depend on x and y.
    ExpectNear(TransformCoord({2, 2, 2}, m), {1, 1, TransformCoord({0, 0, 2}, m).z});
}
