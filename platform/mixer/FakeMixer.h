#pragma once
// The fake mixer used when VTN_MIXER=null: one process-wide state that tests arrange and read.
#include <string>
#include <vector>

#include "platform/mixer/Mixer.h"

namespace vtn::mixer {

struct FakeMixerState {
    bool present{true};         // false: no mixer device at all
    bool answering{true};       // false: a server that has not answered yet reads and sets nothing
    bool refuseChanges{false};  // every write fails
    std::vector<RecordingInput> inputs;
    std::string selected;
    std::vector<uint32_t> master{65536, 65536};
    uint32_t maximum{65536};
    int selections{};  // successful SelectRecordingInput calls
};

class FakeMixer {
public:
    static FakeMixerState& State();
    static void Reset();
    static std::unique_ptr<Mixer> Open(std::string* error);
};

}  // namespace vtn::mixer
