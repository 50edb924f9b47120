#pragma once
// Input for tests: mouse and keys delivered as the window system would deliver them, so that
// routing by z-order and window regions, capture, enter/leave and key state all take part.
// Works on the offscreen platform. UI thread only.
#include "platform/ui/Types.h"

namespace vtn::ui::test {

enum class MouseAction { Move, Press, Release, DoubleClick };
enum class Button { Left, Right, Middle };

// At a screen point; returns false when no window of ours is there (and none holds the capture).
bool Mouse(MouseAction action, Point screen, Button button = Button::Left);
bool Click(Point screen, Button button = Button::Left);
// Reported to `window` wherever the screen point is, as the window system reports the pointer to
// a window that grabbed it until its release reaches the server.
bool MouseReportedTo(WindowHandle window, MouseAction action, Point screen,
                     Button button = Button::Left);
bool Wheel(Point screen, int delta);
// A key going down or up in the focus window (else the foreground window).
bool Key(int virtualKey, bool down);

}  // namespace vtn::ui::test
