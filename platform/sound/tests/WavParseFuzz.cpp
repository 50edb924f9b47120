// Any bytes given as a capture file are parsed without a crash, and what is accepted is whole
// sample frames of a playable format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sound/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtn::sound::WavData wav;
    std::string error;
    if (vtn::sound::ParseWav(data, size, wav, error)) {
        if (!wav.format.isValid()) std::abort();
        if (wav.samples.size() % wav.format.blockAlign() != 0) std::abort();
        if (wav.samples.size() > size) std::abort();
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
