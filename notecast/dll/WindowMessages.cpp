/*
 * Delivers notices to the host through posting functions it installs, kept in process-wide
 * atomics. Notify chooses the route by kind: windows and threads go through those functions, while
 * a function or event is reached directly from the target value.
 */
#include "notecast/dll/WindowMessages.h"

#include <atomic>

#include "platform/sys/Event.h"

namespace notecast {

namespace {
std::atomic<WindowPoster> g_poster{nullptr};
std::atomic<ThreadPoster> g_threadPoster{nullptr};
}  // namespace

void SetWindowPoster(WindowPoster poster) {
    g_poster = poster;
}

void PostToWindow(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // A single load serves both the test and the call, so a poster cleared in between cannot turn
    // into a null call.
    WindowPoster poster = g_poster.load();
    if (window && poster) poster(window, message, wParam, lParam);
}

void SetThreadPoster(ThreadPoster poster) {
    g_threadPoster = poster;
}

bool BufferNotification::IsKnownKind(uint32_t kind) {
    switch (kind) {
        case kNone:
        case kWindow:
        case kThread:
        case kFunction:
        case kEvent:
            return true;
        default:
            return false;
    }
}

void BufferNotification::Notify(void* output, MidiBuffer* buffer) const {
    // A zero target silences every kind, so the casts below start from a nonzero value.
    if (target == 0) return;
    const auto wParam = reinterpret_cast<uintptr_t>(output);
    const auto lParam = reinterpret_cast<intptr_t>(buffer);
    switch (kind) {
        case kFunction:
            reinterpret_cast<Function>(target)(output, MM_MOM_DONE, user, buffer, 0);
            break;
        case kWindow:
            PostToWindow(reinterpret_cast<void*>(target), MM_MOM_DONE, wParam, lParam);
            break;
        case kThread:
            if (ThreadPoster poster = g_threadPoster.load())
                poster(static_cast<unsigned long>(target), MM_MOM_DONE, wParam, lParam);
            break;
        case kEvent:
            // An event carries no buffer pointer; the waiter learns only that some buffer
            // finished.
            reinterpret_cast<vtn::sys::Event*>(target)->Set();
            break;
        default:
            break;
    }
}

}  // namespace notecast
