/*
 * Checks the combo button with its popup, the scrolling list and the one-item box by sending
 * window messages straight to them and reading back their state, pixels and reports. SendMessage
 * returns after the message is handled, so a check can follow at once without pumping. ComboButton
 * and ComboList build a ready control on a panel that must outlive them; reports go through Record
 * into the shared g_log. Much of the list testing is about indices: the current item, selection,
 * anchor and top row must stay with their rows when rows are moved or removed.
 */
#include <memory>

#include "foundation/yui/YUIComboBtnWnd.h"
#include "foundation/yui/YUIComboListWnd.h"
#include "foundation/yui/YUIComboWnd.h"
#include "foundation/yui/YUIRegionWnd.h"
#include "foundation/yui/tests/YUITestSupport.h"

using namespace vtn;
using namespace yuitest;
using dib::Point;
using dib::Rect;

namespace {

std::unique_ptr<YDibDC> Solid(int w, int h, ColorRef c) {
    auto d = std::make_unique<YDibDC>();
    d->Create(w, h, 32);
    d->Fill(c);
    return d;
}

constexpr ColorRef kFrame = Rgb(0, 0, 200);
constexpr ColorRef kArrow = Rgb(250, 250, 0);

// A combo button 60 x 14 with 2 x 2 frame pieces and a 4 x 4 arrow.
struct ComboButton {
    // Declared before the controls so that it is destroyed after them: the combo button is given
    // plain pointers to these images. Each image has its own allocation, so the pointers hold
    // while the vector grows.
    std::vector<std::unique_ptr<YDibDC>> pieces;
    YUIRegionWnd group;
    YUIComboBtnWnd combo;
    explicit ComboButton(const Panel& panel, int items = 3) {
        // The combo button sits in a group, because opening the popup must switch the group's
        // hover lighting off and closing must switch it back on.
        EXPECT_TRUE(group.Create("Group", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 200, 100},
                                 panel.Handle(), 0));
        EXPECT_TRUE(combo.Create("Combo", ui::WS_CHILD | ui::WS_VISIBLE, {20, 20, 80, 34},
                                 group.Handle(), 0));
        combo.SetEventHandler(&Record);
        for (int i = 0; i < YUIComboBtnWnd::kPieceCount; ++i) {
            pieces.push_back(i >= 27 ? Solid(4, 4, kArrow) : Solid(2, 2, kFrame));
            combo.SetImage(i, pieces.back().get());
        }
        combo.SetFrameSize(40, 10);
        // Values are ten times the index, so a check on the value cannot pass by mistaking an
        // index for it: item 2 has value 20.
        for (int i = 0; i < items; ++i) combo.AddItem("Item" + std::to_string(i), YValue(i * 10));
        combo.SetCurSel(0);
        combo.Redraw();
    }
};

// A list 120 x 170 with ten visible rows of 15 pixels and an 8 pixel wide scroll bar; a child
// of the panel, or a pop-up it owns at `at`.
struct ComboList {
    YUIComboListWnd list;
    // As a child the list takes `at` in the panel's coordinates; with WS_POPUP the same point is a
    // screen position.
    ComboList(const Panel& panel, int items, std::uint32_t style = ui::WS_CHILD,
              Point at = {0, 0}) {
        EXPECT_TRUE(list.Create("List", style | ui::WS_VISIBLE,
                                {at.x, at.y, at.x + 120, at.y + 170}, panel.Handle(), 0));
        list.SetEventHandler(&Record);
        // The list takes these images over, so the fixture does not have to keep them.
        list.SetImage(YUIComboListWnd::kScrollUp, Solid(8, 8, Rgb(1, 1, 1)));
        list.SetImage(YUIComboListWnd::kScrollDown, Solid(8, 8, Rgb(2, 2, 2)));
        list.SetImage(YUIComboListWnd::kScrollThumb, Solid(8, 6, Rgb(3, 3, 3)));
        list.SetImage(YUIComboListWnd::kScrollTrack, Solid(8, 1, Rgb(4, 4, 4)));
        list.m_trackLength = 100;
        list.SetVisibleRows(10);
        for (int i = 0; i < items; ++i)
            list.AddItem("Song" + std::to_string(i), "3:0" + std::to_string(i % 10), YValue(i),
                         YValue(""));
        list.Redraw();
    }
    // Client y of the middle of visible row k.
    static int RowY(int k) { return 5 + k * 15 + 7; }
    // k counts visible rows, not items. With the list scrolled to top row 3, k = 5 hits item 8.
    // The y of row 4, for example, is 5 + 60 + 7 = 72, in the middle of the pixels 65 to 79.
    void Press(int k, ui::WParam keys = 0) {
        ui::SendMessage(list.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON | keys,
                        ui::MakeLParam(30, RowY(k)));
    }
    void Release(int k, ui::WParam keys = 0) {
        ui::SendMessage(list.Handle(), ui::WM_LBUTTONUP, keys, ui::MakeLParam(30, RowY(k)));
    }
    void Click(int k, ui::WParam keys = 0) {
        Press(k, keys);
        Release(k, keys);
    }
    void Wheel(int delta) {
        // A wheel message carries screen coordinates, unlike the button messages, which carry
        // client ones. The turn goes in the high word, and a negative delta scrolls down.
        const Point s = Screen(list, 30, 30);
        ui::SendMessage(list.Handle(), ui::WM_MOUSEWHEEL, ui::MakeWParam(0, delta),
                        ui::MakeLParam(s.x, s.y));
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) out.push_back(list.Item(i)->name);
        return out;
    }
};

}  // namespace

class YUIComboTest : public YUITest {};

TEST_F(YUIComboTest, APressOpensThePopupBelowTheButtonAndASecondCloses) {
    Panel panel;
    ComboButton c(panel);
    EXPECT_EQ(c.combo.PopupExtraHeight(), 32);
    const Rect button = ui::GetWindowRect(c.combo.Handle());
    ui::SendMessage(c.combo.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(5, 5));
    ASSERT_TRUE(c.combo.IsOpen());
    const ui::WindowHandle popup = c.combo.Popup().Handle();
    EXPECT_TRUE(ui::IsWindowVisible(popup));
    const Rect r = ui::GetWindowRect(popup);
    // The popup is set in from the button by 2 pixels on the left and 4 on the right, so a button
    // 60 wide gives a list 54 wide.
    EXPECT_EQ(r.left, button.left + 2);
    EXPECT_EQ(r.top, button.top + 2 - 2);
    EXPECT_EQ(r.right, button.right - 4);
    EXPECT_EQ(r.bottom, button.bottom + 62);
    // The owner is the top-level panel and not the group, although the button is a child of the
    // group. As a window of its own the popup can reach beyond both.
    EXPECT_EQ(ui::GetOwner(popup), panel.Handle());
    EXPECT_FALSE(c.group.HoverGroup());  // the group does not light while the list is open
    ui::SendMessage(c.combo.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(5, 5));
    EXPECT_FALSE(c.combo.IsOpen());
    EXPECT_FALSE(ui::IsWindowVisible(popup));
    EXPECT_TRUE(c.group.HoverGroup());
    // Both presses report, the one that opens and the one that closes.
    EXPECT_EQ(Of(YUIEVT_COMBODROPDOWN).size(), 2u);
}

TEST_F(YUIComboTest, ChoosingAPopupRowSetsTheButtonAndReports) {
    Panel panel;
    ComboButton c(panel);
    ui::SendMessage(c.combo.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(5, 5));
    YUIComboBtnPopup& popup = c.combo.Popup();
    const Rect row2 = popup.RowRect(2);
    // Moving over a row makes it the current one; no button needs to be held.
    ui::SendMessage(popup.Handle(), ui::WM_MOUSEMOVE, 0, ui::MakeLParam(5, row2.top + 2));
    EXPECT_EQ(popup.CurrentRow(), 2);
    // Column 1 is at the very left of the row, where the background can be read: the current row
    // has the highlight colour and row 0 stays white.
    EXPECT_EQ(PixelOf(popup, 1, row2.top + 1), static_cast<ColorRef>(0xFBDA9F));
    EXPECT_EQ(PixelOf(popup, 1, popup.RowRect(0).top + 1), static_cast<ColorRef>(0xFFFFFF));
    g_log.clear();
    // The choice is made on the press. The popup passes it on to the button, which then sends the
    // report itself, so the sender is the combo button and not the popup.
    ui::SendMessage(popup.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON,
                    ui::MakeLParam(5, row2.top + 2));
    EXPECT_EQ(c.combo.CurrentIndex(), 2);
    EXPECT_EQ(c.combo.ShownText(), "Item2");
    EXPECT_EQ(c.combo.GetValue().AsInt(), 20);
    EXPECT_FALSE(c.combo.IsOpen());
    EXPECT_EQ(Of(YUIEVT_COMBOSELCHANGE).size(), 1u);
    EXPECT_EQ(Of(YUIEVT_COMBOSELCHANGE)[0].sender, &c.combo);
}

TEST_F(YUIComboTest, APressOffTheRowsOnlyCloses) {
    Panel panel;
    ComboButton c(panel);
    ui::SendMessage(c.combo.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(5, 5));
    // With the current row cleared, and y 1 above the rows, the press has nothing to choose.
    c.combo.Popup().SetCurrentRow(-1);
    g_log.clear();
    ui::SendMessage(c.combo.Popup().Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON,
                    ui::MakeLParam(5, 1));
    EXPECT_FALSE(c.combo.IsOpen());
    EXPECT_TRUE(Of(YUIEVT_COMBOSELCHANGE).empty());
    EXPECT_EQ(c.combo.ShownText(), "Item0");
}

TEST_F(YUIComboTest, TheWheelStepsThroughTheItemsAndAlwaysReports) {
    Panel panel;
    ComboButton c(panel);
    // The point is converted first because the wheel message expects screen coordinates.
    auto wheel = [&](int delta) {
        const Point s = Screen(c.combo, 5, 5);
        ui::SendMessage(c.combo.Handle(), ui::WM_MOUSEWHEEL, ui::MakeWParam(0, delta),
                        ui::MakeLParam(s.x, s.y));
    };
    wheel(120);  // away from the user at the first row
    EXPECT_EQ(c.combo.CurrentIndex(), 0);
    EXPECT_EQ(Of(YUIEVT_COMBOSELCHANGE).size(), 1u);
    wheel(-120);
    wheel(-120);
    wheel(-120);  // past the end
    EXPECT_EQ(c.combo.CurrentIndex(), 2);
    EXPECT_EQ(c.combo.GetValue().AsInt(), 20);
    // Four turns give four reports, although the first and the last one leave the index where it
    // was: 0, then 1, 2 and 2 again.
    EXPECT_EQ(Of(YUIEVT_COMBOSELCHANGE).size(), 4u);
}

TEST_F(YUIComboTest, SetCurSelOutsideTheItemsOnlyKeepsTheIndex) {
    Panel panel;
    ComboButton c(panel);
    c.combo.SetCurSel(1);
    // Index 9 is stored as given, but there is no such item to show, so the text of item 1 stays.
    // CurrentIndex alone does not prove that an item exists.
    c.combo.SetCurSel(9);
    EXPECT_EQ(c.combo.CurrentIndex(), 9);
    EXPECT_EQ(c.combo.ShownText(), "Item1");
    EXPECT_FALSE(c.combo.SetImage(30, nullptr));
}

TEST_F(YUIComboTest, TheButtonDrawsItsFrameAndArrow) {
    Panel panel;
    ComboButton c(panel);
    EXPECT_EQ(PixelOf(c.combo, 0, 0), kFrame);
    // Arrow right of the frame's middle: 2 + 20 x 2 + 1.
    EXPECT_EQ(PixelOf(c.combo, 43, 1), kArrow);
}

TEST_F(YUIComboTest, ListWheelScrollsByATenthOfTheItems) {
    Panel panel;
    ComboList big(panel, 25);
    big.Wheel(-120);
    // 25 / 10 in whole numbers is 2, so one notch moves two rows.
    EXPECT_EQ(big.list.TopIndex(), 2);
    big.Wheel(120);
    big.Wheel(120);
    EXPECT_EQ(big.list.TopIndex(), 0);
    // Twenty notches would reach row 40. The top stops at 25 - 10 = 15, where the last page fills
    // the ten visible rows and the scroll position is 100.
    for (int i = 0; i < 20; ++i) big.Wheel(-120);
    EXPECT_EQ(big.list.TopIndex(), 15);
    EXPECT_FLOAT_EQ(big.list.ScrollPosition(), 100.0f);
    ComboList small(panel, 5);
    // Five items fit on the page, so there is nothing to scroll to.
    small.Wheel(-120);
    EXPECT_EQ(small.list.TopIndex(), 0);
}

TEST_F(YUIComboTest, AListShorterThanItsPageNeverScrolls) {
    Panel panel;
    ComboList l(panel, 3);
    // Three items in ten visible rows would make the furthest top row 3 - 10, a negative number.
    // Drawing, dragging the thumb and the arrow key must each leave the top at 0.
    l.list.SetCurrentIndex(2);
    l.list.DrawRows(&l.list.ComposedImage(), true);
    EXPECT_EQ(l.list.TopIndex(), 0);
    EXPECT_EQ(l.list.ScrollPosition(), 0.0f);
    const Rect thumb = l.list.ThumbRect();
    ui::SendMessage(l.list.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON,
                    ui::MakeLParam(thumb.left + 1, thumb.top + 1));
    ui::SendMessage(l.list.Handle(), ui::WM_MOUSEMOVE, ui::MK_LBUTTON,
                    ui::MakeLParam(thumb.left + 1, 99));
    ui::SendMessage(l.list.Handle(), ui::WM_LBUTTONUP, 0, ui::MakeLParam(thumb.left + 1, 99));
    EXPECT_EQ(l.list.TopIndex(), 0);
    ui::SendMessage(l.list.Handle(), ui::WM_KEYDOWN, ui::VK_DOWN, 0);
    EXPECT_EQ(l.list.TopIndex(), 0);
}

TEST_F(YUIComboTest, ListSelectionWithShiftAndCtrl) {
    Panel panel;
    ComboList l(panel, 8);
    // Shift extends from the anchor. With none set, the clicked row is selected alone and becomes
    // the anchor, which the next Shift click uses to take rows 2 to 5.
    l.Click(2, ui::MK_SHIFT);  // no anchor yet
    EXPECT_EQ(l.list.Selection(), (std::set<int>{2}));
    EXPECT_EQ(l.list.Anchor(), 2);
    l.Click(5, ui::MK_SHIFT);
    EXPECT_EQ(l.list.Selection(), (std::set<int>{2, 3, 4, 5}));
    l.Click(3, ui::MK_CONTROL);
    EXPECT_EQ(l.list.Selection(), (std::set<int>{2, 4, 5}));
    // Taking a row out of the selection with Ctrl also leaves no cursor row.
    EXPECT_EQ(l.list.CursorRow(), -1);
    l.Click(7, ui::MK_CONTROL);
    EXPECT_EQ(l.list.Selection(), (std::set<int>{2, 4, 5, 7}));
    // A plain click on a selected row leaves it alone at release.
    l.Click(4);
    // The press on selected row 4 has to keep the other rows, since it may be the start of a drag
    // of them all. Only the release without a move narrows the selection to that row.
    EXPECT_EQ(l.list.Selection(), (std::set<int>{4}));
    l.Click(6);
    EXPECT_EQ(l.list.Selection(), (std::set<int>{6}));
    EXPECT_TRUE(g_log.empty());  // presses are not reported
}

TEST_F(YUIComboTest, ListKeysMoveTheSingleSelection) {
    Panel panel;
    ComboList l(panel, 12);
    l.Click(9);
    ui::SendMessage(l.list.Handle(), ui::WM_KEYDOWN, ui::VK_DOWN, 0);
    // Row 10 is the eleventh item and ten rows are visible, so the view has to move down by one:
    // rows 1 to 10 show.
    EXPECT_EQ(l.list.Selection(), (std::set<int>{10}));
    EXPECT_EQ(l.list.TopIndex(), 1);  // scrolled to keep it in view
    ui::SendMessage(l.list.Handle(), ui::WM_KEYDOWN, ui::VK_DOWN, 0);
    ui::SendMessage(l.list.Handle(), ui::WM_KEYDOWN, ui::VK_DOWN, 0);  // no next item
    // The list ends at item 11, so the second of these two keys changes nothing and the cursor
    // stays there.
    EXPECT_EQ(l.list.CursorRow(), 11);
    ui::SendMessage(l.list.Handle(), ui::WM_KEYDOWN, ui::VK_UP, 0);
    EXPECT_EQ(l.list.Selection(), (std::set<int>{10}));
    // The anchor goes along with the keys, so a later Shift click would extend from row 10.
    EXPECT_EQ(l.list.Anchor(), 10);
}

TEST_F(YUIComboTest, ADoubleClickMakesTheCurrentItem) {
    Panel panel;
    ComboList l(panel, 5);
    // No press comes before it, so the double click must find its row from its own position.
    ui::SendMessage(l.list.Handle(), ui::WM_LBUTTONDBLCLK, ui::MK_LBUTTON,
                    ui::MakeLParam(30, ComboList::RowY(3)));
    EXPECT_EQ(l.list.CurrentIndex(), 3);
    EXPECT_EQ(l.list.GetCurrentItem().name, "Song3");
    EXPECT_EQ(l.list.GetCurrentItem().value.AsInt(), 3);
    ASSERT_EQ(Of(YUIEVT_LISTDBLCLK).size(), 1u);
}

TEST_F(YUIComboTest, DraggingSelectedRowsReordersTheList) {
    Panel panel;
    ComboList l(panel, 6);
    l.list.SetCurrentIndex(4);
    l.Click(1);
    l.Click(2, ui::MK_CONTROL);
    // The press on an already selected row keeps both rows, so the drag carries Song1 and Song2
    // together.
    l.Press(2);
    ui::SendMessage(l.list.Handle(), ui::WM_MOUSEMOVE, ui::MK_LBUTTON,
                    ui::MakeLParam(30, ComboList::RowY(4)));
    EXPECT_EQ(l.list.Mode(), YUIComboListWnd::MouseMode::Dragging);
    // The pointer goes from row 2 to row 4, a shift of two: the pair moves from places 1 and 2 to
    // 3 and 4, and Song3 and Song4 close up in front of it.
    const std::vector<std::string> expected{"Song0", "Song3", "Song4", "Song1", "Song2", "Song5"};
    EXPECT_EQ(l.Names(), expected);
    EXPECT_EQ(l.list.Selection(), (std::set<int>{3, 4}));
    EXPECT_EQ(l.list.CursorRow(), 4);
    // Song4 was at place 4 and now stands at 2.
    EXPECT_EQ(l.list.CurrentIndex(), 2);  // follows its item
    // A move that would push a selected row before the first place moves nothing.
    ui::SendMessage(l.list.Handle(), ui::WM_MOUSEMOVE, ui::MK_LBUTTON,
                    ui::MakeLParam(30, ComboList::RowY(0)));
    // Going from row 4 to row 0 is a shift of -4, which would put Song1 at 3 - 4 = -1. The move is
    // refused as a whole, so the selected rows never get out of step.
    EXPECT_EQ(l.Names(), expected);
    // Row 7 is past the last item. After a drag the release only ends the mode and does not narrow
    // the selection as a click would.
    l.Release(7);
    EXPECT_EQ(l.list.Mode(), YUIComboListWnd::MouseMode::None);
    EXPECT_EQ(l.list.Selection(), (std::set<int>{3, 4}));
}

// A list that drags its top-level window, as the play list does: pressed on its frame it moves
// the skinned panel that owns it; pressed on a row or the scroll bar it moves rows or the view,
// and no window.
TEST_F(YUIComboTest, OnlyADragOnTheFrameMovesTheWindow) {
    struct Case {
        const char* what;
        // A from.x of 0 marks the thumb case: its starting point is looked up in the loop, and
        // to.y is then a distance instead of a position.
        Point from, to;
        bool movesPanel;
        std::vector<std::string> names;
    };
    // The order when no row has moved.
    const std::vector<std::string> kept{"Song0", "Song1", "Song2", "Song3", "Song4", "Song5"};
    const Case cases[] = {
        {"a row dragged down",
         {30, ComboList::RowY(1)},
         {36, ComboList::RowY(3)},
         false,
         {"Song0", "Song2", "Song3", "Song1", "Song4", "Song5"}},
        {"a row dragged up",
         {30, ComboList::RowY(4)},
         {24, ComboList::RowY(2)},
         false,
         {"Song0", "Song1", "Song4", "Song2", "Song3", "Song5"}},
        {"the scroll thumb", {0, 0}, {0, 60}, false, kept},
        {"the frame below the rows", {30, 160}, {37, 120}, true, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Panel panel;
        // The panel owns the list here instead of being its parent, so moving the panel does not
        // carry the list along and the two rectangles can be checked separately.
        ComboList l(panel, 6, ui::WS_POPUP, {100, 320});
        l.list.SetDragMode(kYUIDragTopLevel);
        Point from = c.from, to = c.to;
        // The thumb's place is known only once the list exists and has been laid out. Only y
        // changes, by 60 pixels.
        if (from.x == 0) {
            const Rect thumb = l.list.ThumbRect();
            from = {thumb.left + 1, thumb.top + 1};
            to = {from.x, from.y + to.y};
        }
        const Rect panelBefore = ui::GetWindowRect(panel.Handle());
        const Rect listBefore = ui::GetWindowRect(l.list.Handle());
        ui::SendMessage(l.list.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON,
                        ui::MakeLParam(from.x, from.y));
        ui::SendMessage(l.list.Handle(), ui::WM_MOUSEMOVE, ui::MK_LBUTTON,
                        ui::MakeLParam(to.x, to.y));
        ui::SendMessage(l.list.Handle(), ui::WM_LBUTTONUP, 0, ui::MakeLParam(to.x, to.y));
        // For the frame case the offset is (7, -40), so both axes are checked. In the row cases x
        // changes too, and a window moved by mistake would show it.
        EXPECT_EQ(ui::GetWindowRect(panel.Handle()),
                  c.movesPanel ? panelBefore.Offset(to.x - from.x, to.y - from.y) : panelBefore);
        EXPECT_EQ(ui::GetWindowRect(l.list.Handle()), listBefore);
        EXPECT_EQ(l.Names(), c.names);
    }
}

TEST_F(YUIComboTest, DeletingSelectedRowsKeepsTheCurrentItem) {
    Panel panel;
    ComboList l(panel, 6);
    l.list.SetCurrentIndex(4);
    l.Click(0);
    l.Click(2, ui::MK_CONTROL);
    l.list.DeleteSelected();
    const std::vector<std::string> expected{"Song1", "Song3", "Song4", "Song5"};
    EXPECT_EQ(l.Names(), expected);
    // Two rows before Song4 are gone, so its index drops from 4 to 2.
    EXPECT_EQ(l.list.CurrentIndex(), 2);
    EXPECT_TRUE(l.list.Selection().empty());
    l.Click(2);
    l.list.DeleteSelected();  // the current item itself
    // With its item deleted there is no current item; the index does not slide on to the row that
    // takes its place.
    EXPECT_EQ(l.list.CurrentIndex(), -1);
    l.list.SelectAll();
    EXPECT_EQ(l.list.Selection().size(), 3u);
    l.list.RemoveAll();
    EXPECT_EQ(l.list.Count(), 0);
}

TEST_F(YUIComboTest, RemovingPickedRowsKeepsTheCurrentItemTheSelectionAndTheView) {
    Panel panel;
    ComboList l(panel, 30);
    l.list.SetCurrentIndex(14);
    l.Wheel(-120);  // three rows down: rows 3 to 12 show
    ASSERT_EQ(l.list.TopIndex(), 3);
    // Visible row 5 is item 3 + 5 = 8, and visible row 8 is item 11.
    l.Click(5);                  // Song8
    l.Click(8, ui::MK_CONTROL);  // Song11
    // Every third song goes: Song0, Song3, ..., Song27.
    EXPECT_TRUE(
        l.list.RemoveIf([](const YUIComboItem& item) { return item.value.AsInt() % 3 == 0; }));
    ASSERT_EQ(l.list.Count(), 20);
    // Five removed songs, 0, 3, 6, 9 and 12, stood before Song14, so it is now at index 9. The
    // test compares names, since the indices are expected to change.
    EXPECT_EQ(l.list.Item(l.list.CurrentIndex())->name, "Song14");
    std::vector<std::string> selected;
    for (int index : l.list.Selection()) selected.push_back(l.list.Item(index)->name);
    EXPECT_EQ(selected, (std::vector<std::string>{"Song8", "Song11"}));
    EXPECT_EQ(l.list.Item(l.list.TopIndex())->name, "Song4");  // Song3 went: its next shows
    EXPECT_FALSE(l.list.RemoveIf([](const YUIComboItem&) { return false; }));
    EXPECT_TRUE(l.list.RemoveIf([](const YUIComboItem& item) { return item.name == "Song14"; }));
    EXPECT_EQ(l.list.CurrentIndex(), -1);
}

// Rows taken out of a part of the list only: the rows before the part keep their places, those
// after it move up by the rows that went, and the current item, the selection and the view go
// with their rows wherever they lie; each removal, Delete, Clear and a move counts as a change.
TEST_F(YUIComboTest, RemovingPickedRowsOfAPartKeepsEveryPlaceWithItsRow) {
    struct Case {
        // from is included and to is not: 4 to 9 covers rows 4 to 8, of which 4, 6 and 8 go.
        int from, to;
        int current, top;            // rows before the removal
        std::vector<int> remaining;  // the songs of rows 0-9 after it
    };
    // Of Song0 ... Song29, the even rows of the part go.
    const std::vector<Case> cases = {
        {0, 30, 15, 7, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
        {10, 20, 25, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {10, 20, 5, 15, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {4, 9, 7, 8, {0, 1, 2, 3, 5, 7, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        Panel panel;
        ComboList l(panel, 30);
        l.list.SetCurrentIndex(c.current);
        l.list.SetTop(c.top, 0);
        const std::string current = l.list.Item(c.current)->name;
        const std::string top = l.list.Item(c.top)->name;
        // With everything selected beforehand, the selection must afterwards cover exactly the
        // rows that are left.
        l.list.SelectAll();
        const unsigned long changes = l.list.Changes();
        ASSERT_TRUE(l.list.RemoveIf(
            [](const YUIComboItem& item) { return item.value.AsInt() % 2 == 0; }, c.from, c.to))
            << c.from << "-" << c.to;
        EXPECT_GT(l.list.Changes(), changes);
        // Counts the even rows of the part, which holds because each part starts at an even row:
        // 10 to 20 gives 11 / 2 = 5, and 4 to 9 gives 6 / 2 = 3.
        const int gone = (c.to - c.from + 1) / 2;
        ASSERT_EQ(l.list.Count(), 30 - gone);
        std::vector<std::string> names = l.Names(), expected;
        names.resize(10);
        for (int song : c.remaining) expected.push_back("Song" + std::to_string(song));
        EXPECT_EQ(names, expected) << c.from << "-" << c.to;
        // Judges rows by their index before the removal, which works because a song's value equals
        // its first index.
        const auto went = [&](int row) { return row >= c.from && row < c.to && row % 2 == 0; };
        if (went(c.current)) {
            EXPECT_EQ(l.list.CurrentIndex(), -1);
        } else {
            ASSERT_NE(l.list.Item(l.list.CurrentIndex()), nullptr);
            EXPECT_EQ(l.list.Item(l.list.CurrentIndex())->name, current) << c.from << "-" << c.to;
        }
        // When the top row itself went, as row 8 does in the last part, its name is no longer
        // there to be found.
        if (!went(c.top)) {
            EXPECT_EQ(l.list.Item(l.list.TopIndex())->name, top) << c.from << "-" << c.to;
        }
        // Every row that stayed is still selected, each once.
        EXPECT_EQ(l.list.Selection().size(), static_cast<size_t>(l.list.Count()));
        // A set with as many entries as there are rows, whose largest is the last row, cannot hold
        // stale indices past the end.
        EXPECT_EQ(*l.list.Selection().rbegin(), l.list.Count() - 1);
        // Nothing picked: nothing changes.
        const unsigned long after = l.list.Changes();
        EXPECT_FALSE(l.list.RemoveIf([](const YUIComboItem&) { return false; }, c.from, c.to));
        EXPECT_EQ(l.list.Changes(), after);
    }
    Panel panel;
    ComboList l(panel, 5);
    unsigned long changes = l.list.Changes();
    l.list.AddItem("Song5", "", YValue(5), YValue(""));
    // Adding at the end leaves the places of the existing rows as they were, so the counter stays
    // still.
    EXPECT_EQ(l.list.Changes(), changes) << "an appended row is no change";
    l.Click(1);
    l.list.DeleteSelected();
    EXPECT_GT(l.list.Changes(), changes);
    changes = l.list.Changes();
    l.list.RemoveAll();
    EXPECT_GT(l.list.Changes(), changes);
}

TEST_F(YUIComboTest, TheScrollBarButtonsAndThumb) {
    Panel panel;
    ComboList l(panel, 30);
    const Rect down = l.list.ScrollDownRect();
    ASSERT_FALSE(down.IsEmpty());
    // The press does the scrolling; the release ends it, so the next click starts from a clean
    // state.
    auto click = [&](Point p) {
        ui::SendMessage(l.list.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON,
                        ui::MakeLParam(p.x, p.y));
        ui::SendMessage(l.list.Handle(), ui::WM_LBUTTONUP, 0, ui::MakeLParam(p.x, p.y));
    };
    click({down.left + 1, down.top + 1});
    EXPECT_EQ(l.list.TopIndex(), 1);
    // The up button leads back by one row, from 1 to 0.
    click({l.list.ScrollUpRect().left + 1, l.list.ScrollUpRect().top + 1});
    EXPECT_EQ(l.list.TopIndex(), 0);
    // Dragging the thumb to the bottom of the track shows the last page.
    const Rect thumb = l.list.ThumbRect();
    ui::SendMessage(l.list.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON,
                    ui::MakeLParam(thumb.left + 1, thumb.top + 1));
    // y 99 is near the end of the 100 pixel track. The furthest top row is 30 - 10 = 20, and it is
    // reached while the button is still held.
    ui::SendMessage(l.list.Handle(), ui::WM_MOUSEMOVE, ui::MK_LBUTTON,
                    ui::MakeLParam(thumb.left + 1, 99));
    EXPECT_EQ(l.list.TopIndex(), 20);
    ui::SendMessage(l.list.Handle(), ui::WM_LBUTTONUP, 0, ui::MakeLParam(thumb.left + 1, 99));
}

TEST_F(YUIComboTest, TheBoxShowsItsItemAndReportsClicks) {
    Panel panel;
    // Declared before the box so that the images are still there when the box is destroyed.
    std::vector<std::unique_ptr<YDibDC>> pieces;
    YUIComboWnd box;
    ASSERT_TRUE(
        box.Create("Box", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 100, 20}, panel.Handle(), 0));
    for (int i = 0; i < YUIComboWnd::kPieceCount; ++i) {
        pieces.push_back(Solid(4, 4, kFrame));
        box.SetImage(i, pieces.back().get());
    }
    EXPECT_FALSE(box.SetImage(29, nullptr));
    box.SetFrameSize(80, 12);
    YUIComboItem item;
    item.name = "Title";
    item.secondText = "4:33";
    item.value = YValue(7);
    box.SetItem(item);
    box.Redraw();
    EXPECT_EQ(box.Name(), "Title");
    EXPECT_EQ(box.Value().AsInt(), 7);
    const Rect text = box.TextRect();
    EXPECT_EQ(text, (Rect{3, 1, 84, 16}));
    // Read near the right edge of the text area, which must be filled with the box's own colour,
    // while the corner at (0, 0) belongs to the frame.
    EXPECT_EQ(PixelOf(box, text.right - 2, text.top + 1), box.m_fillColor);
    EXPECT_EQ(PixelOf(box, 0, 0), kFrame);
    box.SetEventHandler(&Record);
    ui::SendMessage(box.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(10, 5));
    // The general report of the press comes first and the box's own after it, carrying the x of
    // the click in its first number.
    const std::vector<const YUIEventId*> expected{&YUIEVT_LBUTTONDOWN, &YUIEVT_BOXCLICK};
    EXPECT_EQ(Kinds(), expected);
    EXPECT_EQ(Of(YUIEVT_BOXCLICK)[0].a, 10.0f);
}
