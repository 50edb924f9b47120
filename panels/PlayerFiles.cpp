// The player panel's filling of its play list: single files, folder trees, play list files, the
// open dialogs and the saved list's load, handed to the list as rows. Songs are measured in
// PlayerMeasures, the list saved at the close in PlayerListSave, the disc's tracks in PlayerDisc.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "audio/ModuleDiscovery.h"
#include "audio/engine/EnginePause.h"
#include "foundation/dialogs/YFileDialog.h"
#include "panels/PanelHost.h"
#include "panels/PlayerFilesDetail.h"
#include "panels/PlayerNotices.h"
#include "panels/SongFiles.h"
#include "panels/UIPlayerFrame.h"
#include "panels/UserPlayList.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"

using namespace vtn;
using panels::MaybeSong;
using panels::ReadListEntries;
using panels::UnreadListText;
using panels::detail::g_cdLayerPresent;
using panels::detail::kMeasuredMs;
using panels::detail::kRowsATick;
using panels::detail::MeasureSong;
using panels::detail::NotAddedBox;

namespace {
constexpr int kMaxFolderDepth = 32;
constexpr unsigned kFileBufferBytes = 2560;
constexpr const char* kListFilter = "PlayList File (*.M3U)|*.M3U|";
constexpr const char* kLoadListFilter =
    "All Supported types|*.m3u|PlayList File (*.M3U)|*.M3U|All Files (*.*)|*.*|";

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

// A playlist.dat larger than this is read off the window's thread (some 4,000 lines).
constexpr off_t kReadAtOnceBytes = 256 * 1024;

off_t FileBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

}  // namespace

void UIPlayerFrame::SetRowLookForTesting(std::function<void(const std::string&)> look) {
    panels::SetRowLookForTesting(std::move(look));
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
