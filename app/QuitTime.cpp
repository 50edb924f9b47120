/*
 * Turns a quit-time text into a wait in milliseconds, wrapping hours and minutes onto one day of
 * 86400 seconds.
 */
#include "app/QuitTime.h"

#include "app/StartOptions.h"

namespace vtn::app {

QuitTime ParseQuitTime(const std::string& text) {
    const IntPair pair = SplitIntPair(text, ':');
    return {pair.first, pair.second};
}

long long QuitDelayMs(const QuitTime& quit, const std::tm& now) {
    constexpr long long kDay = 24LL * 3600;
    const long long target =
        ((static_cast<long long>(quit.hour) * 60 + quit.minute) * 60 % kDay + kDay) % kDay;
    const long long current =
        static_cast<long long>(now.tm_hour) * 3600 + now.tm_min * 60 + now.tm_sec;
    // The added day keeps a passed time positive: 01:00 seen from 23:00 is 3600 - 82800 = -79200,
    // which becomes 7200.
    long long seconds = ((target - current) % kDay + kDay) % kDay;
    // Inside the set minute already (its start included): the next day's.
    if (seconds == 0 || seconds > kDay - 60) seconds = seconds == 0 ? kDay : seconds;
    return seconds * 1000;
}

}  // namespace vtn::app
