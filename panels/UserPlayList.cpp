// The player's own list as files: the rows at the close and playlist.dat's write, with no
// window.
#include "panels/UserPlayList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "audio/ModuleDiscovery.h"
#include "panels/SongFiles.h"
#include "platform/sys/SafeFile.h"

namespace vtn::panels {

bool MaybeSong(const std::string& path) {
    return panels::FindReader(g_listSources.fileModules, path) != nullptr ||
           panels::FindReader(g_listSources.cdModules, path) != nullptr ||
           panels::LooksLikeMidi(path);
}

void RowsAtCloseOf(const std::string& path, const SongTypes& types, ReadProgress* progress,
                   std::vector<panels::PlayListEntry>& out) {
    const std::string extension = panels::UpperExtension(path);
    if (extension == "M3U")
        ReadListEntries(path, out, types, nullptr, progress);
    else if (extension == "CDA" || types.ReaderTakes(path) || panels::LooksLikeMidi(path))
        out.push_back({panels::SongTitle(path), "", path, ""});
    if (progress != nullptr) progress->Advance();
}

std::string WriteUserList(const std::string& path,
                          const std::vector<panels::PlayListEntry>& entries, bool keepAside,
                          bool* movedAside) {
    if (keepAside && entries.empty()) return {};
    if (keepAside) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return path + ": a folder is there, which is left as it is";
        std::string error;
        const std::string kept = sys::MoveToFreeBackupName(path, &error);
        if (!error.empty()) return path + ": could not be moved aside: " + error;
        *movedAside = true;
        if (!kept.empty()) {
            std::fprintf(stderr, "vtn_voice: %s could not be read at the start; it is kept as %s\n",
                         path.c_str(), kept.c_str());
            std::fflush(stderr);
        }
    }
    std::string error;
    if (panels::WritePlayListFile(path, entries, &error)) return {};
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
    ReadProgress* const building = rows.building.get();
    const auto step = [building] {
        if (building != nullptr) building->Advance();
    };
    // A part at a time, each a step: a long list's rows on a busy machine are progress too.
    constexpr std::size_t kRowsAStep = 20000;
    const auto append = [&entries, &step](std::vector<panels::PlayListEntry>& more,
                                          std::size_t from) {
        if (from >= more.size()) return;
        entries.reserve(entries.size() + (more.size() - from));
        for (std::size_t at = from; at < more.size(); at += kRowsAStep) {
            const std::size_t to = std::min(more.size(), at + kRowsAStep);
            entries.insert(entries.end(), std::make_move_iterator(more.begin() + at),
                           std::make_move_iterator(more.begin() + to));
            step();
        }
    };
    step();
    if (rows.start.valid()) {
        StartRead read = rows.start.get();
        step();
        struct stat st {};
        rows.keepAside =
            read.result != panels::PlayListRead::Read && ::lstat(rows.path.c_str(), &st) == 0;
        append(read.entries, 0);
    }
    std::vector<std::string> later = std::move(rows.openedDuringLoad);
    if (rows.load.valid()) {
        ListRead read = rows.load.get();
        step();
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
            step();
            append(read.entries, 0);
        }
        for (const std::string& path : rows.openedPaths)
            if (!givenUp()) RowsAtCloseOf(path, rows.types, building, entries);
    }
    for (const std::string& path : later)
        if (!givenUp()) RowsAtCloseOf(path, rows.types, building, entries);
    return entries;
}

}  // namespace vtn::panels
