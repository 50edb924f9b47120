/*
 * Opens a path for reading and, if a size is wanted, measures the open handle itself; when
 * measuring fails, the file is closed and null returned.
 */
#include "tolva/common/SourceFile.h"

#include <sys/stat.h>

#include "platform/sys/SafeFile.h"

namespace tolva {

std::FILE* OpenSourceFile(const char* path, uint64_t* size) {
    if (path == nullptr || *path == '\0') return nullptr;
    std::FILE* file = vtn::sys::OpenFileForReading(path);
    if (file == nullptr || size == nullptr) return file;
    struct stat st {};
    if (::fstat(fileno(file), &st) != 0) {
        std::fclose(file);
        return nullptr;
    }
    *size = static_cast<uint64_t>(st.st_size);
    return file;
}

}  // namespace tolva
