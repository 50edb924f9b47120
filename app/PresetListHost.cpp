// The main window's side of the preset and library panels: it builds them hidden, opens preset
// files into the preset list, writes the user preset list at close, and answers the preset
// sequencer's and the panels' questions about the list.
#include <atomic>
#include <cctype>
#include <memory>

#include "app/AddPresetDialog.h"
#include "app/MainWindow.h"
#include "app/SettingsSave.h"
#include "app/ShellGlobals.h"
#include "app/VoiceFrame.h"
#include "panels/PanelSkin.h"
#include "panels/UserPresetListFile.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "visual/sequencer/PresetSequencer.h"
#include "visual/sequencer/SongPresetMap.h"

using namespace vtn;

namespace {

// Gives the text after the last dot in capitals, without the dot: "song.ps2" gives "PS2". A path
// with no dot comes back whole, in capitals.
std::string UpperExtension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // char can hold for non-ASCII bytes.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

// Builds both windows first and their controls after, returning false at the first step that
// fails. The texture cache is handed to the preset file before any panel exists.
bool CVTN::CreatePresetPanels() {
    m_presetFile.SetTextureCache(&g_textureCache);
    if (!m_libraryFrame.Create(m_mainFrame.Handle())) return false;
    m_libraryFrame.ShowPanel(false);
    if (!m_setFrame.Create(m_mainFrame.Handle())) return false;
    // Hidden, then placed where it would slide out from: only the voice frame is shown. Sized
    // while still shown, it reached the screen over Start for a moment, and a click on Start made
    // then went to its list.
    ui::ShowWindow(m_setFrame.Handle(), ui::SW_HIDE);
    const YDibDC& back = m_setFrame.ComposedImage();
    // The panel's bottom edge lines up with the main background's: with a background 600 high and
    // a panel 400 high, y is 200.
    ui::MoveWindow(m_setFrame.Handle(), 200 + 18, m_mainFrame.background().Height() - back.Height(),
                   back.Width(), back.Height(), false);
    if (!m_libraryFrame.CreateControls()) return false;
    return m_setFrame.CreateControls();
}

void CVTN::SaveUserPresets(SettingsSave& save) {
    if (!m_setFrame.IsCreated()) return;
    // Shared by the two callbacks below, which each hold a reference, so the flag lives as long as
    // either does. It is atomic so that the write may run on another thread than the one that
    // reads it.
    auto keptUnread = std::make_shared<std::atomic<bool>>(false);
    save.Write(
        panels::kUserPresetListFile,
        [write = m_setFrame.PresetList().TakeUserPresetListWrite(g_datDir + "/" +
                                                                 panels::kUserPresetListFile),
         keptUnread](sys::WriteSteps& steps) {
            bool kept = false;
            std::string error = write.Run(&steps, &kept);
            keptUnread->store(kept);
            return error;
        },
        [this, keptUnread] {
            // The list is told only when the write reported that it kept an unread file.
            if (keptUnread->load()) m_setFrame.PresetList().UnreadListKept();
        });
}

TextureCache* CVTN::Textures() {
    return &g_textureCache;
}

std::string CVTN::DataFolder() {
    return g_datDir;
}

std::string CVTN::RootFolder() {
    return g_rootDir;
}

std::set<int> CVTN::ShapeListSelection() {
    return m_setFrame.IsCreated() ? m_setFrame.ShapeList().Selection() : std::set<int>{};
}

void CVTN::ClearShapeListSelection() {
    if (m_setFrame.IsCreated()) m_setFrame.ShapeList().ClearSelection();
}

void CVTN::SelectShapeListItem(int index) {
    if (m_setFrame.IsCreated()) m_setFrame.ShapeList().SelectItem(index, true, YUIListWnd::kSelect);
}

// Reloads the scene's textures, then reports whether the first view has a shape to show. A
// crossfade restarts only if that view also has a previous shape to fade from; without one the
// result is still true.
bool CVTN::RebindLiveScene(bool crossfade) {
    ReloadSceneTextures();
    if (g_scene.currentShapes[0] == nullptr) return false;
    if (crossfade && g_scene.previousShapes[0] != nullptr) {
        // The start time is set before the active flags, so the fade counts from now and not from
        // an earlier transition. The scene's flag and the global one are raised together.
        g_scene.transitionStartMs = g_appClock.GetElapsedMs();
        g_scene.transitionActive = 1;
        g_transitionActive = 1;
    }
    return true;
}

// Opens the files named at the start and adds them to the user's presets, as the 0 passed on asks
// for no replacement. namedPreset may be null; it tells whether an argument had a preset
// extension, not whether the file opened.
int CVTN::OpenStartCommandLine(bool* namedPreset) {
    bool named = false;
    for (const std::string& path : m_arguments) {
        const std::string ext = UpperExtension(path);
        named = named || ext == "PS" || ext == "PS2";
    }
    if (namedPreset != nullptr) *namedPreset = named;
    return m_arguments.empty() ? 0 : OpenFileByType(m_arguments, 0);
}

// replaceUserPresets marks a second start's hand-over: its presets take the place of the user's
// own, but only once one of them was added, so a refused file never leaves an empty list.
int CVTN::OpenFileByType(const std::vector<std::string>& paths, int replaceUserPresets) {
    if (!m_setFrame.IsCreated()) return 0;
    std::vector<std::string> refused;
    bool replaced = false;
    const int result =
        m_setFrame.OpenPresetFiles(paths, replaceUserPresets != 0, &refused, &replaced);
    // The song map is cleared only when the list was really replaced; a batch that was refused
    // leaves it as it was.
    if (replaced) TheSongPresetMap().Clear();
    // Refused files are reported only when the whole call gives 0. If the result is anything else,
    // they pass without a message or a trace.
    if (result == 0) {
        // One message for the whole batch; the trace names each refused file.
        for (const std::string& path : refused) sys::DebugTrace("not opened: %s\n", path.c_str());
        UIPresetListWnd::ShowMessage(
            UIPresetListWnd::RefusedFilesMessage(refused, UIListWnd::kFormatMessage, false));
    }
    return result;
}

// ------------------------------------------------------------------------ PresetHost

void CVTN::HideRangeTooltip() {
    if (g_previewSurface != nullptr) g_previewSurface->ShowRangeTooltip(0);
}

std::unique_ptr<YMemBlock> CVTN::ReadOwnImage(const std::string& name) {
    // The shape pack is searched first, so a name found in both packs gives the shape pack's
    // image. Null means neither has it.
    for (nPackFile* pack : {&m_shapePack, &m_skinPack})
        if (auto block = panels::ReadPackEntry(*pack, name.c_str())) return block;
    return nullptr;
}

std::unique_ptr<YDibDC> CVTN::CaptureCurrentPicture() {
    return ReadViewPicture(0);
}

// The dialog structure carries the starting values in and the user's choices out. On cancel it
// returns false before anything is written back, so the caller's values stay as they were.
bool CVTN::RunSaveDialog(SavePresetDialog& dialog) {
    CAddPresetWnd wnd(false, "PS2", nullptr, OFN_OVERWRITEPROMPT, dialog.filter.c_str(), nullptr);
    wnd.m_ofn.initialDir = dialog.initialFolder;
    wnd.m_bIncludeBG = dialog.includeBackgrounds;
    wnd.m_bIncludeShape = dialog.includeShapes;
    if (wnd.DoModal() != ui::IDOK) return false;
    dialog.path = wnd.GetPathName();
    dialog.extension = wnd.GetFileExt();
    // Capitals let the caller compare the extension without regard to how it was typed.
    for (char& ch : dialog.extension)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    dialog.includeBackgrounds = wnd.m_bIncludeBG;
    dialog.includeShapes = wnd.m_bIncludeShape;
    dialog.autoInput = wnd.m_nAutoInput;
    dialog.description = wnd.m_strDescription;
    // The shown preset's own file is saved in place; the caller then adds nothing.
    if (m_setFrame.IsCreated() && dialog.path == UIPresetListWnd::ShownPresetName())
        m_setFrame.PresetList().SavePreset();
    return true;
}

int CVTN::SetPanelTab() {
    return m_setFrame.IsCreated() ? m_setFrame.Tab() : UISetFrame::SETTAB_PRESET;
}

void CVTN::SelectSetPanelTab(int tab) {
    if (m_setFrame.IsCreated()) m_setFrame.SelectTab(tab);
}

int CVTN::ListCount() {
    return m_setFrame.IsCreated() ? m_setFrame.PresetList().Count() : 0;
}

int CVTN::ListItemIndex(int position) {
    // A position is its own index while it lies in the list: with five items, 4 gives 4 and 5
    // gives -1. Without the panel the count is 0, so every position gives -1.
    return position >= 0 && position < ListCount() ? position : -1;
}

std::string CVTN::ListItemName(int index) {
    return m_setFrame.IsCreated() ? m_setFrame.PresetList().GetItemName(index) : std::string();
}

std::string CVTN::ListItemDescription(int index) {
    return m_setFrame.IsCreated() ? m_setFrame.PresetList().GetItem(index).secondText
                                  : std::string();
}

bool CVTN::ListHasItemNamed(const std::string& name) {
    return m_setFrame.IsCreated() && m_setFrame.PresetList().HasItemNamed(name);
}

void CVTN::ListClearSelection() {
    if (m_setFrame.IsCreated()) m_setFrame.PresetList().ClearSelection();
}

void CVTN::ListSelect(int position) {
    if (m_setFrame.IsCreated())
        m_setFrame.PresetList().SelectItem(position, true, YUIListWnd::kSelect);
}

void CVTN::ListRefresh() {
    if (!m_setFrame.IsCreated()) return;
    // Thumbnails are dropped before the redraw, so it cannot paint the old ones.
    m_setFrame.PresetList().ClearThumbnails();
    m_setFrame.PresetList().Redraw();
}

void CVTN::ListShowPage(int page) {
    if (!m_setFrame.IsCreated()) return;
    UIPresetListWnd& list = m_setFrame.PresetList();
    // Any negative page means the last one, so a caller need not know the page count.
    if (page < 0)
        list.LastPage();
    else
        list.SetPage(page, true);
    // Updated after the page change, on both paths, so the buttons match the page now shown.
    m_setFrame.UpdatePageButtons();
}

void CVTN::ListApplyItem(int position) {
    if (m_setFrame.IsCreated()) m_setFrame.PresetList().ApplyItem(position);
}

const YDibDC* CVTN::ListThumbnail(int index) {
    // Null when the panel does not exist, so callers must test the pointer before drawing.
    return m_setFrame.IsCreated() ? m_setFrame.PresetList().GetPresetThumbnail(index, false)
                                  : nullptr;
}

void CVTN::ListInsertItem(const std::string& path) {
    if (m_setFrame.IsCreated()) m_setFrame.PresetList().InsertImportedPreset(path);
}
