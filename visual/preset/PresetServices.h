#pragma once
// What the presets share with the panels and the shell: the preset entry type of the user
// preset list, the live and previous presets with their add-on blocks, the add-on blocks
// registered per preset name, and the hooks through which the presets reach the panels and the
// main window. The panels and the shell install the real hooks; without them every hook is a
// quiet default, so the presets also work headless.
// Threads: the user-interface thread only (the worker reads the live presets while parked out).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/dib/YDibDC.h"
#include "visual/preset/PresetRecord.h"

struct PresetNamedItem {
    int32_t value{};
    std::string text;
};

// A preset as the preset lists hold it: the record followed by the entry's own members.
struct PresetEntry : PresetRecord {
    static constexpr int kValueCount = 21;
    static constexpr int kStatusCodeValue = 3;  // the on-screen status code
    static constexpr int kAppliedIdValue = 17;  // the preset id applied last

    std::string name;
    std::array<int32_t, kValueCount> values{};
    std::string text1;
    std::string text2;
    int32_t value22{};
    int32_t value23{};
    std::string text3;
    int32_t value24{};
    int32_t value25{};
    PresetNamedItem item;

    PresetEntry() = default;
    PresetEntry(const PresetEntry&) = default;
    // Copies the record and every member of the entry.
    PresetEntry& operator=(const PresetEntry& other) {
        if (this == &other) return *this;
        PresetRecord::operator=(other);
        CopyMembersFrom(other);
        return *this;
    }
    // The entry's own members only; the record part stays.
    void CopyMembersFrom(const PresetEntry& other);
};

extern PresetEntry g_currentPreset;
extern PresetEntry g_previousPreset;
extern AddonSettings g_currentAddonSettings;
extern AddonSettings g_previousAddonSettings;
// Transition delay in seconds, written by the preference panel and the song preset map.
extern float g_transitionDelay;
// Which panel controls apply to the live shape kind; filled on each apply.
extern int g_presetUIFlags[32];
// 1 when the live preset draws several shape images with a kind that can mix them.
extern int g_multiShapeImages;
// The add-on block of each preset name.
extern std::map<std::string, AddonSettings> g_textureInfoMap;

// Stores the block under the preset name, replacing an older one.
void RegisterTextureInfo(const std::string& name, AddonSettings block);
// The block registered for the name, or the default block.
AddonSettings FindPresetAddonBlock(const std::string& name);

// The save-preset dialog's fields: the first group is set before it opens, the second is read
// after it closed.
struct SavePresetDialog {
    std::string filter;
    std::string initialFolder;
    int includeShapes{};
    int includeBackgrounds{};
    std::string path;
    std::string extension;
    int autoInput{};
    std::string description;
};

// The panels' and the main window's side of the presets. Every default does nothing.
class PresetHost {
public:
    virtual ~PresetHost() = default;

    // Main window.
    virtual bool IsModeChanging() { return false; }
    virtual void SendPresetApplied(int* /*uiFlags*/, PresetEntry* /*entry*/) {}
    virtual void KillStatusTimer() {}
    virtual void RecoverDisplayMode() {}
    virtual bool IsBuiltInImage(const std::string& /*name*/) { return false; }
    // The bytes of one of the program's own images (its shape and skin packages) by file name,
    // or null.
    virtual std::unique_ptr<YMemBlock> ReadOwnImage(const std::string& /*name*/) { return nullptr; }
    virtual std::string GetOption(const std::string& /*key*/) { return {}; }
    virtual std::string LastPresetFolder() { return {}; }
    virtual void SetLastPresetFolder(const std::string& /*folder*/) {}
    virtual void AddMusicFolder(const std::string& /*folder*/) {}
    virtual void ShowMessage(const std::string& /*text*/) {}
    // The picture of view 0's current shape, or null.
    virtual std::unique_ptr<YDibDC> CaptureCurrentPicture() { return nullptr; }

    // Preference panel.
    virtual void EnableAutoPreset(int /*on*/) {}
    virtual void FireTimer(int /*timerId*/) {}
    virtual uint32_t AutoPresetMode() { return 1; }
    virtual int32_t ByTimeValue() { return 0; }
    virtual int32_t ByVolumeValue() { return 0; }
    virtual void SetTransitionSlider(float /*seconds*/) {}
    virtual void SetByTimeSlider(int32_t /*value*/) {}
    virtual void SetByVolumeSlider(int32_t /*value*/) {}
    virtual void SetSavedAutoPresetMode(uint32_t /*mode*/) {}

    // Add-on panel: whether its wave mode is on.
    virtual bool AddonWaveModeOn() { return false; }

    // Set panel and preview surface.
    virtual int SetPanelTab() { return 1; }
    virtual void SelectSetPanelTab(int /*tab*/) {}
    virtual void HideRangeTooltip() {}

    // The preset panel's list: positions are places in the list, indices the items' own numbers
    // (built-in items are 0 to 19).
    virtual int ListCount() { return 0; }
    virtual int ListItemIndex(int /*position*/) { return -1; }
    virtual std::string ListItemName(int /*index*/) { return {}; }
    virtual std::string ListItemDescription(int /*index*/) { return {}; }
    virtual bool ListHasItemNamed(const std::string& /*name*/) { return false; }
    virtual void ListClearSelection() {}
    virtual void ListSelect(int /*position*/) {}
    virtual void ListRefresh() {}
    virtual void ListShowPage(int /*page*/) {}  // a negative page: the last one
    virtual void ListApplyItem(int /*position*/) {}
    // The item's 74 x 54 thumbnail, or null.
    virtual const YDibDC* ListThumbnail(int /*index*/) { return nullptr; }
    virtual void ListInsertItem(const std::string& /*path*/) {}

    // Player panel.
    virtual bool PlayerExists() { return false; }
    virtual std::string CurrentSongPath() { return {}; }
    virtual void SetPlayState(int /*state*/, int /*flag*/) {}

    // The save dialog; false when cancelled.
    virtual bool RunSaveDialog(SavePresetDialog& /*dialog*/) { return false; }
};

// Installs the hooks (null restores the quiet defaults); the caller keeps the object alive.
void SetPresetHost(PresetHost* host);
PresetHost& GetPresetHost();
