// A reader module's flat exports fed a memory block as the program feeds them: open, format,
// size, reads to the end, a seek back, reset, close. The module is linked in, so its code is
// measured by the fuzzer. A reader that opens only files (READ_BY_PATH) gets the block as an
// in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tolva/common/Interfaces.h"

using tolva::uint;

extern "C" {
void* IManageFile_createObject();
int IManageFile_releaseObject(void* object);
bool IManageFile_openBuffer(void* object, const void* data, uint bytes);
bool IManageFile_openFile(void* object, const char* path);
bool IManageFile_getFormat(void* object, tolva::WAVEFORMATEX** format);
bool IManageFile_getDataSize(void* object, uint* bytes);
bool IManageFile_read(void* object, void* destination, uint bytes, uint* delivered);
bool IManageFile_isEof(void* object);
bool IManageFile_isValid(void* object);
bool IManageFile_seek(void* object, uint bytes);
bool IManageFile_getSeek(void* object, uint* bytes);
bool IManageFile_reset(void* object);
bool IManageFile_close(void* object);
}

namespace {
bool Open(void* object, const uint8_t* data, size_t size) {
#ifdef READ_BY_PATH
    static const int fd = memfd_create("reader-fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return false;
    return IManageFile_openFile(object, path.c_str());
#else
    return IManageFile_openBuffer(object, data, static_cast<uint>(size));
#endif
}

// Enough to pass the headers and a few blocks of any format; the rest adds time, not paths.
constexpr uint kMaxDecodedBytes = 1u << 20;

void ReadSome(void* object) {
    std::vector<uint8_t> buffer(4096 + 3);
    uint total = 0;
    for (int reads = 0; reads < 512 && total < kMaxDecodedBytes; ++reads) {
        uint got = 0;
        if (!IManageFile_read(object, buffer.data(), static_cast<uint>(buffer.size()), &got)) break;
        if (got > buffer.size()) __builtin_trap();
        total += got;
        if (got == 0 || IManageFile_isEof(object)) break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    void* object = IManageFile_createObject();
    if (object == nullptr) return 0;
    if (Open(object, data, size)) {
        tolva::WAVEFORMATEX* format = nullptr;
        if (IManageFile_getFormat(object, &format) && format == nullptr) __builtin_trap();
        uint bytes = 0;
        IManageFile_getDataSize(object, &bytes);
        IManageFile_isValid(object);
        ReadSome(object);
        IManageFile_seek(object, bytes / 2);
        uint position = 0;
        IManageFile_getSeek(object, &position);
        ReadSome(object);
        IManageFile_reset(object);
        ReadSome(object);
        IManageFile_close(object);
    }
    IManageFile_releaseObject(object);
    return 0;
}
