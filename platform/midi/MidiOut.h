#pragma once
// MIDI output devices. Device numbers as the system counts them: -1 is the default device (the
// mapper), 0 .. count-1 the devices themselves. With the RtMidi backend device 0 is the
// FluidSynth General MIDI synthesizer and the RtMidi output ports follow it; with VTN_MIDI=null a
// recording output stands in for every device.
#include <cstdint>
#include <functional>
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

    // An output that renders its sound itself, well ahead of what is heard, keeps the song's
    // clock: it runs `tick` before each block it renders, so a message sent from the tick sounds
    // at that block's sample. False when it keeps no clock (the sender times itself).
    virtual bool StartTicks(std::function<void()> tick) { return (void)tick, false; }
    // No tick runs once this returns; never called from a tick.
    virtual void StopTicks() {}
    // The clock, in ms of sound rendered since the output opened, and the part of it heard.
    virtual int64_t RenderedMs() const { return 0; }
    virtual int64_t HeardMs() const { return 0; }
    // Drops what is rendered but not heard yet, so that a pause or a seek is heard at once.
    virtual void DropUnheard() {}
};

std::vector<std::string> MidiOutputDeviceNames();
unsigned MidiOutputDeviceCount();
// Gets the default device ready in the background, so that opening it later is quick.
void PrepareMidiOutput();
// Opens a device (kMidiMapper for the default); null and an error text when it cannot be.
std::unique_ptr<MidiOutput> OpenMidiOutput(int device, std::string* error);

}  // namespace vtn::midi
