// The display control panel: controls from the generated layout, what its controls, toggles
// and shortcut actions write, the preset refresh with its lock, and the slide.
#include <cmath>

#include "audio/engine/EngineServices.h"
#include "panels/PanelControls.h"
#include "panels/PanelGlobals.h"
#include "panels/tests/PanelTestSupport.h"
#include "visual/preset/PresetServices.h"

using namespace vtn;
using paneltest::PanelTest;
using G = UIControlFrame;

namespace {
class ControlFrameTest : public PanelTest {
protected:
    // The preset and the add-on settings are globals that outlive a test. They go back to their
    // defaults before the base set-up builds the panels; done afterwards, the reset would wipe
    // whatever that set-up had stored in them.
    void SetUp() override {
        g_currentPreset = PresetEntry{};
        g_currentAddonSettings = AddonSettings{};
        PanelTest::SetUp();
    }
    // Calls the panel's static handler directly with a release event, so no mouse is involved.
    // Value and tick are separate because SizeContrast stores the tick where the other sliders
    // store the value.
    void Slide(G::Group g, float value, float tick = 0) {
        YUISliderEventArgs args{&control.slider(g), value, tick};
        G::OnControlEvent(&args, &YUIEVT_SLIDERRELEASE);
    }
    // The preset refresh with every control flag of the shape on.
    void Refresh(const std::string& kind) {
        // The kind has to be in the preset before the refresh, which picks the visible groups by
        // it.
        g_currentPreset.strEqualizer = kind;
        int flags[32];
        std::fill(std::begin(flags), std::end(flags), 1);
        control.OnPresetApplied(flags, &g_currentPreset);
    }
};
}  // namespace

TEST_F(ControlFrameTest, ControlsAreBuiltFromTheGeneratedLayoutAndLocked) {
    for (G::Group g : {G::kShapeSize, G::kSizeContrast, G::kFOTime, G::kZoomFlowSpeed}) {
        const ui::Rect r = ui::GetClientRect(control.slider(g).Handle());
        EXPECT_EQ(r.Width(), 152) << g;
        EXPECT_EQ(control.slider(g).Length(), 152) << g;
    }
    // The window texts are the control names from the layout, so they show that a group number
    // leads to the right control.
    EXPECT_EQ(ui::GetWindowText(control.scrollButton().Handle()), "BottomScrollFrame_Btn");
    EXPECT_EQ(ui::GetWindowText(control.slider(G::kFITime).Handle()), "FITime");
    // Only the fade-in and scale-out groups, full screen and the scroll button stay enabled.
    for (int g = 0; g < G::kGroupCount; ++g) {
        // The Screen group keeps full screen; its rotate button is disabled on its own.
        const bool open = g == G::kFITime || g == G::kFadeSize || g == G::kScreen;
        // The region and the buttons inside it are enabled separately. That is why the Screen
        // region counts as open here while its rotate button is checked as disabled below.
        EXPECT_EQ(control.region(G::Group(g)).IsGroupEnabled(), open) << g;
    }
    EXPECT_TRUE(control.button(G::kFullScreen).IsEnabled());
    EXPECT_FALSE(control.button(G::kRotateScreen).IsEnabled());
    EXPECT_TRUE(control.scrollButton().IsEnabled());
    // The initial values were handed to the panel; ZoomFlow Speed holds 56 at its 50.
    EXPECT_FLOAT_EQ(control.slider(G::kZoomFlowSpeed).Value(), 50.0f);
    // The hearing threshold table depends on the FFT size, so the two globals must agree once the
    // panel has handed over its first values.
    EXPECT_EQ(g_athTable.load(), AthTableFor(g_fftSize.load()));
}

TEST_F(ControlFrameTest, EachSliderWritesItsLiveValueAndStatus) {
    // Whole-number fields drop the fraction towards zero: 120.6 is stored as 120 and -12.9 as -12,
    // not -13. The two times keep theirs, 2.5 and 3.5.
    const struct {
        G::Group group;
        float value;
        int status;
        // A function rather than a value, so that the global is read after the slide and not while
        // the table is being built.
        std::function<double()> live;
        double expected;
    } cases[] = {
        {G::kShapeSize, 120.6f, 10, [] { return g_currentPreset.nShapeSize; }, 120},
        {G::kShapeNumber, 7, 11, [] { return g_currentPreset.nShapeNumber; }, 7},
        {G::kWidth, 33, 14, [] { return g_currentPreset.nWidth; }, 33},
        {G::kHeight, 44, 15, [] { return g_currentPreset.nHeight; }, 44},
        {G::kHMove, -12.9f, 16, [] { return g_currentPreset.nPanningx; }, -12},
        {G::kVMove, 20, 17, [] { return g_currentPreset.nPanningy; }, 20},
        {G::kFOStartRate, 80, 18, [] { return g_currentPreset.nFoStartValue; }, 80},
        {G::kFOTime, 2.5f, 20, [] { return g_currentPreset.fFoTime; }, 2.5},
        {G::kZoomFlowSpeed, 12.7f, 21, [] { return g_currentPreset.nFoSpeed; }, 12},
        {G::kAniShapeSpeed, 40, 22, [] { return g_currentPreset.nShapeChangeSpeed; }, 40},
        {G::kAniResponseSens, 30, 23, [] { return g_currentPreset.nRespSensitivity; }, 30},
        {G::kFITime, 3.5f, 56, [] { return g_currentAddonSettings.fFadeInTime; }, 3.5},
        {G::kFadeSize, -50, 57, [] { return int8_t(g_currentAddonSettings.nScaleOut); }, -50},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so that a count of one proves that a single slide reports a single
        // status.
        host->statusCodes.clear();
        Slide(c.group, c.value);
        EXPECT_DOUBLE_EQ(c.live(), c.expected) << c.group;
        ASSERT_EQ(host->statusCodes.size(), 1u) << c.group;
        EXPECT_EQ(LastStatus(), c.status) << c.group;
    }
    // SizeContrast writes the tick value and picks the contrast table.
    Slide(G::kSizeContrast, 48, 50);
    // The slider stood at 48 with its tick at 50, and the preset gets 50.
    EXPECT_EQ(g_currentPreset.nSizeContrast, 50);
    // The contrast tables are 25 apart: 50 picks index 2, and 75 picks index 3 in the preset
    // refresh test below.
    EXPECT_EQ(g_contrastTable.load(), g_contrastTables[2].data());
    EXPECT_EQ(LastStatus(), 12);
}

TEST_F(ControlFrameTest, ASliderOutsideTheTableChangesNothing) {
    // This slider was never given to the panel, so the handler finds no group for it. It still
    // returns 1, but reports no status.
    YUISliderWnd stranger;
    YUISliderEventArgs args{&stranger, 5, 5};
    EXPECT_EQ(G::OnControlEvent(&args, &YUIEVT_SLIDERRELEASE), 1);
    EXPECT_TRUE(host->statusCodes.empty());
}

TEST_F(ControlFrameTest, PresetRefreshLocksShowsTheGroupsOfTheKindAndDerivesAnimation) {
    // Three shape images turn the animation flag on. The second refresh below leaves bImageShape
    // alone and lowers the count to 1, which turns the flag off again.
    g_currentPreset.bImageShape = 1;
    g_currentPreset.nShapeCnt = 3;
    g_currentPreset.nSizeContrast = 75;
    // A rotation from 0 to 3 is used directly as the button's picture index. The 9 of the second
    // refresh lies outside that range and shows picture 0.
    g_currentPreset.nRotateScr = 2;
    g_currentPreset.nShapeSize = 321;
    Refresh("Spread");
    EXPECT_EQ(g_currentPreset.bAnimateShape, 1);
    EXPECT_EQ(g_responseRangeOn, 0);
    EXPECT_EQ(g_contrastTable.load(), g_contrastTables[3].data());
    EXPECT_FLOAT_EQ(control.slider(G::kShapeSize).Value(), 321.0f);
    EXPECT_EQ(control.button(G::kRotateScreen).Index(), 2);
    EXPECT_TRUE(ui::IsWindowVisible(control.region(G::kFadeSize).Handle()));
    // Visibility of the animation speed follows the kind of shape, not the animation flag: it is
    // hidden here with the flag at 1 and shown for Original with the flag at 0.
    EXPECT_FALSE(ui::IsWindowVisible(control.region(G::kAniShapeSpeed).Handle()));
    EXPECT_TRUE(ui::IsWindowVisible(control.region(G::kFITime).Handle()));
    // The lock: everything but full screen and the scroll button.
    for (int g = 0; g < G::kGroupCount; ++g) {
        // The Screen region stays enabled because full screen lives in it; the button loop below
        // checks what is locked inside.
        if (g != G::kColor && g != G::kScreen) {
            EXPECT_FALSE(control.region(G::Group(g)).IsGroupEnabled()) << g;
        }
    }
    for (int b = 0; b < G::kButtonCount; ++b)
        EXPECT_EQ(control.button(G::Button(b)).IsEnabled(), b == G::kFullScreen) << b;
    // The add-on panel was refreshed and locked too.
    EXPECT_FALSE(addon.button(UIAddonFrame::kSound).IsEnabled());

    // The same panel is refreshed again with another kind, so groups hidden by the first refresh
    // have to come back and the fade-in time has to go.
    g_currentPreset.nShapeCnt = 1;
    g_currentPreset.nRotateScr = 9;
    // Mode 4 is the one the flow toggles set, and it brings up the ZoomFlow Speed group.
    g_currentPreset.eDelayMode = 4;
    Refresh("Original");
    EXPECT_EQ(g_currentPreset.bAnimateShape, 0);
    EXPECT_EQ(control.button(G::kRotateScreen).Index(), 0);
    EXPECT_TRUE(ui::IsWindowVisible(control.region(G::kZoomFlowSpeed).Handle()));
    EXPECT_FALSE(ui::IsWindowVisible(control.region(G::kFITime).Handle()));
    EXPECT_TRUE(ui::IsWindowVisible(control.region(G::kAniShapeSpeed).Handle()));
}

TEST_F(ControlFrameTest, OpacityComesOnWhereTheDisplayCannotRenderAlphaTargets) {
    host->alphaTargets = false;
    // The refresh writes the forced value into the preset itself, so the flag must be cleared
    // again before the second half. Without that the 1 from the first refresh would remain and
    // prove nothing.
    g_currentPreset.bAlphaBlend = 0;
    Refresh("Original");
    EXPECT_EQ(g_currentPreset.bAlphaBlend, 1);
    host->alphaTargets = true;
    g_currentPreset.bAlphaBlend = 0;
    Refresh("Original");
    EXPECT_EQ(g_currentPreset.bAlphaBlend, 0);
}

TEST_F(ControlFrameTest, InvertWorksThroughTheLockWhileTheOtherTogglesRefuse) {
    Refresh("Original");
    g_currentPreset.bInvertColor = 7;  // anything but 1 counts as off
    // The first press takes the 7 as off and stores exactly 1; the second press stores 0. The
    // refresh above has locked the buttons, and invert works all the same.
    EXPECT_EQ(control.DoShortcut(26), 1);
    EXPECT_EQ(g_currentPreset.bInvertColor, 1);
    EXPECT_EQ(LastStatus(), 27);
    control.DoShortcut(26);
    EXPECT_EQ(g_currentPreset.bInvertColor, 0);
    host->statusCodes.clear();
    // Actions 25 to 34 are the toggles. With 26 left out, the locked ones must not report a
    // status.
    for (int action = 25; action <= 34; ++action)
        if (action != 26) control.DoShortcut(action);
    EXPECT_TRUE(host->statusCodes.empty());
    // A refused toggle returns 0, where the zoom and flow toggles below return 1 when they take
    // effect.
    EXPECT_EQ(control.ToggleMixColor(), 0);
}

TEST_F(ControlFrameTest, ZoomAndFlowTogglesFollowTheModeTable) {
    // Unlock the zoom and flow buttons as a visible panel would have them.
    control.region(G::kZoomORFlow).Enable(true);
    g_currentPreset.strEqualizer = "Original";
    struct Step {
        int (UIControlFrame::*toggle)();
        int delayMode;
        int flow;
        int status;
    };
    // The rows form one sequence, each starting from the state the row before left, so their order
    // matters. Mode 2 is zoom in, 3 zoom out, 4 flow and 1 neither. Zooming keeps the flow
    // direction: left, zoom in, zoom in ends in mode 1 with flow 1. From there flow left switches
    // flow on again rather than off. A second press on the active flow direction clears both, as
    // flow right does with 4, 3 and then 1, 0.
    const Step steps[] = {
        {&G::ToggleZoomIn, 2, 0, 30},    {&G::ToggleZoomIn, 1, 0, 30},
        {&G::ToggleFlowLeft, 4, 1, 32},  {&G::ToggleZoomIn, 2, 1, 30},
        {&G::ToggleZoomIn, 1, 1, 30},    {&G::ToggleFlowLeft, 4, 1, 32},
        {&G::ToggleFlowRight, 4, 3, 33}, {&G::ToggleFlowRight, 1, 0, 33},
        {&G::ToggleZoomOut, 3, 0, 31},   {&G::ToggleFlowDown, 4, 4, 35},
        {&G::ToggleZoomOut, 3, 4, 31},   {&G::ToggleZoomOut, 1, 4, 31},
    };
    for (const Step& s : steps) {
        // The inner brackets are needed because a call binds tighter than .* does.
        EXPECT_EQ((control.*s.toggle)(), 1);
        EXPECT_EQ(g_currentPreset.eDelayMode, s.delayMode);
        EXPECT_EQ(g_currentPreset.eFoFlow, s.flow);
        EXPECT_EQ(LastStatus(), s.status);
    }
    // Stay with a flow direction left over: the speed group stays enabled.
    EXPECT_TRUE(control.region(G::kZoomFlowSpeed).IsGroupEnabled());
}

TEST_F(ControlFrameTest, RotationWrapsAndAValueOutsideTheFourCountsAsBase) {
    // The rotate button is disabled after set-up, so it is enabled by hand before the calls.
    control.button(G::kRotateScreen).Enable(true);
    g_currentPreset.nRotateScr = 3;
    control.RotateScreen();
    EXPECT_EQ(g_currentPreset.nRotateScr, 0);
    EXPECT_EQ(LastStatus(), 29);
    // 7 is first taken as 0 and then stepped to 1. Plain wrapping would give (7 + 1) % 4 = 0,
    // which is why this value tells the two apart.
    g_currentPreset.nRotateScr = 7;
    control.RotateScreen();
    EXPECT_EQ(g_currentPreset.nRotateScr, 1);
}

TEST_F(ControlFrameTest, SliderShortcutsStepWithinTheRanges) {
    g_currentPreset.nShapeSize = 500;
    g_currentPreset.nSizeContrast = 100;
    g_currentAddonSettings.nScaleOut = 50;
    g_currentPreset.fFoTime = 1.5f;
    g_currentPreset.nFoSpeed = 10;
    // Hands the values above to the sliders, from which the shortcuts step. It also locks the
    // panel, and these shortcuts still work.
    Refresh("Original");
    // Rows build on one another: action 1 is stopped at the top, 500, so action 2 then gives 499.
    // Contrast steps by 25, from 100 to 75, and the fade-out time by a tenth, from 1.5 to 1.6 and
    // back.
    const struct {
        int action;
        std::function<double()> live;
        double expected;
        int status;
    } cases[] = {
        {1, [] { return g_currentPreset.nShapeSize; }, 500, 10},
        {2, [] { return g_currentPreset.nShapeSize; }, 499, 10},
        {5, [] { return g_currentPreset.nSizeContrast; }, 100, 12},
        {6, [] { return g_currentPreset.nSizeContrast; }, 75, 12},
        {17, [] { return g_currentPreset.fFoTime; }, 1.6, 20},
        {18, [] { return g_currentPreset.fFoTime; }, 1.5, 20},
        {41, [] { return int8_t(g_currentAddonSettings.nScaleOut); }, 50, 57},
    };
    for (const auto& c : cases) {
        host->statusCodes.clear();
        EXPECT_EQ(control.DoShortcut(c.action), 1);
        // The times are floats moved by tenths, which have no exact binary form, hence the small
        // tolerance.
        EXPECT_NEAR(c.live(), c.expected, 1e-5) << c.action;
        // The status is reported even when the value is already at its limit and does not move.
        EXPECT_EQ(LastStatus(), c.status) << c.action;
    }
    // The ZoomFlow Speed slider moves by a tenth: the int changes every tenth press.
    std::vector<int> seen;
    // The slider goes 10.1, 10.2 and so on while the preset stores the whole part: nine presses
    // read 10 and the tenth reads 11. Stepping from the stored int would lose the tenth each time
    // and stay at 10.
    for (int i = 0; i < 10; ++i) {
        control.DoShortcut(23);
        seen.push_back(g_currentPreset.nFoSpeed);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 10), 9);
    EXPECT_EQ(seen.back(), 11);
    // Scale-out at -50 stays signed.
    g_currentAddonSettings.nScaleOut = -50;
    // A fresh refresh is needed, since the slider still holds the 50 of the rows above.
    Refresh("Original");
    control.DoShortcut(42);
    // -50 is the lower limit, so the step down leaves it. The cast reads the byte as signed; taken
    // as unsigned it would be 206.
    EXPECT_EQ(int8_t(g_currentAddonSettings.nScaleOut), -50);
}

TEST_F(ControlFrameTest, AnimationShortcutsNeedAnimatedShapes) {
    Refresh("Original");
    // The test rests on this: with animated shapes the shortcut would be allowed to change the
    // speed.
    ASSERT_EQ(g_currentPreset.bAnimateShape, 0);
    const int before = g_currentPreset.nShapeChangeSpeed;
    control.DoShortcut(19);
    EXPECT_EQ(g_currentPreset.nShapeChangeSpeed, before);
    EXPECT_TRUE(host->statusCodes.empty());
}

TEST_F(ControlFrameTest, ResponseRangeStepsOnTheLogarithmicAxis) {
    // The range moves only with more than one shape image, so two are set here; the last block of
    // this test goes back to one.
    g_currentPreset.nShapeCnt = 2;
    // One press moves a twentieth of the logarithmic axis from 40 to 22050, a factor of about
    // 1.37. Ten presses down therefore end at the geometric mean, the root of 22050 * 40, about
    // 939. From 500 a press down would reach about 365 and is held at the minimum, 480; from 480 a
    // press up would reach about 658 and is held at 500.
    const struct {
        float max, min;
        int action, presses;
        float expectMax, expectMin;
        int status;
    } cases[] = {
        {22050, 40, 35, 1, 22050, 40, 50},  // the top stays
        {22050, 40, 38, 1, 22050, 40, 51},  // the bottom stays
        {22050, 40, 36, 10, 939, 40, 50},   // half way down the axis
        {500, 480, 36, 1, 480, 480, 50},    // never below the minimum
        {500, 480, 37, 1, 500, 500, 51},    // never above the maximum
    };
    for (const auto& c : cases) {
        // Both ends are set anew for each row and both are compared afterwards, since a step at
        // one end must leave the other where it is.
        g_currentPreset.fRespFreqMax = c.max;
        g_currentPreset.fRespFreqMin = c.min;
        for (int i = 0; i < c.presses; ++i) control.DoShortcut(c.action);
        EXPECT_NEAR(g_currentPreset.fRespFreqMax, c.expectMax, 1.0) << c.action;
        EXPECT_NEAR(g_currentPreset.fRespFreqMin, c.expectMin, 1.0) << c.action;
        EXPECT_EQ(LastStatus(), c.status);
    }
    // One shape image: the range does not move.
    g_currentPreset.nShapeCnt = 1;
    g_currentPreset.fRespFreqMax = 1000;
    control.DoShortcut(35);
    EXPECT_FLOAT_EQ(g_currentPreset.fRespFreqMax, 1000);
}

TEST_F(ControlFrameTest, HelpModeTogglesAndUnknownActionsOnlyResetTheNumber) {
    // The starting state is read rather than assumed, and the expected status at the end depends
    // on it: 36 when the display is on again, 37 when it is off.
    const int first = host->scene.osdOn.load();
    control.DoShortcut(100);
    EXPECT_NE(host->scene.osdOn.load(), first);
    control.DoShortcut(100);
    EXPECT_EQ(host->scene.osdOn.load(), first);
    EXPECT_EQ(LastStatus(), first == 1 ? 36 : 37);
    // A typed number is planted first, so that the -1 at the end shows that an unknown action
    // threw it away.
    visual::StatusValues v;
    v.typedPresetNumber = 12;
    host->scene.SetStatusValues(v);
    host->statusCodes.clear();
    // Unknown actions still return 1, so the result does not tell them from known ones; the empty
    // status list does.
    for (int action : {0, 43, 99, 101}) EXPECT_EQ(control.DoShortcut(action), 1);
    EXPECT_TRUE(host->statusCodes.empty());
    EXPECT_EQ(host->scene.GetStatusValues().typedPresetNumber, -1);
}

TEST_F(ControlFrameTest, TheScrollButtonSlidesThePanelOpenAndClosed) {
    const int x = control.ClosedX();
    // Puts the panel at its closed place first, because the positions below are measured from
    // there.
    ui::MoveWindow(control.Handle(), x, G::kTop, control.ComposedImage().Width(),
                   control.ComposedImage().Height(), false);
    YUIPointEventArgs press{&control.scrollButton(), 1, 1};
    G::OnControlEvent(&press, &YUIEVT_BTNDOWN);
    // The whole slide of 346 pixels has finished when the handler returns, so the position can be
    // checked straight away.
    EXPECT_EQ(panels::RectInParent(control).left, x + 346);
    EXPECT_EQ(control.slideOffset(), 346);
    // Only the panel's own bit is compared, as the state word may carry other bits as well.
    EXPECT_EQ(host->scene.controlPanelState.load() & kOpenControl, kOpenControl);
    EXPECT_EQ(control.scrollButton().Index(), 1);
    G::OnControlEvent(&press, &YUIEVT_BTNDOWN);
    EXPECT_EQ(panels::RectInParent(control).left, x);
    EXPECT_EQ(control.slideOffset(), 0);
    EXPECT_EQ(host->scene.controlPanelState.load() & kOpenControl, 0);
    EXPECT_EQ(control.scrollButton().Index(), 0);
}
