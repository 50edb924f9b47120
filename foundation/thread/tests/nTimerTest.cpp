/*
 * Checks that the stopwatch starts near zero, never runs backwards and counts in milliseconds, and
 * that the process-wide one predates any made later.
 */
#include <gtest/gtest.h>

#include "foundation/thread/nTimer.h"
#include "platform/sys/Event.h"

TEST(nTimer, StartsNearZeroAndNeverGoesBack) {
    nTimer timer;
    const double first = timer.GetElapsedMs();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1000.0);
    double last = first;
    for (int i = 0; i < 1000; ++i) {
        const double now = timer.GetElapsedMs();
        EXPECT_GE(now, last);
        last = now;
    }
}

TEST(nTimer, CountsMilliseconds) {
    nTimer timer;
    vtn::sys::Sleep(20);
    const double elapsed = timer.GetElapsedMs();
    // One millisecond of slack below the sleep; the wide upper limit tolerates a busy machine.
    EXPECT_GE(elapsed, 19.0);
    EXPECT_LT(elapsed, 5000.0);
}

TEST(nTimer, ProcessClockRunsFromProgramStart) {
    const double before = g_appClock.GetElapsedMs();
    nTimer later;
    EXPECT_GE(g_appClock.GetElapsedMs(), before);
    EXPECT_GE(g_appClock.GetElapsedMs(), later.GetElapsedMs());
}
