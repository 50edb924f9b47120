/*
 * Draws shapes into a 64-pixel square target from invented peaks and checks the pixels read back.
 * A test first fills the preset record, the add-on settings and the fake textures, then binds a
 * shape to them, because creating the device objects already looks up the images. Update turns the
 * current peaks into elements and Render returns the picture. Time stands still unless a test
 * moves services.now, so trails and flow advance only by the ticks a test asks for. Some tests run
 * for every kind, the others on one named kind.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/TestPaths.h"
#include "tintara/Tintara.h"
#include "visual/shapes/ShapeAmeba.h"
#include "visual/shapes/ShapeColorStove.h"
#include "visual/shapes/ShapeKinds.h"
#include "visual/shapes/ShapeOriginal.h"
#include "visual/shapes/ShapeSonicRadar.h"
#include "visual/shapes/ShapeSpread.h"
#include "visual/shapes/ShapeStarGate.h"
#include "visual/shapes/tests/FakeShapeInputs.h"
#include "visual/shapes/tests/RenderHarness.h"

using namespace vtn::visual;
namespace gfx = vtn::gfx;

namespace {

// View and target share this size, so one window unit is one pixel and expected positions can be
// worked out directly.
constexpr int kSize = 64;

std::unique_ptr<CShape> MakeKind(const std::string& kind) {
    return CreateShapeKind(ShapeKindIndex(kind));
}

// Shapes are given raw pointers to these members. A shape made in a test body is destroyed before
// the fixture, so the pointers hold for its whole life.
class RenderFixture : public ::testing::Test {
protected:
    // At one hertz a bin the 20000 bins cover all the tones used here. Equal start and end opacity
    // means nothing fades unless a test changes it.
    RenderFixture() : harness(kSize), left(20000, 0.0), right(20000, 0.0) {
        services.midi = true;  // one hertz a bin
        record.nShapeSize = 100;
        record.nWidth = 100;
        record.nHeight = 100;
        record.fFoTime = 1.0f;
        record.nFoStartValue = 100;
        record.nFoEndValue = 100;
        record.nFoSpeed = 50;
        addon.bFillInside = 1;  // plain shapes draw filled discs
        addon.fFadeInTime = 0.0f;
    }

    std::unique_ptr<CShape> Bind(const std::string& kind) {
        auto shape = MakeKind(kind);
        shape->SetPresetRecord(&record);
        shape->SetAddonSettings(&addon);
        shape->SetViewParams(kSize, kSize, kSize, kSize);
        shape->SetFormat(2, 44100);
        shape->SetSpectrum(left.data(), right.data());
        shape->SetColorAnalysis(&analysis);
        // EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value;
        // a failure is reported and the test runs on. A test that wants creation to fail has to
        // bind by hand.
        EXPECT_TRUE(shape->CreateDeviceObjects(harness.Device())) << kind;
        return shape;
    }

    // Adds a peak to those already there; clear analysis.records to end a tone. The colour comes
    // from the same converter the tests take their expected values from.
    void Tone(int hz, float level) {
        unsigned char r, g, b;
        colour.GetRGB(hz, &r, &g, &b);
        analysis.records.push_back({hz, level, 0.0f, float(hz), r, g, b});
    }

    test::RenderHarness harness;
    test::FakeServices services;
    test::FakeAnalysis analysis;
    PresetRecord record;
    AddonSettings addon;
    CTintara colour;
    std::vector<double> left, right;
};

// The parameter is mixed in here and not in RenderFixture, so that plain TEST_F tests can use the
// same fixture.
class ShapeRender : public RenderFixture, public ::testing::WithParamInterface<const char*> {};

// Alpha is masked off, leaving 0xRRGGBB. Row 0 is the top; x and y must lie in 0..kSize-1, as
// nothing checks them.
uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * kSize + x] & 0xFFFFFF;
}

// Counts pixels that are not pure black, so it measures the shape only on a black background.
int LitPixels(const std::vector<uint32_t>& pixels) {
    int lit = 0;
    for (uint32_t p : pixels) lit += (p & 0xFFFFFF) != 0;
    return lit;
}

}  // namespace

TEST_P(ShapeRender, AToneDrawsInItsToneColour) {
    ASSERT_TRUE(harness.Ok());
    auto shape = Bind(GetParam());
    Tone(440, 28);
    unsigned char r, g, b;
    colour.GetRGB(440.0, &r, &g, &b);
    shape->Update();
    const auto pixels = harness.Render(*shape);
    int lit = 0;
    EXPECT_GT(test::ColourAgreement(pixels, r, g, b, &lit), 0.98) << GetParam();
    // Without this count a blank picture could pass for one of the right colour.
    EXPECT_GT(lit, 3) << GetParam();
}

TEST_P(ShapeRender, SilenceDrawsOnlyTheBackground) {
    ASSERT_TRUE(harness.Ok());
    record.nBgRed = 10;
    record.nBgGreen = 20;
    record.nBgBlue = 30;
    auto shape = Bind(GetParam());
    shape->Update();
    // 10, 20, 30 is 0x0A, 0x14, 0x1E. ASSERT stops at the first wrong pixel instead of reporting
    // up to 4096 of them.
    for (uint32_t p : harness.Render(*shape)) ASSERT_EQ(p & 0xFFFFFF, 0x0A141Eu) << GetParam();
}

TEST_P(ShapeRender, AChordMatchesItsGoldenPicture) {
    ASSERT_TRUE(harness.Ok());
    auto shape = Bind(GetParam());
    Tone(262, 30);
    Tone(330, 25);
    Tone(392, 20);
    shape->Update();
    const auto pixels = harness.Render(*shape);
    const std::string path =
        std::string(VTN_SOURCE_DIR) + "/visual/shapes/tests/golden/" + GetParam() + ".ppm";
    EXPECT_TRUE(test::MatchesGolden(pixels, kSize, path));
}

// A name added to kShapeKindNames runs through all the TEST_P bodies above and needs a golden
// picture of its own.
INSTANTIATE_TEST_SUITE_P(AllKinds, ShapeRender, ::testing::ValuesIn(kShapeKindNames));

TEST_F(RenderFixture, StayModeLeavesFadingTrails) {
    ASSERT_TRUE(harness.Ok());
    record.eDelayMode = kDelayStay;
    record.fFoTime = 0.5f;
    auto shape = Bind("Original");
    Tone(440, 28);
    shape->Update();
    const int first = LitPixels(harness.Render(*shape));
    ASSERT_GT(first, 10);
    // The peaks must go before the next Update, or a fresh disc would hide whether the old one
    // remains.
    analysis.records.clear();
    shape->Update();
    // Without new peaks the trail stays on screen and fades a little every tick.
    std::vector<uint32_t> pixels;
    for (int frame = 0; frame < 3; ++frame) {
        services.now += 1000.0 / 60.0;
        pixels = harness.Render(*shape);
    }
    // Half the first count allows the faint rim to drop to black, but not the trail to vanish.
    EXPECT_GT(LitPixels(pixels), first / 2);
    // Ending a crossfade away from the instance clears the trails.
    shape->OnTransitionEnd();
    EXPECT_EQ(LitPixels(harness.Render(*shape)), 0);
}

// Flow mode moves the old picture by the speed every tick, the way the preset says, and leaves
// black where it moved from; with equal start and end opacity nothing fades, so each step is an
// exact shift of the first picture.
TEST_F(RenderFixture, FlowModeShiftsThePictureAndLeavesBlackBehind) {
    ASSERT_TRUE(harness.Ok());
    constexpr int kTicks = 3;
    const struct {
        int flow;
        int speed;
        // The expected shift of the picture per tick, in pixels; y grows downwards, so up is
        // negative.
        int dx, dy;
    } cases[] = {{kFlowLeft, 6, -6, 0},
                 {kFlowRight, 6, 6, 0},
                 {kFlowUp, 6, 0, -6},
                 {kFlowDown, 6, 0, 6},
                 // The slowest flow: a one-pixel band each tick.
                 {kFlowLeft, 1, -1, 0},
                 {kFlowRight, 1, 1, 0},
                 {kFlowUp, 1, 0, -1},
                 {kFlowDown, 1, 0, 1},
                 // A preset file may hold a negative speed: the picture moves the other way.
                 {kFlowRight, -6, -6, 0},
                 {kFlowDown, -6, 0, -6},
                 // The slowest the other way: the one-pixel band opens at the first row or column.
                 {kFlowLeft, -1, 1, 0},
                 {kFlowRight, -1, -1, 0},
                 {kFlowUp, -1, 0, 1},
                 {kFlowDown, -1, 0, -1}};
    for (const auto& c : cases) {
        record.eDelayMode = kDelayFlow;
        record.eFoFlow = c.flow;
        record.nFoSpeed = c.speed;
        // A new shape for each case, so that no trail of the previous case is left in the picture.
        auto shape = Bind("Original");
        analysis.records.clear();
        Tone(440, 90);  // a disc reaching the edges the picture moves away from
        shape->Update();
        const auto first = harness.Render(*shape);
        ASSERT_GT(LitPixels(first), 10);
        analysis.records.clear();
        std::vector<uint32_t> pixels;
        for (int tick = 0; tick < kTicks; ++tick) {
            services.now += 1000.0 / 60.0;
            shape->Update();
            pixels = harness.Render(*shape);
        }
        int wrong = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Looks up where a pixel came from. With dx = -6, three ticks move the picture 18
                // to the left: pixel 10 shows what was at 28, while pixel 50 would come from 68,
                // outside the 64 columns, and must be black.
                const int sx = x - kTicks * c.dx, sy = y - kTicks * c.dy;
                const bool inside = sx >= 0 && sx < kSize && sy >= 0 && sy < kSize;
                wrong += At(pixels, x, y) != (inside ? At(first, sx, sy) : 0u);
            }
        }
        EXPECT_EQ(wrong, 0) << "flow " << c.flow << ", speed " << c.speed;
    }
}

TEST_F(RenderFixture, WithoutMotionOnlyTheCurrentFrameShows) {
    ASSERT_TRUE(harness.Ok());
    auto shape = Bind("Original");
    Tone(440, 28);
    shape->Update();
    EXPECT_GT(LitPixels(harness.Render(*shape)), 10);
    analysis.records.clear();
    shape->Update();
    EXPECT_EQ(LitPixels(harness.Render(*shape)), 0);
}

TEST_F(RenderFixture, EnlargedBackgroundImageFillsTheTarget) {
    ASSERT_TRUE(harness.Ok());
    services.bgType = "ENLARGED";
    record.nBgType = 1;
    record.nBgCnt = 1;
    record.aStrBg[0] = "sky.bmp";
    // Bound by hand, since Bind would report the creation failure that is expected here. The image
    // is registered only afterwards.
    auto missing = MakeKind("Ameba");
    missing->SetPresetRecord(&record);
    missing->SetAddonSettings(&addon);
    missing->SetViewParams(kSize, kSize, kSize, kSize);
    EXPECT_FALSE(missing->CreateDeviceObjects(harness.Device()));  // no such image
    services.textures["sky.bmp"] = {
        gfx::test::MakeTexture(*harness.Device(), 16, 16, std::vector<uint32_t>(256, 0xFF2040C0)),
        16, 16};
    auto shape = Bind("Ameba");
    shape->Update();
    const auto pixels = harness.Render(*shape);
    EXPECT_EQ(At(pixels, 0, 0), 0x2040C0u);
    // Opposite corners together show that the image reaches all four edges.
    EXPECT_EQ(At(pixels, kSize - 1, kSize - 1), 0x2040C0u);
}

TEST_F(RenderFixture, FittedBackgroundKeepsTheImageAspect) {
    ASSERT_TRUE(harness.Ok());
    record.nBgType = 1;
    record.nBgCnt = 1;
    record.aStrBg[0] = "wide.bmp";
    // A 32 x 16 image on a square window: full width, a centred band of half the height.
    services.textures["wide.bmp"] = {
        gfx::test::MakeTexture(*harness.Device(), 32, 16, std::vector<uint32_t>(512, 0xFF00FF00)),
        32, 16};
    auto shape = Bind("Spread");
    shape->Update();
    const auto pixels = harness.Render(*shape);
    EXPECT_EQ(At(pixels, kSize / 2, kSize / 2), 0x00FF00u);
    // At full width the 2:1 image is 64 x 32 and covers rows 16 to 47, so rows 2 and 61 lie in the
    // black margins.
    EXPECT_EQ(At(pixels, kSize / 2, 2), 0u);
    EXPECT_EQ(At(pixels, kSize / 2, kSize - 3), 0u);
}

TEST_F(RenderFixture, ImageShapesTintTheirImageWithTheToneColour) {
    ASSERT_TRUE(harness.Ok());
    record.bImageShape = 1;
    record.nShapeCnt = 1;
    record.aStrShape[0] = "dot.bmp";
    // A white image leaves the tint unchanged, so the lit pixels must have exactly the tone's
    // colour.
    services.textures["dot.bmp"] = {
        gfx::test::MakeTexture(*harness.Device(), 8, 8, std::vector<uint32_t>(64, 0xFFFFFFFF)), 8,
        8};
    auto shape = Bind("Ameba");
    Tone(440, 28);
    unsigned char r, g, b;
    colour.GetRGB(440.0, &r, &g, &b);
    shape->Update();
    const auto pixels = harness.Render(*shape);
    int lit = 0;
    EXPECT_GT(test::ColourAgreement(pixels, r, g, b, &lit), 0.98);
    EXPECT_GT(lit, 10);
}

// A shape image drawn larger than itself samples its first level; drawn smaller, its smaller
// levels, whose pixels here are a quarter as bright.
TEST_F(RenderFixture, ImagesSampleTheirSmallerLevelsOnlyWhenShrunk) {
    ASSERT_TRUE(harness.Ok());
    gfx::Device& d = *harness.Device();
    std::shared_ptr<gfx::Texture> levels;
    // Two levels, 16 and 8 pixels wide, filled by hand with different brightness so that the
    // picture tells which one was sampled.
    ASSERT_EQ(d.CreateTexture(16, 16, 2, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &levels),
              gfx::kOk);
    for (uint32_t level = 0; level < 2; ++level) {
        const uint32_t side = 16 >> level;
        gfx::LockedRect lr;
        ASSERT_EQ(levels->LockRect(level, &lr, nullptr, 0), gfx::kOk);
        for (uint32_t y = 0; y < side; ++y) {
            // The pitch is in bytes and may be larger than the row's texels, so the row is found
            // through a byte pointer before the cast.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
            std::fill(row, row + side, level == 0 ? 0xFFFFFFFFu : 0xFF404040u);
        }
        levels->UnlockRect(level);
    }
    record.bImageShape = 1;
    record.nShapeCnt = 1;
    record.aStrShape[0] = "levels.bmp";
    services.textures["levels.bmp"] = {levels, 16, 16};
    addon.bSizeFreeze = 1;  // Ameba's images are the preset's size
    unsigned char r, g, b;
    colour.GetRGB(440.0, &r, &g, &b);
    struct Case {
        int shapeSize;  // 0.014 of the view's half width per step
        int brightest;  // of the blue channel
    };
    // Size 20 still expects the first level and 10 the second, so the change lies between them.
    // Size 4 expects the same as 10, because there is no level below the second. The dimmed value
    // is integer arithmetic: a blue of 200 would give 200 * 64 / 255 = 50, and the tolerance of 2
    // absorbs rounding.
    for (const Case c :
         {Case{100, b}, Case{20, b}, Case{10, b * 0x40 / 0xFF}, Case{4, b * 0x40 / 0xFF}}) {
        record.nShapeSize = c.shapeSize;
        analysis.records.clear();
        Tone(440, 28);
        auto shape = Bind("Ameba");
        shape->Update();
        const auto pixels = harness.Render(*shape);
        int brightest = 0;
        // The maximum is taken so that the black background and blended edges don't count.
        for (uint32_t p : pixels) brightest = std::max(brightest, test::Channel(p, 0));
        EXPECT_NEAR(brightest, c.brightest, 2) << "size " << c.shapeSize;
    }
}

TEST_F(RenderFixture, AnimatedImagesWithoutImagesDrawUntextured) {
    ASSERT_TRUE(harness.Ok());
    record.bImageShape = 1;
    record.bAnimateShape = 1;
    // An animated image is chosen by a remainder of this count, so zero must be caught before the
    // division.
    record.nShapeCnt = 0;
    auto shape = Bind("Spread");
    Tone(440, 28);
    shape->Update();
    EXPECT_GT(LitPixels(harness.Render(*shape)), 10);
}

TEST_F(RenderFixture, PlainLineRingLeavesItsCentreDark) {
    ASSERT_TRUE(harness.Ok());
    addon.bFillInside = 0;
    addon.bSmoothLine = 0;
    auto shape = Bind("Ameba");
    // Louder than the usual 28, because a higher level draws a larger ring and its centre pixel
    // stays clear of the line.
    Tone(440, 60);
    shape->Update();
    const auto pixels = harness.Render(*shape);
    EXPECT_GT(LitPixels(pixels), 10);
    const auto* e = static_cast<CShapeAmeba*>(shape.get())->GetVertexBuffer();
    // Element positions run from -1 to 1 with y upwards, pixels from 0 to 64 with y downwards: x =
    // 0 gives column 32, y = 0.5 gives row 16.
    const int cx = static_cast<int>((e->x + 1.0f) * kSize / 2),
              cy = static_cast<int>((1.0f - e->y) * kSize / 2);
    EXPECT_EQ(At(pixels, cx, cy), 0u);
}

namespace {

// Ameba with its last batch's geometry counts in view.
class CountedAmeba : public CShapeAmeba {
public:
    // VertexCount is not public in the base, hence the subclass.
    int LastVertexCount() const { return VertexCount; }
};

}  // namespace

TEST_F(RenderFixture, AGroupDrawsAtMostItsFirstHundredImages) {
    ASSERT_TRUE(harness.Ok());
    record.bImageShape = 1;
    record.nShapeCnt = 1;
    record.aStrShape[0] = "dot.bmp";
    services.textures["dot.bmp"] = {
        gfx::test::MakeTexture(*harness.Device(), 8, 8, std::vector<uint32_t>(64, 0xFFFFFFFF)), 8,
        8};
    // Made directly, since CreateShapeKind can't return the counting subclass; the calls below
    // stand in for Bind.
    CountedAmeba shape;
    shape.SetPresetRecord(&record);
    shape.SetAddonSettings(&addon);
    shape.SetViewParams(kSize, kSize, kSize, kSize);
    shape.SetFormat(2, 44100);
    shape.SetColorAnalysis(&analysis);
    ASSERT_TRUE(shape.CreateDeviceObjects(harness.Device()));
    for (int i = 0; i < 150; ++i) Tone(100 + 10 * i, 20);  // one frame: one group
    shape.Update();
    harness.Render(shape);
    // The limit applies to drawing only: the list keeps all 150 elements, while the batch holds
    // 100 images of four vertices.
    EXPECT_EQ(shape.List().size(), 150u);
    EXPECT_EQ(shape.LastVertexCount(), 400);
}

TEST_F(RenderFixture, AnAnimatedGroupKeepsTheImageItFirstChose) {
    ASSERT_TRUE(harness.Ok());
    record.bImageShape = 1;
    record.bAnimateShape = 1;
    record.nShapeCnt = 3;
    record.nShapeIndex = 4;  // (0 steps + 4) mod 3 = 1
    auto shape = Bind("Ameba");
    Tone(440, 28);
    shape->Update();
    harness.Render(*shape);
    auto* ameba = static_cast<CShapeAmeba*>(shape.get());
    ASSERT_EQ(ameba->List().size(), 1u);
    EXPECT_EQ(ameba->List().front().imageChoice, 1);
    // The shape writes its choice back into the shared record, reducing 4 to 1.
    EXPECT_EQ(record.nShapeIndex, 1);
    // A fresh choice would now give (0 + 2) mod 3 = 2. With the peaks cleared no new group is
    // born, so the old group's 1 must come back.
    record.nShapeIndex = 2;
    analysis.records.clear();
    shape->Update();
    harness.Render(*shape);
    EXPECT_EQ(record.nShapeIndex, 1);  // the living group still shows its own image
}
