/*
 * Drives the shape kinds through their frame cycle with fake services and analysis. Bind connects
 * a shape to the fixture, Tone adds a peak, Update turns peaks into elements in a buffer, Animate
 * puts these on the living list, and Walk ages that list for a given time and drops what has
 * expired. The clock is not advanced; tests pass later times to Walk instead. Since shapes hold
 * pointers to the fixture's data, settings, spectrum and tones can change after Bind. Some kinds
 * also keep a static ring that outlives a single shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/ColorAnalyzer.h"
#include "tintara/Tintara.h"
#include "visual/shapes/ShapeAmeba.h"
#include "visual/shapes/ShapeColorStove.h"
#include "visual/shapes/ShapeKinds.h"
#include "visual/shapes/ShapeOriginal.h"
#include "visual/shapes/ShapeSonicRadar.h"
#include "visual/shapes/ShapeSpread.h"
#include "visual/shapes/ShapeStarGate.h"
#include "visual/shapes/tests/FakeShapeInputs.h"

using namespace vtn::visual;

namespace {

// One bin per hertz (the MIDI step at 44.1 kHz), so a record's bin is its frequency.
class Engine : public ::testing::Test {
protected:
    // At one bin per hertz, 20000 bins reach past the highest tone used here, 16744 Hz. MIDI is
    // switched on before Bind calls SetFormat, so that the bin step is the one the tests count on.
    Engine() : left(20000, 0.0), right(20000, 0.0) {
        services.midi = true;
        record.nShapeSize = 50;
        record.nWidth = 100;
        record.nHeight = 100;
        record.fFoTime = 1.0f;
        record.nFoStartValue = 100;
        record.nFoEndValue = 0;
        record.nFoSpeed = 50;
        addon.fFadeInTime = 0.5f;
    }

    // The shape gets addresses, not copies, so left and right must not be resized afterwards. The
    // square window keeps the aspect squeeze out of the expected positions.
    void Bind(CShape& shape) {
        shape.SetPresetRecord(&record);
        shape.SetAddonSettings(&addon);
        shape.SetViewParams(600, 600, 512, 512);
        shape.SetFormat(2, 44100);
        shape.SetSpectrum(left.data(), right.data());
        shape.SetColorAnalysis(&analysis);
    }

    void Tone(int hz, float level, uint8_t r = 200, uint8_t g = 40, uint8_t b = 10) {
        analysis.records.push_back({hz, level, 0.0f, float(hz), r, g, b});
    }

    test::FakeServices services;
    test::FakeAnalysis analysis;
    PresetRecord record;
    AddonSettings addon;
    std::vector<double> left, right;
};

// Collects the aged state of the elements still alive at a time. Walk removes expired elements
// from the list, so a call past the end of a life is final: asking for an earlier time afterwards
// finds nothing.
template <typename Shape>
std::vector<AgedElement> AgeAll(Shape& shape, double now) {
    std::vector<AgedElement> out;
    shape.Walk(now, [&](auto&, const AgedElement& a, bool) { out.push_back(a); });
    return out;
}

}  // namespace

TEST_F(Engine, OriginalPlacesAToneByBalanceAndPitch) {
    CShapeOriginal shape;
    Bind(shape);
    Tone(440, 50);
    // The pan is right minus left at the tone's bin, 3 - 0 = 3, which puts x at 3 * 0.0667 = 0.2.
    right[440] = 3.0;  // louder on the right
    services.left[0] = 123.0;
    shape.Update();
    ASSERT_EQ(shape.GetElementCount(), 1);
    const OriginalElement& e = shape.GetVertexBuffer()[0];
    EXPECT_FLOAT_EQ(e.frequency, 440.0f);
    EXPECT_FLOAT_EQ(e.pan, 3.0f);
    EXPECT_FLOAT_EQ(e.x, 3.0f * 0.06666667f);
    EXPECT_NEAR(e.y, -shape.FrequencyToPosition(440.0f) * 2.0f, 1e-6);
    EXPECT_LT(e.y, 0.0f);  // 440 Hz lies below the middle of the 40 Hz..22 kHz log axis
    EXPECT_NEAR(e.size, 50 * 1.7 * 0.8 * 0.012592593 * 0.5, 1e-6);
    EXPECT_EQ((Rgb8{e.red, e.green, e.blue}), MixAddonColor(Rgb8{200, 40, 10}, 0, 0));
    ASSERT_EQ(e.wave.size(), 512u);
    EXPECT_EQ(e.wave[0], 123.0);
}

TEST_F(Engine, SilenceAndQuietPeaksAddNothing) {
    CShapeOriginal shape;
    Bind(shape);
    shape.Update();
    EXPECT_EQ(shape.GetElementCount(), 0);
    // A peak of level 0.99 is still too quiet to become an element.
    Tone(440, 0.99f);
    shape.Update();
    EXPECT_EQ(shape.GetElementCount(), 0);
}

TEST_F(Engine, OriginalZoomInFliesAwayAndFades) {
    CShapeOriginal shape;
    Bind(shape);
    record.eDelayMode = kDelayZoomIn;
    record.bAlphaBlend = 1;
    Tone(440, 50);
    shape.Update();
    EXPECT_NEAR(shape.GetVertexBuffer()[0].levelSize, 127.5f, 1e-4);
    shape.Animate(const_cast<OriginalElement*>(shape.GetVertexBuffer()), 1);
    // f = t * 50 * 0.2 / 1000; depth 0.5 - 3.5 f; opacity (100 - 100 * 0.7 f) %.
    std::vector<AgedElement> aged = AgeAll(shape, services.now + 100);
    // At 100 ms f is 100 * 50 * 0.2 / 1000 = 1, so the depth is exactly -3 and the opacity 30 %.
    // The element still counts as alive at that limit; at 400 ms f = 4 takes it to -13.5 and it is
    // dropped.
    ASSERT_EQ(aged.size(), 1u);
    EXPECT_NEAR(aged[0].depth, 0.5 - 3.5 * 1.0, 1e-5);
    EXPECT_NEAR(aged[0].opacity, 0.3, 1e-5);
    EXPECT_EQ(aged[0].red, static_cast<uint8_t>(int(shape.List().front().red * aged[0].opacity)));
    EXPECT_TRUE(AgeAll(shape, services.now + 400).empty());  // past depth -3
}

TEST_F(Engine, OriginalListLivesOneFrameOutsideZoom) {
    CShapeOriginal shape;
    Bind(shape);
    for (int mode : {0, 1, 4}) {
        record.eDelayMode = mode;
        EXPECT_TRUE(shape.ListLivesOneFrame()) << mode;
    }
    record.eDelayMode = kDelayZoomOut;
    EXPECT_FALSE(shape.ListLivesOneFrame());
}

TEST_F(Engine, FadeStepOfTheTrails) {
    CShapeOriginal shape;
    Bind(shape);
    EXPECT_EQ(shape.FadeStep(0, 0, 60), 0xFFFFFFFFu);      // no start opacity: wipe
    EXPECT_EQ(shape.FadeStep(255, 0, 0.5f), 0xFFFFFFFFu);  // no ticks: wipe
    // 255 over 60 ticks: step 5 every 51 / 60 of a tick.
    EXPECT_EQ(shape.FadeStep(255, 0, 60), 0u);
    // FadeStep carries state from call to call: the same arguments gave 0 just before and now give
    // a step of 5 in each byte. The order and number of calls are part of the test.
    EXPECT_EQ(shape.FadeStep(255, 0, 60), 0x05050505u);
}

TEST_F(Engine, FlowWithoutSpeedNeitherMovesNorFades) {
    CShapeOriginal shape;
    Bind(shape);
    record.eDelayMode = kDelayFlow;
    record.eFoFlow = kFlowLeft;
    record.nFoSpeed = 0;
    const FeedbackQuad q = shape.ComputeFeedbackQuad();
    EXPECT_EQ(q.fade, 0u);
    // The quad runs from -0.5 to 511.5, half a pixel out on either side, so that each whole pixel
    // coordinate lies inside it.
    EXPECT_EQ(q.left, -0.5f);
    EXPECT_FALSE(q.clearStrip);
    record.nFoSpeed = 4;
    const FeedbackQuad moved = shape.ComputeFeedbackQuad();
    EXPECT_EQ(moved.left, -4.5f);
    EXPECT_EQ(moved.right, 511.5f - 4.0f);
    EXPECT_TRUE(moved.clearStrip);
    // The quad now ends at 507.5 while the strip starts at 507. They overlap on one pixel, which
    // leaves no gap between them.
    EXPECT_EQ(moved.clearX0, 507);
}

// Every pixel of the target is either drawn by the faded copy or cleared, whichever way and how
// slowly the flow goes: none keeps last frame's picture (pixel x lies inside the quad when
// left < x < right).
TEST_F(Engine, FlowLeavesNoPixelUncoveredAndUncleared) {
    constexpr int kTarget = 512;  // the target's size in pixels, as bound
    CShapeOriginal shape;
    Bind(shape);
    record.eDelayMode = kDelayFlow;
    for (int flow : {kFlowLeft, kFlowRight, kFlowUp, kFlowDown}) {
        for (int speed : {-6, -1, 1, 6}) {
            record.eFoFlow = flow;
            record.nFoSpeed = speed;
            const FeedbackQuad q = shape.ComputeFeedbackQuad();
            gfx::Rect bands[4];
            // UncoveredBands fills at most the four rectangles given and returns how many it used.
            // Their right and bottom edges are exclusive, as the test below reads them. For a flow
            // to the left at speed 4, pixels 508 to 511 lie beyond 507.5 and must fall in a band.
            const int n = shape.UncoveredBands(q, bands);
            int stale = 0;
            for (int y = 0; y < kTarget; ++y) {
                for (int x = 0; x < kTarget; ++x) {
                    bool cleared = false;
                    for (int b = 0; b < n; ++b)
                        cleared = cleared || (x >= bands[b].left && x < bands[b].right &&
                                              y >= bands[b].top && y < bands[b].bottom);
                    const bool drawn = q.left < x && x < q.right && q.top < y && y < q.bottom;
                    stale += !cleared && !drawn;
                }
            }
            EXPECT_EQ(stale, 0) << "flow " << flow << ", speed " << speed;
        }
    }
}

// The octave number here is one above the note name's: C4 is octave 5 and C6 octave 7. Points are
// stored as x, y pairs, so p[0] and p[1] are an outer corner and p[6] and p[7] an inner one, 100
// units of the 600 wide window closer to the centre.
TEST_F(Engine, StarGateTurnsBySemitoneAndShrinksByOctave) {
    CShapeStarGate shape;
    Bind(shape);
    Tone(262, 50);   // C4
    Tone(277, 50);   // C#4
    Tone(1047, 50);  // C6
    shape.Update();
    ASSERT_EQ(shape.GetElementCount(), 3);
    const auto angle = [&](int i) {
        const auto& p = shape.GetVertexBuffer()[i].points;
        return std::atan2(p[1], p[0]) * 180.0 / M_PI;
    };
    EXPECT_NEAR(angle(0), 90.0, 1e-3);  // k = 3 for C
    EXPECT_NEAR(angle(1), 60.0, 1e-3);  // a semitone turns 30 degrees back
    const auto radius = [&](int i) {
        const auto& p = shape.GetVertexBuffer()[i].points;
        return std::hypot(p[0], p[1]);
    };
    EXPECT_NEAR(radius(0), 320.0 / 600.0, 1e-4);  // octave 5
    EXPECT_NEAR(radius(2), 60.0 / 600.0, 1e-4);   // octave 7
    const auto& p = shape.GetVertexBuffer()[0].points;
    EXPECT_NEAR(std::hypot(p[6], p[7]), 220.0 / 600.0, 1e-4);  // inner corner: R - T
}

TEST_F(Engine, StarGateBrightnessWrapsTheColourByte) {
    CShapeStarGate shape;
    Bind(shape);
    Tone(440, 100, 100, 100, 100);  // level size 140: brightness 3.5 makes 350
    shape.Update();
    // The byte wraps instead of stopping at 255: 350 - 256 = 94.
    EXPECT_EQ(shape.GetVertexBuffer()[0].red, 94);
}

TEST_F(Engine, FadeInAndOutLifetimes) {
    CShapeStarGate shape;
    Bind(shape);
    Tone(440, 50);
    shape.Update();
    shape.Animate(const_cast<StarGateElement*>(shape.GetVertexBuffer()), 1);
    // The life is 500 ms of fade-in plus 1000 ms of fade-out. At 250 ms half the fade-in is done;
    // at 1000 ms, 500 of the 1000 ms of fade-out are. From 1501 ms the element is gone.
    const double t0 = services.now;
    EXPECT_NEAR(AgeAll(shape, t0 + 250)[0].opacity, 0.5, 1e-5);   // half the fade-in
    EXPECT_NEAR(AgeAll(shape, t0 + 1000)[0].opacity, 0.5, 1e-5);  // half the fade-out
    EXPECT_TRUE(AgeAll(shape, t0 + 1501).empty());
    EXPECT_TRUE(shape.List().empty());
    // No fade-in: full at once; no fade-out: gone right after.
    addon.fFadeInTime = 0;
    record.fFoTime = 0;
    shape.Animate(const_cast<StarGateElement*>(shape.GetVertexBuffer()), 1);
    // With both times at 0 neither fade may divide by its length. The element shows at full
    // opacity at the instant of its birth and is gone a millisecond later.
    EXPECT_EQ(AgeAll(shape, t0)[0].opacity, 1.0f);
    EXPECT_TRUE(AgeAll(shape, t0 + 1).empty());
}

TEST_F(Engine, LaserBeamsPointByNoteAndWidenByLevel) {
    CShapeLaser shape;
    Bind(shape);
    Tone(311, 50);  // D#4: note position 3 points along +x
    Tone(262, 4);   // level size 8: no width
    shape.Update();
    ASSERT_EQ(shape.GetElementCount(), 2);
    // The three x values come first and then the three y values, unlike the pairs of the star
    // gate. Index 1 and 4 are thus the middle point, and 4 * cos(22 degrees) = 3.71 is its x.
    const auto& beam = shape.GetVertexBuffer()[0].points;
    EXPECT_NEAR(beam[1], 4.0 * std::cos(22 * M_PI / 180), 1e-4);  // middle of +-22 degrees
    EXPECT_NEAR(beam[4], 0.0, 1e-5);
    const auto& thin = shape.GetVertexBuffer()[1].points;
    // Without width the two outer points fall together, but the beam still counts as an element.
    EXPECT_EQ(thin[0], thin[2]);
    EXPECT_EQ(thin[3], thin[5]);
}

TEST_F(Engine, AmebaClampsOctavesToTheGrid) {
    CShapeAmeba shape;
    Bind(shape);
    // Octaves outside 3 to 9 are moved to the nearest row, not dropped. The rows run from y = -0.7
    // for octave 3 to 0.8 for octave 9.
    Tone(33, 50);     // C1: octave 2, drawn in the octave 3 row
    Tone(16744, 50);  // C9 area: octave 11, drawn in the octave 9 row
    Tone(440, 50);
    Tone(440, 30);
    shape.Update();
    ASSERT_EQ(shape.GetElementCount(), 4);
    const AmebaElement* e = shape.GetVertexBuffer();
    EXPECT_FLOAT_EQ(e[0].y, -0.7f);
    EXPECT_FLOAT_EQ(e[0].x, -0.6f);  // odd row starts at -0.6
    EXPECT_FLOAT_EQ(e[1].y, 0.8f);
    EXPECT_FLOAT_EQ(e[2].x, e[3].x);  // same cell
    // 440 Hz is an A, nine semitones above C, so it sits nine columns of 0.14 into the row. Equal
    // tones share the cell but remain two elements.
    EXPECT_FLOAT_EQ(e[2].x, -0.6f + 0.14f * 9);
    EXPECT_NEAR(e[2].size, 105 * 0.0033333334 * 1.0 * 125 * 0.011111111, 1e-5);
}

TEST_F(Engine, SonicRadarRingsAndDirections) {
    CShapeSonicRadar shape;
    Bind(shape);
    Tone(33, 50);   // octave 2: not drawn
    Tone(440, 50);  // quarter tone 18: direction 12 (180 degrees)
    Tone(277, 1.5f);
    shape.Update();
    // Three tones give two elements: unlike the ameba, the radar drops octave 2 rather than moving
    // it to its nearest ring. The faint tone at 277 Hz keeps its element with size 0.
    ASSERT_EQ(shape.GetElementCount(), 2);
    const SonicRadarElement* e = shape.GetVertexBuffer();
    EXPECT_EQ(e[0].direction, 12);
    EXPECT_EQ(e[0].imageChoice, 5);
    EXPECT_NEAR(e[0].x, -0.6f, 1e-5);  // ring 3 serves octave 5
    EXPECT_NEAR(e[0].y, 0.0f, 1e-5);
    EXPECT_EQ(e[1].size, 0.0f);  // level size 2 or less
}

TEST_F(Engine, ColorStoveSparkRisesAndComesDown) {
    CShapeColorStove shape;
    Bind(shape);
    addon.fFadeInTime = 0;
    record.fFoTime = 100;
    Tone(440, 40);
    shape.Update();
    // The ring is static and Animate may turn it, so the angle is read before the spark is placed.
    // Adding 360 before the remainder keeps the direction from going negative.
    const uint16_t spin = CShapeColorStove::Ring().spinAngle;
    shape.Animate(const_cast<ColorStoveElement*>(shape.GetVertexBuffer()), 1);
    const ColorStoveElement& placed = shape.List().front();
    EXPECT_EQ(placed.direction, (spin - placed.noteAngle + 360) % 360);
    const double t0 = services.now;
    const float y0 = AgeAll(shape, t0)[0].y;
    const float y1 = AgeAll(shape, t0 + 300)[0].y;
    EXPECT_GT(y1, y0);  // rising
    // u = 100 * 2/3; flight ends at 0.153 u, f = 100 * 0.0444 * t * 0.004.
    const double end = 100.0 * 0.6666667 * 0.1530612244897959 / (100 * 0.044444446 * 0.004);
    EXPECT_FALSE(AgeAll(shape, t0 + end - 5).empty());
    EXPECT_TRUE(AgeAll(shape, t0 + end + 5).empty());
}

TEST_F(Engine, CosmosRingStaysWithoutPanAndTurnsWithIt) {
    CShapeCosmos shape;
    Bind(shape);
    Tone(440, 40);
    shape.Update();
    ColorStoveElement* e = const_cast<ColorStoveElement*>(shape.GetVertexBuffer());
    // The ring turns once in ten sparks by an amount taken from the pan, so 25 sparks with pan 0
    // leave the angle where it was.
    for (int i = 0; i < 25; ++i) shape.Animate(e, 1);
    EXPECT_EQ(CShapeCosmos::Ring().spinAngle, 3);
    e->pan = 2.0f;  // trunc(-5 * 2) every ten sparks
    for (int i = 0; i < 10; ++i) shape.Animate(e, 1);
    // 3 - 10 is -7, which the unsigned 16-bit angle holds as 65529. The next turn finds it above
    // 360 and starts again at 0.
    EXPECT_EQ(CShapeCosmos::Ring().spinAngle, static_cast<uint16_t>(3 - 10));
    for (int i = 0; i < 10; ++i) shape.Animate(e, 1);
    EXPECT_EQ(CShapeCosmos::Ring().spinAngle, 0);  // past 360 restarts
}

TEST(SpreadGrid, SnapsToMultiplesOfTheStep) {
    EXPECT_FLOAT_EQ(CShapeSpread::SnapToGrid(128, 50), 0.0f);  // m = 0
    // nWidth 50: step 1.05; m = 0.6 snaps to 1.05, m = -0.6 to -1.05.
    EXPECT_FLOAT_EQ(CShapeSpread::SnapToGrid(128 + 77, 50), 1.05f);
    EXPECT_FLOAT_EQ(CShapeSpread::SnapToGrid(128 - 77, 50), -1.05f);
    // 96 % or more: half a step exceeds every |m|, so everything snaps to 0.
    EXPECT_FLOAT_EQ(CShapeSpread::SnapToGrid(256, 96), 0.0f);
    EXPECT_FLOAT_EQ(CShapeSpread::SnapToGrid(0, 100), 0.0f);
    // nWidth 0: the tiny step runs out of the search, |m| itself.
    EXPECT_NEAR(CShapeSpread::SnapToGrid(200, 0), 200 * 0.0078125 - 1, 1e-6);
}

TEST_F(Engine, SpreadScalesOutOverALife) {
    CShapeSpread shape;
    Bind(shape);
    addon.fFadeInTime = 1.0f;
    record.fFoTime = 1.0f;
    Tone(440, 50);
    shape.Update();
    shape.Animate(const_cast<SpreadElement*>(shape.GetVertexBuffer()), 1);
    const float s = shape.GetVertexBuffer()[0].size;
    const double t0 = services.now;
    struct Case {
        int scaleOut;
        double t;
        double factor;
    };
    // A scale of 50 adds the starting size once per 1000 ms: 1 + 1 = 2, then 3 at the end of the
    // life. At -50 the size reaches 0 after 1000 ms and stays there instead of turning negative.
    // Only the low byte of the setting counts, so 306 acts as 50. The times may jump back because
    // none goes past the 2000 ms life.
    const Case cases[] = {{50, 1000, 2.0},  {50, 2000, 3.0}, {-50, 1000, 0.0},
                          {-50, 1500, 0.0}, {0, 700, 1.0},   {256 + 50, 1000, 2.0}};
    for (const Case& c : cases) {
        addon.nScaleOut = c.scaleOut;
        const auto aged = AgeAll(shape, t0 + c.t);
        ASSERT_EQ(aged.size(), 1u);
        EXPECT_NEAR(aged[0].size, s * c.factor, 1e-5) << c.scaleOut << " " << c.t;
    }
}

TEST_F(Engine, SpreadSameFrequencyReusesALivingPlace) {
    CShapeSpread shape;
    Bind(shape);
    addon.nPosition = 1;
    addon.bSameFrequency = 1;
    Tone(440, 50);
    shape.Update();
    const float x0 = shape.GetVertexBuffer()[0].x, y0 = shape.GetVertexBuffer()[0].y;
    // The element has to be on the living list before the second Update, since that is where the
    // place is looked up. A bin one away, 441 for 440, still matches, and the position is taken
    // over exactly.
    shape.Animate(const_cast<SpreadElement*>(shape.GetVertexBuffer()), 1);
    analysis.records[0].bin = 441;
    shape.Update();
    EXPECT_EQ(shape.GetVertexBuffer()[0].x, x0);
    EXPECT_EQ(shape.GetVertexBuffer()[0].y, y0);
}

TEST_F(Engine, MainToneGroupsEveryElementAlone) {
    CShapeAmeba shape;
    Bind(shape);
    Tone(440, 50);
    Tone(660, 50);
    shape.Update();
    auto* e = const_cast<AmebaElement*>(shape.GetVertexBuffer());
    shape.Animate(e, 2);
    // Elements added by one Animate call share a group.
    EXPECT_EQ(shape.List().front().group, shape.List().back().group);
    analysis.mainTone = true;
    analysis.waveLength = 100;
    shape.Update();
    EXPECT_EQ(shape.GetVertexBuffer()[0].wave.size(), 100u);
    // With a main tone each element gets its own group, so the last two on the list, added by this
    // call, must differ. The wave length also follows the analysis then, 100 samples instead of
    // 512.
    shape.Animate(e, 2);
    auto it = shape.List().rbegin();
    const uint8_t last = it->group;
    const uint8_t before = (++it)->group;
    EXPECT_NE(last, before);
}

// Uses the real analyzer and colour library in place of the fake, to follow one peak from its bin
// to the element's colour. The expected colour also goes through MixAddonColor, because its
// rounding can change a byte even at 0 percent. StarGate, whose brightness factor alters the
// colour bytes, is not in the list.
TEST_F(Engine, EveryKindColoursATonePeakWithItsToneColour) {
    CTintara colour;
    CColorAnalyzer analyzer;
    analyzer.SetColorLibrary(&colour);
    analyzer.SetHzPerBin(44100, 44100);  // one hertz a bin, as the shapes are set up here
    const PeakPanRecord peak{440, 60.0f, 0.0f};
    analyzer.SetPeaks(&peak, 1);
    analyzer.Analyze();
    uint8_t r = 0, g = 0, b = 0;
    colour.GetRGB(440.0, &r, &g, &b);
    const Rgb8 tone = MixAddonColor(Rgb8{r, g, b}, 0, 0);
    CShapeOriginal original;
    CShapeAmeba ameba;
    CShapeSonicRadar radar;
    CShapeColorStove stove;
    CShapeCosmos cosmos;
    CShapeSpread spread;
    CShapeLaser laser;
    for (CShape* shape : std::initializer_list<CShape*>{&original, &ameba, &radar, &stove, &cosmos,
                                                        &spread, &laser}) {
        Bind(*shape);
        // Bind has just set the fake analysis, so this must come after it.
        shape->SetColorAnalysis(&analyzer);
        shape->Update();
        ASSERT_EQ(shape->GetElementCount(), 1) << shape->KindName();
        const ShapeElementHeader* e = shape->ElementHeaderAt(0);
        EXPECT_EQ((Rgb8{e->red, e->green, e->blue}), tone) << shape->KindName();
        EXPECT_FLOAT_EQ(e->frequency, 440.0f) << shape->KindName();
    }
}

TEST(ShapeKinds, ByNumberAndByName) {
    // A kind's number is also its index in kShapeKindNames, so the factory and the name table must
    // keep the same order.
    for (int kind = 0; kind < kShapeKindCount; ++kind) {
        auto shape = CreateShapeKind(kind);
        ASSERT_NE(shape, nullptr);
        EXPECT_STREQ(shape->KindName(), kShapeKindNames[kind]);
        EXPECT_EQ(ShapeKindIndex(kShapeKindNames[kind]), kind);
    }
    EXPECT_EQ(CreateShapeKind(8), nullptr);
    EXPECT_EQ(ShapeKindIndex("stargate"), -1);
}

TEST(ShapeKinds, UIFlagsOfAKind) {
    int flags[CShape::kUIFlagCount];
    // The filler 7 tells a flag that was left alone from one that was set to 0 or 1.
    std::fill(std::begin(flags), std::end(flags), 7);
    PresetRecord record;
    record.bImageShape = 1;
    record.eDelayMode = kDelayFlow;
    CShapeOriginal().GetUIFlags(flags, record);
    EXPECT_EQ(flags[8], 1);
    EXPECT_EQ(flags[10], 0);  // images without animation
    EXPECT_EQ(flags[13], 0);
    EXPECT_EQ(flags[14], 1);
    EXPECT_EQ(flags[16], 1);
    EXPECT_EQ(flags[24], 7);  // not written
    EXPECT_EQ(flags[29], 7);
    CShapeLaser().GetUIFlags(flags, record);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[13], 1);
    EXPECT_EQ(flags[16], 0);
}

// Start minus end is 4294967294 here, twice what an int can hold, so such differences need a wider
// type or a clamp. The quads are computed for the flow and stay modes without comparing them; the
// test is that the calls come back and that the one element is still alive.
TEST_F(Engine, WildPresetValuesNeitherCrashNorOverflow) {
    record.nFoStartValue = 2147483647;
    record.nFoEndValue = -2147483647;
    record.nFoSpeed = 2147483647;
    record.fFoTime = 1e30f;
    record.eDelayMode = kDelayFlow;
    record.eFoFlow = kFlowDown;
    addon.nColorHue = -2147483647;
    addon.nColorPercent = 2147483647;
    CShapeOriginal original;
    Bind(original);
    Tone(440, 50);
    original.Update();
    original.ComputeFeedbackQuad();
    record.eDelayMode = kDelayStay;
    original.ComputeFeedbackQuad();
    CShapeAmeba ameba;
    Bind(ameba);
    ameba.Update();
    ameba.Animate(const_cast<AmebaElement*>(ameba.GetVertexBuffer()), 1);
    EXPECT_EQ(AgeAll(ameba, services.now).size(), 1u);
}
