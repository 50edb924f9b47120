#pragma once
// A copy of a build's program folder for a test to run: its data folder as the generator wrote
// it, not as a run of the program from the build (./run.sh) left it with the user's settings and
// lists.
#include <string>

namespace vtn::test {

// The data folder as generated, which the build keeps beside the program folder `binDir`.
std::string GeneratedData(const std::string& binDir);

// Copies the program folder `binDir` to `to` (a new folder), its Veltrane/dat from
// GeneratedData(binDir) where the build has one; false with the reason in `error`.
bool CopyProgramFolder(const std::string& binDir, const std::string& to,
                       std::string* error = nullptr);

}  // namespace vtn::test
