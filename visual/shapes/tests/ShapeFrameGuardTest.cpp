// Whole frames of every kind for a fixed voice and clock, held against kept pictures, so that
// making the drawing cheaper cannot change what is drawn. VTN_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/TestPaths.h"
#include "tintara/Tintara.h"
#include "visual/shapes/ShapeColorStove.h"
#include "visual/shapes/ShapeKinds.h"
#include "visual/shapes/tests/FakeShapeInputs.h"
#include "visual/shapes/tests/RenderHarness.h"

using namespace vtn::visual;
namespace gfx = vtn::gfx;

namespace {

// The target is square, the window 4:3, as the program's views are.
constexpr int kTarget = 128;
constexpr float kWindowWidth = 128.0f, kWindowHeight = 96.0f;
constexpr int kFrames = 40;
constexpr double kFrameMs = 1000.0 / 60.0;

// A pixel counts as changed when a channel moves by more than 16 of 255 (rounding of blends and
// of edges moves a few by less); at most 1 % of the pixels may change.
constexpr test::GoldenTolerance kTolerance{16, 0.01};

// The same sequence on every platform (the standard engines' sequences may differ).
class Lcg {
public:
    uint32_t Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int Between(int low, int high) { return low + static_cast<int>(Next() % (high - low + 1)); }

private:
    uint32_t m_state{20261215u};
};

struct Variant {
    const char* name;
    int fill;
    int smooth;
    int additive;
    int image;
    int delayMode;
};

// Filled rings blended by a fading factor; smooth additive bands through the mask images; plain
// lines with the trail mode; image quads.
constexpr Variant kVariants[] = {{"fill", 1, 0, 0, 0, kDelayNone},
                                 {"smooth", 0, 1, 1, 0, kDelayNone},
                                 {"line", 0, 0, 0, 0, kDelayStay},
                                 {"image", 0, 0, 0, 1, kDelayNone}};

void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}

std::shared_ptr<gfx::Texture> MaskTexture(gfx::Device& d, bool bothEdgesDark) {
    constexpr int kSide = 64;
    std::vector<uint32_t> texels(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double u = (x + 0.5) / kSide;
            const double v = bothEdgesDark ? 1.0 - std::fabs(2.0 * u - 1.0) : 1.0 - u;
            const auto c = static_cast<uint32_t>(v * 255.0);
            texels[y * kSide + x] = 0xFF000000u | c << 16 | c << 8 | c;
        }
    }
    return gfx::test::MakeTexture(d, kSide, kSide, texels);
}

std::shared_ptr<gfx::Texture> DotTexture(gfx::Device& d) {
    constexpr int kSide = 16;
    std::vector<uint32_t> texels(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double dx = x - 7.5, dy = y - 7.5;
            const bool inside = dx * dx + dy * dy <= 56.0;
            texels[y * kSide + x] = inside ? 0xFFFFFFFFu : 0x00000000u;
        }
    }
    return gfx::test::MakeTexture(d, kSide, kSide, texels);
}

class FrameGuard : public ::testing::TestWithParam<std::tuple<const char*, Variant>> {
protected:
    FrameGuard() : harness(kTarget), left(20000, 0.0), right(20000, 0.0) {}

    void SetUp() override {
        ASSERT_TRUE(harness.Ok());
        // The spark rings are shared by every instance of their kind: start from a still ring.
        CShapeColorStove::Ring() = SparkRing{};
        CShapeCosmos::Ring() = SparkRing{};
        const Variant& v = std::get<1>(GetParam());
        services.midi = true;  // one hertz a bin
        record.nShapeSize = 80;
        record.nWidth = 100;
        record.nHeight = 100;
        record.fFoTime = 0.5f;
        record.nFoStartValue = 100;
        record.nFoEndValue = 0;
        record.nFoSpeed = 50;
        record.nShapeChangeSpeed = 20;
        record.bAlphaBlend = v.additive;
        record.eDelayMode = v.delayMode;
        addon.fFadeInTime = 0.1f;
        addon.bFillInside = v.fill;
        addon.bSmoothLine = v.smooth;
        gfx::Device& d = *harness.Device();
        services.textures["51w-b.bmp"] = {MaskTexture(d, false), 64, 64};
        services.textures["51b-w-b.bmp"] = {MaskTexture(d, true), 64, 64};
        if (v.image != 0) {
            record.bImageShape = 1;
            record.nShapeCnt = 1;
            record.aStrShape[0] = "dot.bmp";
            services.textures["dot.bmp"] = {DotTexture(d), 16, 16};
        }
    }

    // The voice of one frame: a few seeded partials, their peaks and their sum as the samples.
    void NextVoice() {
        analysis.records.clear();
        std::fill(services.left.begin(), services.left.end(), 0.0);
        const int partials = voice.Between(4, 12);
        for (int i = 0; i < partials; ++i) {
            const int hz = voice.Between(90, 2400);
            const float level = static_cast<float>(voice.Between(8, 60));
            const double phase = voice.Between(0, 628) / 100.0;
            unsigned char r, g, b;
            colour.GetRGB(hz, &r, &g, &b);
            analysis.records.push_back({hz, level, 0.0f, float(hz), r, g, b});
            right[hz] = voice.Between(-3, 3);
            for (size_t s = 0; s < services.left.size(); ++s) {
                services.left[s] +=
                    level * 180.0 * std::sin(phase + 2.0 * 3.14159265358979 * hz * s / 44100.0);
            }
        }
    }

    test::RenderHarness harness;
    test::FakeServices services;
    test::FakeAnalysis analysis;
    PresetRecord record;
    AddonSettings addon;
    CTintara colour;
    Lcg voice;
    std::vector<double> left, right;
};

}  // namespace

TEST_P(FrameGuard, MatchesItsKeptPicture) {
    const std::string kind = std::get<0>(GetParam());
    const Variant& v = std::get<1>(GetParam());
    auto shape = CreateShapeKind(ShapeKindIndex(kind));
    ASSERT_NE(shape, nullptr);
    shape->SetPresetRecord(&record);
    shape->SetAddonSettings(&addon);
    shape->SetViewParams(kWindowWidth, kWindowHeight, kTarget, kTarget);
    shape->SetFormat(2, 44100);
    shape->SetSpectrum(left.data(), right.data());
    shape->SetColorAnalysis(&analysis);
    ASSERT_TRUE(shape->CreateDeviceObjects(harness.Device()));
    std::vector<uint32_t> pixels;
    for (int frame = 0; frame < kFrames; ++frame) {
        services.now += kFrameMs;
        NextVoice();
        shape->Update();
        pixels = harness.Render(*shape);
    }
    int lit = 0;
    for (uint32_t p : pixels) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 50) << "a frame of nothing guards nothing";
    const std::string path = std::string(VTN_SOURCE_DIR) + "/visual/shapes/tests/golden/frames/" +
                             kind + "-" + v.name + ".ppm";
    EXPECT_TRUE(test::MatchesGolden(pixels, kTarget, kTarget, path, kTolerance));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FrameGuard,
                         ::testing::Combine(::testing::ValuesIn(kShapeKindNames),
                                            ::testing::ValuesIn(kVariants)),
                         [](const ::testing::TestParamInfo<FrameGuard::ParamType>& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });
