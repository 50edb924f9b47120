// The preset and library panels beside the display control panel: the animation groups locked
// at start, and the library panel shown in its place.
#include "panels/PanelControls.h"
#include "panels/UIControlFrame.h"
#include "panels/UIPreferFrame.h"
#include "panels/tests/ListTestSupport.h"
#include "platform/ui/Window.h"

using namespace listtest;
using C = UIControlFrame;

namespace {

// Gives the tests a control panel that BuildPanels can find through the main window. The panel
// belongs to the test; the main window gets only its address.
class PresetPanelsStart : public ListTest {
protected:
    // The display control panel at a place of its own in the main window.
    static void BuildControlPanel(FakeMainWindow& main, C& control) {
        ASSERT_TRUE(control.Create(main.Handle()));
        ASSERT_TRUE(control.CreateControls());
        // The panel covers x from 600 to 1000 and y from 40 to 260. The expected place of the
        // library panel is worked out from these numbers.
        vtn::ui::MoveWindow(control.Handle(), 600, 40, 400, 220, false);
        main.control = &control;
    }
};

}  // namespace

TEST_F(PresetPanelsStart, APressOnEitherPanelOrItsListsClosesThePreferencePanelsOpenList) {
    TempFolder dir;
    FakeMainWindow main(dir);
    C control;
    BuildControlPanel(main, control);
    UIPreferFrame prefer;
    ASSERT_TRUE(prefer.Create(main.Handle()));
    ASSERT_TRUE(prefer.CreateControls());
    main.prefer = &prefer;
    ASSERT_TRUE(main.BuildPanels());
    vtn::ui::ShowWindow(main.Handle(), vtn::ui::SW_SHOW);
    main.library.ShowPanel(true);
    // The 20 built-ins fill a single page, so this button starts disabled. Both buttons are
    // enabled by hand so that they are pressed as working buttons.
    main.set.EnableNextButton(true);
    main.library.NextButton().Enable(true);
    // Sends the press straight to the given window, so it does not matter whether another window
    // covers that point.
    auto press = [](vtn::ui::WindowHandle window) {
        vtn::ui::SendMessage(window, vtn::ui::WM_LBUTTONDOWN, vtn::ui::MK_LBUTTON,
                             vtn::ui::MakeLParam(1, 1));
        vtn::ui::SendMessage(window, vtn::ui::WM_LBUTTONUP, 0, vtn::ui::MakeLParam(1, 1));
    };
    const std::pair<const char*, vtn::ui::WindowHandle> pressed[] = {
        {"preset panel", main.set.Handle()},
        {"a button of it", main.set.NextButton().Handle()},
        {"the preset list", main.set.PresetList().Handle()},
        {"library panel", main.library.Handle()},
        {"a button of it", main.library.NextButton().Handle()},
        {"its list", main.library.CurrentList()->Handle()},
    };
    for (const auto& [what, window] : pressed) {
        // Each round starts with the combo closed, since pressing it is what opens its list. The
        // check after that press makes sure there is an open list for the next press to close.
        for (YUIComboBtnWnd* combo : {&prefer.m_resolutionCombo, &prefer.m_fpsCombo}) {
            press(combo->Handle());
            ASSERT_TRUE(combo->IsOpen());
            press(window);
            EXPECT_FALSE(combo->IsOpen()) << what;
            // Cleans up after a failed check, so that one failure does not upset the rounds that
            // follow.
            if (combo->IsOpen()) combo->Popup().Close();
        }
    }
}

TEST_F(PresetPanelsStart, TheAnimationGroupsStartLockedWhateverTheFirstPresetSaid) {
    TempFolder dir;
    FakeMainWindow main(dir);
    C control;
    BuildControlPanel(main, control);
    // Both groups are switched on first, so finding them locked afterwards can only be the work of
    // BuildPanels.
    for (auto g : {C::kAniShapeSpeed, C::kAniResponseSens}) control.EnableGroup(g, true);
    ASSERT_TRUE(main.BuildPanels());
    for (auto g : {C::kAniShapeSpeed, C::kAniResponseSens})
        EXPECT_FALSE(control.region(g).IsGroupEnabled()) << g;
}

TEST_F(PresetPanelsStart, TheLibraryPanelShowsBelowTheRightEndOfTheDisplayControlPanel) {
    TempFolder dir;
    FakeMainWindow main(dir);
    C control;
    BuildControlPanel(main, control);
    ASSERT_TRUE(main.BuildPanels());
    vtn::ui::ShowWindow(main.Handle(), vtn::ui::SW_SHOW);
    // Building the panels leaves the library panel hidden, even with the main window on screen.
    EXPECT_FALSE(vtn::ui::IsWindowVisible(main.library.Handle()));
    // Shown twice: the second showing keeps the place.
    for (int i = 0; i < 2; ++i) {
        main.library.ShowPanel(true);
        EXPECT_TRUE(vtn::ui::IsWindowVisible(main.library.Handle()));
        const vtn::dib::Rect r = vtn::panels::RectInParent(main.library);
        // The right edges line up at 600 + 400 = 1000. The top is 79 below the control panel's
        // lower edge at 260, so 339, and with a size of 340 by 300 the panel reaches from 660 to
        // 1000 and from 339 to 639.
        EXPECT_EQ(r.right, 1000);
        EXPECT_EQ(r.top, 40 + 220 + 79);
        EXPECT_EQ(r.right - r.left, 340);
        EXPECT_EQ(r.bottom - r.top, 300);
    }
    main.library.ShowPanel(false);
    EXPECT_FALSE(vtn::ui::IsWindowVisible(main.library.Handle()));
}
