#pragma once
// The MIDI device backend (vtn_midi.so, the part of the program that links RtMidi and FluidSynth
// and through them ALSA and JACK): real ports and the synthesizer, loaded the first time a port
// or the synthesizer is asked for. Without it there are no ports and opening says why.
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/MidiIn.h"
#include "platform/midi/MidiOut.h"

namespace vtn::midi {

constexpr const char* kDeviceBackendFile = "vtn_midi.so";

// The backend's entry points, one table.
struct DeviceBackend {
    std::vector<std::string> (*inputPortNames)();
    std::unique_ptr<InputConnection> (*openInput)(unsigned port, std::shared_ptr<InputSink> sink,
                                                  std::string* error);
    std::vector<std::string> (*outputPortNames)();
    std::unique_ptr<MidiOutput> (*openOutput)(unsigned port, std::string* error);
    std::unique_ptr<MidiOutput> (*openSynth)(std::string* error);
    void (*prepareSynth)();  // loads a synthesizer in the background for the next openSynth
};
using DeviceBackendFn = const DeviceBackend* (*)();
constexpr const char* kDeviceBackendEntry = "vtn_midi_devices";

// The loaded backend; null with *error when it does not load.
const DeviceBackend* Devices(std::string* error);

}  // namespace vtn::midi
