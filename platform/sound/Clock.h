#pragma once
// The time that moves sound cursors. The real clock is an absolute-deadline clock: positions are
// computed from the time since a buffer started, so they never drift. Tests install a manual
// clock and move it themselves, so cursor behaviour is exact and faster than real time.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

#include "platform/sys/Event.h"

namespace vtn::sound {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t nowNs() const = 0;
    // Waits until the event is set or `milliseconds` of this clock's time have passed (forever
    // when negative); true when the event was set.
    virtual bool waitFor(sys::Event& event, int milliseconds) = 0;
};

class DeadlineClock final : public Clock {
public:
    int64_t nowNs() const override;
    bool waitFor(sys::Event& event, int milliseconds) override;
};

class ManualClock final : public Clock {
public:
    int64_t nowNs() const override { return m_now.load(); }
    bool waitFor(sys::Event& event, int milliseconds) override;

    void advanceNs(int64_t ns) { m_now.fetch_add(ns); }
    void advanceMs(int64_t ms) { advanceNs(ms * 1000000); }
    // How many timed waits have begun, and how many threads are in one now: a test advances the
    // clock, then waits until a thread has gone back to sleep.
    uint64_t waitsBegun() const { return m_waitsBegun.load(); }
    int sleepers() const { return m_sleepers.load(); }
    // Waits (in real time, bounded) until a timed wait begins after `waitsBefore`.
    bool settle(uint64_t waitsBefore, int realTimeoutMs = 2000) const;
    // Waits (in real time, bounded) until some thread sleeps on this clock and none of the
    // sleepers is due: everything the clock's time allowed so far has been done.
    bool idle(int realTimeoutMs = 2000) const;

private:
    bool sleepersDue() const;

    mutable std::mutex m_mutex;
    std::multiset<int64_t> m_deadlines;
    std::atomic<int64_t> m_now{0};
    std::atomic<uint64_t> m_waitsBegun{0};
    std::atomic<int> m_sleepers{0};
};

// The clock of the sound service; the deadline clock unless a test installed another.
Clock& CurrentClock();
void UseClock(Clock* clock);  // null: back to the deadline clock

// A timed wait on the sound service's clock, as the engines' threads wait.
bool WaitOnClock(sys::Event& event, int milliseconds);

}  // namespace vtn::sound
