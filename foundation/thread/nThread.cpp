/*
 * Runs a subclass's steps on a worker thread until a step returns 0 or the stop event is set.
 * Create first ends an earlier worker, then gives the new one its own event; Destroy sets that
 * event and joins. The thread object stays held after the worker ends by itself, so Destroy is
 * still needed to reap it.
 */
#include "foundation/thread/nThread.h"

#include <cstdint>

#include "platform/sys/Trace.h"

namespace {

// Join in slices so a controlling thread's wait pump keeps running while it waits.
constexpr int kJoinSliceMs = 100;

// Values between the named levels fall to a neighbour: -14 to -2 count as Lowest and 2 to 14 as
// Highest.
vtn::sys::ThreadPriority FromWindowsPriority(int priority) {
    using vtn::sys::ThreadPriority;
    if (priority <= -15) return ThreadPriority::Idle;
    if (priority <= -2) return ThreadPriority::Lowest;
    if (priority == -1) return ThreadPriority::BelowNormal;
    if (priority == 0) return ThreadPriority::Normal;
    if (priority == 1) return ThreadPriority::AboveNormal;
    if (priority < 15) return ThreadPriority::Highest;
    return ThreadPriority::TimeCritical;
}

unsigned long AsNumber(const void* p) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

nThread::~nThread() {
    Destroy();
}

bool nThread::Create() {
    std::lock_guard guard(m_lock);
    Destroy();
    // The worker holds its own reference, so the event outlives the reset of m_stopEvent.
    auto stop = std::make_shared<vtn::sys::Event>(true, false);
    {
        std::lock_guard stopGuard(m_stopLock);
        m_stopEvent = stop;
    }
    auto thread = std::make_unique<vtn::sys::Thread>();
    // After a failed start m_thread is still null, so a later Destroy returns at once.
    if (!thread->Start([this, stop] { ThreadProc(stop); })) return false;
    m_thread = std::move(thread);
    m_threadId = m_thread->Id();
    vtn::sys::DebugTrace("this = %lx, Thread Created, Handle = %lx, Id = %lx, nThread\n",
                         AsNumber(this), AsNumber(m_thread.get()), m_threadId);
    return true;
}

void nThread::ThreadProc(const std::shared_ptr<vtn::sys::Event>& stop) {
    OnBegin();
    while (!stop->IsSet()) {
        if (OnProcess() == 0) break;
    }
    {
        std::lock_guard stopGuard(m_stopLock);
        // Clears the field only while it still names this worker's event, so it cannot drop one
        // that belongs to a newer worker.
        if (m_stopEvent == stop) m_stopEvent.reset();
    }
    OnEnd();
}

void nThread::Destroy() {
    if (!m_thread) return;
    {
        std::lock_guard stopGuard(m_stopLock);
        // The event is already gone when the worker has left its loop by itself; only the join
        // remains.
        if (m_stopEvent) m_stopEvent->Set();
    }
    if (vtn::sys::CurrentThreadId() == m_threadId) {
        m_thread->Join();  // from the worker itself: it cannot wait for itself
    } else {
        while (!m_thread->Join(kJoinSliceMs)) {
        }
    }
    vtn::sys::DebugTrace("this = %lx, Thread Destory, Handle = %lx, Id = %lx, nThread\n",
                         AsNumber(this), AsNumber(m_thread.get()), m_threadId);
    m_thread.reset();
}

void nThread::SetPriority(int priority) {
    if (!m_thread) return;
    vtn::sys::SetThreadPriorityOf(m_threadId, FromWindowsPriority(priority));
}
