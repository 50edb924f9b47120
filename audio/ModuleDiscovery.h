#pragma once
// Finding the audio modules: every regular "*.so" file of the program folder is tried once for
// each interface, and each library that provides the interface completely becomes a binding in
// that interface's list. The first binding of a list is the one the program works with.
// Thread: the user-interface thread only, before the analysis thread starts and after it ends.
#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/ModuleBindings.h"
#include "platform/library/Library.h"

// The folder of a loaded module without the trailing slash; null means the program itself.
// Empty when the path cannot be read.
std::string GetModuleDirectory(const char* moduleName);

// Enumerates the regular files of one folder that match a "folder/*.ext" pattern, in the order
// the file system returns them.
class CFileFinder {
public:
    CFileFinder() = default;
    CFileFinder(const CFileFinder&) = delete;
    CFileFinder& operator=(const CFileFinder&) = delete;
    ~CFileFinder();

    bool FindFirst(const std::string& pattern);
    bool FindNext();
    std::string GetFilePath() const;
    void Close();

private:
    bool Advance();

    DIR* m_dir{};
    std::string m_name;
    std::string m_folder;
    std::string m_filePattern;
};

// Keeps every library of a folder loaded while several scans run over it, so that each scan's
// tries find them loaded instead of loading, relocating and unloading them once more.
class CModuleFolderHold {
public:
    explicit CModuleFolderHold(const std::string& folder);
    CModuleFolderHold(const CModuleFolderHold&) = delete;
    CModuleFolderHold& operator=(const CModuleFolderHold&) = delete;

private:
    std::vector<vtn::lib::Library> m_libraries;
};

template <class Binding>
using CModuleList = std::vector<std::unique_ptr<Binding>>;

struct CSourceModuleSet {
    CModuleList<CManageFileModule> fileModules;
    CModuleList<CManageCDModule> cdModules;
};

template <class Binding>
Binding* FrontOrNull(const CModuleList<Binding>& list) {
    return list.empty() ? nullptr : list.front().get();
}

// One discovery loop over a folder's "*.so" files: clears the list, then binds every library
// that provides the interface. True when the list is not empty afterwards.
template <class Binding>
bool ScanModules(CModuleList<Binding>& list, const std::string& folder) {
    list.clear();
    CFileFinder finder;
    if (!finder.FindFirst(folder + "/*.so")) return false;
    auto binding = std::make_unique<Binding>();
    do {
        if (binding->Open(finder.GetFilePath())) {
            list.push_back(std::move(binding));
            binding = std::make_unique<Binding>();
        }
    } while (finder.FindNext());
    return !list.empty();
}

// The binding lists and source sets of the program, and the two current engines.
extern CModuleList<CAudioInModule> g_audioInModules;
extern CModuleList<CAudioInObjectModule> g_audioInObjectModules;
extern CModuleList<CAudioInSBufferModule> g_audioInSBufferModules;
extern CModuleList<CAudioOutModule> g_audioOutModules;
extern CModuleList<CAudioOutObjectModule> g_audioOutObjectModules;
extern CModuleList<CAudioOutPBufferModule> g_audioOutPBufferModules;
extern CModuleList<CAudioOutSBufferModule> g_audioOutSBufferModules;
extern CModuleList<CAudioOut3DBufferModule> g_audioOut3DBufferModules;
extern CSourceModuleSet g_playSources;
extern CSourceModuleSet g_listSources;
// The engines the program works with: the first binding of each engine list.
extern tolva::IAudioIn* g_currentAudioIn;
extern tolva::IAudioOut* g_currentAudioOut;

// The scans of the program folder.
bool ScanAudioOutModules(CModuleList<CAudioOutModule>& list);
bool ScanAudioOutObjectModules(CModuleList<CAudioOutObjectModule>& list);
bool ScanAudioOutPBufferModules(CModuleList<CAudioOutPBufferModule>& list);
bool ScanAudioOutSBufferModules(CModuleList<CAudioOutSBufferModule>& list);
bool ScanAudioOut3DBufferModules(CModuleList<CAudioOut3DBufferModule>& list);
bool ScanManageFileModules(CModuleList<CManageFileModule>& list);
bool ScanManageCDModules(CModuleList<CManageCDModule>& list);
bool ScanSourceModules(CSourceModuleSet& set);

namespace vtn::audio {
// The folder the scans search: the program folder unless a test names another.
std::string ModuleFolder();
void SetModuleFolderForTesting(const std::string& folder);
}  // namespace vtn::audio
