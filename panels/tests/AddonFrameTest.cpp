// The add-on panel: option actions, buttons, colour mapping, wave modes with the shape list,
// the refresh by shape kind with its lock, and the attach place.
#include <string>

#include "panels/PanelControls.h"
#include "panels/PanelSkin.h"
#include "panels/tests/PanelTestSupport.h"
#include "visual/preset/PresetServices.h"

using namespace vtn;
using A = UIAddonFrame;

namespace {
// The panel works on the global preset and add-on settings, so each test starts by putting both
// back to their defaults.
class AddonFrameTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        // Reset ahead of the base set-up, so that whatever it builds already finds the defaults.
        g_currentPreset = PresetEntry{};
        g_currentAddonSettings = AddonSettings{};
        PanelTest::SetUp();
    }
    // Hands the panel's static handler a button-down event with the button as its sender, so no
    // window message or real mouse is involved.
    void Press(A::Button b) {
        YUIPointEventArgs args{&addon.button(b), 1, 1};
        A::OnControlEvent(&args, &YUIEVT_BTNDOWN);
    }
    // Writing through this changes only the settings. The controls follow once EnableForShape is
    // called.
    AddonSettings& S() { return g_currentAddonSettings; }
};
}  // namespace

TEST_F(AddonFrameTest, OptionActionsWriteTheValuesAndStatus) {
    // The rows run in order on one panel and build on each other: kind 2 takes the axis number to
    // 51 and kind 3 brings it back to 50, and 12 and 13 do the same the other way round with the
    // colour percentage. For kind 10 the slider's 51 degrees are 51 / 360 = 14.17 hundredths of
    // the circle, stored as 14.
    const struct {
        int kind;
        std::function<int()> value;
        int expected;
        int status;
    } cases[] = {
        {1, [] { return g_currentAddonSettings.bMainTone; }, 1, 58},
        {2, [] { return g_currentAddonSettings.nMainAxisNumber; }, 51, 59},
        {3, [] { return g_currentAddonSettings.nMainAxisNumber; }, 50, 59},
        {4, [] { return g_currentAddonSettings.nTotalShapeNumber; }, 51, 60},
        {7, [] { return g_currentAddonSettings.nAxisInternalNumber; }, 49, 61},
        {8, [] { return g_currentAddonSettings.bSameFrequency; }, 1, 62},
        {10, [] { return g_currentAddonSettings.nColorHue; }, 14, 64},  // 51 degrees
        {12, [] { return g_currentAddonSettings.nColorPercent; }, 49, 65},
        {13, [] { return g_currentAddonSettings.nColorPercent; }, 50, 65},
        {14, [] { return g_currentAddonSettings.bSizeFreeze; }, 1, 66},
        {16, [] { return g_currentAddonSettings.bFillInside; }, 1, 68},
        {17, [] { return g_currentAddonSettings.bSmoothLine; }, 1, 69},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the status checked below can only come from this action.
        host->statusCodes.clear();
        EXPECT_EQ(addon.ApplyOption(c.kind), 1);
        EXPECT_EQ(c.value(), c.expected) << c.kind;
        EXPECT_EQ(LastStatus(), c.status) << c.kind;
    }
    EXPECT_EQ(addon.button(A::kMainTone).Index(), 1);
    // Kinds just outside 1 to 17 also return 1, so the result does not tell a known kind from an
    // unknown one. Only the missing status shows that nothing was reported.
    host->statusCodes.clear();
    EXPECT_EQ(addon.ApplyOption(0), 1);
    EXPECT_EQ(addon.ApplyOption(18), 1);
    EXPECT_TRUE(host->statusCodes.empty());
}

TEST_F(AddonFrameTest, PositionCyclesAndOnlyTheSelectedButtonLights) {
    // Starting at the last position makes the first step the wrap to 0.
    S().nPosition = 2;
    for (int expected : {0, 1, 2}) {
        addon.ApplyOption(9);
        EXPECT_EQ(S().nPosition, expected);
        // The position is the button's distance from kSound, so the three must stay next to each
        // other in the enum, in this order.
        for (A::Button b : {A::kSound, A::kRandom, A::kGrid})
            EXPECT_EQ(addon.button(b).Index(), b - A::kSound == expected ? 1 : 0);
    }
    // A press selects its own position directly: from 2 it goes to 1, where a cycling step would
    // give 0.
    Press(A::kRandom);
    EXPECT_EQ(S().nPosition, 1);
    EXPECT_EQ(LastStatus(), 63);
}

// Checks both directions: 180 degrees is stored as 180 / 360 * 100 = 50, and a stored 25 comes
// back as 90 degrees.
TEST_F(AddonFrameTest, HueDegreesMapToHundredthsOfTheCircle) {
    for (auto [degrees, hue] : {std::pair{180.0f, 50}, std::pair{360.0f, 100}}) {
        YUISliderEventArgs args{&addon.colour1(), degrees, 0};
        // The hue is taken from the slider's release event, which carries the value in degrees.
        A::OnControlEvent(&args, &YUIEVT_SLIDERRELEASE);
        EXPECT_EQ(S().nColorHue, hue);
    }
    S().nColorHue = 25;
    addon.EnableForShape();
    EXPECT_FLOAT_EQ(addon.colour1().Value(), 90.0f);
}

TEST_F(AddonFrameTest, WaveModesSaveClearAndRestoreTheShapeChoice) {
    S().nWaveMode = -1;
    host->shapeSelection = {2, 5};
    // The first wave mode turns image shapes off and empties the shape selection, after putting
    // {2, 5} aside.
    Press(A::kWave17);
    EXPECT_EQ(S().nWaveMode, 0);
    EXPECT_EQ(g_currentPreset.bImageShape, 0);
    EXPECT_TRUE(host->shapeSelection.empty());
    EXPECT_EQ(addon.button(A::kWave17).Index(), 1);
    // Straight to XP: the shapes chosen before the first wave mode stay remembered.
    Press(A::kWaveXP);
    EXPECT_EQ(S().nWaveMode, 1);
    EXPECT_EQ(addon.savedShapeSelection(), (std::set<int>{2, 5}));
    EXPECT_EQ(addon.button(A::kWave17).Index(), 0);
    // Pressing the active mode again leaves wave modes: the mode returns to -1, image shapes come
    // back on and the saved selection is restored.
    Press(A::kWaveXP);
    EXPECT_EQ(S().nWaveMode, -1);
    EXPECT_EQ(g_currentPreset.bImageShape, 1);
    EXPECT_EQ(host->shapeSelection, (std::set<int>{2, 5}));
    EXPECT_EQ(LastStatus(), 67);
}

TEST_F(AddonFrameTest, OptionFifteenAloneCyclesTheWaveModes) {
    S().nWaveMode = -1;
    // From -1 the steps go 0, 1, -1 and 0 again, so the fourth one proves the wrap.
    for (int expected : {0, 1, -1, 0}) {
        addon.ApplyOption(15);
        EXPECT_EQ(S().nWaveMode, expected);
    }
}

TEST_F(AddonFrameTest, RefreshFollowsTheValuesAndEndsLocked) {
    const std::string kinds[] = {"Spread", "StarGate", "Original", "SonicRadar"};
    for (const std::string& kind : kinds) {
        // The equalizer name is the shape kind the refresh goes by; the outcome must be the same
        // for all four.
        g_currentPreset.strEqualizer = kind;
        S().bFillInside = 1;
        S().nPosition = 2;
        S().nTotalShapeNumber = 33;
        addon.EnableForShape();
        EXPECT_EQ(addon.button(A::kFill).Index(), 1) << kind;
        EXPECT_EQ(addon.button(A::kGrid).Index(), 1) << kind;
        EXPECT_FLOAT_EQ(addon.slider(A::kTotalShape).Value(), 33.0f) << kind;
        // Locked controls still show the stored values checked above, but no button or group may
        // accept input after the refresh.
        for (int b = 0; b < A::kButtonCount; ++b)
            EXPECT_FALSE(addon.button(A::Button(b)).IsEnabled()) << kind << b;
        for (int g = 0; g < A::kGroupCount; ++g)
            EXPECT_FALSE(addon.region(A::Group(g)).IsGroupEnabled()) << kind << g;
        // The colour sliders have their own accessors, so the loops over buttons and groups do not
        // reach them.
        EXPECT_FALSE(addon.colour1().IsEnabled());
        EXPECT_FALSE(addon.colour2().IsEnabled());
    }
}

TEST_F(AddonFrameTest, AttachPlacesThePanelUnderThePreferencePanel) {
    // Moved off the origin, so that a panel placed without regard to this one would fail the
    // checks. The size stays that of the composed image.
    ui::MoveWindow(prefer.Handle(), 20, 17, prefer.ComposedImage().Width(),
                   prefer.ComposedImage().Height(), false);
    addon.Attach(1);
    const dib::Rect p = panels::RectInParent(prefer);
    const dib::Rect a = panels::RectInParent(addon);
    EXPECT_EQ(a.left, p.left);
    // Three pixels lie between the panels: if the preference panel ends at 117, this one starts at
    // 120.
    EXPECT_EQ(a.top, p.bottom + 3);
    EXPECT_TRUE(ui::IsWindowVisible(addon.Handle()));
    addon.Attach(0);
    EXPECT_FALSE(ui::IsWindowVisible(addon.Handle()));
}

TEST(AddonTable, EachListedPresetGetsTheBlockOfItsSection) {
    // Base lists the preset names, and each name is also the section holding its values. Several
    // keys differ from the fields they fill: freqMode goes to nPosition, waveType to nWaveMode,
    // cFadeSize to nScaleOut and nSoundSource to nAutoInput.
    const std::string text =
        "[Base]\nnValidCnt=2\nstrValid[0]=PresetA\nstrValid[1]=PresetB\n"
        "[PresetA]\nbMainTone=1\nnMainAxis=7\nnTotalShape=80\nnAxisInternal=3\nbSameFreq=1\n"
        "freqMode=2\ncolor=25\ncolorPercent=40\nbSizeFreeze=1\nwaveType=1\nbFillInside=1\n"
        "bSmoothOutline=0\nfFadeInTime=0.4f\ncFadeSize=200\nnSoundSource=2\n"
        "[PresetB]\nwaveType=-1\nfFadeInTime=1\n";
    YProfile table;
    ASSERT_NE(table.LoadFromBuffer(text.data(), static_cast<unsigned>(text.size()), 0), 0);
    panels::RegisterAddonBlocks(table);
    const AddonSettings a = FindPresetAddonBlock("PresetA");
    const AddonSettings b = FindPresetAddonBlock("PresetB");
    // Widening everything to double lets one table hold integers, floats and a signed byte. The
    // comparison is exact, so the fade-in is expected as 0.4f and not 0.4. The byte 200 reads as
    // 200 - 256 = -56.
    const auto d = [](auto v) { return static_cast<double>(v); };
    const struct {
        const char* what;
        double value;
        double expected;
    } cases[] = {
        {"main tone", d(a.bMainTone), 1},
        {"main axis", d(a.nMainAxisNumber), 7},
        {"total shape", d(a.nTotalShapeNumber), 80},
        {"axis interval", d(a.nAxisInternalNumber), 3},
        {"same frequency", d(a.bSameFrequency), 1},
        {"position", d(a.nPosition), 2},
        {"hue", d(a.nColorHue), 25},
        {"colour percent", d(a.nColorPercent), 40},
        {"size freeze", d(a.bSizeFreeze), 1},
        {"wave mode", d(a.nWaveMode), 1},
        {"fill", d(a.bFillInside), 1},
        {"smooth", d(a.bSmoothLine), 0},
        {"fade-in", d(a.fFadeInTime), 0.4f},
        {"scale-out as a signed byte", d(a.nScaleOut), -56},
        {"sound source", d(a.nAutoInput), 2},
        {"B: wave mode", d(b.nWaveMode), -1},
        {"B: fade-in from an integer", d(b.fFadeInTime), 1},
        {"B: keys it lacks", d(b.nMainAxisNumber), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
}
