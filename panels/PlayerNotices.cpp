#include "panels/PlayerNotices.h"

#include <cstdio>

namespace vtn::panels {

namespace {
// A message box stays readable: the names beyond these are counted.
constexpr std::size_t kNamesShown = 10;
}  // namespace

std::string UnplayedSongsText(const std::vector<std::string>& paths) {
    if (paths.empty()) return {};
    if (paths.size() == 1) return "This file could not be played: " + paths.front();
    std::string text = std::to_string(paths.size()) + " files could not be played:";
    for (std::size_t i = 0; i < paths.size() && i < kNamesShown; ++i) text += "\n" + paths[i];
    if (paths.size() > kNamesShown)
        text += "\nand " + std::to_string(paths.size() - kNamesShown) + " more";
    return text;
}

std::string SeekFailedText(unsigned ms) {
    const unsigned seconds = ms / 1000;
    char place[32];
    std::snprintf(place, sizeof place, "%u:%02u", seconds / 60, seconds % 60);
    return std::string("The song could not be moved to ") + place +
           ": its file could not be read there in time. The song has stopped.";
}

}  // namespace vtn::panels
