/*
 * Passes each fuzzer input to Decode and ignores the result.
 */
#include <cstddef>
#include <cstdint>

#include "platform/image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vtn::image::Decode(data, size);
    return 0;
}
