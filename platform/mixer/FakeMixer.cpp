/*
 * Answers mixer calls from one process-wide state instead of a sound server. The mixers that Open
 * hands out hold no data of their own, so all of them see the same inputs, selection and volume.
 * Their methods and Reset take one lock before they touch that state.
 */
#include "platform/mixer/FakeMixer.h"

#include <mutex>

namespace vtn::mixer {

namespace {

std::mutex g_lock;

class FakeMixerObject : public Mixer {
public:
    std::optional<std::vector<RecordingInput>> RecordingInputs() override {
        std::lock_guard guard(g_lock);
        if (!FakeMixer::State().answering) return std::nullopt;
        return FakeMixer::State().inputs;
    }
    bool SelectRecordingInput(const std::string& id) override {
        std::lock_guard guard(g_lock);
        FakeMixerState& s = FakeMixer::State();
        if (s.refuseChanges || !s.answering) return false;
        for (const auto& input : s.inputs) {
            if (input.id == id) {
                s.selected = id;
                ++s.selections;
                return true;
            }
        }
        return false;
    }
    std::string SelectedRecordingInput() override {
        std::lock_guard guard(g_lock);
        return FakeMixer::State().selected;
    }
    std::optional<std::vector<uint32_t>> MasterVolume() override {
        std::lock_guard guard(g_lock);
        if (!FakeMixer::State().answering) return std::nullopt;
        return FakeMixer::State().master;
    }
    bool SetMasterVolume(const std::vector<uint32_t>& perChannel) override {
        std::lock_guard guard(g_lock);
        FakeMixerState& s = FakeMixer::State();
        // The channel count must match the current volume, and every value is checked before the
        // store, so a refused change leaves the volume as it was.
        if (s.refuseChanges || !s.answering || perChannel.size() != s.master.size()) return false;
        for (uint32_t v : perChannel)
            if (v > s.maximum) return false;
        s.master = perChannel;
        return true;
    }
    uint32_t MasterMaximum() const override {
        std::lock_guard guard(g_lock);
        return FakeMixer::State().maximum;
    }
};

}  // namespace

// Takes no lock itself: the callers here already hold g_lock, which is not recursive.
FakeMixerState& FakeMixer::State() {
    static FakeMixerState state;
    return state;
}

void FakeMixer::Reset() {
    std::lock_guard guard(g_lock);
    // Assigns in place, so references from State() stay valid and read the defaults.
    State() = FakeMixerState{};
}

std::unique_ptr<Mixer> FakeMixer::Open(std::string* error) {
    {
        std::lock_guard guard(g_lock);
        if (!State().present) {
            if (error) *error = "no mixer device present";
            return nullptr;
        }
        // A mixer that is not answering still opens: the caller gets both an object and a reason.
        if (!State().answering && error) *error = "the mixer has not answered yet";
    }
    return std::make_unique<FakeMixerObject>();
}

}  // namespace vtn::mixer
