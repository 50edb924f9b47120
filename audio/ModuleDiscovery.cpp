/*
 * Holds the program's module lists and fills them by walking one folder. A scan asks ModuleFolder
 * for the folder, and ScanModules then steps a CFileFinder through its libraries and offers each
 * path to a binding. A CModuleFolderHold made before several scans must outlive them to be of use.
 */
#include "audio/ModuleDiscovery.h"

#include <dlfcn.h>
#include <fnmatch.h>
#include <link.h>
#include <sys/stat.h>

#include "platform/sys/Folders.h"

namespace {
std::string g_moduleFolderOverride;
}

CModuleList<CAudioInModule> g_audioInModules;
CModuleList<CAudioInObjectModule> g_audioInObjectModules;
CModuleList<CAudioInSBufferModule> g_audioInSBufferModules;
CModuleList<CAudioOutModule> g_audioOutModules;
CModuleList<CAudioOutObjectModule> g_audioOutObjectModules;
CModuleList<CAudioOutPBufferModule> g_audioOutPBufferModules;
CModuleList<CAudioOutSBufferModule> g_audioOutSBufferModules;
CModuleList<CAudioOut3DBufferModule> g_audioOut3DBufferModules;
CSourceModuleSet g_playSources;
CSourceModuleSet g_listSources;
// These own nothing. ScanModules destroys a list's bindings before it searches, so a pointer taken
// from a list must be set again after a rescan.
tolva::IAudioIn* g_currentAudioIn = nullptr;
tolva::IAudioOut* g_currentAudioOut = nullptr;

std::string GetModuleDirectory(const char* moduleName) {
    std::string path;
    if (moduleName == nullptr) {
        // The added slash is what the cut at the end removes: "/opt/app/" gives "/opt/app", just
        // as "/opt/app/x.so" does.
        path = vtn::sys::ProgramFolder() + "/";
    } else {
        // Only a module that is already loaded has a folder.
        void* handle = ::dlopen(moduleName, RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr) return {};
        link_map* map = nullptr;
        // The name belongs to the loader, so it is copied before dlclose gives back the reference
        // that dlopen took.
        if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name)
            path = map->l_name;
        ::dlclose(handle);
    }
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash);
}

CFileFinder::~CFileFinder() {
    Close();
}

void CFileFinder::Close() {
    if (m_dir != nullptr) ::closedir(m_dir);
    m_dir = nullptr;
    m_name.clear();
}

bool CFileFinder::FindFirst(const std::string& pattern) {
    Close();
    const auto slash = pattern.rfind('/');
    m_folder = slash == std::string::npos ? "." : pattern.substr(0, slash);
    m_filePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    m_dir = ::opendir(m_folder.c_str());
    if (m_dir == nullptr) return false;
    if (!Advance()) {
        Close();
        return false;
    }
    return true;
}

bool CFileFinder::FindNext() {
    if (m_dir == nullptr) return false;
    // At the end the name is emptied, so GetFilePath returns an empty string, but the folder stays
    // open until Close.
    return Advance();
}

bool CFileFinder::Advance() {
    while (dirent* entry = ::readdir(m_dir)) {
        // FNM_PERIOD keeps "*" from matching a leading dot, so hidden files such as ".x.so" are
        // passed over.
        if (::fnmatch(m_filePattern.c_str(), entry->d_name, FNM_PERIOD) != 0) continue;
        // Regular files only: a folder or a device named like a library is not tried.
        struct stat st {};
        const std::string path = m_folder + "/" + entry->d_name;
        // stat follows symbolic links: a link to a regular file counts, a broken one is skipped.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        m_name = entry->d_name;
        return true;
    }
    m_name.clear();
    return false;
}

std::string CFileFinder::GetFilePath() const {
    if (m_dir == nullptr || m_name.empty()) return {};
    return m_folder + "/" + m_name;
}

CModuleFolderHold::CModuleFolderHold(const std::string& folder) {
    CFileFinder finder;
    if (!finder.FindFirst(folder + "/*.so")) return;
    do {
        // One that does not load is left to the scans, which say so as before.
        vtn::lib::Library library;
        if (library.Load(finder.GetFilePath())) m_libraries.push_back(std::move(library));
    } while (finder.FindNext());
}

namespace vtn::audio {
std::string ModuleFolder() {
    // Read anew at each scan, so a changed override takes effect with the next one.
    return g_moduleFolderOverride.empty() ? GetModuleDirectory(nullptr) : g_moduleFolderOverride;
}
void SetModuleFolderForTesting(const std::string& folder) {
    g_moduleFolderOverride = folder;
}
}  // namespace vtn::audio

bool ScanAudioOutModules(CModuleList<CAudioOutModule>& list) {
    return ScanModules(list, vtn::audio::ModuleFolder());
}
bool ScanAudioOutObjectModules(CModuleList<CAudioOutObjectModule>& list) {
    return ScanModules(list, vtn::audio::ModuleFolder());
}
bool ScanAudioOutPBufferModules(CModuleList<CAudioOutPBufferModule>& list) {
    return ScanModules(list, vtn::audio::ModuleFolder());
}
bool ScanAudioOutSBufferModules(CModuleList<CAudioOutSBufferModule>& list) {
    return ScanModules(list, vtn::audio::ModuleFolder());
}
bool ScanAudioOut3DBufferModules(CModuleList<CAudioOut3DBufferModule>& list) {
    return ScanModules(list, vtn::audio::ModuleFolder());
}
bool ScanManageFileModules(CModuleList<CManageFileModule>& list) {
    return ScanModules(list, vtn::audio::ModuleFolder());
}
bool ScanManageCDModules(CModuleList<CManageCDModule>& list) {
    return ScanModules(list, vtn::audio::ModuleFolder());
}
bool ScanSourceModules(CSourceModuleSet& set) {
    // The first result is stored so that the CD scan runs even when no file module is found. True
    // needs both lists filled.
    const bool files = ScanManageFileModules(set.fileModules);
    return ScanManageCDModules(set.cdModules) && files;
}
