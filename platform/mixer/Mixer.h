#pragma once
// The sound system's mixer as the program uses it: the recording inputs, one of which is
// selected exclusively, and the master volume of the speakers. The backend follows
// VTN_MIXER=pulse|null (pulse by default): the PulseAudio server (PipeWire serves too), or the
// process-wide fake mixer of FakeMixer.h.
// Thread: one owner thread calls a Mixer object.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vtn::mixer {

enum class Backend {
    Pulse,
    Null,
};
Backend CurrentBackend();
void SetBackendForTesting(std::optional<Backend> backend);

enum class LineType {
    Microphone,
    Line,
    Monitor,  // what the speakers play
    Other,
};

struct RecordingInput {
    std::string id;    // the backend's own name
    std::string name;  // the text a user sees
    LineType type{LineType::Other};
    bool isDefault{};        // the sound server's default recording input when listed
    bool ofDefaultOutput{};  // a monitor of the default output: what the machine plays
};

class Mixer {
public:
    virtual ~Mixer() = default;

    // Empty when the inputs cannot be read.
    virtual std::optional<std::vector<RecordingInput>> RecordingInputs() = 0;
    // Makes the input the only selected one; false when the mixer refused. A sound server that
    // went away is given the last choice (and a volume set meanwhile) once it is back.
    virtual bool SelectRecordingInput(const std::string& id) = 0;
    // The id of the selected input; empty when unknown.
    virtual std::string SelectedRecordingInput() = 0;

    // One value a channel of the speakers' master volume, 0 .. MasterMaximum().
    virtual std::optional<std::vector<uint32_t>> MasterVolume() = 0;
    virtual bool SetMasterVolume(const std::vector<uint32_t>& perChannel) = 0;
    virtual uint32_t MasterMaximum() const = 0;
};

// Opens the mixer of the current backend; null, with the reason in error, when there is none.
// The reason is given as well with a mixer whose sound server has not answered yet: it reads
// nothing and refuses every change until the server answers, and from then on is as any other.
std::unique_ptr<Mixer> OpenMixer(std::string* error);

}  // namespace vtn::mixer
