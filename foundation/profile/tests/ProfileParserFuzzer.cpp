// Feeds arbitrary bytes to the profile loader, then looks up, rewrites and reloads the result.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/profile/YProfile.h"

namespace {

// A file in memory, reached by path like any other file.
std::string ScratchPath() {
    static const std::string path = [] {
        const int fd = ::memfd_create("vtn-profile-fuzz", 0);
        return fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) : std::string("/dev/null");
    }();
    return path;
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
