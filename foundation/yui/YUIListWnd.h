#pragma once
// YUIListWnd: a paged grid of thumbnail cells. Items are selected by click, Ctrl/Shift/Alt-click
// or a rubber band, hovered, and reordered by dragging; every change of membership or order is
// recorded in the edit history. Subclasses decide what an item is and paint its cell.
// UI thread only.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/yui/YUIListEditHistory.h"
#include "foundation/yui/YUIWnd.h"

// What an item stands for; it makes the item's thumbnail image (flags 0, 74 x 54 in the lists).
class YUIListItemData {
public:
    virtual ~YUIListItemData() = default;
    virtual std::unique_ptr<YDibDC> MakeThumbnail(int flags, int width, int height) = 0;
};

struct YUIListItem {
    enum State : int {
        kNormal = 0,
        kHovered = 1,
        kSelected = 2,
        kSelectedHovered = 3,
    };
    std::shared_ptr<YUIListItemData> data;
    int state{kNormal};
    std::string name;
    std::string secondText;

    bool IsSelected() const { return state == kSelected || state == kSelectedHovered; }
};

class YUIListWnd : public YUIWnd {
public:
    static constexpr int kThumbnailWidth = 74;
    static constexpr int kThumbnailHeight = 54;
    // SelectItem modes.
    static constexpr int kToggle = 0;
    static constexpr int kSelect = 1;

    enum class DragMode {
        None,
        Move,        // moving the selected items
        RubberBand,  // selecting by a band
    };

    YUIListWnd();
    ~YUIListWnd() override;

    bool Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                WindowHandle parent, int id);
    // A cell size of -1 fits the window.
    void SetLayout(int columns, int rows, int horizontalGap, int verticalGap, int cellWidth,
                   int cellHeight);
    void InsertItem(std::shared_ptr<YUIListItemData> data, const std::string& name,
                    const std::string& secondText, bool redraw, bool record);
    YUIListItem GetItem(int index) const;
    YUIListItem GetItemAt(int position) const;
    // Stored items, removed ones kept for undo included.
    int StoredCount() const { return static_cast<int>(m_storage.size()); }
    void SetItemData(int position, std::shared_ptr<YUIListItemData> data);
    std::string GetItemName(int index) const;
    int Count() const { return static_cast<int>(m_indexMap.size()); }
    Rect GetCellRect(int index) const;
    int HitTest(int x, int y) const;

    bool FirstPage() { return SetPage(0, true); }
    bool PrevPage() { return SetPage(m_currentPage - 1, true); }
    bool NextPage() { return SetPage(m_currentPage + 1, true); }
    bool LastPage();
    int CurrentPage() const { return m_currentPage; }
    int LastPageIndex() const;

    void SelectItem(int index, bool redraw, int mode);
    void SelectAll();
    void ClearSelection();
    void DeselectItem(int index, bool redraw);
    bool DeleteSelected();
    const std::set<int>& Selection() const { return m_selection; }

    void SetHover(int index);
    void ResetHover(int index, bool restoreArrow);
    void ClearHover();
    int HoverIndex() const { return m_hoverIndex; }
    void RedrawCell(int index);

    void RemoveAll();
    void Release();

    void CancelHover() override;
    bool DrawContent(YDibDC* image, int left, int top, int right, int bottom) override;

    virtual void CopySelection();
    virtual void MoveClipboardItems();
    virtual int OnItemsMoved() { return 0; }
    virtual std::unique_ptr<YDibDC> RenderThumbnail(int index);
    // Called after every click or band selection with the index under the release point.
    virtual void ApplyItem(int /*index*/) {}
    virtual bool SetPage(int page, bool force);
    // Paints the item's cell into image; the base paints nothing.
    virtual bool DrawItem(int /*index*/, YDibDC* /*image*/) { return true; }
    virtual bool CanDeleteItem(int /*index*/) { return true; }
    virtual bool CanDragItem(int /*index*/) { return true; }

    YUIListEditHistory& History() { return m_history; }
    DragMode Drag() const { return m_dragMode; }
    int Anchor() const { return m_anchor; }
    // The item the button went down on, or where a dragged block was released.
    int PressedIndex() const { return m_pressedIndex; }
    // Ends a drag or band without selecting anything.
    void ResetDrag() { m_dragMode = DragMode::None; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    void SetMultiSelect(bool on) { m_multiSelect = on ? 1 : 0; }
    // The cursor shown while items are moved.
    void SetMoveCursor(vtn::ui::Cursor cursor) { m_moveCursor = std::move(cursor); }

    // Index-map operations of the edit history.
    // Removes the index; the following indexes move down. False for an invalid index.
    bool TakeIndex(int index);
    // Moves the indexes from index upwards up by one and maps index to position.
    void PutIndex(int index, int position);
    void MapIndex(int index, int position) { m_indexMap[index] = position; }
    std::vector<YUIListPair> Order() const;

    // Written by the panels.
    vtn::dib::ColorRef m_backgroundColor{0xFFFFFFFF};
    int m_originX{};
    int m_originY{};

protected:
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;
    void OnLButtonUp(vtn::ui::WParam flags, Point p) override;
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;

    std::vector<std::unique_ptr<YDibDC>> m_thumbnailCache;

private:
    YUIListItem* ItemOf(int index);
    const YUIListItem* ItemOf(int index) const;
    int PageSize() const { return m_rows * m_columns; }
    int Page() const { return m_currentPage < 0 ? 0 : m_currentPage; }
    // Column and row of the cell under a client point (the grid's sound mapping).
    Point CellAt(int x, int y) const;
    void MoveHoverTo(Point p, bool arrowWhenNone);
    void DrawBand(Point corner);
    void InvertFrame(const Rect& r);
    void SelectRange(int from, int to, bool deselect);

    std::unique_ptr<YDibDC> m_cellImage;
    std::set<int> m_selection;
    std::set<int> m_savedSelection;
    int m_anchor{-1};
    int m_currentPage{-1};
    int m_columns{1}, m_cellWidth{}, m_rows{1}, m_cellHeight{};
    int m_windowWidth{}, m_windowHeight{};
    int m_horizontalGap{}, m_verticalGap{};
    int m_hoverIndex{-1};
    int m_multiSelect{1};
    Point m_bandStart{}, m_bandEnd{};
    bool m_bandNotDrawn{true};
    DragMode m_dragMode{DragMode::None};
    int m_pressedIndex{-1};
    YUIListEditHistory m_history;
    std::map<int, int> m_indexMap;
    std::vector<YUIListItem> m_storage;
    vtn::ui::Cursor m_moveCursor;
};
