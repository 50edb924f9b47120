/*
 * Signals the events that wake or pause engine threads; setState stores before it signals, so a
 * released waiter sees the new state.
 */
#include "tolva/common/ManageEvent.h"

namespace tolva {

manageWakeEvent::~manageWakeEvent() {
    m_event.Set();
    poll();
}

void manageWakeEvent::wake() {
    m_event.Set();
    poll();
}

void manageEvent::setState(uint8_t state) {
    m_state.store(state);
    m_event.Set();
}

bool manageEvent::waitRunning() {
    if (m_event.Wait() != vtn::sys::WaitResult::Signaled) return false;
    // Read after the wait, because setState may have changed the state while this thread was
    // blocked.
    const uint8_t state = m_state.load();
    return state == Running || state == Refilling;
}

void manageEvent::pauseReset() {
    if (m_state.load() == Running && m_event.IsSet()) m_event.Reset();
}

}  // namespace tolva
