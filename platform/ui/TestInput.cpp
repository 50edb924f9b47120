/*
 * Turns scripted mouse, wheel and key actions into Qt events for the program's own windows. Mouse
 * and Click go through QTest to a top-level QWindow, so Qt still picks the child widget itself;
 * Wheel and MouseReportedTo build an event and send it straight to one widget. The modifiers on an
 * event come from the layer's key state, which Key updates before sending, so a Shift pressed
 * through Key stays in effect for later clicks until it is released.
 */
#include "platform/ui/TestInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowWidget.h"

namespace vtn::ui::test {
namespace {

// A holder of the mouse wins over the window under the point. Both kinds are asked because
// SetCapture grabs through Qt only for a visible widget, so a capture can exist without a Qt
// grabber.
QWidget* TopLevelAt(Point screen) {
    if (QWidget* grabber = QWidget::mouseGrabber()) return grabber->window();
    if (WindowHandle capture = GetCapture()) return WindowAccess::WidgetOf(capture)->window();
    WindowHandle h = WindowFromPoint(screen);
    return h ? WindowAccess::WidgetOf(h)->window() : nullptr;
}

Qt::MouseButton QtButton(Button b) {
    return b == Button::Right    ? Qt::RightButton
           : b == Button::Middle ? Qt::MiddleButton
                                 : Qt::LeftButton;
}

Qt::KeyboardModifiers Modifiers() {
    Qt::KeyboardModifiers m;
    if (IsKeyDown(VK_SHIFT)) m |= Qt::ShiftModifier;
    if (IsKeyDown(VK_CONTROL)) m |= Qt::ControlModifier;
    if (IsKeyDown(VK_MENU)) m |= Qt::AltModifier;
    return m;
}

// Inverts VirtualKeyFromQt by trying candidates until one maps back to vk; the first match wins.
// Letters and digits have the same codes on both sides, and the function keys run in step: VK_F1 +
// 4 gives Key_F5.
Qt::Key QtKey(int vk) {
    static const int candidates[] = {
        Qt::Key_Backspace, Qt::Key_Tab,   Qt::Key_Return, Qt::Key_Shift,  Qt::Key_Control,
        Qt::Key_Alt,       Qt::Key_Pause, Qt::Key_Escape, Qt::Key_Space,  Qt::Key_PageUp,
        Qt::Key_PageDown,  Qt::Key_End,   Qt::Key_Home,   Qt::Key_Left,   Qt::Key_Up,
        Qt::Key_Right,     Qt::Key_Down,  Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Asterisk,
        Qt::Key_Plus,      Qt::Key_Minus, Qt::Key_Comma,  Qt::Key_Period, Qt::Key_Slash};
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return static_cast<Qt::Key>(vk);
    if (vk >= VK_F1 && vk < VK_F1 + 24) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
    for (int k : candidates)
        if (VirtualKeyFromQt(k) == vk) return static_cast<Qt::Key>(k);
    return Qt::Key_unknown;
}

}  // namespace

bool Mouse(MouseAction action, Point screen, Button button) {
    QWidget* top = TopLevelAt(screen);
    if (!top || !top->windowHandle()) return false;
    QWindow* window = top->windowHandle();
    const QPoint local = window->mapFromGlobal(QPoint(screen.x, screen.y));
    const Qt::MouseButton b = QtButton(button);
    switch (action) {
        case MouseAction::Move:
            QTest::mouseMove(window, local);
            break;
        case MouseAction::Press:
            QTest::mousePress(window, b, Modifiers(), local);
            break;
        case MouseAction::Release:
            QTest::mouseRelease(window, b, Modifiers(), local);
            break;
        case MouseAction::DoubleClick:
            QTest::mouseDClick(window, b, Modifiers(), local);
            break;
    }
    return true;
}

// The release looks its target up afresh, so it may reach another window if the press opened or
// closed one. Without a window at the press, no release is sent.
bool Click(Point screen, Button button) {
    return Mouse(MouseAction::Press, screen, button) && Mouse(MouseAction::Release, screen, button);
}

// Skips the lookup by point, so the local position may lie outside the widget. That is how a test
// reaches the stray press handling in WindowWidget::Mouse.
bool MouseReportedTo(WindowHandle window, MouseAction action, Point screen, Button button) {
    QWidget* target = WindowAccess::WidgetOf(window);
    if (!target) return false;
    const QPointF global(screen.x, screen.y);
    const Qt::MouseButton b = QtButton(button);
    const QEvent::Type type = action == MouseAction::Move      ? QEvent::MouseMove
                              : action == MouseAction::Press   ? QEvent::MouseButtonPress
                              : action == MouseAction::Release ? QEvent::MouseButtonRelease
                                                               : QEvent::MouseButtonDblClick;
    const Qt::MouseButton changed = action == MouseAction::Move ? Qt::NoButton : b;
    // Qt reports the buttons as they are after the event: a press includes its own button, a
    // release no longer does.
    const Qt::MouseButtons held = action == MouseAction::Press || action == MouseAction::DoubleClick
                                      ? Qt::MouseButtons(b)
                                      : Qt::MouseButtons();
    QMouseEvent e(type, target->mapFromGlobal(global), global, changed, held, Modifiers());
    QApplication::sendEvent(target, &e);
    return true;
}

bool Wheel(Point screen, int delta) {
    QWidget* top = TopLevelAt(screen);
    if (!top) return false;
    const QPoint global(screen.x, screen.y);
    QWidget* target = top->childAt(top->mapFromGlobal(global));
    // childAt finds nothing where the top-level window itself is bare, so the event goes to that
    // window.
    if (!target) target = top;
    QWheelEvent e(target->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(),
                  QPoint(0, delta), Qt::NoButton, Modifiers(), Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
    return true;
}

bool Key(int virtualKey, bool down) {
    // Qt's focus widget comes first, since it may be a plain widget inside one of our windows; the
    // layer's own focus and then the foreground window stand in for it.
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        if (WindowHandle focus = GetFocus()) target = WindowAccess::WidgetOf(focus);
    }
    if (!target) {
        if (WindowHandle fg = GetForegroundWindow()) target = WindowAccess::WidgetOf(fg);
    }
    if (!target) return false;
    const Qt::Key key = QtKey(virtualKey);
    // The modifier state a key event carries includes the key itself while it is down.
    NoteKeyState(virtualKey, down);
    if (down)
        QTest::keyPress(target, key, Modifiers());
    else
        QTest::keyRelease(target, key, Modifiers());
    return true;
}

}  // namespace vtn::ui::test
