/*
 * Draws whole frames through CSceneComposer on a software-readable device and checks the pixels,
 * the overlay lines and the number of presents. The Composer fixture builds one 32 x 32 view with
 * a red previous shape and a blue current one, so a pixel's colour tells which picture reached the
 * screen. A test changes the shared SceneState or the preset records, renders, and then reads the
 * back buffer or what the recording font collected. Time comes from the fake services, so a
 * crossfade can be put at an exact moment. The last tests also cover the adapters through which
 * the engine and the shapes reach the scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx/tests/GfxTestUtil.h"
#include "visual/EngineBridge.h"
#include "visual/SceneComposer.h"
#include "visual/d3d/TextureCache.h"
#include "visual/d3d/YDXEnum.h"
#include "visual/shapes/tests/FakeShapeInputs.h"

using namespace vtn::visual;
namespace gfx = vtn::gfx;

namespace {

constexpr int kSize = 32;

// A kind that fills its target with one colour and counts its calls.
class SolidShape : public CShape {
public:
    explicit SolidShape(uint32_t colour) : m_colour(colour) {}
    int* GetUIFlags(int* flags, const PresetRecord&) override { return flags; }
    void Update() override {}
    const char* KindName() const override { return "Solid"; }
    const ShapeElementHeader* ElementHeaderAt(int) const override { return nullptr; }
    float ElementSizeAt(int) const override { return 0; }
    // Keeps the device without owning it. Calling this again with another device moves the shape
    // there, as the test with the larger view does.
    bool CreateDeviceObjects(gfx::Device* d) override {
        m_device = d;
        return true;
    }
    void ReleaseDeviceObjects() override {}
    // Clearing the whole current render target makes each pixel of the shape's picture known. The
    // count shows whether the composer drew the shape at all, even when the pixels would not tell.
    bool Render() override {
        ++renders;
        return gfx::Succeeded(m_device->Clear(0, nullptr, gfx::kClearTarget, m_colour, 1.0f, 0));
    }
    void OnTransitionEnd() override { ++transitionEnds; }
    int renders = 0;
    int transitionEnds = 0;

private:
    uint32_t m_colour;
};

// Records each text instead of drawing it, so texts leave no pixels in the back buffer, and tests
// can check place, colour and drawing order exactly.
class RecordingFont : public OverlayFont {
public:
    struct Line {
        float x, y;
        uint32_t colour;
        std::string text;
    };
    void DrawText(gfx::Device&, float x, float y, uint32_t colour,
                  const std::string& text) override {
        lines.push_back({x, y, colour, text});
    }
    // Grows over all frames until a test clears it.
    std::vector<Line> lines;
};

// A window of a fixed client size that the device presents into.
class SizedWindow : public gfx::PresentWindow {
public:
    explicit SizedWindow(uint32_t size) : m_size(size) {}
    uint32_t ClientWidth() const override { return m_size; }
    uint32_t ClientHeight() const override { return m_size; }
    // The image itself is dropped; tests read pixels from the device. The count tells a frame that
    // was shown from one that was merely drawn.
    void ShowImage(const uint32_t*, uint32_t, uint32_t) override { ++presents; }
    int presents = 0;

private:
    uint32_t m_size;
};

// A view device of a window of `size` pixels.
struct ViewDevice {
    // Replaces the list of screens with one made-up 1024 x 768 screen, so the result does not
    // depend on the machine's monitors. If enumeration or creation fails, device stays null and
    // the user of the struct has to check it.
    explicit ViewDevice(uint32_t size) : window(size) {
        gfx::SetScreens({gfx::Screen{"test", 0, 0, 1024, 768, 60, {}}});
        if (enumeration.Enumerate(true) && holder.Create(&enumeration, &window, true, 0) == 1) {
            device = holder.GetDevice();
        }
    }
    // The window and the enumeration are declared before the holder, which is given their
    // addresses. Members are destroyed in reverse order, so both outlive it.
    SizedWindow window;
    YDXEnum enumeration;
    YDXDevice holder;
    gfx::Device* device{};
};

// Shared setup: the scene points at the shapes, records and font held here, and a test may change
// any of them between frames. It starts with no crossfade, no voice information and a transition
// time of two seconds.
class Composer : public ::testing::Test {
protected:
    Composer() : view(kSize), previous(0xFFFF0000), current(0xFF0000FF) {
        device = view.device;
        // A constructor cannot end a test, so a failed device leaves the scene unfilled. That is
        // why each test begins by asserting the device.
        if (!device) return;
        EXPECT_TRUE(CreateViewResources(&view.holder, kSize, kSize, scene.views[0]));
        scene.viewWindowWidth[0] = scene.viewWindowHeight[0] = kSize;
        previous.CreateDeviceObjects(device);
        current.CreateDeviceObjects(device);
        scene.previousShapes[0] = &previous;
        scene.currentShapes[0] = &current;
        scene.currentPreset = &live;
        scene.currentAddon = &liveAddon;
        scene.previousPreset = &old;
        scene.previousAddon = &oldAddon;
        scene.font = &font;
        scene.outputCount = 1;
        scene.transitionActive = 0;
        scene.voiceStatsOn = 0;
        // Notes the requested delay instead of starting a timer, so nothing is recovered unless
        // the test does it.
        scene.scheduleDisplayRecovery = [this](int ms) { recoveries.push_back(ms); };
        live.fTransitionTime = 2.0f;
    }

    // Pixels are stored row by row, so the centre is row 16, column 16: 16 * 32 + 16 = 528.
    uint32_t Centre() { return gfx::test::ReadBack(*device)[kSize / 2 * kSize + kSize / 2]; }

    ViewDevice view;
    gfx::Device* device{};
    test::FakeServices services;
    SceneState scene;
    SolidShape previous, current;
    PresetRecord live, old;
    AddonSettings liveAddon, oldAddon;
    RecordingFont font;
    std::vector<int> recoveries;
};

}  // namespace

TEST_F(Composer, CrossfadeMixesTheTwoPictures) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    struct Case {
        double elapsedMs;
        uint32_t expected;
    };
    // With a transition of 2 s, 1000 ms gives a factor of 0.5 and so an alpha of 127. Blue over
    // red then gives about 128 red and 127 blue, hence the tolerance of 3. At exactly 2000 ms the
    // new picture has full weight but the crossfade still counts as running; it ends when the time
    // is exceeded.
    const Case cases[] = {{0, 0xFFFF0000}, {1000, 0xFF800080}, {2000, 0xFF0000FF}};
    for (const Case& c : cases) {
        scene.transitionActive = 1;
        scene.transitionStartMs = services.now - c.elapsedMs;
        EXPECT_EQ(composer.RenderFrame(), 1);
        EXPECT_TRUE(gfx::test::ColourNear(Centre(), c.expected, 3)) << c.elapsedMs;
        EXPECT_EQ(scene.transitionActive.load(), 1);
    }
    EXPECT_EQ(previous.transitionEnds, 0);
}

TEST_F(Composer, AnOverrunCrossfadeEndsWithTheNewPresetAlone) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    scene.transitionActive = 1;
    // 5000 ms is past the 2000 ms of the transition. This frame still draws the previous shape
    // once, then clears the flag and tells that shape the transition is over.
    scene.transitionStartMs = services.now - 5000;
    composer.RenderFrame();
    EXPECT_TRUE(gfx::test::ColourNear(Centre(), 0xFF0000FF));
    EXPECT_EQ(scene.transitionActive.load(), 0);
    EXPECT_EQ(previous.transitionEnds, 1);
    composer.RenderFrame();
    EXPECT_EQ(previous.renders, 1);  // no longer drawn
}

TEST_F(Composer, NoTransitionTimeShowsOnlyTheNewPreset) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    live.fTransitionTime = 0;
    scene.transitionActive = 1;
    scene.transitionStartMs = services.now;
    composer.RenderFrame();
    EXPECT_TRUE(gfx::test::ColourNear(Centre(), 0xFF0000FF));
    EXPECT_EQ(scene.transitionActive.load(), 0);
    // With no transition time the flag is cleared as well, but the previous shape gets no end
    // call, unlike after an overrun.
    EXPECT_EQ(previous.transitionEnds, 0);
}

TEST_F(Composer, InvertColourShowsTheComplement) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    live.bInvertColor = 1;
    composer.RenderFrame();
    // Each colour channel is turned into 255 minus itself while alpha stays: blue 0000FF becomes
    // yellow FFFF00.
    EXPECT_TRUE(gfx::test::ColourNear(Centre(), 0xFFFFFF00));
}

TEST_F(Composer, StatusTextNeedsTheOsdExceptForHelpRangeAndInputNotices) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    live.nShapeSize = 45;
    scene.statusCode = 10;
    composer.RenderFrame();
    EXPECT_TRUE(font.lines.empty());
    scene.osdOn = 1;
    composer.RenderFrame();
    ASSERT_EQ(font.lines.size(), 1u);
    EXPECT_EQ(font.lines[0].text, "ShapeSize : 45%");
    EXPECT_EQ(font.lines[0].x, 10);
    EXPECT_EQ(font.lines[0].colour, 0xFF00FFDEu);
    font.lines.clear();
    scene.osdOn = 0;
    StatusValues values;
    values.recordedInput = "Mic";
    scene.SetStatusValues(values);
    // These codes show their text even with the on-screen display off. Five frames give five
    // lines, so each code adds exactly one; the line at index 1 is the frequency range of code 52.
    for (int code : {37, 52, kInputNotChangedStatus, kInputChangedStatus, kInputKeptStatus}) {
        scene.statusCode = code;
        composer.RenderFrame();
    }
    ASSERT_EQ(font.lines.size(), 5u);
    EXPECT_EQ(font.lines[0].text, "Help Mode Off");
    EXPECT_EQ(font.lines[2].text, "Input could not be changed");
    EXPECT_EQ(font.lines[3].text, "Recording from Mic");
    EXPECT_EQ(font.lines[4].text, "Still recording from Mic");
}

// The status text and the typed preset number go below the voice information while it shows,
// and to the top corner while it is hidden.
TEST_F(Composer, StatusTextKeepsClearOfTheVoiceInformation) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    StatusValues values;
    values.typedPresetNumber = 7;
    scene.SetStatusValues(values);
    scene.statusCode = kInputNotChangedStatus;
    for (int shown : {1, 0}) {
        font.lines.clear();
        scene.voiceStatsOn = shown;
        composer.RenderFrame();
        // Stays at -1 if no voice line was drawn, which the hidden case below relies on. Grey
        // marks the letters of the voice information, and the other colour marks the status texts.
        float lastVoiceLine = -1;
        std::vector<RecordingFont::Line> status;
        for (const auto& l : font.lines) {
            if (l.colour == 0xFFA0A0A0) lastVoiceLine = std::max(lastVoiceLine, l.y);
            if (l.colour == 0xFF00FFDE) status.push_back(l);
        }
        ASSERT_EQ(status.size(), 2u) << shown;
        EXPECT_EQ(status[0].text, "Input Preset Number - 7");
        EXPECT_EQ(status[1].text, "Input could not be changed");
        for (const auto& l : status) {
            if (shown == 1) {
                // A line of the font is 13 pixels high, its rim one more.
                EXPECT_GE(l.y, lastVoiceLine + 14) << l.text;
            } else {
                EXPECT_EQ(lastVoiceLine, -1);
                EXPECT_EQ(l.y, 10) << l.text;
            }
        }
    }
}

TEST_F(Composer, MovedPictureLabelsFollowThePanningPoint) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    scene.osdOn = 1;
    scene.statusCode = 16;
    live.nPanningx = 50;
    composer.RenderFrame();
    ASSERT_EQ(font.lines.size(), 1u);
    // The centre is measured on 31, the last pixel index. Panning 50 moves it from the middle to
    // the right edge, so x is 31 + 5 = 36, while y stays at half, 15.5 + 5 = 20.5.
    EXPECT_FLOAT_EQ(font.lines[0].x, 31 * 2.0f / 2.0f + 5.0f);
    EXPECT_FLOAT_EQ(font.lines[0].y, 31 * 1.0f / 2.0f + 5.0f);
}

TEST_F(Composer, VoiceInformationDrawsItsLinesAndSwatch) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    scene.voiceStatsOn = 1;
    scene.voiceInfo = [] { return VoiceInfo{110, 880, 220, 200, 100, 50}; };
    // A view large enough to hold the swatch at (14, 24)-(38, 48).
    ViewDevice big(64);
    ASSERT_TRUE(big.device);
    gfx::Device* d = big.device;
    // View resources and shapes belong to a device, so the view and the current shape are set up
    // again on the larger one. The previous shape can stay behind, because no transition is
    // running and it is not drawn.
    ASSERT_TRUE(CreateViewResources(&big.holder, 64, 64, scene.views[0]));
    scene.viewWindowWidth[0] = scene.viewWindowHeight[0] = 64;
    current.CreateDeviceObjects(d);
    composer.RenderFrame();
    // Each line in grey at its place, over a black rim one pixel around it in every direction.
    std::vector<RecordingFont::Line> grey;
    for (const auto& l : font.lines)
        if (l.colour == 0xFFA0A0A0) grey.push_back(l);
    ASSERT_EQ(grey.size(), 3u);
    EXPECT_EQ(grey[1].text, "Average Pitch : 220Hz(5A)");
    EXPECT_EQ(grey[2].y, 36);
    // Three lines of nine draws each: eight black copies for the rim, then the grey letters.
    ASSERT_EQ(font.lines.size(), 27u);
    for (size_t line = 0; line < 3; ++line) {
        std::set<std::pair<int, int>> rim;
        for (size_t k = line * 9; k < line * 9 + 8; ++k) {
            const auto& l = font.lines[k];
            EXPECT_EQ(l.colour, 0xFF000000u);
            EXPECT_EQ(l.text, grey[line].text);
            // The set keeps distinct offsets, so a size of eight proves that no direction is drawn
            // twice or left out.
            rim.insert(
                {static_cast<int>(l.x - grey[line].x), static_cast<int>(l.y - grey[line].y)});
        }
        EXPECT_EQ(rim.size(), 8u);
        EXPECT_EQ(font.lines[line * 9 + 8].colour, 0xFFA0A0A0u);  // the letters come last
    }
    const auto pixels = gfx::test::ReadBack(*d);
    // (26, 36) is the middle of the swatch, and C86432 is the average colour 200, 100, 50 in
    // hexadecimal.
    EXPECT_TRUE(gfx::test::ColourNear(pixels[36 * 64 + 26], 0xFFC86432));
}

TEST_F(Composer, RangeBarDrawsItsOutlineAndLabels) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    live.fRespFreqMin = 100;
    live.fRespFreqMax = 4000;
    scene.multiShapeImages = 1;
    // Together with multiShapeImages this panel state brings up the range bar; the status display
    // is not needed for it.
    scene.controlPanelState = 6;
    HandleRect shownMax;
    // The composer reports the handle rectangles through this callback. Their left edge is fixed
    // at 361, even though this view is just 32 pixels wide.
    scene.handlesChanged = [&](const HandleRect& max, const HandleRect&) { shownMax = max; };
    composer.RenderFrame();
    ASSERT_EQ(font.lines.size(), 2u);
    EXPECT_EQ(font.lines[0].text, "4.0k");
    EXPECT_EQ(font.lines[1].text, "100");
    EXPECT_EQ(shownMax.left, 361);
    // The outline's top edge lies on the row of the upper frequency.
    const int y = static_cast<int>(ResponseRangeBar::FrequencyToY(4000, kSize));
    const auto pixels = gfx::test::ReadBack(*device);
    EXPECT_TRUE(gfx::test::ColourNear(pixels[y * kSize + 4], 0xFF325CB2, 8) ||
                gfx::test::ColourNear(pixels[(y + 1) * kSize + 4], 0xFF325CB2, 8));
    // Hidden in full screen.
    font.lines.clear();
    scene.displayMode = 8;
    composer.RenderFrame();
    EXPECT_TRUE(font.lines.empty());
}

TEST_F(Composer, ALostDeviceAsksForRecoveryOnce) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    // The second frame still finds the device lost, but deviceLost is already set and holds back
    // another request. Each request asks for a delay of 100 ms.
    device->SimulateDeviceLoss(false);
    composer.RenderFrame();
    composer.RenderFrame();
    EXPECT_EQ(scene.deviceLost.load(), 1);
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0], 100);
    // After the recovery has run, a new loss asks again.
    scene.deviceLost = 0;
    composer.RenderFrame();
    EXPECT_EQ(recoveries.size(), 2u);
}

// A device that renders only into targets without alpha gets such targets, and draws the same
// picture into them.
TEST_F(Composer, TargetsTakeTheFormatTheDeviceRendersInto) {
    ASSERT_TRUE(device);
    live.nBgRed = 0x20;
    // The fixture gives the shapes no preset record, so a test that expects a background colour
    // hands it over itself.
    current.SetPresetRecord(&live);
    for (const gfx::Format format : {gfx::Format::X8R8G8B8, gfx::Format::A8R8G8B8}) {
        // Called on a view that already has resources; the targets are replaced by ones of the
        // requested format.
        ASSERT_TRUE(CreateViewResources(&view.holder, kSize, kSize, scene.views[0], format));
        for (const YDXTexture* target :
             {&scene.views[0].currentTarget, &scene.views[0].previousTarget})
            EXPECT_EQ(target->Get()->GetFormat(), format);
        CSceneComposer composer(scene);
        EXPECT_EQ(composer.RenderIdleFrame(), 1);
        EXPECT_TRUE(gfx::test::ColourNear(Centre(), 0xFF200000)) << static_cast<int>(format);
    }
}

// The back buffer is cleared unless the picture covers it both ways: a view wider but shorter
// than the buffer, or narrower but taller, leaves a band that an earlier frame would show.
TEST_F(Composer, TheBackBufferIsClearedWhereThePictureDoesNotReach) {
    ASSERT_TRUE(device);
    live.nBgRed = 0x20;
    current.SetPresetRecord(&live);
    // On the 32 x 32 buffer the first view is 64 x 16 and leaves (16, 24) below it free. The
    // second is 16 x 64 and leaves (24, 16) to its right free. Testing one dimension alone would
    // miss one of them.
    const struct {
        float width, height;
        int x, y;  // a pixel the picture does not reach
    } cases[] = {{2 * kSize, kSize / 2, kSize / 2, kSize * 3 / 4},
                 {kSize / 2, 2 * kSize, kSize * 3 / 4, kSize / 2}};
    for (const auto& c : cases) {
        scene.viewWindowWidth[0] = c.width;
        scene.viewWindowHeight[0] = c.height;
        // Green stands for what an earlier frame left behind. A free pixel that is still green
        // means the clear was skipped.
        ASSERT_TRUE(
            gfx::Succeeded(device->Clear(0, nullptr, gfx::kClearTarget, 0xFF00FF00, 1.0f, 0)));
        CSceneComposer composer(scene);
        EXPECT_EQ(composer.RenderIdleFrame(), 1);
        const std::vector<uint32_t> pixels = gfx::test::ReadBack(*device);
        EXPECT_TRUE(gfx::test::ColourNear(pixels[c.y * kSize + c.x], 0xFF000000))
            << c.width << " x " << c.height << ": " << std::hex << pixels[c.y * kSize + c.x];
        // Pixel (1, 1) lies inside both pictures, which shows that the clear did not wipe the
        // picture itself.
        EXPECT_TRUE(gfx::test::ColourNear(pixels[1 * kSize + 1], 0xFF200000))
            << c.width << " x " << c.height;
    }
}

TEST_F(Composer, IdleFrameDrawsBackgroundsOnly) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    // Switched on to show that an idle frame leaves out the voice information as well as the
    // shape: neither counter may move.
    scene.voiceStatsOn = 1;
    int voiceCalls = 0;
    scene.voiceInfo = [&] {
        ++voiceCalls;
        return VoiceInfo{};
    };
    live.nBgRed = 0x20;
    current.SetPresetRecord(&live);
    EXPECT_EQ(composer.RenderIdleFrame(), 1);
    EXPECT_EQ(current.renders, 0);
    EXPECT_EQ(voiceCalls, 0);
    EXPECT_TRUE(gfx::test::ColourNear(Centre(), 0xFF200000));
    // With no view to draw, the idle frame still reports success.
    scene.outputCount = 0;
    EXPECT_EQ(composer.RenderIdleFrame(), 1);
}

// The start draws trial frames of another shape to ready the renderer: nothing of them is shown
// or kept, and the frames after are drawn as they would have been.
TEST_F(Composer, TrialFramesLeaveThePicturesAndTheFramesAfterAsTheyWere) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    current.SetPresetRecord(&live);
    std::shared_ptr<gfx::Surface> target;
    ASSERT_TRUE(scene.views[0].currentTarget.Get());
    // The composer draws into this target before the back buffer. Both are compared later, because
    // a trial frame could leave traces in either.
    scene.views[0].currentTarget.Get()->GetSurfaceLevel(0, &target);
    EXPECT_EQ(composer.RenderFrame(), 1);
    const std::vector<uint32_t> shown = gfx::test::ReadBack(*device);
    const std::vector<uint32_t> drawn = gfx::test::ReadPixels(*device, target);
    const int presents = view.window.presents;

    SolidShape trial(0xFF00FF00);
    trial.CreateDeviceObjects(device);
    trial.SetPresetRecord(&live);
    // Another shape and inverted colours make the trial frames differ clearly from the earlier
    // ones, so anything that leaks through changes the compared pixels.
    scene.currentShapes[0] = &trial;
    live.bInvertColor = 1;
    device->BeginTrial();
    composer.RenderIdleFrame();
    composer.RenderFrame();
    device->EndTrial();
    // The scene is put back before the comparison; the frame drawn after the trial must come from
    // the same state as the first one.
    live.bInvertColor = 0;
    scene.currentShapes[0] = &current;
    // Two trial frames were drawn, but the idle one does not render shapes. The count also proves
    // that the trial really ran the shape.
    EXPECT_EQ(trial.renders, 1);
    EXPECT_EQ(view.window.presents, presents) << "a trial frame was shown";
    EXPECT_EQ(gfx::test::ReadBack(*device), shown);
    EXPECT_EQ(gfx::test::ReadPixels(*device, target), drawn);

    EXPECT_EQ(composer.RenderFrame(), 1);
    EXPECT_EQ(view.window.presents, presents + 1);
    EXPECT_EQ(gfx::test::ReadBack(*device), shown);
}

TEST_F(Composer, AnUnchangedIdleFrameIsNotPresentedAgain) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    live.nBgRed = 0x20;
    current.SetPresetRecord(&live);
    // The crossfade case below brings in the previous shape, which needs a record too.
    previous.SetPresetRecord(&old);
    composer.RenderIdleFrame();
    ASSERT_EQ(view.window.presents, 1);
    struct Case {
        const char* what;
        std::function<void()> change;
        int presents;  // of two idle frames after the change
    };
    // The changes are not undone and build on each other, so "nothing" has to come first and each
    // later case must differ from the state before it. A plain change costs one present: the first
    // idle frame shows it and the second finds nothing new. With an analysed frame between there
    // are two, that frame's own present and the idle frame that replaces its picture. During a
    // crossfade both idle frames are expected to be presented.
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"background colour", [&] { live.nBgRed = 0x40; }, 1},
        {"background image", [&] { live.aStrBg[0] = "sky.bmp"; }, 1},
        {"window exposed", [&] { view.window.exposures.fetch_add(1); }, 1},
        {"status code", [&] { scene.statusCode = 37; }, 1},
        {"on-screen display", [&] { scene.osdOn = 1; }, 1},
        {"colours inverted", [&] { live.bInvertColor = 1; }, 1},
        {"typed preset number",
         [&] {
             StatusValues values;
             values.typedPresetNumber = 7;
             scene.SetStatusValues(values);
         },
         1},
        {"analysed frame between", [&] { composer.RenderFrame(); }, 2},
        {"forgotten", [&] { composer.ForgetPresentedFrame(); }, 1},
        {"crossfade", [&] { scene.transitionActive = 1; }, 2},
    };
    for (const Case& c : cases) {
        const int before = view.window.presents;
        c.change();
        composer.RenderIdleFrame();
        composer.RenderIdleFrame();
        EXPECT_EQ(view.window.presents - before, c.presents) << c.what;
        // The one change that is taken back, so that a running crossfade does not affect a later
        // case.
        scene.transitionActive = 0;
    }
}

TEST_F(Composer, TheEngineDrivesShapesAndComposerThroughTheScene) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    ComposerEngineScene engineScene(scene, composer);
    // The fixture fills view 0 alone; a view without a shape gives null, which the caller has to
    // expect.
    EXPECT_EQ(engineScene.PreviousShape(1), nullptr);
    ASSERT_NE(engineScene.CurrentShape(0), nullptr);
    // The settings handed to the engine are gathered from two records: shape number and mixing
    // from the preset, the rest from the addon settings. The differing numbers 40, 3, 50 and 2
    // would expose swapped fields.
    live.nShapeNumber = 40;
    live.bMixShape = 1;
    liveAddon.bMainTone = 1;
    liveAddon.nMainAxisNumber = 3;
    liveAddon.nTotalShapeNumber = 50;
    liveAddon.nAxisInternalNumber = 2;
    liveAddon.nWaveMode = 1;
    const auto s = engineScene.CurrentSettings();
    EXPECT_EQ(s.shapeNumber, 40);
    EXPECT_EQ(s.mixShape, 1);
    EXPECT_EQ(s.mainTone, 1);
    EXPECT_EQ(s.mainAxisNumber, 3);
    EXPECT_EQ(s.totalShapeNumber, 50);
    EXPECT_EQ(s.axisInternalNumber, 2);
    EXPECT_EQ(s.waveMode, 1);
    engineScene.RenderFrame();
    EXPECT_EQ(current.renders, 1);
    EXPECT_TRUE(gfx::test::ColourNear(Centre(), 0xFF0000FF));
    engineScene.RenderIdleFrame();
    EXPECT_EQ(current.renders, 1);
}

TEST(AppShapeServices, ReadTheShellSettingsAndTheEngine) {
    CAnalysisEngine engine;
    SceneState scene;
    AddonSettings addon;
    addon.nColorHue = 33;
    scene.currentAddon = &addon;
    TextureCache textures;
    AppShapeServices services(engine, scene, textures);
    // The FFT size and the audio source are process-wide globals. The services read them at each
    // call, so the change of source below shows without building the services again.
    g_fftSize = 1024;
    g_audioSourceState = kSourceMidiIn;
    EXPECT_EQ(services.FftSize(), 1024);
    EXPECT_TRUE(services.MidiInputActive());
    g_audioSourceState = kSourceMicIn;
    EXPECT_FALSE(services.MidiInputActive());
    EXPECT_EQ(services.LiveAddon().nColorHue, 33);
    EXPECT_EQ(services.LeftSamples(), engine.leftSamples());
    // An image that cannot be found gives an empty texture rather than a failure.
    EXPECT_FALSE(services.FindViewTexture("none.bmp", 0).texture);
    const double t0 = services.NowMs();
    EXPECT_GE(services.NowMs(), t0);
    services.SetBackgroundOption("MULTY");
    EXPECT_EQ(services.BackgroundOption(), "MULTY");
    // Later tests in the same process share this global, so it is set back to 2048.
    g_fftSize = 2048;
}

TEST_F(Composer, TypedPresetNumberIsShownAboveTheStatus) {
    ASSERT_TRUE(device);
    CSceneComposer composer(scene);
    StatusValues values;
    values.typedPresetNumber = 12;
    values.fftSize = 1024;
    scene.SetStatusValues(values);
    scene.osdOn = 1;
    scene.statusCode = 49;
    composer.RenderFrame();
    ASSERT_EQ(font.lines.size(), 2u);
    // The typed number is drawn before the status text and as a line of its own, so neither
    // replaces the other.
    EXPECT_EQ(font.lines[0].text, "Input Preset Number - 12");
    EXPECT_EQ(font.lines[1].text, "FFT Resoltion - 1024");
}
