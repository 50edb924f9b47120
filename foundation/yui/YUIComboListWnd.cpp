/*
 * Keeps a list of items, paints the visible part with a scroll bar, and lets mouse and keys
 * select, drag and scroll. Rows are known by position, so m_currentIndex, m_cursor and m_selection
 * are reworked when m_items is shortened or reordered. m_topIndex decides which rows are shown,
 * and m_scrollPosition, a percentage, places the thumb. DrawRows also stores the scroll bar
 * rectangles, so clicks are judged against the last drawing. A press sets m_mode, moves act on it
 * and the release clears it.
 */
#include "foundation/yui/YUIComboListWnd.h"

#include <algorithm>

#include "platform/ui/Input.h"

using namespace vtn;

namespace {
using enum YNineSlice::Slot;
constexpr double kListNameShare = 0.8;
constexpr dib::ColorRef kExtraRowBack = 0xFFFFFF;
constexpr dib::ColorRef kExtraRowText = 0x808080;
}  // namespace

bool YUIComboListWnd::Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                             WindowHandle parent, int id) {
    return CreateControl("YUIComboListWnd", windowName, style, rect, parent, id);
}

void YUIComboListWnd::AddItem(const std::string& name, const std::string& secondText,
                              const YValue& value, const YValue& extraValue) {
    auto item = std::make_unique<YUIComboItem>();
    item->name = name;
    item->secondText = secondText;
    item->value = value;
    item->extraValue = extraValue;
    m_items.push_back(std::move(item));
}

bool YUIComboListWnd::SetImage(int index, std::unique_ptr<YDibDC> piece) {
    if (index < 0 || index >= kPieceCount) return false;
    m_pieces[static_cast<std::size_t>(index)] = std::move(piece);
    return true;
}

const YDibDC* YUIComboListWnd::Piece(int index) const {
    // The index is not checked here, so callers must stay between 0 and kPieceCount - 1. A slot
    // without a piece gives null.
    return m_pieces[static_cast<std::size_t>(index)].get();
}

const YUIComboItem* YUIComboListWnd::Item(int index) const {
    // Null for an index out of range, and also for a row that FreeItem has emptied.
    return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

YUIWnd::Rect YUIComboListWnd::ListArea() const {
    const Rect client = ClientRect();
    // The right edge leaves room for the scroll bar: a client width of 200 with a 12 wide up
    // button and a margin of 4 ends the rows at x 184.
    return {client.left + DibWidth(Piece(L)), client.top + DibHeight(Piece(T)),
            client.right - DibWidth(Piece(kScrollUp)) - m_rightMargin,
            client.bottom - m_bottomMargin};
}

int YUIComboListWnd::VisibleRows() const {
    // A fixed row count wins over the measured one. Otherwise whole rows from y = 5 are counted: a
    // bottom of 125 with rows 20 high gives 6. At least one row is reported even in a tiny window.
    if (m_visibleRows > 0) return m_visibleRows;
    return std::max(1, (ListArea().bottom - 5) / RowHeight());
}

int YUIComboListWnd::RowAt(Point p) const {
    const Rect area = ListArea();
    if (p.x < area.left || p.x >= area.right || p.y < 5) return -1;
    // At y 48 with rows 20 high this is row 2; with m_topIndex at 10 the item is 12. Space below
    // the last item gives -1.
    const int row = (p.y - 5) / RowHeight();
    if (row >= VisibleRows()) return -1;
    const int index = m_topIndex + row;
    return index < Count() ? index : -1;
}

void YUIComboListWnd::ClampTop() {
    // The outer max handles lists shorter than the view: 8 items in 10 rows give -2, which becomes
    // 0. With 50 items in 10 rows the highest top index is 40.
    m_topIndex = std::max(0, std::min(m_topIndex, Count() - VisibleRows()));
}

void YUIComboListWnd::UpdateScrollPosition() {
    const int hidden = Count() - VisibleRows();
    // With 50 items, 10 visible rows and top index 10, 40 rows are hidden and the position is 25
    // percent.
    m_scrollPosition = hidden > 0 ? static_cast<float>(m_topIndex) * 100.0f / hidden : 0.0f;
}

void YUIComboListWnd::WheelStep(int direction) {
    // A step is a tenth of the list, so 250 items move by 25 rows and 7 items by one.
    const int step = std::max(1, Count() / 10);
    m_topIndex += direction * step;
    ClampTop();
    UpdateScrollPosition();
}

bool YUIComboListWnd::DrawContent(YDibDC* image, int left, int top, int right, int bottom) {
    image->FillSolidRect({left, top, right, bottom}, 0);
    const Rect client = ClientRect();
    YNineSlice frame;
    // The centre slot is left out because DrawRows fills the list area itself.
    for (int i = 0; i < 9; ++i)
        if (i != C)
            frame.pieces[static_cast<std::size_t>(i)] = m_pieces[static_cast<std::size_t>(i)].get();
    const int innerW = client.Width() - DibWidth(Piece(L)) - DibWidth(Piece(R));
    const int innerH = client.Height() - DibHeight(Piece(T)) - DibHeight(Piece(B));
    DrawDibFrame(image, 0, 0, innerW, innerH, frame);
    DrawRows(image, false);
    return true;
}

void YUIComboListWnd::DrawRows(YDibDC* image, bool bringCurrentIntoView) {
    if (!image || !image->HasImage()) return;
    const Rect area = ListArea();
    const int visible = VisibleRows();
    image->FillSolidRect(area, m_backgroundColor);
    if (bringCurrentIntoView && m_currentIndex >= 0) {
        // Scrolls no further than needed: with 10 rows visible from 10, current row 25 moves the
        // top to 16 and becomes the last row shown.
        if (m_currentIndex < m_topIndex) m_topIndex = m_currentIndex;
        if (m_currentIndex >= m_topIndex + visible) m_topIndex = m_currentIndex - visible + 1;
        ClampTop();
        UpdateScrollPosition();
    }

    // Scroll bar: up button, track, down button, and the thumb at the scroll position.
    const Rect client = ClientRect();
    const YDibDC* up = Piece(kScrollUp);
    const YDibDC* down = Piece(kScrollDown);
    const YDibDC* thumb = Piece(kScrollThumb);
    const int barX = client.right - client.left - m_rightMargin - DibWidth(up) + 1;
    const int barW = DibWidth(up);
    const int barTop = m_scrollBarTop;
    const int length = m_trackLength;
    DrawDib(image, up, barX, barTop);
    if (Piece(kScrollTrack) && length > 0)
        DrawDibTiled(image, Piece(kScrollTrack), barX, barTop + DibHeight(up), 1, length);
    DrawDib(image, down, barX, barTop + length);
    // m_trackLength runs from the top of the up button to the top of the down button. With length
    // 200, buttons 10 high and a thumb 20 high, travel is 170: at 50 percent the thumb starts 95
    // below barTop, and at 100 percent its lower edge meets the down button at 200.
    const int travel = length - DibHeight(thumb) - DibHeight(down);
    const int thumbY = barTop + DibHeight(up) + static_cast<int>(travel * m_scrollPosition / 100);
    DrawDib(image, thumb, barX, thumbY);
    m_upRect = {barX, barTop, barX + barW, barTop + DibHeight(up)};
    m_downRect = {barX, barTop + length, barX + barW, barTop + length + DibHeight(down)};
    m_thumbRect = {barX, thumbY, barX + DibWidth(thumb), thumbY + DibHeight(thumb)};
    m_barRect = {barX, barTop, barX + barW, barTop + length + DibHeight(down)};

    image->SetBkMode(dib::BkMode::Transparent);
    const unsigned flags = dib::dt::kSingleLine | dib::dt::kVCenter;
    // The share is taken from the right edge, not from the area's width: an edge at 203 puts the
    // split at x 160.
    const int split = static_cast<int>(kListNameShare * (area.right - 3));
    for (int k = 0; k < visible; ++k) {
        const int index = m_topIndex + k;
        const YUIComboItem* item = Item(index);
        if (!item) break;
        const Rect row{area.left, 5 + k * RowHeight(), area.right, 5 + (k + 1) * RowHeight()};
        if (m_selection.count(index) || index == m_cursor)
            image->FillSolidRect(row, m_selectionColor);
        // Painted after the selection colour, so a row with extra text shows this background even
        // when selected.
        if (item->HasExtraText()) image->FillSolidRect(row, kExtraRowBack);
        image->SetTextColor(index == m_currentIndex ? m_currentTextColor
                            : item->HasExtraText()  ? kExtraRowText
                                                    : m_rowTextColor);
        image->SetClipRect(area.left + 2, row.top, area.right - 3, row.bottom);
        DrawDibText(image, std::to_string(index + 1) + "." + item->name,
                    {area.left + 2, row.top, split, row.bottom - 1}, flags | dib::dt::kLeft,
                    m_fontFace, 500, m_fontHeight);
        DrawDibText(image, item->secondText, {split + 1, row.top, area.right - 3, row.bottom - 1},
                    flags | dib::dt::kRight, m_fontFace, 500, m_fontHeight);
        image->ResetClip();
    }
    // The rows were drawn only into the image; the window needs repainting where they and the
    // scroll bar changed.
    if (IsCreated()) {
        ui::InvalidateRect(Handle(), &area, true);
        ui::InvalidateRect(Handle(), &m_barRect, true);
    }
}

void YUIComboListWnd::ShowRows() {
    // Once a composed image exists, the rows are painted straight into it and the frame is left as
    // it is. Before that, a full Redraw has to build it.
    if (!m_composed.HasImage()) {
        Redraw();
        return;
    }
    DrawRows(&m_composed, false);
}

void YUIComboListWnd::SelectAll() {
    for (int i = 0; i < Count(); ++i) m_selection.insert(i);
    ShowRows();
    if (IsCreated()) ui::InvalidateRect(Handle(), nullptr, true);
}

void YUIComboListWnd::RemoveAll() {
    m_items.clear();
    // m_changes goes up when existing rows are removed or change places.
    ++m_changes;
    m_cursor = -1;
    m_currentIndex = -1;
    m_selection.clear();
    m_topIndex = 0;
    Redraw();
}

void YUIComboListWnd::FreeItem(int index) {
    // Leaves an empty slot, so the indexes of the other rows stay valid while a caller is still
    // looping. The caller must erase the empty slots before drawing, because DrawRows stops at the
    // first one.
    if (index >= 0 && index < Count()) m_items[static_cast<std::size_t>(index)].reset();
}

void YUIComboListWnd::DeleteSelected() {
    if (m_selection.count(m_currentIndex)) m_currentIndex = -1;
    int lowered = 0;
    for (int index : m_selection) {
        if (index < 0 || index >= Count()) continue;
        FreeItem(index);
        // Counts the deleted rows above the current one: with current row 7 and rows 2, 5 and 9
        // deleted, it moves to 5.
        if (m_currentIndex >= 0 && index < m_currentIndex) ++lowered;
    }
    if (m_currentIndex >= 0) m_currentIndex -= lowered;
    m_selection.clear();
    m_cursor = -1;
    // Erasing waits until the loop is done, since the selection holds positions in the old list.
    std::erase_if(m_items, [](const auto& item) { return !item; });
    ++m_changes;
    ClampTop();
    UpdateScrollPosition();
    Redraw();
}

bool YUIComboListWnd::RemoveIf(const std::function<bool(const YUIComboItem&)>& remove, int from,
                               int to) {
    from = std::max(from, 0);
    to = std::min(to, Count());
    if (from >= to) return false;
    // Where each row of the range that stays goes, -1 for one that goes.
    std::vector<int> moved(static_cast<std::size_t>(to - from), -1);
    // For the range 2 to 6 with rows 3 and 4 removed, moved becomes 2, -1, -1, 3 and kept ends at
    // 4. That makes removed 2, so old row 6 moves to 4.
    int kept = from;
    for (int i = from; i < to; ++i) {
        const YUIComboItem* item = m_items[static_cast<std::size_t>(i)].get();
        if (item != nullptr && remove(*item))
            FreeItem(i);
        else
            moved[static_cast<std::size_t>(i - from)] = kept++;
    }
    const int removed = to - kept;
    if (removed == 0) return false;
    // The old count is taken before the erase because place maps positions in the old list.
    const int count = Count();
    const auto place = [&](int i) {
        if (i < 0 || i >= count) return -1;
        if (i < from) return i;
        if (i >= to) return i - removed;
        return moved[static_cast<std::size_t>(i - from)];
    };
    // The first row shown: the rows that stay above it.
    int top = m_topIndex >= to ? m_topIndex - removed : std::min(m_topIndex, from);
    // In the same example a top index of 5 starts at 2 and gains one for row 2, which stays above
    // it. The result 3 is the new place of old row 5.
    if (m_topIndex < to)
        for (int i = from; i < m_topIndex; ++i)
            top += moved[static_cast<std::size_t>(i - from)] >= 0;
    m_currentIndex = place(m_currentIndex);
    m_cursor = place(m_cursor);
    m_anchor = place(m_anchor);
    // Only the selected rows from the range on move.
    std::vector<int> after(m_selection.lower_bound(from), m_selection.end());
    m_selection.erase(m_selection.lower_bound(from), m_selection.end());
    // place keeps the order of rows, so each new index belongs at the end of the set and the hint
    // is right.
    for (int index : after)
        if (const int now = place(index); now >= 0) m_selection.insert(m_selection.end(), now);
    m_topIndex = top;
    m_items.erase(std::remove_if(m_items.begin() + from, m_items.end(),
                                 [](const auto& item) { return !item; }),
                  m_items.end());
    ++m_changes;
    ClampTop();
    UpdateScrollPosition();
    Redraw();
    return true;
}

bool YUIComboListWnd::OnKeyDown(int key) {
    if (key != ui::VK_DOWN && key != ui::VK_UP) return false;
    const int next = m_cursor + (key == ui::VK_DOWN ? 1 : -1);
    // At either end the key still counts as handled, but nothing moves. With no cursor (-1), Down
    // goes to row 0.
    if (next < 0 || next >= Count()) return true;
    m_cursor = next;
    m_selection = {next};
    m_anchor = next;
    if (next >= m_topIndex + VisibleRows()) ++m_topIndex;
    if (next < m_topIndex) --m_topIndex;
    ClampTop();
    UpdateScrollPosition();
    ShowRows();
    return true;
}

ui::LResult YUIComboListWnd::OnMouseWheel(ui::WParam flags, int delta, Point screen) {
    if (Count() > VisibleRows()) {
        WheelStep(delta < 0 ? 1 : -1);
        ShowRows();
    }
    return YUIWnd::OnMouseWheel(flags, delta, screen);
}

void YUIComboListWnd::OnLButtonDblClk(ui::WParam, Point p) {
    if (!ClientRect().Contains(p)) return;
    const int index = RowAt(p);
    if (const YUIComboItem* item = Item(index)) {
        // The current row and its item are stored before the report, so the owner finds them up to
        // date.
        m_currentIndex = index;
        m_currentItem = *item;
    }
    ReportSender(YUIEVT_LISTDBLCLK);
    ShowRows();
}

void YUIComboListWnd::OnLButtonDown(ui::WParam flags, Point p) {
    // The press is not reported to the owner.
    m_buttonDown = 1;
    m_moved = 0;
    m_downPoint = p;
    m_mode = MouseMode::None;
    if (m_barRect.Contains(p)) {
        m_mode = MouseMode::ScrollBar;
    } else if (const int index = RowAt(p); index >= 0) {
        m_mode = MouseMode::RowPressed;
        if (flags & ui::MK_CONTROL) {
            // Ctrl toggles the row. Taking a row out also clears the cursor, and DragSelection
            // moves no rows without one.
            if (m_selection.erase(index)) {
                m_cursor = -1;
            } else {
                m_selection.insert(index);
                m_cursor = index;
            }
        } else if (flags & ui::MK_SHIFT) {
            m_selection.clear();
            // The range starts at the anchor, which stays put for the next Shift press: with
            // anchor 3, a press on 7 selects 3 to 7 and a later one on 1 selects 1 to 3. Without a
            // valid anchor the pressed row becomes it.
            if (m_anchor < 0 || m_anchor >= Count()) {
                m_selection.insert(index);
                m_anchor = index;
            } else {
                for (int i = std::min(m_anchor, index); i <= std::max(m_anchor, index); ++i)
                    m_selection.insert(i);
            }
            m_cursor = index;
        } else if (m_selection.count(index)) {
            // The whole selection may be dragged: decide at release.
            m_pendingClick = 1;
            m_cursor = index;
        } else {
            m_selection = {index};
            m_anchor = m_cursor = index;
        }
    }
    // Dragging past the edge of the window needs the capture, or the moves and the release would
    // go elsewhere.
    if (!HasCapture()) ui::SetCapture(Handle());
    ShowRows();
}

void YUIComboListWnd::ScrollFromPointer(int y) {
    const int trackTop = m_scrollBarTop + DibHeight(Piece(kScrollUp));
    const int trackBottom = m_scrollBarTop + m_trackLength;
    const int half = DibHeight(Piece(kScrollThumb)) / 2;
    // The middle of the thumb follows the pointer. With the track from 10 to 200 and a thumb 20
    // high, half is 10 and span 170, so y 105 gives 50 percent.
    const int span = trackBottom - trackTop - 2 * half;
    if (y < trackTop + half || span <= 0)
        m_scrollPosition = 0;
    else if (y > trackBottom - half)
        m_scrollPosition = 100;
    else
        m_scrollPosition = static_cast<float>(y - trackTop - half) * 100.0f / span;
    const int hidden = std::max(0, Count() - VisibleRows());
    // With 40 hidden rows, 50 percent makes row 20 the first shown. The position isn't recomputed
    // from the row, so the thumb follows the pointer smoothly instead of jumping from row to row.
    m_topIndex = static_cast<int>(hidden * m_scrollPosition / 100);
}

void YUIComboListWnd::DragSelection(Point p) {
    const int visible = VisibleRows();
    // A pointer above or well below the rows scrolls the list on each move, even when no row can
    // be dragged.
    if (p.y < 4) WheelStep(-1);
    if (p.y > 5 + (visible + 1) * RowHeight()) WheelStep(1);
    if (m_selection.empty() || m_cursor < 0) return;
    const int row = std::clamp((p.y - 5) / RowHeight(), 0, visible - 1);
    // The distance the cursor row has to travel: from row 5 to a pointer over row 7 it is 2. The
    // selection moves by the same amount.
    const int offset = std::min(m_topIndex + row, Count() - 1) - m_cursor;
    m_mode = MouseMode::Dragging;
    if (offset == 0) return;
    const int first = *m_selection.begin();
    const int last = *m_selection.rbegin();
    // The selection keeps its shape, so a move that would push any of it past an end is refused
    // whole: rows 1 and 4 can't move by -2.
    if (first + offset < 0 || last + offset >= Count()) return;

    // The selected items take their new places; the others fill the rest in their order.
    std::vector<std::unique_ptr<YUIComboItem>> moved(m_items.size());
    // Remembered by address, because moving the owning pointers leaves the item itself where it
    // is; the new index is found by this address below.
    const YUIComboItem* current = Item(m_currentIndex);
    std::vector<std::unique_ptr<YUIComboItem>> others;
    for (int i = 0; i < Count(); ++i) {
        auto& item = m_items[static_cast<std::size_t>(i)];
        // With items A B C D E, rows 1 and 2 selected and offset 1, B and C go to slots 2 and 3.
        // A, D and E fill the gaps, giving A D B C E.
        if (m_selection.count(i))
            moved[static_cast<std::size_t>(i + offset)] = std::move(item);
        else
            others.push_back(std::move(item));
    }
    std::size_t next = 0;
    for (auto& slot : moved)
        if (!slot) slot = std::move(others[next++]);
    m_items = std::move(moved);
    ++m_changes;
    std::set<int> selection;
    for (int i : m_selection) selection.insert(i + offset);
    m_selection = std::move(selection);
    m_cursor += offset;
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<std::size_t>(i)].get() == current) m_currentIndex = i;
    m_anchor = std::min(*m_selection.begin(), m_cursor);
    // When the selection touches the first or last visible row the view scrolls, so the drag can
    // go on beyond it.
    if (*m_selection.begin() <= m_topIndex) WheelStep(-1);
    if (m_cursor >= m_topIndex + visible - 1) WheelStep(1);
}

void YUIComboListWnd::OnMouseMove(ui::WParam flags, Point p) {
    if (m_buttonDown) {
        if (m_mode == MouseMode::ScrollBar) {
            ScrollFromPointer(p.y);
            ShowRows();
        } else if (m_mode == MouseMode::RowPressed || m_mode == MouseMode::Dragging) {
            DragSelection(p);
            ShowRows();
        }
    }
    // A press on a row or the scroll bar moves rows or the view, never the window: only the
    // frame drags it.
    if (m_mode != MouseMode::None) {
        ReportSender(YUIEVT_MOUSEMOVE);
        return;
    }
    YUIWnd::OnMouseMove(flags, p);
}

void YUIComboListWnd::OnLButtonUp(ui::WParam flags, Point p) {
    if (m_mode != MouseMode::Dragging) {
        if (Count() > VisibleRows()) {
            // The buttons are tested before the bar because m_barRect includes both. A press on
            // the bar beside the thumb jumps to that place.
            if (m_upRect.Contains(p)) {
                --m_topIndex;
            } else if (m_downRect.Contains(p)) {
                ++m_topIndex;
            } else if (m_barRect.Contains(p) && !m_thumbRect.Contains(p)) {
                ScrollFromPointer(p.y);
            }
            // The button steps above may leave the valid range by one row, which is corrected
            // here.
            ClampTop();
            UpdateScrollPosition();
        }
        // A plain press on a selected row that did not become a drag now reduces the selection to
        // the row under the pointer. If there is none, index is -1 and the selection, cursor and
        // anchor are cleared.
        if (m_pendingClick && !(flags & (ui::MK_CONTROL | ui::MK_SHIFT))) {
            const int index = RowAt(p);
            m_selection.clear();
            if (index >= 0) m_selection.insert(index);
            m_cursor = m_anchor = index;
        }
    }
    m_mode = MouseMode::None;
    m_pendingClick = 0;
    ShowRows();
    if (HasCapture()) ui::ReleaseCapture();
    YUIWnd::OnLButtonUp(flags, p);
}

void YUIComboListWnd::CancelHover() {
    if (!HasCapture()) return;
    // Without the capture the button release may never arrive here, so the press is ended now;
    // otherwise later moves would still count as scrolling or dragging.
    m_mode = MouseMode::None;
    ui::ReleaseCapture();
    RestoreSavedCursor();
}
