#pragma once
// The base of the program's worker threads. A subclass fills in three steps; the base owns the
// thread and its stop event. Create and Destroy are called from one controlling thread (the
// user-interface thread); OnBegin, every OnProcess and OnEnd run on the worker, in that order.
// Stop the thread with Destroy before a derived object is destroyed.
#include <memory>
#include <mutex>

#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

class nThread {
public:
    nThread() = default;
    nThread(const nThread&) = delete;
    nThread& operator=(const nThread&) = delete;
    virtual ~nThread();

    // Runs first, on the new thread; its result is not used.
    virtual int OnBegin() = 0;
    // Runs last, on the thread, after the stop event has been closed.
    virtual void OnEnd() = 0;
    // One step of work: 0 ends the thread, any other value asks for the next step.
    virtual int OnProcess() = 0;

    // Stops and reaps a running thread, then starts a new one; true when it started.
    bool Create();
    // Asks the thread to stop after its current step and waits for it; nothing without a thread.
    void Destroy();
    // A Windows thread priority (THREAD_PRIORITY_BELOW_NORMAL is -1); best effort, and only for
    // the thread now held: a thread started again runs at normal priority.
    void SetPriority(int priority);

    bool HasThread() const { return m_thread != nullptr; }
    unsigned long GetThreadId() const { return m_threadId; }

private:
    void ThreadProc(const std::shared_ptr<vtn::sys::Event>& stop);

    vtn::sys::CriticalSection m_lock;  // serialises Create
    std::mutex m_stopLock;             // guards m_stopEvent, which the worker clears
    std::shared_ptr<vtn::sys::Event> m_stopEvent;
    std::unique_ptr<vtn::sys::Thread> m_thread;
    unsigned long m_threadId{};
};
