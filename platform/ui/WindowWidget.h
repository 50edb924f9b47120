#pragma once
// Inside the window layer: the Qt widget behind each Window and the layer's shared UI-thread
// state. Not for use outside platform/ui.
#include <QWidget>
#include <vector>

#include "platform/ui/Window.h"

namespace vtn::ui {

// Wayland takes a top-level window's mask only for where the window hears the mouse: a masked
// top-level needs an alpha channel, given before it is first shown, so that what lies outside
// its mask is transparent rather than filled.
bool MasksNeedAlpha();

class WindowWidget : public QWidget {
public:
    WindowWidget(Window* owner, QWidget* parent, Qt::WindowFlags flags);
    ~WindowWidget() override;
    Window* Owner() const { return m_owner; }
    void Detach() { m_owner = nullptr; }
    QPaintEngine* paintEngine() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void Mouse(QMouseEvent* e, std::uint32_t message);
    void Key(QKeyEvent* e, bool down);
    Window* m_owner;
};

// Access to Window internals for the layer's own files.
struct WindowAccess {
    using Data = Window::Data;
    static WindowWidget* WidgetOf(WindowHandle h);
    static LResult Deliver(Window* w, std::uint32_t message, WParam wp, LParam lp);
    static Window* Lookup(WindowHandle h);
    static void SetPaint(Window* w, PaintContext* ctx) { w->m_paint = ctx; }
    static void FireTimer(Window* w, std::uintptr_t id) { w->TimerFired(id); }
    static Window::Data& DataOf(Window* w) { return w->m_data; }
};

// Top-level z-order as the layer knows it: front to back.
void NoteRaised(WindowHandle h);
void NoteTopLevelGone(WindowHandle h);
// Brings a top-level window and the windows it owns to the front.
void RaiseTopLevel(WindowHandle h);
// The window the cursor was last over, for SetCursor.
void NoteMouseOver(WindowHandle h);
WindowHandle MouseOver();
// Applies the current cursor and the display count to a widget.
void ApplyCursorTo(QWidget* w);

int VirtualKeyFromQt(int qtKey);

}  // namespace vtn::ui
