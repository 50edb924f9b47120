// The MIDI device backend's entry table.
#include "platform/library/Backend.h"
#include "platform/midi/DeviceBackend.h"
#include "platform/midi/FluidSynthOutput.h"
#include "platform/midi/RtMidiPorts.h"

VTN_BACKEND_EXPORT const vtn::midi::DeviceBackend* vtn_midi_devices() {
    using namespace vtn::midi;
    // Static, so the returned pointer outlives the call for as long as this library stays loaded.
    // The two lambdas capture nothing and so convert to plain function pointers; they supply the
    // default Options, which the table's signatures have no parameter for.
    static const DeviceBackend table{
        .inputPortNames = &RtMidiInputPortNames,
        .openInput = &OpenRtMidiInput,
        .outputPortNames = &RtMidiOutputPortNames,
        .openOutput = &OpenRtMidiOutput,
        .openSynth = [](std::string* error) -> std::unique_ptr<MidiOutput> {
            return FluidSynthOutput::Create(FluidSynthOutput::Options{}, error);
        },
        .prepareSynth = [] { FluidSynthOutput::Prepare(FluidSynthOutput::Options{}); },
    };
    return &table;
}
