/*
 * Adds two mouse reactions to the hover tip, then passes every message on to the base window
 * procedure as well.
 */
#include "panels/UIToolTip.h"

#include "panels/PanelHost.h"
#include "panels/UISetFrame.h"
#include "platform/ui/Application.h"

using namespace vtn;

void UIToolTip::Reset() {
    m_pendingIndex = -1;
    m_shownIndex = -1;
    m_shown = false;
    // The indexes are cleared even before the window exists; only hiding needs a handle.
    if (IsCreated()) ui::ShowWindow(Handle(), ui::SW_HIDE);
}

ui::LResult UIToolTip::WindowProc(std::uint32_t message, ui::WParam w, ui::LParam l) {
    if (message == ui::WM_MOUSEWHEEL && m_owner != nullptr) {
        // The wheel over a tip still pages the panel below it.
        PanelHost* host = GetPanelHost();
        // Without a created panel the wheel goes to the base alone.
        if (UISetFrame* set = host != nullptr ? host->SetFrame() : nullptr; set && set->IsCreated())
            ui::SendMessage(set->Handle(), message, w, l);
    } else if (message == ui::WM_MOUSEMOVE) {
        Reset();
    }
    return YUIToolTipWnd::WindowProc(message, w, l);
}
