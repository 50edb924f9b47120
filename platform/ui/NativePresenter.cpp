/*
 * Draws pictures straight into an X window over a private xcb connection that is opened on first
 * use and kept until the presenter goes. WaitViewable polls the server until the window is mapped,
 * and Put then sends the pixels in bands and waits for the server to take them. PaintNow joins
 * these for a toolkit window: it renders the widget into an image, flushes Qt's own connection so
 * that the server knows the window, and hands the image to a short-lived presenter.
 */
#include "platform/ui/NativePresenter.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/ui/Window.h"

namespace vtn::ui {

// Closing the connection also makes the server free the graphics context, so m_gc needs no call of
// its own.
NativePresenter::~NativePresenter() {
    if (m_conn != nullptr) xcb_disconnect(m_conn);
}

bool NativePresenter::Connect() {
    if (m_conn != nullptr) return true;
    // A failed attempt is remembered, so later calls return at once instead of trying the display
    // again.
    if (m_failed) return false;
    m_conn = xcb_connect(nullptr, nullptr);
    // xcb_connect gives a connection object even on failure, which must still be disconnected to
    // free it.
    if (xcb_connection_has_error(m_conn) != 0) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
        m_failed = true;
        return false;
    }
    return true;
}

bool NativePresenter::WaitViewable(std::uintptr_t window, int timeoutMs,
                                   const std::atomic<bool>* cancel) {
    if (window == 0 || !Connect()) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto id = static_cast<xcb_window_t>(window);
    for (;;) {
        // Errors about a window that went away arrive as events: they only mean "not viewable".
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) std::free(e);
        auto* a =
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, id), nullptr);
        const bool viewable = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (viewable) return true;
        // No reply means the window does not exist, so waiting longer cannot help.
        if (a == nullptr || xcb_connection_has_error(m_conn) != 0) return false;
        // Tested after the query, so even a timeout of 0 asks the server once.
        if ((cancel != nullptr && cancel->load()) || std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool NativePresenter::Put(std::uintptr_t window, const std::uint8_t* pixels, int width, int height,
                          int pitch, int x, int y, bool overChildren) {
    if (window == 0 || width <= 0 || height <= 0 || !Connect()) return false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) std::free(e);
    const auto id = static_cast<xcb_window_t>(window);
    // The depth sent with the image must equal the window's, or the server refuses the request.
    auto* geometry = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, id), nullptr);
    if (geometry == nullptr) return false;
    const std::uint8_t depth = geometry->depth;
    std::free(geometry);
    // 24 and 32 bits are both kept as 32 bits a pixel, the layout the pictures have.
    if (depth != 24 && depth != 32) return false;
    // The context is kept between pictures and made anew when the window or the child mode
    // changes. m_gcWindow starts at 0, which no accepted window equals, so the first picture
    // always makes one.
    if (window != m_gcWindow || overChildren != m_gcOverChildren) {
        if (m_gc != 0) xcb_free_gc(m_conn, m_gc);
        m_gc = xcb_generate_id(m_conn);
        // The values must stand in the order of their mask bits, subwindow mode before graphics
        // exposures.
        const std::uint32_t values[] = {overChildren
                                            ? std::uint32_t(XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS)
                                            : std::uint32_t(XCB_SUBWINDOW_MODE_CLIP_BY_CHILDREN),
                                        0};
        xcb_create_gc(m_conn, m_gc, id, XCB_GC_SUBWINDOW_MODE | XCB_GC_GRAPHICS_EXPOSURES, values);
        m_gcWindow = window;
        m_gcOverChildren = overChildren;
    }
    // In bands that each fit one request.
    const std::size_t rowBytes = std::size_t(width) * 4;
    // The limit counts 4-byte units, and the 64 bytes taken off leave room for the request header.
    // With a limit of 65535 units, 262076 bytes remain, so a picture 1920 wide (7680 bytes a row)
    // goes out 34 rows at a time.
    const std::size_t maxBytes = std::size_t(xcb_get_maximum_request_length(m_conn)) * 4 - 64;
    // At least one row, or the loop below would never advance.
    const int rows = std::max<int>(1, static_cast<int>(maxBytes / rowBytes));
    std::vector<std::uint8_t> band;
    for (int top = 0; top < height; top += rows) {
        const int n = std::min(rows, height - top);
        const std::uint8_t* data = pixels + std::size_t(top) * pitch;
        // The request takes rows without padding, so rows with a wider pitch are packed into band
        // first.
        if (std::size_t(pitch) != rowBytes) {
            band.resize(rowBytes * n);
            for (int r = 0; r < n; ++r)
                std::copy_n(data + std::size_t(r) * pitch, rowBytes, band.data() + rowBytes * r);
            data = band.data();
        }
        xcb_put_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, id, m_gc, std::uint16_t(width),
                      std::uint16_t(n), std::int16_t(x), std::int16_t(y + top), 0, depth,
                      std::uint32_t(rowBytes * n), data);
    }
    // A round trip: the server has taken the whole picture before this returns, so a connection
    // closed next loses none of it, and the next picture never queues behind this one.
    std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    return xcb_connection_has_error(m_conn) == 0;
}

void FlushWindowSystem() {
    if (!HasNativeWindows() || qGuiApp == nullptr) return;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t* conn = x11->connection()) xcb_flush(conn);
}

bool PaintNow(WindowHandle window, int timeoutMs) {
    Window* w = Window::FromHandle(window);
    QWidget* widget = w != nullptr ? w->Widget() : nullptr;
    if (widget == nullptr || !HasNativeWindows() || !widget->isVisible()) return false;
    const auto id = static_cast<std::uintptr_t>(widget->winId());
    // The paint handlers draw now, into a picture of the whole window.
    QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The map request may still wait in Qt's buffer; without this the other connection could see
    // an unmapped window until the timeout.
    FlushWindowSystem();
    NativePresenter presenter;
    if (!presenter.WaitViewable(id, timeoutMs)) return false;
    // The grab holds the child widgets too, so it is drawn over their windows as well.
    return presenter.Put(id, picture.constBits(), picture.width(), picture.height(),
                         static_cast<int>(picture.bytesPerLine()), 0, 0, true);
}

}  // namespace vtn::ui
