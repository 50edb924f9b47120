/*
 * Runs a derived class's steps on a worker, with an event carrying the stop request and an atomic
 * slot carrying the priority.
 */
#include "audio/FrameThread.h"

namespace vtn::audio {

FrameThread::~FrameThread() {
    Destroy();
}

bool FrameThread::Create() {
    if (m_thread.IsRunning()) return false;
    // Clears the stop left by an earlier Destroy, which would end the new loop before its first
    // step.
    m_stop.Reset();
    return m_thread.Start([this] { Run(); });
}

void FrameThread::Destroy() {
    m_stop.Set();
    while (!m_thread.Join(20)) {
    }
}

void FrameThread::SetPriority(sys::ThreadPriority priority) {
    m_requestedPriority = static_cast<int>(priority);
}

void FrameThread::Run() {
    OnBegin();
    while (!m_stop.IsSet()) {
        // Reading and clearing in one exchange applies a request once and loses none arriving
        // meanwhile.
        const int priority = m_requestedPriority.exchange(-1);
        if (priority >= 0)
            sys::SetCurrentThreadPriority(static_cast<sys::ThreadPriority>(priority));
        if (OnProcess() == 0) break;
    }
    OnEnd();
}

}  // namespace vtn::audio
