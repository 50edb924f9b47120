/*
 * Lets sound code wait on an event by a replaceable clock. WaitOnClock goes to the current clock:
 * DeadlineClock waits in real time, while ManualClock compares its own time with a deadline. Each
 * timed manual wait registers itself, so that settle and idle can tell another thread when waiters
 * have gone to sleep or still have to wake.
 */
#include "platform/sound/Clock.h"

#include <chrono>
#include <thread>

namespace vtn::sound {

int64_t DeadlineClock::nowNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool DeadlineClock::waitFor(sys::Event& event, int milliseconds) {
    return event.Wait(milliseconds < 0 ? sys::kInfinite : milliseconds) ==
           sys::WaitResult::Signaled;
}

bool ManualClock::waitFor(sys::Event& event, int milliseconds) {
    if (milliseconds < 0) return event.Wait() == sys::WaitResult::Signaled;
    const int64_t deadline = nowNs() + int64_t{milliseconds} * 1000000;
    std::multiset<int64_t>::iterator entry;
    {
        std::lock_guard lock(m_mutex);
        // Two waits may share a deadline; the iterator lets each remove just its own entry.
        entry = m_deadlines.insert(deadline);
        ++m_sleepers;
        ++m_waitsBegun;
    }
    bool signalled = false;
    for (;;) {
        // Looked at before the deadline, so an event set at the last moment still counts as
        // signalled.
        if (event.IsSet()) {
            signalled = true;
            break;
        }
        if (nowNs() >= deadline) break;
        event.Wait(1);
    }
    {
        std::lock_guard lock(m_mutex);
        m_deadlines.erase(entry);
        --m_sleepers;
    }
    return signalled;
}

bool ManualClock::settle(uint64_t waitsBefore, int realTimeoutMs) const {
    // Four rounds of 250 microseconds make one real millisecond.
    for (int i = 0; i < realTimeoutMs * 4; ++i) {
        if (m_waitsBegun.load() > waitsBefore && m_sleepers.load() > 0) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return false;
}

bool ManualClock::sleepersDue() const {
    std::lock_guard lock(m_mutex);
    // With nobody asleep this is true as well, so idle needs a waiter whose deadline lies ahead.
    return m_deadlines.empty() || *m_deadlines.begin() <= nowNs();
}

bool ManualClock::idle(int realTimeoutMs) const {
    for (int i = 0; i < realTimeoutMs * 4; ++i) {
        if (!sleepersDue()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return false;
}

namespace {
DeadlineClock g_deadlineClock;
std::atomic<Clock*> g_clock{&g_deadlineClock};
}  // namespace

Clock& CurrentClock() {
    return *g_clock.load();
}

// Null brings back the real clock. Only the pointer is kept, so a clock must outlive its use here.
void UseClock(Clock* clock) {
    g_clock.store(clock ? clock : &g_deadlineClock);
}

bool WaitOnClock(sys::Event& event, int milliseconds) {
    return CurrentClock().waitFor(event, milliseconds);
}

}  // namespace vtn::sound
