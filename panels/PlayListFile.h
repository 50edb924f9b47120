#pragma once
// The play list as files: M3U text ("#EXTM3U", then "#EXTINF:<seconds>,<title>" and the path per
// song, CR LF endings) and the duration texts the list shows. playlist.dat is such a file.
// Threads: any; no shared state.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vtn::panels {

struct PlayListEntry {
    std::string title;
    std::string duration;  // "m:ss" or "h:mm:ss", maybe with a leading blank
    std::string path;
    std::string songKey;  // entries linked to a song's presets are never written
};

// Seconds of a duration text, read from its end: s, m and h between the colons.
int DurationTextSeconds(const std::string& text);
// "%d:%02d" or "%d:%02d:%02d" (MIDI files and play list files).
std::string MidiDurationText(int seconds);
// The same with the first number padded to two places (files measured by a reader).
std::string ModuleDurationText(int seconds);

// The whole file text of a list; entries with a song key are left out, and an entry without
// a duration is written as its path alone.
std::string PlayListText(const std::vector<PlayListEntry>& entries);
// Writes through a temporary file in the same folder and a rename, so a failure keeps the old
// file; false with the reason in error.
bool WritePlayListFile(const std::string& path, const std::vector<PlayListEntry>& entries,
                       std::string* error);

enum class PlayListRead {
    Read,        // the header, or at least one line naming a song
    NotAList,    // no header and no line naming a song (empty, or not text)
    Unreadable,  // missing or could not be read
};
// Far above any real list (100,000 songs take some 10 MB); a larger file is refused unread.
constexpr std::size_t kPlayListMaxBytes = std::size_t{64} << 20;

// Appends the entries of a file: "#EXTM3U" or nothing, then one path a line, each maybe after
// an "#EXTINF" line with its seconds and title. A path without an "#EXTINF" line before it
// gets the file name as its title and an empty duration: the caller measures the song. Other
// "#" lines, lines over 1021 characters and lines holding control characters are passed over;
// a relative path is taken as the list's folder followed by it (no file is looked for, but for
// a path with blanks around it: as written when that is there, else without them). An
// unreadable file (missing, not a regular file, over kPlayListMaxBytes) gives its reason in
// `why`. `progress`, when given, counts the bytes as they come in and then each line.
PlayListRead ReadPlayListFile(const std::string& path, std::vector<PlayListEntry>& entries,
                              std::string* why = nullptr,
                              std::atomic<std::uint64_t>* progress = nullptr);

}  // namespace vtn::panels
