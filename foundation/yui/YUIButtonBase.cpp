/*
 * Turns mouse, enable and highlight calls into face changes and owner reports. The handlers choose
 * a face kind and call the virtual ShowState or SetIndex; the subclass finds the picture and comes
 * back through ShowFace. Mouse capture and the hover cursor are taken together while hovering, so
 * code that releases one must also restore the other.
 */
#include "foundation/yui/YUIButtonBase.h"

using namespace vtn;

bool YUIButtonBase::ShowFace(const YDibDC* face) {
    if (!SetImage(face)) return false;
    ui::InvalidateRect(Handle(), nullptr, true);
    return true;
}

void YUIButtonBase::OnMouseMove(ui::WParam flags, Point p) {
    if (!CheckHover(p)) {
        m_buttonDown = 0;
        return;
    }
    if (!IsEnabled()) return;
    if (ClientRect().Contains(p)) {
        if (m_hoverOn) {
            ShowState(kHover, m_index, false);
            TakeHoverCursor();
            // With the capture held, moves still arrive after the pointer has left the window,
            // which lets the branch below see the exit.
            if (!HasCapture()) ui::SetCapture(Handle());
        }
        OnHover(true);
        ui::TrackMouseLeave(Handle());
    } else {
        if (m_state != kNormal) ShowState(kNormal, m_index, false);
        if (HasCapture()) {
            RestoreSavedCursor();
            ui::ReleaseCapture();
        }
        OnHover(false);
    }
    YUIWnd::OnMouseMove(flags, p);
}

void YUIButtonBase::OnMouseLeave() {
    if (!IsEnabled()) return;
    OnHover(false);
    if (m_state != kNormal) ShowState(kNormal, m_index, false);
}

void YUIButtonBase::OnLButtonDown(ui::WParam flags, Point p) {
    YUIWnd::OnLButtonDown(flags, p);
    if (!m_notify) return;
    if (m_autoAdvance) NextIndex();
    ReportPoint(YUIEVT_BTNDOWN, p);
    if (m_commandPayload) NotifyParentCommand(m_commandPayload.get());
}

void YUIButtonBase::OnLButtonUp(ui::WParam flags, Point p) {
    YUIWnd::OnLButtonUp(flags, p);
    if (m_notify) ReportPoint(ReleaseEvent(), p);
}

void YUIButtonBase::Enable(bool enable) {
    if (enable) {
        m_hoverOn = m_hoverConfigured;
        ShowState(kNormal, m_index, false);
        YUIWnd::Enable(true);
    } else {
        // Only the working flag is cleared; m_hoverConfigured keeps the setting for the next
        // Enable(true).
        m_hoverOn = 0;
        YUIWnd::Enable(false);
        ShowState(kDisabled, m_index, false);
    }
}

void YUIButtonBase::Highlight(bool on) {
    // Switching off passes even when hover is disabled, so a lit face can still be cleared.
    if (!m_groupHighlight || (on && !m_hoverOn)) return;
    ShowState(on ? kHover : kNormal, m_index, false);
}

void YUIButtonBase::CancelHover() {
    if (!HasCapture()) return;
    ShowState(kNormal, m_index, false);
    OnHover(false);
    ui::ReleaseCapture();
    RestoreSavedCursor();
}

void YUIButtonBase::NextIndex() {
    int next = m_index + 1;
    // With three faces, index 2 is followed by 0; with no faces the result is also 0.
    if (next >= FaceCount()) next = 0;
    SetIndex(next, -1, false);
}
