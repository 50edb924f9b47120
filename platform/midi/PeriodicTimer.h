#pragma once
// The periodic millisecond timer that sequencers run on: a thread that sleeps to absolute
// deadlines, so late ticks do not push the later ones back. Tests switch to manual timers and
// fire the ticks themselves.
#include <functional>
#include <memory>

namespace vtn::midi {

struct TimerCaps {
    unsigned periodMin{1};  // ms
    unsigned periodMax{1000000};
};
TimerCaps TimerDeviceCaps();

// Thread: one owner thread starts and stops; the tick runs on the timer's own thread.
class PeriodicTimer {
public:
    PeriodicTimer() = default;
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;
    ~PeriodicTimer();  // stops

    // Calls tick every periodMs until Stop; false when already running or the period is 0.
    bool Start(unsigned periodMs, std::function<void()> tick);
    // Returns once no tick runs any more (the tick itself may not stop its own timer).
    void Stop();
    bool IsRunning() const { return m_state != nullptr; }

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// While manual, started timers run no thread; FireManualTimers runs one tick of each started
// timer on the caller's thread and returns how many ran.
void SetManualTimersForTesting(bool manual);
int FireManualTimers();

}  // namespace vtn::midi
