/*
 * Shows items in a paged grid and handles selection, hover, rubber band and drag-to-move. Items
 * stay in m_storage until RemoveAll; m_indexMap maps the shown index to the storage position, so
 * deleting, moving and undoing change only the map. An item's state and m_selection both record
 * the selection and have to change together. A mouse gesture starts in OnLButtonDown, which picks
 * m_dragMode, goes on in OnMouseMove and takes effect in OnLButtonUp, which ends with a redraw.
 */
#include "foundation/yui/YUIListWnd.h"

#include <algorithm>

#include "platform/ui/Input.h"

using namespace vtn;

namespace {
// The colour both off-screen images of a list carry.
constexpr dib::ColorRef kImageColor = 0xFEFBFF;
}  // namespace

YUIListWnd::YUIListWnd() : m_history(this) {
    m_composed.SetBkColor(kImageColor);
    m_content.SetBkColor(kImageColor);
}

YUIListWnd::~YUIListWnd() {
    Destroy();
}

bool YUIListWnd::Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                        WindowHandle parent, int id) {
    m_windowWidth = rect.Width();
    m_windowHeight = rect.Height();
    return CreateControl("YUIListWnd", windowName, style, rect, parent, id);
}

// A cell size of -1 divides the window evenly: width 400, 4 columns and a gap of 10 give (400 -
// 30) / 4 = 92, the remainder staying unused. That needs the size stored by Create, so Create
// comes first. At least one column and row are kept because later code divides by them.
void YUIListWnd::SetLayout(int columns, int rows, int horizontalGap, int verticalGap, int cellWidth,
                           int cellHeight) {
    m_columns = std::max(1, columns);
    m_rows = std::max(1, rows);
    m_horizontalGap = horizontalGap;
    m_verticalGap = verticalGap;
    m_cellWidth =
        cellWidth == -1 ? (m_windowWidth - horizontalGap * (m_columns - 1)) / m_columns : cellWidth;
    m_cellHeight =
        cellHeight == -1 ? (m_windowHeight - verticalGap * (m_rows - 1)) / m_rows : cellHeight;
    m_cellImage = std::make_unique<YDibDC>();
    if (m_cellImage->Create(m_cellWidth, m_cellHeight, 32)) m_cellImage->Fill(0);
}

// The pointer leads into m_storage and is dead after RemoveAll. Null means the index is not
// mapped, which includes -1, so callers can pass a failed hit test straight in.
YUIListItem* YUIListWnd::ItemOf(int index) {
    auto it = m_indexMap.find(index);
    if (it == m_indexMap.end()) return nullptr;
    return &m_storage[static_cast<std::size_t>(it->second)];
}

const YUIListItem* YUIListWnd::ItemOf(int index) const {
    return const_cast<YUIListWnd*>(this)->ItemOf(index);
}

// Position and index differ once something was deleted: with 5 items stored and 2 of them deleted,
// the new one gets position 5 and index 3. With record set, the insertion is only pending and
// cannot be undone until the history's Commit.
void YUIListWnd::InsertItem(std::shared_ptr<YUIListItemData> data, const std::string& name,
                            const std::string& secondText, bool redraw, bool record) {
    const int position = static_cast<int>(m_storage.size());
    m_storage.push_back({std::move(data), YUIListItem::kNormal, name, secondText});
    const int index = Count();
    m_indexMap[index] = position;
    if (record) m_history.AddPending(index, position);
    if (redraw) RedrawCell(index);
}

YUIListItem YUIListWnd::GetItem(int index) const {
    const YUIListItem* item = ItemOf(index);
    return item ? *item : YUIListItem{};
}

// Takes a storage position, not an index, so it also reaches items that were deleted from the map.
YUIListItem YUIListWnd::GetItemAt(int position) const {
    if (position < 0 || position >= static_cast<int>(m_storage.size())) return {};
    return m_storage[static_cast<std::size_t>(position)];
}

void YUIListWnd::SetItemData(int position, std::shared_ptr<YUIListItemData> data) {
    if (position >= 0 && position < StoredCount())
        m_storage[static_cast<std::size_t>(position)].data = std::move(data);
}

std::string YUIListWnd::GetItemName(int index) const {
    const YUIListItem* item = ItemOf(index);
    return item ? item->name : std::string();
}

YUIWnd::Rect YUIListWnd::GetCellRect(int index) const {
    // p counts from the start of the page: with 4 columns and 3 rows, index 17 on page 1 gives p =
    // 5, which is column 1, row 1.
    const int p = index - Page() * PageSize();
    const int left = m_originX + (p % m_columns) * (m_cellWidth + m_horizontalGap);
    const int top = m_originY + (p / m_columns) * (m_cellHeight + m_verticalGap);
    return {left, top, left + m_cellWidth, top + m_cellHeight};
}

YUIWnd::Point YUIListWnd::CellAt(int x, int y) const {
    // Each column begins at its first pixel; the gap after a cell still belongs to it.
    const int dx = std::max(0, x - m_originX);
    const int dy = std::max(0, y - m_originY);
    const int stepX = std::max(1, m_cellWidth + m_horizontalGap);
    const int stepY = std::max(1, m_cellHeight + m_verticalGap);
    // Points outside the grid end up in the nearest border cell, so the result is a valid cell
    // even during a drag beyond the edge. Callers that need the pointer truly inside a cell also
    // test GetCellRect.
    return {std::min(dx / stepX, m_columns - 1), std::min(dy / stepY, m_rows - 1)};
}

int YUIListWnd::HitTest(int x, int y) const {
    const Point cell = CellAt(x, y);
    // The reverse of GetCellRect: cell (1, 1) on page 1 of a 4 by 3 grid gives 1 + (3 + 1) * 4 =
    // 17. A cell behind the last item gives -1.
    const int index = cell.x + (Page() * m_rows + cell.y) * m_columns;
    return index < Count() ? index : -1;
}

int YUIListWnd::LastPageIndex() const {
    return (Count() - 1) / PageSize();  // towards zero: page 0 for an empty list
}

bool YUIListWnd::LastPage() {
    return SetPage(LastPageIndex(), true);
}

bool YUIListWnd::SetPage(int page, bool force) {
    // Asking for the current page does nothing and returns false unless force is set; LastPage
    // forces it to get the redraw.
    if (page < 0 || page > LastPageIndex() || (page == m_currentPage && !force)) return false;
    m_currentPage = page;
    Redraw();
    return true;
}

bool YUIListWnd::DrawContent(YDibDC* image, int left, int top, int right, int bottom) {
    image->FillSolidRect({left, top, right, bottom}, m_backgroundColor);
    const int first = Page() * PageSize();
    for (int index = first; index < first + PageSize(); ++index) {
        if (index < Count()) {
            // Indexes past the end still get the blank cell image, so a partly filled page shows
            // its full grid.
            DrawItem(index, image);
        } else if (m_cellImage && m_cellImage->HasImage()) {
            const Rect cell = GetCellRect(index);
            m_cellImage->Blt(image, cell.left, cell.top);
        }
    }
    return true;
}

void YUIListWnd::RedrawCell(int index) {
    if (!ItemOf(index) || !IsCreated()) return;
    // A cell may be redrawn before the first full paint, when there is no composed image to draw
    // into yet.
    if (!m_composed.HasImage()) {
        const Rect client = ClientRect();
        m_composed.Create(client.Width(), client.Height(), 32);
    }
    DrawItem(index, &m_composed);
    const Rect cell = GetCellRect(index);
    ui::InvalidateRect(Handle(), &cell, true);
}

void YUIListWnd::SelectItem(int index, bool redraw, int mode) {
    YUIListItem* item = ItemOf(index);
    if (!item) return;
    // With kSelect the item ends up selected whatever it was before; in the other mode a selected
    // item is deselected.
    if (mode == kSelect || !item->IsSelected()) {
        item->state = YUIListItem::kSelected;
        m_selection.insert(index);
    } else {
        item->state = YUIListItem::kNormal;
        m_selection.erase(index);
    }
    if (redraw) RedrawCell(index);
}

void YUIListWnd::DeselectItem(int index, bool redraw) {
    YUIListItem* item = ItemOf(index);
    if (!item) return;
    item->state = YUIListItem::kNormal;
    m_selection.erase(index);
    if (redraw) RedrawCell(index);
}

void YUIListWnd::SelectAll() {
    for (int i = 0; i < Count(); ++i) SelectItem(i, false, kSelect);
    Redraw();
}

void YUIListWnd::ClearSelection() {
    for (auto& [index, position] : m_indexMap)
        m_storage[static_cast<std::size_t>(position)].state = YUIListItem::kNormal;
    Redraw();
    m_selection.clear();
}

bool YUIListWnd::DeleteSelected() {
    if (m_selection.empty()) return false;
    m_anchor = -1;
    std::vector<YUIListPair> removed;
    for (int index : m_selection) {
        // Items that may not be deleted stay in the list but lose their place in the selection
        // below.
        if (!CanDeleteItem(index)) continue;
        auto it = m_indexMap.find(index);
        if (it == m_indexMap.end()) continue;
        // Renumbering waits until the loop is done, so each pair holds the index the item had
        // before the deletion; undo puts it back there.
        removed.emplace_back(index, it->second);
        m_storage[static_cast<std::size_t>(it->second)].state = YUIListItem::kNormal;
        m_indexMap.erase(it);
    }
    m_selection.clear();
    if (removed.empty()) return false;
    m_history.PushRecord(YUIListEditRecord::kRemoved, std::move(removed));
    std::map<int, int> renumbered;
    int next = 0;
    // Closes the gaps: remaining indexes 0, 2 and 3 become 0, 1 and 2, in the same order. Other
    // code counts on indexes without holes. Nothing is redrawn here; that is left to the caller.
    for (const auto& [index, position] : m_indexMap) renumbered[next++] = position;
    m_indexMap = std::move(renumbered);
    return true;
}

// Unmaps one index and moves the later ones down: taking 1 from 0->7, 1->4, 2->9 leaves 0->7,
// 1->9. The item itself stays in storage, which lets PutIndex bring it back.
bool YUIListWnd::TakeIndex(int index) {
    auto it = m_indexMap.find(index);
    if (it == m_indexMap.end()) return false;
    std::map<int, int> after;
    for (const auto& [i, position] : m_indexMap) {
        if (i < index)
            after[i] = position;
        else if (i > index)
            after[i - 1] = position;
    }
    m_indexMap = std::move(after);
    return true;
}

void YUIListWnd::PutIndex(int index, int position) {
    // An index beyond the end appends. Otherwise the items from that index on move up by one to
    // make room.
    index = std::clamp(index, 0, Count());
    std::map<int, int> after;
    for (const auto& [i, p] : m_indexMap) after[i < index ? i : i + 1] = p;
    after[index] = position;
    m_indexMap = std::move(after);
}

// The pairs come out in ascending index order and cover the whole list, as a kOrder record
// requires.
std::vector<YUIListPair> YUIListWnd::Order() const {
    return {m_indexMap.begin(), m_indexMap.end()};
}

void YUIListWnd::SetHover(int index) {
    YUIListItem* item = ItemOf(index);
    if (!item) return;
    if (m_dragMode == DragMode::Move && !m_moveCursor.IsEmpty())
        ui::SetCursor(m_moveCursor);
    else if (!m_hoverCursor.IsEmpty())
        ui::SetCursor(m_hoverCursor);
    // Expects an item that is not hovered yet: only plain kSelected becomes kSelectedHovered,
    // every other state becomes kHovered.
    item->state = item->state == YUIListItem::kSelected ? YUIListItem::kSelectedHovered
                                                        : YUIListItem::kHovered;
    RedrawCell(index);
}

void YUIListWnd::ResetHover(int index, bool restoreArrow) {
    if (m_dragMode == DragMode::Move && !m_moveCursor.IsEmpty())
        ui::SetCursor(m_moveCursor);
    else if (restoreArrow)
        ui::SetCursor(ui::Cursor::Stock(ui::StockCursor::Arrow));
    // The cursor is already set by now, so a call with index -1 still restores the arrow.
    YUIListItem* item = ItemOf(index);
    if (!item) return;
    if (item->state == YUIListItem::kSelectedHovered) item->state = YUIListItem::kSelected;
    if (item->state == YUIListItem::kHovered) item->state = YUIListItem::kNormal;
    RedrawCell(index);
}

// Walks the storage, so unmapped items are covered too. Only states change; the caller has to
// redraw.
void YUIListWnd::ClearHover() {
    for (YUIListItem& item : m_storage) {
        if (item.state == YUIListItem::kHovered) item.state = YUIListItem::kNormal;
        if (item.state == YUIListItem::kSelectedHovered) item.state = YUIListItem::kSelected;
    }
}

void YUIListWnd::RemoveAll() {
    m_selection.clear();
    // The pictures go, the slots stay: a derived list indexes a fixed number of them.
    for (auto& thumbnail : m_thumbnailCache) thumbnail.reset();
    m_storage.clear();
    m_indexMap.clear();
    // The records name storage positions, which no longer exist once m_storage is cleared.
    m_history.Clear();
    m_hoverIndex = -1;
    m_anchor = -1;
}

void YUIListWnd::Release() {
    RemoveAll();
    m_cellImage.reset();
}

void YUIListWnd::CancelHover() {
    if (!HasCapture()) return;
    ui::ReleaseCapture();
    ResetHover(m_hoverIndex, true);
}

void YUIListWnd::CopySelection() {
    std::vector<YUIListPair> pairs;
    for (int index : m_selection)
        if (auto it = m_indexMap.find(index); it != m_indexMap.end()) pairs.push_back(*it);
    m_history.SetClipboard(1, std::move(pairs));
}

// Moves the clipboard's items as one block to m_pressedIndex, which the caller has set to the drop
// target. The order before the move is recorded first so that it can be undone.
void YUIListWnd::MoveClipboardItems() {
    std::vector<YUIListPair> order = Order();
    m_history.PushRecord(YUIListEditRecord::kOrder, std::vector<YUIListPair>(order));
    const std::vector<YUIListPair>& clip = m_history.Clipboard();
    const int h = static_cast<int>(clip.size());
    int d = m_pressedIndex;
    // Keeps the block inside the list: moving 2 of 5 items to index 4 gives d = 5 - 2 = 3. Items A
    // B C D E with A and B moved become C D E A B.
    if (d + h > Count()) d = Count() - h;
    d = std::max(0, d);
    std::set<int> moving;
    for (const YUIListPair& p : clip) moving.insert(p.second);
    std::vector<int> positions;
    for (const YUIListPair& p : order)
        if (!moving.count(p.second)) positions.push_back(p.second);
    std::vector<int> block;
    for (const YUIListPair& p : clip) block.push_back(p.second);
    positions.insert(positions.begin() + std::min(d, static_cast<int>(positions.size())),
                     block.begin(), block.end());
    m_indexMap.clear();
    for (std::size_t i = 0; i < positions.size(); ++i)
        m_indexMap[static_cast<int>(i)] = positions[i];
    // The moved block is the selection now.
    for (YUIListItem& item : m_storage) item.state = YUIListItem::kNormal;
    m_selection.clear();
    for (int i = d; i < d + h; ++i) SelectItem(i, false, kSelect);
    // clip refers to the history's own vector, so it may be emptied only after its last use.
    m_history.SetClipboard(0, {});
    OnItemsMoved();
    // Goes to the page where the block begins. If that page is already shown, nothing is redrawn
    // here and the redraw at the end of OnLButtonUp does it.
    SetPage(d / PageSize(), false);
}

std::unique_ptr<YDibDC> YUIListWnd::RenderThumbnail(int index) {
    const YUIListItem* item = ItemOf(index);
    if (!item || !item->data) return nullptr;
    return item->data->MakeThumbnail(0, kThumbnailWidth, kThumbnailHeight);
}

void YUIListWnd::MoveHoverTo(Point p, bool arrowWhenNone) {
    const int hit = HitTest(p.x, p.y);
    // HitTest counts the gap after a cell as part of it, so the rectangle test is what keeps gaps
    // from hovering.
    if (hit >= 0 && GetCellRect(hit).Contains(p)) {
        if (hit != m_hoverIndex) {
            ResetHover(m_hoverIndex, false);
            SetHover(hit);
            m_hoverIndex = hit;
        }
    } else {
        ResetHover(m_hoverIndex, arrowWhenNone);
        m_hoverIndex = -1;
    }
}

void YUIListWnd::OnLButtonDown(ui::WParam flags, Point p) {
    m_pressedIndex = HitTest(p.x, p.y);
    const YUIListItem* pressed = ItemOf(m_pressedIndex);
    // Pressing an item that is already selected starts a move; pressing an unselected one starts a
    // band, or is a plain click without multiple selection.
    if (pressed && CanDragItem(m_pressedIndex) && pressed->IsSelected()) {
        m_dragMode = DragMode::Move;
        if (!m_moveCursor.IsEmpty()) ui::SetCursor(m_moveCursor);
    } else if (m_multiSelect) {
        m_dragMode = DragMode::RubberBand;
        // Stays true until the mouse moves, which lets OnLButtonUp tell a click from a drawn band.
        m_bandNotDrawn = true;
    }
    m_bandStart = m_bandEnd = p;
    if (!HasCapture()) ui::SetCapture(Handle());
    YUIWnd::OnLButtonDown(flags, p);
}

void YUIListWnd::OnMouseMove(ui::WParam flags, Point p) {
    if (m_buttonDown && m_dragMode == DragMode::RubberBand) {
        DrawBand(p);
    } else if (m_buttonDown && m_dragMode == DragMode::Move) {
        if (!HasCapture()) ui::SetCapture(Handle());
        MoveHoverTo(p, true);
    } else {
        if (!CheckHover(p)) {
            m_hoverIndex = -1;
            return;
        }
        const int hit = HitTest(p.x, p.y);
        if (hit >= 0 && GetCellRect(hit).Contains(p)) {
            // Capture is held while the pointer is over a cell, so the move that leaves the window
            // still arrives and ends the hover.
            if (!HasCapture()) ui::SetCapture(Handle());
        } else if (HasCapture() && m_dragMode != DragMode::Move) {
            ui::ReleaseCapture();
        }
        MoveHoverTo(p, true);
    }
    YUIWnd::OnMouseMove(flags, p);
}

void YUIListWnd::InvertFrame(const Rect& r) {
    if (!m_composed.HasImage()) return;
    m_composed.InvertRect({r.left, r.top, r.right + 1, r.top + 1});
    if (r.bottom != r.top) m_composed.InvertRect({r.left, r.bottom, r.right + 1, r.bottom + 1});
    // The side edges leave out the corner pixels, which the horizontal edges have already
    // inverted. Inverting a pixel twice would restore it and leave a hole, and a flat or narrow
    // band skips its second edge for the same reason.
    if (r.bottom - r.top > 1) {
        m_composed.InvertRect({r.left, r.top + 1, r.left + 1, r.bottom});
        if (r.right != r.left) m_composed.InvertRect({r.right, r.top + 1, r.right + 1, r.bottom});
    }
}

void YUIListWnd::DrawBand(Point corner) {
    auto frame = [&] {
        return Rect{std::min(m_bandStart.x, m_bandEnd.x), std::min(m_bandStart.y, m_bandEnd.y),
                    std::max(m_bandStart.x, m_bandEnd.x), std::max(m_bandStart.y, m_bandEnd.y)};
    };
    // The band is drawn by inversion: drawing the old one again erases it.
    if (!m_bandNotDrawn) InvertFrame(frame());
    const Rect client = ClientRect();
    // Leaves room for the one-pixel edge: in a client 100 wide the corner stops at 98, and the
    // edge fills pixel 98 only.
    m_bandEnd = {std::clamp(corner.x, 0, std::max(0, client.Width() - 2)),
                 std::clamp(corner.y, 0, std::max(0, client.Height() - 2))};
    InvertFrame(frame());
    m_bandNotDrawn = false;
    ui::InvalidateRect(Handle(), nullptr, false);
}

// Covers the rectangle spanned by the two cells, not the run between them: with 4 columns, 1 to 6
// takes 1, 2, 5 and 6 and skips 3 and 4.
void YUIListWnd::SelectRange(int from, int to, bool deselect) {
    const int a = std::min(from, to), b = std::max(from, to);
    const int c0 = std::min(from % m_columns, to % m_columns);
    const int c1 = std::max(from % m_columns, to % m_columns);
    for (int i = a; i <= b && i < Count(); ++i) {
        if (i % m_columns < c0 || i % m_columns > c1) continue;
        if (deselect)
            DeselectItem(i, false);
        else
            SelectItem(i, false, kSelect);
    }
}

void YUIListWnd::OnLButtonUp(ui::WParam flags, Point p) {
    if (!m_buttonDown) {
        YUIWnd::OnLButtonUp(flags, p);
        return;
    }
    if (HasCapture()) ui::ReleaseCapture();
    int r = HitTest(p.x, p.y);
    if (m_pressedIndex == -1 && r == -1 && m_dragMode != DragMode::Move) {
        // A click on empty space selects nothing.
        m_dragMode = DragMode::None;
        Redraw();
        YUIWnd::OnLButtonUp(flags, p);
        return;
    }
    const bool ctrl = flags & ui::MK_CONTROL;
    const bool shift = flags & ui::MK_SHIFT;
    const bool alt = ui::IsKeyDown(ui::VK_MENU);
    // Kept so that a gesture that leaves nothing selected can be taken back further down.
    m_savedSelection = m_selection;
    // With multiple selection, Ctrl, Shift or Alt builds on the present selection. A move needs
    // the selection too, since it is what gets moved.
    if (m_dragMode != DragMode::Move && (!m_multiSelect || !(ctrl || shift || alt))) {
        ClearSelection();
        m_anchor = -1;
    }
    switch (m_dragMode) {
        case DragMode::None:
            SelectItem(r, false, kToggle);
            break;
        case DragMode::Move:
            if (r == -1) r = Count() - 1;  // dropped after the last item
            if (r != m_pressedIndex && ItemOf(r) && ItemOf(m_pressedIndex)) {
                CopySelection();
                // The drop target replaces the pressed index because MoveClipboardItems reads it
                // from there.
                m_pressedIndex = r;
                ResetHover(r, true);
                m_hoverIndex = -1;
                MoveClipboardItems();
            } else {
                ClearSelection();
                m_anchor = -1;
                SelectItem(r, false, kToggle);
                // Dropping an item on itself counts as a click. Leaving Move mode here lets the
                // code after the switch apply the item, which a real move skips.
                m_dragMode = DragMode::None;
            }
            break;
        case DragMode::RubberBand:
            if (m_bandNotDrawn && shift) {
                // The anchor must be taken before the selection is cleared below, or there would
                // be nothing left to take it from.
                if (m_anchor < 0 && !m_selection.empty()) m_anchor = *m_selection.begin();
                if (!ctrl) {
                    ClearSelection();
                }
                if (r >= 0) SelectRange(m_anchor < 0 ? r : m_anchor, r, alt);
            } else {
                // A click without movement is a band of one cell, so clicks and drags share this
                // loop. CellAt limits both corners to the grid; only cells behind the last item
                // have to be skipped.
                const Point a = CellAt(m_bandStart.x, m_bandStart.y);
                const Point b = CellAt(p.x, p.y);
                for (int row = std::min(a.y, b.y); row <= std::max(a.y, b.y); ++row) {
                    for (int col = std::min(a.x, b.x); col <= std::max(a.x, b.x); ++col) {
                        const int index = col + (Page() * m_rows + row) * m_columns;
                        if (index >= Count()) continue;
                        if (!alt)
                            SelectItem(index, false, kSelect);
                        else if (m_selection.size() > 1)
                            DeselectItem(index, false);
                    }
                }
            }
            // Remembered as the fixed end for a later Shift click.
            if (m_anchor < 0 && !m_selection.empty()) m_anchor = *m_selection.begin();
            break;
    }
    if (m_dragMode != DragMode::Move) {
        // A click that hit no item, for instance, brings the earlier selection back, and its first
        // item is the one applied.
        if (m_selection.empty() && !m_savedSelection.empty()) {
            for (int index : m_savedSelection) SelectItem(index, true, kSelect);
            r = *m_savedSelection.begin();
        }
        if (r >= 0) ApplyItem(r);
    }
    m_dragMode = DragMode::None;
    Redraw();
    YUIWnd::OnLButtonUp(flags, p);
}
