#pragma once
// Shows finished frames on an X11 window through a shared-memory image (MIT-SHM). With Mesa's
// software renderer an EGL window surface sends every frame through the X socket, which costs the
// X server more time than the frame took to draw; here the server copies it from shared memory.

#include <cstddef>
#include <cstdint>

struct xcb_connection_t;

namespace vtn::gfx::detail {

// On by default; tests switch it off to reach the window-surface way a GPU takes.
void AllowSharedMemoryPresenting(bool allow);
bool SharedMemoryPresentingAllowed();

class ShmPresenter {
public:
    ShmPresenter() = default;
    ~ShmPresenter();
    ShmPresenter(const ShmPresenter&) = delete;
    ShmPresenter& operator=(const ShmPresenter&) = delete;

    // A buffer of the window's size (top row first, 32-bit BGRX) to draw the frame into, with
    // that size. Null when the window is gone or shared memory cannot be had; once shared memory
    // has failed, Usable() answers false for good.
    uint32_t* Begin(uintptr_t window, uint32_t* width, uint32_t* height);
    // Puts the buffer filled since Begin on the window.
    bool End();
    bool Usable() const { return !m_failed; }
    // The X server went away (a logout, a server that died): nothing can be shown any more.
    bool DisplayGone() const;

private:
    bool Connect();
    bool Reserve(size_t bytes);
    void Detach();
    void Fail(const char* why);

    xcb_connection_t* m_conn{};
    uint32_t m_segment{};
    int m_shmId{-1};
    void* m_memory{};
    size_t m_size{};
    uint32_t m_gc{};
    uintptr_t m_window{};
    uint32_t m_width{}, m_height{};
    uint8_t m_depth{};
    bool m_failed{};
};

}  // namespace vtn::gfx::detail
