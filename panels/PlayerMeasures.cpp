// The player panel's measuring of songs: a song's duration, the measures filled into the list a
// part a tick, the rows dropped as no song and the telling of them, and the measuring's end.
#include <algorithm>
#include <chrono>
#include <future>
#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "audio/ModuleDiscovery.h"
#include "audio/engine/EngineServices.h"
#include "panels/PanelHost.h"
#include "panels/PlayerFilesDetail.h"
#include "panels/SongFiles.h"
#include "panels/UIPlayerFrame.h"
#include "panels/UserPlayList.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Shell.h"

using namespace vtn;
using panels::detail::g_cdLayerPresent;
using panels::detail::kMeasuredMs;
using panels::detail::kRowsATick;
using panels::detail::MeasureSong;
using panels::detail::NotAddedBox;

namespace {
constexpr const char* kAspiMessage =
    "aspi driver has not installed. Please install aspi driver if you want to play cda file "
    "format";

// How often the list's rows are walked for what was measured.
constexpr auto kMeasuredWalk = std::chrono::milliseconds(500);

// The measuring readers and the MIDI file player serve one song at a time, on whichever thread
// measures.
std::mutex g_measureLock;
// How long the close waits for a song in hand to be measured: far longer than any file takes (the
// readers' work on a damaged one is bounded too), short enough not to hold the close.
constexpr std::chrono::milliseconds kMeasureWaitAtClose{2000};

// Measures made known a tick, how long a pass of the walk of the rows for them may take, and the
// blocks freed a tick of what the measuring is done with.
constexpr std::size_t kMeasuresATake = 20000;
constexpr auto kWalkPass = std::chrono::milliseconds(8);
constexpr std::size_t kFreesATick = 20000;
}  // namespace

std::optional<std::string> panels::detail::MeasureSong(const std::string& path) {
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
