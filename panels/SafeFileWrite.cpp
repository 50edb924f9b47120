/*
 * Writes the bytes to a temporary file beside the target, flushes and closes it, then renames it
 * over the target. The rename comes last, so a failure in an earlier step leaves the target
 * untouched.
 */
#include "panels/SafeFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vtn::panels {

bool WriteFileSafely(const std::string& path, const std::string& bytes, std::string* error) {
    // Reads errno for the cause, so the failing call's value must still be in it.
    const auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = what + ": " + std::strerror(errno);
        return false;
    };
    // mkstemp fills in the X's in place, so it needs a writable buffer ending in a null.
    std::vector<char> name(path.begin(), path.end());
    const std::string suffix = ".XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return fail("cannot create a temporary file beside " + path);
    const std::string temp(name.data());
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // close and unlink can change errno, so the cause of the failed write is kept over
            // them.
            const int saved = errno;
            close(fd);
            unlink(temp.c_str());
            errno = saved;
            return fail("cannot write " + temp);
        }
        // A write may take only part of the bytes; the next round goes on from there.
        done += static_cast<size_t>(n);
    }
    // The settings files are read by others too: keep them readable like a plain new file.
    const mode_t mask = umask(0);
    umask(mask);
    // mkstemp makes the file for its owner only; a mask of 022 gives 0644 here.
    fchmod(fd, 0666 & ~mask);
    if (fsync(fd) != 0 || close(fd) != 0) {
        const int saved = errno;
        unlink(temp.c_str());
        errno = saved;
        return fail("cannot flush " + temp);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        unlink(temp.c_str());
        errno = saved;
        return fail("cannot replace " + path);
    }
    return true;
}

}  // namespace vtn::panels
