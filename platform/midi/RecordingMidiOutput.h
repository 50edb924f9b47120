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

    // As an output that renders its sound ahead of the listener, whose clock the test moves
    // (see MidiOutput). Off by default: the sender times itself.
    static void KeepClockForTesting(bool keep);
    // Renders `ms` more, a tick before each millisecond; and how much of it is heard.
    static void RenderForTesting(int ms);
    static void HearForTesting(int64_t ms);
    // How often the unheard sound was dropped.
    static int DropsForTesting();

    bool StartTicks(std::function<void()> tick) override;
    void StopTicks() override;
    int64_t RenderedMs() const override;
    int64_t HeardMs() const override;
    void DropUnheard() override;
};

}  // namespace vtn::midi
