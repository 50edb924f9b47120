/*
 * Checks the maths the shapes share in CShape: frequency axis, aspect squeeze, quads, background
 * fit, wave rings and animation steps. A stub shape with hand-filled elements stands in for a real
 * kind. The shape keeps pointers to the fixture's record and addon, so a test changes those fields
 * and the next call sees it. The 800 x 600 window squeezes one axis by 0.75; the ring tests switch
 * to a square window so that plain distances from the centre can be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "visual/shapes/Shape.h"
#include "visual/shapes/tests/FakeShapeInputs.h"

using namespace vtn::visual;
namespace gfx = vtn::gfx;

namespace {

// The least kind: a fixed element array for the base's scans.
class PlainShape : public CShape {
public:
    // The two arrays run in parallel and are indexed without a range check, so each element needs
    // an entry in both. Update() must follow a change in the number of headers, as it sets the
    // count the base scans; a value changed in place needs no Update().
    std::vector<ShapeElementHeader> headers;
    std::vector<float> sizes;
    int* GetUIFlags(int* flags, const PresetRecord&) override { return flags; }
    void Update() override { ElementCount = static_cast<int>(headers.size()); }
    const char* KindName() const override { return "Plain"; }
    bool CreateDeviceObjects(gfx::Device*) override { return true; }
    void ReleaseDeviceObjects() override {}
    bool Render() override { return true; }
    const ShapeElementHeader* ElementHeaderAt(int i) const override { return &headers[i]; }
    float ElementSizeAt(int i) const override { return sizes[i]; }
};

// The shape keeps the addresses of record and addon. It is declared after them, so it is destroyed
// before them.
class ShapeBase : public ::testing::Test {
protected:
    ShapeBase() {
        shape.SetPresetRecord(&record);
        shape.SetAddonSettings(&addon);
        shape.SetViewParams(800, 600, 1024, 1024);
        shape.SetFormat(2, 44100);
    }
    test::FakeServices services;
    PresetRecord record;
    AddonSettings addon;
    PlainShape shape;
};

}  // namespace

TEST_F(ShapeBase, FormatSetsTheLogAxis) {
    EXPECT_NEAR(shape.GetLogSpan(), std::log(40.0 / 22050.0), 1e-5);
    EXPECT_FLOAT_EQ(shape.GetHzPerBin(), 44100.0f / 2048.0f);
    EXPECT_NEAR(shape.FrequencyToPosition(40.0f), 1.0f, 1e-5);
    EXPECT_NEAR(shape.FrequencyToPosition(22050.0f), -1.0f, 1e-5);
    // Rate 0 changes only channels and rate.
    shape.SetFormat(1, 0);
    EXPECT_NEAR(shape.GetLogSpan(), std::log(40.0 / 22050.0), 1e-5);
    EXPECT_FLOAT_EQ(shape.GetHzPerBin(), 44100.0f / 2048.0f);
}

TEST_F(ShapeBase, MidiInputUsesTheFixedBinStep) {
    services.midi = true;
    shape.SetFormat(2, 22050);
    EXPECT_FLOAT_EQ(shape.GetHzPerBin(), 0.5f);
}

// The logarithm of 0 is infinite, so bin zero has to be caught: it lands at 1, the same end of the
// axis as 40 Hz.
TEST_F(ShapeBase, BinZeroStaysOnTheAxis) {
    const float p = shape.FrequencyToPosition(0.0f);
    EXPECT_TRUE(std::isfinite(p));
    EXPECT_NEAR(p, 1.0f, 1e-5);
}

TEST_F(ShapeBase, AspectFollowsTheWindowAndRotation) {
    struct Case {
        int rotation;
        float sx, sy;
    };
    // 800 x 600 window: wider than high, x is squeezed by 600 / 800.
    const Case cases[] = {{0, 0.75f, 1.0f}, {1, 1.0f, 0.75f}, {2, 0.75f, 1.0f}, {3, 1.0f, 0.75f}};
    for (const Case& c : cases) {
        record.nRotateScr = c.rotation;
        float sx = -1, sy = -1;
        shape.GetAspectSize(1.0f, &sx, &sy, 0);
        EXPECT_FLOAT_EQ(sx, c.sx) << c.rotation;
        EXPECT_FLOAT_EQ(sy, c.sy) << c.rotation;
    }
    // An unknown rotation leaves the outputs as they were, which the -1 start values reveal. With
    // the last argument at 1 the squeeze and the rotation are skipped, so both sides get the plain
    // size even here.
    record.nRotateScr = 5;
    float sx = -1, sy = -1;
    shape.GetAspectSize(1.0f, &sx, &sy, 0);
    EXPECT_EQ(sx, -1.0f);  // untouched
    shape.GetAspectSize(2.0f, &sx, &sy, 1);
    EXPECT_EQ(sx, 2.0f);
    EXPECT_EQ(sy, 2.0f);
    // A quad of an unknown rotation collapses to a point.
    ElementVertex quad[4];
    shape.BuildElementQuad(0.1f, 0.2f, 0, 1.0f, 255, 0, 0, 1, 1, quad);
    for (const ElementVertex& v : quad) {
        EXPECT_EQ(v.x, 0.1f);
        EXPECT_EQ(v.y, 0.2f);
    }
}

TEST_F(ShapeBase, ElementQuadCornersAndColour) {
    ElementVertex q[4];
    // The half width is 0.4 * 0.75 (aspect) * 1.0 = 0.3 and the half height 0.4 * 1.0 * 0.5 = 0.2.
    // Corner 0 is the upper left and corner 3 the lower right.
    shape.BuildElementQuad(0, 0, 0.5f, 0.4f, 0x112, 0x34, 0x56, 1.0f, 0.5f, q);
    EXPECT_EQ(q[0].color, 0xFF123456u);  // channels cut to 8 bits
    EXPECT_FLOAT_EQ(q[0].x, -0.3f);
    EXPECT_FLOAT_EQ(q[0].y, 0.2f);
    EXPECT_FLOAT_EQ(q[3].x, 0.3f);
    EXPECT_FLOAT_EQ(q[3].y, -0.2f);
    EXPECT_EQ(q[1].u, 1.0f);
    EXPECT_EQ(q[2].v, 1.0f);
    EXPECT_EQ(q[2].z, 0.5f);
}

// Unless the picture is tiled, the texture limits are its size over the next power of two: 640 /
// 1024 = 0.625 and 480 / 512 = 0.9375. MULTY divides the target by the picture instead, 1024 / 256
// = 4 repeats. An unknown option is fitted by aspect.
TEST_F(ShapeBase, BackgroundFitForEachOption) {
    struct Case {
        const char* option;
        float w, h;
        BackgroundMapping expected;
    };
    // Target 1024 x 1024 over an 800 x 600 window (aspect 4:3).
    const Case cases[] = {
        {"ENLARGED", 640, 480, {0.625f, 0.9375f, 0, 0, 1024, 1024}},
        {"MULTY", 256, 128, {4.0f, 8.0f, 0, 0, 1024, 1024}},
        // Wider than the window: full width, centred band of (4/3) / 2 of the height.
        {"SAME", 400, 200, {0.78125f, 0.78125f, 0, 170.6667f, 1024, 853.3333f}},
        // Narrower: full height, centred band of 1 / (4/3) of the width.
        {"", 300, 300, {0.5859375f, 0.5859375f, 128, 0, 896, 1024}},
        {"bogus", 2048, 2048, {1.0f, 1.0f, 128, 0, 896, 1024}},
    };
    for (const Case& c : cases) {
        services.bgType = c.option;
        const BackgroundMapping m = shape.ComputeBackgroundMapping(c.w, c.h);
        EXPECT_NEAR(m.uMax, c.expected.uMax, 1e-4) << c.option;
        EXPECT_NEAR(m.vMax, c.expected.vMax, 1e-4) << c.option;
        EXPECT_NEAR(m.x0, c.expected.x0, 1e-3) << c.option;
        EXPECT_NEAR(m.y0, c.expected.y0, 1e-3) << c.option;
        EXPECT_NEAR(m.x1, c.expected.x1, 1e-3) << c.option;
        EXPECT_NEAR(m.y1, c.expected.y1, 1e-3) << c.option;
    }
}

namespace {

double Radius(const ElementVertex& v, float cx, float cy) {
    return std::hypot(v.x - cx, v.y - cy);
}

}  // namespace

// With no signal, mode 0 draws a circle of half the size, 0.8 / 2 = 0.4, while mode 1 shrinks to
// the centre. The 361st vertex repeats the first to close the line.
TEST_F(ShapeBase, SilentWaveIsAHalfCircleOrAPoint) {
    shape.SetViewParams(600, 600, 1024, 1024);  // square window: no aspect squeeze
    std::vector<double> silence(512, 0.0);
    std::vector<ElementVertex> v(CShape::kWaveBandVertices);
    addon.nWaveMode = 0;
    ASSERT_EQ(shape.BuildWaveLine(0.1f, 0.2f, 0, 0.8f, 0xFFFFFFFF, silence.data(), 512, v.data()),
              361);
    for (int i = 0; i < 361; ++i) EXPECT_NEAR(Radius(v[i], 0.1f, 0.2f), 0.4, 1e-5) << i;
    EXPECT_EQ(v[360].x, v[0].x);
    addon.nWaveMode = 1;
    shape.BuildWaveLine(0.1f, 0.2f, 0, 0.8f, 0xFFFFFFFF, silence.data(), 512, v.data());
    for (int i = 0; i < 361; ++i) EXPECT_NEAR(Radius(v[i], 0.1f, 0.2f), 0.0, 1e-6) << i;
}

// 361 pairs make 722 vertices, outer edge first. The outer radius is 1.0 / 2 = 0.5 and the inner
// one 0.6 of that, 0.3; the last pair repeats the first.
TEST_F(ShapeBase, WaveBandPairsOuterAndInnerEdges) {
    shape.SetViewParams(600, 600, 1024, 1024);
    std::vector<double> silence(512, 0.0);
    std::vector<ElementVertex> v(CShape::kWaveBandVertices);
    ASSERT_EQ(shape.BuildWaveBand(0, 0, 0, 1.0f, 0xFF00FF00, 0.6f, silence.data(), 512, v.data()),
              722);
    EXPECT_NEAR(Radius(v[0], 0, 0), 0.5, 1e-5);
    EXPECT_NEAR(Radius(v[1], 0, 0), 0.3, 1e-5);
    EXPECT_EQ(v[0].u, 1.0f);
    EXPECT_EQ(v[1].u, 0.0f);
    EXPECT_EQ(v[0].v, 0.0f);
    EXPECT_EQ(v[2].v, 1.0f);  // odd pairs
    EXPECT_EQ(v[720].x, v[0].x);
    EXPECT_EQ(v[721].x, v[1].x);
}

TEST_F(ShapeBase, PeriodicWaveClosesAndLongRunsStayInTheTable) {
    shape.SetViewParams(600, 600, 1024, 1024);
    addon.nWaveMode = 1;
    std::vector<ElementVertex> v(CShape::kWaveBandVertices);
    // A sine of period 100: the run closes; the ring's radius follows the positive half.
    std::vector<double> sine(800);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = 10000.0 * std::sin(i * 2 * M_PI / 100.0);
    shape.BuildWaveLine(0, 0, 0, 1.0f, 0, sine.data(), 800, v.data());
    double largest = 0;
    for (int i = 0; i < 360; ++i) largest = std::max(largest, Radius(v[i], 0, 0));
    EXPECT_NEAR(largest, 0.8, 0.01);
    // A run far longer than the table and with no period does not overflow.
    std::vector<double> ramp(60000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i);
    EXPECT_EQ(shape.BuildWaveLine(0, 0, 0, 1.0f, 0, ramp.data(), 60000, v.data()), 361);
    // An open run uses its first quarter mirrored: the ring is symmetric about both axes.
    EXPECT_NEAR(Radius(v[10], 0, 0), Radius(v[170], 0, 0), 1e-4);
}

TEST_F(ShapeBase, AnimationStepsNeedAResponsiveElement) {
    record.fRespFreqMin = 100;
    record.fRespFreqMax = 1000;
    record.nRespSensitivity = 50;  // threshold 0.5
    record.nShapeChangeSpeed = 30;
    services.fps = 60;
    shape.headers = {{}, {}};
    shape.headers[0].frequency = 50;  // out of range
    shape.headers[1].frequency = 500;
    shape.sizes = {1.0f, 0.4f};  // in range but too small
    shape.Update();
    // A frame without a responsive element adds nothing to the carried fraction. Otherwise this
    // call would leave 0.5 behind and the next one would already return a step.
    EXPECT_EQ(shape.GetAnimateSteps(), 0);
    shape.sizes[1] = 0.6f;
    // 30 / 60 a frame: a step every second frame.
    EXPECT_EQ(shape.GetAnimateSteps(), 0);
    EXPECT_EQ(shape.GetAnimateSteps(), 1);
    record.nShapeChangeSpeed = 150;
    // 150 / 60 is 2.5 steps a frame: the first call returns 2 and carries 0.5, the second reaches
    // 3. Each call counts as one frame, so adding or moving one changes the later results.
    EXPECT_EQ(shape.GetAnimateSteps(), 2);
    EXPECT_EQ(shape.GetAnimateSteps(), 3);
    services.fps = 0;  // no measured rate yet
    EXPECT_EQ(shape.GetAnimateSteps(), 0);
}

// The step is 3.14 / 1800, not pi / 1800, so index 3600 is 6.28 and falls just short of a full
// turn. Rings therefore close by repeating their first point.
TEST(SineTables, UseTheStepOfTheRing) {
    EXPECT_EQ(RingSineTable()[0], 0.0);
    EXPECT_DOUBLE_EQ(RingCosineTable()[0], 1.0);
    EXPECT_DOUBLE_EQ(RingSineTable()[900], std::sin(900 * 3.14 / 1800));
    EXPECT_DOUBLE_EQ(RingCosineTable()[3600], std::cos(3.14 * 2));
}
