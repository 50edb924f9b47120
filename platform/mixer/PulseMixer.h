#pragma once
// The PulseAudio mixer: the server's sources are the recording inputs (the default source is
// the selected one), the default sink's volume is the master volume.
#include <memory>
#include <string>

#include "platform/mixer/Mixer.h"

namespace vtn::mixer {

// Null, with the reason in error, when no server answers (a server is never spawned). A server
// that is there but has not answered within the start's wait gives a mixer that answers nothing
// until it does, with the reason in error too.
std::unique_ptr<Mixer> OpenPulseMixer(std::string* error);

}  // namespace vtn::mixer
