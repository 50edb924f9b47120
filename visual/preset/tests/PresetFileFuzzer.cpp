// Feeds arbitrary bytes to the preset stream reader; whatever it accepts must write back.
#include <cstddef>
#include <cstdint>

#include "visual/preset/PresetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PresetFile file;
    if (file.ReadPresetBytes(data, size) == 1) {
        (void)file.BuildStream(file.Header().magic);
        (void)file.ToEntry();
    }
    return 0;
}
