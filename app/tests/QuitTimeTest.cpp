/*
 * Checks how a quit time is read from text and how long the wait until it is. The current time is
 * passed in, so no case depends on the real clock.
 */
#include <gtest/gtest.h>

#include "app/QuitTime.h"

using namespace vtn::app;

namespace {
// Only the time of day is set; the date fields stay zero.
std::tm At(int h, int m, int s) {
    std::tm t{};
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}
}  // namespace

TEST(QuitTime, ParsesHourAndMinute) {
    struct Case {
        const char* text;
        int hour, minute;
    } cases[] = {{"23:30", 23, 30}, {"7:5", 7, 5}, {"45", 0, 45}, {"x:y", 0, 0}, {"", 0, 0}};
    // Text without a colon counts as minutes, so "45" is 0:45, and parts that are not numbers
    // become 0.
    for (const auto& c : cases) {
        const QuitTime q = ParseQuitTime(c.text);
        EXPECT_EQ(q.hour, c.hour) << c.text;
        EXPECT_EQ(q.minute, c.minute) << c.text;
    }
}

TEST(QuitTime, FiresAtTheStartOfTheSetMinuteNeverEarlyNorAtOnce) {
    struct Case {
        QuitTime quit;
        std::tm now;
        long long seconds;
    } cases[] = {
        {{22, 10}, At(22, 0, 0), 600},
        {{22, 10}, At(22, 9, 30), 30},
        {{22, 1}, At(22, 0, 59), 1},
        // Started inside the set minute: tomorrow's, not now.
        {{22, 10}, At(22, 10, 0), 24 * 3600},
        {{22, 10}, At(22, 10, 45), 24 * 3600 - 45},
        // A minute behind: almost a day.
        {{22, 9}, At(22, 10, 0), 24 * 3600 - 60},
        {{0, 0}, At(23, 59, 0), 60},
    };
    // Cases are in seconds, the function answers in milliseconds: 22:10 seen from 22:10:45 is
    // 86400 - 45 = 86355 s, so 86355000.
    for (const auto& c : cases)
        EXPECT_EQ(QuitDelayMs(c.quit, c.now), c.seconds * 1000)
            << c.quit.hour << ":" << c.quit.minute << " at " << c.now.tm_hour << ":" << c.now.tm_min
            << ":" << c.now.tm_sec;
}
