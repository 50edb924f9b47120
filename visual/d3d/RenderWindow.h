#pragma once
// The windows the picture is presented into: the preview surface inside the main window (with
// the two handles of the response-frequency range), the full-screen window, and the window on
// the second display. Nothing draws into them but the view's device: through an EGL window
// surface where the window is native, else by read-back into the window's image.
// Threads: messages on the UI thread; ShowImage (from Present) on the drawing thread.

#include <QImage>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gfx/Direct3D.h"
#include "platform/ui/Window.h"

// What the render windows read and write of the application shell.
class RenderWindowHost {
public:
    virtual ~RenderWindowHost() = default;
    virtual bool RangeHandlesActive() const = 0;  // several shape images: the range can be dragged
    virtual float RespFreqMin() const = 0;
    virtual float RespFreqMax() const = 0;
    virtual void SetRespFreqMin(float hz) = 0;
    virtual void SetRespFreqMax(float hz) = 0;
    virtual void SetStatusCode(int code) = 0;
    virtual void CloseDropDowns() = 0;
    // The main window's shortcut keys; 0 ends the message.
    virtual vtn::ui::LResult HandleShortcutKeys(uint32_t message, vtn::ui::WParam w,
                                                vtn::ui::LParam l) = 0;
    // Full-screen mode on a system that needs the window forced to the front.
    virtual bool ForceFullScreenForeground() const { return false; }
};
void SetRenderWindowHost(RenderWindowHost* host);

// Tells the graphics layer about the window system: the X11 display (so devices can present
// into native windows) and the screens (the adapters). Call before the first device; repeated
// calls only refresh the screens.
void BindGraphicsToWindowSystem();

// Binds to the window system and starts loading the renderer on another thread, so that the
// caller's other start-up work overlaps it.
void PrepareGraphics();

// Moves a top-level window over the whole of a screen (no window manager is needed for this).
bool CoverScreen(vtn::ui::WindowHandle window, int screen);

class RenderWindow : public vtn::ui::Window, public vtn::gfx::PresentWindow {
public:
    ~RenderWindow() override;
    uint32_t ClientWidth() const override;
    uint32_t ClientHeight() const override;
    uintptr_t NativeWindow() const override;
    void ShowImage(const uint32_t* pixels, uint32_t width, uint32_t height) override;
    // The last picture shown by read-back (empty where a native window is presented into).
    QImage LastImage() const;
    // After the window moved to another screen: presents natively only on the screen the
    // graphics context draws for, else by read-back. UI thread.
    void ScreenChanged();

protected:
    bool CreateRenderWindow(const char* className, const std::string& name, uint32_t style,
                            const vtn::ui::Rect& rect, vtn::ui::WindowHandle parent, int id,
                            uint32_t exStyle = 0);
    // Paints the last picture; true when the message was a paint message.
    bool PaintImage(uint32_t message);

private:
    // Takes the id of the widget's current native window (0: present by read-back). UI thread.
    void TrackNativeWindow();

    // Follows the widget's native window; the widget outlives this object (it is deleted
    // later), so the watch goes with this object, taking its queued calls with it.
    QPointer<QObject> m_nativeWatch;
    mutable std::mutex m_imageLock;
    QImage m_image;
    std::atomic<uintptr_t> m_nativeId{};  // 0: present by read-back
    // One repaint queued at a time, however fast frames come.
    std::shared_ptr<std::atomic<bool>> m_repaintQueued{std::make_shared<std::atomic<bool>>()};
};

// The preview surface (display modes 5 and 7), with the range handles and their tip.
class CRenderSurface : public RenderWindow {
public:
    bool Create(const std::string& name, uint32_t style, const vtn::ui::Rect& rect,
                vtn::ui::WindowHandle parent, int id);
    vtn::ui::LResult WindowProc(uint32_t message, vtn::ui::WParam w, vtn::ui::LParam l) override;
    void ShowRangeTooltip(int show);
    float GetMinHandleFrequency() const;
    float GetMaxHandleFrequency() const;
    // The frequency a height of the window stands for (22050 Hz at the top, 40 Hz at the bottom).
    float FrequencyAt(int y) const;

    // Written each frame by the composer.
    vtn::ui::Rect m_maxHandle{};
    vtn::ui::Rect m_minHandle{};
    int m_draggingMax{};
    int m_draggingMin{};
    // The tip: the handle it shows (-1 none, 0 maximum, 1 minimum), the handle under the mouse,
    // and whether it is visible.
    int m_tipHandle{-1};
    int m_hoverHandle{-1};
    bool m_tipVisible{};

private:
    void RangeDrag(int x, int y);
    void HoverHandle(int handle);
    bool m_movingWindow{};
    vtn::ui::Point m_pressPoint{};
};

// The full-screen window (display mode 8): hides the cursor over it, passes keys to the main
// window.
class CRenderFullScreen : public RenderWindow {
public:
    bool Create(const std::string& name, uint32_t style, const vtn::ui::Rect& rect,
                vtn::ui::WindowHandle parent, int id);
    vtn::ui::LResult WindowProc(uint32_t message, vtn::ui::WParam w, vtn::ui::LParam l) override;
    int m_cursorVisible{1};
    int m_hidingEnabled{1};
};

// The window on the second display (display modes 6 and 7, view 1).
class CRenderSurfaceSecond : public RenderWindow {
public:
    bool Create(const std::string& name, uint32_t style, const vtn::ui::Rect& rect,
                vtn::ui::WindowHandle parent, int id);
    vtn::ui::LResult WindowProc(uint32_t message, vtn::ui::WParam w, vtn::ui::LParam l) override;
    int m_cursorVisible{1};
};
