#pragma once
// Writes a whole file so that a crash, a kill or a full disk leaves either the old content or
// the new one, never an empty or cut file: the bytes go to a temporary file in the same folder,
// are flushed to the disk and then renamed over the old file.
#include <string>
#include <string_view>

namespace vtn::sys {

struct WriteResult {
    // Empty when the file was replaced; else the step that failed ("create", "write", "flush",
    // "rename") and the system's error number. The old file is then unchanged.
    std::string failedStep;
    int error{0};

    bool Ok() const { return failedStep.empty(); }
    explicit operator bool() const { return Ok(); }
    // "write: No space left on device"; empty on success.
    std::string Describe() const;
};

// Replaces (or creates) the file at path with exactly these bytes. A new file gets the mode
// 0666 less the umask; an existing file keeps its mode.
WriteResult WriteFileSafely(const std::string& path, std::string_view bytes);

}  // namespace vtn::sys
