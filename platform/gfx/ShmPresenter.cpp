#include "platform/gfx/ShmPresenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/sys/Trace.h"

namespace vtn::gfx::detail {

namespace {
std::atomic<bool> g_allowed{true};
}  // namespace

void AllowSharedMemoryPresenting(bool allow) {
    g_allowed = allow;
}

bool SharedMemoryPresentingAllowed() {
    return g_allowed.load();
}

ShmPresenter::~ShmPresenter() {
    Detach();
    if (m_conn != nullptr) xcb_disconnect(m_conn);
}

void ShmPresenter::Fail(const char* why) {
    sys::DebugTrace("gfx: no shared-memory presenting (%s)\n", why);
    m_failed = true;
}

bool ShmPresenter::Connect() {
    if (m_conn != nullptr) return true;
    // Shared memory only reaches a server on this machine; a forwarded display (host:N) could
    // find another segment of the same number on its own machine.
    const char* display = std::getenv("DISPLAY");
    const std::string name = display != nullptr ? display : "";
    if (!(name.starts_with(":") || name.starts_with("unix:") || name.starts_with("/"))) {
        Fail("the display is not on this machine");
        return false;
    }
    // A connection of its own: the drawing thread never waits on the window system's queue, and
    // errors about a window that went away stay here.
    m_conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_conn) != 0) {
        Fail("no X connection");
        return false;
    }
    auto* reply = xcb_shm_query_version_reply(m_conn, xcb_shm_query_version(m_conn), nullptr);
    if (reply == nullptr) {
        Fail("the X server has no MIT-SHM");
        return false;
    }
    std::free(reply);
    return true;
}

void ShmPresenter::Detach() {
    if (m_conn != nullptr && m_segment != 0) {
        xcb_shm_detach(m_conn, m_segment);
        xcb_flush(m_conn);
    }
    m_segment = 0;
    if (m_memory != nullptr) shmdt(m_memory);
    m_memory = nullptr;
    m_size = 0;
}

bool ShmPresenter::Reserve(size_t bytes) {
    if (bytes <= m_size) return true;
    Detach();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        Fail("shmget refused");
        return false;
    }
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        Fail("shmat refused");
        return false;
    }
    const uint32_t segment = xcb_generate_id(m_conn);
    xcb_generic_error_t* error =
        xcb_request_check(m_conn, xcb_shm_attach_checked(m_conn, segment, id, 0));
    // Once both sides are attached the segment can be marked for removal: it goes away with the
    // last detach, even if the program is killed.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
        std::free(error);
        shmdt(memory);
        Fail("the X server cannot attach the segment (another machine?)");
        return false;
    }
    m_segment = segment;
    m_memory = memory;
    m_size = bytes;
    return true;
}

uint32_t* ShmPresenter::Begin(uintptr_t window, uint32_t* width, uint32_t* height) {
    if (m_failed || window == 0 || !Connect()) return nullptr;
    // Errors from requests about a window that is gone arrive as events: they only mean that
    // frame was not shown.
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) std::free(e);
    const auto id = static_cast<xcb_window_t>(window);
    // The reply also tells that the server has taken the previous frame out of the buffer.
    auto* geometry = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, id), nullptr);
    if (geometry == nullptr) {
        if (xcb_connection_has_error(m_conn) != 0) Fail("the X connection broke");
        return nullptr;
    }
    m_width = geometry->width;
    m_height = geometry->height;
    m_depth = geometry->depth;
    std::free(geometry);
    if (m_depth != 24 && m_depth != 32) {
        Fail("a window depth other than 24 or 32 bits");
        return nullptr;
    }
    if (m_width == 0 || m_height == 0) return nullptr;
    if (id != m_window) {
        if (m_gc != 0) xcb_free_gc(m_conn, m_gc);
        m_gc = xcb_generate_id(m_conn);
        const uint32_t noExposures = 0;
        xcb_create_gc(m_conn, m_gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        m_window = id;
    }
    if (!Reserve(size_t(m_width) * m_height * 4)) return nullptr;
    *width = m_width;
    *height = m_height;
    return static_cast<uint32_t*>(m_memory);
}

bool ShmPresenter::DisplayGone() const {
    return m_conn != nullptr && xcb_connection_has_error(m_conn) != 0;
}

bool ShmPresenter::End() {
    if (m_failed || m_memory == nullptr || m_window == 0) return false;
    xcb_shm_put_image(m_conn, static_cast<xcb_window_t>(m_window), m_gc, uint16_t(m_width),
                      uint16_t(m_height), 0, 0, uint16_t(m_width), uint16_t(m_height), 0, 0,
                      m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment, 0);
    return xcb_flush(m_conn) > 0;
}

}  // namespace vtn::gfx::detail
