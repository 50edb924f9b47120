#pragma once
// Hands the MIDI file player library the ways to reach this program's windows and threads, so its
// notices (time signatures, beats, marks, song end, no sequence, played buffers) arrive.
// Thread: the user-interface thread, once the library is loaded.
class CMidiPlayerLibrary;

namespace vtn::app {
void InstallMidiPlayerPosters(CMidiPlayerLibrary& library);
}
