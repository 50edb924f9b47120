#include "panels/PlayerNotices.h"

#include <cstdio>

namespace vtn::panels {

namespace {
// A message box stays readable: the names beyond these are counted.
constexpr std::size_t kNamesShown = 10;

// "This file <what>: <path>", or the count and the names, one a line.
std::string SongsText(const std::vector<std::string>& paths, const std::string& what) {
    if (paths.empty()) return {};
    if (paths.size() == 1) return "This file " + what + ": " + paths.front();
    std::string text = std::to_string(paths.size()) + " files " + what + ":";
    for (std::size_t i = 0; i < paths.size() && i < kNamesShown; ++i) text += "\n" + paths[i];
    if (paths.size() > kNamesShown)
        text += "\nand " + std::to_string(paths.size() - kNamesShown) + " more";
    return text;
}
}  // namespace

std::string UnplayedSongsText(const std::vector<std::string>& paths) {
    return SongsText(paths, "could not be played");
}

std::string SoundlessSongsText(const std::vector<std::string>& paths) {
    return SongsText(paths, "gave no sound");
}

std::string NotAddedSongsText(const std::vector<std::string>& paths) {
    return SongsText(paths, "could not be added to the play list");
}

std::string SeekFailedText(unsigned ms) {
    const unsigned seconds = ms / 1000;
    char place[32];
    std::snprintf(place, sizeof place, "%u:%02u", seconds / 60, seconds % 60);
    return std::string("The song could not be moved to ") + place +
           ": its file could not be read there in time. The song has stopped.";
}

}  // namespace vtn::panels
