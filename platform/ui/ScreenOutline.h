#pragma once
// A one-pixel white outline of a rectangle drawn over everything on the screen: the feedback of
// a window edge being dragged. It is a frameless window of its own that shows only its border
// and lets the mouse through, so the window under it keeps the mouse. UI thread only.
#include <memory>

#include "platform/ui/Types.h"

class QWidget;

namespace vtn::ui {

class ScreenOutline {
public:
    ScreenOutline();
    ScreenOutline(const ScreenOutline&) = delete;
    ScreenOutline& operator=(const ScreenOutline&) = delete;
    ~ScreenOutline();

    // Outlines `screen` (its border pixels, right and bottom exclusive), replacing the outline
    // shown before; an empty rectangle hides it.
    void Show(const Rect& screen);
    void Hide();
    bool IsShown() const;
    // The rectangle last outlined (empty while hidden).
    Rect Shown() const { return m_shown; }
    // The window that draws it while shown (null while hidden), for tests.
    QWidget* Widget() const { return m_widget.get(); }

private:
    std::unique_ptr<QWidget> m_widget;
    Rect m_shown{};
};

}  // namespace vtn::ui
