/*
 * Tests for a font that draws text from a texture atlas of its glyphs: how the atlas grows or
 * shrinks its glyphs, where text lands and how long text is split. Each device is built with a
 * chosen back buffer and texture limit. A font needs InitDeviceObjects before its atlas can be
 * examined, and the drawing tests call RestoreDeviceObjects as well before DrawText. Those tests
 * read the pixels back and measure the box of lit ones instead of comparing glyph shapes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/dib/tests/GuiEnvironment.h"
#include "platform/gfx/tests/GfxTestUtil.h"
#include "visual/d3d/YDXFont.h"

using namespace vtn::gfx;

// Registered during static initialisation, so it is set up before the first test runs. googletest
// takes ownership and deletes it.
static auto* const env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

namespace {

// A device whose largest texture is maxTexture texels wide.
std::shared_ptr<Device> MakeSmallDevice(uint32_t w, uint32_t h, uint32_t maxTexture) {
    // Create serves only as a check here; the device is built directly so that it can be given its
    // own Caps.
    if (!Direct3D::Create()) return nullptr;
    PresentParameters pp;
    pp.backBufferWidth = w;
    pp.backBufferHeight = h;
    Caps caps;
    caps.maxTextureWidth = caps.maxTextureHeight = maxTexture;
    return std::make_shared<Device>(0, kCreateHardwareVertexProcessing, pp, caps,
                                    DisplayMode{w, h, 60, Format::X8R8G8B8});
}

// Bounding box of pixels that are not black.
Rect LitBox(const std::vector<uint32_t>& px, int w, int h) {
    // The box starts inside out, so the first lit pixel sets all four edges. A lone pixel at (3,
    // 5) gives 3, 5, 4, 6, as right and bottom are exclusive; with no lit pixel, right stays below
    // left.
    Rect r{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((px[y * w + x] & 0xFFFFFF) != 0) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

TEST(YDXFont, AtlasGrowsUntilTheAlphabetFits) {
    auto device = MakeSmallDevice(64, 32, 4096);
    ASSERT_TRUE(device);
    YDXFont small("Arial", 8, 0), large("Arial", 40, YDXFont::kBold);
    ASSERT_EQ(small.InitDeviceObjects(device.get()), kOk);
    ASSERT_EQ(large.InitDeviceObjects(device.get()), kOk);
    EXPECT_GE(small.AtlasWidth(), 128u);
    EXPECT_GT(large.AtlasWidth(), small.AtlasWidth());
    EXPECT_EQ(large.AtlasWidth(), large.AtlasHeight());
    EXPECT_FLOAT_EQ(large.TextScale(), 1.0f);
    // Covers the printable ASCII characters 32 to 126. A glyph holds left, top, right and bottom
    // as fractions of the atlas, hence the range 0 to 1.
    for (unsigned c = 32; c < 127; ++c) {
        const auto& g = large.Glyph(static_cast<unsigned char>(c));
        EXPECT_GE(g[0], 0.0f);
        EXPECT_LE(g[2], 1.0f);
        EXPECT_LT(g[1], g[3]);
        EXPECT_LE(g[3], 1.0f);
    }
    EXPECT_EQ(large.Glyph(127)[2], 0.0f);
}

TEST(YDXFont, ShrinksGlyphsBeyondTheLargestTexture) {
    auto device = MakeSmallDevice(64, 32, 128);
    ASSERT_TRUE(device);
    YDXFont font("Arial", 40, 0);
    ASSERT_EQ(font.InitDeviceObjects(device.get()), kOk);
    // The atlas may not pass 128 texels, so size 40 fits only with a text scale below 1.
    EXPECT_EQ(font.AtlasWidth(), 128u);
    EXPECT_LT(font.TextScale(), 1.0f);
}

TEST(YDXFont, TextIsDrawnCentredOnTheViewport) {
    auto device = MakeSmallDevice(64, 32, 4096);
    ASSERT_TRUE(device);
    YDXFont font("Arial", 8, 0);
    ASSERT_EQ(font.InitDeviceObjects(device.get()), kOk);
    ASSERT_EQ(font.RestoreDeviceObjects(), kOk);
    device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    ASSERT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, "HH", YDXFont::kCenteredX | YDXFont::kCenteredY),
              kOk);
    const Rect box = LitBox(vtn::gfx::test::ReadBack(*device), 64, 32);
    ASSERT_GT(box.right, box.left) << "nothing drawn";
    // The middle of a 64 x 32 target is (32, 16).
    EXPECT_NEAR((box.left + box.right) / 2.0, 32.0, 2.0);
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 16.0, 3.0);
    uint32_t cull = 0;
    device->GetRenderState(RenderState::CullMode, &cull);
    EXPECT_EQ(cull, uint32_t(Cull::None));  // the caller's state is put back
}

TEST(YDXFont, LongTextIsDrawnInBatchesAndLineFeedsStartNewLines) {
    auto device = MakeSmallDevice(256, 64, 4096);
    ASSERT_TRUE(device);
    YDXFont font("Arial", 8, 0);
    ASSERT_EQ(font.InitDeviceObjects(device.get()), kOk);
    ASSERT_EQ(font.RestoreDeviceObjects(), kOk);
    device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    const std::string text(60, 'I');  // more than one batch of 50 characters
    ASSERT_EQ(font.DrawText(4, 2, 0xFFFFFFFF, (text + "\nI").c_str(), 0), kOk);
    const auto px = vtn::gfx::test::ReadBack(*device);
    const Rect all = LitBox(px, 256, 64);
    EXPECT_GT(all.right, 150);  // the 60th character was drawn
    // The second line starts at the first line's x.
    const Rect secondLine = LitBox(std::vector<uint32_t>(px.begin() + 256 * 16, px.end()), 256, 48);
    // The copied pixels begin at row 16, which leaves 48 of the 64 rows. x values stay comparable
    // between the two boxes, while y values do not.
    EXPECT_LE(secondLine.left, all.left + 1);
    EXPECT_LT(secondLine.right, 20);
}

TEST(YDXFont, DrawingWithoutADeviceFails) {
    YDXFont font("Arial", 8, 0);
    // Drawing before InitDeviceObjects and initialising with a null device report two different
    // errors.
    EXPECT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, "x", 0), kFail);
    EXPECT_EQ(font.InitDeviceObjects(nullptr), kInvalidCall);
}

}  // namespace
