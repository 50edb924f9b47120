/*
 * Checks the surface's memory layout through its different ways in: the pixel methods, raw rows
 * and the QImage view. A value written one way is read back another, which shows that they share
 * one buffer.
 */
#include <gtest/gtest.h>

#include "platform/dib/Surface.h"

using namespace vtn::dib;

TEST(Surface, CreateMakesBlackTopDownImageWithPaddedRows) {
    struct Case {
        int w, h, bpp, pitch;
    };
    // Rows are padded to 4 bytes: 5 pixels of 8 bits take 8 bytes, and a single 24-bit pixel takes
    // 4.
    for (Case c : {Case{3, 2, 32, 12}, Case{3, 2, 24, 12}, Case{5, 2, 8, 8}, Case{1, 1, 24, 4}}) {
        Surface s;
        ASSERT_TRUE(s.Create(c.w, c.h, c.bpp)) << c.bpp;
        EXPECT_EQ(s.Pitch(), c.pitch);
        EXPECT_EQ(s.ByteCount(), static_cast<std::size_t>(c.pitch * c.h));
        EXPECT_EQ(s.PixelAt(c.w - 1, c.h - 1), 0u);
    }
}

TEST(Surface, RefusesImpossibleSizesAndDepths) {
    Surface s;
    EXPECT_FALSE(s.Create(0, 5, 32));
    EXPECT_FALSE(s.Create(5, -1, 32));
    EXPECT_FALSE(s.Create(5, 5, 16));
    EXPECT_FALSE(s.Create(kMaxSide + 1, 1, 32));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(Surface, PixelWordsAreRgbInMemoryOrderAndPainterSharesMemory) {
    Surface s;
    ASSERT_TRUE(s.Create(2, 2, 32));
    s.SetPixelAt(1, 0, 0x123456);
    EXPECT_EQ(s.PixelAt(1, 0), 0x123456u);
    const std::uint8_t* row = s.Row(0);
    // Pixel 1 starts at byte 4, and a little-endian word puts its lowest byte, blue, first.
    EXPECT_EQ(row[4], 0x56);  // blue first
    EXPECT_EQ(row[6], 0x12);
    s.Image().setPixel(0, 1, 0xFFABCDEF);
    EXPECT_EQ(s.PixelAt(0, 1), 0xABCDEFu);
}

TEST(Surface, PalettedPixelsReadThroughTheirColourTable) {
    Surface s;
    ASSERT_TRUE(s.Create(2, 1, 8));
    s.SetPalette({0x000000, 0xFF0000});
    s.Row(0)[1] = 1;
    EXPECT_EQ(s.PixelAt(1, 0), 0xFF0000u);
    // PixelAt looks in the surface's own palette while this conversion uses the QImage colour
    // table, so both copies are checked.
    EXPECT_EQ(s.ToRgb32().pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
}
