#pragma once
// YUIComboBtnPopup: the drop-down list of a YUIComboBtnWnd, a top-level popup ("ChooseBox
// Popup") owned by the application's window. Rows light under the mouse; a press chooses the
// lit row and closes the popup. UI thread only.
#include <memory>
#include <vector>

#include "foundation/yui/YUIComboItem.h"
#include "foundation/yui/YUIWnd.h"

class YUIComboBtnWnd;

class YUIComboBtnPopup : public YUIWnd {
public:
    bool Create(YUIComboBtnWnd* owner);
    void AddItem(std::unique_ptr<YUIComboItem> item) { m_items.push_back(std::move(item)); }
    const YUIComboItem* Item(int row) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    int CurrentRow() const { return m_currentRow; }
    void SetCurrentRow(int row) { m_currentRow = row; }
    // Rows from y = 5, one font height + 3 each.
    Rect RowRect(int row) const;
    // Gives the hover back to the owner's group and hides.
    void Close();
    bool DrawContent(YDibDC* image, int left, int top, int right, int bottom) override;

    int m_fontHeight{9};
    std::string m_fontFace{"MS sans serif"};

protected:
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;
    void OnSetFocus(WindowHandle lost) override;

private:
    std::vector<std::unique_ptr<YUIComboItem>> m_items;
    int m_currentRow{-1};
    YUIComboBtnWnd* m_owner{};
};
