/*
 * Runs a tick at a fixed period, either on a thread of its own or, in manual mode, whenever
 * FireManualTimers is called. Both modes share one State per timer; the mode is read when a timer
 * starts, so switching it later leaves running timers as they are. Stop takes the timer off the
 * manual list, clears its running flag and joins the thread before it lets the State go.
 */
#include "platform/midi/PeriodicTimer.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/sys/Thread.h"

namespace vtn::midi {

struct PeriodicTimer::State {
    std::function<void()> tick;
    unsigned periodMs{1};
    std::atomic<bool> running{true};
    std::mutex tickMutex;  // held while a manual tick runs
    vtn::sys::Thread thread;
};

namespace {

constexpr long kNanosPerMs = 1'000'000;
constexpr long kNanosPerSecond = 1'000'000'000;

std::atomic<bool> g_manual{false};
std::mutex g_manualMutex;
std::vector<std::shared_ptr<PeriodicTimer::State>> g_manualTimers;

void AddNanos(timespec& t, long nanos) {
    t.tv_nsec += nanos;
    while (t.tv_nsec >= kNanosPerSecond) {
        t.tv_nsec -= kNanosPerSecond;
        ++t.tv_sec;
    }
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void RunTimer(PeriodicTimer::State* state) {
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long period = static_cast<long>(state->periodMs) * kNanosPerMs;
    while (state->running.load()) {
        AddNanos(deadline, period);
        // A signal can end the sleep early; since the deadline is absolute, sleeping again does
        // not lengthen the wait.
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
        // Stop may have come during the sleep, and no tick may start after that.
        if (!state->running.load()) break;
        state->tick();
        // A tick that overran skips the deadlines it missed instead of firing in a burst.
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // With a 10 ms period, a tick due at 100 that ends at 135 is followed by one at 145, not
        // by those for 110, 120 and 130.
        if (Before(deadline, now)) deadline = now;
    }
}

}  // namespace

TimerCaps TimerDeviceCaps() {
    return TimerCaps{};
}

PeriodicTimer::~PeriodicTimer() {
    Stop();
}

bool PeriodicTimer::Start(unsigned periodMs, std::function<void()> tick) {
    if (m_state || periodMs == 0 || !tick) return false;
    auto state = std::make_shared<State>();
    state->tick = std::move(tick);
    state->periodMs = periodMs;
    if (g_manual.load()) {
        std::lock_guard lock(g_manualMutex);
        g_manualTimers.push_back(state);
    } else {
        // A plain pointer is enough for the thread: Stop joins it before releasing m_state.
        State* raw = state.get();
        if (!state->thread.Start([raw] { RunTimer(raw); }, vtn::sys::ThreadPriority::Highest))
            return false;
    }
    m_state = std::move(state);
    return true;
}

void PeriodicTimer::Stop() {
    if (!m_state) return;
    {
        std::lock_guard lock(g_manualMutex);
        std::erase(g_manualTimers, m_state);
    }
    {
        // FireManualTimers may still hold a copy of this timer. The lock waits out a tick under
        // way, and the cleared flag makes a later one skip it.
        std::lock_guard lock(m_state->tickMutex);
        m_state->running = false;
    }
    m_state->thread.Join();
    m_state.reset();
}

void SetManualTimersForTesting(bool manual) {
    g_manual = manual;
}

int FireManualTimers() {
    // Ticks run from a copy, without the list's lock, so a tick may itself start or stop other
    // timers.
    std::vector<std::shared_ptr<PeriodicTimer::State>> timers;
    {
        std::lock_guard lock(g_manualMutex);
        timers = g_manualTimers;
    }
    int fired = 0;
    for (auto& state : timers) {
        std::lock_guard lock(state->tickMutex);
        if (!state->running.load()) continue;
        state->tick();
        ++fired;
    }
    return fired;
}

}  // namespace vtn::midi
