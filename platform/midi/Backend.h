#pragma once
// Which MIDI backend the process uses: real ports (RtMidi, FluidSynth) or the test stand-ins
// (fake input ports, a recording output). Chosen by VTN_MIDI=rtmidi|null; rtmidi by default.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vtn::midi {

enum class Backend {
    RtMidi,  // FluidSynth and RtMidi ports
    Null,    // fake input ports and the recording output
};

Backend CurrentBackend();
// Overrides VTN_MIDI for this process; nullopt goes back to the environment.
void SetBackendForTesting(std::optional<Backend> backend);

// A short message packed as the system passes it around: status | data1 << 8 | data2 << 16.
constexpr uint32_t PackShortMessage(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
    return static_cast<uint32_t>(status) | static_cast<uint32_t>(data1) << 8 |
           static_cast<uint32_t>(data2) << 16;
}
// Bytes a short message with this status byte has on the wire (status included); 0 for a
// status that starts no short message (system exclusive, undefined, or a data byte).
int ShortMessageLength(uint8_t status);
// Packs wire bytes of one short message; nullopt when they are not one.
std::optional<uint32_t> PackWireBytes(const uint8_t* bytes, size_t count);
// Unpacks into wire bytes; returns their count (0 when the status byte is not a short message).
int UnpackShortMessage(uint32_t message, uint8_t bytes[3]);

}  // namespace vtn::midi
