// The player panel's ways of filling its play list: single files (measured, never decoded),
// folder trees, play list files, the open dialogs and the tracks of a disc.
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "audio/ModuleDiscovery.h"
#include "audio/engine/EnginePause.h"
#include "audio/engine/EngineServices.h"
#include "foundation/dialogs/YFileDialog.h"
#include "panels/PanelHost.h"
#include "panels/SongFiles.h"
#include "panels/UIPlayerFrame.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Shell.h"
#include "visual/Overlays.h"

using namespace vtn;

namespace {
constexpr int kMaxFolderDepth = 32;
constexpr unsigned kFileBufferBytes = 2560;
constexpr const char* kAspiMessage =
    "aspi driver has not installed. Please install aspi driver if you want to play cda file "
    "format";
constexpr const char* kListFilter = "PlayList File (*.M3U)|*.M3U|";
constexpr const char* kLoadListFilter =
    "All Supported types|*.m3u|PlayList File (*.M3U)|*.M3U|All Files (*.*)|*.*|";

// Long enough to read the status text that says a play list gave no song.
constexpr unsigned kListNotReadStatusMs = 4000;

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

}  // namespace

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
    if (const std::optional<int> midi = panels::MeasureMidiFile(path)) {
        if (*midi <= 0) return 0;
        out.push_back({title, panels::MidiDurationText(*midi), path, songKey});
        return 1;
    }
    std::optional<int> seconds;
    if (CManageFileModule* file = panels::FindReader(g_listSources.fileModules, path))
        seconds = panels::MeasureWithReader(*file, path);
    else if (CManageCDModule* cd = panels::FindReader(g_listSources.cdModules, path))
        seconds = panels::MeasureWithReader(*cd, path);
    if (!seconds) return 0;
    out.push_back({title, panels::ModuleDurationText(*seconds), path, songKey});
    return 1;
}

panels::PlayListRead UIPlayerFrame::ReadListSongs(const std::string& path,
                                                  std::vector<panels::PlayListEntry>& out) {
    std::vector<panels::PlayListEntry> listed;
    const panels::PlayListRead read = panels::ReadPlayListFile(path, listed);
    std::size_t taken = 0;
    for (const panels::PlayListEntry& e : listed) {
        if (!e.duration.empty()) {
            out.push_back(e);
            ++taken;
        } else if (e.path[0] == '/' && panels::UpperExtension(e.path) != "M3U" &&
                   MeasureEntry(e.path, "", out) == 1) {
            // A song named by its path alone is measured as a file the user adds. A list named
            // inside a list is not followed, and a relative path that names no file beside the
            // list is not looked for elsewhere.
            ++taken;
        } else {
            sys::DebugTrace("%s: %s was not taken into the list\n", path.c_str(), e.path.c_str());
        }
    }
    if (taken == 0 && !listed.empty()) return panels::PlayListRead::NotAList;
    return read;
}

int UIPlayerFrame::AddFile(const std::string& path, const std::string& songKey) {
    std::vector<panels::PlayListEntry> entries;
    const int result = MeasureEntry(path, songKey, entries);
    for (const auto& e : entries) {
        m_playList.Append(e);
        // What the user adds while a disc's tracks are shown still belongs to the user's list.
        if (m_discList) m_userList.push_back(e);
    }
    if (!entries.empty()) m_playList.Redraw();
    return m_playList.Count() == 0 ? 0 : result;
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
            added += AddFile(path, "") == 1 ? 1 : 0;
        } else if (S_ISDIR(st.st_mode)) {
            added += AddFolderTree(path, root, depth + 1);
        } else if (S_ISREG(st.st_mode)) {
            added += AddFile(path, "") == 1 ? 1 : 0;
        }
    }
    ::closedir(dir);
    return added;
}

int UIPlayerFrame::AddFolder(const std::string& folder) {
    const std::string root = RealPath(folder);
    if (root.empty()) return 0;
    return AddFolderTree(folder, root, 0);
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
    for (const auto& e : entries) m_playList.Append(e);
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
    const int before = m_playList.Count();
    bool any = false;
    if (dialog.DoModal() == 1) {
        for (std::size_t position = dialog.GetStartPosition(); position != 0;) {
            const std::string path = dialog.GetNextPathName(position);
            if (AddFile(path, "") == 1 && !any) {
                any = true;
                SetDialogFolder(SongFolderOf(path));
            }
        }
    }
    OnFilesAdded(any ? 1 : 0, before);
    KeepListOnTop();
    if (m_buttons[kOpen].IsCreated()) m_buttons[kOpen].ShowState(YUIButtonBase::kNormal, 0, true);
    return 1;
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
    // The old list goes only once the new one was read.
    std::vector<panels::PlayListEntry> entries;
    if (MeasureEntry(path, "", entries) != 1 || entries.empty()) {
        sys::DebugTrace("%s: no song could be read from it\n", path.c_str());
        if (PanelHost* host = GetPanelHost())
            host->SetStatusCodeFor(visual::kPlayListNotReadStatus, kListNotReadStatusMs);
        return 0;
    }
    m_playList.RemoveAll();
    m_discList = false;
    m_userList.clear();
    Stop();
    for (const auto& e : entries) m_playList.Append(e);
    SetDialogFolder(SongFolderOf(path));
    m_playList.MakeCurrent(0);
    UpdateStatusText(0);
    const int rows = m_playList.VisibleRows();
    m_playList.ScrollToEnd(m_playList.Count() >= rows && rows > 0);
    return 1;
}

void UIPlayerFrame::CheckCdMedia() {
    if (const std::optional<panels::DiscReading> disc = panels::ReadDisc(m_cd))
        OnDiscReading(*disc);
}

void UIPlayerFrame::OnDiscReading(const panels::DiscReading& disc) {
    const int32_t status = disc.status, entries = disc.entries;
    const std::string drive = CdDrive();
    if (m_cdPresent == 0) {
        if (status != 0 || entries == -1) return;
        m_cdPresent = 1;
        EnginePause pause;
        Stop();
        OnCdInserted(drive);
    } else if (status != 0) {
        m_cdPresent = 0;
        EnginePause pause;
        Stop();
        OnCdRemoved(drive);
    }
}

std::string UIPlayerFrame::CdDrive() {
    const char* drive = std::getenv("VTN_CDROM");
    return drive != nullptr && *drive != '\0' ? drive : "/dev/cdrom";
}

void UIPlayerFrame::OnCdInserted(const std::string& drive) {
    if (!m_discList) {
        m_userList = m_playList.Entries();
        m_discList = true;
    }
    m_playList.RemoveAll();
    // The disc's own table of tracks, read by the CD reader; the drive is never walked.
    if (CManageCDModule* cd = FrontOrNull(g_listSources.cdModules)) {
        const int count = cd->getTrackCount();
        for (int t = 1; t <= count; ++t) {
            char name[32];
            std::snprintf(name, sizeof name, "Track%02d", t);
            const int seconds = cd->getTimeMs(t - 1) / 1000;
            if (seconds <= 0) continue;
            m_playList.Append(
                {name, panels::ModuleDurationText(seconds), drive + "/" + name + ".cda", ""});
        }
    }
    if (m_playList.Count() > 0) {
        m_playList.MakeCurrent(0);
        UpdateStatusText(0);
        m_playList.ScrollToEnd(false);
        OnPlay();
    }
    m_playList.Redraw();
}
