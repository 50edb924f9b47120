/*
 * Draws the rows of a drop-down list and hands the pressed one to the owning combo button. Mouse
 * moves store the row in m_currentRow, and both painting and pressing read that field, not the
 * pointer position. Close also resets the owner's open flag and hover state, so hiding the window
 * directly would skip that.
 */
#include "foundation/yui/YUIComboBtnPopup.h"

#include "foundation/yui/YUIComboBtnWnd.h"

using namespace vtn;

namespace {
constexpr dib::ColorRef kRowLit = 0xFBDA9F;
constexpr dib::ColorRef kRowPlain = 0xFFFFFF;
}  // namespace

bool YUIComboBtnPopup::Create(YUIComboBtnWnd* owner) {
    m_owner = owner;
    // The popup shares the button's window class name.
    return CreateControl("YUIBtnWnd", "ChooseBox Popup", ui::WS_POPUP, {0, 0, 0, 0},
                         owner->Handle(), 0);
}

const YUIComboItem* YUIComboBtnPopup::Item(int row) const {
    return row >= 0 && row < Count() ? m_items[static_cast<std::size_t>(row)].get() : nullptr;
}

YUIWnd::Rect YUIComboBtnPopup::RowRect(int row) const {
    // With a font height of 9 a row is 12 high: row 0 covers y 5 to 17, row 1 covers 17 to 29.
    const int h = m_fontHeight + 3;
    return {0, 5 + row * h, ClientRect().Width(), 5 + (row + 1) * h};
}

void YUIComboBtnPopup::Close() {
    if (m_owner) {
        m_owner->SetOpen(false);
        m_owner->SetParentHoverGroup(true);
        m_owner->OnHover(false);
    }
    if (IsCreated()) ui::ShowWindow(Handle(), ui::SW_HIDE);
}

bool YUIComboBtnPopup::DrawContent(YDibDC* image, int left, int top, int right, int bottom) {
    image->FillSolidRect({left, top, right, bottom}, kRowPlain);
    image->SetTextColor(0);
    image->SetBkMode(dib::BkMode::Transparent);
    for (int i = 0; i < Count(); ++i) {
        const Rect row = RowRect(i);
        image->FillSolidRect(row, i == m_currentRow ? kRowLit : kRowPlain);
        image->SetClipRect(row.left, row.top, row.right, row.bottom);
        DrawDibText(image, m_items[static_cast<std::size_t>(i)]->name,
                    {row.left, row.top - 1, row.right, row.bottom},
                    dib::dt::kCenter | dib::dt::kVCenter | dib::dt::kSingleLine, m_fontFace, 500,
                    m_fontHeight);
        image->ResetClip();
    }
    return true;
}

void YUIComboBtnPopup::OnMouseMove(ui::WParam flags, Point p) {
    // A point outside the rows changes nothing, so the last lit row stays the one a press will
    // choose.
    for (int i = 0; i < Count(); ++i) {
        if (RowRect(i).Contains(p)) {
            m_currentRow = i;
            Redraw();
            break;
        }
    }
    YUIWnd::OnMouseMove(flags, p);
}

void YUIComboBtnPopup::OnLButtonDown(ui::WParam flags, Point p) {
    const YUIComboItem* item = Item(m_currentRow);
    if (item && m_owner) {
        // The index is set first because OnChildCommand updates only the text and value before it
        // reports the choice.
        m_owner->SetCurrentIndex(m_currentRow);
        m_owner->OnChildCommand(const_cast<YUIComboItem*>(item));
    }
    // After a choice OnChildCommand has already closed the popup; this call covers a press with no
    // row lit.
    Close();
    YUIWnd::OnLButtonDown(flags, p);
}

void YUIComboBtnPopup::OnSetFocus(WindowHandle lost) {
    if (m_owner) m_owner->OnHover(true);
    YUIWnd::OnSetFocus(lost);
}
