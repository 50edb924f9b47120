/*
 * Drives the image, colour and shape lists of the settings panel on a fake main window and checks
 * what they write to the global preset. A test selects items, applies or deletes them, then reads
 * the preset's fields and the window's record of rebinds and crossfades. Selecting and applying
 * are separate steps, and the tests select first. The last test covers the status message on
 * applying a preset and the panel's open bit.
 */
#include "panels/PanelGlobals.h"
#include "panels/tests/ListTestSupport.h"
#include "visual/SceneComposer.h"

using namespace listtest;

namespace {

class BackgroundLists : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        main = std::make_unique<FakeMainWindow>(dir);
        ASSERT_TRUE(main->BuildPanels());
        // Two images and three colours are on offer, and the index -1 means none is in use. Red is
        // the low byte of a colour, so the three are red, green and blue.
        g_currentPreset.nBgBoxCnt = 2;
        g_currentPreset.aStrBgBox[0] = "sky.bmp";
        g_currentPreset.aStrBgBox[1] = "sea.bmp";
        g_currentPreset.nBgBoxIndex = -1;
        g_currentPreset.nColorCnt = 3;
        g_currentPreset.aCrBGColor[0] = 255;
        g_currentPreset.aCrBGColor[1] = 65280;
        g_currentPreset.aCrBGColor[2] = 0xFF0000;
        g_currentPreset.nColorIndex = -1;
        main->set.OnPresetApplied(0, &g_currentPreset);
        // Applying the preset in the set-up may count as a rebind, so the tests count from zero.
        main->rebinds = 0;
    }
    // Declared before main, so the window built on this folder is destroyed first.
    TempFolder dir;
    std::unique_ptr<FakeMainWindow> main;
};

}  // namespace

TEST_F(BackgroundLists, AnImageBecomesTheBackgroundAndAgainSwitchesItOff) {
    UIBGListWnd& images = main->set.BGList();
    ASSERT_EQ(images.Count(), 2);
    images.SelectItem(1, true, YUIListWnd::kSelect);
    images.ApplyItem(1);
    EXPECT_EQ(g_currentPreset.nBgType, 1);
    EXPECT_EQ(g_currentPreset.nBgCnt, 1);
    EXPECT_EQ(g_currentPreset.aStrBg[0], "sea.bmp");
    EXPECT_EQ(g_currentPreset.nBgBoxIndex, 1);
    EXPECT_EQ(main->rebinds, 1);
    EXPECT_TRUE(main->lastCrossfade);

    // Applying the image already in use works as a switch: the type returns to 0, the index to -1
    // and the background to black.
    images.ApplyItem(1);
    EXPECT_EQ(g_currentPreset.nBgType, 0);
    EXPECT_EQ(g_currentPreset.nBgBoxIndex, -1);
    EXPECT_EQ(g_currentPreset.nBgRed + g_currentPreset.nBgGreen + g_currentPreset.nBgBlue, 0);
    EXPECT_TRUE(images.Selection().empty());
}

TEST_F(BackgroundLists, AColourReplacesTheImageWithoutTouchingTheColourBox) {
    UIBGListWnd& images = main->set.BGList();
    UIColorListWnd& colours = main->set.ColorList();
    // An image is applied first, so that the colour has something to replace.
    images.SelectItem(0, true, YUIListWnd::kSelect);
    images.ApplyItem(0);
    colours.SelectItem(1, true, YUIListWnd::kSelect);
    colours.ApplyItem(1);
    EXPECT_TRUE(images.Selection().empty());
    // Colour 1 is 65280, or 0xFF00, which splits into red 0, green 255 and blue 0.
    EXPECT_EQ(g_currentPreset.nBgRed, 0);
    EXPECT_EQ(g_currentPreset.nBgGreen, 255);
    EXPECT_EQ(g_currentPreset.nBgBlue, 0);
    EXPECT_EQ(g_currentPreset.nBgType, 0);
    EXPECT_EQ(g_currentPreset.nColorIndex, 1);
    EXPECT_EQ(g_currentPreset.nBgBoxIndex, -1);
    EXPECT_EQ(g_currentPreset.aCrBGColor[0], 255u);  // entry 0 keeps its colour
}

TEST_F(BackgroundLists, DeletingColoursRemovesOnlyTheSelectedOnes) {
    UIColorListWnd& colours = main->set.ColorList();
    colours.SelectItem(1, true, YUIListWnd::kSelect);
    colours.ApplyItem(1);
    // Applying the colour has already rebound, so the empty delete is measured against this count
    // and not zero.
    const int before = main->rebinds;
    colours.ClearSelection();
    colours.OnDeleteCommand();  // nothing selected: the background stays
    EXPECT_EQ(main->rebinds, before);
    EXPECT_EQ(g_currentPreset.nBgGreen, 255);

    // Removing the middle entry closes the gap: blue moves from place 2 to 1. The deleted colour
    // was also the background, which therefore goes black.
    colours.SelectItem(1, true, YUIListWnd::kSelect);
    colours.OnDeleteCommand();
    EXPECT_EQ(g_currentPreset.nColorCnt, 2);
    EXPECT_EQ(g_currentPreset.aCrBGColor[0], 255u);
    EXPECT_EQ(g_currentPreset.aCrBGColor[1], 0xFF0000u);
    EXPECT_EQ(g_currentPreset.nBgGreen, 0);  // back to black
}

TEST_F(BackgroundLists, ImageDeleteAlwaysSwitchesTheImageBackgroundOff) {
    UIBGListWnd& images = main->set.BGList();
    images.SelectItem(0, true, YUIListWnd::kSelect);
    images.ApplyItem(0);
    // With nothing selected both images stay in the list, yet the background is still switched
    // off. The colour list leaves it alone in the same case.
    images.ClearSelection();
    images.OnDeleteCommand();
    EXPECT_EQ(images.Count(), 2);
    EXPECT_EQ(g_currentPreset.nBgType, 0);
    EXPECT_EQ(g_currentPreset.nBgBoxIndex, -1);
}

TEST_F(BackgroundLists, FullBoxesRefuseMoreWithTheirMessage) {
    UIBGListWnd& images = main->set.BGList();
    // Only the preset's count is raised, while the list still shows two images, so the refusal
    // must come from the count.
    g_currentPreset.nBgBoxCnt = 128;
    // A real bitmap, so that a bad file cannot be the reason for the refusal.
    WriteBmp(dir / "x.bmp", 4, 4, 0);
    EXPECT_EQ(images.AddFile(dir / "x.bmp"), 0);
    EXPECT_EQ(images.OpenDialog(), 0);
    // Two calls were refused but only one message box appeared.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], UIBGListWnd::kFullMessage);

    UIColorListWnd& colours = main->set.ColorList();
    // Colours are added as decimal text, here "3" to "127", which fills the box to 128.
    for (int i = colours.Count(); i < 128; ++i) colours.AddFile(std::to_string(i));
    EXPECT_EQ(colours.Count(), 128);
    EXPECT_EQ(colours.AddFile("7"), 0);
    EXPECT_EQ(colours.OpenDialog(), 0);
    EXPECT_EQ(m_boxes.back(), UIColorListWnd::kFullMessage);
    EXPECT_EQ(g_currentPreset.nColorCnt, 128);
}

TEST_F(BackgroundLists, SelectedShapesBecomeTheDrawnShapesInDisplayOrder) {
    UIShapeListWnd& shapes = main->set.ShapeList();
    g_currentPreset.bImageShape = 0;
    for (int i = 0; i < 6; ++i) shapes.AddItem("b" + std::to_string(i) + ".bmp");
    // Selected in reverse, 4 before 1, to show that the drawn shapes follow the list. ApplyItem(1)
    // takes the whole selection, not just item 1.
    shapes.SelectItem(4, true, YUIListWnd::kSelect);
    shapes.SelectItem(1, true, YUIListWnd::kSelect);
    shapes.ApplyItem(1);
    EXPECT_EQ(g_currentPreset.bImageShape, 1);
    EXPECT_EQ(g_currentAddonSettings.nWaveMode, -1);
    EXPECT_EQ(g_currentPreset.nShapeCnt, 2);
    EXPECT_EQ(g_currentPreset.aStrShape[0], "b1.bmp");
    EXPECT_EQ(g_currentPreset.aStrShape[1], "b4.bmp");
    EXPECT_EQ(g_currentPreset.bAnimateShape, 1);
    EXPECT_FALSE(main->lastCrossfade);  // the switch to image shapes has no crossfade
    EXPECT_FALSE(main->set.DeleteButton().IsEnabled());

    // Image shapes are already on this time, so the same call does crossfade.
    shapes.ApplyItem(1);
    EXPECT_TRUE(main->lastCrossfade);

    // The shown preset's shapes are marked when the list is rebuilt.
    main->set.OnPresetApplied(0, &g_currentPreset);
    EXPECT_EQ(shapes.Selection(), (std::set<int>{1, 4}));
}

TEST_F(BackgroundLists, AnAppliedPresetNamesItsResponseRangeWhileBothPanelsAreOpen) {
    vtn::visual::SceneState scene;
    main->scene = &scene;
    struct Case {
        int rangeOn, mode, open;
        bool named;
    };
    // The range is named only when it is switched on, the mode is 5 and 7 but not 6 or 8, and the
    // control and set panels are both open. An open preference panel makes no difference.
    const Case cases[] = {
        {1, 5, kOpenControl | kOpenSet, true},
        {1, 7, kOpenControl | kOpenSet | kOpenPrefer, true},
        {0, 5, kOpenControl | kOpenSet, false},
        {1, 6, kOpenControl | kOpenSet, false},
        {1, 8, kOpenControl | kOpenSet, false},
        {1, 5, kOpenSet, false},
        {1, 5, kOpenControl, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a remaining 0 means that no status was sent.
        main->statusCode = 0;
        main->statusMs = 0;
        g_responseRangeOn = c.rangeOn;
        scene.displayMode = c.mode;
        scene.controlPanelState = c.open;
        main->set.OnPresetApplied(0, &g_currentPreset);
        EXPECT_EQ(main->statusCode, c.named ? 52 : 0) << c.mode << " " << c.open;
        EXPECT_EQ(main->statusMs, c.named ? 2000u : 0u);
    }
    g_responseRangeOn = 0;

    // The panel's own open state is the one the others read: each slide turns its bit over.
    scene.controlPanelState = kOpenControl;
    main->set.TogglePanel();
    // Copied after each slide, because the next one changes it. The two copies may differ in the
    // kOpenSet bit alone, whichever way the first slide went.
    const int first = scene.controlPanelState.load();
    main->set.TogglePanel();
    const int second = scene.controlPanelState.load();
    EXPECT_EQ(first & kOpenControl, kOpenControl);
    EXPECT_EQ(second & kOpenControl, kOpenControl);
    EXPECT_EQ((first ^ second), kOpenSet);
    // The scene is local to this test and the window outlives it, so the pointer must not stay
    // behind.
    main->scene = nullptr;
}
