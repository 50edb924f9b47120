#include <gtest/gtest.h>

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
}
