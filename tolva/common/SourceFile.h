#pragma once
// How a file reader opens the song its openFile names.
#include <cstdint>
#include <cstdio>

namespace tolva {

// The regular file at path opened for reading, or null for a missing path and for anything but
// a regular file; its length in `size` when asked.
std::FILE* OpenSourceFile(const char* path, uint64_t* size = nullptr);

}  // namespace tolva
