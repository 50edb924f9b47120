#pragma once
// The engines' two event wrappers: a wake event that cuts waits short, and a play state whose
// event blocks a thread while it is paused.
#include <atomic>
#include <cstdint>

#include "platform/sys/Event.h"

namespace tolva {

// A manual-reset event, non-signalled at first. Destruction sets it first, so that a thread
// still waiting on it is released.
class manageWakeEvent {
public:
    manageWakeEvent() = default;
    manageWakeEvent(const manageWakeEvent&) = delete;
    manageWakeEvent& operator=(const manageWakeEvent&) = delete;
    ~manageWakeEvent();

    void set() { m_event.Set(); }
    void reset() { m_event.Reset(); }
    bool poll() { return m_event.IsSet(); }
    // Sets the event and polls it once: what every operation that changes a thread's work does.
    void wake();
    vtn::sys::Event& handle() { return m_event; }

private:
    vtn::sys::Event m_event{true, false};
};

// A play state (0 stopped, 1 running, 2 refilling) with a manual-reset event, signalled at
// first; a paused thread blocks on the event while the state stays 1.
class manageEvent {
public:
    enum : uint8_t { Stopped = 0, Running = 1, Refilling = 2 };

    manageEvent() = default;
    manageEvent(const manageEvent&) = delete;
    manageEvent& operator=(const manageEvent&) = delete;
    ~manageEvent() { m_event.Set(); }

    void setState(uint8_t state);
    uint8_t state() const { return m_state.load(); }
    // Waits for the event without a time-out; true when the state is then running or refilling.
    bool waitRunning();
    // While running with the event set, resets it so that waiters block.
    void pauseReset();
    bool isSignalled() const { return m_event.IsSet(); }
    vtn::sys::Event& handle() { return m_event; }

private:
    std::atomic<uint8_t> m_state{Stopped};
    vtn::sys::Event m_event{true, true};
};

}  // namespace tolva
