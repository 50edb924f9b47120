// The text-line reader behind option.dat, directory.dat and musicdirectory.ini: a memory block,
// the same bytes as a file, and the lines written back and read again.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "foundation/profile/YTextFile.h"
#include "tests/ProcessTempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    YTextFile fromBuffer;
    fromBuffer.ParseBuffer(bytes, static_cast<unsigned>(size));
    for (int i = -1; i <= fromBuffer.GetLineCount(); ++i) {
        const std::string line = fromBuffer.GetLine(i);
        if (line.size() > YTextFile::kMaxLineLength + 2) __builtin_trap();
    }

    const std::string in = vtn::testsupport::ProcessTempFolder() + "/in.dat";
    const std::string out = vtn::testsupport::ProcessTempFolder() + "/out.dat";
    std::ofstream(in, std::ios::binary | std::ios::trunc).write(bytes, std::streamsize(size));
    YTextFile fromFile;
    if (fromFile.ReadFile(in.c_str()) == 1 && fromFile.WriteFile(out.c_str()) == 1) {
        YTextFile again;
        again.ReadFile(out.c_str());
    }
    return 0;
}
