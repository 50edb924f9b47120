/*
 * Checks the periodic timer on real time and in manual mode, where callbacks run only when
 * FireManualTimers is called. Real ticks arrive on another thread, so that test waits on an event
 * instead of guessing a delay.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/midi/PeriodicTimer.h"
#include "platform/sys/Event.h"

using namespace vtn::midi;

TEST(PeriodicTimer, TicksOnItsOwnThreadUntilStopped) {
    std::atomic<int> ticks{0};
    vtn::sys::Event tenTicks;
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(1, [&] {
        // Equality sets the event once, though ticks go on.
        if (++ticks == 10) tenTicks.Set();
    }));
    EXPECT_FALSE(timer.Start(1, [] {}));
    ASSERT_EQ(tenTicks.Wait(5000), vtn::sys::WaitResult::Signaled);
    timer.Stop();
    // Read after Stop, so a late tick would show as a difference.
    const int stopped = ticks.load();
    vtn::sys::Sleep(20);
    EXPECT_EQ(ticks.load(), stopped);
    EXPECT_FALSE(timer.IsRunning());
}

TEST(PeriodicTimer, RefusesAZeroPeriod) {
    PeriodicTimer timer;
    EXPECT_FALSE(timer.Start(0, [] {}));
    EXPECT_GE(TimerDeviceCaps().periodMin, 1u);
}

TEST(PeriodicTimer, ManualTimersTickOnlyWhenFired) {
    SetManualTimersForTesting(true);
    int ticks = 0;
    {
        PeriodicTimer timer;
        ASSERT_TRUE(timer.Start(1, [&] { ++ticks; }));
        vtn::sys::Sleep(10);
        EXPECT_EQ(ticks, 0);
        EXPECT_EQ(FireManualTimers(), 1);
        EXPECT_EQ(FireManualTimers(), 1);
        EXPECT_EQ(ticks, 2);
    }
    // The destroyed timer no longer counts among those fired.
    EXPECT_EQ(FireManualTimers(), 0);
    SetManualTimersForTesting(false);
}
