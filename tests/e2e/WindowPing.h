#pragma once
// Whether a window keeps answering: the window manager's ping (_NET_WM_PING), which the window's
// own thread answers, sent every 50 ms from a connection of the test's own; and a trivial window
// that answers from a thread of its own, how long an answer takes on this display and machine
// when nothing holds the window.
#include <memory>
#include <string>

namespace vtn::e2e {

class Pinger {
public:
    Pinger(const std::string& display, unsigned long window);
    ~Pinger();
    Pinger(const Pinger&) = delete;
    Pinger& operator=(const Pinger&) = delete;

    bool Ok() const;
    int Answered();
    // The longest a ping waited for its answer, or has waited unanswered so far; pings left
    // unanswered count until the window went away.
    double WorstMs();
    bool Gone();
    double GoneMs();  // when the window went away, 0 while it is there
    void Reset();     // the longest answer forgotten

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// Unmapped, never drawn.
class TrivialWindow {
public:
    explicit TrivialWindow(const std::string& display);
    ~TrivialWindow();
    TrivialWindow(const TrivialWindow&) = delete;
    TrivialWindow& operator=(const TrivialWindow&) = delete;

    bool Ok() const;
    unsigned long Id() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vtn::e2e
