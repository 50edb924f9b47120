#pragma once
// UIPresetListWnd: the preset list of the preset and background panel. Its first 20 items are
// the built-in presets, the rest the user's preset files (and pasted copies). The selection is
// the preset sequencer's play order: selecting items shows the first of them and the automatic
// preset change steps through the rest. It keeps its own clipboard in its edit history.
// UI thread only.
#include <optional>
#include <string>
#include <vector>

#include "panels/UIListWnd.h"
#include "platform/sys/SafeFile.h"
#include "visual/preset/PresetServices.h"

class UIPresetListWnd : public UIListWnd {
public:
    static constexpr int kBuiltInCount = 20;
    static constexpr int kThumbW = 74;
    static constexpr int kThumbH = 54;
    // Clipboard modes of the edit history.
    static constexpr int kClipMove = 1;
    static constexpr int kClipCopy = 2;
    static constexpr unsigned kCmdSave = 40081;
    static constexpr unsigned kCmdSaveAs = 40082;
    static constexpr const char* kOpenFailedMessage =
        "Failed to open the file because there is no a proper file format.";

    // Why a preset file cannot be opened at all ("it does not exist", "it is not a regular
    // file", "it cannot be read (...)"); empty when it can be read, so a refusal is its format.
    static std::string UnopenableReason(const std::string& path);
    // One message for refused files: `formatMessage` for those of a wrong format (or of a type
    // the list does not take), a line with the real reason for each of the others.
    static std::string RefusedFilesMessage(const std::vector<std::string>& refused,
                                           const std::string& formatMessage, bool nameEach);
    // The message box of the preset panels, titled as the main window.
    static void ShowMessage(const std::string& text);

    UIPresetListWnd();
    ~UIPresetListWnd() override;

    // The in-list drag moves only the selected user presets.
    void CopySelection() override { Cut(); }
    bool ClearThumbnails() override;
    void ApplyItem(int index) override;
    bool DrawItem(int index, YDibDC* image) override;
    bool CanDeleteItem(int position) override { return position >= kBuiltInCount; }
    bool CanDragItem(int index) override { return index >= kBuiltInCount; }
    int AddFile(const std::string& path) override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    int OpenDialog() override;
    int DeleteSelection() override;
    // Deletes every user preset but the named ones, forgets the presets kept from the list file
    // and clears the edit history: the named presets become the user presets, their insertion
    // left pending for the caller to commit.
    void ReplaceUserPresets(const std::vector<std::string>& keep);
    bool OnCommand(unsigned id) override;
    std::unique_ptr<vtn::ui::Menu> BuildContextMenu(Point p) override;

    void PlaySelectedPresets();
    const YDibDC* GetPresetThumbnail(int index, bool active);
    // False when the file could not be written (the user is told).
    bool SavePreset();
    int SaveAsAndAdd();
    void PasteCopies();
    // 1 read, 0 not read. A file that is there but cannot be read as a list is kept: see
    // SaveUserPresetList.
    int LoadUserPresetList(const std::string& path);
    // Why the list file that was there could not be read at start, and what becomes of it;
    // empty when it was read or missing.
    const std::string& UnreadListReason() const { return m_unreadListReason; }
    // False, with the cause, when the file could not be written; the old file is kept. A file
    // that could not be read at start is never replaced by the built-in presets alone; a list
    // with presets of the user's replaces it and the old file is kept as <path>.bak.
    bool SaveUserPresetList(const std::string& path, std::string* error = nullptr);
    // That save in two halves: what it writes, taken on the window's thread, and the write with
    // its looks at the disk, on any thread (the error, empty when written or left as it is;
    // `keptUnread` once the file that could not be read was kept, which the window's thread
    // then notes with UnreadListKept).
    struct UserPresetListWrite {
        std::string path;
        std::vector<std::string> names;
        bool unusableAtStart{};  // no file was there at start (a folder, a pipe, a dead link)
        bool unreadAtStart{};    // a file was there at start that could not be read
        bool builtInOnly{};      // the list holds only the built-in presets
        std::string Run(vtn::sys::WriteSteps* steps, bool* keptUnread) const;
    };
    UserPresetListWrite TakeUserPresetListWrite(const std::string& path) const;
    void UnreadListKept() { m_unreadListPath.clear(); }

    // Appends a preset file that the preset import registered (a pending insertion).
    void InsertImportedPreset(const std::string& path);
    bool HasItemNamed(const std::string& name) const;
    std::optional<int> IndexOfItemNamed(const std::string& name) const;
    // The name of the preset the sequencer shows now (empty when none).
    static std::string ShownPresetName();
    // The item the copy names are cut from, or "" when the name is no copy's.
    static std::string CopyBaseName(const std::string& name);

private:
    // Adds a copy of item `position` under `name` after display index `after`.
    int AppendCopy(int position, const std::string& name);
    std::string MakeCopyName(const std::string& name);

    std::vector<std::unique_ptr<YDibDC>> m_activeCache;
    std::string m_unreadListReason;
    std::string m_unreadListPath;    // a list file that was there but could not be read
    std::string m_unusableListPath;  // a folder, pipe or dangling link found in its place
    // Presets of the list file that could not be opened at start (a disk not plugged in, a file
    // moved for a while): written back at close so that they are there once the file is.
    std::vector<std::string> m_keptEntries;
};

// The add-on block registered under a preset name, or the default block.
AddonSettings GetPresetAddonBlock(const std::string& name);
