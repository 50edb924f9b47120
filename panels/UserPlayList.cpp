// The player's own list as files: a list file read, the rows at the close and playlist.dat's
// write, with no window.
#include "panels/UserPlayList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>

#include "audio/ModuleDiscovery.h"
#include "panels/SongFiles.h"
#include "platform/sys/SafeFile.h"
#include "platform/sys/Trace.h"

namespace vtn::panels {

namespace {

// Whether a path names a song by its type alone, without a look at the disk: a reader takes its
// extension, or it is a MIDI file's. The readers are asked once an extension (`known` keeps
// their answers), since asking them is a call into their modules.
bool SongByType(const std::string& path, std::map<std::string, bool>& known) {
    const std::string extension = panels::UpperExtension(path);
    if (extension.empty() || extension == "M3U") return false;
    const auto found = known.find(extension);
    if (found != known.end()) return found->second;
    const bool song = extension == "MID" || extension == "MIDI" || extension == "RMI" ||
                      extension == "KAR" ||
                      panels::FindReader(g_listSources.fileModules, path) != nullptr ||
                      panels::FindReader(g_listSources.cdModules, path) != nullptr;
    known.emplace(extension, song);
    return song;
}

}  // namespace

panels::PlayListRead ReadListEntries(const std::string& path,
                                     std::vector<panels::PlayListEntry>& out, std::string* why,
                                     const std::atomic<bool>* stop) {
    std::vector<panels::PlayListEntry> listed;
    const panels::PlayListRead read = panels::ReadPlayListFile(path, listed, why);
    std::size_t taken = 0;
    std::map<std::string, bool> songTypes;
    for (panels::PlayListEntry& e : listed) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) break;
        if (!e.duration.empty() || SongByType(e.path, songTypes)) {
            out.push_back(std::move(e));
            ++taken;
        } else {
            sys::DebugTrace("%s: %s was not taken into the list\n", path.c_str(), e.path.c_str());
        }
    }
    if (taken == 0 && !listed.empty()) return panels::PlayListRead::NotAList;
    return read;
}

bool HasDiscTracks(const std::vector<panels::PlayListEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const panels::PlayListEntry& e) {
        return e.duration.empty() && panels::UpperExtension(e.path) == "CDA";
    });
}

bool MaybeSong(const std::string& path) {
    return panels::FindReader(g_listSources.fileModules, path) != nullptr ||
           panels::FindReader(g_listSources.cdModules, path) != nullptr ||
           panels::LooksLikeMidi(path);
}

void RowsAtCloseOf(const std::string& path, std::vector<panels::PlayListEntry>& out) {
    const std::string extension = panels::UpperExtension(path);
    if (extension == "M3U")
        ReadListEntries(path, out);
    else if (extension == "CDA" || MaybeSong(path))
        out.push_back({panels::SongTitle(path), "", path, ""});
}

std::string WriteUserList(const std::string& path,
                          const std::vector<panels::PlayListEntry>& entries, bool keepAside,
                          bool* movedAside, sys::WriteSteps* steps) {
    if (keepAside && entries.empty()) return {};
    if (keepAside) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return path + ": a folder is there, which is left as it is";
        std::string error;
        const std::string kept = sys::MoveToFreeBackupName(path, &error);
        if (!error.empty()) return path + ": could not be moved aside: " + error;
        *movedAside = true;
        if (steps != nullptr) steps->fetch_add(1, std::memory_order_relaxed);
        if (!kept.empty()) {
            std::fprintf(stderr, "vtn_voice: %s could not be read at the start; it is kept as %s\n",
                         path.c_str(), kept.c_str());
            std::fflush(stderr);
        }
    }
    std::string error;
    if (panels::WritePlayListFile(path, entries, &error, steps)) return {};
    return error.empty() ? path + ": not written" : error;
}

std::string UnreadListText(const std::string& path, const std::string& why) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return why + ": a folder, left as it is; the list is not saved while it is there";
    const std::string backup = sys::FreeBackupName(path);
    return why + ": kept; once you change the list, the close keeps it as " +
           backup.substr(backup.rfind('/') + 1) + " and writes your list";
}

std::vector<PlayListEntry> WholeListAtClose(RowsAtClose& rows) {
    // As the rows would have joined the list: the saved list's after what the user added during
    // its read, a loaded list in place of all before it, then the rows still to come and the
    // open dialog's files.
    std::vector<panels::PlayListEntry> entries = std::move(rows.shown);
    const auto append = [&entries](std::vector<panels::PlayListEntry>& more, std::size_t from) {
        if (from < more.size())
            entries.insert(entries.end(), std::make_move_iterator(more.begin() + from),
                           std::make_move_iterator(more.end()));
    };
    if (rows.start.valid()) {
        StartRead read = rows.start.get();
        struct stat st {};
        rows.keepAside =
            read.result != panels::PlayListRead::Read && ::lstat(rows.path.c_str(), &st) == 0;
        append(read.entries, 0);
    }
    std::vector<std::string> later = std::move(rows.openedDuringLoad);
    if (rows.load.valid()) {
        ListRead read = rows.load.get();
        if (!read.entries.empty()) {
            entries = std::move(read.entries);
            rows.rows.clear();
            rows.opened = false;
            later.erase(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(
                                                           std::min(rows.loadMark, later.size())));
        }
    }
    append(rows.rows, rows.nextRow);
    // Given up while the reads were waited for: the close has gone on, and the readers may go.
    const auto givenUp = [&rows] { return rows.givenUp && rows.givenUp(); };
    if (givenUp()) return entries;
    if (rows.opened) {
        if (rows.openRead.valid()) {
            OpenedListRead read = rows.openRead.get();
            append(read.entries, 0);
        }
        for (const std::string& path : rows.openedPaths)
            if (!givenUp()) RowsAtCloseOf(path, entries);
    }
    for (const std::string& path : later)
        if (!givenUp()) RowsAtCloseOf(path, entries);
    return entries;
}

}  // namespace vtn::panels
