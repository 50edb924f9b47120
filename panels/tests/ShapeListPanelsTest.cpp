// The shape list reaching the display control and add-on panels: choosing several shapes turns
// shape animation on with its two groups and the response range, one shape turns them off, a
// "Spread" shape shows the scale-out group, and the switch to image shapes resets the add-on
// panel's wave buttons.
#include "panels/PanelGlobals.h"
#include "panels/UIShapeListWnd.h"
#include "panels/tests/PanelTestSupport.h"
#include "visual/preset/PresetServices.h"

using namespace paneltest;
using C = UIControlFrame;
using A = UIAddonFrame;

namespace {

// Counts the hides of the preview's range tip.
class TipHost : public PresetHost {
public:
    void HideRangeTooltip() override { ++hides; }
    int hides{};
};

class ShapeListPanels : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        SetPresetHost(&tips);
        ASSERT_TRUE(
            shapes.Create("Shape_List", vtn::ui::WS_CHILD, {0, 0, 400, 250}, main->Handle(), 0));
        shapes.SetLayout(5, 4, 4, 4, 78, 58);
        g_currentPreset = PresetEntry();
        g_currentPreset.bImageShape = 1;
        g_currentPreset.strEqualizer = "Original";
        for (int i = 0; i < 22; ++i) shapes.AddItem("s" + std::to_string(i) + ".bmp");
        g_responseRangeOn = 0;
    }
    void TearDown() override {
        SetPresetHost(nullptr);
        g_responseRangeOn = 0;
    }
    void Choose(std::initializer_list<int> items) {
        shapes.ClearSelection();
        for (int i : items) shapes.SelectItem(i, true, YUIListWnd::kSelect);
        shapes.ApplyItem(*items.begin());
    }
    bool AnimationGroupsOn() {
        const bool speed = control.region(C::kAniShapeSpeed).IsGroupEnabled();
        EXPECT_EQ(control.region(C::kAniResponseSens).IsGroupEnabled(), speed);
        return speed;
    }
    bool Shown(C::Group g) { return vtn::ui::IsWindowVisible(control.region(g).Handle()); }

    TipHost tips;
    UIShapeListWnd shapes;
};

}  // namespace

TEST_F(ShapeListPanels, SeveralShapesAnimateWithTheirGroupsAndOneShapeStops) {
    struct Case {
        std::initializer_list<int> items;
        bool animated;
    };
    const Case cases[] = {
        {{2, 5}, true},
        {{21}, false},
        {{0, 1, 21}, true},
        {{3}, false},
    };
    for (const Case& c : cases) {
        const int hidesBefore = tips.hides;
        Choose(c.items);
        EXPECT_EQ(g_currentPreset.bAnimateShape, c.animated ? 1 : 0);
        EXPECT_EQ(g_responseRangeOn, c.animated ? 1 : 0);
        EXPECT_EQ(AnimationGroupsOn(), c.animated);
        EXPECT_EQ(tips.hides - hidesBefore, c.animated ? 0 : 1);
        EXPECT_TRUE(Shown(C::kAniShapeSpeed));
        EXPECT_FALSE(Shown(C::kFadeSize));
    }
}

TEST_F(ShapeListPanels, SpreadShapesShowTheScaleOutGroupAtEveryChoice) {
    g_currentPreset.strEqualizer = "Spread";
    Choose({4});
    EXPECT_TRUE(Shown(C::kFadeSize));
    EXPECT_FALSE(Shown(C::kAniShapeSpeed));
    Choose({4, 6});
    EXPECT_TRUE(Shown(C::kFadeSize));
    g_currentPreset.strEqualizer = "Original";
    Choose({4});
    EXPECT_TRUE(Shown(C::kAniShapeSpeed));
    EXPECT_FALSE(Shown(C::kFadeSize));
}

TEST_F(ShapeListPanels, TheSwitchToImageShapesResetsTheWaveButtons) {
    for (auto b : {A::kWave17, A::kWaveXP}) addon.button(b).SetIndex(1, 0, true);
    g_currentPreset.bImageShape = 0;
    g_currentAddonSettings.nWaveMode = 2;
    Choose({1});
    EXPECT_EQ(g_currentPreset.bImageShape, 1);
    EXPECT_EQ(g_currentAddonSettings.nWaveMode, -1);
    for (auto b : {A::kWave17, A::kWaveXP}) EXPECT_EQ(addon.button(b).Index(), 0) << b;

    // Already image shapes: the buttons are left as they are.
    addon.button(A::kWave17).SetIndex(1, 0, true);
    Choose({2});
    EXPECT_EQ(addon.button(A::kWave17).Index(), 1);
}
