#include <gtest/gtest.h>

#include <memory>

#include "tintara/Tintara.h"
#include "visual/shapes/ShapeAmeba.h"
#include "visual/shapes/ShapeColorStove.h"
#include "visual/shapes/ShapeOriginal.h"
#include "visual/shapes/ShapeSonicRadar.h"
#include "visual/shapes/ShapeSpread.h"
#include "visual/shapes/ShapeStarGate.h"
#include "visual/shapes/tests/RenderHarness.h"
#include "visual/tests/FakeShapeInputs.h"

using namespace vtn::visual;

namespace {

constexpr int kSize = 64;

std::unique_ptr<CShape> MakeKind(const std::string& kind) {
    if (kind == "Original") return std::make_unique<CShapeOriginal>();
    if (kind == "StarGate") return std::make_unique<CShapeStarGate>();
    if (kind == "Ameba") return std::make_unique<CShapeAmeba>();
    if (kind == "SonicRadar") return std::make_unique<CShapeSonicRadar>();
    if (kind == "ColorStove") return std::make_unique<CShapeColorStove>();
    if (kind == "Laser") return std::make_unique<CShapeLaser>();
    if (kind == "Cosmos") return std::make_unique<CShapeCosmos>();
    return std::make_unique<CShapeSpread>();
}

class ShapeRender : public ::testing::TestWithParam<const char*> {
protected:
    ShapeRender() : harness(kSize), left(20000, 0.0), right(20000, 0.0) {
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
        EXPECT_TRUE(shape->CreateDeviceObjects(harness.Device())) << kind;
        return shape;
    }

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
    EXPECT_GT(lit, 3) << GetParam();
}

TEST_P(ShapeRender, SilenceDrawsOnlyTheBackground) {
    ASSERT_TRUE(harness.Ok());
    record.nBgRed = 10;
    record.nBgGreen = 20;
    record.nBgBlue = 30;
    auto shape = Bind(GetParam());
    shape->Update();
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

INSTANTIATE_TEST_SUITE_P(AllKinds, ShapeRender,
                         ::testing::Values("Original", "StarGate", "Ameba", "SonicRadar",
                                           "ColorStove", "Laser", "Cosmos", "Spread"));
