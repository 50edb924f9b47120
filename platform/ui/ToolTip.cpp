/*
 * Hands tip texts to Qt: SetText and Text use the widget's own tool tip, while ShowAt and Hide
 * drive the visible tip directly.
 */
#include "platform/ui/ToolTip.h"

#include <QToolTip>
#include <QWidget>

#include "platform/ui/Window.h"

namespace vtn::ui {

void ToolTip::SetText(WindowHandle window, const std::string& text) {
    if (Window* w = Window::FromHandle(window); w && w->Widget())
        w->Widget()->setToolTip(QString::fromStdString(text));
}

std::string ToolTip::Text(WindowHandle window) {
    Window* w = Window::FromHandle(window);
    return w && w->Widget() ? w->Widget()->toolTip().toStdString() : std::string();
}

// A null or stale handle still shows the text, only without a widget to tie it to.
void ToolTip::ShowAt(Point screen, const std::string& text, WindowHandle window) {
    Window* w = Window::FromHandle(window);
    QToolTip::showText(QPoint(screen.x, screen.y), QString::fromStdString(text),
                       w ? w->Widget() : nullptr);
}

void ToolTip::Hide() {
    QToolTip::hideText();
}

}  // namespace vtn::ui
