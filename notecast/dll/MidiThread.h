#pragma once
// The player's thread base: a thread that runs Step until it returns false or is asked to stop.
#include <mutex>

#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

namespace notecast {

// Thread: Create and Destroy from the owner's thread; the hooks run on the new thread. A derived
// class ends the thread in its own destructor, before its members go.
class MidiThread {
public:
    MidiThread() = default;
    MidiThread(const MidiThread&) = delete;
    MidiThread& operator=(const MidiThread&) = delete;
    virtual ~MidiThread();

    // Ends a thread that still runs, then starts a new one; true when it exists.
    bool Create(vtn::sys::ThreadPriority priority);
    // Asks the thread to stop and waits for it.
    void Destroy();
    bool IsRunning() const { return m_thread.IsRunning(); }

protected:
    virtual bool OnStart() { return true; }
    virtual bool OnEnd() { return true; }
    virtual bool Step() = 0;

    bool StopRequested() const { return m_stop.IsSet(); }
    // Sleeps up to ms, waking early when the thread is asked to stop; true when it was.
    bool SleepUnlessStopped(int ms) { return m_stop.Wait(ms) == vtn::sys::WaitResult::Signaled; }

private:
    void Run();

    vtn::sys::Event m_stop{true, false};
    vtn::sys::Thread m_thread;
    std::recursive_mutex m_lock;  // serialises creation and destruction
};

}  // namespace notecast
