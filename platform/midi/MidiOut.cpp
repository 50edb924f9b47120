/*
 * Maps device numbers onto what the current backend offers. The null backend has one device, the
 * recording output; otherwise the synthesizer is number 0 and the backend's ports follow it.
 * Listing and opening must keep the same order, because a name's place in the list is the number
 * that opens it.
 */
#include "platform/midi/MidiOut.h"

#include "platform/midi/Backend.h"
#include "platform/midi/DeviceBackend.h"
#include "platform/midi/FluidSynthOutput.h"
#include "platform/midi/RecordingMidiOutput.h"

namespace vtn::midi {

namespace {
constexpr const char* kRecordingDeviceName = "VTN Recording MIDI Out";
}

std::vector<std::string> MidiOutputDeviceNames() {
    if (CurrentBackend() == Backend::Null) return {kRecordingDeviceName};
    std::vector<std::string> names{kSynthDeviceName};
    if (const DeviceBackend* devices = Devices(nullptr))
        for (std::string& port : devices->outputPortNames()) names.push_back(std::move(port));
    return names;
}

unsigned MidiOutputDeviceCount() {
    return static_cast<unsigned>(MidiOutputDeviceNames().size());
}

void PrepareMidiOutput() {
    if (CurrentBackend() == Backend::Null) return;
    if (const DeviceBackend* devices = Devices(nullptr)) devices->prepareSynth();
}

std::unique_ptr<MidiOutput> OpenMidiOutput(int device, std::string* error) {
    if (CurrentBackend() == Backend::Null) {
        if (device != kMidiMapper && device != 0) {
            *error = "no MIDI output device " + std::to_string(device);
            return nullptr;
        }
        return std::make_unique<RecordingMidiOutput>();
    }
    // Stops -2 and below here, before the cast to unsigned further down could turn them into huge
    // port numbers.
    if (device < kMidiMapper) {
        *error = "no MIDI output device " + std::to_string(device);
        return nullptr;
    }
    const DeviceBackend* devices = Devices(error);
    if (!devices) return nullptr;
    if (device == kMidiMapper || device == 0) return devices->openSynth(error);
    // The synthesizer takes number 0, so device 3 is the backend's port 2.
    return devices->openOutput(static_cast<unsigned>(device - 1), error);
}

}  // namespace vtn::midi
