/*
 * Runs at most one worker: beginThread ends an earlier thread, makes a fresh stop event and starts
 * threadProc, which loops on step until the event is set or step returns false. endThread sets the
 * event, calls wakeThread and joins before it frees the thread. Both sides copy the shared pointer
 * under m_mutex, so the event outlives its removal from m_stopEvent.
 */
#include "tolva/common/ManageThread.h"

#include "tolva/common/Trace.h"

namespace tolva {

manageThread::~manageThread() {
    endThread();
}

bool manageThread::hasStopEvent() const {
    std::lock_guard lock(m_mutex);
    return m_stopEvent != nullptr;
}

void manageThread::threadProc() {
    std::shared_ptr<vtn::sys::Event> stop;
    {
        std::lock_guard lock(m_mutex);
        stop = m_stopEvent;
    }
    onStart();
    DebugTrace("threadProc() 1\n");
    while (stop && !stop->IsSet()) {
        if (!step()) break;
    }
    DebugTrace("threadProc() 2\n");
    {
        std::lock_guard lock(m_mutex);
        // The comparison makes sure that this run clears its own event and no other.
        if (m_stopEvent == stop) m_stopEvent.reset();
    }
    onEnd();
}

bool manageThread::beginThread(vtn::sys::ThreadPriority priority) {
    DebugTrace("beginThread 1\n");
    endThread();
    DebugTrace("beginThread 2\n");
    {
        std::lock_guard lock(m_mutex);
        // Created before Start, since threadProc copies it on entry and would skip its loop on a
        // null event.
        m_stopEvent = std::make_shared<vtn::sys::Event>(true, false);
    }
    auto thread = std::make_unique<vtn::sys::Thread>();
    const bool started = thread->Start([this] { threadProc(); }, priority);
    DebugTrace("beginThread 3\n");
    if (!started) {
        std::lock_guard lock(m_mutex);
        m_stopEvent.reset();
        return false;
    }
    m_threadId = static_cast<uint32_t>(thread->Id());
    m_thread = std::move(thread);
    return true;
}

int manageThread::endThread() {
    if (!m_thread) return 0;
    DebugTrace("endThread 1 = %p\n", static_cast<void*>(m_thread.get()));
    std::shared_ptr<vtn::sys::Event> stop;
    {
        std::lock_guard lock(m_mutex);
        stop = m_stopEvent;
    }
    if (stop) stop->Set();
    wakeThread();
    DebugTrace("endThread 2\n");
    m_thread->Join();
    DebugTrace("endThread 3\n");
    m_thread.reset();
    m_threadId = 0;
    {
        std::lock_guard lock(m_mutex);
        m_stopEvent.reset();
    }
    return 1;
}

}  // namespace tolva
