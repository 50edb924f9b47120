/*
 * Feeds arbitrary bytes to ParseWave through an in-memory reader and traps when an accepted layout
 * breaks a bound.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tolva/tolva_wav/dll/RiffChunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto read = [data, size](uint64_t offset, void* dst, size_t n) -> size_t {
        if (offset >= size) return 0;
        // Subtracting after the offset check cannot wrap, whereas offset + n could.
        size_t k = n < size - offset ? n : size - offset;
        std::memcpy(dst, data + offset, k);
        return k;
    };
    tolva::wav::WaveLayout layout;
    if (tolva::wav::ParseWave(read, size, &layout) == tolva::wav::WaveError::None) {
        if (layout.dataOffset + layout.dataSize > size) __builtin_trap();
        if (layout.format.size() < 16) __builtin_trap();
    }
    return 0;
}
