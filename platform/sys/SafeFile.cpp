#include "platform/sys/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <random>
#include <string>

namespace vtn::sys {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A hidden name beside the target; O_EXCL makes a clash fail instead of reusing a file.
int CreateTemporary(const std::string& path, std::string* tempPath) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[20];
        std::snprintf(suffix, sizeof(suffix), ".%012llx",
                      static_cast<unsigned long long>(random() & 0xffffffffffffULL));
        *tempPath = folder + "." + name + suffix + ".tmp";
        const int fd =
            ::open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

constexpr size_t kSuffixDigits = 12;
constexpr std::string_view kTemporaryEnd = ".tmp";
// A write takes moments; a temporary this old was left by a write that was killed.
constexpr time_t kStaleSeconds = 60;

// Whether a name is one CreateTemporary gives: ".NAME.<12 lower-case hex digits>.tmp", of the
// file `target` when that is given, else of any file.
bool IsTemporaryName(std::string_view name, std::string_view target) {
    constexpr size_t kFixed = 2 + kSuffixDigits + kTemporaryEnd.size();
    if (name.size() <= kFixed || !name.starts_with('.') || !name.ends_with(kTemporaryEnd))
        return false;
    const std::string_view own = name.substr(1, name.size() - kFixed);
    if ((!target.empty() && own != target) || name[1 + own.size()] != '.') return false;
    const std::string_view digits = name.substr(2 + own.size(), kSuffixDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes this user's regular files in folder named as temporaries of `target` (of any file when
// empty) that were last changed before `changedBefore`; the number removed.
int RemoveTemporaries(const std::string& folder, std::string_view target, time_t changedBefore) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!IsTemporaryName(name, target)) continue;
        struct stat st {};
        const std::string full = folder + "/" + std::string(name);
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_mtime < changedBefore && ::unlink(full.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

// Removes the temporaries of earlier writes of this file that never reached their rename.
void RemoveStaleTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    (void)RemoveTemporaries(FolderOf(path),
                            slash == std::string::npos ? path : path.substr(slash + 1),
                            std::time(nullptr) - kStaleSeconds);
}

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The descriptor of a regular file at path, opened without blocking (a FIFO would otherwise
// wait for a writer); -1 with the failed step and errno otherwise.
int OpenRegular(const std::string& path, const ReadRules& rules, struct stat* st,
                ReadResult* result) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (rules.noFollow ? O_NOFOLLOW : 0);
    const int fd = path.empty() ? -1 : ::open(path.c_str(), flags);
    if (fd < 0) {
        result->failedStep = "open";
        result->error = path.empty() ? ENOENT : errno;
        return -1;
    }
    if (::fstat(fd, st) != 0) {
        result->failedStep = "open";
        result->error = errno;
    } else if (!S_ISREG(st->st_mode) || (rules.ownerOnly && st->st_uid != ::geteuid())) {
        result->failedStep = "not a regular file";
    } else if (static_cast<unsigned long long>(st->st_size) > rules.maxBytes) {
        result->failedStep = "too large";
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

constexpr int kMaxLinkHops = 40;

// Where the bytes of a write to path go: the file a symbolic link at path names (a chain of
// links followed to its end), else path itself. Empty with errno set for a loop of links.
std::string WriteTarget(const std::string& path) {
    std::string target = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return target;
        link.resize(static_cast<size_t>(n));
        target = link.starts_with('/') ? link : FolderOf(target) + "/" + link;
    }
    errno = ELOOP;
    return {};
}

}  // namespace

std::string ReadResult::Describe() const {
    if (Ok()) return {};
    if (error == 0) return failedStep;
    return failedStep + ": " + std::strerror(error);
}

ReadResult ReadFileSafely(const std::string& path, const ReadRules& rules) {
    ReadResult result;
    struct stat st {};
    const int fd = OpenRegular(path, rules, &st, &result);
    if (fd < 0) return result;
    std::string bytes;
    char chunk[65536];
    // A file larger than memory is a refusal, not an exception.
    try {
        bytes.reserve(static_cast<size_t>(st.st_size));
    } catch (const std::exception&) {
        ::close(fd);
        result.failedStep = "too large";
        return result;
    }
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.failedStep = "read";
            result.error = errno;
            break;
        }
        if (n == 0) break;
        if (rules.progress != nullptr)
            rules.progress->fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
        // The file may grow while it is read.
        if (bytes.size() + static_cast<size_t>(n) > rules.maxBytes) {
            result.failedStep = "too large";
            break;
        }
        try {
            bytes.append(chunk, static_cast<size_t>(n));
        } catch (const std::exception&) {
            result.failedStep = "too large";
            break;
        }
    }
    ::close(fd);
    if (result.Ok()) result.bytes = std::move(bytes);
    return result;
}

std::FILE* OpenFileForReading(const std::string& path, std::string* why) {
    ReadResult result;
    struct stat st {};
    const int fd = OpenRegular(path, {}, &st, &result);
    std::FILE* file = nullptr;
    if (fd >= 0) {
        // Reads of a regular file never block; the flag only guarded the open.
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        file = ::fdopen(fd, "rb");
        if (file == nullptr) {
            result.failedStep = "open";
            result.error = errno;
            ::close(fd);
        }
    }
    if (why != nullptr) *why = result.Describe();
    return file;
}

std::string WriteResult::Describe() const {
    if (Ok()) return {};
    if (error == 0) return failedStep;
    return failedStep + ": " + std::strerror(error);
}

WriteResult WriteFileSafely(const std::string& path, std::string_view bytes) {
    WriteResult result;
    auto fail = [&](const char* step, int error, int fd, const std::string& temp) {
        result.failedStep = step;
        result.error = error;
        if (fd >= 0) ::close(fd);
        if (!temp.empty()) ::unlink(temp.c_str());
        return result;
    };
    if (path.empty()) return fail("create", ENOENT, -1, {});
    // A link the user made stays a link; a FIFO, a device or a folder there is not ours to
    // replace.
    const std::string target = WriteTarget(path);
    if (target.empty()) return fail("create", errno, -1, {});
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return fail("not a regular file", 0, -1, {});

    std::string temp;
    const int fd = CreateTemporary(target, &temp);
    if (fd < 0) return fail("create", errno, -1, {});
    if (exists) (void)::fchmod(fd, old.st_mode & 07777);
    if (!WriteAll(fd, bytes)) return fail("write", errno, fd, temp);
    if (::fsync(fd) != 0) return fail("flush", errno, fd, temp);
    if (::close(fd) != 0) return fail("flush", errno, -1, temp);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail("rename", errno, -1, temp);
    // The rename itself reaches the disk with the folder; a failure here loses nothing.
    const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    RemoveStaleTemporaries(target);
    return result;
}

namespace {
// Far more than any user keeps; a folder holding them all is a fault the caller reports.
constexpr int kBackupNames = 1000;

std::string BackupName(const std::string& path, int n) {
    return path + ".bak" + (n == 0 ? std::string() : "." + std::to_string(n));
}

bool Taken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}
}  // namespace

std::string FreeBackupName(const std::string& path) {
    for (int n = 0; n < kBackupNames; ++n)
        if (!Taken(BackupName(path, n))) return BackupName(path, n);
    return BackupName(path, kBackupNames);
}

std::string MoveToFreeBackupName(const std::string& path, std::string* error) {
    for (int n = 0; n < kBackupNames; ++n) {
        const std::string name = BackupName(path, n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno == EEXIST) continue;
        if (errno == ENOENT) {
            // Nothing at path; a missing folder on the way is an error all the same.
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
        }
        // A file system that cannot refuse to replace: the name is looked at first.
        if (errno == EINVAL || errno == ENOSYS) {
            if (Taken(name)) continue;
            if (std::rename(path.c_str(), name.c_str()) == 0) return name;
            if (errno == ENOENT) return {};
        }
        if (error != nullptr) *error = name + ": " + std::strerror(errno);
        return {};
    }
    if (error != nullptr) *error = "no free name up to " + BackupName(path, kBackupNames - 1);
    return {};
}

std::string CopyToFreeBackupName(const std::string& path, std::string* error) {
    for (int n = 0; n < kBackupNames; ++n) {
        const std::string name = BackupName(path, n);
        if (Taken(name)) continue;
        std::error_code ec;
        std::filesystem::copy_file(path, name, std::filesystem::copy_options::none, ec);
        if (!ec) return name;
        if (ec == std::errc::file_exists) continue;
        if (error != nullptr) *error = name + ": " + ec.message();
        return {};
    }
    if (error != nullptr) *error = "no free name up to " + BackupName(path, kBackupNames - 1);
    return {};
}

int RemoveLeftoverTemporaries(const std::string& folder) {
    return RemoveTemporaries(folder, {}, std::time(nullptr) - kStaleSeconds);
}

}  // namespace vtn::sys
