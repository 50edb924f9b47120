#pragma once
// The module thread base of the two engines: a thread that runs onStart, then step until it
// is stopped or step says false, then onEnd.
// Threads: beginThread and endThread belong to the owner's thread; step runs on the module
// thread; the stop event is shared under m_mutex because the module thread closes it.
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

namespace tolva {

class manageThread {
public:
    manageThread() = default;
    manageThread(const manageThread&) = delete;
    manageThread& operator=(const manageThread&) = delete;
    // Ends a running thread. A derived class ends it in its own destructor already, since the
    // thread calls its operations.
    virtual ~manageThread();

    virtual void onStart() = 0;
    virtual void onEnd() = 0;
    virtual bool step() = 0;  // false ends the loop
    // Called by endThread right after the stop event is set, so that a thread asleep in a long
    // wait of its own sees the stop at once.
    virtual void wakeThread() {}

    // Ends a running thread, then starts a new one. The priority is best effort.
    bool beginThread(vtn::sys::ThreadPriority priority = vtn::sys::ThreadPriority::Normal);
    // Sets the stop event and joins the thread; 0 when no thread was there. Never call it from
    // the module thread.
    int endThread();

    bool hasThread() const { return m_thread != nullptr; }
    // A thread was started and has not yet left its loop.
    bool isThreadRunning() const { return m_thread && m_thread->IsRunning(); }
    bool hasStopEvent() const;
    uint32_t threadId() const { return m_threadId; }

private:
    void threadProc();

    mutable std::mutex m_mutex;
    std::shared_ptr<vtn::sys::Event> m_stopEvent;
    std::unique_ptr<vtn::sys::Thread> m_thread;
    uint32_t m_threadId{};
};

}  // namespace tolva
