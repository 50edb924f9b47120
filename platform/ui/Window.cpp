/*
 * Runs a classic message-driven window model on top of Qt widgets. A WindowWidget turns Qt events
 * into numbered messages for its Window's WindowProc, which falls back on DefWindowProc. Handles
 * are ids in a registry, and since a handler may destroy its window, code that goes on after a
 * message looks the handle up again. Capture, focus, foreground, mouse position and z-order are
 * shared state of the UI thread; the registry alone has a lock. Create registers the handle before
 * WM_CREATE, and Destroy sends WM_DESTROY before it takes anything down.
 */
#include "platform/ui/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <ctime>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtRect.h"
#include "platform/ui/WindowWidget.h"

namespace vtn::ui {
namespace {

// Low word of the WM_SETCURSOR parameter: the pointer is in the client area. The high word carries
// the mouse message that caused it.
constexpr LParam kHitClient = 1;

// Guards the map and the id counter, not the life of the Window a lookup returns. Off the UI
// thread, SetTimer and KillTimer therefore use a lookup only to test that the handle is known.
std::mutex g_registryMutex;
std::unordered_map<std::uintptr_t, Window*> g_windows;
std::uintptr_t g_nextId = 0x10000;

WindowHandle g_capture{};
WindowHandle g_focus{};
WindowHandle g_foreground{};
// Screen position of the latest mouse or wheel event. GetCursorPos answers with it, so a handler
// sees the point of the event in hand even when the pointer has moved on.
QPoint g_lastMouse;
std::vector<WindowHandle> g_zOrder;  // top-level windows, front to back

// A press that came to a window which no longer held the pointer went to the window under it:
// its release follows it there (nowhere when none of ours was under it).
struct StrayPress {
    // Pending with a null target means the press landed on none of our windows, so its stray
    // release is dropped as well.
    bool pending{};
    WindowHandle target{};
} g_strayPress;

// Qt sends a double click in place of the second press, so it counts as a press here.
bool IsButtonDown(std::uint32_t message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK;
}

bool IsButtonUp(std::uint32_t message) {
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

// The first window gets 0x10010, the next 0x10020. The counter only grows, so an old handle finds
// nothing rather than a newer window, and no handle meets the small constants used as z-order
// places.
WindowHandle Register(Window* w) {
    std::lock_guard lock(g_registryMutex);
    g_nextId += 0x10;
    g_windows[g_nextId] = w;
    return reinterpret_cast<WindowHandle>(g_nextId);
}

void Unregister(WindowHandle h) {
    std::lock_guard lock(g_registryMutex);
    g_windows.erase(reinterpret_cast<std::uintptr_t>(h));
}

WParam MouseFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
    WParam f = 0;
    if (b & Qt::LeftButton) f |= MK_LBUTTON;
    if (b & Qt::RightButton) f |= MK_RBUTTON;
    if (b & Qt::MiddleButton) f |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) f |= MK_SHIFT;
    if (m & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// Climbs to the nearest enclosing window of ours, so a plain Qt widget inside a window counts as
// that window. Widgets without an owner are passed over.
WindowHandle HandleOfWidget(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* ww = dynamic_cast<WindowWidget*>(w); ww && ww->Owner())
            return ww->Owner()->Handle();
    return nullptr;
}

// A press, release or key as the window's thread takes it: where it goes, and how long after
// the window system had it (its time stamp is the server's monotonic milliseconds).
void TraceInput(std::uint32_t message, QPoint at, unsigned long stamp, WindowHandle target,
                bool stray) {
    const char* what = IsButtonDown(message)
                           ? (message == WM_LBUTTONDBLCLK ? "double click" : "press")
                       : IsButtonUp(message)                               ? "release"
                       : message == WM_KEYDOWN || message == WM_SYSKEYDOWN ? "key down"
                                                                           : "key up";
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Both times are cut to 32 bits before they are subtracted, so the difference survives a wrap
    // of the counter: stamp 0xFFFFFFF0 and now 0x10 give 32 ms.
    const auto nowMs = static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    const std::string name = target ? GetWindowText(target) : std::string("nothing");
    sys::DebugTrace("input: %s at %d,%d to %s%s, %d ms after the server had it\n", what, at.x(),
                    at.y(), name.empty() ? GetClassName(target).c_str() : name.c_str(),
                    stray ? " (stray)" : "",
                    static_cast<int>(nowMs - static_cast<std::uint32_t>(stamp)));
}

bool IsTopmost(WindowHandle h) {
    return GetWindowExStyle(h) & WS_EX_TOPMOST;
}

}  // namespace

// ---- access for the layer's own files ----

Window* WindowAccess::Lookup(WindowHandle h) {
    if (!h) return nullptr;
    std::lock_guard lock(g_registryMutex);
    auto it = g_windows.find(reinterpret_cast<std::uintptr_t>(h));
    return it == g_windows.end() ? nullptr : it->second;
}

WindowWidget* WindowAccess::WidgetOf(WindowHandle h) {
    Window* w = Lookup(h);
    return w ? w->m_widget.data() : nullptr;
}

// Runs the handler at once on the caller's stack. It may destroy w, so a caller that goes on
// afterwards keeps the handle and looks it up again.
LResult WindowAccess::Deliver(Window* w, std::uint32_t message, WParam wp, LParam lp) {
    return w->WindowProc(message, wp, lp);
}

// Moves h to the front of its own band: topmost windows come first, then the others. With T
// topmost and the order T A B, raising B gives T B A.
void NoteRaised(WindowHandle h) {
    if (!WindowAccess::Lookup(h)) return;
    auto place = [](WindowHandle x) {
        std::erase(g_zOrder, x);
        auto at = IsTopmost(x) ? g_zOrder.begin()
                               : std::find_if(g_zOrder.begin(), g_zOrder.end(),
                                              [](WindowHandle o) { return !IsTopmost(o); });
        g_zOrder.insert(at, x);
    };
    place(h);
    // Owned windows stay above their owner, and the windows they own above them, each group in
    // the order it had.
    std::vector<WindowHandle> family{h};
    // The list grows while it is walked, which takes in windows owned at any depth; the index
    // stays valid where an iterator would not. The test against h keeps h from being added a
    // second time.
    for (size_t i = 0; i < family.size(); ++i)
        for (WindowHandle o : g_zOrder)
            if (GetOwner(o) == family[i] && o != h) family.push_back(o);
    // Collected again from the z-order, because family is in the order of discovery and the
    // windows must keep their stacking order.
    std::vector<WindowHandle> owned;
    for (WindowHandle o : g_zOrder)
        if (o != h && std::find(family.begin(), family.end(), o) != family.end())
            owned.push_back(o);
    // Each goes directly in front of h, so the earlier ones end up further forward: h D1 D2
    // becomes D1 D2 h.
    for (WindowHandle o : owned) {
        std::erase(g_zOrder, o);
        g_zOrder.insert(std::find(g_zOrder.begin(), g_zOrder.end(), h), o);
    }
}

// Destroy calls this for child windows too, where there is normally nothing to erase.
void NoteTopLevelGone(WindowHandle h) {
    std::erase(g_zOrder, h);
}

void RaiseTopLevel(WindowHandle h) {
    NoteRaised(h);
    // Restack on the window system too, owned windows above their owner (nothing else keeps
    // them there where no window manager runs).
    const auto order = g_zOrder;
    // The search and the loop work on a copy, since raising a widget can bring an activation that
    // reorders g_zOrder.
    const auto at = std::find(order.begin(), order.end(), h);
    if (at == order.end()) return;
    // Goes from h towards the front, so the frontmost window is raised last and ends on top. For D
    // h X it raises h, then D, and leaves X alone.
    for (auto it = std::make_reverse_iterator(at + 1); it != order.rend(); ++it)
        if (WindowWidget* w = WindowAccess::WidgetOf(*it); w && w->isVisible()) w->raise();
}

// ---- the widget ----

WindowWidget::WindowWidget(Window* owner, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_owner(owner) {}

// The owner is still set when Qt deletes the widget first, as it does with the children of a
// deleted parent. The Window must then drop its pointer and finish its own teardown.
WindowWidget::~WindowWidget() {
    if (m_owner) m_owner->WidgetGone();
}

QPaintEngine* WindowWidget::paintEngine() const {
    // A null engine is how Qt learns that a WA_PaintOnScreen widget is drawn without QPainter.
    return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
}

bool WindowWidget::event(QEvent* e) {
    // Activation can come from the window manager as well as from our own calls, so the foreground
    // window and the z-order are brought up to date here for both.
    if (e->type() == QEvent::WindowActivate && m_owner) {
        g_foreground = m_owner->Handle();
        NoteRaised(m_owner->Handle());
    }
    // A window paints nothing while minimised, but what it left undrawn stays in the backing
    // store: restored, it is painted whole again, as the system does for a restored window.
    if (e->type() == QEvent::WindowStateChange && isWindow() && !isMinimized() &&
        (static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized))
        update();
    return QWidget::event(e);
}

void WindowWidget::paintEvent(QPaintEvent* e) {
    if (!m_owner) return;
    static bool tracedFirstPaint = false;  // the start ends with the first paint
    if (!tracedFirstPaint) {
        tracedFirstPaint = true;
        sys::TraceStartStep("first paint");
    }
    // Kept aside because a handler may destroy the window, after which m_owner can no longer be
    // relied on.
    const WindowHandle h = m_owner->Handle();
    const Rect invalid = FromQRect(e->rect());
    // Drawing here bypasses Qt: the context has no painter, so Blit and Fill do nothing, and no
    // WM_ERASEBKGND is sent.
    if (testAttribute(Qt::WA_PaintOnScreen)) {
        PaintContext ctx(nullptr, invalid);
        WindowAccess::SetPaint(m_owner, &ctx);
        WindowAccess::Deliver(m_owner, WM_PAINT, 0, 0);
    } else {
        QPainter painter(this);
        // Where the window system does not cut a top-level window to its mask, its painting is.
        if (isWindow() && MasksNeedAlpha() && !mask().isEmpty()) painter.setClipRegion(mask());
        PaintContext ctx(&painter, invalid);
        WindowAccess::SetPaint(m_owner, &ctx);
        WindowAccess::Deliver(m_owner, WM_ERASEBKGND, 0, 0);
        if (WindowAccess::Lookup(h)) WindowAccess::Deliver(m_owner, WM_PAINT, 0, 0);
    }
    // The context lives on this stack frame, so a surviving window must not keep a pointer to it.
    if (Window* w = WindowAccess::Lookup(h)) WindowAccess::SetPaint(w, nullptr);
}

// Chooses the target (the capture holder, else this window, else the one a stray event belongs
// to), raises and activates on a left or right press, then delivers in the target's own
// coordinates. The widget that got the Qt event is thus not always the one whose handler runs.
void WindowWidget::Mouse(QMouseEvent* e, std::uint32_t message) {
    e->accept();
    if (!m_owner) return;
    const bool captured = WindowAccess::Lookup(g_capture) != nullptr;
    WindowHandle target = captured ? g_capture : m_owner->Handle();
    const QPoint global = e->globalPosition().toPoint();
    g_lastMouse = global;
    // The window system reports the pointer to the window that took it until the release
    // reaches the server, so on a busy program a press on another window can still come here
    // after the capture ended. Without a capture it belongs to the window under the pointer.
    const bool stray = !captured && !rect().contains(e->position().toPoint());
    if (IsButtonDown(message)) {
        WindowHandle under = stray ? WindowFromPoint({global.x(), global.y()}) : nullptr;
        // Not to a window a box or its owner has disabled, as a press made there would not be.
        const WindowWidget* widget = WindowAccess::WidgetOf(under);
        if (widget == nullptr || !widget->isEnabled() ||
            QApplication::activeModalWidget() != nullptr)
            under = nullptr;
        // Written for ordinary presses too, which clears what an earlier press left behind.
        g_strayPress = {stray, under};
        if (stray) target = g_strayPress.target;
    } else if (IsButtonUp(message)) {
        // Only a release that is itself stray follows the recorded press; one inside this window
        // or under a capture keeps its normal target. The record is used up either way.
        if (g_strayPress.pending && stray) target = g_strayPress.target;
        g_strayPress = {};
    }
    if (sys::TraceEnabled() && (IsButtonDown(message) || IsButtonUp(message)))
        TraceInput(message, global, e->timestamp(), target, stray);
    if (!target) return;
    // Done before delivery, so the handler already finds its window in front. A double click needs
    // no raise, as its first press did that.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
        const WindowHandle top = GetTopLevel(target);
        RaiseTopLevel(top);
        if (WindowWidget* tw = WindowAccess::WidgetOf(top); tw && !tw->isActiveWindow())
            tw->activateWindow();
    }
    // Moves under a capture skip this, so the holder keeps the cursor it has set while the pointer
    // crosses other windows.
    if (message == WM_MOUSEMOVE && target != g_capture) {
        NoteMouseOver(target);
        if (Window* w = WindowAccess::Lookup(target))
            WindowAccess::Deliver(w, WM_SETCURSOR, WParamFromHandle(target),
                                  kHitClient | (LParam{WM_MOUSEMOVE} << 16));
    }
    // Looked up afresh, because activation or the WM_SETCURSOR handler may have destroyed the
    // target.
    Window* w = WindowAccess::Lookup(target);
    if (!w || !w->Widget()) return;
    // With a capture the point can lie outside the target and be negative: (-5, 20) is packed as
    // 0x0014FFFB, and PointFromLParam restores the sign.
    const QPoint p = w->Widget()->mapFromGlobal(global);
    WindowAccess::Deliver(w, message, MouseFlags(e->buttons(), e->modifiers()),
                          MakeLParam(p.x(), p.y()));
}

void WindowWidget::mousePressEvent(QMouseEvent* e) {
    Mouse(e, e->button() == Qt::RightButton    ? WM_RBUTTONDOWN
             : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                               : WM_LBUTTONDOWN);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* e) {
    Mouse(e, e->button() == Qt::RightButton    ? WM_RBUTTONUP
             : e->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                               : WM_LBUTTONUP);
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    Mouse(e, e->button() == Qt::RightButton ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK);
}

void WindowWidget::mouseMoveEvent(QMouseEvent* e) {
    Mouse(e, WM_MOUSEMOVE);
}

void WindowWidget::wheelEvent(QWheelEvent* e) {
    e->accept();
    const int delta = e->angleDelta().y();
    // A purely horizontal scroll has no vertical delta and sends nothing.
    if (!m_owner || delta == 0) return;
    const QPoint g = e->globalPosition().toPoint();
    g_lastMouse = g;
    // Goes to this window even under a capture, with the point in screen coordinates, unlike the
    // button messages. A delta of -120 travels as 0xFF88 in the high word, and WheelDelta reads it
    // back as -120.
    WindowAccess::Deliver(
        m_owner, WM_MOUSEWHEEL,
        MakeWParam(static_cast<int>(MouseFlags(e->buttons(), e->modifiers())), delta),
        MakeLParam(g.x(), g.y()));
}

void WindowWidget::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    if (m_owner && WindowAccess::DataOf(m_owner).trackLeave) {
        // One request gives one WM_MOUSELEAVE. The flag is cleared before posting, so a handler
        // that wants the next one has to ask again.
        WindowAccess::DataOf(m_owner).trackLeave = false;
        PostMessage(m_owner->Handle(), WM_MOUSELEAVE);
    }
}

void WindowWidget::Key(QKeyEvent* e, bool down) {
    e->accept();
    if (!m_owner) return;
    const WindowHandle h = m_owner->Handle();
    const int vk = VirtualKeyFromQt(e->key());
    // The key itself is tested too, because the modifiers on Alt's own press or release need not
    // include Alt.
    const bool alt = (e->modifiers() & Qt::AltModifier) || vk == VK_MENU;
    const std::uint32_t message =
        down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    // Bits as in the classic key messages: repeat count 1, bit 29 for Alt, bit 30 for a key
    // already down, bit 31 for a release. A plain release gives 0xC0000001, an Alt key repeating
    // gives 0x60000001.
    LParam l = 1;
    if (alt) l |= LParam{1} << 29;
    if (e->isAutoRepeat()) l |= LParam{1} << 30;
    if (!down) l |= LParam{3} << 30;
    if (sys::TraceEnabled()) TraceInput(message, QCursor::pos(), e->timestamp(), h, false);
    WindowAccess::Deliver(m_owner, message, static_cast<WParam>(vk), l);
    if (!down || alt) return;
    // One WM_CHAR for each code point, so a character beyond 16 bits arrives whole. The handle is
    // checked each round, since the key-down handler or an earlier character may have closed the
    // window.
    for (char32_t c : e->text().toStdU32String()) {
        Window* w = WindowAccess::Lookup(h);
        if (!w) return;
        WindowAccess::Deliver(w, WM_CHAR, static_cast<WParam>(c), l);
    }
}

void WindowWidget::keyPressEvent(QKeyEvent* e) {
    Key(e, true);
}
void WindowWidget::keyReleaseEvent(QKeyEvent* e) {
    Key(e, false);
}

void WindowWidget::focusInEvent(QFocusEvent*) {
    if (!m_owner) return;
    const WindowHandle previous = g_focus;
    // Set before the message, so that GetFocus inside the handler already names this window.
    g_focus = m_owner->Handle();
    if (previous != g_focus)
        WindowAccess::Deliver(m_owner, WM_SETFOCUS, WParamFromHandle(previous), 0);
}

void WindowWidget::focusOutEvent(QFocusEvent*) {
    if (!m_owner) return;
    const WindowHandle self = m_owner->Handle();
    const WindowHandle next = HandleOfWidget(QApplication::focusWidget());
    // Focus moving to another of our windows is taken over by its focus-in, which reports
    // this window as the previous one.
    if (g_focus == self && !next) g_focus = nullptr;
    // When the focus moved to a plain widget inside this window, next is the window itself and it
    // has not lost the focus, so nothing is sent.
    if (next != self) WindowAccess::Deliver(m_owner, WM_KILLFOCUS, WParamFromHandle(next), 0);
}

void WindowWidget::resizeEvent(QResizeEvent*) {
    if (m_owner)
        WindowAccess::Deliver(m_owner, WM_SIZE, isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED,
                              MakeLParam(width(), height()));
}

void WindowWidget::moveEvent(QMoveEvent*) {
    if (!m_owner) return;
    // A top-level window reports the screen position of its content without the frame, a child its
    // place in the parent.
    const QPoint p = isWindow() ? geometry().topLeft() : pos();
    WindowAccess::Deliver(m_owner, WM_MOVE, 0, MakeLParam(p.x(), p.y()));
}

void WindowWidget::closeEvent(QCloseEvent* e) {
    // The handler decides; DefWindowProc destroys the window.
    e->ignore();
    if (!m_owner) return;
    // Asked while a save answers the windows: the close comes once the save is done.
    if (HoldingBack()) {
        // Holds the handle rather than the widget, because the window may be gone by the time the
        // hold ends.
        AfterHoldBack([handle = m_owner->Handle()] {
            if (Window* target = WindowAccess::Lookup(handle))
                WindowAccess::Deliver(target, WM_CLOSE, 0, 0);
        });
        return;
    }
    WindowAccess::Deliver(m_owner, WM_CLOSE, 0, 0);
}

// Accepted so that Qt does not pass it to the parent widget; DefWindowProc does the passing on,
// and wParam still names the window first clicked.
void WindowWidget::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
    if (m_owner)
        WindowAccess::Deliver(m_owner, WM_CONTEXTMENU, WParamFromHandle(m_owner->Handle()),
                              MakeLParam(e->globalPos().x(), e->globalPos().y()));
}

namespace {

// Other URLs are skipped, so a mixed drop gives its local files and a drop of web links gives an
// empty list, which the drag handlers do not accept.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

}  // namespace

void WindowWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (!LocalFiles(e->mimeData()).empty()) e->acceptProposedAction();
}

void WindowWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (!LocalFiles(e->mimeData()).empty()) e->acceptProposedAction();
}

void WindowWidget::dropEvent(QDropEvent* e) {
    DroppedFiles files{LocalFiles(e->mimeData()), {}};
    if (!m_owner || files.paths.empty()) return;
    e->acceptProposedAction();
    const QPoint p = e->position().toPoint();
    files.point = {p.x(), p.y()};
    // Qt hands a drop over while a save holds the user's input: its files open once it is done.
    AfterHoldBack([handle = m_owner->Handle(), files = std::move(files)] {
        // wParam points at the list inside this callback, so it is valid only while the message is
        // handled; a handler that needs the paths later must copy them.
        if (Window* target = WindowAccess::Lookup(handle))
            WindowAccess::Deliver(target, WM_DROPFILES, reinterpret_cast<WParam>(&files), 0);
    });
}

// ---- painting ----

void PaintContext::Blit(const dib::Surface& image, const Rect& source, Point dst) {
    // Without a painter there is nothing to draw on. Source mode replaces the pixels, alpha
    // included, instead of blending them, and save and restore keep that mode from later drawing.
    if (!m_painter || image.IsEmpty()) return;
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->drawImage(QPoint(dst.x, dst.y), image.Image(), ToQRect(source));
    m_painter->restore();
}

void PaintContext::Fill(const Rect& rect, dib::ColorRef color) {
    if (m_painter)
        m_painter->fillRect(ToQRect(rect), QColor::fromRgb(dib::StoredPixel(dib::ToPixel(color))));
}

// ---- the window ----

Window::Window() = default;

// An override of WindowProc in a derived class is out of reach by now, so a class that needs its
// own WM_DESTROY must call Destroy before its destructor ends.
Window::~Window() {
    Destroy();
}

QWidget* Window::Widget() const {
    return m_widget.data();
}

Window* Window::FromHandle(WindowHandle window) {
    return WindowAccess::Lookup(window);
}

// Fails when the window already exists, a child has no living parent, or WM_CREATE returns -1 or
// destroys the window. A top-level window whose owner is gone is still created, without an owner.
bool Window::Create(const CreateParams& p) {
    if (m_handle) return false;
    EnsureApplication();
    const bool child = p.style & WS_CHILD;
    QWidget* parent = nullptr;
    Qt::WindowFlags flags = Qt::Widget;
    if (child) {
        parent = WindowAccess::WidgetOf(p.parent);
        if (!parent) return false;
    } else {
        flags = Qt::Window;
        // WS_CAPTION is two bits, and both must be set: 0x00800000 alone gives a frameless window.
        if ((p.style & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
        if (p.exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
        if (p.exStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
        if (p.parent) {
            // Naming a child as parent makes its top-level window the owner.
            m_data.owner = GetTopLevel(p.parent);
            parent = WindowAccess::WidgetOf(m_data.owner);
            // Qt tells the window system whose window it is (a transient for the owner) only
            // for dialogs and tool windows: a window manager then keeps it above its owner
            // whatever raises the owner, and minimises and restores it with the owner.
            if (!(p.exStyle & WS_EX_APPWINDOW)) flags |= Qt::Dialog;
        }
    }
    auto* w = new WindowWidget(this, parent, flags);
    m_widget = w;
    m_data.className = p.className;
    // The window is not shown yet; a requested WS_VISIBLE is met at the end through ShowWindow.
    m_data.style = p.style & ~WS_VISIBLE;
    m_data.exStyle = p.exStyle;
    m_data.id = p.id;
    m_data.classCursor = p.cursor;
    // Registered before WM_CREATE, so the handler can already use the handle for timers or child
    // windows.
    m_handle = Register(this);
    w->setMouseTracking(true);
    w->setFocusPolicy(child ? Qt::NoFocus : Qt::StrongFocus);
    w->setWindowTitle(QString::fromStdString(p.name));
    // Closing must end in Destroy, so Qt may not delete the widget by itself.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Together these give the widget a system window of its own and keep Qt from filling it or
    // drawing over it.
    if (p.native) {
        w->setAttribute(Qt::WA_NativeWindow);
        w->setAttribute(Qt::WA_PaintOnScreen);
        w->setAttribute(Qt::WA_NoSystemBackground);
        w->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    w->setGeometry(ToQRect(p.rect));
    if (p.exStyle & WS_EX_ACCEPTFILES) w->setAcceptDrops(true);
    if (p.style & WS_DISABLED) w->setEnabled(false);
    if (!child) NoteRaised(m_handle);
    if (WindowProc(WM_CREATE, 0, 0) == -1) {
        Destroy();
        return false;
    }
    // The handler may have destroyed the window without returning -1.
    if (!m_handle) return false;
    if (p.native && HasNativeWindows()) m_widget->winId();
    if (p.style & WS_VISIBLE)
        ShowWindow(m_handle, SW_SHOW);
    else if (child)
        m_widget->hide();  // stays hidden when its parent is shown, until it is shown itself
    return true;
}

// The order matters: WM_DESTROY goes out while handle, widget and children still exist, then the
// children go, then timers, handle and shared state, and the widget last.
void Window::Destroy() {
    // Stops a second round when a handler calls Destroy again during WM_DESTROY.
    if (!m_handle || m_destroying) return;
    m_destroying = true;
    const WindowHandle h = m_handle;
    WindowProc(WM_DESTROY, 0, 0);
    if (m_widget) {
        // Handles are gathered first, because destroying one window changes the list of children
        // and may take others with it. Owned windows are found here too, as their widgets have the
        // owner's widget as parent.
        std::vector<WindowHandle> family;
        for (QObject* o : m_widget->children())
            if (auto* c = dynamic_cast<WindowWidget*>(o); c && c->Owner())
                family.push_back(c->Owner()->Handle());
        for (WindowHandle c : family)
            if (Window* cw = WindowAccess::Lookup(c)) cw->Destroy();
    }
    // Deleted later, not at once, because this may be running inside the tick of one of these
    // timers.
    for (auto& [id, t] : m_data.timers) {
        t->stop();
        t->deleteLater();
    }
    m_data.timers.clear();
    Unregister(h);
    m_handle = nullptr;
    NoteTopLevelGone(h);
    if (g_focus == h) g_focus = nullptr;
    if (g_foreground == h) g_foreground = nullptr;
    if (MouseOver() == h) NoteMouseOver(nullptr);
    // The capture ends without WM_CAPTURECHANGED, since the window can no longer be found.
    if (g_capture == h) {
        g_capture = nullptr;
        if (m_widget && QWidget::mouseGrabber() == m_widget) m_widget->releaseMouse();
    }
    // The pointer is dropped and the widget detached before hide, which can itself bring events.
    // Deletion waits for the event loop, because Destroy often runs inside one of the widget's own
    // event handlers.
    if (m_widget) {
        WindowWidget* w = m_widget;
        m_widget = nullptr;
        w->Detach();
        w->hide();
        w->deleteLater();
    }
    m_destroying = false;
}

// With the pointer cleared first, Destroy skips the widget's children and the widget itself;
// WM_DESTROY is still sent, but the handler finds no Widget().
void Window::WidgetGone() {
    m_widget = nullptr;
    Destroy();
}

void Window::TimerFired(std::uintptr_t id) {
    auto it = m_data.timers.find(id);
    if (it == m_data.timers.end()) return;
    // A one-shot timer is removed before its message, so the handler can set the same id again
    // without losing the new timer. Nothing follows the message, as the handler may destroy the
    // window.
    if (it->second->isSingleShot()) {
        it->second->deleteLater();
        m_data.timers.erase(it);
    }
    WindowProc(WM_TIMER, id, 0);
}

LResult Window::WindowProc(std::uint32_t message, WParam w, LParam l) {
    return DefWindowProc(message, w, l);
}

LResult Window::DefWindowProc(std::uint32_t message, WParam w, LParam l) {
    switch (message) {
        case WM_CLOSE:
            // A window that wants to stay open handles WM_CLOSE itself and does not pass it on to
            // here.
            Destroy();
            return 0;
        case WM_SETCURSOR:
            SetCursor(m_data.classCursor.IsEmpty() ? Cursor::Stock(StockCursor::Arrow)
                                                   : m_data.classCursor);
            return 1;
        case WM_MOUSEWHEEL:
        case WM_CONTEXTMENU:
            // An unhandled wheel or context menu message climbs from child to parent until a
            // handler takes it or a top-level window ends it with 0.
            if ((m_data.style & WS_CHILD) && GetParent(m_handle))
                return SendMessage(GetParent(m_handle), message, w, l);
            return 0;
        default:
            return 0;
    }
}

// ---- capture, focus, z-order ----

WindowHandle SetCapture(WindowHandle h) {
    const WindowHandle previous = WindowAccess::Lookup(g_capture) ? g_capture : nullptr;
    WindowWidget* w = WindowAccess::WidgetOf(h);
    // An unknown handle leaves the present capture as it is.
    if (!w) return previous;
    g_capture = h;
    if (previous != h && sys::TraceEnabled())
        sys::DebugTrace("input: %s takes the mouse\n", GetWindowText(h).c_str());
    // A hidden window gets no Qt grab, but g_capture still routes to it the mouse events our
    // widgets receive.
    if (w->isVisible() && QWidget::mouseGrabber() != w) w->grabMouse();
    // Told last, so the old holder already sees the new one through GetCapture.
    if (previous && previous != h)
        if (Window* old = WindowAccess::Lookup(previous))
            WindowAccess::Deliver(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LParam>(h));
    return previous;
}

bool ReleaseCapture() {
    const WindowHandle previous = g_capture;
    if (previous && sys::TraceEnabled())
        sys::DebugTrace("input: %s lets the mouse go\n", GetWindowText(previous).c_str());
    // Cleared before the message for the same reason: in the handler GetCapture returns null.
    // Without a capture no message is sent and the result is still true.
    g_capture = nullptr;
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (Window* old = WindowAccess::Lookup(previous))
        WindowAccess::Deliver(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

Point GetCursorPos() {
    return {g_lastMouse.x(), g_lastMouse.y()};
}

WindowHandle GetCapture() {
    return WindowAccess::Lookup(g_capture) ? g_capture : nullptr;
}

WindowHandle SetFocus(WindowHandle h) {
    const WindowHandle previous = GetFocus();
    WindowWidget* w = WindowAccess::WidgetOf(h);
    if (!w) return previous;
    QWidget* top = w->window();
    // activateWindow only asks the window system, which may answer later or not at all. Setting
    // the active window in Qt lets setFocus act now; g_focus itself changes in focusInEvent.
    if (QApplication::activeWindow() != top) {
        top->activateWindow();
        if (QApplication::activeWindow() != top) QApplication::setActiveWindow(top);
    }
    w->setFocus(Qt::OtherFocusReason);
    return previous;
}

WindowHandle GetFocus() {
    return WindowAccess::Lookup(g_focus) ? g_focus : nullptr;
}

// A copy, front to back, so the caller may close or raise windows while walking it.
std::vector<WindowHandle> GetTopLevelWindows() {
    std::vector<WindowHandle> out;
    for (WindowHandle h : g_zOrder)
        if (WindowAccess::Lookup(h)) out.push_back(h);
    return out;
}

// ---- timers ----

namespace {
// The timers whose tick waits for a hold's end; a timer killed meanwhile loses it.
std::set<std::pair<WindowHandle, std::uintptr_t>> g_heldTicks;
}  // namespace

bool SetTimer(WindowHandle window, std::uintptr_t id, int milliseconds, TimerKind kind) {
    // From another thread, true means only that the request was posted; the window may be gone
    // when it runs.
    if (!IsUiThread()) {
        if (!WindowAccess::Lookup(window)) return false;
        PostToUiThread([=] { SetTimer(window, id, milliseconds, kind); });
        return true;
    }
    Window* w = WindowAccess::Lookup(window);
    if (!w || !w->Widget()) return false;
    // A reference into the map: a new id starts out null and gets a timer, a known id is restarted
    // with the new interval and kind.
    QTimer*& t = WindowAccess::DataOf(w).timers[id];
    if (!t) {
        t = new QTimer(w->Widget());
        QObject::connect(t, &QTimer::timeout, [window, id] {
            // A tick during a save comes once it is done, however many passed meanwhile.
            if (HoldingBack()) {
                // Only the first tick of a hold is inserted, so five ticks during one save queue a
                // single callback.
                if (g_heldTicks.emplace(window, id).second)
                    AfterHoldBack([window, id] {
                        // KillTimer has removed the entry in the meantime, so the tick is dropped.
                        if (g_heldTicks.erase({window, id}) == 0) return;
                        if (Window* target = WindowAccess::Lookup(window))
                            WindowAccess::FireTimer(target, id);
                    });
                return;
            }
            if (Window* target = WindowAccess::Lookup(window)) WindowAccess::FireTimer(target, id);
        });
    }
    t->setSingleShot(kind == TimerKind::OneShot);
    // A negative time counts as 0, which fires as soon as the event loop has handled what is
    // waiting.
    t->start(std::max(0, milliseconds));
    return true;
}

bool KillTimer(WindowHandle window, std::uintptr_t id) {
    if (!IsUiThread()) {
        if (!WindowAccess::Lookup(window)) return false;
        PostToUiThread([=] { KillTimer(window, id); });
        return true;
    }
    // Comes before the lookups, so a waiting tick is dropped even when the window or timer is no
    // longer found.
    g_heldTicks.erase({window, id});
    Window* w = WindowAccess::Lookup(window);
    if (!w) return false;
    auto it = WindowAccess::DataOf(w).timers.find(id);
    if (it == WindowAccess::DataOf(w).timers.end()) return false;
    it->second->stop();
    // The call may come from this timer's own tick, so the object has to outlive it.
    it->second->deleteLater();
    WindowAccess::DataOf(w).timers.erase(it);
    return true;
}

}  // namespace vtn::ui
