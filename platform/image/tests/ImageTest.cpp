#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <vector>

#include "platform/image/Image.h"

using namespace vtn::image;

namespace {

// An uncompressed true-colour TGA, bottom-up as most writers make it: 2 x 2, BGR.
std::vector<std::uint8_t> Tga2x2() {
    // Header, then the bottom row (blue, green) and the top row (red, white).
    return {0, 0,  2, 0,   0, 0, 0, 0,   0, 0, 0, 0,   2,   0,   2,
            0, 24, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
}

}  // namespace

TEST(Image, DecodesTgaTopRowFirst) {
    auto tga = Tga2x2();
    auto info = GetInfo(tga.data(), tga.size());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 2);
    auto img = Decode(tga.data(), tga.size());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixels[0], 0xFFFF0000u);  // red at top left
    EXPECT_EQ(img->pixels[1], 0xFFFFFFFFu);
    EXPECT_EQ(img->pixels[2], 0xFF0000FFu);  // blue at bottom left
}

TEST(Image, RefusesGarbageAndTruncatedFiles) {
    std::string why;
    std::vector<std::uint8_t> junk(40, 0x5A);
    EXPECT_FALSE(Decode(junk.data(), junk.size(), &why));
    EXPECT_FALSE(why.empty());
    auto tga = Tga2x2();
    EXPECT_FALSE(Decode(tga.data(), 10));
    EXPECT_FALSE(Decode(nullptr, 0));
    // A header asking for 6168 x 6168 pixels in a file of a few bytes.
    auto bomb = tga;
    bomb[12] = bomb[13] = bomb[14] = bomb[15] = 0x18;
    EXPECT_FALSE(GetInfo(bomb.data(), bomb.size()));
    EXPECT_FALSE(Decode(bomb.data(), bomb.size()));
}

TEST(Image, JpegAndPngDecodeThroughThePlatformReaders) {
    QImage src(3, 2, QImage::Format_RGB32);
    src.fill(QColor(255, 0, 0));
    src.setPixel(2, 1, qRgb(0, 0, 255));
    for (const char* format : {"PNG", "JPEG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(src.save(&buffer, format, 100)) << format;
        auto info = GetInfo(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        ASSERT_TRUE(info) << format;
        EXPECT_EQ(info->width, 3);
        auto img = Decode(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        ASSERT_TRUE(img) << format;
        EXPECT_GT((img->pixels[0] >> 16) & 0xFF, 200u) << format;
        EXPECT_FALSE(Decode(bytes.constData(), 20)) << format;  // cut short
    }
}

TEST(Image, HugeOrLyingHuffmanTablesAreRefused) {
    // A JPEG whose table counts add up to far more than 256 codes.
    const std::uint8_t crafted[] = {0xff, 0xd8, 0xff, 0xc4, 0xc4, 0x70, 0x00, 0x01, 0x00,
                                    0x60, 0x70, 0x00, 0x00, 0x6f, 0xc4, 0xe7, 0x00, 0xff,
                                    0xe7, 0x02, 0xc4, 0xfe, 0x00, 0x60, 0x70, 0x00, 0x01,
                                    0x00, 0x60, 0x70, 0x00, 0x00, 0x6f, 0x40};
    EXPECT_FALSE(Decode(crafted, sizeof crafted));
}
