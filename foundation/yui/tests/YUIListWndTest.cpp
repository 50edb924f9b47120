/*
 * Exercises a paged thumbnail list and its edit history through a small test subclass. Mouse
 * messages pass through the list's own handlers, which change selection, hover, order or page; the
 * subclass paints each item's state as a flat colour and records the apply and move callbacks, so
 * tests can check both data and pixels. The history tests commit, undo and redo edits on the same
 * kind of list. Items are named by their starting position, which makes any reordering visible in
 * the names.
 */
#include "foundation/yui/YUIListWnd.h"
#include "foundation/yui/tests/YUITestSupport.h"
#include "platform/ui/Input.h"

using namespace vtn;
using namespace yuitest;
using dib::Point;
using dib::Rect;

namespace {

// DrawItem indexes this with the item state, so the order must follow the state values: 0 is
// normal, 1 hovered, 2 selected, and the last is selected and hovered.
constexpr ColorRef kStateColor[] = {Rgb(10, 10, 10), Rgb(0, 0, 200), Rgb(200, 0, 0),
                                    Rgb(200, 0, 200)};

class Thumb : public YUIListItemData {
public:
    std::unique_ptr<YDibDC> MakeThumbnail(int, int w, int h) override {
        auto d = std::make_unique<YDibDC>();
        d->Create(w, h, 32);
        d->Fill(Rgb(1, 2, 3));
        return d;
    }
};

// Paints each cell in the colour of its state and remembers what was applied.
class TestList : public YUIListWnd {
public:
    std::vector<int> applied;
    int movedCalls = 0;

    // Cells of 62 by 45 with a gap of 1 repeat every 63 by 46 pixels, so five columns take 314 of
    // the 320 pixels and four rows 183 of the 190. The final false on InsertItem keeps these items
    // out of the edit history, so tests start with nothing to undo.
    TestList(const Panel& panel, int items, int columns = 5, int rows = 4) {
        EXPECT_TRUE(
            Create("List", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 320, 190}, panel.Handle(), 0));
        SetLayout(columns, rows, 1, 1, 62, 45);
        m_backgroundColor = Rgb(255, 255, 255);
        for (int i = 0; i < items; ++i)
            InsertItem(std::make_shared<Thumb>(), "Item" + std::to_string(i), "", false, false);
        SetPage(0, true);
    }
    bool DrawItem(int index, YDibDC* image) override {
        const YUIListItem item = GetItem(index);
        return image->FillSolidRect(GetCellRect(index), kStateColor[item.state]);
    }
    void ApplyItem(int index) override { applied.push_back(index); }
    int OnItemsMoved() override { return ++movedCalls; }

    // Takes a cell position on the visible page, not an item index, and fits just the default five
    // columns. Cell 7 is column 2, row 1, which gives (156, 66).
    static Point Centre(int cell) { return {(cell % 5) * 63 + 30, (cell / 5) * 46 + 20}; }
    void Send(std::uint32_t m, Point p, ui::WParam keys = 0) {
        ui::SendMessage(Handle(), m, keys, ui::MakeLParam(p.x, p.y));
    }
    void Click(int cell, ui::WParam keys = 0) {
        Send(ui::WM_LBUTTONDOWN, Centre(cell), ui::MK_LBUTTON | keys);
        Send(ui::WM_LBUTTONUP, Centre(cell), keys);
    }
    // What this does depends on the starting point: from a selected item it would move the
    // selection instead of drawing a band.
    void Band(Point from, Point to, ui::WParam keys = 0) {
        Send(ui::WM_LBUTTONDOWN, from, ui::MK_LBUTTON | keys);
        Send(ui::WM_MOUSEMOVE, to, ui::MK_LBUTTON | keys);
        Send(ui::WM_LBUTTONUP, to, keys);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int i = 0; i < Count(); ++i) out.push_back(GetItemName(i));
        return out;
    }
};

std::vector<std::string> Numbered(std::initializer_list<int> ids) {
    std::vector<std::string> out;
    for (int i : ids) out.push_back("Item" + std::to_string(i));
    return out;
}

}  // namespace

class YUIListWndTest : public YUITest {
protected:
    void TearDown() override {
        // The key state is kept outside the list, so an Alt left down by one test would change how
        // bands work in the next.
        ui::NoteKeyState(ui::VK_MENU, false);
        YUITest::TearDown();
    }
};

TEST_F(YUIListWndTest, AnEmptyListShowsPageZeroAndAClickSelectsNothing) {
    Panel panel;
    TestList list(panel, 0);
    EXPECT_TRUE(list.LastPage());
    EXPECT_EQ(list.CurrentPage(), 0);
    EXPECT_TRUE(list.SetPage(0, true));
    // Page 0 is already showing, so the unforced call reports false, while the forced one above
    // still succeeds.
    EXPECT_FALSE(list.SetPage(0, false));
    list.Click(0);
    EXPECT_TRUE(list.Selection().empty());
    EXPECT_TRUE(list.applied.empty());
    // Empty cells show the black cell image.
    EXPECT_EQ(PixelOf(list, 5, 5), Rgb(0, 0, 0));
    // Cell 0 covers x from 0 to 61, so x = 62 is the one-pixel gap and shows the background
    // colour.
    EXPECT_EQ(PixelOf(list, 62, 5), Rgb(255, 255, 255));  // the gap
}

TEST_F(YUIListWndTest, PagesOfAFiveByFourGrid) {
    Panel panel;
    TestList list(panel, 45);
    // Twenty items fit on a page, so 45 items need pages 0 to 2, and the last one holds items 40
    // to 44.
    EXPECT_EQ(list.LastPageIndex(), 2);
    EXPECT_TRUE(list.NextPage());
    EXPECT_TRUE(list.NextPage());
    EXPECT_EQ(list.CurrentPage(), 2);
    EXPECT_FALSE(list.NextPage());
    EXPECT_FALSE(list.SetPage(-1, true));
    EXPECT_EQ(list.GetCellRect(40), (Rect{0, 0, 62, 45}));
    EXPECT_EQ(list.HitTest(5, 5), 40);
    // y = 50 lies in the second row, which starts at 46, so the index would be 40 + 5 = 45, one
    // past the last item.
    EXPECT_EQ(list.HitTest(5, 50), -1);  // no item 45
    EXPECT_TRUE(list.FirstPage());
    EXPECT_TRUE(list.LastPage());
    EXPECT_TRUE(list.PrevPage());
    EXPECT_EQ(list.CurrentPage(), 1);
}

TEST_F(YUIListWndTest, HitTestGivesEachPixelToTheCellItBelongsTo) {
    Panel panel;
    TestList list(panel, 20);
    list.m_originX = 4;
    list.m_originY = 2;
    // The gap belongs to the cell before it: with the origin at 4, x = 66 is still cell 0 and x =
    // 67 starts cell 1. Points outside the grid are pulled to the nearest cell, so (0, 0) gives 0
    // and (1000, 1000) gives 19.
    struct Case {
        int x, y, index;
    } cases[] = {
        {4, 2, 0},      {0, 0, 0},       {4 + 61, 2, 0},           {4 + 62, 2, 0},  // the gap
        {4 + 63, 2, 1}, {4 + 125, 2, 1}, {4 + 126, 2, 2},          {4 + 4 * 63, 2, 4}, {1000, 2, 4},
        {4, 2 + 45, 0}, {4, 2 + 46, 5},  {4 + 63, 2 + 3 * 46, 16}, {1000, 1000, 19},
    };
    for (const Case& c : cases) EXPECT_EQ(list.HitTest(c.x, c.y), c.index) << c.x << ", " << c.y;
}

TEST_F(YUIListWndTest, PlainAndCtrlClicks) {
    Panel panel;
    TestList list(panel, 10);
    list.Click(3);
    EXPECT_EQ(list.Selection(), (std::set<int>{3}));
    list.Click(5);
    EXPECT_EQ(list.Selection(), (std::set<int>{5}));
    list.Click(7, ui::MK_CONTROL);
    EXPECT_EQ(list.Selection(), (std::set<int>{5, 7}));
    EXPECT_EQ(list.applied, (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(PixelOf(list, TestList::Centre(7).x, TestList::Centre(7).y), kStateColor[2]);
    EXPECT_EQ(PixelOf(list, TestList::Centre(6).x, TestList::Centre(6).y), kStateColor[0]);
}

TEST_F(YUIListWndTest, AClickOnASelectedItemKeepsOnlyThatOne) {
    Panel panel;
    TestList list(panel, 10);
    list.Click(2);
    list.Click(4, ui::MK_CONTROL);
    list.applied.clear();
    // Pressing a selected item could begin a move, so the other items can't be dropped from the
    // selection until the release shows that nothing was dragged. The names checked below prove
    // the order did not change.
    list.Click(4);
    EXPECT_EQ(list.Selection(), (std::set<int>{4}));
    EXPECT_EQ(list.applied, (std::vector<int>{4}));
    EXPECT_EQ(list.Names(), Numbered({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(YUIListWndTest, ShiftClickSelectsTheBlockBetweenAnchorAndItem) {
    Panel panel;
    TestList list(panel, 20);
    list.Click(1);
    // Item 1 is column 1, row 0 and item 13 is column 3, row 2. The result is a rectangle and not
    // the run from 1 to 13, so 4 and 5 stay out.
    list.Click(13, ui::MK_SHIFT);
    // Columns 1 to 3 over rows 0 to 2.
    EXPECT_EQ(list.Selection(), (std::set<int>{1, 2, 3, 6, 7, 8, 11, 12, 13}));
    EXPECT_EQ(list.Anchor(), 1);
}

TEST_F(YUIListWndTest, ABandSelectsOnlyExistingItemsAndAltTakesAway) {
    Panel panel;
    TestList list(panel, 7);
    list.Band({5, 5}, {300, 100});  // rows 0 to 2, all columns
    EXPECT_EQ(list.Selection(), (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    // With Alt a band (started off the selection, or it would move it) takes items away.
    ui::NoteKeyState(ui::VK_MENU, true);
    // Cell 9 is empty, so the press starts a band. It spans columns 2 to 4 over rows 0 and 1,
    // touching items 2, 3 and 4; cells 7 to 9 hold nothing, which leaves 0, 1, 5 and 6.
    list.Band(TestList::Centre(9), TestList::Centre(2));
    EXPECT_EQ(list.Selection(), (std::set<int>{0, 1, 5, 6}));
}

TEST_F(YUIListWndTest, DraggingTwoItemsOntoTheLastCellAndUndoingIt) {
    Panel panel;
    TestList list(panel, 6);
    list.Click(1);
    list.Click(3, ui::MK_CONTROL);
    // Selecting the two items applied them, so the record is cleared to show later that a move
    // applies nothing.
    list.applied.clear();
    const ui::Cursor dragging = ui::Cursor::Stock(ui::StockCursor::SizeAll);
    list.SetMoveCursor(dragging);
    list.Send(ui::WM_LBUTTONDOWN, TestList::Centre(1), ui::MK_LBUTTON);
    EXPECT_EQ(list.Drag(), YUIListWnd::DragMode::Move);
    list.Send(ui::WM_MOUSEMOVE, TestList::Centre(5), ui::MK_LBUTTON);
    EXPECT_EQ(list.HoverIndex(), 5);
    // The drag shows its own cursor while the items travel.
    EXPECT_EQ(ui::GetCursor(), dragging);
    list.Send(ui::WM_LBUTTONUP, TestList::Centre(5));
    // Taking out 1 and 3 leaves 0, 2, 4, 5. The pair then lands after the target, item 5, in its
    // old relative order, and the selection follows it to indices 4 and 5.
    EXPECT_EQ(list.Names(), Numbered({0, 2, 4, 5, 1, 3}));
    EXPECT_EQ(list.Selection(), (std::set<int>{4, 5}));
    EXPECT_EQ(list.movedCalls, 1);
    EXPECT_TRUE(list.applied.empty());
    EXPECT_EQ(list.History().Undo(), YUIListEditRecord::kOrder);
    EXPECT_EQ(list.Names(), Numbered({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list.History().Redo(), YUIListEditRecord::kOrder);
    EXPECT_EQ(list.Names(), Numbered({0, 2, 4, 5, 1, 3}));
}

TEST_F(YUIListWndTest, ADropOnEmptySpaceGoesAfterTheLastItem) {
    Panel panel;
    TestList list(panel, 4);
    list.Click(0);
    list.Send(ui::WM_LBUTTONDOWN, TestList::Centre(0), ui::MK_LBUTTON);
    // No mouse move is sent, so the release point alone settles the target; cell 12 is empty in a
    // list of four.
    list.Send(ui::WM_LBUTTONUP, TestList::Centre(12));
    EXPECT_EQ(list.Names(), Numbered({1, 2, 3, 0}));
}

TEST_F(YUIListWndTest, HoverLightsTheCellUnderTheMouse) {
    Panel panel;
    TestList list(panel, 4);
    list.Send(ui::WM_MOUSEMOVE, TestList::Centre(2));
    EXPECT_EQ(list.HoverIndex(), 2);
    EXPECT_EQ(list.GetItem(2).state, YUIListItem::kHovered);
    EXPECT_EQ(PixelOf(list, TestList::Centre(2).x, TestList::Centre(2).y), kStateColor[1]);
    list.Send(ui::WM_MOUSEMOVE, TestList::Centre(3));
    EXPECT_EQ(list.GetItem(2).state, YUIListItem::kNormal);
    EXPECT_EQ(list.GetItem(3).state, YUIListItem::kHovered);
    // This point falls in cell 19, which has no item here, so the hover is dropped instead of
    // staying on item 3.
    list.Send(ui::WM_MOUSEMOVE, {300, 180});
    EXPECT_EQ(list.HoverIndex(), -1);
    EXPECT_EQ(list.GetItem(3).state, YUIListItem::kNormal);
    list.SelectItem(1, true, YUIListWnd::kSelect);
    // Hover and selection combine into one state, and clearing the hover must give back the
    // selected state, not the normal one.
    list.SetHover(1);
    EXPECT_EQ(list.GetItem(1).state, YUIListItem::kSelectedHovered);
    list.ClearHover();
    EXPECT_EQ(list.GetItem(1).state, YUIListItem::kSelected);
    list.SelectItem(99, true, YUIListWnd::kSelect);  // ignored
    EXPECT_EQ(list.Selection(), (std::set<int>{1}));
}

TEST_F(YUIListWndTest, ThumbnailsComeFromTheItemData) {
    Panel panel;
    TestList list(panel, 2);
    auto thumb = list.RenderThumbnail(1);
    ASSERT_TRUE(thumb);
    // Thumb fills whatever size it is asked for, so 74 by 54 is the size the list itself requests.
    EXPECT_EQ(thumb->Width(), 74);
    EXPECT_EQ(thumb->Height(), 54);
    EXPECT_FALSE(list.RenderThumbnail(2));
}

class YUIListEditHistoryTest : public YUITest {};

TEST_F(YUIListEditHistoryTest, UndoWithNothingToUndo) {
    Panel panel;
    TestList list(panel, 3);
    EXPECT_FALSE(list.History().CanUndo());
    EXPECT_EQ(list.History().Undo(), 3);
    EXPECT_EQ(list.History().Redo(), 3);
    EXPECT_EQ(list.Count(), 3);
}

TEST_F(YUIListEditHistoryTest, InsertedItemsLeaveAndComeBack) {
    Panel panel;
    TestList list(panel, 2);
    // The last argument marks each insert as pending. Commit then joins the three into one step,
    // so a single Undo removes them all.
    for (int i = 2; i < 5; ++i)
        list.InsertItem(nullptr, "Item" + std::to_string(i), "", true, true);
    EXPECT_TRUE(list.History().Commit(YUIListEditRecord::kInserted));
    EXPECT_FALSE(list.History().Commit(YUIListEditRecord::kInserted));  // nothing pending
    EXPECT_EQ(list.History().LastIndex(), 4);
    // Undo returns the kind of change it has just made to the list, not the kind that was
    // committed: taking back an insert reports kRemoved.
    EXPECT_EQ(list.History().Undo(), YUIListEditRecord::kRemoved);
    EXPECT_EQ(list.Names(), Numbered({0, 1}));
    EXPECT_TRUE(list.History().CanRedo());
    EXPECT_EQ(list.History().Redo(), YUIListEditRecord::kInserted);
    EXPECT_EQ(list.Names(), Numbered({0, 1, 2, 3, 4}));
}

TEST_F(YUIListEditHistoryTest, DeletedItemsReappearUnselected) {
    Panel panel;
    TestList list(panel, 5);
    list.Click(1);
    list.Click(3, ui::MK_CONTROL);
    ASSERT_TRUE(list.DeleteSelected());
    EXPECT_EQ(list.Names(), Numbered({0, 2, 4}));
    EXPECT_FALSE(list.DeleteSelected());
    // The items return to their old indices 1 and 3, but without the selection they had when they
    // were deleted.
    EXPECT_EQ(list.History().Undo(), YUIListEditRecord::kInserted);
    EXPECT_EQ(list.Names(), Numbered({0, 1, 2, 3, 4}));
    EXPECT_TRUE(list.Selection().empty());
    EXPECT_EQ(list.GetItem(3).state, YUIListItem::kNormal);
    EXPECT_EQ(list.History().Redo(), YUIListEditRecord::kRemoved);
    EXPECT_EQ(list.Names(), Numbered({0, 2, 4}));
}

TEST_F(YUIListEditHistoryTest, ANewEditDropsWhatCouldBeRedone) {
    Panel panel;
    TestList list(panel, 4);
    list.Click(0);
    list.DeleteSelected();
    list.History().Undo();
    ASSERT_TRUE(list.History().CanRedo());
    // Undo has brought back all four items, so index 3 is Item3 again. Deleting it starts a new
    // branch, and the undone removal of Item0 can no longer be redone.
    list.Click(3);
    list.DeleteSelected();
    EXPECT_FALSE(list.History().CanRedo());
    EXPECT_EQ(list.Names(), Numbered({0, 1, 2}));
}

TEST_F(YUIListEditHistoryTest, DiscardingPendingPairsAndTheClipboard) {
    Panel panel;
    TestList list(panel, 0);
    list.InsertItem(nullptr, "a", "", false, true);
    // Discarding drops the pending record but leaves the item in the list, which is why SelectAll
    // and CopySelection below still find one entry.
    EXPECT_TRUE(list.History().Commit(YUIListEditHistory::kDiscard));
    EXPECT_FALSE(list.History().CanUndo());
    EXPECT_FALSE(list.History().Commit(YUIListEditRecord::kInserted));
    EXPECT_FALSE(list.History().CanPaste());
    list.SelectAll();
    list.CopySelection();
    EXPECT_TRUE(list.History().CanPaste());
    EXPECT_EQ(list.History().Clipboard().size(), 1u);
    // RemoveAll empties the clipboard along with the list, and LastIndex falls to -1 once no item
    // is left.
    list.RemoveAll();
    EXPECT_FALSE(list.History().CanPaste());
    EXPECT_EQ(list.History().LastIndex(), -1);
}
