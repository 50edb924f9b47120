/*
 * Checks how a wanted picture size becomes a texture size and how much video memory is estimated
 * for it. Sides are rounded up to powers of two, raised to at least 512 and held to the device's
 * limits, which win over the minimum.
 */
#include <gtest/gtest.h>

#include "app/TextureSizing.h"

using namespace vtn::app;

TEST(TextureSizing, NextPowerOfTwoTruncatesFirst) {
    struct Case {
        float in, out;
    } cases[] = {{1.9f, 1.0f},     {1024.0f, 1024.0f}, {640.0f, 1024.0f}, {513.0f, 1024.0f},
                 {512.0f, 512.0f}, {2.0f, 2.0f},       {3.0f, 4.0f},      {0.0f, 4294967296.0f}};
    // The fraction goes first, so 1.9 gives 1 and not 2. Zero gives 2 to the power of 32, which
    // the fitting below cuts to the device's limit.
    for (const auto& c : cases) EXPECT_EQ(NextPowerOfTwo(c.in), c.out) << c.in;
}

TEST(TextureSizing, FitClampsToTheDeviceAndRaisesToTheMinimum) {
    struct Case {
        float w, h;
        uint32_t maxW, maxH;
        float outW, outH;
        bool exact;
    } cases[] = {
        {640, 480, 2048, 2048, 1024, 512, true},
        {300, 200, 2048, 2048, 512, 512, false},
        {1600, 1200, 2048, 2048, 2048, 2048, true},
        {1600, 1200, 1024, 1024, 1024, 1024, false},
        {0, 0, 2048, 2048, 2048, 2048, false},
        // A device limited to 256 keeps 256: raising to 512 would fail every texture.
        {640, 480, 256, 256, 256, 256, false},
    };
    for (const auto& c : cases) {
        float w = c.w, h = c.h;
        // Both sides are changed in place, hence the copies.
        EXPECT_EQ(FitTextureSize(&w, &h, c.maxW, c.maxH), c.exact) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
    }
}

TEST(TextureSizing, VideoMemoryEstimate) {
    EXPECT_EQ(VideoMemoryForOneView(1024, 512), 36256512u);
    EXPECT_EQ(VideoMemoryForTwoViews(1024, 512, 1024, 1024),
              36256512u + 12000000u + 2u * (19u * 1048576u + 2097152u));
}
