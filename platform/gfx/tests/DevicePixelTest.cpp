/*
 * Draws small scenes on a 16 by 16 device and compares the pixels read back with values worked out
 * by hand. The DevicePixels fixture makes a new device for each test; a test sets states, draws
 * through the quad helpers or its own buffers, then reads the target and looks pixels up with At.
 * Behind the devices lie one shared context and a drawing pass that a thread holds from its first
 * drawing call until it presents or ends the pass, so threaded tests depend on who gives it back
 * and when. Later tests count shader variants, run trial frames, and present into a window that
 * records its image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/gfx/DrawingPass.h"
#include "platform/gfx/GlContext.h"
#include "platform/gfx/tests/GfxTestUtil.h"

using namespace vtn::gfx;
using namespace vtn::gfx::test;

namespace {

// Colours are 0xAARRGGBB. Alpha is full in each of them, so an exact comparison with a pixel read
// back covers all four bytes.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// GoogleTest builds a new fixture object for each test, so states set on one device do not reach
// the next test. The shared context and the static variant counters of Device do live on, and
// tests that use the counters must work with differences.
class DevicePixels : public ::testing::Test {
protected:
    void SetUp() override {
        device = MakeDevice(16, 16);
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use the
        // device without checking it.
        ASSERT_TRUE(device) << "no surfaceless OpenGL 3.3 context";
    }
    // Row 0 is the top and the width is fixed at 16: pixel (5, 7) is entry 7 * 16 + 5 = 117.
    // Targets of another width must be indexed by hand, as the render-to-texture test does.
    uint32_t At(const std::vector<uint32_t>& px, int x, int y) const { return px[y * 16 + x]; }

    // Untextured screen quad in diffuse colour.
    void DrawQuad(float l, float t, float r, float b, uint32_t c) {
        // Right and bottom are exclusive edges. The quad is six vertices, two separate triangles,
        // in format 0x144, which has texture coordinates even though no texture is used here.
        auto vb = MakeVB(*device, ScreenQuad(l, t, r, b, c), 0x144);
        // An earlier textured draw in the same test may have left its texture on stage 0.
        device->SetTexture(0, nullptr);
        device->SetFVF(0x144);
        device->SetStreamSource(0, vb, 0, sizeof(RhwColourVertex));
        // ASSERT leaves only this helper when it fails; the calling test goes on to its own
        // checks.
        ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), kOk);
    }
    void DrawTexturedQuad(const std::shared_ptr<Texture>& t, float l, float tp, float r, float b,
                          uint32_t c) {
        // The colour goes into the vertices as diffuse. Whether texture, colour or a mix of them
        // reaches the target depends on the stage states the caller set before.
        auto vb = MakeVB(*device, ScreenQuad(l, tp, r, b, c), 0x144);
        device->SetTexture(0, t);
        device->SetFVF(0x144);
        device->SetStreamSource(0, vb, 0, sizeof(RhwColourVertex));
        ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), kOk);
    }

    // Blending the diffuse colour of the quads drawn next into the target.
    void SetDiffuseBlend(Blend src, Blend dst, uint32_t factor) {
        // The factor matters only for the BlendFactor and InvBlendFactor modes; other blends
        // ignore it. These states stay set after the call, so later draws in the test blend too.
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, src);
        device->SetRenderState(RenderState::DestBlend, dst);
        device->SetRenderState(RenderState::BlendFactor, factor);
        // Colour and alpha both come straight from the vertices, so the alpha that a SrcAlpha
        // blend uses is the top byte of the quad's colour.
        device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
        device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
        device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
        device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    }

    // Some tests put another device here, with a depth buffer or a window; the helpers then draw
    // on that one.
    std::shared_ptr<Device> device;
};

// A thread that drew without presenting lets the others draw once it ends its pass.
TEST_F(DevicePixels, AnEndedDrawingPassLetsAnotherThreadDraw) {
    ASSERT_EQ(device->BeginScene(), kOk);
    ASSERT_EQ(device->EndScene(), kOk);
    // True means this thread held a pass and gave it up. The second call finds none left and
    // answers false, so ending a pass twice does no harm.
    EXPECT_TRUE(EndThreadDrawingPass());
    EXPECT_FALSE(EndThreadDrawingPass());
    bool ended = false;
    // Were the pass still held by the first thread, this one would be kept waiting in its drawing
    // call and the join below would not return.
    std::thread other([&] {
        device->BeginScene();
        device->EndScene();
        ended = EndThreadDrawingPass();
    });
    // The join orders the write of the flag before its reading, so a plain bool is enough.
    other.join();
    EXPECT_TRUE(ended);
}

// The user-interface thread asks whether it holds the pass while the render thread takes and
// gives back its own (a race the thread sanitizer build watches for).
TEST_F(DevicePixels, AskingForThePassWhileAnotherThreadDrawsAnswersNo) {
    // Atomic because this thread polls it while the render thread is still running.
    std::atomic<bool> done{false};
    std::thread render([&] {
        // Many short passes give the two threads many chances to meet inside the call that ends a
        // pass.
        for (int i = 0; i < 200; ++i) {
            device->BeginScene();
            device->EndScene();
            EndThreadDrawingPass();
        }
        done = true;
    });
    // This thread draws nothing in the test, so a yes would mean that it was taken for the holder
    // of the render thread's pass, and had perhaps ended it.
    int held = 0;
    while (!done.load()) held += EndThreadDrawingPass() ? 1 : 0;
    render.join();
    EXPECT_EQ(held, 0);
}

TEST_F(DevicePixels, ClearFillsTargetAndRectangles) {
    // A count of 0 with a null list means the whole target, not an empty set of rectangles.
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, kBlue, 1.0f, 0), kOk);
    // Covers columns 2 to 4 and rows 3 to 6. The checks take the first and last pixel inside, then
    // the neighbours just past the right and bottom edges.
    const Rect r{2, 3, 5, 7};
    ASSERT_EQ(device->Clear(1, &r, kClearTarget, kRed, 1.0f, 0), kOk);
    const auto px = ReadBack(*device);
    EXPECT_EQ(At(px, 0, 0), kBlue);
    EXPECT_EQ(At(px, 2, 3), kRed);
    EXPECT_EQ(At(px, 4, 6), kRed);
    EXPECT_EQ(At(px, 5, 6), kBlue);
    EXPECT_EQ(At(px, 4, 7), kBlue);
}

TEST_F(DevicePixels, PretransformedQuadCoversItsPixelsExactly) {
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    device->BeginScene();
    // The quad should fill columns 2 to 5 and rows 3 to 7, which is 20 pixels.
    DrawQuad(2, 3, 6, 8, kGreen);
    device->EndScene();
    const auto px = ReadBack(*device);
    // Two opposite corners must be filled, and the next pixel on the left, right, top and bottom
    // must not be. A shift of one pixel in either direction breaks at least one of these checks.
    EXPECT_EQ(At(px, 2, 3), kGreen);
    EXPECT_EQ(At(px, 5, 7), kGreen);
    EXPECT_EQ(At(px, 1, 3), kBlack);
    EXPECT_EQ(At(px, 6, 3), kBlack);
    EXPECT_EQ(At(px, 2, 2), kBlack);
    EXPECT_EQ(At(px, 2, 8), kBlack);
}

// A buffer filled a piece at a time: a lock that promises not to overwrite sends only its own
// piece and keeps the earlier ones; a discarding lock starts the buffer over.
TEST_F(DevicePixels, BufferPiecesLockedWithoutOverwriteKeepTheEarlierOnes) {
    // The two quads split the target into columns 0 to 7 and 8 to 15, so one pixel in each half
    // tells which of them was drawn.
    const auto left = ScreenQuad(0, 0, 8, 16, kRed);
    const auto right = ScreenQuad(8, 0, 16, 16, kGreen);
    // Size in bytes of one quad of six vertices. The second piece therefore begins at vertex 6,
    // which is the start given to draw later.
    const auto piece = uint32_t(left.size() * sizeof(RhwColourVertex));
    std::shared_ptr<VertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(2 * piece, kUsageDynamic | kUsageWriteOnly, 0x144,
                                         Pool::Default, &vb),
              kOk);
    // Locks just the range it fills, copies one quad into it and unlocks before any draw reads the
    // buffer.
    auto put = [&](const std::vector<RhwColourVertex>& quad, uint32_t offset, uint32_t flags) {
        void* p = nullptr;
        ASSERT_EQ(vb->Lock(offset, piece, &p, flags), kOk);
        std::memcpy(p, quad.data(), piece);
        vb->Unlock();
    };
    device->SetTexture(0, nullptr);
    device->SetFVF(0x144);
    device->SetStreamSource(0, vb, 0, sizeof(RhwColourVertex));
    auto draw = [&](uint32_t startVertex) {
        ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, startVertex, 2), kOk);
    };
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    put(left, 0, kLockDiscard);
    draw(0);
    // This write comes after a draw that used the same buffer. The flag promises that the first
    // piece is left alone, and the code below checks that its data is still there.
    put(right, piece, kLockNoOverwrite);
    draw(6);
    auto px = ReadBack(*device);
    EXPECT_EQ(At(px, 3, 8), kRed);
    EXPECT_EQ(At(px, 12, 8), kGreen);
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    // Draws the first piece again after the second was written. Red on the left shows that its
    // vertices survived; the right half stays black because only vertices 0 to 5 are used.
    draw(0);
    px = ReadBack(*device);
    EXPECT_EQ(At(px, 3, 8), kRed);
    EXPECT_EQ(At(px, 12, 8), kBlack);
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    // Puts the right-hand quad where the left-hand one was. The same draw from vertex 0 must now
    // fill the right half alone, which shows that the new contents reached the renderer.
    put(right, 0, kLockDiscard);
    draw(0);
    px = ReadBack(*device);
    EXPECT_EQ(At(px, 3, 8), kBlack);
    EXPECT_EQ(At(px, 12, 8), kGreen);
}

TEST_F(DevicePixels, BackgroundFormatSamplesTopRowAtVZero) {
    // 2 x 2 texture: red green / blue white, stretched over 8 x 8 pixels with point sampling.
    auto tex = MakeTexture(*device, 2, 2, {kRed, kGreen, kBlue, kWhite});
    // Whole coordinates are pixel centres here, so edges at -0.5 and 7.5 enclose pixels 0 to 7
    // exactly. Texture coordinates run from 0 to 1 with v = 0 on the top edge.
    const std::vector<RhwTexVertex> v = {{-0.5f, -0.5f, 0, 1, 0, 0},
                                         {7.5f, -0.5f, 0, 1, 1, 0},
                                         {-0.5f, 7.5f, 0, 1, 0, 1},
                                         {7.5f, 7.5f, 0, 1, 1, 1}};
    auto vb = MakeVB(*device, v, 0x104);
    std::shared_ptr<IndexBuffer> ib;
    // Twelve bytes hold six 16-bit indices. The lock below asks for offset 0 and size 0, which
    // stands for the whole buffer.
    device->CreateIndexBuffer(12, 0, Format::Index16, Pool::Managed, &ib);
    void* p;
    ib->Lock(0, 0, &p, 0);
    // Two triangles share the edge between corners 1 and 2. The second starts at corner 2 so that
    // both turn the same way and a cull mode treats them alike.
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Disable);
    device->SetTexture(0, tex);
    device->SetFVF(0x104);
    device->SetStreamSource(0, vb, 0, sizeof(RhwTexVertex));
    device->SetIndices(ib);
    ASSERT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), kOk);
    const auto px = ReadBack(*device);
    // Each texel covers 4 by 4 pixels, and one pixel is taken from each block. An upside-down
    // texture would give blue at (1, 1). Pixel (9, 9) lies outside the quad.
    EXPECT_EQ(At(px, 1, 1), kRed);
    EXPECT_EQ(At(px, 6, 1), kGreen);
    EXPECT_EQ(At(px, 1, 6), kBlue);
    EXPECT_EQ(At(px, 6, 6), kWhite);
    EXPECT_EQ(At(px, 9, 9), kBlack);
}

TEST_F(DevicePixels, TransformedQuadFollowsOrthoWithYUp) {
    // A square from (-4, 0) to (4, 4) in an ortho box of 16 x 16: the upper half above centre.
    const std::vector<ColourVertex> v = {
        {-4, 4, 1, kRed}, {4, 4, 1, kRed}, {-4, 0, 1, kRed}, {4, 0, 1, kRed}};
    auto vb = MakeVB(*device, v, 0x42);
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    // The vertices carry no normals, so lighting must be off for their colour to come through
    // unchanged.
    device->SetRenderState(RenderState::Lighting, 0);
    // With culling off, the result depends on the transform alone and not on the winding of the
    // strip.
    device->SetRenderState(RenderState::CullMode, Cull::None);
    // A box of 16 by 16 units on 16 by 16 pixels makes one unit one pixel, with the origin at the
    // centre: column = 8 + x, row = 8 - y. The square therefore fills columns 4 to 11 and rows 4
    // to 7.
    device->SetTransform(TransformType::Projection, MatrixOrthoLH(16, 16, 0, 100));
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    device->SetFVF(0x42);
    device->SetStreamSource(0, vb, 0, sizeof(ColourVertex));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kOk);
    const auto px = ReadBack(*device);
    // Checks two opposite corners, then one pixel past the left, right, top and bottom edges. With
    // y pointing down the square would land in rows 8 to 11 instead.
    EXPECT_EQ(At(px, 4, 4), kRed);
    EXPECT_EQ(At(px, 11, 7), kRed);
    EXPECT_EQ(At(px, 3, 4), kBlack);
    EXPECT_EQ(At(px, 12, 4), kBlack);
    EXPECT_EQ(At(px, 4, 3), kBlack);
    EXPECT_EQ(At(px, 4, 8), kBlack);
}

TEST_F(DevicePixels, ElementFormatDrawsTexturedIndexedQuads) {
    // Two quads of the shapes' element layout, each with the quad index pattern 0 1 2 2 1 3.
    auto tex = MakeTexture(*device, 2, 1, {kWhite, 0xFF808080});
    std::vector<ElementVertex> v;
    // The quads meet at x = 0. With the projection below, the left one fills columns 0 to 7 and
    // the right one columns 8 to 15, both in rows 0 to 7.
    for (float x0 : {-8.0f, 0.0f}) {
        const uint32_t c = x0 < 0 ? kRed : kGreen;
        v.push_back({x0, 8, 0, c, 0, 0});
        v.push_back({x0 + 8, 8, 0, c, 1, 0});
        v.push_back({x0, 0, 0, c, 0, 1});
        v.push_back({x0 + 8, 0, 0, c, 1, 1});
    }
    auto vb = MakeVB(*device, v, 0x142);
    std::shared_ptr<IndexBuffer> ib;
    device->CreateIndexBuffer(24, 0, Format::Index16, Pool::Managed, &ib);
    void* p;
    ib->Lock(0, 0, &p, 0);
    // The second quad repeats the pattern with 4 added, because each quad has four vertices of its
    // own.
    const uint16_t idx[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    device->SetTransform(TransformType::Projection, MatrixOrthoLH(16, 16, 0, 100));
    device->SetTexture(0, tex);
    // Modulate multiplies the channels as fractions of 255: the grey texel's 0x80 times a full red
    // gives 0x80, hence 0xFF800000, while white leaves the colour as it is. The grey result is
    // compared with a tolerance for rounding.
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    device->SetFVF(0x142);
    device->SetStreamSource(0, vb, 0, sizeof(ElementVertex));
    device->SetIndices(ib);
    ASSERT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 8, 0, 4), kOk);
    const auto px = ReadBack(*device);
    EXPECT_EQ(At(px, 1, 1), kRed);                      // left texel white
    EXPECT_TRUE(ColourNear(At(px, 6, 6), 0xFF800000));  // right texel grey
    EXPECT_EQ(At(px, 9, 1), kGreen);
    EXPECT_EQ(At(px, 9, 9), kBlack);  // below the centre: nothing
}

TEST_F(DevicePixels, AnIndexOfAllOnesEndsAStrip) {
    // Two 4 x 4 squares as strips in one draw; joined, the strip would fill the gap between them.
    std::vector<RhwColourVertex> v;
    // Each square arrives as six vertices, so the second one starts at entry 6 of the joined list.
    for (float x0 : {0.0f, 8.0f}) {
        for (const auto& corner : ScreenQuad(x0, 0, x0 + 4, 4, kGreen)) v.push_back(corner);
    }
    // Entries 0, 1, 2 and 5 of a quad are its four distinct corners in strip order; 3 and 4 repeat
    // corners that the separate triangles share. For the second square the same picks are 6, 7, 8
    // and 11.
    const std::vector<RhwColourVertex> strips = {v[0], v[1], v[2], v[5], v[6], v[7], v[8], v[11]};
    auto vb = MakeVB(*device, strips, 0x144);
    std::shared_ptr<IndexBuffer> ib;
    device->CreateIndexBuffer(18, 0, Format::Index16, Pool::Managed, &ib);
    void* p;
    ib->Lock(0, 0, &p, 0);
    // 0xFFFF is the highest value of a 16-bit index and refers to no vertex. It ends the first
    // strip, and index 4 starts a new one.
    const uint16_t idx[9] = {0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    device->SetTexture(0, nullptr);
    device->SetFVF(0x144);
    device->SetStreamSource(0, vb, 0, sizeof(RhwColourVertex));
    device->SetIndices(ib);
    // The count is that of an unbroken strip: nine indices, the marker included, less two gives 7.
    // Counting only the four triangles visible would cut the second square off.
    ASSERT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleStrip, 0, 0, 8, 0, 7), kOk);
    const auto px = ReadBack(*device);
    EXPECT_EQ(At(px, 1, 1), kGreen);
    EXPECT_EQ(At(px, 9, 2), kGreen);
    // Columns 4 to 7 are the gap between the squares. Triangles joining corners 2 and 3 of the
    // first square to the second would colour pixels there.
    EXPECT_EQ(At(px, 6, 1), kBlack);
    EXPECT_EQ(At(px, 6, 3), kBlack);
}

TEST_F(DevicePixels, CullCounterClockwiseKeepsClockwiseTriangles) {
    // One draw per case: the cull mode, the way the triangle turns, and whether it should still be
    // visible.
    struct Case {
        Cull cull;
        bool clockwise;
        bool drawn;
    };
    for (const Case c : {Case{Cull::CCW, true, true}, Case{Cull::CCW, false, false},
                         Case{Cull::CW, true, false}, Case{Cull::None, false, true}}) {
        // Wipes the triangle of the case before, which would otherwise pass for one drawn now.
        device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
        device->SetRenderState(RenderState::CullMode, c.cull);
        device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
        device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
        // Top-left, top-right, bottom-left turns clockwise on a screen with y down.
        std::vector<RhwColourVertex> v = {
            {0, 0, 0, 1, kRed, 0, 0}, {12, 0, 0, 1, kRed, 0, 0}, {0, 12, 0, 1, kRed, 0, 0}};
        // Exchanging two corners reverses the turn while the triangle covers the same pixels.
        if (!c.clockwise) std::swap(v[1], v[2]);
        auto vb = MakeVB(*device, v, 0x144);
        device->SetFVF(0x144);
        device->SetStreamSource(0, vb, 0, sizeof(RhwColourVertex));
        device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
        // Pixel (2, 2) is well inside the triangle, whose two sides along the axes are 12 pixels
        // long.
        EXPECT_EQ(At(ReadBack(*device), 2, 2), c.drawn ? kRed : kBlack)
            << int(c.cull) << " " << c.clockwise;
    }
}

TEST_F(DevicePixels, BlendModes) {
    // The target is cleared to dest, a quad of colour source is blended over it with the two
    // modes, and expected is the outcome worked out by hand.
    struct Case {
        const char* name;
        Blend src, dst;
        uint32_t factor;
        uint32_t dest, source, expected;
    };
    // In the second case alpha 0x80 is 128/255: red gives 255 * 128/255 = 0x80, and blue keeps 255
    // * 127/255 = 0x7F. In the last, a factor of 0x40 takes 64/255 of white and the rest of black,
    // which is 0x40 in each channel.
    const Case cases[] = {
        {"one/one adds", Blend::One, Blend::One, 0, 0xFF402000, 0xFF204080, 0xFF606080},
        {"src-alpha/inv-src-alpha mixes", Blend::SrcAlpha, Blend::InvSrcAlpha, 0, 0xFF0000FF,
         0x80FF0000, 0xFF80007F},
        {"src-alpha/one adds a share", Blend::SrcAlpha, Blend::One, 0, 0xFF000040, 0x80FF0000,
         0xFF800040},
        {"constant factor", Blend::BlendFactor, Blend::InvBlendFactor, 0x40404040, 0xFF000000,
         0xFFFFFFFF, 0xFF404040},
    };
    for (const auto& c : cases) {
        device->Clear(0, nullptr, kClearTarget, c.dest, 1.0f, 0);
        SetDiffuseBlend(c.src, c.dst, c.factor);
        DrawQuad(0, 0, 16, 16, c.source);
        // The blend modes work on alpha as well, so it is forced to full on both sides and only
        // the colour channels are compared.
        EXPECT_TRUE(ColourNear(At(ReadBack(*device), 8, 8) | 0xFF000000, c.expected)) << c.name;
    }
}

// A blend that keeps the target is not handed to the renderer; one that changes any channel by
// any amount, or a depth write, still is.
TEST_F(DevicePixels, DrawsThatKeepTheTargetAreLeftOut) {
    // Here drawn says whether the draw should reach the renderer, which can differ from a visible
    // change: expected may equal the cleared colour either way.
    struct Case {
        const char* name;
        Blend src, dst;
        uint32_t factor;
        bool depthWrite;
        bool drawn;
        uint32_t expected;
    };
    // Factor 0 gives 0 * source + 1 * target, which changes nothing. Factor 1 gives 255 * 1/255 +
    // 0x40 * 254/255 = 64.7, which rounds to 0x41, so even the smallest step must be drawn. A
    // factor with only alpha set leaves colour alone but can still alter the target's alpha.
    const Case cases[] = {
        {"zero/one", Blend::Zero, Blend::One, 0xFFFFFFFF, false, false, 0xFF402010},
        {"constant factor 0", Blend::BlendFactor, Blend::InvBlendFactor, 0, false, false,
         0xFF402010},
        {"constant factor 1", Blend::BlendFactor, Blend::InvBlendFactor, 0x01010101, false, true,
         0xFF412111},
        {"alpha of the factor alone", Blend::BlendFactor, Blend::InvBlendFactor, 0x01000000, false,
         true, 0xFF402010},
        {"zero/one writing depth", Blend::Zero, Blend::One, 0, true, true, 0xFF402010},
    };
    auto depth = std::shared_ptr<Surface>();
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 16, Format::D16, &depth), kOk);
    for (const auto& c : cases) {
        // Only the last case has a depth surface. Without one there is no depth to write, whatever
        // the write state says.
        device->SetDepthStencilSurface(c.depthWrite ? depth : nullptr);
        device->Clear(0, nullptr, kClearTarget, 0xFF402010, 1.0f, 0);
        device->SetRenderState(RenderState::ZEnable, c.depthWrite ? 1u : 0u);
        // Depth writing is switched on in each case, so the difference comes from the depth test
        // state and the attached surface.
        device->SetRenderState(RenderState::ZWriteEnable, 1u);
        SetDiffuseBlend(c.src, c.dst, c.factor);
        // The counter keeps running from case to case, so the check looks at how much this one
        // draw added.
        const uint64_t before = device->DrawCalls();
        DrawQuad(0, 0, 16, 16, kWhite);
        EXPECT_EQ(device->DrawCalls() - before, c.drawn ? 1u : 0u) << c.name;
        EXPECT_EQ(At(ReadBack(*device), 8, 8) | 0xFF000000, c.expected) << c.name;
    }
    device->SetDepthStencilSurface(nullptr);
    device->SetRenderState(RenderState::ZEnable, 0u);
}

// The scissor rectangle bounds what a draw writes, in rows from the top.
TEST_F(DevicePixels, ScissorRectBoundsTheDraw) {
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    // Allows columns 3 to 8 and rows 2 to 4, which is 18 pixels.
    ASSERT_EQ(device->SetScissorRect({3, 2, 9, 5}), kOk);
    // Left is greater than right, so the call is refused. The pixel loop below also shows that the
    // refused rectangle did not replace the earlier one.
    EXPECT_EQ(device->SetScissorRect({9, 2, 3, 5}), kInvalidCall);
    device->SetRenderState(RenderState::ScissorTestEnable, 1u);
    DrawQuad(0, 0, 16, 16, kRed);
    // The rectangle stays set but no longer bounds anything: the blue quad in rows 12 to 15 lies
    // wholly outside it and must still appear.
    device->SetRenderState(RenderState::ScissorTestEnable, 0u);
    DrawQuad(0, 12, 16, 16, kBlue);
    const auto px = ReadBack(*device);
    // Stops at row 12, where the unbounded blue quad begins. The rectangle's place near the top
    // would show rows counted from the bottom.
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 2 && y < 5;
            EXPECT_EQ(At(px, x, y) | 0xFF000000, inside ? kRed : kBlack) << x << "," << y;
        }
    }
    EXPECT_EQ(At(px, 0, 13) | 0xFF000000, kBlue);
}

TEST_F(DevicePixels, TextureStageOperations) {
    auto tex = MakeTexture(*device, 1, 1, {0x80FF8040});
    struct Case {
        const char* name;
        TextureOp colorOp;
        uint32_t arg1, arg2;
        uint32_t expected;
    };
    // Half intensity in each channel makes the operations below give results that differ from both
    // inputs.
    const uint32_t diffuse = 0xFF808080;
    // Modulate halves FF, 80, 40 to 80, 40, 20. Subtract gives FF - 80 = 7F, then 0, and 40 - 80
    // is held at 0 instead of wrapping. The complement of the texture is 00, 7F, BF, and half of
    // that rounds to 00, 40, 60.
    const Case cases[] = {
        {"modulate", TextureOp::Modulate, kTaTexture, kTaDiffuse, 0xFF804020},
        {"select texture", TextureOp::SelectArg1, kTaTexture, kTaDiffuse, 0xFFFF8040},
        {"select diffuse", TextureOp::SelectArg1, kTaDiffuse, kTaTexture, 0xFF808080},
        {"select second", TextureOp::SelectArg2, kTaTexture, kTaDiffuse, 0xFF808080},
        {"subtract", TextureOp::Subtract, kTaTexture, kTaDiffuse, 0xFF7F0000},
        {"complement", TextureOp::Modulate, kTaTexture | kTaComplement, kTaDiffuse, 0xFF004060},
    };
    for (const auto& c : cases) {
        device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
        device->SetTextureStageState(0, TextureStageState::ColorOp, c.colorOp);
        device->SetTextureStageState(0, TextureStageState::ColorArg1, c.arg1);
        device->SetTextureStageState(0, TextureStageState::ColorArg2, c.arg2);
        DrawTexturedQuad(tex, 0, 0, 16, 16, diffuse);
        EXPECT_TRUE(ColourNear(At(ReadBack(*device), 8, 8), c.expected)) << c.name;
    }
}

TEST_F(DevicePixels, AlphaTestDropsPixels) {
    // Left texel alpha 0, right texel alpha 4, on a 2 x 1 texture over the whole target.
    auto tex = MakeTexture(*device, 2, 1, {0x00FF0000, 0x04FF0000});
    // The test compares the pixel's alpha on the left with ref on the right; each half of the
    // target shows how one texel fared.
    struct Case {
        Cmp func;
        uint32_t ref;
        bool leftDrawn, rightDrawn;
    };
    for (const Case c :
         {Case{Cmp::NotEqual, 0, false, true}, Case{Cmp::GreaterEqual, 8, false, false},
          Case{Cmp::Always, 0, true, true}}) {
        device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
        device->SetRenderState(RenderState::AlphaTestEnable, 1);
        device->SetRenderState(RenderState::AlphaFunc, c.func);
        device->SetRenderState(RenderState::AlphaRef, c.ref);
        device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
        device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
        // Alpha has to come from the texture. The quad's own alpha is full and would hide the
        // difference between the two texels.
        device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
        device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
        DrawTexturedQuad(tex, 0, 0, 16, 16, kWhite);
        const auto px = ReadBack(*device);
        // Columns 2 and 13 lie in the halves of the left and right texel. Both texels are red and
        // blending is off, so a pixel that passes is not black even where its alpha is 0.
        EXPECT_EQ(At(px, 2, 8) == kBlack, !c.leftDrawn) << int(c.func);
        EXPECT_EQ(At(px, 13, 8) == kBlack, !c.rightDrawn) << int(c.func);
    }
}

TEST_F(DevicePixels, LineStripAndLineList) {
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    // A strip along row 3 then down column 12, and a separate list segment on row 10.
    const std::vector<RhwColourVertex> strip = {
        {1, 3, 0, 1, kGreen, 0, 0}, {12, 3, 0, 1, kGreen, 0, 0}, {12, 9, 0, 1, kGreen, 0, 0}};
    auto vb = MakeVB(*device, strip, 0x144);
    device->SetFVF(0x144);
    device->SetStreamSource(0, vb, 0, sizeof(RhwColourVertex));
    // Three points of a strip make two segments, since the middle one is shared. A list needs two
    // points for each segment, so the two below make one.
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::LineStrip, 0, 2), kOk);
    const std::vector<RhwColourVertex> list = {{2, 10, 0, 1, kRed, 0, 0},
                                               {8, 10, 0, 1, kRed, 0, 0}};
    auto vb2 = MakeVB(*device, list, 0x144);
    device->SetRenderState(RenderState::AntialiasedLineEnable, 1);
    device->SetStreamSource(0, vb2, 0, sizeof(RhwColourVertex));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::LineList, 0, 1), kOk);
    const auto px = ReadBack(*device);
    EXPECT_EQ(At(px, 5, 3), kGreen);
    EXPECT_EQ(At(px, 12, 6), kGreen);
    // The rows on both sides of the line stay black, so the line is one pixel thick.
    EXPECT_EQ(At(px, 5, 2), kBlack);
    EXPECT_EQ(At(px, 5, 4), kBlack);
    // Smoothing may spread the colour and weaken it, so this line only has to leave some trace; an
    // exact red is not asked for.
    EXPECT_NE(At(px, 5, 10), kBlack);
    // Below the end of the strip at row 9 and to the right of the red segment's end at column 8.
    EXPECT_EQ(At(px, 12, 10), kBlack);
}

TEST_F(DevicePixels, RenderToTextureNestsAndRestoresTheTarget) {
    std::shared_ptr<Texture> a, b;
    ASSERT_EQ(
        device->CreateTexture(8, 8, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, &a),
        kOk);
    ASSERT_EQ(
        device->CreateTexture(8, 8, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &b),
        kOk);
    std::shared_ptr<Surface> backBuffer, sa, sb, saved;
    // Kept so that the back buffer can be set as target again after the textures.
    device->GetRenderTarget(0, &backBuffer);
    a->GetSurfaceLevel(0, &sa);
    b->GetSurfaceLevel(0, &sb);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);

    device->SetRenderTarget(0, sa);
    device->Clear(0, nullptr, kClearTarget, kBlue, 1.0f, 0);
    DrawQuad(0, 0, 4, 8, kRed);  // left half red
    // Switches straight from one texture to the other without going through the back buffer.
    device->SetRenderTarget(0, sb);
    device->Clear(0, nullptr, kClearTarget, kGreen, 1.0f, 0);
    // No clear follows, so the colours checked later must have been kept while the other texture
    // was the target.
    device->SetRenderTarget(0, sa);
    DrawQuad(4, 4, 8, 8, kWhite);  // a's target survived the switch
    device->SetRenderTarget(0, backBuffer);
    device->GetRenderTarget(0, &saved);
    EXPECT_EQ(saved, backBuffer);
    Viewport vp;
    device->GetViewport(&vp);
    // No viewport was set here: it follows the target, so it must be back at 16 after the 8-pixel
    // textures.
    EXPECT_EQ(vp.width, 16u);

    // This picture is 8 pixels wide, so entries are y * 8 + x: row 1 shows the red half and the
    // blue beside it, row 6 the white corner.
    const auto pa = ReadPixels(*device, sa);
    EXPECT_EQ(pa[1 * 8 + 1], kRed);
    EXPECT_EQ(pa[1 * 8 + 6], kBlue);
    EXPECT_EQ(pa[6 * 8 + 6], kWhite);

    // The target drawn onto the back buffer keeps its top row at the top.
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    // The texture can be read now because it is no longer the target. Drawn at twice its size, its
    // texel (6, 1) lands around pixel (13, 2).
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    DrawTexturedQuad(a, 0, 0, 16, 16, kWhite);
    const auto px = ReadBack(*device);
    EXPECT_EQ(At(px, 2, 2), kRed);
    EXPECT_EQ(At(px, 13, 2), kBlue);
    EXPECT_EQ(At(px, 13, 13), kWhite);
    // Nothing was drawn into this texture after its clear, so the quads meant for the other one
    // must not show up in it.
    EXPECT_EQ(ReadPixels(*device, sb)[0], kGreen);
}

TEST_F(DevicePixels, MipChainPicksTheSmallerLevel) {
    std::shared_ptr<Texture> t;
    // A level count of 0 asks for the full chain: sides of 32, 16, 8, 4, 2 and 1 make six levels.
    ASSERT_EQ(device->CreateTexture(32, 32, 0, 0, Format::A8R8G8B8, Pool::Managed, &t), kOk);
    EXPECT_EQ(t->GetLevelCount(), 6u);
    for (uint32_t level = 0; level < t->GetLevelCount(); ++level) {
        SurfaceDesc d;
        t->GetLevelDesc(level, &d);
        LockedRect lr;
        t->LockRect(level, &lr, nullptr, 0);
        // The pitch counts bytes, so it is divided by 4 to step through 32-bit texels. Level 0
        // becomes red and the smaller ones blue, so the colour tells which was sampled.
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x)
                static_cast<uint32_t*>(lr.bits)[y * lr.pitch / 4 + x] = level == 0 ? kRed : kBlue;
        t->UnlockRect(level);
    }
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    // Point takes the nearest level. At 4 texels to a pixel that is level 2, since 4 is 2 squared,
    // and level 2 is blue.
    device->SetSamplerState(0, SamplerState::MipFilter, TextureFilter::Point);
    DrawTexturedQuad(t, 0, 0, 8, 8, kWhite);  // 32 texels over 8 pixels
    EXPECT_EQ(At(ReadBack(*device), 4, 4), kBlue);
    // Without a mip filter only level 0 is read, however small the quad, so the same draw turns
    // red.
    device->SetSamplerState(0, SamplerState::MipFilter, TextureFilter::None);
    DrawTexturedQuad(t, 0, 0, 8, 8, kWhite);
    EXPECT_EQ(At(ReadBack(*device), 4, 4), kRed);
}

TEST_F(DevicePixels, SmallTextureFormatsReadAsExpected) {
    std::shared_ptr<Texture> t;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, Format::A4R4G4B4, Pool::Managed, &t), kOk);
    LockedRect lr;
    t->LockRect(0, &lr, nullptr, 0);
    // Each channel has four bits, alpha in the highest: 0xF0F0 is alpha F, red 0, green F, blue 0.
    // F widens to FF, so the pixel compares equal to full green.
    static_cast<uint16_t*>(lr.bits)[0] = 0xF0F0;  // opaque green
    static_cast<uint16_t*>(lr.bits)[1] = 0x0FFF;  // transparent white
    t->UnlockRect(0);
    // The top byte is 0 on purpose: if it were read as alpha, the test below would drop this quad.
    auto x8 = MakeTexture(*device, 1, 1, {0x00112233}, Format::X8R8G8B8);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    device->SetRenderState(RenderState::AlphaTestEnable, 1);
    // With the reference still at 0, this drops only pixels whose alpha is 0, which the white
    // texel has.
    device->SetRenderState(RenderState::AlphaFunc, Cmp::NotEqual);
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    // Each texel covers eight columns of the upper half: green on the left, and on the right the
    // dropped texel leaves the black of the clear.
    DrawTexturedQuad(t, 0, 0, 16, 8, kWhite);
    DrawTexturedQuad(x8, 0, 8, 16, 16, kWhite);  // X8 alpha reads as opaque
    const auto px = ReadBack(*device);
    EXPECT_EQ(At(px, 2, 2), kGreen);
    EXPECT_EQ(At(px, 12, 2), kBlack);
    EXPECT_EQ(At(px, 8, 12), 0xFF112233);
}

TEST_F(DevicePixels, StateBlocksRecordCaptureAndApply) {
    device->SetRenderState(RenderState::AlphaRef, 1);
    // From here until EndStateBlock the calls go into the block and not to the device.
    ASSERT_EQ(device->BeginStateBlock(), kOk);
    device->SetRenderState(RenderState::AlphaRef, 8);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    std::shared_ptr<StateBlock> drawing, saved;
    ASSERT_EQ(device->EndStateBlock(&drawing), kOk);
    uint32_t v = 0;
    device->GetRenderState(RenderState::AlphaRef, &v);
    EXPECT_EQ(v, 1u);  // recording does not change the device
    // For this block only the choice of states matters. Its recorded values are replaced by the
    // device's current ones when Capture runs.
    device->BeginStateBlock();
    device->SetRenderState(RenderState::AlphaRef, 0);
    device->SetRenderState(RenderState::CullMode, Cull::CCW);
    device->EndStateBlock(&saved);
    // Set outside both recordings, so neither block may touch it when applied.
    device->SetRenderState(RenderState::ZEnable, 1);

    saved->Capture();  // holds AlphaRef 1, cull CCW
    drawing->Apply();
    device->GetRenderState(RenderState::AlphaRef, &v);
    EXPECT_EQ(v, 8u);
    // Undoes the drawing block: AlphaRef returns from 8 to 1 and culling from none to CCW.
    // Capturing after drawing->Apply() would have saved the changed values instead.
    saved->Apply();
    device->GetRenderState(RenderState::AlphaRef, &v);
    EXPECT_EQ(v, 1u);
    device->GetRenderState(RenderState::CullMode, &v);
    EXPECT_EQ(v, uint32_t(Cull::CCW));
    device->GetRenderState(RenderState::ZEnable, &v);
    EXPECT_EQ(v, 1u);  // not recorded, left alone
}

TEST_F(DevicePixels, DepthTestHidesFartherQuads) {
    // Replaces the fixture's device by one with a depth buffer, which the test needs.
    device = MakeDevice(16, 16, true);
    // Depth starts at 1, the farthest value, so that the first quad passes whatever its depth.
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlack, 1.0f, 0);
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    // Smaller depth is nearer: 0.2 lies in front of 0.8.
    auto near = MakeVB(*device, ScreenQuad(0, 0, 16, 16, kRed, 0.2f), 0x144);
    auto far = MakeVB(*device, ScreenQuad(0, 0, 16, 16, kBlue, 0.8f), 0x144);
    device->SetFVF(0x144);
    device->SetStreamSource(0, near, 0, sizeof(RhwColourVertex));
    device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    // The far quad is drawn last on purpose. Without a depth test it would cover the near one and
    // the pixel would be blue.
    device->SetStreamSource(0, far, 0, sizeof(RhwColourVertex));
    device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    EXPECT_EQ(At(ReadBack(*device), 8, 8), kRed);
}

TEST_F(DevicePixels, BadDrawsAreRefused) {
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), kInvalidCall);  // no stream
    auto vb = MakeVB(*device, ScreenQuad(0, 0, 4, 4, kRed), 0x144);
    device->SetFVF(0x144);
    device->SetStreamSource(0, vb, 0, sizeof(RhwColourVertex));
    // Three triangles need nine vertices and the buffer holds six.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 3), kInvalidCall);  // overrun
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 6, 0, 2),
              kInvalidCall);  // no indices
    // Bit 0x1 belongs to no vertex layout in use, so the format is refused when it is set and not
    // at the next draw.
    EXPECT_EQ(device->SetFVF(0x1), kInvalidCall);
    std::shared_ptr<VertexBuffer> huge;
    // A size of almost 4 GiB must come back as an error code, not as an exception or a crash.
    EXPECT_EQ(device->CreateVertexBuffer(0xFFFFFFFF, 0, 0, Pool::Default, &huge), kOutOfMemory);
    std::shared_ptr<Texture> big;
    // 1u << 20 is 1048576 texels in width. An oversized texture counts as a bad argument, unlike
    // the oversized buffer above.
    EXPECT_EQ(device->CreateTexture(1u << 20, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &big),
              kInvalidCall);
}

// Variants and trial frames ------------------------------------------------------------------

class RecordingWindow : public PresentWindow {
public:
    // A device created with size 0 by 0 takes these as the size of its back buffer.
    uint32_t ClientWidth() const override { return 16; }
    uint32_t ClientHeight() const override { return 16; }
    void ShowImage(const uint32_t* px, uint32_t w, uint32_t h) override {
        // Copies the pixels, so a test can compare the picture long after the call returned.
        image.assign(px, px + size_t(w) * h);
    }
    // Empty until the first picture is shown, then the latest one, top row first.
    std::vector<uint32_t> image;
};

// Every test of this program draws with the one context: each case starts from a blend that no
// other test draws, so that its variants are new.
TEST_F(DevicePixels, OnlyTheFirstDrawOfAVariantCounts) {
    // A named change to the device's states and whether the next draw should count as a variant
    // not drawn before.
    struct Case {
        const char* change;
        std::function<void(Device&)> apply;
        bool newVariant;
    };
    // The inner function captures by value because it runs long after the arguments of this call
    // are gone.
    auto texture = [](uint32_t w, uint32_t h, Format f) {
        return [=](Device& d) {
            d.SetTexture(0, MakeTexture(d, w, h, std::vector<uint32_t>(w * h, kWhite), f));
        };
    };
    // The changes build up: each case keeps the states of those before it, so moving or adding one
    // can alter what the later ones expect. Sizes 4 x 4 and 8 x 2 share a variant as both have
    // power-of-two sides; 6 x 2 does not.
    const Case cases[] = {
        {"the same states again", [](Device&) {}, false},
        {"another colour in the vertices", [](Device&) {}, false},
        {"a texture", texture(4, 4, Format::A8R8G8B8), true},
        {"another texture of the same format and sides", texture(8, 2, Format::A8R8G8B8), false},
        {"a side that is no power of two", texture(6, 2, Format::A8R8G8B8), true},
        {"a format without alpha", texture(4, 4, Format::X8R8G8B8), true},
        {"alpha testing",
         [](Device& d) {
             d.SetRenderState(RenderState::AlphaTestEnable, 1);
             d.SetRenderState(RenderState::AlphaFunc, Cmp::Greater);
         },
         true},
        {"another reference for the alpha test",
         [](Device& d) { d.SetRenderState(RenderState::AlphaRef, 7); }, false},
        {"a blend factor of another value",
         [](Device& d) { d.SetRenderState(RenderState::BlendFactor, 0xFF808080); }, false},
        {"another blend", [](Device& d) { d.SetRenderState(RenderState::DestBlend, Blend::One); },
         true},
    };
    SetDiffuseBlend(Blend::InvDestColor, Blend::SrcColor, 0xFFFFFFFF);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    // Draws the starting variant before counting begins, so the first two cases have something to
    // repeat.
    DrawQuad(0, 0, 4, 4, kRed);
    uint32_t colour = kRed;
    for (const Case& c : cases) {
        c.apply(*device);
        // The count is kept for the whole program, so only its growth across this one draw says
        // anything.
        const uint64_t before = Device::FirstDrawnVariants();
        // Taken before the draw, with the vertex format left by the draw before, which is the same
        // 0x144.
        const auto variant = device->CurrentVariant(PrimitiveType::TriangleList);
        // The exclusive-or flips red and green, so the colour alternates between kRed and kGreen
        // and differs from the last draw. The quad is drawn by hand because DrawQuad would take
        // away the texture that some cases set.
        const auto vb = MakeVB(*device, ScreenQuad(0, 0, 4, 4, colour ^= 0x00FFFF00), 0x144);
        device->SetFVF(0x144);
        device->SetStreamSource(0, vb, 0, sizeof(RhwColourVertex));
        ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), kOk);
        EXPECT_EQ(Device::FirstDrawnVariants() - before, c.newVariant ? 1u : 0u) << c.change;
        // The variant must be listed after the draw whether it was new or not.
        const auto drawn = Device::DrawnVariants();
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), variant), drawn.end()) << c.change;
    }
}

// A trial frame readies its variants and leaves pictures, states and targets as they were.
TEST_F(DevicePixels, TrialDrawsReadyTheirVariantsAndChangeNothing) {
    RecordingWindow window;
    // Size 0 by 0 takes the window's 16 by 16, and this device has a depth buffer, as the first of
    // the two draws below needs.
    device = MakeDevice(0, 0, true, &window);
    ASSERT_TRUE(device);
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlue, 1.0f, 0);
    ASSERT_EQ(device->Present(), kOk);
    // A copy, since a later picture would overwrite the one in the window.
    const std::vector<uint32_t> shown = window.image;
    std::shared_ptr<Texture> target;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default,
                                    &target),
              kOk);
    std::shared_ptr<Surface> targetSurface, back;
    target->GetSurfaceLevel(0, &targetSurface);
    device->GetBackBuffer(&back);
    // Read before the trial, to show afterwards that the trial's draws did not reach the texture.
    const auto targetBefore = ReadPixels(*device, targetSurface);

    // A blend no other test draws, into the back buffer with depth and into a texture.
    auto draw = [&] {
        // Leaves a different target set and the depth surface removed when it returns. The first
        // quad has depth and the second has none, which makes two variants of the same blend.
        SetDiffuseBlend(Blend::SrcColor, Blend::InvDestColor, 0xFFFFFFFF);
        DrawQuad(0, 0, 16, 16, kGreen);
        device->SetRenderTarget(0, targetSurface);
        device->SetDepthStencilSurface(nullptr);
        DrawQuad(0, 0, 8, 8, kGreen);
    };
    const uint64_t before = Device::FirstDrawnVariants();
    device->BeginTrial();
    draw();
    // A clear in a trial must not touch the real target either; red would show in the read-back
    // below.
    device->Clear(0, nullptr, kClearTarget, kRed, 1.0f, 0);
    // The call reports success as in a real frame, yet the window must keep its earlier picture.
    EXPECT_EQ(device->Present(), kOk);
    device->EndTrial();
    // Both draws were counted, so the trial did ready their variants although nothing became
    // visible.
    EXPECT_EQ(Device::FirstDrawnVariants() - before, 2u);
    EXPECT_EQ(window.image, shown) << "a trial frame was presented";
    // All 256 pixels of the 16 by 16 back buffer are still the blue of the clear before the trial.
    EXPECT_EQ(ReadBack(*device), std::vector<uint32_t>(256, kBlue));
    EXPECT_EQ(ReadPixels(*device, targetSurface), targetBefore);
    // Starts at 1 so that a query which wrote nothing would fail the check for 0.
    uint32_t blend = 1;
    device->GetRenderState(RenderState::AlphaBlendEnable, &blend);
    EXPECT_EQ(blend, 0u) << "the trial's states stayed";
    std::shared_ptr<Surface> now, depth;
    device->GetRenderTarget(0, &now);
    EXPECT_EQ(now, back);
    // The trial removed the depth surface; kOk here means that one is set again.
    EXPECT_EQ(device->GetDepthStencilSurface(&depth), kOk);

    // The real draws find their code ready and do draw.
    draw();
    // Still 2 in total, so the real draws needed no variant beyond those of the trial.
    EXPECT_EQ(Device::FirstDrawnVariants() - before, 2u);
    EXPECT_NE(ReadPixels(*device, targetSurface), targetBefore);
    // The draws left the texture as the target, so the back buffer is set again before it is read.
    device->SetRenderTarget(0, back);
    EXPECT_NE(ReadBack(*device)[0], kBlue);
}

// A trial draw builds the code of the real draw only if it lands in a target of the same format:
// its stand-in has storage to draw into, in the target's format.
TEST_F(DevicePixels, TrialDrawsLandInAStandInOfTheTargetsFormat) {
    device = MakeDevice(0, 0, true);
    ASSERT_TRUE(device);
    std::shared_ptr<Surface> back;
    device->GetBackBuffer(&back);
    device->BeginTrial();
    DrawQuad(0, 0, 16, 16, kGreen);
    // The OpenGL calls below need a current context. They run before EndTrial, while the
    // framebuffer of the trial draw is still bound.
    detail::ContextScope scope;
    ASSERT_TRUE(scope.Ok());
    EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // Zero stands for no attachment, so a query that fails to write reads as a missing target.
    GLint type = 0, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    EXPECT_EQ(type, GL_TEXTURE) << "the draw had no colour target";
    ASSERT_NE(name, 0);
    // Reads one property of the texture's level 0. The query works on the bound texture, so it
    // binds the name first and leaves nothing bound afterwards.
    auto level = [](GLuint texture, GLenum what) {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    };
    // A texture that has a name but was given no image reports width 0.
    EXPECT_GT(level(GLuint(name), GL_TEXTURE_WIDTH), 0) << "the stand-in has no storage";
    // Compares with the format the device would choose for the real back buffer, since a
    // difference would make the trial ready code for the wrong target.
    EXPECT_EQ(GLenum(level(GLuint(name), GL_TEXTURE_INTERNAL_FORMAT)),
              detail::GlFormatOf(back->GetDesc().format).internal);
    device->EndTrial();
}

// Present ------------------------------------------------------------------------------------

TEST(DevicePresent, ShowsTheBackBufferInTheWindowImage) {
    RecordingWindow window;
    auto device = MakeDevice(0, 0, false, &window);
    ASSERT_TRUE(device);
    // The device was asked for 0 by 0 and took the size of the window's client area.
    EXPECT_EQ(device->GetPresentParameters().backBufferWidth, 16u);
    // Only the top row turns red, so an image handed over upside down would begin with blue.
    const Rect r{0, 0, 16, 1};
    device->Clear(0, nullptr, kClearTarget, kBlue, 1.0f, 0);
    device->Clear(1, &r, kClearTarget, kRed, 1.0f, 0);
    ASSERT_EQ(device->Present(), kOk);
    ASSERT_EQ(window.image.size(), 256u);
    // Entry 0 is the top left pixel and entry 255 the bottom right one.
    EXPECT_EQ(window.image[0], kRed);
    EXPECT_EQ(window.image[255], kBlue);
}

TEST(DevicePresent, LostAndResettableStatesAreReported) {
    auto device = MakeDevice(16, 16);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
    // False means the device cannot be reset yet: presenting and resetting both answer that it is
    // lost.
    device->SimulateDeviceLoss(false);
    EXPECT_EQ(device->TestCooperativeLevel(), kDeviceLost);
    EXPECT_EQ(device->Present(), kDeviceLost);
    PresentParameters pp = device->GetPresentParameters();
    EXPECT_EQ(device->Reset(&pp), kDeviceLost);
    // Now a reset is possible, which the device reports with a different code. Callers wait for
    // that code before they call Reset, and only a successful Reset brings kOk back.
    device->SimulateDeviceLoss(true);
    EXPECT_EQ(device->TestCooperativeLevel(), kDeviceNotReset);
    EXPECT_EQ(device->Reset(&pp), kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
}

// The pixel at (8, 8), entry 136, for tests without the fixture and its At.
uint32_t At16(const std::vector<uint32_t>& px) {
    return px[8 * 16 + 8];
}

TEST(DeviceThreads, APassHoldsOtherThreadsUntilPresent) {
    auto device = MakeDevice(16, 16);
    ASSERT_TRUE(device);
    device->Clear(0, nullptr, kClearTarget, kBlue, 1.0f, 0);  // this thread's pass begins
    std::atomic<bool> done{false};
    // The other thread's Clear should wait for the pass held here. It presents afterwards to give
    // the pass back, or the last read-back below could not go on.
    std::thread other([&] {
        device->Clear(0, nullptr, kClearTarget, kRed, 1.0f, 0);
        device->Present();
        done = true;
    });
    // Gives the other thread ample time to start and run into the wait; without the pass it would
    // be done well before this ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done);
    // Read within this thread's own pass, so the other thread's red must not have arrived.
    EXPECT_EQ(At16(ReadBack(*device)), kBlue);
    // Ends the pass and lets the waiting thread go on, so this has to come before the join.
    device->Present();
    other.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(At16(ReadBack(*device)), kRed);
}

}  // namespace
