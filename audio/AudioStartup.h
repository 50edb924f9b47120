#pragma once
// Audio start-up and shut-down, in the order the rest of the program relies on. The shell runs
// them from its main window (InitAudio during creation, ReleaseAudio at close); both run on the
// user-interface thread while the analysis thread is not running.
#include <string>

namespace vtn::audio {

constexpr const char* kMidiPlayerLibraryFile = "notecast.so";

// Binds the input engine with its sound objects and creates it. False at the first failure.
bool StartAudioInput();
// Every step of audio start-up; false at the first failure (the shell then shows its message).
// MIDI input is opened on the given port and its result is not part of the outcome.
bool InitAudio(unsigned midiInPort, const std::string& playerFile = kMidiPlayerLibraryFile);
// Unhooks the engines from every binding, closes MIDI input and releases the MIDI file player.
// The bindings stay in their lists until the next scan or program exit.
void ReleaseAudio();
// Destroys every binding (module objects released, libraries freed): program exit.
void DestroyAudioModules();

}  // namespace vtn::audio
