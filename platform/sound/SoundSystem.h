#pragma once
// The sound service's process-wide choices: which backend moves the cursors (VTN_SOUND=sdl, the
// default, or null or file), and why the real device was not used when it could not open. Left
// unset, the desktop backend plays and captures through PulseAudio streams of the program's own
// where a server answers; VTN_SOUND=sdl plays and captures through SDL.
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
// Runs `told` when the sound server has not made a stream in the time a server that answers
// takes (the stream is still made when it does): once, and again only after the server has made
// one since. It runs on the sound server's own thread and must not wait. None (empty) tells
// nobody.
void SetServerSilentListener(std::function<void()> told);
// Runs `told(false)` when the sound server the program plays through went away, and
// `told(true)` when it is back and the program's sound with it: once each way. It runs on the
// sound server's own thread and must not wait. None (empty) tells nobody.
void SetServerPresenceListener(std::function<void(bool present)> told);
// True while the latest stream the server was asked for went unanswered in that time.
bool ServerSilent();

}  // namespace vtn::sound
