#include "app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/sys/Trace.h"

namespace vtn::app {

namespace {
constexpr char kRaise = 'R';
constexpr char kHandOver = 'H';
constexpr char kDone = 'D';
constexpr char kRefusedAnswer = 'E';
constexpr char kClosingAnswer = 'C';
// The longest request line; the hand-over's text follows it.
constexpr size_t kMaxRequest = 16;
constexpr int kTimeoutMs = 2000;
// Once the request is sent, the running copy may be busy a while before it has opened the files.
constexpr int kAnswerWaitMs = 20000;
// How often a later start looks again whether a closing copy has gone.
constexpr int kGoneRetryMs = 50;
// More waiting clients than this are turned away at once.
constexpr size_t kMaxClients = 16;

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

// Sends all bytes by `end`; false when the peer went away or did not take them in time.
bool SendAll(int fd, std::string_view bytes, Clock::time_point end) {
    size_t done = 0;
    while (done < bytes.size()) {
        SetTimeout(fd, SO_SNDTIMEO, std::max(1, MsUntil(end)));
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The length of a hand-over's text: 1 to 7 digits without a leading zero.
bool ParseLength(std::string_view digits, size_t* length) {
    if (digits.empty() || digits.size() > 7 || digits[0] == '0') return false;
    size_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    *length = value;
    return value <= kMaxHandOverText;
}

bool PrivateFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}
}  // namespace

InstanceRequest ParseInstanceRequest(std::string_view bytes, std::string* text) {
    const size_t end = bytes.substr(0, kMaxRequest).find('\n');
    if (end == std::string_view::npos)
        return bytes.size() >= kMaxRequest ? InstanceRequest::kRefused
                                           : InstanceRequest::kIncomplete;
    if (end == 1 && bytes[0] == kRaise)
        return bytes.size() == 2 ? InstanceRequest::kRaise : InstanceRequest::kRefused;
    size_t length = 0;
    if (bytes[0] != kHandOver || !ParseLength(bytes.substr(1, end - 1), &length))
        return InstanceRequest::kRefused;
    const size_t whole = end + 1 + length;
    if (bytes.size() < whole) return InstanceRequest::kIncomplete;
    if (bytes.size() > whole) return InstanceRequest::kRefused;
    if (text != nullptr) text->assign(bytes.substr(end + 1));
    return InstanceRequest::kHandOver;
}

std::string InstanceRequestBytes(std::string_view args) {
    if (args.empty()) return {kRaise, '\n'};
    std::string bytes = kHandOver + std::to_string(args.size()) + '\n';
    bytes.append(args);
    return bytes;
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

SingleInstance::SingleInstance(std::string name) {
    const std::string folder = InstanceFolder();
    if (folder.empty()) {
        sys::DebugTrace("no private runtime folder: running without single-instance detection\n");
        return;
    }
    m_path = folder + "/" + name + ".sock";
}

SingleInstance::~SingleInstance() {
    // The name goes first: a start that comes now finds no copy and claims, and every client
    // that reached the socket before is in its queue, which the thread's last pass answers. A
    // client connected after that pass would be reset by the close and lose its request.
    if (m_listen >= 0) unlink(m_path.c_str());
    if (m_thread.joinable()) {
        const char c = 0;
        (void)!write(m_wake[1], &c, 1);
        m_thread.join();
    }
    if (m_listen >= 0) close(m_listen);
    for (int fd : m_wake)
        if (fd >= 0) close(fd);
}

bool SingleInstance::Claim() {
    sockaddr_un addr;
    if (!FillAddress(m_path, &addr)) return true;  // no socket possible: run alone
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return true;
        int rc;
        {
            // The umask is the process's: two threads binding at once would leave it at 0077.
            static std::mutex umaskLock;
            const std::lock_guard<std::mutex> hold(umaskLock);
            const mode_t old = umask(0077);
            rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
            umask(old);
        }
        if (rc == 0 && listen(fd, 8) == 0) {
            m_listen = fd;
            return true;
        }
        const int error = errno;
        close(fd);
        if (error != EADDRINUSE) return true;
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

// Clients are read side by side, each with its own deadline, so a silent one holds nobody up
// and the close ends the thread at once. Complete requests are carried out one at a time, in the
// order their clients were accepted; a client's deadline counts from its last bytes, so time spent
// on another's request never drops it.
void SingleInstance::Serve() {
    struct Client {
        int fd;
        std::string bytes;
        Clock::time_point deadline;
    };
    // Reads what the client has sent; false once it has closed its end or failed.
    const auto receive = [](Client& c, Clock::time_point now) {
        char chunk[64 * 1024];
        for (;;) {
            const ssize_t n = recv(c.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
            if (n > 0) {
                c.bytes.append(chunk, static_cast<size_t>(n));
                c.deadline = now + std::chrono::milliseconds(kTimeoutMs);
                if (ParseInstanceRequest(c.bytes) == InstanceRequest::kRefused) return true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return n < 0 && errno == EAGAIN;
        }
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
        const auto now = Clock::now();
        std::vector<Client> waiting;
        for (size_t i = 0; i < clients.size(); ++i) {
            Client& c = clients[i];
            const bool connected = fds[i + 2].revents == 0 || receive(c, now);
            std::string text;
            const InstanceRequest request = ParseInstanceRequest(c.bytes, &text);
            if (request == InstanceRequest::kIncomplete && connected && now < c.deadline) {
                waiting.push_back(std::move(c));
                continue;
            }
            const auto closing = [this] { return m_handlers.closing && m_handlers.closing(); };
            const bool asked =
                request == InstanceRequest::kRaise || request == InstanceRequest::kHandOver;
            if (asked && closing()) {
                Answer(c.fd, kClosingAnswer);
            } else if (asked) {
                if (m_handlers.raise) m_handlers.raise();
                bool taken = true;
                if (request == InstanceRequest::kHandOver)
                    taken = m_handlers.handOver && m_handlers.handOver(text);
                // A close that began while the text waited is why it was not read.
                Answer(c.fd, taken ? kDone : closing() ? kClosingAnswer : kRefusedAnswer);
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
    // This copy goes away: a request it did not carry out is told so, and so is one still
    // waiting to be accepted, so that its start can run in this copy's place.
    for (const Client& c : clients) {
        Answer(c.fd, kClosingAnswer);
        close(c.fd);
    }
    for (pollfd waiting{m_listen, POLLIN, 0}; poll(&waiting, 1, 0) > 0 && waiting.revents != 0;) {
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        Answer(fd, kClosingAnswer);
        close(fd);
    }
}

HandOverResult SingleInstance::HandOver(const std::string& args) {
    const int fd = Connect(m_path);
    // Refused or no socket at all: the copy that held it has gone.
    if (fd < 0)
        return errno == ECONNREFUSED || errno == ENOENT ? HandOverResult::kGone
                                                        : HandOverResult::kNotReached;
    // A text the first copy would refuse only raises it.
    const bool tooLong = args.size() > kMaxHandOverText;
    // A busy first copy takes a long text slowly: sending and answering share the answer's time.
    const auto end = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    if (!SendAll(fd, InstanceRequestBytes(tooLong ? std::string_view() : args), end)) {
        // Closed before the whole request was read: the copy went away without taking it.
        const bool gone = errno == ECONNRESET || errno == EPIPE;
        close(fd);
        return gone ? HandOverResult::kGone : HandOverResult::kNotReached;
    }
    SetTimeout(fd, SO_RCVTIMEO, std::max(1, MsUntil(end)));
    char answer[2] = {};
    const ssize_t got = recv(fd, answer, sizeof(answer), MSG_WAITALL);
    close(fd);
    if (got != 2) return HandOverResult::kNoAnswer;
    if (answer[0] == kClosingAnswer) return HandOverResult::kGone;
    return answer[0] == kDone && !tooLong ? HandOverResult::kDone : HandOverResult::kNotTaken;
}

bool SingleInstance::ClaimOrHandOver(const std::string& args, HandOverResult* handed,
                                     const std::function<bool()>& stop) {
    const auto end = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    for (;;) {
        if (Claim()) return true;
        *handed = HandOver(args);
        if (*handed != HandOverResult::kGone || Clock::now() >= end || (stop && stop()))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kGoneRetryMs));
    }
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
