#pragma once
// Windows: message targets with a handler, backed by Qt widgets.
//
// Derive from Window and override WindowProc; hand unhandled messages to DefWindowProc.
//
//   class Panel : public vtn::ui::Window {
//       LResult WindowProc(std::uint32_t m, WParam w, LParam l) override {
//           if (m != WM_PAINT) return DefWindowProc(m, w, l);
//           if (PaintContext* dc = PaintDC()) dc->Blit(m_image, dc->Invalid(), {...});
//           return 0;
//       }
//   };
//   Panel p;
//   p.Create({.name = "Panel", .style = WS_POPUP | WS_VISIBLE, .rect = {0, 0, 200, 100}});
//
// Kinds: a child (WS_CHILD) lives in its parent's client area, its rectangle in the parent's
// client coordinates; any other window is top-level, frameless unless WS_CAPTION, its rectangle
// in screen coordinates; a top-level window created with a parent is owned by that parent's
// top-level window (stays above it, is minimised and restored with it, dies with it).
// Messages arrive as the classic numbers (Types.h): WM_CREATE (a result of -1 refuses the
// creation), WM_DESTROY, WM_PAINT, WM_ERASEBKGND, mouse messages with client points
// (wheel: screen point), WM_MOUSELEAVE after TrackMouseLeave, WM_SETCURSOR before each
// uncaptured mouse move, key messages with virtual keys, WM_SETFOCUS / WM_KILLFOCUS with the
// other window in wParam, WM_TIMER with the timer id, WM_SIZE, WM_MOVE, WM_CLOSE,
// WM_CONTEXTMENU, WM_DROPFILES (wParam: a const DroppedFiles*), WM_COMMAND from menus.
// DefWindowProc: WM_CLOSE destroys the window, WM_SETCURSOR shows the class cursor, the wheel and
// WM_CONTEXTMENU go on to the parent of a child; everything else does nothing.
//
// Every function here runs on the UI thread, except SetTimer and KillTimer (any thread) and
// those of Application.h.
#include <QPointer>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dib/Color.h"
#include "platform/dib/Region.h"
#include "platform/dib/Surface.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Types.h"

class QPainter;
class QTimer;
class QWidget;

namespace vtn::ui {

class WindowWidget;

struct CreateParams {
    std::string className{};  // kept for FindWindow; any text
    std::string name{};       // the window text
    std::uint32_t style{};
    std::uint32_t exStyle{};
    Rect rect{};
    WindowHandle parent{};  // parent of a child, owner of a top-level window
    int id{};               // a child's control id
    Cursor cursor{};        // class cursor; the arrow when empty
    bool native{};          // a native window of its own (render targets)
};

// Where WM_PAINT paints: the invalid rectangle, and a painter clipped to it.
class PaintContext {
public:
    PaintContext(QPainter* painter, const Rect& invalid) : m_painter(painter), m_invalid(invalid) {}
    const Rect& Invalid() const { return m_invalid; }
    // Null for native render windows, which nothing but their renderer paints.
    QPainter* Painter() { return m_painter; }
    // Copies the source rectangle of an image to dst in client coordinates.
    void Blit(const dib::Surface& image, const Rect& source, Point dst);
    void Fill(const Rect& rect, dib::ColorRef color);

private:
    QPainter* m_painter;
    Rect m_invalid;
};

// The files of a WM_DROPFILES message and the client point they were dropped at.
struct DroppedFiles {
    std::vector<std::string> paths;
    Point point;
};

enum class TimerKind {
    Periodic,  // fires every period until killed
    OneShot,   // fires once, then is gone
};

class Window {
public:
    Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    bool Create(const CreateParams& params);
    // Sends WM_DESTROY to this window, then to its children and owned windows, and removes them.
    // The destructor does it too, but by then only Window's own WindowProc is left: a class
    // that handles WM_DESTROY calls Destroy() in its own destructor.
    void Destroy();

    WindowHandle Handle() const { return m_handle; }
    bool IsCreated() const { return m_handle != nullptr; }
    QWidget* Widget() const;
    static Window* FromHandle(WindowHandle window);

    virtual LResult WindowProc(std::uint32_t message, WParam w, LParam l);
    LResult DefWindowProc(std::uint32_t message, WParam w, LParam l);
    // The paint target while WM_PAINT is handled; null otherwise.
    PaintContext* PaintDC() { return m_paint; }

private:
    friend class WindowWidget;
    friend struct WindowAccess;
    void WidgetGone();
    void TimerFired(std::uintptr_t id);

    struct Data {
        std::string className;
        std::uint32_t style{};
        std::uint32_t exStyle{};
        int id{};
        Cursor classCursor;
        WindowHandle owner{};
        const void* userData{};
        bool trackLeave{};
        std::optional<dib::Region> region;
        std::map<std::uintptr_t, QTimer*> timers;
    };

    WindowHandle m_handle{};
    QPointer<WindowWidget> m_widget;
    PaintContext* m_paint{};
    bool m_destroying{};
    Data m_data;
};

// Timers by id per window. Setting an id that runs restarts it with the new period.
// Any thread; the WM_TIMER messages arrive on the UI thread.
bool SetTimer(WindowHandle window, std::uintptr_t id, int milliseconds,
              TimerKind kind = TimerKind::Periodic);
bool KillTimer(WindowHandle window, std::uintptr_t id);

bool IsWindow(WindowHandle window);
bool DestroyWindow(WindowHandle window);
bool ShowWindow(WindowHandle window, int command);
bool IsWindowVisible(WindowHandle window);
bool IsIconic(WindowHandle window);
// Enables or disables the window itself (its own flag, as IsWindowEnabled reports it).
bool EnableWindow(WindowHandle window, bool enable);
bool IsWindowEnabled(WindowHandle window);
std::uint32_t GetWindowStyle(WindowHandle window);
std::uint32_t GetWindowExStyle(WindowHandle window);
int GetDlgCtrlID(WindowHandle window);
std::string GetWindowText(WindowHandle window);
void SetWindowText(WindowHandle window, const std::string& text);
std::string GetClassName(WindowHandle window);
// A pointer-sized value kept with the window (the skinned windows keep their tag here).
void SetWindowUserData(WindowHandle window, const void* data);
const void* GetWindowUserData(WindowHandle window);

// Geometry: window rectangles are in screen coordinates, client rectangles start at (0, 0).
Rect GetWindowRect(WindowHandle window);
Rect GetClientRect(WindowHandle window);
Point ClientToScreen(WindowHandle window, Point p);
Point ScreenToClient(WindowHandle window, Point p);
// x, y in the parent's client coordinates for a child, screen coordinates otherwise.
bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint = true);
bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int width,
                  int height, std::uint32_t flags);
bool BringWindowToTop(WindowHandle window);
bool SetForegroundWindow(WindowHandle window);
WindowHandle GetForegroundWindow();

// Family.
WindowHandle GetParent(WindowHandle window);  // the parent of a child, else the owner
WindowHandle GetOwner(WindowHandle window);   // top-level windows only
WindowHandle GetTopLevel(WindowHandle window);
bool IsChild(WindowHandle parent, WindowHandle window);
// Direct children, topmost first.
std::vector<WindowHandle> GetChildren(WindowHandle window);
// The top-level windows, front to back (topmost windows first).
std::vector<WindowHandle> GetTopLevelWindows();
// The window at a screen point: top-level windows front to back, then their children; hidden
// windows and the holes of window regions do not count.
WindowHandle WindowFromPoint(Point screen);
WindowHandle FindWindow(const std::string& className, const std::string& title);

// Painting.
bool InvalidateRect(WindowHandle window, const Rect* rect = nullptr, bool erase = true);
bool UpdateWindow(WindowHandle window);

// Regions: the window shows and takes the mouse only inside its region (client coordinates).
// No region means the whole window.
bool SetWindowRegion(WindowHandle window, std::optional<dib::Region> region, bool redraw);
std::optional<dib::Region> GetWindowRegion(WindowHandle window);

// Mouse capture: every mouse message goes to the capturing window until it is released; the
// window losing the capture gets WM_CAPTURECHANGED.
// Where the mouse was last seen, in screen coordinates.
Point GetCursorPos();
WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();
// Asks for one WM_MOUSELEAVE when the mouse next leaves the window (at once when not over it).
bool TrackMouseLeave(WindowHandle window);

// Keyboard focus.
WindowHandle SetFocus(WindowHandle window);
WindowHandle GetFocus();

// Files dropped on the window arrive as WM_DROPFILES.
void DragAcceptFiles(WindowHandle window, bool accept);

// Native windows for renderers: the X11 window id of a window created with native = true
// (0 where the platform has no native windows, e.g. offscreen).
std::uintptr_t NativeWindowId(WindowHandle window);
bool HasNativeWindows();

}  // namespace vtn::ui
