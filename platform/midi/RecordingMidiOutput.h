#pragma once
// The output that replaces every device when VTN_MIDI=null: it keeps what was sent, in order,
// in one process-wide log that tests read.
#include <cstdint>
#include <vector>

#include "platform/midi/MidiOut.h"

namespace vtn::midi {

struct RecordedMidi {
    uint32_t message{};   // packed short message; 0 for a reset
    bool reset{false};    // a device reset rather than a message
    int64_t counterNs{};  // the high-resolution counter when it was sent
};

class RecordingMidiOutput : public MidiOutput {
public:
    bool Send(uint32_t message) override;
    bool Reset() override;

    static std::vector<RecordedMidi> Log();
    static void ClearLog();
};

}  // namespace vtn::midi
