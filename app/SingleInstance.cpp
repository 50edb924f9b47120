#include "app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sys/SafeFile.h"
#include "platform/sys/Trace.h"

namespace vtn::app {

namespace {
constexpr char kRaise = 'R';
constexpr char kHandOver = 'H';
constexpr char kDone = 'D';
constexpr char kRefusedAnswer = 'E';
constexpr size_t kMaxRequest = 16;
constexpr int kTimeoutMs = 2000;
// Once the request is sent, the running copy may be busy a while before it has opened the files.
constexpr int kAnswerWaitMs = 20000;
// More waiting clients than this are turned away at once.
constexpr size_t kMaxClients = 16;
// Far above any command line the system passes (ARG_MAX).
constexpr off_t kMaxHandOver = 4 << 20;
const char* const kHandOverName = "tempDat.dat";

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(addr->sun_path)) return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size());
    return true;
}

void SetTimeout(int fd, int option, int ms) {
    const timeval limit{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, option, &limit, sizeof(limit));
}

void SetTimeouts(int fd) {
    SetTimeout(fd, SO_SNDTIMEO, kTimeoutMs);
    SetTimeout(fd, SO_RCVTIMEO, kTimeoutMs);
}

// A connected socket with time-outs on connect, send and receive; -1 with errno otherwise.
int Connect(const std::string& path) {
    sockaddr_un addr;
    if (!FillAddress(path, &addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    SetTimeouts(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// A peer that has gone away must not end the program: no SIGPIPE, never blocking.
void Answer(int fd, char answer) {
    const char line[2] = {answer, '\n'};
    (void)!send(fd, line, sizeof(line), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool PrivateFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}
}  // namespace

InstanceRequest ParseInstanceRequest(std::string_view bytes) {
    const size_t end = bytes.find('\n');
    if (end == std::string_view::npos)
        return bytes.size() >= kMaxRequest ? InstanceRequest::kRefused
                                           : InstanceRequest::kIncomplete;
    if (end != 1 || bytes.size() != 2) return InstanceRequest::kRefused;
    if (bytes[0] == kRaise) return InstanceRequest::kRaise;
    if (bytes[0] == kHandOver) return InstanceRequest::kHandOver;
    return InstanceRequest::kRefused;
}

std::string InstanceFolder() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir != nullptr && *dir != '\0') return dir;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
    const std::string fallback = base + "/vtn-" + std::to_string(getuid());
    mkdir(fallback.c_str(), 0700);
    // Someone else may have made it first: then it is not ours to use.
    if (!PrivateFolder(fallback)) return {};
    return fallback;
}

std::string HandOverFilePath() {
    const std::string folder = InstanceFolder();
    return folder.empty() ? std::string() : folder + "/" + kHandOverName;
}

bool WriteHandOverFile(const std::string& path, std::string_view text) {
    if (path.empty()) return false;
    // A file of an earlier hand-over, or anything planted, goes; O_EXCL never reuses a name.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            unlink(path.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) {
        unlink(path.c_str());
        return false;
    }
    return true;
}

bool ReadHandOverFile(const std::string& path, std::string* text) {
    sys::ReadResult file = sys::ReadFileSafely(
        path, {.maxBytes = static_cast<size_t>(kMaxHandOver), .noFollow = true, .ownerOnly = true});
    if (!file) return false;
    *text = std::move(file.bytes);
    return true;
}

SingleInstance::SingleInstance(std::string name) {
    const std::string folder = InstanceFolder();
    if (folder.empty()) {
        sys::DebugTrace("no private runtime folder: running without single-instance detection\n");
        return;
    }
    m_path = folder + "/" + name + ".sock";
    m_handOverPath = folder + "/" + kHandOverName;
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
        // A socket is there: a live copy answers (or is too busy to); a stale one from a crash
        // refuses and is removed once.
        const int peer = Connect(m_path);
        if (peer >= 0 || errno != ECONNREFUSED) {
            if (peer >= 0) close(peer);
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

// Clients are served side by side, each with its own deadline, so a silent one holds nobody up
// and the close ends the thread at once.
void SingleInstance::Serve() {
    struct Client {
        int fd;
        std::string bytes;
        Clock::time_point deadline;
    };
    std::vector<Client> clients;
    for (;;) {
        std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        auto next = Clock::now() + std::chrono::hours(1);
        for (const Client& c : clients) {
            fds.push_back({c.fd, POLLIN, 0});
            next = std::min(next, c.deadline);
        }
        const int timeout = clients.empty() ? -1 : MsUntil(next);
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) break;
        std::vector<Client> waiting;
        for (size_t i = 0; i < clients.size(); ++i) {
            Client& c = clients[i];
            InstanceRequest request = InstanceRequest::kIncomplete;
            bool finished = false;
            if (fds[i + 2].revents != 0) {
                char chunk[kMaxRequest];
                const ssize_t n = recv(c.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
                if (n > 0) {
                    c.bytes.append(chunk, static_cast<size_t>(n));
                    request = ParseInstanceRequest(c.bytes);
                    finished = request != InstanceRequest::kIncomplete;
                } else {
                    finished = n == 0 || (errno != EAGAIN && errno != EINTR);
                }
            }
            finished = finished || Clock::now() >= c.deadline;
            if (!finished) {
                waiting.push_back(std::move(c));
                continue;
            }
            if (request == InstanceRequest::kRaise || request == InstanceRequest::kHandOver) {
                if (m_handlers.raise) m_handlers.raise();
                if (request == InstanceRequest::kHandOver && m_handlers.handOver)
                    m_handlers.handOver();
                Answer(c.fd, kDone);
            } else if (request == InstanceRequest::kRefused) {
                Answer(c.fd, kRefusedAnswer);
            }
            close(c.fd);
        }
        clients = std::move(waiting);
        if (fds[1].revents != 0) {
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            // Only the same user may raise the window or hand files over.
            if (fd >= 0 && (!SameUser(fd) || clients.size() >= kMaxClients)) {
                close(fd);
            } else if (fd >= 0) {
                clients.push_back({fd, {}, Clock::now() + std::chrono::milliseconds(kTimeoutMs)});
            }
        }
    }
    for (const Client& c : clients) close(c.fd);
}

HandOverResult SingleInstance::HandOver(const std::string& args) {
    const int fd = Connect(m_path);
    if (fd < 0) return HandOverResult::kNotReached;
    char request = kRaise;
    // A failed write of the file sends only the raise.
    if (!args.empty() && WriteHandOverFile(m_handOverPath, args)) request = kHandOver;
    const char line[2] = {request, '\n'};
    if (send(fd, line, sizeof(line), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(line))) {
        close(fd);
        return HandOverResult::kNotReached;
    }
    SetTimeout(fd, SO_RCVTIMEO, kAnswerWaitMs);
    char answer[2] = {};
    const bool done = recv(fd, answer, sizeof(answer), MSG_WAITALL) == 2 && answer[0] == kDone;
    close(fd);
    return done ? HandOverResult::kDone : HandOverResult::kNoAnswer;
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
