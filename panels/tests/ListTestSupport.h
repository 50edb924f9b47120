#pragma once
// What the list and panel tests share: a private temporary folder, preset files made in it, and
// a main window stand-in that answers the panels and the presets as the program's main window
// does, over its own texture cache, preset file object and skin package.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pack/nPackFile.h"
#include "panels/PanelHost.h"
#include "panels/UILibraryFrame.h"
#include "panels/UISetFrame.h"
#include "platform/ui/tests/UiEnvironment.h"
#include "visual/d3d/TextureCache.h"
#include "visual/preset/PresetFile.h"
#include "visual/preset/PresetServices.h"

namespace listtest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<unsigned char> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
// A 32-bit picture of one colour as a BMP file.
void WriteBmp(const std::string& path, int width, int height, vtn::dib::ColorRef colour);
// A .PS2 preset file whose thumbnail is one colour; its shape kind names it apart.
std::string WritePresetFile(const TempFolder& dir, const std::string& name,
                            vtn::dib::ColorRef thumbColour, const std::string& kind = "Spread");
std::string WritePresetEntry(const TempFolder& dir, const std::string& name,
                             vtn::dib::ColorRef thumbColour, const PresetEntry& entry);
// The built-in presets Preset1 .. Preset20 in the program's preset table.
void FillBuiltInPresets();

// The main window as the panels and presets see it.
class FakeMainWindow : public YUIWnd, public PanelHost, public PresetHost {
public:
    explicit FakeMainWindow(const TempFolder& dir);
    ~FakeMainWindow() override;

    // Builds both panels as the start sequence does; false when one cannot be built.
    bool BuildPanels();

    vtn::ui::WindowHandle MainWindowHandle() override { return Handle(); }
    nPackFile& SkinPack() override { return m_skin; }
    const YDibDC& SkinItem(int) override { return m_frame; }
    const YDibDC& ThumbFrame() override { return m_frame; }
    void SetStatusCode(int code) override { statusCode = code; }
    void SetStatusCodeFor(int code, unsigned ms) override {
        statusCode = code;
        statusMs = ms;
    }
    vtn::ui::LResult HandleShortcutKeys(uint32_t, vtn::ui::WParam, vtn::ui::LParam) override {
        return 1;
    }
    std::map<std::string, std::string>& Options() override { return options; }
    std::list<std::string>& MusicFolders() override { return music; }
    std::string& PresetFolder() override { return presetFolder; }
    std::string& ShapeFolder() override { return shapeFolder; }
    std::string& BackgroundFolder() override { return backgroundFolder; }
    std::string& PlayListFolder() override { return playListFolder; }
    int EnterFullScreen(int, int) override { return 1; }
    int LeaveFullScreen(int) override { return 1; }
    int EnterVideoOutMode(int) override { return 1; }
    int LeaveVideoOutMode() override { return 1; }
    int EnterBothMode(int) override { return 1; }
    int LeaveBothMode() override { return 1; }
    void BlankRenderOutputs() override {}
    void EndShapeTransitions() override {}
    void OpenEnvironmentDialog() override {}
    UIControlFrame* ControlFrame() override { return control; }
    UIPreferFrame* PreferFrame() override { return prefer; }
    UISetFrame* SetFrame() override { return set.IsCreated() ? &set : nullptr; }
    UIPlayerFrame* PlayerFrame() override { return nullptr; }
    UIAddonFrame* AddonFrame() override { return addon; }
    vtn::visual::SceneState* Scene() override { return scene; }
    UILibraryFrame* LibraryFrame() override { return library.IsCreated() ? &library : nullptr; }
    TextureCache* Textures() override { return &cache; }
    PresetFile* PresetFiles() override { return &files; }
    int OpenFileByType(const std::vector<std::string>& paths, int replace) override;
    int OpenStartCommandLine(bool* namedPreset) override;
    std::string DataFolder() override { return dataFolder; }
    std::string RootFolder() override { return rootFolder; }
    bool FirstStart() override { return firstStart != 0; }
    bool RebindLiveScene(bool crossfade) override {
        ++rebinds;
        lastCrossfade = crossfade;
        return true;
    }

    // PresetHost: the list hooks of the import and the sequencer.
    bool ListHasItemNamed(const std::string& name) override;
    void ListInsertItem(const std::string& path) override;
    std::string ListItemName(int index) override;
    const YDibDC* ListThumbnail(int index) override;
    void SendPresetApplied(int*, PresetEntry* entry) override;
    bool RunSaveDialog(SavePresetDialog& dialog) override;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    TextureCache cache;
    PresetFile files;
    UISetFrame set;
    UILibraryFrame library;
    std::map<std::string, std::string> options;
    std::list<std::string> music;
    std::string presetFolder, shapeFolder, backgroundFolder, playListFolder;
    std::string dataFolder, rootFolder;
    std::vector<std::string> arguments;
    int firstStart{};
    int statusCode{};
    unsigned statusMs{};
    // The display panels and the scene state, when a test builds them.
    UIControlFrame* control{};
    UIAddonFrame* addon{};
    UIPreferFrame* prefer{};
    vtn::visual::SceneState* scene{};
    int rebinds{};
    bool lastCrossfade{};
    std::vector<std::vector<std::string>> opened;  // what reached the opener
    std::vector<std::string> messages;
    // The save dialog's answer: empty cancels.
    std::string savePath;
    std::string saveDescription;

private:
    nPackFile m_skin;
    YDibDC m_frame;
};

// Every test starts with empty clipboards, tables and message boxes answered at once.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::vector<std::string> m_boxes;  // message box texts
};

}  // namespace listtest
