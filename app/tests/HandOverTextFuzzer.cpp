// The hand-over file as the running copy meets it: whatever a later start (or anyone else of the
// user) left there is read under the same checks, and the text is consumed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/SingleInstance.h"
#include "tests/ProcessTempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vtn::testsupport::ProcessTempFolder() + "/tempDat.dat";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!vtn::app::WriteHandOverFile(path, text)) __builtin_trap();
    std::string read;
    if (!vtn::app::ReadHandOverFile(path, &read) || read != text) __builtin_trap();
    unlink(path.c_str());
    return 0;
}
