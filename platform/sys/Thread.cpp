/*
 * Runs a function on a std::thread and marks its end with an event, which is what lets a join time
 * out. Start holds its caller until the new thread has stored its id and tried its priority, so Id
 * is valid once Start returns true. The state is shared by the owner and the running thread, so it
 * outlives a Thread object destroyed while its body still runs.
 */
#include "platform/sys/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "platform/sys/Event.h"

namespace vtn::sys {

struct Thread::State {
    Event finished{true, false};
};

namespace {
// Lower nice values get more processor time, so the scale falls from 19 for Idle to -15 for
// TimeCritical.
int NiceFor(ThreadPriority priority) {
    switch (priority) {
        case ThreadPriority::Idle:
            return 19;
        case ThreadPriority::Lowest:
            return 10;
        case ThreadPriority::BelowNormal:
            return 5;
        case ThreadPriority::Normal:
            return 0;
        case ThreadPriority::AboveNormal:
            return -5;
        case ThreadPriority::Highest:
            return -10;
        case ThreadPriority::TimeCritical:
            return -15;
    }
    return 0;
}
}  // namespace

unsigned long CurrentThreadId() {
    return static_cast<unsigned long>(::syscall(SYS_gettid));
}

bool SetCurrentThreadPriority(ThreadPriority priority) {
    return SetThreadPriorityOf(CurrentThreadId(), priority);
}

bool SetThreadPriorityOf(unsigned long threadId, ThreadPriority priority) {
    // On Linux a nice value set on a thread id applies to that thread alone.
    if (threadId == 0) return false;
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), NiceFor(priority)) == 0;
}

Thread::~Thread() {
    Join();
}

bool Thread::Start(std::function<void()> body, ThreadPriority priority) {
    if (IsRunning()) return false;
    // A body that has ended leaves its std::thread joinable, and assigning over a joinable one
    // would end the program.
    if (m_thread.joinable()) m_thread.join();
    auto state = std::make_shared<State>();
    m_state = state;
    // Shared with the new thread: its Set may still be running when this Wait returns.
    struct Handshake {
        Event started{true, false};
        std::atomic<unsigned long> id{0};
    };
    auto handshake = std::make_shared<Handshake>();
    try {
        m_thread = std::thread([state, body = std::move(body), priority, handshake] {
            handshake->id = CurrentThreadId();
            SetCurrentThreadPriority(priority);
            handshake->started.Set();
            body();
            state->finished.Set();
        });
    } catch (const std::system_error&) {
        // No thread came up to set the event; without a state IsRunning answers false.
        m_state.reset();
        return false;
    }
    handshake->started.Wait();
    m_id = handshake->id.load();
    return true;
}

bool Thread::Join(int timeoutMs) {
    if (!m_thread.joinable()) return true;
    if (timeoutMs >= 0 && m_state && m_state->finished.Wait(timeoutMs) == WaitResult::TimedOut) {
        return false;
    }
    // A thread cannot join itself, so when the body drops its own Thread object the thread is
    // detached and runs on.
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
        return true;
    }
    m_thread.join();
    return true;
}

bool Thread::IsRunning() const {
    return m_state && m_thread.joinable() && !m_state->finished.IsSet();
}

}  // namespace vtn::sys
