/*
 * Paints a combo button from skin pieces and runs the popup that lists its items. The items live
 * in the popup, while the chosen name and value are copied here so the face can be drawn without
 * the list. A choice comes in through OnChildCommand from the popup or through SetCurSel, and both
 * fill the same copies. While m_open is set, mouse moves and leaves don't change the hover state.
 */
#include "foundation/yui/YUIComboBtnWnd.h"

using namespace vtn;

namespace {
using enum YNineSlice::Slot;
constexpr int kRowExtra = 10;  // popup height added per item
}  // namespace

bool YUIComboBtnWnd::Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                            WindowHandle parent, int id) {
    if (!CreateControl("YUIComboBtnWnd", windowName, style, rect, parent, id)) return false;
    // The popup must come second, since it is created with this window's handle as its parent.
    return m_popup.Create(this);
}

bool YUIComboBtnWnd::AddItem(const std::string& name, const YValue& value) {
    auto item = std::make_unique<YUIComboItem>();
    item->name = name;
    item->value = value;
    m_popup.AddItem(std::move(item));
    // The height starts at 2, so two items make it 22.
    m_popupExtraHeight += kRowExtra;
    return true;
}

int YUIComboBtnWnd::FrameBase() const {
    // Disabled wins over lit. The result is the first of nine consecutive pieces, so adding a slot
    // gives a piece and dividing by 9 gives the look number 0, 1 or 2.
    return !IsEnabled() ? kFrameDisabled : m_state == 1 ? kFrameLit : kFrameNormal;
}

void YUIComboBtnWnd::SetCurSel(int index) {
    m_popup.SetCurrentRow(index);
    // For an index without an item the previous text and value stay. Nothing is repainted here;
    // the caller has to call Redraw, as the wheel handler does.
    if (const YUIComboItem* item = m_popup.Item(index)) {
        m_shownText = item->name;
        m_value = item->value;
    }
    m_currentIndex = index;
}

bool YUIComboBtnWnd::DrawContent(YDibDC* image, int left, int top, int right, int bottom) {
    image->FillSolidRect({left, top, right, bottom}, image->TextStyle().bkColor);
    const int base = FrameBase();
    // The lit look has base 18, so its arrow is piece 27 + 2 = 29.
    const int arrow = kArrowDisabled + base / 9;
    auto W = [&](int i) { return m_pieces.Width(base + i); };
    auto H = [&](int i) { return m_pieces.Height(base + i); };
    // Counts whole tiles: a frame width of 100 with a top piece 30 wide gives 3. The test avoids
    // dividing by zero when the piece has no width.
    const int nx = W(T) ? m_frameWidth / W(T) : 0;
    const int ny = H(L) ? m_frameHeight / H(L) : 0;
    DrawDibFrame(image, 0, 0, m_frameWidth, m_frameHeight, m_pieces.Frame(base));
    DrawDib(image, m_pieces.Get(arrow), W(L) + nx * W(C) + 1, 0);
    // The normal look takes colour 0, the lit look colour 1 and the disabled look colour 2.
    image->SetTextColor(m_textColors[static_cast<std::size_t>(base / 9 == 0 ? 2 : base / 9 - 1)]);
    image->SetBkMode(dib::BkMode::Transparent);
    const Rect area{W(L), H(T), W(L) + nx * W(C), H(T) + ny * H(C)};
    image->SetClipRect(area.left, area.top, area.right, area.bottom);
    DrawDibText(image, m_shownText, {area.left, area.top, area.right, area.bottom + 1},
                dib::dt::kCenter | dib::dt::kVCenter | dib::dt::kSingleLine, m_fontFace, 500,
                area.Height());
    image->ResetClip();
    return true;
}

void YUIComboBtnWnd::Open() {
    m_open = 1;
    const Rect r = ui::GetWindowRect(Handle());
    const int base = FrameBase();
    const int topHeight = m_pieces.Height(base + T);
    const int cornerWidth = m_pieces.Width(base + TL);
    const int arrowWidth = m_pieces.Width(kArrowDisabled + base / 9);
    m_popup.SetCurrentRow(m_currentIndex);
    const int left = r.left + cornerWidth;
    const int top = r.top + topHeight - 2;
    const int right = r.right - arrowWidth;
    // With two items the popup reaches 22 + 30 = 52 below the button's bottom edge.
    const int bottom = r.bottom + m_popupExtraHeight + 30;
    ui::SetWindowPos(m_popup.Handle(), ui::HWND_TOPMOST, left, top, right - left, bottom - top,
                     ui::SWP_SHOWWINDOW);
    // The images follow the popup's new size.
    m_popup.ComposedImage().Release();
    m_popup.ContentImage().Release();
    m_popup.Redraw();
    OnHover(true);
    // Close sets the hover group back to true, so every opening has to end there.
    SetParentHoverGroup(false);
}

void YUIComboBtnWnd::OnLButtonDown(ui::WParam flags, Point p) {
    if (m_open)
        m_popup.Close();
    else
        Open();
    // Sent for a press that closes the list as well; m_open is already updated, so IsOpen() tells
    // the two apart.
    ReportSender(YUIEVT_COMBODROPDOWN);
    YUIWnd::OnLButtonDown(flags, p);
}

void YUIComboBtnWnd::OnChildCommand(void* payload) {
    // The payload must be a YUIComboItem, as the popup passes it; the cast can't check this.
    const auto* item = static_cast<const YUIComboItem*>(payload);
    if (!item) return;
    m_shownText = item->name;
    m_value = item->value;
    Redraw();
    m_popup.Close();
    ReportSender(YUIEVT_COMBOSELCHANGE);
}

ui::LResult YUIComboBtnWnd::OnMouseWheel(ui::WParam flags, int delta, Point screen) {
    // Turning the wheel down moves to the next row. There is no wrapping: past either end Item
    // returns null and the choice stays.
    const int row = m_popup.CurrentRow() + (delta < 0 ? 1 : -1);
    if (m_popup.Item(row)) {
        SetCurSel(row);
        Redraw();
    }
    ReportSender(YUIEVT_COMBOSELCHANGE);
    return YUIWnd::OnMouseWheel(flags, delta, screen);
}

void YUIComboBtnWnd::OnMouseMove(ui::WParam flags, Point p) {
    if (!CheckHover(p)) return;
    const bool inside = ClientRect().Contains(p);
    if (inside && !m_open) {
        OnHover(true);
        ui::TrackMouseLeave(Handle());
        // Without the hand cursor no capture is taken, and leaving is noticed through the leave
        // tracking started above.
        if (m_handCursor && !HasCapture()) {
            TakeHoverCursor();
            ui::SetCapture(Handle());
        }
    } else {
        if (!inside && !m_open) OnHover(false);
        // While the list is open the capture is given up even inside the button, so that the popup
        // can receive the mouse.
        if (HasCapture()) {
            RestoreSavedCursor();
            ui::ReleaseCapture();
        }
    }
    YUIWnd::OnMouseMove(flags, p);
}

void YUIComboBtnWnd::OnMouseLeave() {
    if (!m_open) OnHover(false);
}

void YUIComboBtnWnd::CancelHover() {
    if (HasCapture()) ui::ReleaseCapture();
    RestoreSavedCursor();
}
