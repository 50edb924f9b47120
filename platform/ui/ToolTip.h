#pragma once
// Tool tips for windows: a short text the desktop shows while the mouse rests on a window.
// UI thread only.
#include <string>

#include "platform/ui/Types.h"

namespace vtn::ui {

class ToolTip {
public:
    // Gives the window a tip text (empty: none).
    static void SetText(WindowHandle window, const std::string& text);
    static std::string Text(WindowHandle window);
    // Shows a text at a screen point now, until Hide or the mouse moves on.
    static void ShowAt(Point screen, const std::string& text, WindowHandle window = nullptr);
    static void Hide();
};

}  // namespace vtn::ui
