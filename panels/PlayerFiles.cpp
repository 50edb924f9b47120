// The player panel's ways of filling its play list: single files (measured, never decoded),
// folder trees, play list files and the open dialogs; the list's files themselves are
// UserPlayList's, the disc's tracks PlayerDisc's.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "audio/ModuleDiscovery.h"
#include "audio/engine/EnginePause.h"
#include "audio/engine/EngineServices.h"
#include "foundation/dialogs/YFileDialog.h"
#include "panels/PanelHost.h"
#include "panels/PlayerNotices.h"
#include "panels/SongFiles.h"
#include "panels/UIPlayerFrame.h"
#include "panels/UserPlayList.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/EndSignals.h"
#include "platform/ui/Shell.h"

using namespace vtn;
using panels::MaybeSong;
using panels::ReadListEntries;
using panels::UnreadListText;

namespace {
constexpr int kMaxFolderDepth = 32;
constexpr unsigned kFileBufferBytes = 2560;
constexpr const char* kAspiMessage =
    "aspi driver has not installed. Please install aspi driver if you want to play cda file "
    "format";
constexpr const char* kListFilter = "PlayList File (*.M3U)|*.M3U|";
constexpr const char* kLoadListFilter =
    "All Supported types|*.m3u|PlayList File (*.M3U)|*.M3U|All Files (*.*)|*.*|";

// How often measured durations are filled into the list while songs are measured.
constexpr unsigned kMeasuredMs = 40;
constexpr auto kMeasuredWalk = std::chrono::milliseconds(500);

// Whether the CD access layer is there: tested once a process.
int g_cdLayerPresent = -1;

std::string SongFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool IsInside(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            (root == "/" || path[root.size()] == '/'));
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the song and play list dialogs start: the one folder they share, kept between runs in
// directory.dat, else the user's music folder, else the home folder (a folder that is not there
// would leave the choice to the toolkit, which takes whatever folder a dialog showed last).
std::string DialogFolder() {
    PanelHost* host = GetPanelHost();
    if (host != nullptr && IsFolder(host->PlayListFolder())) return host->PlayListFolder();
    if (const std::string music = sys::MusicFolder(); IsFolder(music)) return music;
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : std::string();
}

void SetDialogFolder(const std::string& folder) {
    if (PanelHost* host = GetPanelHost()) host->PlayListFolder() = folder;
}

// The measuring readers and the MIDI file player serve one song at a time, on whichever thread
// measures.
std::mutex g_measureLock;
// How long the close waits for a song in hand to be measured: far longer than any file takes (the
// readers' work on a damaged one is bounded too), short enough not to hold the close.
constexpr std::chrono::milliseconds kMeasureWaitAtClose{2000};

// The duration text of a song file, nullopt when nothing takes it as a song.
std::optional<std::string> MeasureSong(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_measureLock);
    if (const std::optional<int> midi = panels::MeasureMidiFile(path)) {
        if (*midi <= 0) return std::nullopt;
        return panels::MidiDurationText(*midi);
    }
    std::optional<int> seconds;
    if (CManageFileModule* file = panels::FindReader(g_listSources.fileModules, path))
        seconds = panels::MeasureWithReader(*file, path);
    else if (CManageCDModule* cd = panels::FindReader(g_listSources.cdModules, path))
        seconds = panels::MeasureWithReader(*cd, path);
    if (!seconds) return std::nullopt;
    return panels::ModuleDurationText(*seconds);
}

// A playlist.dat larger than this is read off the window's thread (some 4,000 lines).
constexpr off_t kReadAtOnceBytes = 256 * 1024;
// Rows a tick of the measuring timer appends of a list read off the window's thread.
constexpr std::size_t kRowsATick = 2500;

off_t FileBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Rows a pass of the close copies from the list, between which the windows are answered.
constexpr int kRowsAPass = 20000;

// What the close leaves to a thread the disk holds (a future, whose destructor would wait for
// that thread): kept until the process ends, reachable, never destroyed. Window's thread only.
template <typename T>
void LeaveForGood(T thing) {
    static auto* const kept = new std::vector<T>();
    kept->push_back(std::move(thing));
}

// Measures made known a tick, how long a pass of the walk of the rows for them may take, and the
// blocks freed a tick of what the measuring is done with.
constexpr std::size_t kMeasuresATake = 20000;
constexpr auto kWalkPass = std::chrono::milliseconds(8);
constexpr std::size_t kFreesATick = 20000;

// The box that names files the list did not take.
void NotAddedBox(const std::string& text) {
    PanelHost* host = GetPanelHost();
    ui::MessageBox(host != nullptr ? host->MainWindowHandle() : nullptr, text, "Play list",
                   ui::MB_OK);
}

}  // namespace

void UIPlayerFrame::SetRowLookForTesting(std::function<void(const std::string&)> look) {
    panels::SetRowLookForTesting(std::move(look));
}

int UIPlayerFrame::MeasureEntry(const std::string& path, const std::string& songKey,
                                std::vector<panels::PlayListEntry>& out) {
    const std::string title = panels::SongTitle(path);
    const std::string extension = panels::UpperExtension(path);
    if (g_cdLayerPresent == -1) {
        vtn::lib::Library probe;
        g_cdLayerPresent = probe.Load(audio::ModuleFolder() + "/CDRip.so") ? 1 : 0;
    }
    if (extension == "CDA" && g_cdLayerPresent == 0) {
        if (!m_aspiMessageShown) {
            PanelHost* host = GetPanelHost();
            ui::MessageBox(host != nullptr ? host->MainWindowHandle() : nullptr, kAspiMessage, "",
                           ui::MB_OK);
            m_aspiMessageShown = 1;
        }
        return 0;
    }
    if (extension == "M3U") {
        const std::size_t before = out.size();
        ReadListSongs(path, out);
        return out.size() > before ? 1 : 0;
    }
    std::optional<std::string> duration = MeasureSong(path);
    if (!duration) return 0;
    out.push_back({title, std::move(*duration), path, songKey});
    return 1;
}

panels::PlayListRead UIPlayerFrame::ReadListSongs(const std::string& path,
                                                  std::vector<panels::PlayListEntry>& out,
                                                  std::string* why) {
    std::vector<panels::PlayListEntry> listed;
    const panels::PlayListRead read =
        ReadListEntries(path, listed, panels::SongTypes::OfListReaders(), why);
    return TakeListSongs(read, listed, out);
}

panels::PlayListRead UIPlayerFrame::TakeListSongs(panels::PlayListRead read,
                                                  std::vector<panels::PlayListEntry>& listed,
                                                  std::vector<panels::PlayListEntry>& out) {
    std::size_t taken = 0;
    for (panels::PlayListEntry& e : listed) {
        // Songs named by their path alone wait in the list while they are measured; a disc
        // track is measured at once, as added.
        if (!e.duration.empty() || panels::UpperExtension(e.path) != "CDA") {
            out.push_back(std::move(e));
            ++taken;
        } else if (MeasureEntry(e.path, "", out) == 1) {
            ++taken;
        }
    }
    if (taken == 0 && !listed.empty()) read = panels::PlayListRead::NotAList;
    return read;
}

int UIPlayerFrame::AddFile(const std::string& path, const std::string& songKey) {
    std::vector<panels::PlayListEntry> entries;
    const int result = MeasureEntry(path, songKey, entries);
    if (AppendEntries(entries) > 0) m_playList.Redraw();
    return m_playList.Count() == 0 ? 0 : result;
}

int UIPlayerFrame::AppendEntries(const std::vector<panels::PlayListEntry>& entries,
                                 std::size_t from, std::size_t count) {
    std::vector<std::string> later;
    int appended = 0;
    const std::size_t to = std::min(entries.size(), from + std::min(count, entries.size()));
    for (std::size_t i = from; i < to; ++i) {
        const panels::PlayListEntry& e = entries[i];
        if (!e.duration.empty()) {
            m_playList.Append(e);
        } else {
            if (!m_measurer) m_measurer = std::make_unique<panels::SongMeasurer>(&MeasureSong);
            const std::optional<std::string>* known = m_measurer->Known(e.path);
            if (known != nullptr && !*known) continue;  // measured already: no song
            if (known != nullptr) {
                m_playList.Append({e.title, **known, e.path, e.songKey});
            } else {
                later.push_back(e.path);
                m_playList.Append(e);
            }
        }
        // What the user adds while a disc's tracks are shown still belongs to the user's list.
        if (m_discList) m_userList.push_back(e);
        ++appended;
    }
    if (!later.empty()) {
        m_measurer->Add(later);
        if (IsCreated()) ui::SetTimer(Handle(), TIMER_MEASURED, kMeasuredMs);
    }
    return appended;
}

int UIPlayerFrame::AddSongLater(const std::string& path) {
    const std::string extension = panels::UpperExtension(path);
    // Play lists and disc tracks are taken as they are added.
    if (extension == "M3U" || extension == "CDA") return AddFile(path, "");
    if (!MaybeSong(path)) return 0;
    return AppendEntries({{panels::SongTitle(path), "", path, ""}}) > 0 ? 1 : 0;
}

void UIPlayerFrame::LoadStartList() {
    m_unreadListReason.clear();
    m_startSong = -1;
    UpdateStatusText(SongBoxText::Blank);
    const std::string path = UserListPath();
    if (FileBytes(path) > kReadAtOnceBytes) {
        // A long list is read off this thread; its rows then come a few thousand a tick.
        m_startProgress = std::make_shared<panels::ReadProgress>();
        m_startReading = std::async(
            std::launch::async,
            [path, progress = m_startProgress, types = panels::SongTypes::OfListReaders()] {
                return panels::ReadSavedList(path, types, progress.get());
            });
        if (IsCreated()) ui::SetTimer(Handle(), TIMER_MEASURED, kMeasuredMs);
        return;
    }
    TakeStartList(panels::ReadSavedList(path, panels::SongTypes::OfListReaders(), nullptr), true);
}

void UIPlayerFrame::TakeStartList(StartRead read, bool tell) {
    // Disc tracks are measured here, in their places; a list without any is taken whole.
    std::vector<panels::PlayListEntry> entries;
    const panels::PlayListRead result =
        read.discTracks ? TakeListSongs(read.result, read.entries, entries) : read.result;
    if (!read.discTracks) entries = std::move(read.entries);
    // A list file that is there but cannot be taken is kept for the user, never replaced by
    // an empty list at close; one that could not be read at all is left as it is, and the user
    // is told once the panel shows.
    struct stat st {};
    if (result == panels::PlayListRead::Unreadable && ::lstat(UserListPath().c_str(), &st) == 0) {
        m_unreadListReason = read.why.empty() ? "could not be read" : read.why;
        if (tell)
            ui::PostToUiThread([said = UnreadListText(UserListPath(), m_unreadListReason)] {
                if (PanelHost* host = GetPanelHost()) host->ReportUnreadFile("playlist.dat", said);
            });
    }
    // Whatever is there (a folder, a FIFO, a file that is not a list) is kept for the user.
    m_keepListFile =
        result != panels::PlayListRead::Read && ::lstat(UserListPath().c_str(), &st) == 0;
    if (m_keepListFile) sys::DebugTrace("the play list file could not be read\n");
    // The song to select shows once its row is in.
    const int listed = static_cast<int>(entries.size());
    AppendInTicks(std::move(entries));
    if (result == panels::PlayListRead::Read && listed > 0) {
        m_startSong = m_lastSongNumber >= 0 && m_lastSongNumber < listed ? m_lastSongNumber : 0;
        ShowStartSong();
    }
}

void UIPlayerFrame::TakeMeasured() {
    if (m_startReading.valid() &&
        m_startReading.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        StartRead read = m_startReading.get();
        sys::DebugTrace("player: the saved list's read ended (%zu rows)\n", read.entries.size());
        TakeStartList(std::move(read), true);
    }
    if (m_listReading.valid() &&
        m_listReading.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        ListRead read = m_listReading.get();
        // Disc tracks are measured here, in their places, as the list is taken.
        if (read.discTracks) {
            std::vector<panels::PlayListEntry> entries;
            TakeListSongs(panels::PlayListRead::Read, read.entries, entries);
            read.entries = std::move(entries);
        }
        const bool replaces = !read.entries.empty();
        std::vector<std::string> later = TakeOpenedDuringLoad(replaces);
        if (replaces) ReplaceList(read.path, std::move(read.entries), read.found);
        if (!later.empty()) QueueOpened(std::move(later));
        if (!replaces) ListNotRead(read.path);
    }
    m_givenUpReads.DropEnded();
    if (!m_rowsToAppend.empty()) {
        AppendEntries(m_rowsToAppend, m_nextRow, kRowsATick);
        m_nextRow += kRowsATick;
        if (m_nextRow >= m_rowsToAppend.size()) m_rowsToAppend.clear();
        ShowStartSong();
        m_playList.Redraw();
    }
    TakeOpenedList();
    ContinueOpenStart();
    TakeDroppedTell();
    // What was measured becomes known a part a tick, also while rows still come, and what is
    // done with is freed so: a million at once would hold the window.
    if (m_measurer && m_measurer->TakeDone(kMeasuresATake)) m_measuredWaiting = true;
    const bool freeing = FreeAPart();
    // Rows are not dropped while the open dialog's first song is looked for among them.
    if (m_startReading.valid() || m_listReading.valid() || !m_rowsToAppend.empty() || m_opened ||
        m_openStart || !m_givenUpReads.Empty())
        return;
    if (!m_measurer) {
        if (IsCreated() && !m_droppedTell.valid() && !freeing)
            ui::KillTimer(Handle(), TIMER_MEASURED);
        return;
    }
    // A walk of a long list and its drawing take the window's thread a while: a few times a
    // second shows the durations soon enough, and a walk goes in passes of a few milliseconds,
    // between which the window answers.
    const auto now = std::chrono::steady_clock::now();
    if (!m_walk.Running() && m_measuredWaiting &&
        (!m_measurer->Busy() || now - m_measuredWalk >= kMeasuredWalk)) {
        m_measuredWaiting = false;
        m_measuredWalk = now;
        m_walk.Start(m_playList);
    }
    if (m_walk.Running()) {
        const YUIComboItem* shown = m_playList.Current();
        const std::string before = shown != nullptr ? shown->secondText : std::string();
        const int current = m_playList.CurrentIndex();
        const bool over = m_walk.Pass(
            m_playList, [this](std::string_view path) { return m_measurer->Known(path); },
            &m_droppedRows, now + kWalkPass);
        const bool stopped = g_audioSourceState.load() == kSourceStopped;
        if (current >= 0 && m_playList.CurrentIndex() < 0 && m_playList.Count() > 0 && stopped) {
            // The song chosen was no song: the list's first one takes its place.
            m_playList.MakeCurrent(0);
            UpdateStatusText(0);
        } else if (shown != nullptr && before.empty() && !shown->secondText.empty() &&
                   m_songShown && stopped) {
            UpdateStatusText(0);
        }
        if (!over) return;
    }
    if (m_measurer->Busy() || m_measuredWaiting) return;
    m_measurer->Forget();
    // From here the timer goes on only to free what the measuring is done with, a part a tick,
    // and to tell what it dropped.
    if (IsCreated() && !m_measurer->FreeSome(0) && m_rowsToFree.empty() && !m_droppedTell.valid())
        ui::KillTimer(Handle(), TIMER_MEASURED);
    if (!m_listLoad || m_playList.Count() > 0) {
        m_listLoad.reset();
        TellDroppedRows();
        return;
    }
    ListLoad load = std::move(*m_listLoad);
    m_listLoad.reset();
    // None of the new list's songs could be read: the list before it comes back, and that is
    // what the user is told.
    FreeLater(std::move(m_droppedRows));
    m_droppedRows.clear();
    m_openedLists.clear();
    for (const auto& e : load.before) m_playList.Append(e);
    if (load.current >= 0 && load.current < m_playList.Count()) {
        m_playList.MakeCurrent(load.current);
        UpdateStatusText(0);
    }
    m_playList.Redraw();
    ListNotRead(load.path);
}

void UIPlayerFrame::TellDroppedRows() {
    if (m_droppedRows.empty() && m_openedLists.empty()) return;
    // One sorted out at a time: these wait for the boxes of the one before.
    if (m_droppedTell.valid()) {
        if (IsCreated()) ui::SetTimer(Handle(), TIMER_MEASURED, kMeasuredMs);
        return;
    }
    // Sorted out off this thread (a list from elsewhere may drop a million rows); the boxes come
    // once it is done.
    m_droppedTell = std::async(
        std::launch::async,
        [droppedRows = std::move(m_droppedRows), openedLists = std::move(m_openedLists)]() mutable {
            // Each file once, in the list's order; a list's missing songs go with the list.
            std::unordered_set<std::string_view> gone(droppedRows.begin(), droppedRows.end());
            std::unordered_set<std::string_view> toldWithList;
            DroppedTell tell;
            for (const auto& [list, songs] : openedLists) {
                if (!std::all_of(songs.begin(), songs.end(),
                                 [&](const std::string& path) { return gone.count(path) > 0; }))
                    continue;
                tell.emptyLists.push_back(list);
                toldWithList.insert(songs.begin(), songs.end());
            }
            std::vector<std::string> dropped;
            for (const std::string& path : droppedRows)
                if (!toldWithList.count(path) && gone.erase(path) > 0) dropped.push_back(path);
            for (const std::string& path : dropped)
                sys::DebugTrace("%s was not added to the play list\n", path.c_str());
            tell.notAdded = panels::NotAddedSongsText(dropped);
            // Made on the window's thread, they are freed there, a part a tick.
            tell.rows = std::move(droppedRows);
            return tell;
        });
    m_droppedRows.clear();
    m_openedLists.clear();
    if (IsCreated()) ui::SetTimer(Handle(), TIMER_MEASURED, kMeasuredMs);
}

void UIPlayerFrame::TakeDroppedTell() {
    if (!m_droppedTell.valid() ||
        m_droppedTell.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    DroppedTell tell = m_droppedTell.get();
    FreeLater(std::move(tell.rows));
    for (const std::string& list : tell.emptyLists) ListNotRead(list);
    if (!tell.notAdded.empty()) NotAddedBox(tell.notAdded);
}

void UIPlayerFrame::FreeLater(std::vector<std::string> rows) {
    if (rows.empty()) return;
    if (m_rowsToFree.empty())
        m_rowsToFree = std::move(rows);
    else
        m_rowsToFree.insert(m_rowsToFree.end(), std::make_move_iterator(rows.begin()),
                            std::make_move_iterator(rows.end()));
    if (IsCreated()) ui::SetTimer(Handle(), TIMER_MEASURED, kMeasuredMs);
}

bool UIPlayerFrame::FreeAPart() {
    const std::size_t rows = std::min(m_rowsToFree.size(), kFreesATick);
    m_rowsToFree.resize(m_rowsToFree.size() - rows);
    if (m_rowsToFree.empty()) m_rowsToFree.shrink_to_fit();
    const bool measures = m_measurer && m_measurer->FreeSome(kFreesATick);
    return measures || !m_rowsToFree.empty();
}

void UIPlayerFrame::TakeRestOfList() {
    if (m_startReading.valid()) TakeStartList(m_startReading.get(), false);
    std::vector<std::string> later;
    if (m_listReading.valid()) {
        ListRead read = m_listReading.get();
        later = TakeOpenedDuringLoad(!read.entries.empty());
        // Nothing is told at the close.
        if (!read.entries.empty()) ReplaceList(read.path, std::move(read.entries), true);
    }
    if (!m_rowsToAppend.empty()) AppendEntries(m_rowsToAppend, m_nextRow);
    m_rowsToAppend.clear();
    if (m_opened) {
        if (m_openReading.valid()) {
            OpenedListRead read = m_openReading.get();
            std::vector<panels::PlayListEntry> entries;
            TakeListSongs(panels::PlayListRead::Read, read.entries, entries);
            AppendEntries(entries);
        }
        for (std::size_t i = m_opened->next; i < m_opened->paths.size(); ++i)
            AddSongLater(m_opened->paths[i]);
        m_opened.reset();
    }
    for (const std::string& path : later) AddSongLater(path);
    DropOpenStart();
}

bool UIPlayerFrame::SaveList(bool ending) {
    return SaveList(ending, true);
}

bool UIPlayerFrame::SaveList(bool ending, bool answering) {
    // A save runs further down the stack: a lost display's end, which cannot go back to it.
    if (m_listSave) {
        while (!StepListSave()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_listSave->error.empty();
    }
    if (m_listSavedAtEnd) return m_listSavedOk;
    const bool answer = answering && ui::IsUiThread() && !ui::DisplayLost() && IsCreated();
    // Nothing else runs while the windows are answered: a close, a disc, a song's end and the
    // timers come once the save is done.
    std::optional<ui::HoldBack> hold;
    if (ui::IsUiThread()) hold.emplace();
    m_listSave = std::make_unique<ListSave>();
    ListSave& save = *m_listSave;
    save.ending = ending;
    if (!ending) {
        // Before a power-off the panel goes on with the whole list, once the reads have ended.
        save.phase = ListSave::Phase::kReads;
    } else {
        m_listSavedAtEnd = true;
        // Nothing changes the rows from here: the user's input waits, and so do the measures.
        if (IsCreated()) ui::KillTimer(Handle(), TIMER_MEASURED);
        save.phase = ListSave::Phase::kCopy;
        save.rows.path = UserListPath();
        save.rows.keepAside = m_keepListFile;
        save.copyRows = !m_discList;
        if (m_discList) {
            save.rows.shown = m_userList;
        } else {
            save.count = m_playList.Count();
            save.rows.shown.reserve(static_cast<std::size_t>(save.count));
        }
    }
    if (answer)
        ui::PumpUntilWithoutInput([this] { return StepListSave(); }, INT_MAX);
    else
        while (!StepListSave()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string error = std::move(save.error);
    panels::ProgressWatch watch = std::move(save.watch);
    const std::vector<ReadProgressPtr> watched = std::move(save.watched);
    m_listSave.reset();
    if (ending) {
        m_listSavedOk = error.empty();
        EndGivenUpReads(answer, watch, watched);
        // Last: the measuring may leave the readers to its thread, which the reads used.
        LetMeasuringGo();
    }
    if (error.empty()) return true;
    sys::DebugTrace("the play list was not saved: %s\n", error.c_str());
    return false;
}

bool UIPlayerFrame::StepListSave() {
    ListSave& save = *m_listSave;
    // Every read the save may wait for, given up ones too: one that advances keeps it waiting.
    const auto steps = [this, &save] {
        std::uint64_t sum = m_givenUpReads.Steps();
        for (const ReadProgressPtr& read : save.watched)
            if (read) sum += read->Steps();
        return sum;
    };
    const auto ended = [](const auto& read) {
        return !read.valid() || read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    switch (save.phase) {
        case ListSave::Phase::kReads: {
            if (!ended(m_startReading) || !ended(m_listReading) || !ended(m_openReading)) {
                save.watched = {m_startProgress, m_listProgress, m_openProgress};
                if (!save.watch.Stalled(steps())) return false;
                // A read held by the disk (a hung mount): the file stays as it is.
                save.error = UserListPath() + ": rows still being read; the file is left as it is";
                save.phase = ListSave::Phase::kDone;
                return true;
            }
            TakeRestOfList();
            save.job = std::make_shared<ListWrite>();
            StartListWrite(UserListPath(), m_discList ? m_userList : m_playList.Entries(),
                           m_keepListFile);
            return false;
        }
        case ListSave::Phase::kCopy:
            if (save.copyRows && save.copied < save.count) {
                m_playList.CopyEntries(save.copied, kRowsAPass, save.rows.shown);
                save.copied += kRowsAPass;
                if (save.copied < save.count) return false;
            }
            TakeRowsAtClose(save.rows);
            // Judged from here: the copy of the rows is the window's own work, not the reads'.
            save.watched = {save.rows.building};
            if (save.rows.start.valid()) save.watched.push_back(m_startProgress);
            if (save.rows.load.valid()) save.watched.push_back(m_listProgress);
            if (save.rows.openRead.valid()) save.watched.push_back(m_openProgress);
            save.watch = panels::ProgressWatch(kReadsWaitAtSave);
            save.job = std::make_shared<ListWrite>();
            save.rows.givenUp = [job = std::weak_ptr<ListWrite>(save.job)] {
                const std::shared_ptr<ListWrite> held = job.lock();
                return held == nullptr || held->state == ListWrite::kGivenUp;
            };
            save.take = std::async(
                std::launch::async, [job = save.job, rows = std::move(save.rows)]() mutable {
                    TakenRows taken;
                    taken.entries = WholeListAtClose(rows);
                    taken.keepAside = rows.keepAside;
                    int taking = ListWrite::kTaking;
                    job->state.compare_exchange_strong(taking, ListWrite::kWriting);
                    return taken;
                });
            save.phase = ListSave::Phase::kTake;
            return false;
        case ListSave::Phase::kTake: {
            if (save.take.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                TakenRows taken = save.take.get();
                StartListWrite(UserListPath(), std::move(taken.entries), taken.keepAside);
                return false;
            }
            int taking = ListWrite::kTaking;
            if (!save.watch.Stalled(steps()) ||
                !save.job->state.compare_exchange_strong(taking, ListWrite::kGivenUp))
                return false;
            // The rows still being read stopped coming (a hung mount): the reads are told to
            // stop, and the thread is left to them, and its future too, which would wait for it
            // as it goes.
            for (const ReadProgressPtr& read : save.watched)
                if (read) read->Stop();
            LeaveForGood(std::move(save.take));
            save.error = UserListPath() + ": rows still being read; the file is left as it is";
            save.phase = ListSave::Phase::kDone;
            return true;
        }
        case ListSave::Phase::kWrite: {
            const sys::BoundedWrite::State state = save.write->Look();
            if (state == sys::BoundedWrite::State::kWriting) return false;
            m_listWriteGivenUp = state == sys::BoundedWrite::State::kGivenUp;
            if (m_listWriteGivenUp) {
                // The disk holds the write (a hung mount): it is left to its thread.
                save.error = UserListPath() + ": " + save.write->Error();
            } else {
                save.error = save.write->Error();
                if (save.job->movedAside) m_keepListFile = false;
            }
            save.phase = ListSave::Phase::kDone;
            return true;
        }
        case ListSave::Phase::kDone:
            return true;
    }
    return true;
}

void UIPlayerFrame::StartListWrite(std::string path, std::vector<panels::PlayListEntry> entries,
                                   bool keepAside) {
    ListSave& save = *m_listSave;
    save.write = std::make_unique<sys::BoundedWrite>([job = save.job, path = std::move(path),
                                                      entries = std::move(entries),
                                                      keepAside](sys::WriteSteps& steps) {
        return WriteUserList(path, entries, keepAside, &job->movedAside, &steps);
    });
    save.phase = ListSave::Phase::kWrite;
}

void UIPlayerFrame::TakeRowsAtClose(RowsAtClose& rows) {
    rows.types = panels::SongTypes::OfListReaders();
    rows.building = std::make_shared<panels::ReadProgress>();
    rows.start = std::move(m_startReading);
    rows.load = std::move(m_listReading);
    rows.openedDuringLoad = std::move(m_openedDuringLoad);
    m_openedDuringLoad.clear();
    rows.loadMark = m_loadMark;
    rows.rows = std::move(m_rowsToAppend);
    m_rowsToAppend.clear();
    rows.nextRow = m_nextRow;
    if (m_opened) {
        rows.opened = true;
        rows.openRead = std::move(m_openReading);
        rows.openedPaths.assign(
            m_opened->paths.begin() +
                static_cast<std::ptrdiff_t>(std::min(m_opened->next, m_opened->paths.size())),
            m_opened->paths.end());
    }
    m_opened.reset();
    DropOpenStart();
}

void UIPlayerFrame::EndGivenUpReads(bool answer, panels::ProgressWatch& watch,
                                    const std::vector<ReadProgressPtr>& watched) {
    // Told to stop, they end soon; none is waited for once the disk holds them all (a hung
    // mount): those are left to their threads, with what they use (their own copies).
    const auto ended = [this, &watch, &watched] {
        if (m_givenUpReads.DropEnded()) return true;
        std::uint64_t steps = m_givenUpReads.Steps();
        for (const ReadProgressPtr& read : watched)
            if (read) steps += read->Steps();
        return watch.Stalled(steps);
    };
    if (answer)
        ui::PumpUntilWithoutInput(ended, INT_MAX);
    else
        while (!ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_givenUpReads.Empty()) return;
    sys::DebugTrace("the close left %zu reads held by the disk\n", m_givenUpReads.Count());
    LeaveForGood(std::move(m_givenUpReads));
    m_givenUpReads = {};
}

void UIPlayerFrame::LetMeasuringGo() {
    if (!m_measurer) return;
    // The song in hand is measured first: the thread must not outlive the readers and files the
    // exit frees under it.
    if (m_measurer->StopAndWait(kMeasureWaitAtClose)) {
        m_measurer.reset();
        return;
    }
    // Only a file system that does not answer holds a song this long: the close does not wait
    // for it. The measurer and the measuring readers stay with its thread until the process ends.
    sys::DebugTrace("the close left a song being measured after %lld ms\n",
                    static_cast<long long>(kMeasureWaitAtClose.count()));
    static_cast<void>(m_measurer.release());
    static_cast<void>(new CSourceModuleSet(std::move(g_listSources)));
}

void UIPlayerFrame::TellNotAdded(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    for (const std::string& path : paths)
        sys::DebugTrace("%s was not added to the play list\n", path.c_str());
    NotAddedBox(panels::NotAddedSongsText(paths));
}

void UIPlayerFrame::ListNotRead(const std::string& path) {
    sys::DebugTrace("%s: no song could be read from it\n", path.c_str());
    // Told in a box: the picture's status line lies under the player panel.
    PanelHost* host = GetPanelHost();
    ui::MessageBox(host != nullptr ? host->MainWindowHandle() : nullptr,
                   "No song could be read from the play list.\n" + path, "Play list", ui::MB_OK);
}

void UIPlayerFrame::ListSongsMissing(const std::string& path) {
    sys::DebugTrace("%s: none of its songs is there\n", path.c_str());
    PanelHost* host = GetPanelHost();
    ui::MessageBox(host != nullptr ? host->MainWindowHandle() : nullptr,
                   "None of the play list's songs was found. They stay in the list for when they "
                   "are there again.\n" +
                       path,
                   "Play list", ui::MB_OK);
}

int UIPlayerFrame::AddFolderTree(const std::string& folder, const std::string& root, int depth) {
    if (depth > kMaxFolderDepth) return 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    int added = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // A link is taken only when it names a file inside the tree; linked folders are
            // never entered, so no loop and no walk out of the tree.
            struct stat target {};
            if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) continue;
            if (!IsInside(RealPath(path), root)) continue;
            added += AddSongLater(path);
        } else if (S_ISDIR(st.st_mode)) {
            added += AddFolderTree(path, root, depth + 1);
        } else if (S_ISREG(st.st_mode)) {
            added += AddSongLater(path);
        }
    }
    ::closedir(dir);
    return added;
}

int UIPlayerFrame::AddFolder(const std::string& folder) {
    const std::string root = RealPath(folder);
    if (root.empty()) return 0;
    const int added = AddFolderTree(folder, root, 0);
    m_playList.Redraw();
    return added;
}

int UIPlayerFrame::WritePlayList(const std::string& path) {
    std::string error;
    if (!panels::WritePlayListFile(path, m_playList.Entries(), &error)) {
        sys::DebugTrace("%s\n", error.c_str());
        PanelHost* host = GetPanelHost();
        ui::MessageBox(host != nullptr ? host->MainWindowHandle() : nullptr,
                       "The play list could not be saved.\n" + error, "", ui::MB_OK);
        return 0;
    }
    return 1;
}

int UIPlayerFrame::ReadPlayList(const std::string& path) {
    std::vector<panels::PlayListEntry> entries;
    const panels::PlayListRead read = ReadListSongs(path, entries);
    AppendEntries(entries);
    m_playList.Redraw();
    return read == panels::PlayListRead::Read ? 1 : 0;
}

int UIPlayerFrame::SavePlayListAs() {
    YFileDialog dialog(false, "m3u", "", OFN_OVERWRITEPROMPT, kListFilter, nullptr);
    dialog.m_ofn.initialDir = DialogFolder();
    if (dialog.DoModal() == 1 && WritePlayList(dialog.GetPathName()) == 1)
        SetDialogFolder(SongFolderOf(dialog.GetPathName()));
    KeepListOnTop();
    if (m_listButtons[kSaveList].IsCreated())
        m_listButtons[kSaveList].ShowState(YUIButtonBase::kNormal, 0, true);
    return 1;
}

std::string UIPlayerFrame::OpenFilesFilterText() {
    std::vector<vorn::IFilterString*> sources;
    for (const auto& reader : g_listSources.fileModules) sources.push_back(reader.get());
    for (const auto& reader : g_listSources.cdModules) sources.push_back(reader.get());
    return panels::OpenFilesFilter(panels::BuildSupportedFilter(sources));
}

int UIPlayerFrame::OpenFilesDialog() {
    EnginePause pause;
    const std::string filter = OpenFilesFilterText();
    YFileDialog dialog(true, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_EXPLORER, filter.c_str(),
                       m_playList.IsCreated() ? m_playList.Handle() : nullptr);
    dialog.SetFileBuffer(kFileBufferBytes);
    dialog.m_ofn.initialDir = DialogFolder();
    m_aspiMessageShown = 0;
    std::vector<std::string> paths;
    if (dialog.DoModal() == 1) {
        for (std::size_t position = dialog.GetStartPosition(); position != 0;)
            paths.push_back(dialog.GetNextPathName(position));
    }
    // Files chosen while a loaded list is read follow its rows.
    if (m_listReading.valid())
        m_openedDuringLoad.insert(m_openedDuringLoad.end(), paths.begin(), paths.end());
    else
        QueueOpened(std::move(paths));
    KeepListOnTop();
    if (m_buttons[kOpen].IsCreated()) m_buttons[kOpen].ShowState(YUIButtonBase::kNormal, 0, true);
    return 1;
}

void UIPlayerFrame::QueueOpened(std::vector<std::string> paths) {
    // A choice of files made while the one before is still being added follows it.
    if (m_opened) {
        m_opened->paths.insert(m_opened->paths.end(), paths.begin(), paths.end());
        return;
    }
    // Not emplace(): clang judges the nested struct's default constructor while the frame's
    // class is still incomplete, and refuses it.
    m_opened = OpenedFiles{};
    m_opened->paths = std::move(paths);
    AddOpenedFiles();
}

void UIPlayerFrame::AddOpenedFiles() {
    // The rows of a list asked for before come first: the files follow them, in order.
    m_opened->waiting = m_startReading.valid() || m_listReading.valid() || !m_rowsToAppend.empty();
    if (m_opened->waiting) {
        if (IsCreated()) ui::SetTimer(Handle(), TIMER_MEASURED, kMeasuredMs);
        return;
    }
    if (m_opened->next == 0) m_opened->before = m_playList.Count();
    while (m_opened->next < m_opened->paths.size()) {
        const std::string path = m_opened->paths[m_opened->next++];
        const int rows = m_playList.Count();
        if (panels::UpperExtension(path) == "M3U") {
            // A list is read and its rows looked at off this thread (a drive may hang), and its
            // rows come a few thousand a tick; the files chosen after it wait for them.
            m_opened->listRows = rows;
            m_openProgress = std::make_shared<panels::ReadProgress>();
            m_openReading = std::async(
                std::launch::async,
                [path, progress = m_openProgress, types = panels::SongTypes::OfListReaders()] {
                    return panels::ReadOpenedList(path, types, progress.get());
                });
            if (IsCreated()) ui::SetTimer(Handle(), TIMER_MEASURED, kMeasuredMs);
            return;
        }
        // Until one was taken each is measured here: the first song taken starts playing, so a
        // file that is no song never reaches the player; the rest are measured off this thread.
        const int added = m_opened->any ? AddSongLater(path) : AddFile(path, "");
        // A list loaded from a box this file brought up replaced the list it was added to.
        if (!m_opened) return;
        NoteOpenedFile(path, added);
    }
    OpenedFiles opened = std::move(*m_opened);
    m_opened.reset();
    m_playList.Redraw();
    if (IsCreated()) ui::SetTimer(Handle(), TIMER_PLAYER_TICK, kTickMs);
    // The first song added starts once a row of a file that is there is found among the new
    // ones: a list of missing files starts nothing (nor the list before it).
    if (opened.any) {
        m_openStart = opened.before;
        ContinueOpenStart();
    }
    // Files no reader takes and lists that gave no song or none that is there, told once the
    // button that opened the dialog is done with its click (and the first song plays).
    if (!opened.emptyLists.empty() || !opened.notAdded.empty() || !opened.missingLists.empty()) {
        ui::PostToUiThread([emptyLists = opened.emptyLists, notAdded = opened.notAdded,
                            missingLists = opened.missingLists] {
            for (const std::string& list : emptyLists) ListNotRead(list);
            for (const std::string& list : missingLists) ListSongsMissing(list);
            TellNotAdded(notAdded);
        });
    }
}

void UIPlayerFrame::NoteOpenedFile(const std::string& path, int added) {
    if (added == 1 && !m_opened->any) {
        m_opened->any = true;
        SetDialogFolder(SongFolderOf(path));
    }
    const std::string extension = panels::UpperExtension(path);
    if (extension != "M3U") {
        // A disc track without the CD layer was told so already.
        if (added != 1 && !(extension == "CDA" && g_cdLayerPresent == 0))
            m_opened->notAdded.push_back(path);
        return;
    }
    // The list was looked through as it was read.
    NoteOpenedList(path, added == 1, m_opened->listFound, std::move(m_opened->listWaiting));
}

void UIPlayerFrame::NoteOpenedList(const std::string& path, bool added, bool found,
                                   std::vector<std::string> waiting) {
    // A list with no song there: told now when none waits for its measure, else when none of
    // those turns out a song.
    if (!added)
        m_opened->emptyLists.push_back(path);
    else if (!found && waiting.empty())
        m_opened->missingLists.push_back(path);
    else if (!found)
        m_openedLists.emplace_back(path, std::move(waiting));
}

void UIPlayerFrame::TakeOpenedList() {
    if (m_opened && m_opened->waiting) AddOpenedFiles();
    // A list being loaded replaces the list unless it gives no song: the rows wait for it.
    if (!m_opened || m_opened->listRows < 0 || m_listReading.valid()) return;
    if (m_openReading.valid()) {
        // Rows of another list still coming go first.
        if (!m_rowsToAppend.empty() ||
            m_openReading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        OpenedListRead read = m_openReading.get();
        m_opened->listRows = m_playList.Count();
        m_opened->listFound = read.found;
        m_opened->listWaiting = std::move(read.waiting);
        // Disc tracks are measured here, in their places; a list without any is taken whole.
        std::vector<panels::PlayListEntry> entries;
        if (read.discTracks)
            TakeListSongs(panels::PlayListRead::Read, read.entries, entries);
        else
            entries = std::move(read.entries);
        AppendInTicks(std::move(entries));
        m_playList.Redraw();
    }
    if (!m_rowsToAppend.empty()) return;
    const int rows = m_opened->listRows;
    m_opened->listRows = -1;
    NoteOpenedFile(m_opened->paths[m_opened->next - 1], m_playList.Count() > rows ? 1 : 0);
    AddOpenedFiles();
}

void UIPlayerFrame::ContinueOpenStart() {
    if (!m_openStart) return;
    if (!m_openLook.valid()) {
        const int count = m_playList.Count();
        if (*m_openStart >= count) {
            m_openStart.reset();
            return;
        }
        // The rows are looked at off this thread, a few thousand at a time: a drive that hangs
        // holds the look, never the window. Its thread is not waited for once given up.
        const int end =
            static_cast<int>(std::min<long>(count, *m_openStart + static_cast<long>(kRowsATick)));
        std::vector<std::string> paths;
        for (int i = *m_openStart; i < end; ++i) {
            const YUIComboItem* row = m_playList.Item(i);
            paths.emplace_back(
                row != nullptr && row->value.AsText() != nullptr ? row->value.AsText() : "");
        }
        m_openLookProgress = std::make_shared<panels::ReadProgress>();
        std::promise<OpenStartLook> promise;
        m_openLook = promise.get_future();
        std::thread([promise = std::move(promise), paths = std::move(paths), from = *m_openStart,
                     progress = m_openLookProgress]() mutable {
            promise.set_value(panels::LookForFirstSong(paths, from, progress.get()));
        }).detach();
        if (IsCreated()) ui::SetTimer(Handle(), TIMER_MEASURED, kMeasuredMs);
        return;
    }
    if (m_openLook.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    const OpenStartLook look = m_openLook.get();
    if (!look.path.empty()) {
        // The rows changed meanwhile (the user took some away): they are looked at again.
        const YUIComboItem* row = m_playList.Item(look.index);
        if (row == nullptr || row->value.AsText() == nullptr || look.path != row->value.AsText()) {
            ContinueOpenStart();
            return;
        }
        m_openStart.reset();
        EnginePause pause;
        OnFilesAdded(1, look.index);
        return;
    }
    m_openStart = look.index;
    ContinueOpenStart();
}

void UIPlayerFrame::DropOpenStart() {
    if (m_openLookProgress) m_openLookProgress->Stop();
    m_openLook = {};
    m_openStart.reset();
}

int UIPlayerFrame::LoadPlayListDialog() {
    YFileDialog dialog(true, nullptr, nullptr,
                       OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, kLoadListFilter,
                       nullptr);
    dialog.m_ofn.initialDir = DialogFolder();
    m_aspiMessageShown = 0;
    if (dialog.DoModal() == 1) LoadPlayList(dialog.GetPathName());
    if (IsCreated()) ui::SetTimer(Handle(), TIMER_PLAYER_TICK, 1000);
    KeepListOnTop();
    m_playList.Redraw();
    if (m_listButtons[kOpenList].IsCreated())
        m_listButtons[kOpenList].ShowState(YUIButtonBase::kNormal, 0, true);
    return 1;
}

int UIPlayerFrame::LoadPlayList(const std::string& path) {
    if (panels::UpperExtension(path) == "M3U") {
        // A list is read and its rows looked at off this thread (a drive may hang), and then
        // replaces the list (or, giving no song, leaves it and says so); its rows come a few
        // thousand a tick. A Load still being read is given up: the newest wins.
        m_givenUpReads.Add(m_listReading, m_listProgress);
        m_loadMark = m_openedDuringLoad.size();
        m_listProgress = std::make_shared<panels::ReadProgress>();
        m_listReading = std::async(
            std::launch::async,
            [path, progress = m_listProgress, types = panels::SongTypes::OfListReaders()] {
                return panels::ReadLoadedList(path, types, progress.get());
            });
        if (IsCreated()) ui::SetTimer(Handle(), TIMER_MEASURED, kMeasuredMs);
        return 1;
    }
    // The old list goes only once the new one was read.
    std::vector<panels::PlayListEntry> entries;
    if (MeasureEntry(path, "", entries) != 1 || entries.empty()) {
        ListNotRead(path);
        return 0;
    }
    const bool found = panels::FoundWithLength(entries);
    return ReplaceList(path, std::move(entries), found);
}

void UIPlayerFrame::DropRowsToCome() {
    m_givenUpReads.Add(m_startReading, m_startProgress);
    m_givenUpReads.Add(m_listReading, m_listProgress);
    m_givenUpReads.Add(m_openReading, m_openProgress);
    m_rowsToAppend.clear();
    m_nextRow = 0;
    m_opened.reset();
    m_openedDuringLoad.clear();
    m_loadMark = 0;
    DropOpenStart();
    m_startSong = -1;
    m_openedLists.clear();
    // The reads given up go once they end.
    if (!m_givenUpReads.Empty() && IsCreated()) ui::SetTimer(Handle(), TIMER_MEASURED, kMeasuredMs);
}

std::vector<std::string> UIPlayerFrame::TakeOpenedDuringLoad(bool replaced) {
    std::vector<std::string> paths = std::move(m_openedDuringLoad);
    m_openedDuringLoad.clear();
    if (replaced) paths.erase(paths.begin(), paths.begin() + std::min(m_loadMark, paths.size()));
    m_loadMark = 0;
    return paths;
}

void UIPlayerFrame::AppendInTicks(std::vector<panels::PlayListEntry> entries) {
    AppendEntries(entries, 0, kRowsATick);
    // Drawn now: rows that came with their lengths wait for no measure, whose end would draw
    // them, and a list window opened later shows what was drawn last.
    m_playList.Redraw();
    if (entries.size() <= kRowsATick) return;
    m_rowsToAppend = std::move(entries);
    m_nextRow = kRowsATick;
    if (IsCreated()) ui::SetTimer(Handle(), TIMER_MEASURED, kMeasuredMs);
}

void UIPlayerFrame::ShowStartSong() {
    if (m_startSong < 0) return;
    const bool allIn = m_rowsToAppend.empty();
    if (m_startSong >= m_playList.Count() && !allIn) return;  // its row is still to come
    const int index = m_startSong < m_playList.Count() ? m_startSong : 0;
    m_startSong = -1;
    if (m_playList.Count() == 0) return;
    m_playList.MakeCurrent(index);
    UpdateStatusText(0);
}

int UIPlayerFrame::ReplaceList(const std::string& path, std::vector<panels::PlayListEntry> entries,
                               bool found) {
    // The list shows at once; songs named by their path alone are measured meanwhile, and when
    // none of them is a song the list before comes back. A list whose songs with lengths are all
    // missing stays (a drive not mounted yet), and the user is told.
    const bool measuredAny = std::any_of(entries.begin(), entries.end(),
                                         [](const auto& e) { return !e.duration.empty(); });
    std::vector<std::string> waiting;
    if (measuredAny && !found)
        for (const panels::PlayListEntry& e : entries)
            if (e.duration.empty()) waiting.push_back(e.path);
    ListLoad load{m_playList.Entries(), m_playList.CurrentIndex(), path};
    DropRowsToCome();
    m_playList.RemoveAll();
    m_discList = false;
    m_userList.clear();
    Stop();
    AppendInTicks(std::move(entries));
    if (measuredAny && !found && waiting.empty())
        ui::PostToUiThread([path] { ListSongsMissing(path); });
    else if (measuredAny && !found)
        m_openedLists.emplace_back(path, std::move(waiting));
    if (m_listLoad && measuredAny) m_listLoad.reset();
    if (!measuredAny && !m_listLoad) m_listLoad = std::move(load);
    if (m_playList.Count() == 0) {
        TakeMeasured();
        return 0;
    }
    SetDialogFolder(SongFolderOf(path));
    m_playList.MakeCurrent(0);
    UpdateStatusText(0);
    const int rows = m_playList.VisibleRows();
    m_playList.ScrollToEnd(m_playList.Count() >= rows && rows > 0);
    return 1;
}
