/*
 * Implements events, each on its own mutex and condition variable. Set raises the state under the
 * event's lock and wakes both the threads blocked in Wait and the waiter records that WaitAny has
 * attached. A wake is only a hint: the woken thread goes back to TryConsumeLocked to claim the
 * state. A pump installed for a thread cuts its waits into short slices with a pump call before
 * each.
 */
#include "platform/sys/Event.h"

#include <algorithm>
#include <thread>

namespace vtn::sys {

namespace {
thread_local WaitPump t_waitPump = nullptr;
constexpr auto kPumpSlice = std::chrono::milliseconds(1);
}  // namespace

void SetThreadWaitPump(WaitPump pump) {
    t_waitPump = pump;
}
WaitPump ThreadWaitPump() {
    return t_waitPump;
}

void Sleep(int milliseconds) {
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else
        std::this_thread::yield();
}

// One waiter of WaitAny, attached to every event it waits on; Set wakes it.
struct Event::Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken{false};
};

Event::Event(bool manualReset, bool initialState)
    : m_manualReset(manualReset), m_state(initialState) {}

Event::~Event() = default;

void Event::Set() {
    // All under the event's lock: a waiter that sees the event set may destroy the event (or its
    // own waiter record) at once, so nothing may touch them once the lock is let go.
    std::lock_guard lock(m_mutex);
    m_state = true;
    m_cv.notify_all();
    // The lock order is event, then waiter. WaitAny keeps to it by never holding its waiter's
    // mutex while it takes an event's.
    for (Waiter* w : m_waiters) {
        std::lock_guard waiterLock(w->mutex);
        w->woken = true;
        w->cv.notify_all();
    }
}

void Event::Reset() {
    std::lock_guard lock(m_mutex);
    m_state = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

// The caller holds m_mutex, so one Set of an auto-reset event lets a single wait through.
bool Event::TryConsumeLocked() {
    if (!m_state) return false;
    if (!m_manualReset) m_state = false;
    return true;
}

WaitResult Event::Wait(int timeoutMs) {
    // For kInfinite this lies in the past, so each use of it is guarded by a test of timeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    WaitPump pump = t_waitPump;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (TryConsumeLocked()) return WaitResult::Signaled;
        auto now = std::chrono::steady_clock::now();
        if (timeoutMs != kInfinite && now >= deadline) return WaitResult::TimedOut;
        if (pump) {
            // Unlocked so that the pump or another thread can set this event meanwhile. The state
            // is then tested again, because a notify sent before the wait below begins would be
            // missed.
            lock.unlock();
            pump();
            lock.lock();
            if (TryConsumeLocked()) return WaitResult::Signaled;
            auto until = now + kPumpSlice;
            if (timeoutMs != kInfinite) until = std::min(until, deadline);
            m_cv.wait_until(lock, until);
        } else if (timeoutMs == kInfinite) {
            m_cv.wait(lock);
        } else {
            m_cv.wait_until(lock, deadline);
        }
    }
}

void Event::Attach(Waiter* waiter) {
    std::lock_guard lock(m_mutex);
    m_waiters.push_back(waiter);
}

void Event::Detach(Waiter* waiter) {
    std::lock_guard lock(m_mutex);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), waiter), m_waiters.end());
}

int Event::WaitAny(const std::vector<Event*>& events, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    WaitPump pump = t_waitPump;
    Waiter waiter;
    for (Event* e : events) e->Attach(&waiter);
    int result = -1;
    for (;;) {
        {
            // Cleared before the scan, not after: a Set that lands behind the scan leaves woken
            // true, and the wait below returns at once.
            std::lock_guard guard(waiter.mutex);
            waiter.woken = false;
        }
        // The scan stops at the first hit, so the lowest index wins and later auto-reset events
        // stay set.
        for (size_t i = 0; i < events.size() && result < 0; ++i) {
            std::lock_guard lock(events[i]->m_mutex);
            if (events[i]->TryConsumeLocked()) result = static_cast<int>(i);
        }
        if (result >= 0) break;
        auto now = std::chrono::steady_clock::now();
        if (timeoutMs != kInfinite && now >= deadline) break;
        if (pump) pump();
        std::unique_lock lock(waiter.mutex);
        auto until = pump ? now + kPumpSlice : deadline;
        if (pump && timeoutMs != kInfinite) until = std::min(until, deadline);
        if (!pump && timeoutMs == kInfinite) {
            waiter.cv.wait(lock, [&] { return waiter.woken; });
        } else {
            waiter.cv.wait_until(lock, until, [&] { return waiter.woken; });
        }
    }
    // The record lives on this stack, so no event may keep a pointer to it after the return.
    for (Event* e : events) e->Detach(&waiter);
    return result;
}

}  // namespace vtn::sys
