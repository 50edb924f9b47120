#pragma once
// YUIComboListWnd: a skinned scrolling list with multiple selection, keyboard, wheel, double
// click, a skinned scroll bar and drag-to-reorder (the play list derives from it). It owns its
// items and its 13 skin pieces. UI thread only.
#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "foundation/yui/YUIComboItem.h"
#include "foundation/yui/YUIWnd.h"

class YUIComboListWnd : public YUIWnd {
public:
    static constexpr int kPieceCount = 13;
    static constexpr int kScrollUp = 9;
    static constexpr int kScrollThumb = 10;
    static constexpr int kScrollDown = 11;
    static constexpr int kScrollTrack = 12;

    enum class MouseMode {
        None,
        ScrollBar,
        RowPressed,
        Dragging,
    };

    bool Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                WindowHandle parent, int id);
    void AddItem(const std::string& name, const std::string& secondText, const YValue& value,
                 const YValue& extraValue);
    using YUIWnd::SetImage;
    // The list owns the piece from then on.
    bool SetImage(int index, std::unique_ptr<YDibDC> piece);
    void SelectAll();
    void RemoveAll();
    void DeleteSelected();
    // Removes the items `remove` picks among rows [from, to) (each through FreeItem, in row
    // order); the current item, the selection, the cursor and the first row shown stay with the
    // items that stay. True when any went.
    bool RemoveIf(const std::function<bool(const YUIComboItem&)>& remove, int from = 0,
                  int to = INT_MAX);
    // Goes up each time rows are taken out or moved (appending does not count), so that a walk
    // of the rows in parts knows to start again.
    unsigned long Changes() const { return m_changes; }
    YUIComboItem GetCurrentItem() const { return m_currentItem; }
    // Deletes the item and leaves its slot empty.
    virtual void FreeItem(int index);

    void CancelHover() override;
    bool DrawContent(YDibDC* image, int left, int top, int right, int bottom) override;
    // Draws the rows and the scroll bar into image (the composed image after mouse and keys).
    void DrawRows(YDibDC* image, bool bringCurrentIntoView);

    int Count() const { return static_cast<int>(m_items.size()); }
    const YUIComboItem* Item(int index) const;
    const std::set<int>& Selection() const { return m_selection; }
    int CursorRow() const { return m_cursor; }
    int CurrentIndex() const { return m_currentIndex; }
    void SetCurrentIndex(int index) { m_currentIndex = index; }
    int TopIndex() const { return m_topIndex; }
    // The first visible row and the scroll thumb's place (0 to 100), as the owner sets them.
    void SetTop(int top, float scrollPosition) {
        m_topIndex = top;
        m_scrollPosition = scrollPosition;
    }
    int Anchor() const { return m_anchor; }
    float ScrollPosition() const { return m_scrollPosition; }
    MouseMode Mode() const { return m_mode; }
    int VisibleRows() const;
    void SetVisibleRows(int rows) { m_visibleRows = rows; }
    int RowHeight() const { return m_fontHeight + 6; }
    // The item under a client point, -1 when none.
    int RowAt(Point p) const;
    const Rect& ScrollBarRect() const { return m_barRect; }
    const Rect& ScrollUpRect() const { return m_upRect; }
    const Rect& ScrollDownRect() const { return m_downRect; }
    const Rect& ThumbRect() const { return m_thumbRect; }
    Rect ListArea() const;

    // Geometry the owning panel writes.
    int m_rightMargin{};
    int m_bottomMargin{};
    int m_scrollBarTop{};
    int m_trackLength{};
    int m_fontHeight{9};
    std::string m_fontFace{"MS sans serif"};
    vtn::dib::ColorRef m_rowTextColor{0x000000};
    vtn::dib::ColorRef m_selectionColor{0xFBDA9F};
    // Deep blue: near-white on the light rows read at about 2:1; this keeps over 5:1 on the
    // background, the selection fill and a white row, and still marks the current item.
    vtn::dib::ColorRef m_currentTextColor{0xA00000};
    vtn::dib::ColorRef m_backgroundColor{0xD3B277};

protected:
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;
    void OnLButtonUp(vtn::ui::WParam flags, Point p) override;
    void OnLButtonDblClk(vtn::ui::WParam flags, Point p) override;
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;
    vtn::ui::LResult OnMouseWheel(vtn::ui::WParam flags, int delta, Point screen) override;
    bool OnKeyDown(int virtualKey) override;

    std::vector<std::unique_ptr<YUIComboItem>> m_items;

private:
    const YDibDC* Piece(int index) const;
    void ClampTop();
    void UpdateScrollPosition();
    void WheelStep(int direction);  // +1 down the list, -1 up
    void ScrollFromPointer(int y);
    void DragSelection(Point p);
    void ShowRows();

    MouseMode m_mode{MouseMode::None};
    int m_pendingClick{};
    YUIComboItem m_currentItem;
    std::array<std::unique_ptr<YDibDC>, kPieceCount> m_pieces;
    std::set<int> m_selection;
    int m_cursor{-1};
    int m_currentIndex{-1};
    int m_visibleRows{};
    int m_topIndex{};
    float m_scrollPosition{};
    Rect m_upRect{}, m_downRect{}, m_thumbRect{}, m_barRect{};
    int m_anchor{-1};
    unsigned long m_changes{};
};
