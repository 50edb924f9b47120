#pragma once
// Dragging a window's right or bottom edge: which zone of the client area a point is in, the
// cursor each zone shows, and the outline of the would-be window that follows the mouse until
// the button is released. The player panel and its play list share it. UI thread only.
#include "platform/ui/ScreenOutline.h"
#include "platform/ui/Types.h"

namespace vtn::panels {

enum class ResizeZone { None, Corner, Bottom, Right };

// The zones a window offers: the play list has all three, the player panel only its right edge.
enum class ResizeEdges { RightOnly, All };

constexpr int kCornerZone = 15;  // the square at the bottom right
constexpr int kBottomZone = 9;   // the strip along the bottom
constexpr int kRightZone = 5;    // the strip along the right edge

ResizeZone ResizeZoneAt(const ui::Rect& client, ui::Point p, ResizeEdges edges);
// The program's cursor number a zone shows (0 for none: the window's own cursor).
int ResizeZoneCursor(ResizeZone zone);

// For WM_SETCURSOR: over a zone of the window, shows that zone's cursor and answers true.
bool ShowZoneCursor(ui::WindowHandle window, ResizeEdges edges);

// The would-be window rectangle (screen) when the mouse has travelled `travel` from the press:
// the right edge moves for a horizontal drag, the bottom edge for a vertical one, never left of
// client x `minRight` nor above client y `minBottom`.
ui::Rect ResizeOutlineRect(const ui::Rect& start, ui::Point travel, bool horizontal, bool vertical,
                           int minRight, int minBottom);

class EdgeResize {
public:
    // A press in `zone` of `window` at screen point `mouse`: the window's rectangle is kept for
    // the outline, which shows from the first move.
    void Begin(ui::WindowHandle window, ResizeZone zone, ui::Point mouse, int minRight,
               int minBottom);
    bool Active() const { return m_horizontal || m_vertical; }
    bool Horizontal() const { return m_horizontal; }
    bool Vertical() const { return m_vertical; }
    // The outline follows the mouse (screen).
    void Follow(ui::Point mouse);
    // The outline goes and the gesture ends; the mouse's travel since the press.
    ui::Point End(ui::Point mouse);
    // The mouse went elsewhere (capture lost): the outline goes, nothing changes.
    void Cancel() { End(m_mouse); }
    const ui::ScreenOutline& Outline() const { return m_outline; }

private:
    ui::ScreenOutline m_outline;
    ui::Rect m_start{};
    ui::Point m_mouse{};
    int m_minRight{};
    int m_minBottom{};
    bool m_horizontal{};
    bool m_vertical{};
};

}  // namespace vtn::panels
