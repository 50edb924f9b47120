#pragma once
// A small HTTP server on 127.0.0.1 for tests: answers every request with one status and body,
// or never answers at all. Counts the requests and keeps the last request's head.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace nettest {

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    bool Ok() const { return m_port != 0; }
    std::string Url(const std::string& path) const;

    void Answer(int status, std::string body);
    // Takes requests but never sends anything back.
    void Silent() { m_silent = true; }
    int Requests() const { return m_requests.load(); }
    std::string LastRequest();

private:
    void Serve();
    void Handle(int fd);

    int m_listen{-1};
    int m_wake[2]{-1, -1};
    int m_port{};
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_requests{0};
    std::mutex m_lock;
    int m_status{200};
    std::string m_body;
    std::string m_last;
    std::thread m_thread;
};

}  // namespace nettest
