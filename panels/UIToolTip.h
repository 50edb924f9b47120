#pragma once
// UIToolTip: the hover tip of a thumbnail list. It carries the list's tip state (which item it
// shows, which one waits for the delay, whether it is on screen); moving the mouse over the tip
// hides it, and the wheel over it pages the preset and background panel. UI thread only.
#include "foundation/yui/YUIToolTipWnd.h"

class UIListWnd;

class UIToolTip : public YUIToolTipWnd {
public:
    UIListWnd* m_owner{};
    int m_shownIndex{-1};
    int m_pendingIndex{-1};
    bool m_shown{};

    // Hides the tip and forgets both indexes.
    void Reset();

protected:
    vtn::ui::LResult WindowProc(std::uint32_t message, vtn::ui::WParam w,
                                vtn::ui::LParam l) override;
};
