/*
 * Handles a power-off request in one of two ways: a recording run appends a line to a file or
 * stderr, any other run starts systemctl and waits for its verdict. Both leave the reason of a
 * failure in g_error, which each request clears first.
 */
#include "platform/power/Power.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vtn::power {

namespace {
std::string g_error;

// An unset variable reads as empty, since a string must not be built from null.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool Record() {
    const std::string path = Env("VTN_POWER_RECORD");
    std::FILE* out = path.empty() ? stderr : std::fopen(path.c_str(), "a");
    if (out == nullptr) {
        g_error = "cannot write the power record " + path;
        return false;
    }
    std::fputs("poweroff\n", out);
    if (out != stderr) std::fclose(out);
    return true;
}
}  // namespace

bool IsRecording() {
    return Env("VTN_POWER") == "record";
}

const std::string& LastError() {
    return g_error;
}

bool PowerOff() {
    g_error.clear();
    if (IsRecording()) return Record();
    // The login manager decides whether this user may power off; no shell is involved.
    static const char* const kCandidates[] = {"/usr/bin/systemctl", "/bin/systemctl"};
    const char* program = nullptr;
    for (const char* c : kCandidates)
        if (access(c, X_OK) == 0) {
            program = c;
            break;
        }
    if (program == nullptr) {
        g_error = "systemctl is not installed";
        return false;
    }
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>("poweroff"), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, hence strerror(rc) and not errno.
    const int rc = posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        g_error = std::string("cannot start systemctl: ") + std::strerror(rc);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait; it is then taken up again until the child is collected.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The exit code means something only after a normal exit, so a child killed by a signal is
    // sorted out first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        g_error = "systemctl poweroff was refused";
        return false;
    }
    return true;
}

}  // namespace vtn::power
