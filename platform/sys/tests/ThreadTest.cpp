/*
 * Checks that a thread runs its body, and that Join tells a finished thread from one still running
 * when the time runs out.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

using namespace vtn::sys;

TEST(Thread, RunsBodyAndJoins) {
    std::atomic<bool> ran{false};
    Thread t;
    ASSERT_TRUE(t.Start([&] { ran = true; }, ThreadPriority::Highest));
    EXPECT_NE(t.Id(), 0u);
    EXPECT_TRUE(t.Join());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, JoinWithTimeOutReportsAStillRunningThread) {
    Event release;
    Thread t;
    ASSERT_TRUE(t.Start([&] { release.Wait(); }, ThreadPriority::BelowNormal));
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.Join(10));
    // The body waits without limit, so the second Join can succeed only after this.
    release.Set();
    EXPECT_TRUE(t.Join(1000));
}
