/*
 * Picks the backend and opens its mixer: a forced choice wins over VTN_MIXER, which is read anew
 * at each call, and any value but "null" gives Pulse.
 */
#include "platform/mixer/Mixer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/mixer/FakeMixer.h"
#include "platform/mixer/PulseMixer.h"

namespace vtn::mixer {

namespace {
// -1 means nothing is forced; otherwise the enum's value, 0 for Pulse or 1 for Null.
std::atomic<int> g_override{-1};
}

Backend CurrentBackend() {
    const int forced = g_override.load();
    if (forced >= 0) return static_cast<Backend>(forced);
    const char* env = std::getenv("VTN_MIXER");
    if (env && std::strcmp(env, "null") == 0) return Backend::Null;
    return Backend::Pulse;
}

void SetBackendForTesting(std::optional<Backend> backend) {
    g_override = backend ? static_cast<int>(*backend) : -1;
}

std::unique_ptr<Mixer> OpenMixer(std::string* error) {
    return CurrentBackend() == Backend::Null ? FakeMixer::Open(error) : OpenPulseMixer(error);
}

}  // namespace vtn::mixer
