// A picture's quad drawn only over the pixels its figure can reach must leave every pixel as the
// whole quad leaves it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/tests/GfxTestUtil.h"
#include "visual/shapes/PictureBounds.h"

using namespace vtn::visual;
namespace gfx = vtn::gfx;

namespace {

// The target's side in pixels. DrawPictureQuad scales by half of it, so quad coordinates from -1
// to 1 span the whole target.
constexpr int kBoundsTarget = 96;
constexpr int kPictureSide = 16;

// A picture of kPictureSide x kPictureSide texels, zero but for the texels `lit` says.
template <typename Lit>
std::shared_ptr<gfx::Texture> LitPicture(gfx::Device& d, Lit lit) {
    std::vector<uint32_t> texels(kPictureSide * kPictureSide, 0u);
    // Red changes with x and green with y, so every lit texel has its own colour and a sample
    // taken from the wrong texel shows up. Red peaks at 235 and green bottoms out at 65, so
    // neither channel overflows.
    for (int y = 0; y < kPictureSide; ++y)
        for (int x = 0; x < kPictureSide; ++x)
            if (lit(x, y))
                texels[y * kPictureSide + x] =
                    0xFF000000u | uint32_t(40 + 13 * x) << 16 | uint32_t(200 - 9 * y) << 8 | 0x60u;
    return gfx::test::MakeTexture(d, kPictureSide, kPictureSide, texels);
}

// Checks which axes get narrowed. A figure whose margin would cross the picture's edge must not be
// narrowed on that axis, because sampling there can wrap to the opposite side.
TEST(PictureBoundsTest, FigureTexelsBoundThePictureAndEdgesWrap) {
    auto device = gfx::test::MakeDevice(kBoundsTarget, kBoundsTarget);
    ASSERT_TRUE(device);
    struct Case {
        const char* name;
        bool (*lit)(int, int);
        // narrowU and narrowV tell whether both ends of that axis must lie strictly inside 0 to 1.
        // The left column has x = 0, so its margin would start at -2 and u stays wide, while rows
        // 6 to 9 still narrow v.
        bool narrowU, narrowV, empty;
    };
    const Case cases[] = {
        {"middle block", [](int x, int y) { return x >= 6 && x <= 9 && y >= 5 && y <= 8; }, true,
         true, false},
        {"left column", [](int x, int y) { return x == 0 && y >= 6 && y <= 9; }, false, true,
         false},
        {"bottom right texel", [](int x, int y) { return x == 15 && y == 15; }, false, false,
         false},
        {"nothing", [](int, int) { return false; }, false, false, true},
    };
    for (const Case& c : cases) {
        const UvBounds b = PictureBounds(LitPicture(*device, c.lit), false);
        EXPECT_EQ(b.empty, c.empty) << c.name;
        // With no lit texel there is no figure to bound, so only the flag is checked.
        if (c.empty) continue;
        EXPECT_EQ(b.u0 > 0.0f && b.u1 < 1.0f, c.narrowU) << c.name;
        EXPECT_EQ(b.v0 > 0.0f && b.v1 < 1.0f, c.narrowV) << c.name;
    }
    // The middle block's texels 6..9 with two texels' margin each side.
    const UvBounds middle = PictureBounds(LitPicture(*device, cases[0].lit), false);
    EXPECT_FLOAT_EQ(middle.u0, 4.0f / kPictureSide);
    // The upper bound counts from the far edge of texel 9: 9 + 1 + 2 = 12.
    EXPECT_FLOAT_EQ(middle.u1, 12.0f / kPictureSide);
    EXPECT_FLOAT_EQ(middle.v0, 3.0f / kPictureSide);
    EXPECT_FLOAT_EQ(middle.v1, 11.0f / kPictureSide);
}

// A sampler that reads smaller levels can pick up figures that level 0 lacks, and one texel there
// covers more of the picture. The two levels are lit at different places to show which of them
// PictureBounds took into account.
TEST(PictureBoundsTest, SmallerLevelsWidenTheBounds) {
    auto device = gfx::test::MakeDevice(kBoundsTarget, kBoundsTarget);
    ASSERT_TRUE(device);
    std::shared_ptr<gfx::Texture> t;
    ASSERT_EQ(device->CreateTexture(kPictureSide, kPictureSide, 2, 0, gfx::Format::A8R8G8B8,
                                    gfx::Pool::Managed, &t),
              gfx::kOk);
    for (uint32_t level = 0; level < 2; ++level) {
        gfx::LockedRect lr;
        ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), gfx::kOk);
        const int side = kPictureSide >> level;
        for (int y = 0; y < side; ++y) {
            // Rows are reached by pitch, which is in bytes and may exceed the row's width. Every
            // texel is cleared first, since a stray non-zero one would widen the bounds.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
            for (int x = 0; x < side; ++x) row[x] = 0u;
        }
        // Level 0 lights texel 8,8; level 1 a texel further right, at level 0's 12..13.
        auto* lit = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) +
                                                (level == 0 ? 8 : 4) * lr.pitch);
        lit[level == 0 ? 8 : 6] = 0xFFFFFFFFu;
        t->UnlockRect(level);
    }
    // With true only level 0 counts; the call with false below takes in both levels.
    const UvBounds first = PictureBounds(t, true);
    ASSERT_FALSE(first.empty);
    // Level 0's texel 8 alone, with two texels' margin.
    EXPECT_FLOAT_EQ(first.u0, 6.0f / kPictureSide);
    // The far edge of texel 8 is 9, and the margin of two makes 11.
    EXPECT_FLOAT_EQ(first.u1, 11.0f / kPictureSide);
    const UvBounds b = PictureBounds(t, false);
    ASSERT_FALSE(b.empty);
    // Level 1's texel 6 (of 8) with two of its texels' margin ends at 9/8: the axis wraps.
    EXPECT_FLOAT_EQ(b.u0, 0.0f);
    EXPECT_FLOAT_EQ(b.u1, 1.0f);
    // Level 1's row 4 with its margin runs from 2/8 to 7/8. That contains level 0's 6/16 to 11/16,
    // so level 1 alone decides v.
    EXPECT_FLOAT_EQ(b.v0, 2.0f / 8.0f);
    EXPECT_FLOAT_EQ(b.v1, 7.0f / 8.0f);
}

struct NarrowCase {
    const char* name;
    bool linear;
    bool additive;
    float turn;             // radians of the view
    float size;             // half the quad's side, in target halves
    float x, y;             // the quad's centre
    bool firstLevel{true};  // the picture has one level, which the sampler reads alone
};

// The target after one element pass of the picture's quad, with the element passes' states.
std::vector<uint32_t> DrawPictureQuad(gfx::Device& d, const std::shared_ptr<gfx::Texture>& picture,
                                      const NarrowCase& c, bool narrow, bool* narrowed) {
    using gfx::RenderState;
    // The background is not black, so a wrongly blended pixel shows as darker and a wrongly added
    // one as brighter.
    d.Clear(0, nullptr, gfx::kClearTarget, 0xFF203040u, 1.0f, 0);
    const float s = c.size;
    // Corners run top left, top right, bottom left, bottom right; y points up while v points down,
    // so the top corners have v = 0.
    const std::vector<ElementVertex> quad = {{c.x - s, c.y + s, 0.5f, 0xFFC0A0E0u, 0, 0},
                                             {c.x + s, c.y + s, 0.5f, 0xFFC0A0E0u, 1, 0},
                                             {c.x - s, c.y - s, 0.5f, 0xFFC0A0E0u, 0, 1},
                                             {c.x + s, c.y - s, 0.5f, 0xFFC0A0E0u, 1, 1}};
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    auto vb = gfx::test::MakeVB(d, quad, kFvfElement);
    std::shared_ptr<gfx::IndexBuffer> ib;
    d.CreateIndexBuffer(12, 0, gfx::Format::Index16, gfx::Pool::Managed, &ib);
    void* p = nullptr;
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), 12);
    ib->Unlock();
    // The turn is applied before the scaling. The projection then maps one unit to one pixel, so a
    // size of 0.9 gives a quad 86.4 pixels wide, or 5.4 pixels for each texel.
    const gfx::Matrix world =
        gfx::MatrixMultiply(gfx::MatrixRotationZ(c.turn),
                            gfx::MatrixScaling(kBoundsTarget / 2.0f, kBoundsTarget / 2.0f, 1.0f));
    d.SetTransform(gfx::TransformType::World, world);
    d.SetTransform(gfx::TransformType::View, gfx::MatrixIdentity());
    d.SetTransform(gfx::TransformType::Projection,
                   gfx::MatrixOrthoLH(kBoundsTarget, kBoundsTarget, 0.0f, 100.0f));
    d.BeginScene();
    d.SetRenderState(RenderState::CullMode, gfx::Cull::None);
    d.SetRenderState(RenderState::ZEnable, 0u);
    d.SetRenderState(RenderState::Lighting, 0u);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1u);
    // When adding, a zero texel leaves the target as it was, so pixels outside the figure need no
    // alpha test.
    if (c.additive) {
        d.SetRenderState(RenderState::SrcBlend, gfx::Blend::One);
        d.SetRenderState(RenderState::DestBlend, gfx::Blend::One);
        d.SetRenderState(RenderState::AlphaTestEnable, 0u);
        d.SetTextureStageState(0, gfx::TextureStageState::AlphaOp, gfx::TextureOp::Modulate);
    } else {
        // Here a zero texel would still darken the target, because the constant factor takes part
        // of the old colour away. The alpha test therefore drops texels with zero alpha, and
        // SelectArg1 lets the texture's alpha alone decide.
        d.SetRenderState(RenderState::SrcBlend, gfx::Blend::BlendFactor);
        d.SetRenderState(RenderState::DestBlend, gfx::Blend::InvBlendFactor);
        d.SetRenderState(RenderState::BlendFactor, 0xB4B4B4B4u);
        d.SetRenderState(RenderState::AlphaRef, 0u);
        d.SetRenderState(RenderState::AlphaTestEnable, 1u);
        d.SetRenderState(RenderState::AlphaFunc, gfx::Cmp::NotEqual);
        d.SetTextureStageState(0, gfx::TextureStageState::AlphaOp, gfx::TextureOp::SelectArg1);
    }
    d.SetTextureStageState(0, gfx::TextureStageState::ColorOp, gfx::TextureOp::Modulate);
    d.SetTextureStageState(0, gfx::TextureStageState::ColorArg1, gfx::kTaTexture);
    d.SetTextureStageState(0, gfx::TextureStageState::ColorArg2, gfx::kTaDiffuse);
    d.SetTextureStageState(0, gfx::TextureStageState::AlphaArg1, gfx::kTaTexture);
    d.SetTextureStageState(0, gfx::TextureStageState::AlphaArg2, gfx::kTaDiffuse);
    const auto filter = c.linear ? gfx::TextureFilter::Linear : gfx::TextureFilter::Point;
    d.SetSamplerState(0, gfx::SamplerState::MagFilter, filter);
    d.SetSamplerState(0, gfx::SamplerState::MinFilter, filter);
    d.SetTexture(0, picture);
    d.SetStreamSource(0, vb, 0, sizeof(ElementVertex));
    d.SetFVF(kFvfElement);
    d.SetIndices(ib);
    gfx::Rect rect;
    // QuadsPixelBounds is given the device, so the call comes after the transforms and sampler
    // states are set. With narrow false it is skipped, and none keeps its starting value.
    bool none = false;
    *narrowed = narrow && QuadsPixelBounds(d, quad.data(), 1, PictureBounds(picture, c.firstLevel),
                                           &rect, &none);
    // The same quad is drawn either way and only the scissor cuts it, so texture coordinates
    // interpolate identically. If no pixel can be reached, the empty rectangle lets nothing
    // through.
    if (*narrowed) {
        d.SetScissorRect(none ? gfx::Rect{} : rect);
        d.SetRenderState(RenderState::ScissorTestEnable, 1u);
    }
    d.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
    // The device serves the next call too, whose whole quad would otherwise still be cut.
    d.SetRenderState(RenderState::ScissorTestEnable, 0u);
    d.SetTexture(0, nullptr);
    d.EndScene();
    // Read before Present, after which the back buffer's contents need not survive.
    auto pixels = gfx::test::ReadBack(d);
    d.Present();
    return pixels;
}

TEST(PictureBoundsTest, NarrowedQuadsChangeNoPixel) {
    auto device = gfx::test::MakeDevice(kBoundsTarget, kBoundsTarget);
    ASSERT_TRUE(device);
    // A figure off the centre with a lone texel near it, so that a bound one texel short drops
    // the lone texel's pixels, magnified and shown smaller.
    auto picture = LitPicture(*device, [](int x, int y) {
        return (x >= 4 && x <= 8 && y >= 9 && y <= 11) || (x == 10 && y == 3);
    });
    // The size of 0.1 squeezes 16 texels into 9.6 pixels, so the picture is shown smaller. In the
    // last case the quad starts at 0.5 and texel 4 at 0.95, so the figure shows only in the
    // target's last few columns and the bounds run past its edge.
    const NarrowCase cases[] = {
        {"point, magnified", false, false, 0.0f, 0.9f, 0.05f, -0.1f},
        {"linear, magnified", true, false, 0.0f, 0.9f, 0.05f, -0.1f},
        {"linear, additive", true, true, 0.0f, 0.7f, -0.2f, 0.1f},
        {"point, view turned", false, false, 0.5f * -3.1415927f, 0.8f, 0.1f, 0.0f},
        {"linear, view turned", true, false, 0.5f * -3.1415927f, 0.8f, 0.1f, 0.0f},
        {"linear, smaller than its texels", true, false, 0.0f, 0.1f, 0.3f, 0.2f},
        {"linear, far off the target", true, false, 0.0f, 0.9f, 1.4f, 0.0f},
    };
    for (const NarrowCase& c : cases) {
        bool whole = false, narrowed = false;
        const auto expected = DrawPictureQuad(*device, picture, c, false, &whole);
        const auto actual = DrawPictureQuad(*device, picture, c, true, &narrowed);
        // Without this check a refusal by QuadsPixelBounds would draw the whole quad twice and the
        // comparison would prove nothing.
        EXPECT_TRUE(narrowed) << c.name << ": the figure's bounds were not used";
        int differing = 0;
        // Pixels must match exactly, with no tolerance; each mismatch adds one to the count.
        for (size_t i = 0; i < expected.size(); ++i) differing += expected[i] != actual[i];
        EXPECT_EQ(differing, 0) << c.name;
    }
}

}  // namespace
