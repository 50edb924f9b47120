#include "visual/d3d/RenderWindow.h"

#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/gfx/GlContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Shell.h"
#include "platform/ui/ToolTip.h"

using namespace vtn;
using ui::LParam;
using ui::LResult;
using ui::WParam;

namespace {
RenderWindowHost* g_host = nullptr;

constexpr std::uintptr_t kTipTimer = 0;
constexpr int kTipDelayMs = 1000;
constexpr float kTopHz = 22050.0f;
constexpr float kBottomHz = 40.0f;
constexpr int kStatusDragMax = 50;
constexpr int kStatusDragMin = 51;

int LowWord(LParam l) {
    return int(int16_t(uint16_t(l & 0xFFFF)));
}
int HighWord(LParam l) {
    return int(int16_t(uint16_t((l >> 16) & 0xFFFF)));
}
bool Inside(const ui::Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
}  // namespace

void SetRenderWindowHost(RenderWindowHost* host) {
    g_host = host;
}

void BindGraphicsToWindowSystem() {
    static bool displayBound = false;
    if (!displayBound) {
        displayBound = true;
        if (ui::HasNativeWindows())
            if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                    : nullptr)
                gfx::SetNativeDisplay(x11->display());
    }
    std::vector<gfx::Screen> screens;
    for (const auto& s : ui::GetScreens()) {
        gfx::Screen g;
        g.name = s.name;
        g.x = s.geometry.left;
        g.y = s.geometry.top;
        g.width = uint32_t(std::max(0, s.geometry.right - s.geometry.left));
        g.height = uint32_t(std::max(0, s.geometry.bottom - s.geometry.top));
        screens.push_back(g);
    }
    gfx::SetScreens(std::move(screens));
}

void PrepareGraphics() {
    BindGraphicsToWindowSystem();
    gfx::PrepareContext();
}

bool CoverScreen(ui::WindowHandle window, int screen) {
    const auto screens = ui::GetScreens();
    if (screen < 0 || size_t(screen) >= screens.size()) return false;
    const auto& g = screens[size_t(screen)].geometry;
    // A screen of another X display screen needs the window moved there, not just placed.
    // Screens in the window layer's order (the primary first); names need not be unique.
    std::vector<QScreen*> ordered;
    for (QScreen* qs : QGuiApplication::screens())
        if (qs == QGuiApplication::primaryScreen())
            ordered.insert(ordered.begin(), qs);
        else
            ordered.push_back(qs);
    auto* w = ui::Window::FromHandle(window);
    if (w && w->Widget() && w->Widget()->isWindow() && size_t(screen) < ordered.size() &&
        w->Widget()->screen() != ordered[size_t(screen)]) {
        // Moving to another X screen makes a new native window, hidden.
        const bool visible = w->Widget()->isVisible();
        w->Widget()->hide();
        w->Widget()->setScreen(ordered[size_t(screen)]);
        if (visible) w->Widget()->show();
    }
    if (auto* rw = dynamic_cast<RenderWindow*>(w)) rw->ScreenChanged();
    return ui::MoveWindow(window, g.left, g.top, g.right - g.left, g.bottom - g.top);
}

// RenderWindow -------------------------------------------------------------------------------

RenderWindow::~RenderWindow() {
    delete m_nativeWatch.data();
}

uintptr_t RenderWindow::NativeWindow() const {
    return m_nativeId;
}

void RenderWindow::ScreenChanged() {
    ui::NativeWindowId(Handle());  // creates the native window where there is none yet
    TrackNativeWindow();
}

void RenderWindow::TrackNativeWindow() {
    QWidget* widget = Widget();
    if (!widget) return;
    // EGL draws for the X screen of the primary screen; another X screen gets the picture by
    // read-back, painted by Qt.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const bool sameXScreen = primary && primary->virtualSiblings().contains(widget->screen());
    if (!widget->testAttribute(Qt::WA_NativeWindow) || !sameXScreen) {
        widget->setAttribute(Qt::WA_PaintOnScreen, false);
        m_nativeId = 0;
    } else {
        // The platform window's own id: showing a top-level whose flags changed (topmost)
        // replaces its X window behind the widget's back, and the widget's id then names a
        // destroyed window, which crashes the software renderer when presented into.
        const QWindow* native = widget->windowHandle();
        m_nativeId = static_cast<uintptr_t>(native != nullptr && native->handle() != nullptr
                                                ? native->winId()
                                                : widget->internalWinId());
    }
}

namespace {
// The window system re-creates a top-level's native window when its flags or screen change
// (topmost, another X screen), at the latest when it is shown next; the id the device presents
// into follows.
class NativeWindowWatch final : public QObject {
public:
    NativeWindowWatch(QWidget* widget, std::function<void()> changed)
        : QObject(widget), m_changed(std::move(changed)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WinIdChange) m_changed();
        // The show event comes before the platform window is shown (and re-created): look again
        // once the show has finished.
        if (e->type() == QEvent::Show)
            QMetaObject::invokeMethod(
                this, [this] { m_changed(); }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> m_changed;
};
}  // namespace

uint32_t RenderWindow::ClientWidth() const {
    const auto r = ui::GetClientRect(Handle());
    return uint32_t(std::max(0, r.right - r.left));
}

uint32_t RenderWindow::ClientHeight() const {
    const auto r = ui::GetClientRect(Handle());
    return uint32_t(std::max(0, r.bottom - r.top));
}

void RenderWindow::ShowImage(const uint32_t* pixels, uint32_t width, uint32_t height) {
    {
        std::lock_guard<std::mutex> g(m_imageLock);
        if (m_image.width() != int(width) || m_image.height() != int(height))
            m_image = QImage(int(width), int(height), QImage::Format_RGB32);
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(m_image.scanLine(int(y)), pixels + size_t(y) * width, width * 4);
    }
    if (m_repaintQueued->exchange(true)) return;
    const ui::WindowHandle h = Handle();
    ui::PostToUiThread([h, queued = m_repaintQueued] {
        queued->store(false);
        ui::InvalidateRect(h, nullptr, false);
    });
}

QImage RenderWindow::LastImage() const {
    std::lock_guard<std::mutex> g(m_imageLock);
    return m_image.copy();
}

bool RenderWindow::CreateRenderWindow(const char* className, const std::string& name,
                                      uint32_t style, const ui::Rect& rect, ui::WindowHandle parent,
                                      int id, uint32_t exStyle) {
    BindGraphicsToWindowSystem();
    ui::CreateParams p;
    p.className = className;
    p.name = name;
    p.style = style;
    p.exStyle = exStyle;
    p.rect = rect;
    p.parent = parent;
    p.id = id;
    p.cursor = ui::Cursor::Stock(ui::StockCursor::Arrow);
    p.native = ui::HasNativeWindows() && gfx::detail::GlContext::Get() &&
               gfx::detail::GlContext::Get()->OnX11();
    if (!Create(p)) return false;
    if (QWidget* widget = Widget())
        m_nativeWatch = new NativeWindowWatch(widget, [this] { TrackNativeWindow(); });
    ScreenChanged();
    return true;
}

bool RenderWindow::PaintImage(uint32_t message) {
    if (message == ui::WM_ERASEBKGND) return true;  // no background: the picture covers it
    if (message != ui::WM_PAINT) return false;
    // A native window keeps no copy of the picture: the next frame has to present it again.
    if (m_nativeId != 0) exposures.fetch_add(1);
    if (ui::IsIconic(Handle())) return true;
    auto* dc = PaintDC();
    if (!dc || !dc->Painter()) return true;
    std::lock_guard<std::mutex> g(m_imageLock);
    if (!m_image.isNull())
        dc->Painter()->drawImage(QRect(0, 0, int(ClientWidth()), int(ClientHeight())), m_image);
    return true;
}

// CRenderSurface -----------------------------------------------------------------------------

bool CRenderSurface::Create(const std::string& name, uint32_t style, const ui::Rect& rect,
                            ui::WindowHandle parent, int id) {
    return CreateRenderWindow("CRenderSurface", name, style, rect, parent, id);
}

float CRenderSurface::FrequencyAt(int y) const {
    const float h = float(std::max(1u, ClientHeight()));
    const float t = (1.0f - std::min(1.0f, 1.0f - 2.0f * float(y) / h)) / 2.0f;
    return kTopHz * std::pow(kBottomHz / kTopHz, t);
}

float CRenderSurface::GetMinHandleFrequency() const {
    return FrequencyAt(m_minHandle.top - 1);
}
float CRenderSurface::GetMaxHandleFrequency() const {
    return FrequencyAt(m_maxHandle.bottom + 1);
}

void CRenderSurface::ShowRangeTooltip(int show) {
    if (show && (m_hoverHandle == 0 || m_hoverHandle == 1)) {
        const ui::Rect r = ui::GetWindowRect(Handle());
        ui::Point at;
        std::string text;
        if (m_hoverHandle == 0) {
            text = "Max Frequency Rate (Alt + R + \u2191\u2193)";
            at = {r.left + m_maxHandle.left, r.top + m_maxHandle.top - 40};
        } else {
            text = "Min Frequency Rate (Ctrl + R + \u2191\u2193)";
            at = {r.left + m_minHandle.left, r.top + m_minHandle.bottom};
        }
        ui::ToolTip::ShowAt(at, text, Handle());
        m_tipHandle = m_hoverHandle;
        m_tipVisible = true;
        return;
    }
    ui::ToolTip::Hide();
    m_tipHandle = -1;
    m_tipVisible = false;
}

void CRenderSurface::HoverHandle(int handle) {
    m_hoverHandle = handle;
    // The tip of the other handle goes, but stays "visible", so this one shows at once.
    if (m_tipHandle == 1 - handle && m_tipVisible) ui::ToolTip::Hide();
    if (m_tipHandle == handle && m_tipVisible) return;
    if (m_tipVisible)
        ShowRangeTooltip(1);  // moving from one handle to the other moves the tip at once
    else
        ui::SetTimer(Handle(), kTipTimer, kTipDelayMs, ui::TimerKind::OneShot);
}

void CRenderSurface::RangeDrag(int x, int y) {
    if (!g_host || !g_host->RangeHandlesActive()) return;
    if (Inside(m_maxHandle, x, y) && !m_draggingMax) {
        HoverHandle(0);
        return;
    }
    if (Inside(m_minHandle, x, y) && !m_draggingMin) {
        HoverHandle(1);
        return;
    }
    m_hoverHandle = -1;
    ShowRangeTooltip(0);
    if (m_draggingMax) {
        g_host->SetStatusCode(kStatusDragMax);
        if (g_host->RespFreqMin() <= g_host->RespFreqMax())
            g_host->SetRespFreqMax(std::max(FrequencyAt(y), GetMinHandleFrequency()));
    } else if (m_draggingMin) {
        g_host->SetStatusCode(kStatusDragMin);
        if (g_host->RespFreqMin() <= g_host->RespFreqMax()) {
            const float value = std::max(kBottomHz, FrequencyAt(std::max(0, y)));
            g_host->SetRespFreqMin(std::min(value, GetMaxHandleFrequency()));
        }
    }
}

LResult CRenderSurface::WindowProc(uint32_t message, WParam w, LParam l) {
    if (PaintImage(message)) return message == ui::WM_ERASEBKGND ? 1 : 0;
    switch (message) {
        case ui::WM_TIMER:
            if (w == kTipTimer) ShowRangeTooltip(1);
            return 0;
        case ui::WM_LBUTTONDOWN: {
            const int x = LowWord(l), y = HighWord(l);
            if (ui::GetCapture() != Handle()) ui::SetCapture(Handle());
            if (Inside(m_maxHandle, x, y))
                m_draggingMax = 1;
            else if (Inside(m_minHandle, x, y))
                m_draggingMin = 1;
            else {
                // Dragging the preview anywhere else moves the main window.
                m_movingWindow = true;
                m_pressPoint = ui::ClientToScreen(Handle(), {x, y});
            }
            if (g_host) g_host->CloseDropDowns();
            return 0;
        }
        case ui::WM_LBUTTONUP:
            m_draggingMax = m_draggingMin = 0;
            m_movingWindow = false;
            if (g_host) g_host->SetStatusCode(0);
            if (ui::GetCapture() == Handle()) ui::ReleaseCapture();
            return 0;
        case ui::WM_MOUSEMOVE: {
            const int x = LowWord(l), y = HighWord(l);
            RangeDrag(x, y);
            if (m_movingWindow && (w & ui::MK_LBUTTON)) {
                const ui::Point now = ui::ClientToScreen(Handle(), {x, y});
                const ui::WindowHandle top = ui::GetTopLevel(Handle());
                const ui::Rect r = ui::GetWindowRect(top);
                ui::MoveWindow(top, r.left + now.x - m_pressPoint.x, r.top + now.y - m_pressPoint.y,
                               r.right - r.left, r.bottom - r.top);
                m_pressPoint = now;
            }
            return 0;
        }
        default:
            return DefWindowProc(message, w, l);
    }
}

// CRenderFullScreen and CRenderSurfaceSecond ------------------------------------------------

namespace {
// The cursor hides over the window and shows again when the mouse leaves it.
LResult HideCursorOnMove(ui::WindowHandle h, int& cursorVisible) {
    if (cursorVisible == 1) {
        ui::SetFocus(h);
        ui::ShowCursor(false);
        cursorVisible = 0;
    } else {
        ui::TrackMouseLeave(h);
    }
    return 0;
}

LResult ShowCursorOnLeave(int& cursorVisible) {
    ui::ShowCursor(true);
    cursorVisible = 1;
    return 0;
}
}  // namespace

bool CRenderFullScreen::Create(const std::string& name, uint32_t style, const ui::Rect& rect,
                               ui::WindowHandle parent, int id) {
    // A picture over a whole screen is a window of its own: a window manager lists it and
    // treats it as full screen, which it may not do for a dialog of the hidden main window.
    return CreateRenderWindow("CRenderFullScreen", name, style, rect, parent, id,
                              ui::WS_EX_APPWINDOW);
}

LResult CRenderFullScreen::WindowProc(uint32_t message, WParam w, LParam l) {
    if (g_host) {
        if (g_host->ForceFullScreenForeground() && ui::GetForegroundWindow() != Handle())
            ui::SetForegroundWindow(Handle());
        if (g_host->HandleShortcutKeys(message, w, l) == 0) return 0;
    }
    if (PaintImage(message)) return message == ui::WM_ERASEBKGND ? 1 : 0;
    switch (message) {
        case ui::WM_MOUSEMOVE:
            if (!m_hidingEnabled) return 0;
            return HideCursorOnMove(Handle(), m_cursorVisible);
        case ui::WM_MOUSELEAVE:
            return ShowCursorOnLeave(m_cursorVisible);
        default:
            return DefWindowProc(message, w, l);
    }
}

bool CRenderSurfaceSecond::Create(const std::string& name, uint32_t style, const ui::Rect& rect,
                                  ui::WindowHandle parent, int id) {
    return CreateRenderWindow("CRenderSurfaceSecond", name, style, rect, parent, id,
                              ui::WS_EX_APPWINDOW);
}

LResult CRenderSurfaceSecond::WindowProc(uint32_t message, WParam w, LParam l) {
    if (PaintImage(message)) return message == ui::WM_ERASEBKGND ? 1 : 0;
    switch (message) {
        case ui::WM_MOUSEMOVE:
            return HideCursorOnMove(Handle(), m_cursorVisible);
        case ui::WM_MOUSELEAVE:
            return ShowCursorOnLeave(m_cursorVisible);
        case ui::WM_LBUTTONDOWN:
        case ui::WM_LBUTTONUP:
            return 0;
        default:
            return DefWindowProc(message, w, l);
    }
}
