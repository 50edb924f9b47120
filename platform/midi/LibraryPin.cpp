/*
 * Pins the two libraries by passing the address of one function from each to KeepLoaded, tracing
 * each failure.
 */
#include "platform/midi/LibraryPin.h"

#include <RtMidi.h>
#include <fluidsynth.h>

#include "platform/library/Library.h"
#include "platform/sys/Trace.h"

namespace vtn::midi {

namespace {

bool Pin(const void* symbol) {
    if (vtn::lib::KeepLoaded(symbol)) return true;
    vtn::sys::DebugTrace("midi: a back-end library cannot be kept loaded\n");
    return false;
}

}  // namespace

bool KeepBackendLibrariesLoaded() {
    // Both calls run before the results are combined, so a failure here does not skip the second
    // library.
    const bool synth = Pin(reinterpret_cast<const void*>(&new_fluid_settings));
    const bool ports = Pin(reinterpret_cast<const void*>(&RtMidi::getCompiledApi));
    return synth && ports;
}

}  // namespace vtn::midi
