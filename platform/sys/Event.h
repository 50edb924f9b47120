#pragma once
// Events and critical sections with the semantics the system was written against:
// manual- or auto-reset events that any thread may set, waits with and without time-out.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vtn::sys {

constexpr int kInfinite = -1;

enum class WaitResult {
    Signaled,  // the event (or one of them) was set
    TimedOut,  // the time-out ran out first
};

class Event {
public:
    explicit Event(bool manualReset = true, bool initialState = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event();

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until set; an auto-reset event is cleared by the wait that sees it.
    WaitResult Wait(int timeoutMs = kInfinite);

    // Waits for any of the events; returns the index of the first set one, or -1 on time-out.
    static int WaitAny(const std::vector<Event*>& events, int timeoutMs = kInfinite);

private:
    struct Waiter;
    bool TryConsumeLocked();
    void Attach(Waiter* waiter);
    void Detach(Waiter* waiter);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_manualReset{true};
    bool m_state{false};
    std::vector<Waiter*> m_waiters;
};

// A thread may install a pump that its waits keep calling (about every millisecond) while they
// wait; the UI thread uses it to keep serving blocking sends from workers.
using WaitPump = void (*)();
void SetThreadWaitPump(WaitPump pump);
WaitPump ThreadWaitPump();

// A recursive lock, as a critical section is.
class CriticalSection {
public:
    void Enter() { m_mutex.lock(); }
    bool TryEnter() { return m_mutex.try_lock(); }
    void Leave() { m_mutex.unlock(); }
    // Lockable, so std::lock_guard and std::unique_lock work on it.
    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex m_mutex;
};

void Sleep(int milliseconds);

}  // namespace vtn::sys
