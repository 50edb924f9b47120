// Feeds arbitrary bytes to the loader: it must refuse or load, never read out of bounds.
#include <cstddef>
#include <cstdint>

#include "notecast/dll/MidiSequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    notecast::MidiSequence sequence;
    if (sequence.LoadBytes(data, size)) {
        const notecast::MidiEvent* events = sequence.GetFirstEvent();
        for (uint32_t i = 0; i < sequence.EventCount(); ++i) (void)sequence.Payload(events[i]);
    }
    return 0;
}
