#pragma once
// Saving presets and preset lists as packages through a preset file's working buffer: the save
// dialog, .PS and .PS2 files, the re-save of an existing file and .PSL preset lists. The live
// preset is the sequencer's current one. The working files of a save live in a private temporary
// folder made for that save, and only the files written there are removed.
// Used on the user-interface thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "visual/preset/PresetFile.h"

class PresetSave {
public:
    explicit PresetSave(PresetFile& file) : m_file(file) {}
    ~PresetSave();
    PresetSave(const PresetSave&) = delete;
    PresetSave& operator=(const PresetSave&) = delete;

    // Item -1 is the live preset, any other the preset panel's list item. True when the dialog
    // was confirmed and the save ran; false when cancelled or when the chosen path is the file
    // of the preset now applied.
    bool SaveWithDialog(int item, std::string* outPath);
    int Save(const std::string& path, uint32_t shapesIncluded, uint32_t backgroundsIncluded,
             const std::string& description, std::array<std::unique_ptr<YDibDC>, 4> images,
             int item);
    int Resave(const std::string& path, int item);
    int WritePresetList(const std::string& path, const std::vector<int>& ids,
                        uint32_t shapesIncluded, uint32_t backgroundsIncluded);
    // Fills the preset file from a preset, renaming the images it includes.
    int BuildFromPreset(int item, int fromLive, uint32_t shapesIncluded,
                        uint32_t backgroundsIncluded);
    int IncludeImage(std::string& name, const std::string& folder, uint32_t include);

    const std::string& GetErrorText() const { return m_file.GetErrorText(); }

private:
    int Fail(std::string error) { return m_file.Fail(std::move(error)); }
    std::string WorkPath(const std::string& name) const;
    bool OpenWorkFolder();
    void CloseWorkFolder();

    PresetFile& m_file;
    std::set<std::string> m_includeSet;
    std::set<std::string> m_tempSet;
    std::string m_workFolder;  // private folder of the save's working files
};
