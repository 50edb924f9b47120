/*
 * Exercises single, timed and multi-event waits, the per-thread wait pump, and re-entry of a
 * critical section. The tests keep their events on the stack, and those that signal from a second
 * thread join it before the events go out of scope. Only the pump test shares state beyond its own
 * body: a file-level counter that its callback raises.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sys/Event.h"

using namespace vtn::sys;
using namespace std::chrono_literals;

TEST(Event, ManualResetStaysSetForEveryWaiterUntilReset) {
    Event e(true, false);
    EXPECT_EQ(e.Wait(0), WaitResult::TimedOut);
    e.Set();
    EXPECT_EQ(e.Wait(0), WaitResult::Signaled);
    EXPECT_EQ(e.Wait(0), WaitResult::Signaled);
    e.Reset();
    EXPECT_EQ(e.Wait(0), WaitResult::TimedOut);
}

TEST(Event, AutoResetReleasesOneWait) {
    Event e(false, true);
    // The second constructor argument starts the event set, so this wait succeeds without Set and
    // uses up the signal.
    EXPECT_EQ(e.Wait(0), WaitResult::Signaled);
    EXPECT_EQ(e.Wait(0), WaitResult::TimedOut);
}

TEST(Event, TimedWaitRunsOutWithoutSet) {
    Event e;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(e.Wait(30), WaitResult::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 29ms);
}

TEST(Event, InfiniteWaitWakesOnSetFromAnotherThread) {
    Event e;
    std::thread t([&] {
        std::this_thread::sleep_for(10ms);
        e.Set();
    });
    EXPECT_EQ(e.Wait(), WaitResult::Signaled);
    t.join();
}

TEST(Event, WaitAnyReportsTheSetEventOrTimeOut) {
    Event a, b;
    EXPECT_EQ(Event::WaitAny({&a, &b}, 5), -1);
    std::thread t([&] {
        std::this_thread::sleep_for(10ms);
        b.Set();
    });
    EXPECT_EQ(Event::WaitAny({&a, &b}), 1);
    t.join();
    a.Set();
    EXPECT_EQ(Event::WaitAny({&a, &b}, 0), 0);
}

namespace {
std::atomic<int> g_pumped{0};
void CountingPump() {
    ++g_pumped;
}
}  // namespace

TEST(Event, WaitKeepsCallingTheThreadsPump) {
    SetThreadWaitPump(&CountingPump);
    Event e;
    g_pumped = 0;
    EXPECT_EQ(e.Wait(20), WaitResult::TimedOut);
    // Unregistered before the check, so later waits on this thread no longer run the counter.
    SetThreadWaitPump(nullptr);
    EXPECT_GT(g_pumped.load(), 3);
}

TEST(CriticalSection, IsRecursive) {
    CriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    cs.Leave();
}
