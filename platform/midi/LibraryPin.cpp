#include "platform/midi/LibraryPin.h"

#include <RtMidi.h>
#include <dlfcn.h>
#include <fluidsynth.h>

#include "platform/sys/Trace.h"

namespace vtn::midi {

namespace {

// Loads the library that holds the symbol once more, never to be unloaded.
bool Pin(const void* symbol) {
    Dl_info info{};
    if (!dladdr(symbol, &info) || !info.dli_fname) return false;
    if (dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) return true;
    vtn::sys::DebugTrace("midi: %s cannot be kept loaded\n", info.dli_fname);
    return false;
}

}  // namespace

bool KeepBackendLibrariesLoaded() {
    const bool synth = Pin(reinterpret_cast<const void*>(&new_fluid_settings));
    const bool ports = Pin(reinterpret_cast<const void*>(&RtMidi::getCompiledApi));
    return synth && ports;
}

}  // namespace vtn::midi
