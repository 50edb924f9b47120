#pragma once
// The power-off time of the QUITTIME start option ("hour:minute", local time).
#include <ctime>
#include <string>

namespace vtn::app {

struct QuitTime {
    int hour{};
    int minute{};
};

// The text before the first ':' is the hour, the text after it the minute (leading digits; none
// gives 0). Without ':' the hour is 0 and the whole text is the minute.
QuitTime ParseQuitTime(const std::string& text);

// Milliseconds from `now` to the next start of that minute of the day. A start inside that very
// minute waits for the next day's, so the machine never powers off at once or a minute early.
long long QuitDelayMs(const QuitTime& quit, const std::tm& now);

}  // namespace vtn::app
