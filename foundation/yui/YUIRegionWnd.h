#pragma once
// YUIRegionWnd: an invisible container that groups a label, a slider and buttons, so that the
// group is enabled as a whole and lights up as a whole while the mouse is over any of them.
// UI thread only.
#include "foundation/yui/YUIWnd.h"

class YUIRegionWnd : public YUIWnd {
public:
    bool Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                WindowHandle parent, int id);

    // Enables or disables every skinned child once per change; the region itself stays enabled.
    void Enable(bool enable) override;
    // Lights the group (hover group on) and stops the report here.
    void OnHover(bool on) override;
    bool IsGroupEnabled() const { return m_enabled != 0; }

private:
    int m_enabled{1};
};
