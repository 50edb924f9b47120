#pragma once
// A file beside the running test program (a helper program built into the same folder).
#include <unistd.h>

#include <string>

namespace vtn::test {

inline std::string Beside(const std::string& name) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return name;
    const std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace vtn::test
