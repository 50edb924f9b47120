#pragma once
// Pictures put on a native window through an X connection of its own, so that they reach the
// screen while the UI thread is busy and without its queue: the intro movie's thread shows its
// pictures so, and the start shows the main window's first paint so before the event loop runs.
// One thread at a time per presenter.
#include <atomic>
#include <cstdint>

#include "platform/ui/Types.h"

struct xcb_connection_t;

namespace vtn::ui {

class NativePresenter {
public:
    NativePresenter() = default;
    ~NativePresenter();
    NativePresenter(const NativePresenter&) = delete;
    NativePresenter& operator=(const NativePresenter&) = delete;

    // Waits until the window is on screen (it and its parents mapped), up to timeoutMs or until
    // cancel is set; false then, or without an X display.
    bool WaitViewable(std::uintptr_t window, int timeoutMs,
                      const std::atomic<bool>* cancel = nullptr);
    // Puts a 32-bit BGRX picture (pitch bytes a row) at (x, y) of the window. With overChildren
    // it covers the window's child windows too, which show it until they paint themselves.
    bool Put(std::uintptr_t window, const std::uint8_t* pixels, int width, int height, int pitch,
             int x = 0, int y = 0, bool overChildren = false);

private:
    bool Connect();

    xcb_connection_t* m_conn{};
    bool m_failed{};
    std::uint32_t m_gc{};
    std::uintptr_t m_gcWindow{};
    bool m_gcOverChildren{};
};

// Sends what the window system has queued from the UI thread (maps, shapes, moves) to the X
// server now, so that another connection sees it; nothing is read or handled. UI thread.
void FlushWindowSystem();

// Paints a shown top-level window and its children on the screen at once: its paint handlers
// draw on the UI thread and the picture goes out through a connection of its own, once the
// window is on screen (waited for up to timeoutMs). No event, timer or posted work is handled.
// False where there are no native windows or the window never came on screen.
bool PaintNow(WindowHandle window, int timeoutMs);

}  // namespace vtn::ui
