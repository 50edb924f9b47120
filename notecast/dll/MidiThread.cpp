/*
 * Runs Step in a loop on a separate thread, between OnStart and OnEnd; the stop event is reset
 * before a start and set before the join.
 */
#include "notecast/dll/MidiThread.h"

namespace notecast {

MidiThread::~MidiThread() {
    Destroy();
}

bool MidiThread::Create(vtn::sys::ThreadPriority priority) {
    std::lock_guard lock(m_lock);
    Destroy();
    m_stop.Reset();
    return m_thread.Start([this] { Run(); }, priority);
}

void MidiThread::Destroy() {
    std::lock_guard lock(m_lock);
    m_stop.Set();
    m_thread.Join();
}

void MidiThread::Run() {
    if (OnStart()) {
        while (!m_stop.IsSet())
            if (!Step()) break;
    }
    // Reached even when OnStart refuses, so it has to cope with a start that was only partly done.
    OnEnd();
}

}  // namespace notecast
