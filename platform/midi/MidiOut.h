#pragma once
// MIDI output devices. Device numbers as the system counts them: -1 is the default device (the
// mapper), 0 .. count-1 the devices themselves. With the RtMidi backend device 0 is the
// FluidSynth General MIDI synthesizer and the RtMidi output ports follow it; with VTN_MIDI=null a
// recording output stands in for every device.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vtn::midi {

constexpr int kMidiMapper = -1;

// An open output device. Thread: one thread at a time sends.
class MidiOutput {
public:
    virtual ~MidiOutput() = default;
    // Sends a packed short message; false when the device refused it.
    virtual bool Send(uint32_t message) = 0;
    // Ends every sounding note, as a device reset does.
    virtual bool Reset() = 0;
};

std::vector<std::string> MidiOutputDeviceNames();
unsigned MidiOutputDeviceCount();
// Gets the default device ready in the background, so that opening it later is quick.
void PrepareMidiOutput();
// Opens a device (kMidiMapper for the default); null and an error text when it cannot be.
std::unique_ptr<MidiOutput> OpenMidiOutput(int device, std::string* error);

}  // namespace vtn::midi
