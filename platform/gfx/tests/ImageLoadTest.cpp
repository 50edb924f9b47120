/*
 * Checks how image bytes in memory become image facts, textures and surfaces. The tests build
 * small BMPs with MakeBmp, load them, and compare single texels whose colours show which source
 * pixel was taken. Reads go through a lock, so the textures and surfaces used here have to be
 * lockable.
 */
#include <gtest/gtest.h>

#include "platform/gfx/ImageLoad.h"
#include "platform/gfx/tests/BmpBytes.h"
#include "platform/gfx/tests/GfxTestUtil.h"

using namespace vtn::gfx;
using namespace vtn::gfx::test;

namespace {

// Top row first and without alpha: index 4, the white one, is x 1, y 1.
const std::vector<uint32_t> kThreeByTwo = {0xFF0000, 0x00FF00, 0x000000,  //
                                           0x0000FF, 0xFFFFFF, 0x808080};

// Works for four-byte formats only. The pitch is in bytes, so it is divided by 4 to step in
// texels: with a pitch of 16, x 1, y 1 is index 5.
uint32_t Texel(Texture& t, uint32_t level, uint32_t x, uint32_t y) {
    LockedRect lr;
    t.LockRect(level, &lr, nullptr, kLockReadOnly);
    const uint32_t v = static_cast<uint32_t*>(lr.bits)[y * lr.pitch / 4 + x];
    t.UnlockRect(level);
    return v;
}

TEST(ImageLoad, InfoGivesSizeAndOpaqueFormat) {
    const auto bmp = MakeBmp(3, 2, kThreeByTwo);
    ImageInfo info;
    ASSERT_EQ(GetImageInfoFromFileInMemory(bmp.data(), bmp.size(), &info), kOk);
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(info.height, 2u);
    EXPECT_EQ(info.format, Format::X8R8G8B8);
}

TEST(ImageLoad, DamagedBytesAreRefused) {
    auto bmp = MakeBmp(3, 2, kThreeByTwo);
    // Twenty bytes end inside the BMP headers, before the description of the image is complete.
    bmp.resize(20);
    ImageInfo info;
    EXPECT_TRUE(Failed(GetImageInfoFromFileInMemory(bmp.data(), bmp.size(), &info)));
    EXPECT_TRUE(Failed(GetImageInfoFromFileInMemory(nullptr, 0, &info)));
}

TEST(ImageLoad, UnfilteredImageSitsTopLeftWithColourKey) {
    auto device = MakeDevice(8, 8);
    ASSERT_TRUE(device);
    const auto bmp = MakeBmp(3, 2, kThreeByTwo);
    std::shared_ptr<Texture> t;
    ImageInfo info;
    // With the default size, the width 3 is rounded up to 4 while the height 2 stays. info still
    // reports the size in the file. The key includes alpha, and matches because pixels loaded
    // without alpha count as opaque.
    ASSERT_EQ(CreateTextureFromFileInMemoryEx(*device, bmp.data(), bmp.size(), kDefault, kDefault,
                                              1, 0, Format::A8R8G8B8, Pool::Managed, kFilterNone,
                                              kFilterPoint, 0xFF000000, &info, &t),
              kOk);
    SurfaceDesc d;
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.width, 4u);  // power of two
    EXPECT_EQ(d.height, 2u);
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(Texel(*t, 0, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Texel(*t, 0, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Texel(*t, 0, 2, 0), 0u);  // opaque black made transparent
    EXPECT_EQ(Texel(*t, 0, 3, 0), 0u);  // outside the image
}

TEST(ImageLoad, FullMipChainIsBuiltByPointSampling) {
    auto device = MakeDevice(8, 8);
    ASSERT_TRUE(device);
    // One red pixel in a green image tells sampling from averaging: an average would blend the red
    // with its neighbours, while picking the top left texel keeps it pure down to the last level.
    std::vector<uint32_t> px(16, 0x00FF00);
    px[0] = 0xFF0000;
    const auto bmp = MakeBmp(4, 4, px);
    std::shared_ptr<Texture> t;
    ASSERT_EQ(CreateTextureFromFileInMemoryEx(*device, bmp.data(), bmp.size(), kDefault, kDefault,
                                              kDefault, 0, Format::A8R8G8B8, Pool::Managed,
                                              kFilterPoint | kFilterDither, kFilterPoint,
                                              0xFF000000, nullptr, &t),
              kOk);
    // 4x4, 2x2 and 1x1.
    ASSERT_EQ(t->GetLevelCount(), 3u);
    EXPECT_EQ(Texel(*t, 2, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Texel(*t, 1, 1, 1), 0xFF00FF00u);
}

TEST(ImageLoad, SurfaceFromSurfaceScales) {
    auto device = MakeDevice(8, 8);
    ASSERT_TRUE(device);
    device->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0);
    // Right and bottom are exclusive, so columns 0 to 3 turn red and 4 to 7 stay blue. Shrunk to
    // 2x2, each pixel stands for a 4x4 block of one colour.
    const Rect left{0, 0, 4, 8};
    device->Clear(1, &left, kClearTarget, 0xFFFF0000, 1.0f, 0);
    std::shared_ptr<Surface> bb, small;
    device->GetBackBuffer(&bb);
    device->CreateOffscreenPlainSurface(2, 2, Format::X8R8G8B8, Pool::Default, &small);
    ASSERT_EQ(LoadSurfaceFromSurface(*small, *bb, nullptr, kDefault, 0), kOk);
    LockedRect lr;
    small->LockRect(&lr, nullptr, kLockReadOnly);
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[0], 0xFFFF0000u);
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[1], 0xFF0000FFu);
    small->UnlockRect();
}

TEST(ImageLoad, SurfaceFromFileFillsTheSurface) {
    auto device = MakeDevice(8, 8);
    ASSERT_TRUE(device);
    const auto bmp = MakeBmp(1, 1, {0x123456});
    std::shared_ptr<Surface> s;
    device->CreateOffscreenPlainSurface(4, 4, Format::X8R8G8B8, Pool::Default, &s);
    ASSERT_EQ(
        LoadSurfaceFromFileInMemory(*s, bmp.data(), bmp.size(), kDefault, 0xFF000000, nullptr),
        kOk);
    LockedRect lr;
    s->LockRect(&lr, nullptr, kLockReadOnly);
    // Index 15 is the far corner of the 4x4 surface, so a single source pixel must have been
    // stretched over it and not just placed at the top left. The colour differs from the key and
    // keeps its value.
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[15], 0xFF123456u);
    s->UnlockRect();
}

}  // namespace
