/*
 * Measures how quickly the client behind an X window answers _NET_WM_PING, and offers a bare
 * window that answers such pings. Both public classes pass their calls to an Impl built on
 * DisplayThread, which holds a connection and a thread running the Impl's event loop. Pinger's
 * loop sends numbered pings and matches the answers that arrive at the root window, while its
 * callers read the results under a mutex. TrivialWindow's loop sends each ping it gets back to the
 * root. Each Impl starts its thread last in its constructor and joins it first in its destructor.
 */
#include "tests/e2e/WindowPing.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "tests/e2e/Desktop.h"

// Last: Xlib's macros (None, Bool, Status) would break what follows them.
#include <X11/Xlib.h>

namespace vtn::e2e {

namespace {

constexpr int kPingEveryMs = 50;

// A connection of its own to the display, read by a thread of its own as a toolkit's is.
class DisplayThread {
public:
    bool Ok() const { return m_display != nullptr; }

protected:
    explicit DisplayThread(const std::string& display) {
        m_display = XOpenDisplay(display.c_str());
        if (m_display == nullptr) return;
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
    }
    // Runs after the derived destructor has joined the thread, so the connection is no longer
    // being read when it closes.
    virtual ~DisplayThread() {
        if (m_display != nullptr) XCloseDisplay(m_display);
    }
    virtual void Run() = 0;
    // Must be called from the derived constructor, as Run is still pure virtual in the base's.
    // From here on only the thread uses m_display, until StopThread has joined it.
    void StartThread() {
        XFlush(m_display);
        m_thread = std::thread([this] { Run(); });
    }
    // Before the derived object goes, which the thread reads.
    void StopThread() {
        // Run looks at m_stop once a round and its poll waits 5 ms at most, so the join is short.
        // Without a display no thread was started and joinable is false.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

    Display* m_display{};
    Atom m_protocols{}, m_ping{};
    std::atomic<bool> m_stop{false};

private:
    std::thread m_thread;
};

}  // namespace

class Pinger::Impl : public DisplayThread {
public:
    Impl(const std::string& display, unsigned long window)
        : DisplayThread(display), m_window(window) {
        if (m_display == nullptr) return;
        // A ping that crosses the window's going is no fault of the test's.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        // The answer goes to the root window, to those who watch it (the toolkit's answer is sent
        // to the root's structure watchers, a window manager's to its children's).
        XSelectInput(m_display, DefaultRootWindow(m_display),
                     StructureNotifyMask | SubstructureNotifyMask);
        StartThread();
    }
    ~Impl() override { StopThread(); }
    int Answered() {
        std::lock_guard lock(m_mutex);
        return m_answered;
    }
    // Counts the oldest unanswered ping too, so a hung client shows before it answers: with a
    // worst answer of 12 ms and a ping open for 300 ms the result is 300. Once the window has
    // gone, the open ping stops ageing at that moment.
    double WorstMs() {
        std::lock_guard lock(m_mutex);
        double worst = m_worst;
        const double until = m_goneMs > 0 ? m_goneMs : NowMs();
        if (!m_sent.empty()) worst = std::max(worst, until - m_sent.begin()->second);
        return worst;
    }
    bool Gone() { return GoneMs() > 0; }
    double GoneMs() {
        std::lock_guard lock(m_mutex);
        return m_goneMs;
    }
    // Clears only the worst finished answer. Pings still open stay in m_sent and go on counting in
    // WorstMs, and Answered keeps its total.
    void Reset() {
        std::lock_guard lock(m_mutex);
        m_worst = 0;
    }

private:
    void Run() override {
        double next = NowMs();
        long sequence = 1;
        while (!m_stop) {
            if (NowMs() >= next && !Gone()) {
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = m_window;
                e.xclient.message_type = m_protocols;
                e.xclient.format = 32;
                e.xclient.data.l[0] = static_cast<long>(m_ping);
                e.xclient.data.l[1] = sequence;
                e.xclient.data.l[2] = static_cast<long>(m_window);
                {
                    std::lock_guard lock(m_mutex);
                    // The time is taken before the send, so the result covers the whole way there
                    // and back.
                    m_sent[sequence++] = NowMs();
                }
                // With an empty event mask the X server delivers the event to the client that
                // created the window, whatever events that client has selected.
                XSendEvent(m_display, m_window, False, NoEventMask, &e);
                XFlush(m_display);
                // Steps from the planned time, not from now, so delays do not add up: after a
                // stall of 200 ms the missed pings follow in quick succession.
                next += kPingEveryMs;
            }
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&fd, 1, 5);
            while (XPending(m_display) > 0) {
                XEvent e;
                XNextEvent(m_display, &e);
                if ((e.type == UnmapNotify && e.xunmap.window == m_window) ||
                    (e.type == DestroyNotify && e.xdestroywindow.window == m_window)) {
                    std::lock_guard lock(m_mutex);
                    // An unmap is often followed by a destroy; the first of them sets the time,
                    // and no more pings are sent after it.
                    if (m_goneMs == 0) m_goneMs = NowMs();
                    continue;
                }
                if (e.type != ClientMessage || e.xclient.message_type != m_protocols ||
                    static_cast<Atom>(e.xclient.data.l[0]) != m_ping ||
                    static_cast<unsigned long>(e.xclient.data.l[2]) != m_window)
                    continue;
                std::lock_guard lock(m_mutex);
                // The sequence number comes back unchanged in the answer and finds the time its
                // ping was sent.
                const auto sent = m_sent.find(e.xclient.data.l[1]);
                if (sent == m_sent.end()) continue;  // another's ping
                m_worst = std::max(m_worst, NowMs() - sent->second);
                m_sent.erase(sent);
                ++m_answered;
            }
        }
    }

    unsigned long m_window;
    std::mutex m_mutex;
    // Sequence number to sending time in ms, open pings only. Numbers only grow, so begin() is the
    // oldest.
    std::map<long, double> m_sent;
    double m_worst{};
    int m_answered{};
    double m_goneMs{};  // when the window went away
};

class TrivialWindow::Impl : public DisplayThread {
public:
    explicit Impl(const std::string& display) : DisplayThread(display) {
        if (m_display == nullptr) return;
        // Never mapped, so it does not appear on the screen; client messages reach it all the
        // same.
        m_window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
        XSetWMProtocols(m_display, m_window, &m_ping, 1);
        StartThread();
    }
    ~Impl() override { StopThread(); }
    unsigned long Id() const { return m_window; }

private:
    void Run() override {
        while (!m_stop) {
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&fd, 1, 5);
            while (XPending(m_display) > 0) {
                XEvent e;
                XNextEvent(m_display, &e);
                if (e.type != ClientMessage || e.xclient.message_type != m_protocols ||
                    static_cast<Atom>(e.xclient.data.l[0]) != m_ping)
                    continue;
                const ::Window root = DefaultRootWindow(m_display);
                // The ping protocol wants the same message back with only the window changed to
                // the root. The data stays as it is, since Pinger checks the sequence number and
                // the window in it.
                e.xclient.window = root;
                XSendEvent(m_display, root, False,
                           SubstructureNotifyMask | SubstructureRedirectMask, &e);
                XFlush(m_display);
            }
        }
    }

    ::Window m_window{};
};

Pinger::Pinger(const std::string& display, unsigned long window)
    : m_impl(std::make_unique<Impl>(display, window)) {}
// Defined here, where Impl is complete, as unique_ptr needs the whole type to delete it.
Pinger::~Pinger() = default;
bool Pinger::Ok() const {
    return m_impl->Ok();
}
int Pinger::Answered() {
    return m_impl->Answered();
}
double Pinger::WorstMs() {
    return m_impl->WorstMs();
}
bool Pinger::Gone() {
    return m_impl->Gone();
}
double Pinger::GoneMs() {
    return m_impl->GoneMs();
}
void Pinger::Reset() {
    m_impl->Reset();
}

TrivialWindow::TrivialWindow(const std::string& display)
    : m_impl(std::make_unique<Impl>(display)) {}
TrivialWindow::~TrivialWindow() = default;
bool TrivialWindow::Ok() const {
    return m_impl->Ok();
}
unsigned long TrivialWindow::Id() const {
    return m_impl->Id();
}

}  // namespace vtn::e2e
