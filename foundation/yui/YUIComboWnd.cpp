/*
 * Paints a framed box with two texts and passes presses on to the owner. SetItem only stores texts
 * and value; pixels change when DrawContent paints the box or DrawFill repaints the text area of
 * the composed image. DrawContent works out m_textRect from the skin pieces, and DrawFill draws
 * into that rectangle, so a full draw has to come first. Mouse capture, taken in OnMouseMove,
 * keeps the moves coming until the pointer leaves.
 */
#include "foundation/yui/YUIComboWnd.h"

using namespace vtn;

namespace {
using enum YNineSlice::Slot;
constexpr double kComboNameShare = 0.75;
}  // namespace

bool YUIComboWnd::Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                         WindowHandle parent, int id) {
    return CreateControl("YUIComboWnd", windowName, style, rect, parent, id);
}

void YUIComboWnd::SetItem(const YUIComboItem& item) {
    m_name = item.name;
    m_secondText = item.secondText;
    m_value = item.value;
}

bool YUIComboWnd::DrawContent(YDibDC* image, int left, int top, int right, int bottom) {
    image->FillSolidRect({left, top, right, bottom}, image->TextStyle().bkColor);
    const bool enabled = IsEnabled();
    const int base = enabled ? kFrameEnabled : kFrameDisabled;
    auto W = [&](int i) { return m_pieces.Width(base + i); };
    auto H = [&](int i) { return m_pieces.Height(base + i); };
    // Only whole tiles count: a frame width of 100 with a top piece 8 wide gives nx 12. A missing
    // piece, width 0, gives 0 tiles instead of a division by zero.
    const int nx = W(T) ? m_frameWidth / W(T) : 0;
    const int ny = H(L) ? m_frameHeight / H(L) : 0;
    DrawDibFrame(image, 0, 0, m_frameWidth, m_frameHeight, m_pieces.Frame(base));
    DrawDib(image, m_pieces.Get(enabled ? kIconEnabled : kIconDisabled), W(L) + nx * W(C) + 1, 0);
    image->SetTextColor(m_textColors[enabled ? (m_state == 1 ? 1 : 0) : 2]);
    m_textRect = {W(L) - 1, H(T) - 3, W(L) + nx * W(C), H(T) + ny * H(C)};
    // The text goes into the image being drawn, so the copy to the composed image keeps it.
    DrawText(image);
    return true;
}

void YUIComboWnd::DrawText(YDibDC* image) {
    const Rect& r = m_textRect;
    image->FillSolidRect(r, m_fillColor);
    image->SetTextColor(m_textColors[IsEnabled() ? (m_state == 1 ? 1 : 0) : 2]);
    image->SetBkMode(dib::BkMode::Transparent);
    image->SetClipRect(r.left + 2, r.top, r.right - 3, r.bottom);
    // split is an x position in the image, not a width: with r.right 203 it is 0.75 * 200 = 150,
    // where the name ends and the second text begins.
    const int split = static_cast<int>(kComboNameShare * (r.right - 3));
    const unsigned flags = dib::dt::kSingleLine | dib::dt::kVCenter;
    DrawDibText(image, m_name, {r.left + 2, r.top, split, r.bottom}, flags | dib::dt::kLeft,
                m_fontFace, 500, m_fontHeight);
    DrawDibText(image, m_secondText, {split, r.top, r.right - 3, r.bottom}, flags | dib::dt::kRight,
                m_fontFace, 500, m_fontHeight);
    image->ResetClip();
}

void YUIComboWnd::DrawFill(bool repaint) {
    if (!m_composed.HasImage()) return;
    DrawText(&m_composed);
    if (repaint) ui::InvalidateRect(Handle(), &m_textRect, true);
}

void YUIComboWnd::OnMouseMove(ui::WParam flags, Point p) {
    if (!CheckHover(p)) return;
    if (ClientRect().Contains(p)) {
        OnHover(true);
        ui::TrackMouseLeave(Handle());
        // Without the capture, moves outside the window would not arrive and the else branch could
        // not undo the hover.
        if (m_handCursor && !HasCapture()) {
            TakeHoverCursor();
            ui::SetCapture(Handle());
        }
    } else {
        OnHover(false);
        if (HasCapture()) {
            RestoreSavedCursor();
            ui::ReleaseCapture();
        }
    }
    YUIWnd::OnMouseMove(flags, p);
}

void YUIComboWnd::OnMouseLeave() {
    OnHover(false);
}

void YUIComboWnd::CancelHover() {
    if (!HasCapture()) return;
    ui::ReleaseCapture();
    OnHover(false);
    RestoreSavedCursor();
}

void YUIComboWnd::OnLButtonDown(ui::WParam flags, Point p) {
    YUIWnd::OnLButtonDown(flags, p);
    ReportPoint(YUIEVT_BOXCLICK, p);
}
