/*
 * Passes enable and hover changes of the group on to its children.
 */
#include "foundation/yui/YUIRegionWnd.h"

bool YUIRegionWnd::Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                          WindowHandle parent, int id) {
    return CreateControl("YUIRegionWnd Class", windowName, style, rect, parent, id);
}

void YUIRegionWnd::Enable(bool enable) {
    const int value = enable ? 1 : 0;
    // The group's own last value decides, so a child switched separately keeps its state until the
    // group changes.
    if (value == m_enabled) return;
    for (YUIWnd* child : YUIChildren()) child->Enable(enable);
    m_enabled = value;
}

void YUIRegionWnd::OnHover(bool on) {
    if (!m_hoverGroup) return;
    for (YUIWnd* child : YUIChildren()) child->Highlight(on);
}
