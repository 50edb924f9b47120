#pragma once
// A synthesizer stream that renders silence, for tests that look at its clock alone.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/midi/SynthStream.h"

namespace vtn::midi::testing {

inline std::unique_ptr<SynthStream> StartSilentStream(uint32_t rate, std::string* error) {
    return SynthStream::Start(
        [](int16_t* out, int frames) {
            std::fill_n(out, frames * 2, int16_t{0});
            return true;
        },
        rate, error);
}

}  // namespace vtn::midi::testing
