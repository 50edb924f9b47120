#pragma once
// The player's own list as files, with no window: a list file read into rows, what the rows of
// the list are at the close (the list shown and the reads still under way, in the order they
// would have joined it), and playlist.dat written with its rule for a file that could not be
// read at the start (kept aside at a free .bak name, never over one kept before).
// Threads: any; the reads name songs by the measuring readers' types (g_listSources).
#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "panels/PlayListFile.h"

namespace vtn::panels {

// The songs of a play list file, on any thread: those with a duration, and those named by a
// path alone whose type is a song's (to be measured, as added files, which finds out whether the
// file is there). A list named inside a list is not followed. NotAList also when it named songs
// and none could be taken. A read given up (`stop`) ends early with what it took.
PlayListRead ReadListEntries(const std::string& path, std::vector<PlayListEntry>& out,
                             std::string* why = nullptr, const std::atomic<bool>* stop = nullptr);

// Whether entries name disc tracks still to be measured.
bool HasDiscTracks(const std::vector<PlayListEntry>& entries);

// Whether a file may be a song: a reader takes its type, or it is a MIDI file.
bool MaybeSong(const std::string& path);

// The rows a file of the open dialog gives at the close, nothing measured: a play list's, or the
// file's own when it may be a song (a disc track among them is measured at the next start).
void RowsAtCloseOf(const std::string& path, std::vector<PlayListEntry>& out);

// Writes the user's list to playlist.dat. A file there that could not be taken at start
// (`keepAside`) is left as it is while the list is empty, else moved first to playlist.dat.bak,
// or the next free name when one was kept before (`movedAside` then), and the user is told where;
// a folder is never moved, and the list is then not written. The error's text, empty when it was
// written. Its steps are counted in `steps` as it goes.
std::string WriteUserList(const std::string& path, const std::vector<PlayListEntry>& entries,
                          bool keepAside, bool* movedAside, sys::WriteSteps* steps = nullptr);

// What the start tells of a playlist.dat it could not read: why, and what the close does with it.
std::string UnreadListText(const std::string& path, const std::string& why);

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

// At the close: the list as it stands, the reads under way and the rows still to come, taken
// from the panel to be made into playlist.dat off the window's thread.
struct RowsAtClose {
    std::string path;                  // playlist.dat
    std::vector<PlayListEntry> shown;  // the user's list as it stands
    bool keepAside{};                  // playlist.dat could not be taken at start
    std::future<StartRead> start;
    std::future<ListRead> load;
    std::vector<std::string> openedDuringLoad;
    std::size_t loadMark{};
    std::vector<PlayListEntry> rows;  // still to append, from nextRow
    std::size_t nextRow{};
    bool opened{};  // the open dialog's files were being added
    std::future<OpenedListRead> openRead;
    std::vector<std::string> openedPaths;  // those not yet added
    // True once the close no longer waits for these rows: the files are not looked at then.
    std::function<bool()> givenUp;
};

// The whole list to save at the close, off the window's thread: the reads under way waited for.
std::vector<PlayListEntry> WholeListAtClose(RowsAtClose& rows);

}  // namespace vtn::panels
