#pragma once
// Notifications the player posts to a window the host gave it. Windows are opaque targets of the
// host's UI layer; the host installs the function that posts to them. Without one (and with no
// window, which is how the main program runs) nothing is posted.
#include <cstdint>

namespace notecast {

constexpr uint32_t kWmUser = 0x0400;
constexpr uint32_t WM_MIDI_TIMESIG = kWmUser + 1000;
constexpr uint32_t WM_MIDI_BEAT = kWmUser + 1001;
constexpr uint32_t WM_SONG_END = kWmUser + 1002;
constexpr uint32_t WM_MIDI_NOSEQUENCE = kWmUser + 1003;
constexpr uint32_t WM_MIDI_MARK0 = kWmUser + 1004;
constexpr uint32_t WM_MIDI_MARK2 = kWmUser + 1005;
constexpr uint32_t WM_MIDI_MARK3 = kWmUser + 1006;

using WindowPoster = void (*)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void SetWindowPoster(WindowPoster poster);
// Posts when both a window and a poster exist.
void PostToWindow(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace notecast
