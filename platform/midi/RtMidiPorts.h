#pragma once
// The real MIDI ports through RtMidi (ALSA sequencer or JACK, whichever this machine has).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/MidiIn.h"

namespace vtn::midi {

class MidiOutput;

std::vector<std::string> RtMidiInputPortNames();
std::unique_ptr<InputConnection> OpenRtMidiInput(unsigned port, std::shared_ptr<InputSink> sink,
                                                 std::string* error);

std::vector<std::string> RtMidiOutputPortNames();
std::unique_ptr<MidiOutput> OpenRtMidiOutput(unsigned port, std::string* error);

}  // namespace vtn::midi
