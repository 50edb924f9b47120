#pragma once
// The player's reads off the window's thread, with no window: playlist.dat's read at the start, a
// Load's and an Open's read of a play list, the looks at the disk for a list's songs with lengths
// and for the first song Open added that is there. Each counts its steps into a ReadProgress and
// ends at its next step once told to stop there; a wait for them gives them up only once they
// have made no progress for kReadsStallLimit (ProgressWatch).
// Threads: the reads run on any; they use only what they are handed (SongTypes, their paths).
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "panels/PlayListFile.h"
#include "panels/ReadProgress.h"
#include "panels/SongTypes.h"

namespace vtn::panels {

// How long reads may make no progress before a wait for them gives them up: far longer than a
// busy machine leaves a read without a step, short enough for a close that ends within 10 s.
constexpr std::chrono::milliseconds kReadsStallLimit{6000};

// playlist.dat as read when the player is built.
struct StartRead {
    PlayListRead result{};
    std::vector<PlayListEntry> entries;
    std::string why;
    bool discTracks{};  // some entries are disc tracks to be measured
};
// A loaded play list being read off the window's thread.
struct ListRead {
    std::string path;
    std::vector<PlayListEntry> entries;
    bool found{};       // a song with a length is there
    bool discTracks{};  // some entries are disc tracks to be measured
};
// A list of the open dialog, read and looked through off the window's thread.
struct OpenedListRead {
    std::vector<PlayListEntry> entries;
    bool discTracks{};                 // some entries are disc tracks to be measured
    bool found{};                      // an entry with a length names a song that is there
    std::vector<std::string> waiting;  // the paths of those still to be measured
};
// The look for the first song Open added that is there: its row and path (the path empty when
// none of the rows looked at plays), else the row after those looked at.
struct OpenStartLook {
    int index{};
    std::string path;
};

// The songs of a play list file: those with a duration, and those named by a path alone whose
// type is a song's (to be measured, as added files, which finds out whether the file is there).
// A list named inside a list is not followed. NotAList also when it named songs and none could be
// taken. A read told to stop ends early with what it took.
PlayListRead ReadListEntries(const std::string& path, std::vector<PlayListEntry>& out,
                             const SongTypes& types, std::string* why = nullptr,
                             ReadProgress* progress = nullptr);

// Whether entries name disc tracks still to be measured.
bool HasDiscTracks(const std::vector<PlayListEntry>& entries);

StartRead ReadSavedList(const std::string& path, const SongTypes& types, ReadProgress* progress);
ListRead ReadLoadedList(const std::string& path, const SongTypes& types, ReadProgress* progress);
OpenedListRead ReadOpenedList(const std::string& path, const SongTypes& types,
                              ReadProgress* progress);

// Whether a list names a song with a length that is there, and the paths of those without a
// length (to be measured). Looks at the disk until the first is found.
bool FoundWithLength(const std::vector<PlayListEntry>& entries,
                     std::vector<std::string>* waiting = nullptr, ReadProgress* progress = nullptr);

// Looks at the rows `paths` (the list's from row `from`) for the first that plays.
OpenStartLook LookForFirstSong(const std::vector<std::string>& paths, int from,
                               ReadProgress* progress);

// A look at the disk for a list's row, which a hung mount can hold: never on the window's thread.
bool RowFileIsThere(const std::string& path);
// Whether a listed song can be played now: its file is there (a disc track is looked for when it
// plays).
bool SongIsThere(const std::string& path);
// The open dialog's row the player may start: as the player's own check, with the row's look.
bool RowIsPlayable(const std::string& path);
// Called with each listed row's path before its look at the disk, on the look's thread.
void SetRowLookForTesting(std::function<void(const std::string&)> look);

}  // namespace vtn::panels
