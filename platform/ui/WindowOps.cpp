// The window functions that work by handle.
#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/QtRect.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowWidget.h"

namespace vtn::ui {

// Kept in Window.cpp's state; reached through these.
namespace {

// Gives null for a handle without a widget, so callers test the result before using it.
WindowWidget* W(WindowHandle h) {
    return WindowAccess::WidgetOf(h);
}
// Points at the window's stored state rather than a copy: what the setters below write through it
// is what the getters read later. Null once the handle no longer resolves.
WindowAccess::Data* D(WindowHandle h) {
    Window* w = WindowAccess::Lookup(h);
    return w ? &WindowAccess::DataOf(w) : nullptr;
}

QRegion MaskFor(const dib::Region& r) {
    // Qt takes an empty mask for "no mask": a region without pixels gets one far outside.
    return r.IsEmpty() ? QRegion(-16, -16, 1, 1) : r.ToQRegion();
}

// An unknown handle has style 0 and so counts as not a child, which ends the parent walks in
// GetTopLevel and IsChild.
bool IsChildWindow(WindowHandle h) {
    return GetWindowStyle(h) & WS_CHILD;
}

// Returns early when the state already matches, because changing the flag hides the window and
// would make it flicker for nothing. Children are left alone.
void SetTopmost(WindowHandle h, bool on) {
    WindowAccess::Data* d = D(h);
    WindowWidget* w = W(h);
    if (!d || !w || !w->isWindow()) return;
    const bool was = d->exStyle & WS_EX_TOPMOST;
    if (was == on) return;
    d->exStyle = on ? (d->exStyle | WS_EX_TOPMOST) : (d->exStyle & ~WS_EX_TOPMOST);
    // Read before the flag changes: afterwards the window is hidden and its earlier state is lost.
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, on);  // hides the window
    if (visible) w->show();
}

}  // namespace

bool IsWindow(WindowHandle h) {
    return WindowAccess::Lookup(h) != nullptr;
}

bool DestroyWindow(WindowHandle h) {
    Window* w = WindowAccess::Lookup(h);
    if (!w) return false;
    w->Destroy();
    return true;
}

bool ShowWindow(WindowHandle h, int command) {
    WindowWidget* w = W(h);
    if (!w) return false;
    // isHidden looks at the window's own state, so a shown child inside a hidden parent still
    // counts as visible here, while IsWindowVisible says false for it.
    const bool wasVisible = !w->isHidden();
    switch (command) {
        case SW_HIDE:
            w->hide();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            w->showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            w->showMaximized();
            break;
        case SW_RESTORE:
            w->showNormal();
            RaiseTopLevel(GetTopLevel(h));
            break;
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE:
            // Set for this one show only; left on, it would keep later shows from activating the
            // window too. This case also skips RaiseTopLevel.
            w->setAttribute(Qt::WA_ShowWithoutActivating, true);
            w->show();
            w->setAttribute(Qt::WA_ShowWithoutActivating, false);
            break;
        // Any command not listed above shows the window, and raises it when it is top-level.
        default:
            w->show();
            if (w->isWindow()) RaiseTopLevel(h);
            break;
    }
    return wasVisible;
}

bool IsWindowVisible(WindowHandle h) {
    WindowWidget* w = W(h);
    return w && w->isVisible();
}

// Asks the enclosing top-level window, so a child reports true while its top-level window is
// minimised.
bool IsIconic(WindowHandle h) {
    WindowWidget* w = W(h);
    return w && w->window()->isMinimized();
}

// Returns whether the window was disabled before the call, so false means either "was enabled" or
// "no such window".
bool EnableWindow(WindowHandle h, bool enable) {
    WindowWidget* w = W(h);
    if (!w) return false;
    const bool wasDisabled = !IsWindowEnabled(h);
    w->setEnabled(enable);
    if (WindowAccess::Data* d = D(h))
        d->style = enable ? (d->style & ~WS_DISABLED) : (d->style | WS_DISABLED);
    // True only on a real change. Disabling an enabled window compares false with false and sends
    // WM_ENABLE; enabling one that is already enabled compares false with true and sends nothing.
    // The handle is looked up afresh for the delivery.
    if (wasDisabled == enable)
        if (Window* win = WindowAccess::Lookup(h)) WindowAccess::Deliver(win, WM_ENABLE, enable, 0);
    return wasDisabled;
}

bool IsWindowEnabled(WindowHandle h) {
    WindowWidget* w = W(h);
    // Qt sets this attribute on an explicit disable only, so a window that is greyed just because
    // its parent is disabled still reports enabled.
    return w && !w->testAttribute(Qt::WA_ForceDisabled);
}

// Adds visibility and minimised state from the live widget to the stored bits, since Qt can change
// both without passing through this code.
std::uint32_t GetWindowStyle(WindowHandle h) {
    WindowAccess::Data* d = D(h);
    WindowWidget* w = W(h);
    if (!d || !w) return 0;
    std::uint32_t s = d->style;
    if (!w->isHidden()) s |= WS_VISIBLE;
    if (w->isWindow() && w->isMinimized()) s |= WS_MINIMIZE;
    return s;
}

std::uint32_t GetWindowExStyle(WindowHandle h) {
    WindowAccess::Data* d = D(h);
    return d ? d->exStyle : 0;
}

int GetDlgCtrlID(WindowHandle h) {
    WindowAccess::Data* d = D(h);
    return d ? d->id : 0;
}

std::string GetWindowText(WindowHandle h) {
    WindowWidget* w = W(h);
    return w ? w->windowTitle().toStdString() : std::string();
}

void SetWindowText(WindowHandle h, const std::string& text) {
    if (WindowWidget* w = W(h)) w->setWindowTitle(QString::fromStdString(text));
}

std::string GetClassName(WindowHandle h) {
    WindowAccess::Data* d = D(h);
    return d ? d->className : std::string();
}

void SetWindowUserData(WindowHandle h, const void* data) {
    if (WindowAccess::Data* d = D(h)) d->userData = data;
}

const void* GetWindowUserData(WindowHandle h) {
    WindowAccess::Data* d = D(h);
    return d ? d->userData : nullptr;
}

// A top-level rectangle includes the frame. A child's is its origin mapped to the screen plus its
// size: a child at (10, 20) in a parent whose client area starts at (100, 100) begins at (110,
// 120).
Rect GetWindowRect(WindowHandle h) {
    WindowWidget* w = W(h);
    if (!w) return {};
    if (w->isWindow()) return FromQRect(w->frameGeometry());
    return FromQRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

Rect GetClientRect(WindowHandle h) {
    WindowWidget* w = W(h);
    return w ? Rect{0, 0, w->width(), w->height()} : Rect{};
}

// An unknown handle returns the point unchanged, which a caller cannot tell from a real
// conversion.
Point ClientToScreen(WindowHandle h, Point p) {
    WindowWidget* w = W(h);
    if (!w) return p;
    const QPoint g = w->mapToGlobal(QPoint(p.x, p.y));
    return {g.x(), g.y()};
}

Point ScreenToClient(WindowHandle h, Point p) {
    WindowWidget* w = W(h);
    if (!w) return p;
    const QPoint c = w->mapFromGlobal(QPoint(p.x, p.y));
    return {c.x(), c.y()};
}

bool MoveWindow(WindowHandle h, int x, int y, int width, int height, bool repaint) {
    WindowWidget* w = W(h);
    if (!w) return false;
    w->move(x, y);
    // Negative sizes become 0: a width of -5 gives an empty window, not an error.
    w->resize(std::max(0, width), std::max(0, height));
    if (repaint) w->update();
    return true;
}

// Steps run in a fixed order: hide, move, size, restack, show. Showing last makes the window
// appear already in its final place, and passing both the hide and show flags ends with it shown.
bool SetWindowPos(WindowHandle h, WindowHandle after, int x, int y, int width, int height,
                  std::uint32_t flags) {
    WindowWidget* w = W(h);
    if (!w) return false;
    if (flags & SWP_HIDEWINDOW) w->hide();
    if (!(flags & SWP_NOMOVE)) w->move(x, y);
    if (!(flags & SWP_NOSIZE)) w->resize(std::max(0, width), std::max(0, height));
    if (!(flags & SWP_NOZORDER)) {
        if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
            // Only top-level windows carry the topmost state; for a child both values just raise
            // it among its siblings.
            if (w->isWindow()) SetTopmost(h, after == HWND_TOPMOST);
            w->raise();
        } else if (after == HWND_TOP) {
            w->raise();
        } else if (after == HWND_BOTTOM) {
            w->lower();
        } else if (WindowWidget* below = W(after)) {
            w->stackUnder(below);
        }
        if (w->isWindow() && after != HWND_BOTTOM) RaiseTopLevel(h);
    }
    if (flags & SWP_SHOWWINDOW) {
        if (flags & SWP_NOACTIVATE) w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    if (!(flags & SWP_NOREDRAW)) w->update();
    return true;
}

bool BringWindowToTop(WindowHandle h) {
    WindowWidget* w = W(h);
    if (!w) return false;
    w->raise();
    if (w->isWindow()) RaiseTopLevel(h);
    return true;
}

// Accepts a child too, and activates the top-level window around it.
bool SetForegroundWindow(WindowHandle h) {
    const WindowHandle top = GetTopLevel(h);
    WindowWidget* w = W(top);
    if (!w) return false;
    RaiseTopLevel(top);
    w->activateWindow();
    return true;
}

WindowHandle GetForegroundWindow() {
    QWidget* active = QApplication::activeWindow();
    // The active widget may be a plain Qt one, such as a dialog, so this climbs to the nearest
    // ancestor that belongs to a Window.
    for (QWidget* w = active; w; w = w->parentWidget())
        if (auto* ww = dynamic_cast<WindowWidget*>(w); ww && ww->Owner())
            return ww->Owner()->Handle();
    // With no such window active, the frontmost visible top-level window stands in; null means
    // none is visible.
    const auto tops = GetTopLevelWindows();
    for (WindowHandle t : tops)
        if (IsWindowVisible(t)) return t;
    return nullptr;
}

WindowHandle GetParent(WindowHandle h) {
    WindowWidget* w = W(h);
    if (!w) return nullptr;
    if (!IsChildWindow(h)) return GetOwner(h);
    // Steps over plain Qt widgets lying between a child and its parent window.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* pw = dynamic_cast<WindowWidget*>(p); pw && pw->Owner())
            return pw->Owner()->Handle();
    return nullptr;
}

WindowHandle GetOwner(WindowHandle h) {
    WindowAccess::Data* d = D(h);
    // The stored owner handle may outlive its window, so a dead owner reads as none.
    return d && !(d->style & WS_CHILD) && IsWindow(d->owner) ? d->owner : nullptr;
}

WindowHandle GetTopLevel(WindowHandle h) {
    while (IsChildWindow(h) && GetParent(h)) h = GetParent(h);
    return IsWindow(h) ? h : nullptr;
}

// Counts any depth of nesting, but not the window itself. The walk stops at the first top-level
// window, so ownership does not make a window a child.
bool IsChild(WindowHandle parent, WindowHandle h) {
    while (IsChildWindow(h)) {
        h = GetParent(h);
        if (h == parent) return true;
    }
    return false;
}

std::vector<WindowHandle> GetChildren(WindowHandle h) {
    std::vector<WindowHandle> out;
    WindowWidget* w = W(h);
    if (!w) return out;
    const auto kids = w->children();
    // Qt keeps children in stacking order with the topmost last, hence the reverse walk. Owned
    // top-level windows can be Qt children too and are filtered out by isWindow.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (auto* c = dynamic_cast<WindowWidget*>(*it); c && c->Owner() && !c->isWindow())
            out.push_back(c->Owner()->Handle());
    return out;
}

WindowHandle WindowFromPoint(Point screen) {
    const QPoint g(screen.x, screen.y);
    for (WindowHandle t : GetTopLevelWindows()) {
        WindowWidget* w = W(t);
        if (!w || !w->isVisible() || !w->frameGeometry().contains(g)) continue;
        const QPoint local = w->mapFromGlobal(g);
        // An empty mask means no mask in Qt, so it lets every point through. A window given an
        // empty region has the one-pixel mask from MaskFor instead, and is passed over.
        if (!w->mask().isEmpty() && !w->mask().contains(local)) continue;
        // childAt finds the deepest visible widget, which may be a plain Qt one; the loop climbs
        // to the nearest Window. A point on the title bar lies outside the client area, hits no
        // child and yields the top-level window itself.
        QWidget* hit = w->childAt(local);
        for (QWidget* c = hit; c && c != w; c = c->parentWidget())
            if (auto* cw = dynamic_cast<WindowWidget*>(c); cw && cw->Owner())
                return cw->Owner()->Handle();
        return t;
    }
    return nullptr;
}

// An empty argument matches anything, so two empty ones return the frontmost top-level window.
WindowHandle FindWindow(const std::string& className, const std::string& title) {
    for (WindowHandle t : GetTopLevelWindows()) {
        if (!className.empty() && GetClassName(t) != className) continue;
        if (!title.empty() && GetWindowText(t) != title) continue;
        return t;
    }
    return nullptr;
}

// Only queues a repaint, which Qt merges with others pending; UpdateWindow paints at once. The
// erase argument has no effect.
bool InvalidateRect(WindowHandle h, const Rect* rect, bool) {
    WindowWidget* w = W(h);
    if (!w) return false;
    if (rect)
        w->update(ToQRect(*rect));
    else
        w->update();
    return true;
}

bool UpdateWindow(WindowHandle h) {
    WindowWidget* w = W(h);
    if (!w) return false;
    if (w->isVisible()) w->repaint();
    return true;
}

bool SetWindowRegion(WindowHandle h, std::optional<dib::Region> region, bool redraw) {
    WindowWidget* w = W(h);
    WindowAccess::Data* d = D(h);
    if (!w || !d) return false;
    // Only before the window is first shown: its surface takes the alpha channel when made.
    if (region && w->isWindow() && MasksNeedAlpha()) w->setAttribute(Qt::WA_TranslucentBackground);
    if (region)
        w->setMask(MaskFor(*region));
    else
        w->clearMask();
    // Moved only after the mask is built from it. The region is kept as given, so GetWindowRegion
    // returns an empty region as empty, not as its substitute mask.
    d->region = std::move(region);
    if (redraw) w->update();
    return true;
}

std::optional<dib::Region> GetWindowRegion(WindowHandle h) {
    WindowAccess::Data* d = D(h);
    return d ? d->region : std::nullopt;
}

bool TrackMouseLeave(WindowHandle h) {
    WindowWidget* w = W(h);
    WindowAccess::Data* d = D(h);
    if (!w || !d) return false;
    if (w->underMouse() || MouseOver() == h)
        d->trackLeave = true;
    else
        PostMessage(h, WM_MOUSELEAVE);
    return true;
}

void DragAcceptFiles(WindowHandle h, bool accept) {
    if (WindowWidget* w = W(h)) w->setAcceptDrops(accept);
    if (WindowAccess::Data* d = D(h))
        d->exStyle = accept ? (d->exStyle | WS_EX_ACCEPTFILES) : (d->exStyle & ~WS_EX_ACCEPTFILES);
}

bool HasNativeWindows() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The attribute is tested first because winId would otherwise turn an ordinary widget into a
// native one.
std::uintptr_t NativeWindowId(WindowHandle h) {
    WindowWidget* w = W(h);
    if (!w || !HasNativeWindows() || !w->testAttribute(Qt::WA_NativeWindow)) return 0;
    return static_cast<std::uintptr_t>(w->winId());
}

// A prefix test, since Qt has several Wayland platform names, such as wayland-egl.
bool MasksNeedAlpha() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace vtn::ui
