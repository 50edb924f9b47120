/*
 * Counts the callbacks of a worker thread to pin down its life: one start, steps until one returns
 * false or the thread is ended, then one end. The counters are atomic because the test reads them
 * while the worker writes. Both tests poll them for about two seconds at most before giving up.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/sys/Event.h"
#include "tolva/common/ManageThread.h"

namespace {

class CountingThread : public tolva::manageThread {
public:
    // Ended here because once the base destructor runs, the overrides the worker calls are gone.
    ~CountingThread() override { endThread(); }
    void onStart() override { ++starts; }
    void onEnd() override { ++ends; }
    bool step() override {
        ++steps;
        if (stopAfter >= 0 && steps >= stopAfter) return false;
        vtn::sys::Sleep(1);
        return true;
    }
    std::atomic<int> starts{0}, ends{0}, steps{0};
    int stopAfter{-1};
};

bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) vtn::sys::Sleep(1);
    return done();
}

TEST(ManageThread, StepThatEndsAtOnceStillRunsStartAndEndOnce) {
    CountingThread thread;
    thread.stopAfter = 1;
    ASSERT_TRUE(thread.beginThread());
    ASSERT_TRUE(WaitFor([&] { return thread.ends.load() == 1; }));
    EXPECT_EQ(thread.starts.load(), 1);
    EXPECT_EQ(thread.steps.load(), 1);
    EXPECT_FALSE(thread.hasStopEvent());  // the thread closed it
    // Still 1 although the worker has finished: its thread is held until endThread, and the next
    // call finds none.
    EXPECT_EQ(thread.endThread(), 1);
    EXPECT_FALSE(thread.hasThread());
    EXPECT_EQ(thread.endThread(), 0);
}

TEST(ManageThread, BeginWhileRunningEndsTheFirstThread) {
    CountingThread thread;
    ASSERT_TRUE(thread.beginThread(vtn::sys::ThreadPriority::Highest));
    ASSERT_TRUE(WaitFor([&] { return thread.steps.load() > 2; }));
    ASSERT_TRUE(thread.beginThread());
    EXPECT_EQ(thread.ends.load(), 1);  // the first ended before the second began
    ASSERT_TRUE(WaitFor([&] { return thread.starts.load() == 2; }));
    EXPECT_EQ(thread.endThread(), 1);
    EXPECT_EQ(thread.ends.load(), 2);
}

}  // namespace
