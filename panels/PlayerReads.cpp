// The player's reads off the window's thread, each counting its steps and ending once stopped.
#include "panels/PlayerReads.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "panels/SongFiles.h"
#include "platform/sys/Trace.h"

namespace vtn::panels {

namespace {

// A null progress means a read that nobody can stop; it runs to its end.
bool Stopped(const ReadProgress* progress) {
    return progress != nullptr && progress->Stopped();
}

void Advance(ReadProgress* progress) {
    if (progress != nullptr) progress->Advance();
}

bool IsRegularFile(const std::string& path) {
    // stat follows links, so a link to a regular file counts, while a folder or a path that cannot
    // be looked at does not.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Never destroyed: a look the close gave up may still ask for it as the program ends.
struct RowLookHook {
    std::mutex mutex;
    std::function<void(const std::string&)> look;
};
RowLookHook& TheRowLookHook() {
    static auto* const hook = new RowLookHook();
    return *hook;
}

}  // namespace

PlayListRead ReadListEntries(const std::string& path, std::vector<PlayListEntry>& out,
                             const SongTypes& types, std::string* why, ReadProgress* progress) {
    std::vector<PlayListEntry> listed;
    // The file's reader counts into the same counter that Advance moves, so a wait sees one rising
    // sum through the reading and the sorting of entries.
    const PlayListRead read =
        ReadPlayListFile(path, listed, why, progress != nullptr ? progress->Counter() : nullptr);
    std::size_t taken = 0;
    for (PlayListEntry& e : listed) {
        if (Stopped(progress)) break;
        Advance(progress);
        // A duration is enough to take an entry whatever its type; without one, the type must be
        // known.
        if (!e.duration.empty() || types.ByType(e.path)) {
            out.push_back(std::move(e));
            ++taken;
        } else {
            sys::DebugTrace("%s: %s was not taken into the list\n", path.c_str(), e.path.c_str());
        }
    }
    // Entries are appended to `out`, which may hold some already, so `taken` and not its size
    // tells whether this list gave any.
    if (taken == 0 && !listed.empty()) return PlayListRead::NotAList;
    return read;
}

bool HasDiscTracks(const std::vector<PlayListEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const PlayListEntry& e) {
        // A disc track that already has its duration needs no measuring and does not count here.
        return e.duration.empty() && UpperExtension(e.path) == "CDA";
    });
}

StartRead ReadSavedList(const std::string& path, const SongTypes& types, ReadProgress* progress) {
    StartRead read;
    read.result = ReadListEntries(path, read.entries, types, &read.why, progress);
    read.discTracks = HasDiscTracks(read.entries);
    return read;
}

ListRead ReadLoadedList(const std::string& path, const SongTypes& types, ReadProgress* progress) {
    ListRead read{path, {}};
    ReadListEntries(path, read.entries, types, nullptr, progress);
    read.discTracks = HasDiscTracks(read.entries);
    // Needs the entries filled by the read above, and goes on counting into the same progress.
    read.found = FoundWithLength(read.entries, nullptr, progress);
    return read;
}

OpenedListRead ReadOpenedList(const std::string& path, const SongTypes& types,
                              ReadProgress* progress) {
    OpenedListRead read;
    ReadListEntries(path, read.entries, types, nullptr, progress);
    read.discTracks = HasDiscTracks(read.entries);
    // Differs from a Load in that it also collects the paths without a length, for when no song
    // with one is there.
    read.found = FoundWithLength(read.entries, &read.waiting, progress);
    return read;
}

bool FoundWithLength(const std::vector<PlayListEntry>& entries, std::vector<std::string>* waiting,
                     ReadProgress* progress) {
    bool found = false;
    for (const PlayListEntry& e : entries) {
        if (Stopped(progress)) break;
        if (e.duration.empty()) {
            if (waiting != nullptr) waiting->push_back(e.path);
        } else if (!found) {
            // Once one is found the disk is left alone, but the loop goes on through the remaining
            // entries.
            found = SongIsThere(e.path);
        }
        // Counted after the look, so a look that hangs leaves the count standing and the wait can
        // tell.
        Advance(progress);
    }
    // The waiting paths matter only when nothing with a length was found: an entry without one
    // followed by a song that is there ends as true with an empty `waiting`.
    if (found && waiting != nullptr) waiting->clear();
    return found;
}

OpenStartLook LookForFirstSong(const std::vector<std::string>& paths, int from,
                               ReadProgress* progress) {
    for (std::size_t i = 0; i < paths.size() && !Stopped(progress); ++i) {
        Advance(progress);
        if (paths[i].empty() || !RowIsPlayable(paths[i])) continue;
        // The index is the list's row, not the place in `paths`: with `from` 5, a hit on the third
        // path gives row 7.
        return {from + static_cast<int>(i), paths[i]};
    }
    return {from + static_cast<int>(paths.size()), {}};
}

bool RowFileIsThere(const std::string& path) {
    RowLookHook& hook = TheRowLookHook();
    std::function<void(const std::string&)> look;
    {
        // The hook is copied under the lock and called after it is released, so a look that blocks
        // does not hold up other looks or SetRowLookForTesting.
        const std::lock_guard<std::mutex> lock(hook.mutex);
        look = hook.look;
    }
    if (look) look(path);
    return IsRegularFile(path);
}

bool SongIsThere(const std::string& path) {
    // The file look comes first, so the hook is called for disc tracks too.
    return RowFileIsThere(path) || UpperExtension(path) == "CDA";
}

bool RowIsPlayable(const std::string& path) {
    return RowFileIsThere(path) || path.find(".cda") != std::string::npos;
}

void SetRowLookForTesting(std::function<void(const std::string&)> look) {
    RowLookHook& hook = TheRowLookHook();
    const std::lock_guard<std::mutex> lock(hook.mutex);
    // An empty function takes the hook away; a look that has already copied the old one may still
    // call it.
    hook.look = std::move(look);
}

}  // namespace vtn::panels
