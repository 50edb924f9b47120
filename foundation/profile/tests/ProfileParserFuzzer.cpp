// Feeds arbitrary bytes to the profile loader, then looks up, rewrites and reloads the result.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/profile/YProfile.h"
#include "tests/ProcessTempFolder.h"

namespace {

// Written through the safe writer, so a real folder of its own.
std::string ScratchPath() {
    return vtn::testsupport::ProcessTempFolder() + "/fuzz.ini";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    YProfile profile;
    const int merge = size > 0 ? data[0] & 1 : 0;
    profile.LoadFromBuffer(reinterpret_cast<const char*>(data), static_cast<unsigned>(size), merge);
    for (const char* key : {"x", "nValidCnt", "Rect", "a"}) {
        for (const char* section : {"", "Base", "S"}) {
            const YValue value = profile.GetValue(section, key);
            (void)value.AsInt();
            (void)value.AsQuad();
            (void)YProfile::FormatValueText(value);
        }
    }
    const std::string path = ScratchPath();
    if (profile.WriteFile(path.c_str()) == 1) {
        YProfile again;
        again.LoadFromFile(path.c_str(), 0);
    }
    return 0;
}
