/*
 * Builds the message texts for songs that failed to play, gave no sound or could not be added, and
 * for a seek that failed. The three list texts share SongsText, which words them for one or many
 * and caps the names; an unplayed song first gets its reason from Why joined to its path. Nothing
 * here keeps state or shows a box.
 */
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
    // Twelve paths give ten names and "and 2 more"; exactly ten give no such line.
    if (paths.size() > kNamesShown)
        text += "\nand " + std::to_string(paths.size() - kNamesShown) + " more";
    return text;
}
}  // namespace

namespace {
std::string Why(const UnplayedSong& song) {
    switch (song.why) {
        case Unplayable::kKindNotRead: {
            const std::size_t slash = song.path.rfind('/');
            const std::size_t dot = song.path.rfind('.');
            // A dot before the last slash belongs to a folder: "/my.songs/track" has no ending,
            // while "/my.songs/track.xyz" gives ".xyz".
            if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                return "the player does not read this kind of file";
            return "the player does not read " + song.path.substr(dot) + " files";
        }
        case Unplayable::kMissing:
            return "the file is not there";
        case Unplayable::kDamaged:
            return "the file is damaged";
        case Unplayable::kNotAnswering:
            return "the file does not answer";
    }
    return {};
}
}  // namespace

std::string UnplayedSongsText(const std::vector<UnplayedSong>& songs) {
    std::vector<std::string> lines;
    lines.reserve(songs.size());
    for (const UnplayedSong& song : songs) lines.push_back(song.path + " (" + Why(song) + ")");
    return SongsText(lines, "could not be played");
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
    // 125500 ms is 125 whole seconds and reads "2:05"; minutes run on past 59, as there is no
    // hours part.
    std::snprintf(place, sizeof place, "%u:%02u", seconds / 60, seconds % 60);
    return std::string("The song could not be moved to ") + place +
           ": its file could not be read there in time. The song has stopped.";
}

}  // namespace vtn::panels
