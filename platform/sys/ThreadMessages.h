#pragma once
// Messages posted to a thread rather than a window. A thread receives them only while it owns a
// ThreadMessageQueue; posting to any other thread fails and drops the message.
//
//   vtn::sys::ThreadMessageQueue queue;          // on the receiving thread
//   vtn::sys::PostThreadMessage(id, 969, w, l);  // from any thread
//   vtn::sys::ThreadMessage m;
//   if (queue.Get(&m, 1000)) ...
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace vtn::sys {

struct ThreadMessage {
    uint32_t message{};
    uintptr_t wParam{};
    intptr_t lParam{};
};

class ThreadMessageQueue {
public:
    ThreadMessageQueue();  // the queue of the calling thread
    ~ThreadMessageQueue();
    ThreadMessageQueue(const ThreadMessageQueue&) = delete;
    ThreadMessageQueue& operator=(const ThreadMessageQueue&) = delete;

    // The oldest message, waiting at most timeoutMs (-1: no limit); false on time-out.
    bool Get(ThreadMessage* out, int timeoutMs = -1);
    unsigned long ThreadId() const { return m_threadId; }

private:
    friend bool PostThreadMessage(unsigned long, uint32_t, uintptr_t, intptr_t);
    void Put(const ThreadMessage& message);

    unsigned long m_threadId{};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<ThreadMessage> m_messages;
};

// Queues a message for the thread (an id of CurrentThreadId); false when it has no queue.
bool PostThreadMessage(unsigned long threadId, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace vtn::sys
