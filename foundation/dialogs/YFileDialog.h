#pragma once
// YFileDialog: the open and save dialog (Qt's own dialog, the same on every desktop), with the
// classic file-name structure its callers fill in and read back.
//
//   YFileDialog dlg(true, "ps", nullptr, OFN_ALLOWMULTISELECT | OFN_EXPLORER,
//                   "Preset Files (*.ps)|*.ps|All Files (*.*)|*.*|", parent);
//   dlg.SetFileBuffer(0xA00);
//   dlg.m_ofn.initialDir = folder;
//   if (dlg.DoModal() == IDOK)
//       for (auto pos = dlg.GetStartPosition(); pos;) open(dlg.GetNextPathName(pos));
//
// The file buffer holds the initial file name on the way in and the choice on the way out:
// one full path, or with several files chosen the folder and then each name, every part ended
// by a NUL and the list by a second NUL. A choice that does not fit the buffer is refused
// (IDCANCEL), never cut. UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Types.h"

class QWidget;

constexpr std::uint32_t OFN_READONLY = 0x00000001;
constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
constexpr std::uint32_t OFN_HIDEREADONLY = 0x00000004;
constexpr std::uint32_t OFN_NOCHANGEDIR = 0x00000008;
constexpr std::uint32_t OFN_ENABLETEMPLATE = 0x00000040;
constexpr std::uint32_t OFN_ALLOWMULTISELECT = 0x00000200;
constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x00000800;
constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x00001000;
constexpr std::uint32_t OFN_EXPLORER = 0x00080000;

// What the dialog shows and what it chose.
struct OpenFileName {
    std::uint32_t flags{};
    std::string filter;  // "Description|patterns|..." with patterns separated by ';'
    int filterIndex{1};  // 1-based; the chosen filter on return
    char* file{};        // the file buffer
    std::uint32_t maxFile{};
    std::string initialDir;
    std::string title;
    std::string defExt;             // appended to a saved name that has none
    std::string templateName;       // not used: a derived dialog gives its panel (TemplatePanel)
    std::uint16_t fileOffset{};     // where the name starts in the buffer
    std::uint16_t fileExtension{};  // where its extension starts (0: none)
};

class YFileDialog {
public:
    YFileDialog(bool open, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                std::uint32_t flags = 0, const char* filter = nullptr,
                vtn::ui::WindowHandle parent = nullptr);
    virtual ~YFileDialog() = default;
    YFileDialog(const YFileDialog&) = delete;
    YFileDialog& operator=(const YFileDialog&) = delete;

    // Replaces the file buffer with a zeroed one of that size, owned by the dialog.
    void SetFileBuffer(unsigned bytes);
    // IDOK (1) when the user confirmed a choice, IDCANCEL (2) otherwise.
    int DoModal();

    std::string GetPathName() const;
    std::string GetFileName() const;
    std::string GetFileExt() const;
    std::string GetFileTitle() const;
    std::string GetFolderPath() const;
    // Every chosen path in turn: a position of 0 means no more.
    std::size_t GetStartPosition() const;
    std::string GetNextPathName(std::size_t& position) const;

    bool IsOpenDialog() const { return m_open; }
    vtn::ui::WindowHandle Parent() const { return m_parent; }

    OpenFileName m_ofn;

    // Tests: chooses in place of the user (paths, or nothing for cancel); empty: show the
    // dialog again.
    using Chooser = std::function<std::optional<std::vector<std::string>>(const YFileDialog&)>;
    static void SetChooser(Chooser chooser);

protected:
    // With OFN_ENABLETEMPLATE: the derived dialog's own panel, shown below the standard controls
    // while the dialog runs; the derived dialog keeps owning it.
    virtual QWidget* TemplatePanel() { return nullptr; }
    // The panel is about to be shown (also before a test's chooser runs).
    virtual void OnInitPanel() {}
    // The user confirmed a file: the derived dialog takes its values from its panel.
    virtual void OnFileConfirmed() {}

private:
    // With `enableParentAtClose`, the parent takes input again as the dialog closes.
    std::optional<std::vector<std::string>> RunDialog(bool enableParentAtClose);
    bool StoreChoice(const std::vector<std::string>& paths);
    std::vector<std::string> Parts() const;

    bool m_open;
    vtn::ui::WindowHandle m_parent;
    std::vector<char> m_defaultBuffer;
    std::unique_ptr<char[]> m_ownedBuffer;
};
