#pragma once
// Threads with the priorities the system asks for. Raising a priority needs a right the process
// usually lacks, so priorities are best effort and a refusal leaves the thread at normal.
#include <functional>
#include <memory>
#include <thread>

namespace vtn::sys {

enum class ThreadPriority {
    Idle,
    Lowest,
    BelowNormal,
    Normal,
    AboveNormal,
    Highest,
    TimeCritical,
};

class Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread();  // joins a thread still running

    bool Start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal);
    // Joins the thread; with a time-out, false when it is still running afterwards.
    bool Join(int timeoutMs = -1);
    bool IsRunning() const;
    unsigned long Id() const { return m_id; }

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
    unsigned long m_id{};
};

// Applies the priority to the calling thread; false when the system refused it.
bool SetCurrentThreadPriority(ThreadPriority priority);
// Applies the priority to the thread of that id (Thread::Id); false when refused.
bool SetThreadPriorityOf(unsigned long threadId, ThreadPriority priority);
unsigned long CurrentThreadId();

}  // namespace vtn::sys
