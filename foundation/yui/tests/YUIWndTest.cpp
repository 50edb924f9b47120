/*
 * Checks what the base window gives every skinned control: parent and owner lookup, class
 * registration, the composed image, dragging, wheel routing, focus reports, window regions and
 * blocked hovering. Two small subclasses make this visible, Filler by painting one colour and
 * WheelCounter by counting the wheel messages it receives. Many steps use SendMessage, which has
 * finished when it returns, so the result can be checked on the next line. A default Panel has its
 * corner at (100, 100) on the screen, which links client and screen positions.
 */
#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIWnd.h"
#include "foundation/yui/tests/YUITestSupport.h"

using namespace vtn;
using namespace yuitest;
using dib::Point;
using dib::Rect;

namespace {

// Fills what it is asked to draw with one colour, and counts the calls.
class Filler : public YUIWnd {
public:
    // Changing it paints nothing by itself. The next Redraw uses it, which lets a test see exactly
    // which part was painted again.
    ColorRef color = Rgb(200, 10, 10);
    int calls = 0;
    bool CreateIn(WindowHandle parent, Rect r, std::uint32_t extra = ui::WS_VISIBLE) {
        return CreateControl("TestFiller", "Filler", ui::WS_CHILD | extra, r, parent, 0);
    }
    bool DrawContent(YDibDC* image, int l, int t, int r, int b) override {
        ++calls;
        // Fills just the rectangle asked for, so a partial redraw leaves the pixels around it as
        // they were.
        return image->FillSolidRect({l, t, r, b}, color);
    }
};

// Counts the wheel messages it gets.
class WheelCounter : public YUIWnd {
public:
    int wheels = 0;
    // The style given replaces the default instead of adding to it: 0 creates a hidden window, and
    // a disabled but visible one must name WS_VISIBLE too.
    bool CreateIn(WindowHandle parent, Rect r, std::uint32_t style = ui::WS_VISIBLE) {
        return CreateControl("TestWheel", "Wheel", ui::WS_CHILD | style, r, parent, 0);
    }

protected:
    ui::LResult OnMouseWheel(ui::WParam f, int d, Point p) override {
        ++wheels;
        // Hands the message on after counting, so routing goes on as it would in a plain window.
        return YUIWnd::OnMouseWheel(f, d, p);
    }
};

}  // namespace

class YUIWndTest : public YUITest {};

TEST_F(YUIWndTest, EveryWindowCarriesTheTagAndFindsItsSkinnedParent) {
    Panel panel;
    Filler child;
    ASSERT_TRUE(child.CreateIn(panel.Handle(), {0, 0, 20, 20}));
    EXPECT_TRUE(YUIWnd::IsYUIWindow(panel.Handle()));
    EXPECT_TRUE(YUIWnd::IsYUIWindow(child.Handle()));
    EXPECT_EQ(child.YUIParent(), &panel);
    EXPECT_EQ(panel.YUIParent(), nullptr);  // a top-level window has no skinned parent
    ASSERT_EQ(panel.YUIChildren().size(), 1u);
    EXPECT_EQ(ui::GetClassName(child.Handle()), "TestFiller");
}

TEST_F(YUIWndTest, APopUpsOwnerIsItsSkinnedOwnerAndItsChildrenReachIt) {
    Panel panel;
    // Created without an owner. It shows below that merely existing beside another panel does not
    // make one the owner of the other.
    Panel popUp({0, 0, 50, 50});
    ASSERT_TRUE(ui::IsWindow(popUp.Handle()));
    // A drop-down list: a pop-up owned by the panel, with a button of its own.
    YUIWnd list;
    const YUIWndClassInfo info = YUIWndClassInfo::ForControl("TestList");
    ASSERT_TRUE(list.RegisterWndClass(&info));
    // For a WS_POPUP window the handle passed here becomes its owner and not its parent, hence the
    // null YUIParent below.
    ASSERT_TRUE(list.Create("List", ui::WS_POPUP, {0, 0, 40, 40}, panel.Handle(), 0));
    Filler button;
    ASSERT_TRUE(button.CreateIn(list.Handle(), {0, 0, 10, 10}));
    EXPECT_EQ(list.YUIParent(), nullptr);
    EXPECT_EQ(list.YUIOwner(), &panel);
    // For a child window YUIOwner gives its parent, so repeated calls climb from the button
    // through the list to the panel.
    EXPECT_EQ(button.YUIOwner(), &list);
    EXPECT_EQ(button.YUIOwner()->YUIOwner(), &panel);
    EXPECT_EQ(panel.YUIOwner(), nullptr);
    EXPECT_EQ(popUp.YUIOwner(), nullptr);
}

TEST_F(YUIWndTest, AnEmptyClassNameIsGeneratedOnceAndReused) {
    // The class name is the empty string. Both windows register with this same info, and the
    // second must get the name made for the first.
    const YUIWndClassInfo info(0, nullptr, ui::Cursor::Stock(ui::StockCursor::Hand), "", 0, nullptr,
                               nullptr);
    YUIWnd a, b;
    ASSERT_TRUE(a.RegisterWndClass(&info));
    ASSERT_TRUE(b.RegisterWndClass(&info));
    ASSERT_TRUE(a.Create("A", ui::WS_POPUP, {0, 0, 10, 10}, nullptr, 0));
    ASSERT_TRUE(b.Create("B", ui::WS_POPUP, {0, 0, 10, 10}, nullptr, 0));
    const std::string name = ui::GetClassName(a.Handle());
    // rfind with position 0 looks only at the start, so this tests the prefix.
    EXPECT_EQ(name.rfind("Afx:", 0), 0u);
    EXPECT_EQ(ui::GetClassName(b.Handle()), name);
    EXPECT_TRUE(YUIWnd::IsClassRegistered(name));
    EXPECT_FALSE(a.RegisterWndClass(nullptr));
}

TEST_F(YUIWndTest, RedrawOfTheWholeAreaOrOfOnePart) {
    Panel panel;
    Filler f;
    ASSERT_TRUE(f.CreateIn(panel.Handle(), {10, 10, 50, 40}));
    f.Redraw();
    EXPECT_EQ(PixelOf(f, 0, 0), f.color);
    // The window is 40 x 30, so this is its last pixel.
    EXPECT_EQ(PixelOf(f, 39, 29), f.color);
    f.color = Rgb(0, 0, 250);
    // Right and bottom are exclusive: (9, 9) is painted again, while (10, 10) keeps the old
    // colour, as does (4, 4) before the start.
    f.Redraw({5, 5, 10, 10});
    EXPECT_EQ(PixelOf(f, 5, 5), f.color);
    EXPECT_EQ(PixelOf(f, 9, 9), f.color);
    EXPECT_EQ(PixelOf(f, 10, 10), Rgb(200, 10, 10));
    EXPECT_EQ(PixelOf(f, 4, 4), Rgb(200, 10, 10));
    // The window shows its composed image.
    EXPECT_EQ(ShownPixel(f, 6, 6), Rgb(0, 0, 250));
    EXPECT_EQ(ShownPixel(f, 20, 20), Rgb(200, 10, 10));
}

TEST_F(YUIWndTest, SetImageCopiesTheClientSizedCorner) {
    Panel panel;
    YUIWnd w;
    ASSERT_TRUE(w.CreateControl("TestPlain", "Plain", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 4, 3},
                                panel.Handle(), 0));
    EXPECT_FALSE(w.SetImage(nullptr));
    YDibDC empty;
    // An image that was never created has no pixels to copy and is refused like a null one.
    EXPECT_FALSE(w.SetImage(&empty));
    YDibDC big;
    big.Create(10, 10, 32);
    big.Fill(Rgb(1, 2, 3));
    // The last pixel of the 4 x 3 window. It appears at the same place only if the image is copied
    // from its top left corner without scaling.
    big.SetPixel(3, 2, Rgb(9, 9, 9));
    ASSERT_TRUE(w.SetImage(&big));
    // The composed image keeps the window's client size and does not grow to the 10 x 10 of the
    // source.
    EXPECT_EQ(w.ComposedImage().Width(), 4);
    EXPECT_EQ(w.ComposedImage().Height(), 3);
    EXPECT_EQ(PixelOf(w, 3, 2), Rgb(9, 9, 9));
}

TEST_F(YUIWndTest, PressReportsFirstAndDragMovesTheTopLevelWindow) {
    Panel panel;
    Filler f;
    ASSERT_TRUE(f.CreateIn(panel.Handle(), {10, 10, 60, 60}));
    f.SetEventHandler(&Record);
    f.SetDragMode(kYUIDragTopLevel);
    const Rect before = ui::GetWindowRect(panel.Handle());
    Press(f, 20, 20);
    EXPECT_TRUE(f.IsButtonDown());
    EXPECT_FALSE(f.Moved());
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(Kinds().front(), &YUIEVT_LBUTTONDOWN);
    // A press without movement moves nothing.
    EXPECT_EQ(ui::GetWindowRect(panel.Handle()), before);
    // The press was at (20, 20), so a move to (27, 15) shifts the panel by 7 and -5, although the
    // filler is the window that gets the message.
    ui::SendMessage(f.Handle(), ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(27, 15));
    EXPECT_TRUE(f.Moved());
    EXPECT_EQ(ui::GetWindowRect(panel.Handle()), before.Offset(7, -5));
    EXPECT_FALSE(Of(YUIEVT_MOUSEMOVE).empty());
    Release(f, 20, 20);
    // The release clears both flags, so the next press starts a new drag.
    EXPECT_FALSE(f.IsButtonDown());
    EXPECT_FALSE(f.Moved());
}

TEST_F(YUIWndTest, DragModeOneMovesOnlyThisWindow) {
    Panel panel;
    Filler f;
    ASSERT_TRUE(f.CreateIn(panel.Handle(), {10, 10, 60, 60}));
    f.SetDragMode(kYUIDragSelf);
    const Rect panelBefore = ui::GetWindowRect(panel.Handle());
    const Rect before = ui::GetWindowRect(f.Handle());
    ui::SendMessage(f.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(5, 5));
    EXPECT_EQ(ui::GetCapture(), f.Handle());
    // Pressed at (5, 5) and moved to (8, 9), a shift of 3 and 4. It applies to the filler alone,
    // and the panel stays where it was.
    ui::SendMessage(f.Handle(), ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(8, 9));
    EXPECT_EQ(ui::GetWindowRect(f.Handle()), before.Offset(3, 4));
    EXPECT_EQ(ui::GetWindowRect(panel.Handle()), panelBefore);
    ui::SendMessage(f.Handle(), ui::WM_LBUTTONUP, 0, ui::MakeLParam(8, 9));
    EXPECT_EQ(ui::GetCapture(), nullptr);
}

TEST_F(YUIWndTest, WheelGoesToTheFirstVisibleEnabledChildUnderTheCursor) {
    Panel panel;
    WheelCounter hidden, disabled, shown, elsewhere;
    // The first three controls cover the same 50 x 50 area in this order, so the search has to
    // pass over the hidden one and the disabled one to reach the third.
    ASSERT_TRUE(hidden.CreateIn(panel.Handle(), {0, 0, 50, 50}, 0));
    ASSERT_TRUE(
        disabled.CreateIn(panel.Handle(), {0, 0, 50, 50}, ui::WS_VISIBLE | ui::WS_DISABLED));
    ASSERT_TRUE(shown.CreateIn(panel.Handle(), {0, 0, 50, 50}));
    ASSERT_TRUE(elsewhere.CreateIn(panel.Handle(), {100, 100, 150, 150}));
    // Wheel messages carry screen coordinates, so the client point has to be converted first.
    const Point over = Screen(panel, 10, 10);
    ui::SendMessage(panel.Handle(), ui::WM_MOUSEWHEEL, ui::MakeWParam(0, -120),
                    ui::MakeLParam(over.x, over.y));
    EXPECT_EQ(hidden.wheels, 0);
    EXPECT_EQ(disabled.wheels, 0);
    EXPECT_EQ(shown.wheels, 1);
    EXPECT_EQ(elsewhere.wheels, 0);
    // Over the bare background it goes nowhere.
    const Point bare = Screen(panel, 70, 70);
    ui::SendMessage(panel.Handle(), ui::WM_MOUSEWHEEL, ui::MakeWParam(0, 120),
                    ui::MakeLParam(bare.x, bare.y));
    // Still the one message from before, so the second turn reached neither control.
    EXPECT_EQ(shown.wheels + elsewhere.wheels, 1);
}

TEST_F(YUIWndTest, FocusChangesAreReportedWithTheOtherWindow) {
    Panel panel;
    panel.SetEventHandler(&Record);
    // The WParam would name the other window in the focus change. Zero means there is none.
    ui::SendMessage(panel.Handle(), ui::WM_SETFOCUS, 0, 0);
    ui::SendMessage(panel.Handle(), ui::WM_KILLFOCUS, 0, 0);
    ASSERT_EQ(Kinds().size(), 2u);
    EXPECT_EQ(Kinds()[0], &YUIEVT_SETFOCUS);
    EXPECT_EQ(Kinds()[1], &YUIEVT_KILLFOCUS);
    // A null handler stops every report.
    panel.SetEventHandler(nullptr);
    ui::SendMessage(panel.Handle(), ui::WM_SETFOCUS, 0, 0);
    // The log still holds the two earlier events. A report to the removed handler would have made
    // it three.
    EXPECT_EQ(g_log.size(), 2u);
}

TEST_F(YUIWndTest, RegionFromChildrenAndItsSavedCopy) {
    Panel panel;
    Filler a, b;
    ASSERT_TRUE(a.CreateIn(panel.Handle(), {0, 0, 10, 10}));
    ASSERT_TRUE(b.CreateIn(panel.Handle(), {20, 0, 30, 10}));
    // A window's region is in its own coordinates. As b starts at x 20 in the panel, its 5 x 5
    // region covers x 20 to 25 there, which is why (22, 2) is inside and (27, 7) is not.
    ASSERT_TRUE(ui::SetWindowRegion(b.Handle(), dib::Region(Rect{0, 0, 5, 5}), false));
    ASSERT_TRUE(panel.SetRegionFromChildren(false, dib::CombineMode::Or));
    auto region = ui::GetWindowRegion(panel.Handle());
    ASSERT_TRUE(region);
    EXPECT_TRUE(region->Contains({5, 5}));
    EXPECT_TRUE(region->Contains({22, 2}));
    EXPECT_FALSE(region->Contains({27, 7}));  // outside b's own region
    // The gap between the two children belongs to neither, so the panel's region leaves it out.
    EXPECT_FALSE(region->Contains({15, 5}));
    panel.SaveWindowRegion();
    // Replaced by a single pixel, so that finding (22, 2) inside again proves the saved region was
    // put back.
    ASSERT_TRUE(ui::SetWindowRegion(panel.Handle(), dib::Region(Rect{0, 0, 1, 1}), false));
    ASSERT_TRUE(panel.RestoreSavedRegion());
    EXPECT_TRUE(ui::GetWindowRegion(panel.Handle())->Contains({22, 2}));
    // Copying moves the region by the difference of the two windows' origins.
    Filler c;
    ASSERT_TRUE(c.CreateIn(panel.Handle(), {5, 0, 40, 10}));
    ASSERT_TRUE(c.CopyWindowRegion(&b));
    // b lies at x 20 and c at x 5, a difference of 15. So b's x 0 to 5 becomes 15 to 20 in c: (16,
    // 1) is inside, and (1, 1) would be only if the region were copied without the shift.
    EXPECT_TRUE(ui::GetWindowRegion(c.Handle())->Contains({16, 1}));
    EXPECT_FALSE(ui::GetWindowRegion(c.Handle())->Contains({1, 1}));
}

TEST_F(YUIWndTest, APopupOverAButtonKeepsItFromHovering) {
    Panel panel;
    YDibDC skin;
    MakeSkin(skin);
    YUIBtnWnd btn;
    ASSERT_TRUE(
        btn.Create("Btn", ui::WS_CHILD | ui::WS_VISIBLE, {10, 10, 20, 20}, panel.Handle(), 0));
    btn.m_skinImage = &skin;
    btn.SetStateRect(0, 0, 0, 10, 10, -1);
    btn.SetStateRect(1, 10, 0, 20, 10, -1);
    btn.ShowState(0, -1, false);
    // A popup of ours owned by the panel lies over the button.
    Filler popup;
    // This rectangle is in screen coordinates. The button lies at 110 to 120 on the screen both
    // ways, so 105 to 135 covers it completely.
    ASSERT_TRUE(popup.CreateControl("TestPopup", "Popup", ui::WS_POPUP | ui::WS_VISIBLE,
                                    {105, 105, 135, 135}, panel.Handle(), 0));
    ui::BringWindowToTop(popup.Handle());
    ui::PumpMessages(5);
    // Sent straight to the button, since a real click at this place would land on the popup.
    ui::SendMessage(btn.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(2, 2));
    ASSERT_TRUE(btn.IsButtonDown());
    EXPECT_FALSE(btn.CheckHover({5, 5}));
    ui::SendMessage(btn.Handle(), ui::WM_MOUSEMOVE, 0, ui::MakeLParam(5, 5));
    EXPECT_EQ(btn.State(), 0);
    // The move arrives without the button flag while hovering is blocked. The control drops its
    // pressed state and stays in its normal image.
    EXPECT_FALSE(btn.IsButtonDown());
    EXPECT_EQ(PixelOf(btn, 5, 5), Block(0));
    // Without the popup the hover is allowed.
    ui::ShowWindow(popup.Handle(), ui::SW_HIDE);
    // Hiding the popup is enough. It still exists and is still owned by the panel, but no longer
    // covers the button.
    EXPECT_TRUE(btn.CheckHover({5, 5}));
}
