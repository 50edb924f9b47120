/*
 * A one-thread HTTP server: Serve waits on the listening socket and on a wake pipe, and passes
 * each connection to Handle before taking the next. The test's thread sets the answer and reads
 * the last request under m_lock, while the silent flag and the request count are atomic. The
 * destructor writes to the pipe to end the loop, then joins the thread.
 */
#include "platform/net/tests/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace nettest {

LoopbackServer::LoopbackServer() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    // The port was left 0, so the system picks a free one and getsockname reads it back. On a
    // failure m_port stays 0, Ok is false and no thread starts.
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(m_listen, 8) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || pipe(m_wake) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    if (m_thread.joinable()) {
        (void)!write(m_wake[1], "x", 1);
        m_thread.join();
    }
    // Only after the join, because Serve polls these descriptors.
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0) close(fd);
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackServer::Answer(int status, std::string body) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_status = status;
    m_body = std::move(body);
}

std::string LoopbackServer::LastRequest() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_last;
}

void LoopbackServer::Serve() {
    std::vector<int> open;  // connections left unanswered stay open until the end
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents != 0) break;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Handle(fd);
        // Closing would tell the client at once that nothing comes; left open, it has to run into
        // its own time-out.
        if (m_silent)
            open.push_back(fd);
        else
            close(fd);
    }
    for (int fd : open) close(fd);
}

void LoopbackServer::Handle(int fd) {
    std::string request;
    char buffer[4096];
    // The head, then as much body as it announces.
    size_t need = std::string::npos;
    // need stays npos until the blank line is found. With that line at offset 100 and an announced
    // length of 5, it becomes 100 + 4 + 5 = 109.
    while (need == std::string::npos || request.size() < need) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) break;
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
        const size_t head = request.find("\r\n\r\n");
        if (need == std::string::npos && head != std::string::npos) {
            size_t length = 0;
            const size_t at = request.find("Content-Length: ");
            // 16 is the length of "Content-Length: "; a match beyond the head belongs to the body
            // and is ignored.
            if (at != std::string::npos && at < head) length = std::stoul(request.substr(at + 16));
            need = head + 4 + length;
        }
    }
    ++m_requests;
    std::string answer;
    {
        // The answer is built under the lock but sent outside it, so a slow client does not hold
        // up the test's thread.
        std::lock_guard<std::mutex> hold(m_lock);
        m_last = request;
        answer = "HTTP/1.1 " + std::to_string(m_status) + " X\r\nContent-Type: text/html\r\n" +
                 "Content-Length: " + std::to_string(m_body.size()) +
                 "\r\nConnection: close\r\n\r\n" + m_body;
    }
    if (m_silent) return;
    size_t done = 0;
    // One write may take only part of the answer.
    while (done < answer.size()) {
        const ssize_t n = write(fd, answer.data() + done, answer.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

}  // namespace nettest
