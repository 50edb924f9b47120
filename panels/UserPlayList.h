#pragma once
// The player's own list as files, with no window: what the rows of the list are at the close (the
// list shown and the reads still under way, in the order they would have joined it), and
// playlist.dat written with its rule for a file that could not be read at the start (kept aside
// at a free .bak name, never over one kept before). The reads themselves are PlayerReads'.
// Threads: any; MaybeSong asks the measuring readers (g_listSources), the rows at the close only
// the copy of their types they are handed.
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "panels/PlayListFile.h"
#include "panels/PlayerReads.h"
#include "panels/ReadProgress.h"
#include "panels/SongTypes.h"

namespace vtn::panels {

// Whether a file may be a song: a reader takes its type, or it is a MIDI file.
bool MaybeSong(const std::string& path);

// The rows a file of the open dialog gives at the close, nothing measured: a play list's, or the
// file's own when it may be a song (a disc track among them is measured at the next start).
void RowsAtCloseOf(const std::string& path, const SongTypes& types, ReadProgress* progress,
                   std::vector<PlayListEntry>& out);

// Writes the user's list to playlist.dat. A file there that could not be taken at start
// (`keepAside`) is left as it is while the list is empty, else moved first to playlist.dat.bak,
// or the next free name when one was kept before (`movedAside` then), and the user is told where;
// a folder is never moved, and the list is then not written. The error's text, empty when it was
// written.
std::string WriteUserList(const std::string& path, const std::vector<PlayListEntry>& entries,
                          bool keepAside, bool* movedAside);

// What the start tells of a playlist.dat it could not read: why, and what the close does with it.
std::string UnreadListText(const std::string& path, const std::string& why);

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
    // The types the readers take, for the open dialog's files; and the building's own steps
    // (told to stop once the close gives up).
    SongTypes types;
    std::shared_ptr<ReadProgress> building;
};

// The whole list to save at the close, off the window's thread: the reads under way waited for,
// each step of its own counted in `rows.building`.
std::vector<PlayListEntry> WholeListAtClose(RowsAtClose& rows);

}  // namespace vtn::panels
