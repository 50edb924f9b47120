#pragma once
// Notifications the player sends its host: messages posted to a window the host gave it, and the
// notice of each finished buffer. Windows and threads are targets of the host's own UI and thread
// layers; the host installs the functions that post to them. Without one (and with no window)
// nothing is posted.
#include <cstdint>

namespace notecast {

struct MidiBuffer;

constexpr uint32_t kWmUser = 0x0400;
constexpr uint32_t WM_MIDI_TIMESIG = kWmUser + 1000;
constexpr uint32_t WM_MIDI_BEAT = kWmUser + 1001;
constexpr uint32_t WM_SONG_END = kWmUser + 1002;
constexpr uint32_t WM_MIDI_NOSEQUENCE = kWmUser + 1003;
constexpr uint32_t WM_MIDI_MARK0 = kWmUser + 1004;
constexpr uint32_t WM_MIDI_MARK2 = kWmUser + 1005;
constexpr uint32_t WM_MIDI_MARK3 = kWmUser + 1006;
// A buffer was played: wParam the output handle, lParam the buffer.
constexpr uint32_t MM_MOM_DONE = 969;

using WindowPoster = void (*)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void SetWindowPoster(WindowPoster poster);
// Posts when both a window and a poster exist.
void PostToWindow(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

using ThreadPoster = bool (*)(unsigned long threadId, uint32_t message, uintptr_t wParam,
                              intptr_t lParam);
void SetThreadPoster(ThreadPoster poster);

// Who hears of a finished buffer, and how: a function called on the timer's thread, MM_MOM_DONE
// posted to a window or a thread, or an event (a vtn::sys::Event) set.
struct BufferNotification {
    enum Kind : uint32_t {
        kNone = 0,
        kWindow = 0x10000,
        kThread = 0x20000,
        kFunction = 0x30000,
        kEvent = 0x50000,
    };
    // The buffer is passed as an opaque pointer: callers outside the library do not know its type.
    using Function = void (*)(void* output, uint32_t message, uintptr_t user, void* buffer,
                              uintptr_t reserved);

    uint32_t kind{kNone};
    uintptr_t target{};  // the function, window, thread id or event
    uintptr_t user{};    // handed to a function

    static bool IsKnownKind(uint32_t kind);
    void Notify(void* output, MidiBuffer* buffer) const;
};

}  // namespace notecast
