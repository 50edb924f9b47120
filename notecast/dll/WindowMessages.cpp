#include "notecast/dll/WindowMessages.h"

#include <atomic>

namespace notecast {

namespace {
std::atomic<WindowPoster> g_poster{nullptr};
}

void SetWindowPoster(WindowPoster poster) {
    g_poster = poster;
}

void PostToWindow(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowPoster poster = g_poster.load();
    if (window && poster) poster(window, message, wParam, lParam);
}

}  // namespace notecast
