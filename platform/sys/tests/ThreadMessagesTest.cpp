/*
 * Checks that posted messages reach the queue of the thread named by id, in posting order and with
 * their parameters intact. A post succeeds only while that thread has a live queue.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/sys/Thread.h"
#include "platform/sys/ThreadMessages.h"

namespace {

using vtn::sys::PostThreadMessage;
using vtn::sys::ThreadMessage;
using vtn::sys::ThreadMessageQueue;

TEST(ThreadMessages, ReachTheThreadThatHasAQueueInOrder) {
    ThreadMessageQueue queue;
    EXPECT_EQ(queue.ThreadId(), vtn::sys::CurrentThreadId());
    // The id is copied into the lambda; the queue itself is used only by the thread that made it.
    std::thread poster([id = queue.ThreadId()] {
        EXPECT_TRUE(PostThreadMessage(id, 969, 1, -1));
        EXPECT_TRUE(PostThreadMessage(id, 970, 2, -2));
    });
    ThreadMessage m;
    ASSERT_TRUE(queue.Get(&m, 5000));
    EXPECT_EQ(m.message, 969u);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, -1);
    ASSERT_TRUE(queue.Get(&m, 5000));
    EXPECT_EQ(m.message, 970u);
    poster.join();
    EXPECT_FALSE(queue.Get(&m, 10));
}

TEST(ThreadMessages, AThreadWithoutAQueueGetsNothing) {
    unsigned long id = 0;
    std::thread other([&id] { id = vtn::sys::CurrentThreadId(); });
    other.join();
    EXPECT_FALSE(PostThreadMessage(id, 969, 0, 0));
    {
        ThreadMessageQueue gone;
        id = gone.ThreadId();
    }
    // This thread still runs, but its queue has been destroyed, so the post must fail.
    EXPECT_FALSE(PostThreadMessage(id, 969, 0, 0));
}

}  // namespace
