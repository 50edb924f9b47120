/*
 * Simulates input ports inside the process: each open port has a queue and a thread that hands
 * queued messages to the port's sink in order. A registry under one mutex maps port numbers to
 * open connections, so the static calls can reach a connection that its opener owns. Send and
 * Flush hold that mutex while they use the connection, and its destructor must take the same mutex
 * to unregister before anything is torn down. Locks are taken registry first, then connection.
 */
#include "platform/midi/FakeMidiIn.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace vtn::midi {

namespace {

// One open fake port: a queue and the thread that delivers from it.
class FakeConnection;

struct Registry {
    std::mutex mutex;
    std::vector<std::string> names{FakeMidiIn::kDefaultPortName};
    // Not owning: Open adds the entry and the connection's destructor removes it, so a pointer
    // found here under the mutex is still alive.
    std::map<unsigned, FakeConnection*> open;
};

Registry& registry() {
    static Registry r;
    return r;
}

class FakeConnection : public InputConnection {
public:
    FakeConnection(unsigned port, std::shared_ptr<InputSink> sink)
        : m_port(port), m_sink(std::move(sink)), m_thread([this] { Run(); }) {}

    // Unregisters first, so no new Send or Flush can find the connection, then stops the thread.
    // Messages still queued are dropped, while one being delivered is finished before join
    // returns. It must not run on the delivery thread, which would be joining itself.
    ~FakeConnection() override {
        {
            std::lock_guard lock(registry().mutex);
            registry().open.erase(m_port);
        }
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

    void Push(uint32_t message) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(message);
        }
        m_cv.notify_all();
    }

    bool Flush(int timeoutMs) {
        std::unique_lock lock(m_mutex);
        // An empty queue is not enough: with one message sent, Run pops it before delivering, so
        // the queue is empty while the sink is still working. m_busy covers that gap.
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return m_queue.empty() && !m_busy; });
    }

private:
    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_quit) return;
            const uint32_t message = m_queue.front();
            m_queue.pop_front();
            m_busy = true;
            // Delivered unlocked, so Push can go on queueing while the handler runs.
            lock.unlock();
            m_sink->Deliver(message);
            lock.lock();
            m_busy = false;
            m_cv.notify_all();
        }
    }

    unsigned m_port;
    std::shared_ptr<InputSink> m_sink;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<uint32_t> m_queue;
    bool m_busy{false};
    bool m_quit{false};
    std::thread m_thread;  // last: starts once the members above exist
};

}  // namespace

std::vector<std::string> FakeMidiIn::PortNames() {
    std::lock_guard lock(registry().mutex);
    return registry().names;
}

// Connections already open are untouched and stay reachable by number, even past the end of the
// new list.
void FakeMidiIn::SetPortNames(std::vector<std::string> names) {
    std::lock_guard lock(registry().mutex);
    registry().names = std::move(names);
}

bool FakeMidiIn::Send(unsigned port, uint32_t message) {
    std::lock_guard lock(registry().mutex);
    auto it = registry().open.find(port);
    if (it == registry().open.end()) return false;
    it->second->Push(message);
    return true;
}

bool FakeMidiIn::Flush(unsigned port, int timeoutMs) {
    // Holding the registry lock keeps the connection alive; deliveries never take it.
    std::lock_guard lock(registry().mutex);
    auto it = registry().open.find(port);
    if (it == registry().open.end()) return false;
    return it->second->Flush(timeoutMs);
}

bool FakeMidiIn::IsOpen(unsigned port) {
    std::lock_guard lock(registry().mutex);
    return registry().open.count(port) != 0;
}

std::unique_ptr<InputConnection> FakeMidiIn::Open(unsigned port, std::shared_ptr<InputSink> sink,
                                                  std::string* error) {
    std::lock_guard lock(registry().mutex);
    // With the one default name, port 0 opens and port 1 is refused.
    if (port >= registry().names.size()) {
        *error = "no MIDI input port " + std::to_string(port);
        return nullptr;
    }
    if (registry().open.count(port)) {
        *error = "MIDI input port " + std::to_string(port) + " is already open";
        return nullptr;
    }
    auto connection = std::make_unique<FakeConnection>(port, std::move(sink));
    registry().open[port] = connection.get();
    return connection;
}

}  // namespace vtn::midi
