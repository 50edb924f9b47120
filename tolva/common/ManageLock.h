#pragma once
// The modules' one lock type and its scope guard.
#include "platform/sys/Event.h"

namespace tolva {

class manageLock {
public:
    manageLock() = default;
    manageLock(const manageLock&) = delete;
    manageLock& operator=(const manageLock&) = delete;
    virtual ~manageLock() = default;

    void enter() { m_section.Enter(); }
    void leave() { m_section.Leave(); }

private:
    vtn::sys::CriticalSection m_section;
};

// Holds a manageLock for a scope and leaves it on every exit path.
class lockGuard {
public:
    explicit lockGuard(manageLock& lock) : m_lock(lock) { m_lock.enter(); }
    lockGuard(const lockGuard&) = delete;
    lockGuard& operator=(const lockGuard&) = delete;
    ~lockGuard() { m_lock.leave(); }

private:
    manageLock& m_lock;
};

}  // namespace tolva
