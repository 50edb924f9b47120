#pragma once
// Writes a whole file so that a crash, a kill or a full disk leaves either the old content or
// the new one, never an empty or cut file: the bytes go to a temporary file in the same folder,
// are flushed to the disk and then renamed over the old file.
//
// Reads every file the program reads: a regular file only, opened without blocking, so that a
// folder, a FIFO or a device where a file is expected is a refusal the caller can report, never
// a hang or an exception.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace vtn::sys {

struct WriteResult {
    // Empty when the file was replaced; else the step that failed ("not a regular file",
    // "create", "write", "flush", "rename") and the system's error number (0 when it gave none).
    // The old file is then unchanged.
    std::string failedStep;
    int error{0};

    bool Ok() const { return failedStep.empty(); }
    explicit operator bool() const { return Ok(); }
    // "write: No space left on device"; empty on success.
    std::string Describe() const;
};

// Replaces (or creates) the file at path with exactly these bytes. A new file gets the mode
// 0666 less the umask; an existing file keeps its mode. A symbolic link at path stays and the
// file it names is replaced; anything else that is not a regular file (a FIFO, a device, a
// folder) is left alone, a failure at the step "not a regular file".
WriteResult WriteFileSafely(const std::string& path, std::string_view bytes);

// Removes what writes killed in an earlier run left in folder: this user's regular files named
// as the temporaries above (".NAME.<12 hex digits>.tmp") and unchanged for long enough that no
// write can still be going on (another process may be writing into the folder); the number
// removed.
int RemoveLeftoverTemporaries(const std::string& folder);

// Where a file that could not be read is kept for the user: the first of NAME.bak, NAME.bak.1,
// NAME.bak.2, ... with nothing there (a file, a folder or a link kept before is never replaced).
std::string FreeBackupName(const std::string& path);
// Moves what is at path to the first free of those names; the name it went to. Empty when
// nothing was at path, or with the reason in `error` when it could not be moved. A name taken
// meanwhile (another copy of the program) is passed over, never replaced.
std::string MoveToFreeBackupName(const std::string& path, std::string* error);
// Copies the file at path to the first free of those names, the file itself left as it is; the
// name of the copy, or empty with the reason in `error`.
std::string CopyToFreeBackupName(const std::string& path, std::string* error);

struct ReadResult {
    std::string bytes;
    // Empty when the whole file was read; else the step that failed ("open", "not a regular
    // file", "too large", "read") and the system's error number (0 when it gave none).
    std::string failedStep;
    int error{0};

    bool Ok() const { return failedStep.empty(); }
    explicit operator bool() const { return Ok(); }
    // "open: No such file or directory", "not a regular file"; empty on success.
    std::string Describe() const;
};

struct ReadRules {
    size_t maxBytes{std::numeric_limits<size_t>::max()};
    bool noFollow{false};   // a symbolic link at the path is refused
    bool ownerOnly{false};  // only a file of this user is read
    // Counted up by the bytes of each piece as it comes in, for whoever judges a slow read.
    std::atomic<std::uint64_t>* progress{nullptr};
};

// The whole content of the regular file at path.
ReadResult ReadFileSafely(const std::string& path, const ReadRules& rules = {});

// For readers that seek through a file (packages, songs): the regular file at path opened for
// reading in binary mode, or null with the reason in `why` (as ReadResult::Describe gives it).
std::FILE* OpenFileForReading(const std::string& path, std::string* why = nullptr);

// A file closed when its owner goes.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace vtn::sys
