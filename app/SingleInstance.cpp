#include "app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vtn::app {

namespace {
constexpr char kRaise = 'R';
constexpr char kHandOver = 'H';
constexpr char kDone = 'D';

std::string RuntimeFolder() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir != nullptr && *dir != '\0') return dir;
    // Without a runtime folder a private one under /tmp stands in for it.
    std::string fallback = "/tmp/vtn-" + std::to_string(getuid());
    mkdir(fallback.c_str(), 0700);
    return fallback;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr->sun_path)) return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size());
    return true;
}

int Connect(const std::string& path) {
    sockaddr_un addr;
    if (!FillAddress(path, &addr)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool WriteAll(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}
}  // namespace

SingleInstance::SingleInstance(std::string name) {
    m_path = RuntimeFolder() + "/" + name + ".sock";
}

SingleInstance::~SingleInstance() {
    if (m_thread.joinable()) {
        const char c = 0;
        (void)!write(m_wake[1], &c, 1);
        m_thread.join();
    }
    if (m_listen >= 0) {
        close(m_listen);
        unlink(m_path.c_str());
    }
    for (int fd : m_wake)
        if (fd >= 0) close(fd);
}

bool SingleInstance::Claim() {
    sockaddr_un addr;
    if (!FillAddress(m_path, &addr)) return true;  // no socket possible: run alone
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return true;
        const mode_t old = umask(0077);
        const int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        umask(old);
        if (rc == 0 && listen(fd, 8) == 0) {
            m_listen = fd;
            return true;
        }
        close(fd);
        if (errno != EADDRINUSE) return true;
        // A socket is there: a live copy answers; a stale one from a crash is removed once.
        const int peer = Connect(m_path);
        if (peer >= 0) {
            close(peer);
            return false;
        }
        unlink(m_path.c_str());
    }
    return false;
}

void SingleInstance::Listen(Handlers handlers) {
    if (m_listen < 0 || m_thread.joinable()) return;
    m_handlers = std::move(handlers);
    if (pipe2(m_wake, O_CLOEXEC) != 0) return;
    m_thread = std::thread([this] { Serve(); });
}

void SingleInstance::Serve() {
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        char request = 0;
        // Only the same user may raise the window or hand files over.
        if (SameUser(fd) && read(fd, &request, 1) == 1) {
            if (m_handlers.raise) m_handlers.raise();
            if (request == kHandOver && m_handlers.handOver) m_handlers.handOver();
            (void)!write(fd, &kDone, 1);
        }
        close(fd);
    }
}

bool SingleInstance::HandOver(const std::string& args, const std::string& handOverPath) {
    const int fd = Connect(m_path);
    if (fd < 0) return false;
    char request = kRaise;
    // A failed write of the file sends only the raise.
    if (!args.empty() && WriteAll(handOverPath, args)) request = kHandOver;
    bool ok = write(fd, &request, 1) == 1;
    char answer = 0;
    ok = ok && read(fd, &answer, 1) == 1 && answer == kDone;
    close(fd);
    return ok;
}

std::string CommandLineText(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        // Every argument is quoted: the running copy finds paths only between quotes.
        text += '"' + std::string(argv[i]) + '"';
    }
    return text;
}

}  // namespace vtn::app
