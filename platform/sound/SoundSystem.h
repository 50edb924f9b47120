#pragma once
// The sound service's process-wide choices: which backend moves the cursors (VTN_SOUND=sdl, the
// default, or null or file), and why the real device was not used when it could not open. Left
// unset, the desktop backend plays through a PulseAudio stream of the program's own where a
// server answers (capture stays with SDL); VTN_SOUND=sdl plays through SDL too.
#include <functional>
#include <string>

namespace vtn::sound {

enum class Backend {
    Sdl,   // SDL2 audio callbacks feed and drain the rings
    Null,  // cursors paced by the clock; playback goes nowhere, capture hears silence
    File,  // like null, but capture hears VTN_CAPTURE_FILE and playback goes to VTN_PLAYBACK_FILE
};

const char* BackendName(Backend backend);

// The backend in use: VTN_SOUND read once, or what a test selected.
Backend ActiveBackend();
// `pulsePlayback`: playback on the Sdl backend goes to a PulseAudio stream of its own where a
// server answers.
void SelectBackend(Backend backend, bool pulsePlayback = false);
bool PulsePlaybackPreferred();
// Why the sound service carries on with null instead of the real device; empty when it did not.
std::string BackendNotice();
// Runs `told` when a playback stream could not be opened because the sound server did not answer
// in time: once, and again only after the server has answered an opening since. It runs on the
// thread that asked, maybe the window's, and must not wait. None (empty) tells nobody.
void SetServerSilentListener(std::function<void()> told);
// True while the latest playback stream's opening went unanswered by the sound server.
bool ServerSilent();

}  // namespace vtn::sound
