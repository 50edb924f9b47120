#pragma once
// A worker thread that runs one step at a time until a step answers 0 or Destroy asks it to
// stop: OnBegin, then OnProcess repeatedly, then OnEnd, all on the worker.
// Thread: Create, Destroy and SetPriority are called by the owner (the user-interface thread).
#include <atomic>

#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

namespace vtn::audio {

class FrameThread {
public:
    FrameThread() = default;
    FrameThread(const FrameThread&) = delete;
    FrameThread& operator=(const FrameThread&) = delete;
    virtual ~FrameThread();  // a derived class must Destroy before its members go

    bool Create();
    // Asks the worker to stop after its current step and waits for it; the wait keeps serving
    // blocking sends from the worker, so it cannot deadlock on them.
    void Destroy();
    // Applied by the worker itself before its next step (a thread may only set its own).
    void SetPriority(sys::ThreadPriority priority);
    bool IsRunning() const { return m_thread.IsRunning(); }

protected:
    virtual int OnBegin() = 0;
    virtual int OnProcess() = 0;
    virtual void OnEnd() = 0;

private:
    void Run();

    sys::Thread m_thread;
    sys::Event m_stop{true, false};
    std::atomic<int> m_requestedPriority{-1};
};

}  // namespace vtn::audio
