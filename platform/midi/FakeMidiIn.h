#pragma once
// The fake input ports used when VTN_MIDI=null: a test feeds short messages that arrive on the
// open port's own delivery thread, as a real port's messages do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/MidiIn.h"

namespace vtn::midi {

class FakeMidiIn {
public:
    static constexpr const char* kDefaultPortName = "VTN Fake MIDI In";

    // The port list; one port named kDefaultPortName until a test sets another.
    static std::vector<std::string> PortNames();
    static void SetPortNames(std::vector<std::string> names);

    // Queues a message for the port's thread; false when the port is not open.
    static bool Send(unsigned port, uint32_t message);
    // Waits until every queued message of the port has been handled (at most timeoutMs);
    // false on time-out or when the port is not open.
    static bool Flush(unsigned port, int timeoutMs = 2000);
    static bool IsOpen(unsigned port);

    // Used by MidiInPort: opens a fake port; null with an error when it does not exist or is
    // already open.
    static std::unique_ptr<InputConnection> Open(unsigned port, std::shared_ptr<InputSink> sink,
                                                 std::string* error);
};

}  // namespace vtn::midi
