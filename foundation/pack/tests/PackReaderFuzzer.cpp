// Opens arbitrary bytes as a package, then opens, seeks and reads every entry name it can find.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/pack/nPackFile.h"

namespace {

// A file in memory, reached by path like any other file.
std::string ScratchPath() {
    static const std::string path = [] {
        const int fd = ::memfd_create("vtn-pack-fuzz", 0);
        return fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) : std::string("/dev/null");
    }();
    return path;
}

// The NUL-terminated texts after the header: the directory's names, when there is one.
std::vector<std::string> CandidateNames(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    std::string current;
    for (size_t i = 12; i < size && names.size() < 16; ++i) {
        if (data[i] == 0) {
            names.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ScratchPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    nPackFile pack;
    if (!pack.Open(path.c_str())) return 0;
    std::vector<uint8_t> buffer(4096);
    for (const std::string& name : CandidateNames(data, size)) {
        nPackStream* stream = pack.OpenEntry(name.c_str());
        if (!stream) continue;
        const unsigned entrySize = stream->GetSize();
        stream->Read(buffer.data(), entrySize < buffer.size() ? entrySize : 1);
        stream->Seek(2, -1);
        stream->Read(buffer.data(), 1);
        stream->Seek(0, static_cast<int>(entrySize / 2));
        stream->Seek(1, -static_cast<int>(entrySize));
        stream->Read(buffer.data(), 2);
        if (name.size() % 2) pack.CloseEntry(stream);  // the rest are closed by Close
    }
    pack.Close();
    return 0;
}
