/*
 * Turns a press near a window's edge into an outline drag. ResizeZoneAt picks the zone, Begin
 * stores the start state, Follow redraws the outline and End returns the travel; the window itself
 * is not resized here.
 */
#include "panels/EdgeResize.h"

#include <algorithm>

#include "panels/ProgramCursor.h"
#include "platform/ui/Window.h"

namespace vtn::panels {

ResizeZone ResizeZoneAt(const ui::Rect& client, ui::Point p, ResizeEdges edges) {
    if (!client.Contains(p)) return ResizeZone::None;
    if (edges == ResizeEdges::All) {
        // The corner overlaps both strips, so it is tested first. In a 300 by 200 client area,
        // (290, 190) is Corner, (100, 195) Bottom and (297, 50) Right.
        if (p.x >= client.right - kCornerZone && p.y >= client.bottom - kCornerZone)
            return ResizeZone::Corner;
        if (p.y >= client.bottom - kBottomZone) return ResizeZone::Bottom;
    }
    return p.x >= client.right - kRightZone ? ResizeZone::Right : ResizeZone::None;
}

int ResizeZoneCursor(ResizeZone zone) {
    switch (zone) {
        case ResizeZone::Corner:
            return kCursorSizeCorner;
        case ResizeZone::Bottom:
            return kCursorSizeUpDown;
        case ResizeZone::Right:
            return kCursorSizeLeftRight;
        case ResizeZone::None:
            break;
    }
    return 0;
}

bool ShowZoneCursor(ui::WindowHandle window, ResizeEdges edges) {
    const ResizeZone zone = ResizeZoneAt(ui::GetClientRect(window),
                                         ui::ScreenToClient(window, ui::GetCursorPos()), edges);
    if (zone == ResizeZone::None) return false;
    ui::SetCursor(ProgramCursor(ResizeZoneCursor(zone)));
    return true;
}

ui::Rect ResizeOutlineRect(const ui::Rect& start, ui::Point travel, bool horizontal, bool vertical,
                           int minRight, int minBottom) {
    ui::Rect r = start;
    // With left 100, right 400, minRight 200 and travel -150, the edge stops at 300 instead of
    // 250.
    if (horizontal) r.right = std::max(start.left + minRight, start.right + travel.x);
    if (vertical) r.bottom = std::max(start.top + minBottom, start.bottom + travel.y);
    return r;
}

void EdgeResize::Begin(ui::WindowHandle window, ResizeZone zone, ui::Point mouse, int minRight,
                       int minBottom) {
    m_start = ui::GetWindowRect(window);
    m_mouse = mouse;
    m_minRight = minRight;
    m_minBottom = minBottom;
    // Zone None leaves both flags false, so the gesture is not active and Follow does nothing.
    m_horizontal = zone == ResizeZone::Corner || zone == ResizeZone::Right;
    m_vertical = zone == ResizeZone::Corner || zone == ResizeZone::Bottom;
}

void EdgeResize::Follow(ui::Point mouse) {
    if (!Active()) return;
    m_outline.Show(ResizeOutlineRect(m_start, {mouse.x - m_mouse.x, mouse.y - m_mouse.y},
                                     m_horizontal, m_vertical, m_minRight, m_minBottom));
}

ui::Point EdgeResize::End(ui::Point mouse) {
    m_outline.Hide();
    // Clears the direction flags, so read Horizontal and Vertical before calling End. The travel
    // covers both axes, whichever was dragged.
    m_horizontal = m_vertical = false;
    return {mouse.x - m_mouse.x, mouse.y - m_mouse.y};
}

}  // namespace vtn::panels
