/*
 * Delivers messages between threads through one table that maps a thread id to the queue made on
 * that thread. A post looks up the id and appends to that queue, and Get takes messages out in
 * order of arrival. A post locks the table first and the queue second; Get locks only the queue,
 * so a waiting receiver does not hold up posts.
 */
#include "platform/sys/ThreadMessages.h"

#include <chrono>
#include <unordered_map>

#include "platform/sys/Thread.h"

namespace vtn::sys {

namespace {

// The queues by thread id; a queue leaves the table before it goes, so a post never meets a
// dead one.
std::mutex g_tableMutex;
std::unordered_map<unsigned long, ThreadMessageQueue*>& Table() {
    static std::unordered_map<unsigned long, ThreadMessageQueue*> table;
    return table;
}

}  // namespace

ThreadMessageQueue::ThreadMessageQueue() : m_threadId(CurrentThreadId()) {
    std::lock_guard lock(g_tableMutex);
    Table()[m_threadId] = this;
}

ThreadMessageQueue::~ThreadMessageQueue() {
    std::lock_guard lock(g_tableMutex);
    const auto it = Table().find(m_threadId);
    // A second queue on the same thread takes over the entry, so the first one must not erase it
    // when it goes.
    if (it != Table().end() && it->second == this) Table().erase(it);
}

bool ThreadMessageQueue::Get(ThreadMessage* out, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    const auto ready = [this] { return !m_messages.empty(); };
    if (timeoutMs < 0)
        m_cv.wait(lock, ready);
    else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return false;
    *out = m_messages.front();
    m_messages.pop_front();
    return true;
}

void ThreadMessageQueue::Put(const ThreadMessage& message) {
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
    }
    m_cv.notify_one();
}

bool PostThreadMessage(unsigned long threadId, uint32_t message, uintptr_t wParam,
                       intptr_t lParam) {
    std::lock_guard lock(g_tableMutex);
    const auto it = Table().find(threadId);
    if (it == Table().end()) return false;
    it->second->Put({message, wParam, lParam});
    return true;
}

}  // namespace vtn::sys
