/*
 * Shows the presets as a list of thumbnails and lets the user play, add, copy, move, delete and
 * save them. A preset's name ties everything together: it is the file path or a copy's name, and
 * the preset table, the add-on blocks, the texture folders and the play order are looked up by it.
 * An item has a shown index, which changes with edits, and a stored position, which the order
 * pairs with it. Edits are recorded in the history, and code that changes what the drawing worker
 * reads first pauses the engine. The user's list is read from a file at start and written back
 * from a snapshot, with care not to lose a file that could not be read.
 */
#include "panels/UIPresetListWnd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "audio/engine/EnginePause.h"
#include "foundation/dialogs/YFileDialog.h"
#include "panels/PanelHost.h"
#include "panels/UISetFrame.h"
#include "panels/UserPresetListFile.h"
#include "platform/sys/Folders.h"
#include "platform/sys/SafeFile.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Shell.h"
#include "visual/d3d/TextureCache.h"
#include "visual/preset/PresetFile.h"
#include "visual/preset/PresetTable.h"
#include "visual/sequencer/PresetSave.h"
#include "visual/sequencer/PresetSequencer.h"
#include "visual/sequencer/SongPresetMap.h"

using namespace vtn;

namespace {

constexpr dib::ColorRef kNumberColor = 0xFFFFFF;

// Upper-cased so that comparisons ignore case: "/a/b.ps2" gives "PS2". A path without a dot comes
// back whole.
std::string ExtensionOf(const std::string& path) {
    const auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

bool IsPresetFile(const std::string& path) {
    const std::string ext = ExtensionOf(path);
    return ext == "PS" || ext == "PS2";
}

// stat follows links, so a link to a regular file counts, while a folder, a pipe or a dangling
// link does not. The list loading and saving below pair it with lstat to tell "not there" from
// "there, but no file".
bool PresetFileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void UIPresetListWnd::ShowMessage(const std::string& text) {
    PanelHost* host = GetPanelHost();
    ui::MessageBox(nullptr, text, host ? ui::GetWindowText(host->MainWindowHandle()) : "",
                   ui::MB_OK);
}

// An empty result means the file can be opened, so a refusal must have had another cause, its
// format.
std::string UIPresetListWnd::UnopenableReason(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "it does not exist"
                               : std::string("it cannot be reached (") + std::strerror(errno) + ")";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    // O_NONBLOCK keeps the open from hanging should the path have become a pipe since the check
    // above.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string("it cannot be read (") + std::strerror(errno) + ")";
    close(fd);
    return {};
}

// Splits the refused files in two: those that open, or lack a preset extension, share the format
// message, and the others get a line each with the reason. nameEach adds the paths to the format
// message.
std::string UIPresetListWnd::RefusedFilesMessage(const std::vector<std::string>& refused,
                                                 const std::string& formatMessage, bool nameEach) {
    bool wrongFormat = false;
    std::string names, others;
    for (const std::string& path : refused) {
        const std::string why = IsPresetFile(path) ? UnopenableReason(path) : std::string();
        if (why.empty()) {
            wrongFormat = true;
            names += "\n" + path;
        } else {
            others += "\nCould not open " + path + " because " + why + ".";
        }
    }
    std::string text = wrongFormat ? formatMessage + (nameEach ? names : std::string()) : "";
    // Each line begins with a line break; the first one is dropped when no format message stands
    // before it.
    if (!others.empty()) text += text.empty() ? others.substr(1) : others;
    return text;
}

AddonSettings GetPresetAddonBlock(const std::string& name) {
    return FindPresetAddonBlock(name);
}

UIPresetListWnd::UIPresetListWnd() {
    m_activeCache.resize(kCacheSlots);
    SetRole(ListRole::SetPreset);
}

UIPresetListWnd::~UIPresetListWnd() {
    for (auto& slot : m_activeCache) slot.reset();
}

bool UIPresetListWnd::ClearThumbnails() {
    for (auto& slot : m_activeCache) slot.reset();
    return UIListWnd::ClearThumbnails();
}

// A slot is the index modulo kCacheSlots and does not record which item it was filled for. The
// caches must therefore be cleared whenever a slot comes to stand for another item, as Paste does
// after changing the order. The result is null for an index out of range or an item without data.
const YDibDC* UIPresetListWnd::GetPresetThumbnail(int index, bool active) {
    if (index < 0 || index >= Count()) return nullptr;
    auto& cache = active ? m_activeCache : m_thumbnailCache;
    auto& slot = cache[static_cast<std::size_t>(index % kCacheSlots)];
    if (slot) return slot.get();
    const YUIListItem item = GetItem(index);
    if (item.data) slot = item.data->MakeThumbnail(active ? 1 : 0, kThumbW, kThumbH);
    return slot.get();
}

bool UIPresetListWnd::DrawItem(int index, YDibDC* image) {
    const Rect cell = GetCellRect(index);
    const YUIListItem item = GetItem(index);
    // Only built-in presets switch to the active picture when not in the normal state; user
    // presets keep the one picture and show their state by the frames alone.
    const bool active = index < kBuiltInCount && item.state != YUIListItem::kNormal;
    const YDibDC* thumb = GetPresetThumbnail(index, active);
    if (thumb == nullptr) return true;
    if (PanelHost* host = GetPanelHost(); host != nullptr && host->ThumbFrame().HasImage())
        host->ThumbFrame().Blt(image, cell.left, cell.top);
    const int x = cell.left + 1, y = cell.top + 1;
    if (thumb->HasImage()) thumb->Blt(image, x, y);
    // The number's box starts above the picture: a cell at 10, 10 puts the picture at 11, 11 and
    // the box at 11, 5 to 52, 31. The clip holds the text inside it and is lifted again before the
    // state frames are drawn.
    const Rect number{x, y - 6, x + 41, y + 20};
    image->SetClipRect(number.left, number.top, number.right, number.bottom);
    const dib::ColorRef oldColor = image->SetTextColor(kNumberColor);
    const dib::BkMode oldMode = image->SetBkMode(dib::BkMode::Transparent);
    DrawDibText(image, std::to_string(index + 1), number, dib::dt::kSingleLine | dib::dt::kVCenter,
                "MS sans serif", 500, 7);
    image->SetTextColor(oldColor);
    image->SetBkMode(oldMode);
    image->ResetClip();
    DrawStateFrames(image, item.state, x, y, thumb->Width(), thumb->Height(), 0);
    return true;
}

// ----------------------------------------------------------------------- applying presets

void UIPresetListWnd::ApplyItem(int) {
    PlaySelectedPresets();
}

// Rebuilds the play order from the selection, so the sequencer holds the indices and names as they
// are now. It has to run again after edits that shift indices, as DeleteSelection does. With
// nothing selected the sequencer is given -1.
void UIPresetListWnd::PlaySelectedPresets() {
    TheSongPresetMap().ClearSelection();
    PresetSequencer& sequencer = ThePresetSequencer();
    sequencer.ClearPlayOrder();
    for (int index : Selection()) sequencer.AddToPlayOrder(index, GetItemName(index));
    const bool user = !SelectedPairs(kBuiltInCount).empty();
    sequencer.PlayFromList(Selection().empty() ? -1 : *Selection().begin());
    if (UISetFrame* set = HostSetFrame()) set->EnableDeleteButton(user);
}

// Looks the current id up in the play order, not in the list, so the result is empty when the
// preset running is not part of that order.
std::string UIPresetListWnd::ShownPresetName() {
    const PresetSequencer& sequencer = ThePresetSequencer();
    const auto& names = sequencer.PlayOrderNames();
    const auto it = names.find(sequencer.CurrentId());
    return it == names.end() ? std::string() : it->second;
}

// ----------------------------------------------------------------------- adding files

bool UIPresetListWnd::HasItemNamed(const std::string& name) const {
    return IndexOfItemNamed(name).has_value();
}

std::optional<int> UIPresetListWnd::IndexOfItemNamed(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
        if (GetItemName(i) == name) return i;
    return std::nullopt;
}

void UIPresetListWnd::InsertImportedPreset(const std::string& path) {
    TextureCache* cache = HostTextures();
    auto data = std::make_shared<ImageItemKind>(cache != nullptr ? cache->FindFileImage(path, path)
                                                                 : nullptr);
    InsertItem(data, path, "", true, true);
}

// Passes on the result of the import: callers take 1 as success, and 0 is also returned for a
// wrong extension or when no preset files object is there.
int UIPresetListWnd::AddFile(const std::string& path) {
    if (!IsPresetFile(path)) return 0;
    PanelHost* host = GetPanelHost();
    PresetFile* files = host != nullptr ? host->PresetFiles() : nullptr;
    if (files == nullptr) return 0;
    // The import changes the table, the add-on blocks and the pictures the worker draws from.
    EnginePause pause;
    const int result = files->Import(path);
    if (result == 0)
        sys::DebugTrace("preset %s refused: %s\n", path.c_str(), files->GetErrorText().c_str());
    return result;
}

// A refused file does not stop the others: the accepted ones stay, the refused ones are reported
// together at the end, and the result is 0. A cancelled dialog also gives 0, but leaves the list
// and the history alone.
int UIPresetListWnd::OpenDialog() {
    YFileDialog dialog(true, nullptr, nullptr, OFN_ALLOWMULTISELECT,
                       "All Supported types|*.ps;*.ps2|VTN 1.7 Preset File (*.PS)|*.ps|VTN 2.0 "
                       "Preset File (*.PS2)|*.ps2|All Files (*.*)|*.*|",
                       nullptr);
    dialog.SetFileBuffer(2560);
    PanelHost* host = GetPanelHost();
    std::string* folder = host != nullptr ? &host->PresetFolder() : nullptr;
    dialog.m_ofn.initialDir =
        folder != nullptr && !folder->empty() ? *folder : sys::DocumentsFolder();
    if (dialog.DoModal() != 1) return 0;
    int ok = 1;
    std::vector<std::string> refused;
    for (auto pos = dialog.GetStartPosition(); pos != 0;) {
        const std::string path = dialog.GetNextPathName(pos);
        if (AddFile(path) == 1) {
            // The next dialog opens in the folder of the last accepted file: "/a/b.ps" leaves
            // "/a".
            if (folder != nullptr) *folder = path.substr(0, path.find_last_of('/'));
        } else {
            ok = 0;
            refused.push_back(path);
        }
    }
    History().Commit(YUIListEditRecord::kInserted);
    if (!ok) ShowMessage(RefusedFilesMessage(refused, kOpenFailedMessage, true));
    Redraw();
    return ok;
}

// ----------------------------------------------------------------------- edits

int UIPresetListWnd::DeleteSelection() {
    // After the deletion the first item is selected and played, which replaces a play order that
    // could still name deleted presets.
    UIListWnd::DeleteSelection();
    ClearSelection();
    SelectItem(0, true, kSelect);
    PlaySelectedPresets();
    return 1;
}

// Removes the user presets not named in keep. They are first all selected and then deleted in one
// go, since deleting inside the loop would shift the indices still to be visited.
void UIPresetListWnd::ReplaceUserPresets(const std::vector<std::string>& keep) {
    ClearSelection();
    bool any = false;
    for (int i = kBuiltInCount; i < Count(); ++i) {
        if (std::find(keep.begin(), keep.end(), GetItemName(i)) != keep.end()) continue;
        SelectItem(i, true, kSelect);
        any = true;
    }
    if (any) DeleteSelection();
    // Otherwise the next save would write these entries of the old list back.
    m_keptEntries.clear();
    // The presets replaced are gone for good; the named ones stay an addition that Undo takes
    // back, at the places the deletion moved them to.
    History().Clear();
    for (const YUIListPair& pair : Order())
        if (pair.first >= kBuiltInCount &&
            std::find(keep.begin(), keep.end(), GetItemName(pair.first)) != keep.end())
            History().AddPending(pair.first, pair.second);
}

// Only notes the pairs; the items stay in place until Paste moves them. Starting at kBuiltInCount
// leaves the built-in presets out, whereas Copy accepts them.
void UIPresetListWnd::Cut() {
    std::vector<YUIListPair> pairs = SelectedPairs(kBuiltInCount);
    const int mode = pairs.empty() ? 0 : kClipMove;
    History().SetClipboard(mode, std::move(pairs));
}

void UIPresetListWnd::Copy() {
    std::vector<YUIListPair> pairs = SelectedPairs(0);
    const int mode = pairs.empty() ? 0 : kClipCopy;
    History().SetClipboard(mode, std::move(pairs));
}

void UIPresetListWnd::Paste() {
    // Without a target cell from the context menu the paste goes to the end.
    if (m_targetIndex == -1) m_targetIndex = Count() - 1;
    const int mode = History().ClipboardFlag();
    if (mode != kClipMove && mode != kClipCopy) return;
    // Copies add table entries and add-on blocks, so the worker must stand still as it does for an
    // import.
    EnginePause pause;
    if (mode == kClipMove)
        MoveSelection(m_targetIndex);
    else
        PasteCopies();
    ClearThumbnails();
    // Turns to the page holding the last index the history touched; the lower bound turns a
    // negative index into page 0.
    SetPage(std::max(0, History().LastIndex()) / kCacheSlots, true);
    if (UISetFrame* set = HostSetFrame()) set->UpdatePageButtons();
}

// Undoes the naming of MakeCopyName by one level: "Wave(2)" gives "Wave" and "Wave(2)(3)" gives
// "Wave(2)". Names such as "Wave()", "Wave(x)" and "(2)" are no copies and give an empty string.
std::string UIPresetListWnd::CopyBaseName(const std::string& name) {
    if (name.size() < 4 || name.back() != ')') return {};
    const auto open = name.find_last_of('(');
    if (open == std::string::npos || open == 0 || open + 2 >= name.size()) return {};
    for (std::size_t i = open + 1; i + 1 < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return {};
    return name.substr(0, open);
}

std::string UIPresetListWnd::MakeCopyName(const std::string& name) {
    PanelHost* host = GetPanelHost();
    TextureCache* cache = host != nullptr ? host->Textures() : nullptr;
    // Counts up from 2 past names taken by an item or a texture folder: with "Wave(2)" in the
    // list, a copy of "Wave" becomes "Wave(3)".
    for (int k = 2;; ++k) {
        const std::string candidate = name + "(" + std::to_string(k) + ")";
        if (HasItemNamed(candidate) || (cache != nullptr && cache->HasFolder(candidate))) continue;
        if (cache != nullptr && cache->HasFolder(name)) {
            // The copy's pictures are filed under its own name.
            std::string copied;
            // CopyFolder reports the name it used, which need not be the candidate, so it is
            // repeated until the two agree or it fails.
            while (cache->CopyFolder(name, &copied) && copied != candidate) {
            }
        }
        return candidate;
    }
}

// Takes a stored position, not a shown index, and returns that of the copy, which relies on
// InsertItem appending. The copy shares the source's picture data except for a built-in's skin
// cell, and gets its own table entry and add-on block under the new name.
int UIPresetListWnd::AppendCopy(int position, const std::string& name) {
    const YUIListItem source = GetItemAt(position);
    std::shared_ptr<YUIListItemData> data = source.data;
    if (auto cell = std::dynamic_pointer_cast<SkinCellItemKind>(source.data)) {
        // A copy of a built-in preset shows the active picture in every state, the built-in
        // itself stays as it is.
        const dib::Rect active = cell->RectAt(1);
        data = std::make_shared<SkinCellItemKind>(*cell);
        auto* own = static_cast<SkinCellItemKind*>(data.get());
        own->RectAt(0) = active;
    }
    InsertItem(data, name, source.secondText, false, false);
    PresetTable& table = ThePresetTable();
    if (const PresetEntry* record = table.Find(source.name)) {
        PresetEntry copy = *record;
        copy.name = name;
        table.Add(name, copy);
    }
    RegisterTextureInfo(name, GetPresetAddonBlock(source.name));
    return StoredCount() - 1;
}

// Appends the copies first and then rearranges the shown order. Say there were ten items in stored
// order, two are copied and after is 4: the copies get the positions 10 and 11, and the new order
// is 0 to 4, 10, 11, 5 to 9. The copies end up selected at the shown indices 5 and 6.
void UIPresetListWnd::PasteCopies() {
    const std::vector<YUIListPair> clip = History().Clipboard();
    const int g = static_cast<int>(clip.size());
    if (g == 0) return;
    // Keeps the copies behind the built-in presets, whose indices below kBuiltInCount the rest of
    // the code relies on.
    const int after = std::max(m_targetIndex, kBuiltInCount - 1);
    const int hover = HoverIndex();
    ClearHover();
    std::vector<int> copies;
    for (const YUIListPair& pair : clip) {
        const std::string name = MakeCopyName(GetItemAt(pair.second).name);
        copies.push_back(AppendCopy(pair.second, name));
    }
    // The appended copies move to just after the insertion point.
    std::vector<YUIListPair> order = Order();
    // Drops the pairs just appended, leaving the order as it was before the paste.
    order.resize(order.size() - static_cast<std::size_t>(g));
    std::vector<int> positions;
    for (int i = 0; i <= after && i < static_cast<int>(order.size()); ++i)
        positions.push_back(order[static_cast<std::size_t>(i)].second);
    const int first = static_cast<int>(positions.size());
    positions.insert(positions.end(), copies.begin(), copies.end());
    for (int i = first; i < static_cast<int>(order.size()); ++i)
        positions.push_back(order[static_cast<std::size_t>(i)].second);
    for (std::size_t i = 0; i < positions.size(); ++i) MapIndex(static_cast<int>(i), positions[i]);
    std::vector<YUIListPair> inserted;
    ClearSelection();
    for (int i = 0; i < g; ++i) {
        inserted.emplace_back(first + i, copies[static_cast<std::size_t>(i)]);
        SelectItem(first + i, false, kSelect);
    }
    // Records the shown index with the stored position of each copy, one record for the whole
    // paste.
    History().PushRecord(YUIListEditRecord::kInserted, std::move(inserted));
    if (hover >= 0) SetHover(hover);
}

// ----------------------------------------------------------------------- saving

bool UIPresetListWnd::SavePreset() {
    const std::string name = ShownPresetName();
    if (name.empty()) return false;
    ThePresetTable().Add(name, g_currentPreset);
    RegisterTextureInfo(name, g_currentAddonSettings);
    if (!IsPresetFile(name)) return true;
    PanelHost* host = GetPanelHost();
    PresetFile* files = host != nullptr ? host->PresetFiles() : nullptr;
    if (files == nullptr || !PresetSave(*files).Resave(name, ThePresetSequencer().CurrentId())) {
        ShowMessage(PresetFile::kSaveFailedMessage);
        return false;
    }
    return true;
}

int UIPresetListWnd::SaveAsAndAdd() {
    PanelHost* host = GetPanelHost();
    PresetFile* files = host != nullptr ? host->PresetFiles() : nullptr;
    std::string path;
    if (files != nullptr && PresetSave(*files).SaveWithDialog(-1, &path)) AddFile(path);
    History().Commit(YUIListEditRecord::kInserted);
    LastPage();
    if (UISetFrame* set = HostSetFrame()) set->UpdatePageButtons();
    return 1;
}

bool UIPresetListWnd::OnCommand(unsigned id) {
    // The comma drops the result: the command counts as handled even when the save failed.
    if (id == kCmdSave) return SavePreset(), true;
    if (id == kCmdSaveAs) return SaveAsAndAdd(), true;
    return UIListWnd::OnCommand(id);
}

std::unique_ptr<ui::Menu> UIPresetListWnd::BuildContextMenu(Point p) {
    // The cell under the pointer becomes the insertion point of a later Paste.
    m_targetIndex = HitTest(p.x, p.y);
    auto menu = std::make_unique<ui::Menu>();
    AppendEditItems(*menu);
    menu->AppendSeparator();
    menu->AppendItem(kCmdDelete, "Delete");
    menu->AppendSeparator();
    menu->AppendItem(kCmdOpen, "Open");
    menu->AppendItem(kCmdSave, "Save");
    menu->AppendItem(kCmdSaveAs, "Save As (Add Preset)");
    const std::string shown = ShownPresetName();
    // Save needs a user preset whose file is still there; built-in presets can only be saved under
    // a new name.
    menu->EnableItem(kCmdSave,
                     ThePresetSequencer().CurrentId() >= kBuiltInCount && PresetFileExists(shown));
    const bool user = !SelectedPairs(kBuiltInCount).empty();
    menu->EnableItem(kCmdCut, user);
    menu->EnableItem(kCmdDelete, user);
    menu->EnableItem(kCmdPaste, History().CanPaste());
    menu->EnableItem(kCmdUndo, History().CanUndo());
    menu->EnableItem(kCmdRedo, History().CanRedo());
    return menu;
}

// ----------------------------------------------------------------------- userpresetlist.dat

namespace {
// The name an unreadable list would be kept as at close, as the user sees it in the folder.
std::string BackupNameOf(const std::string& path) {
    // Only works the name out and creates nothing. For a path without a slash, rfind gives npos
    // and adding 1 wraps to 0, so the whole name is returned.
    const std::string backup = sys::FreeBackupName(path);
    return backup.substr(backup.rfind('/') + 1);
}
}  // namespace

// Returns 1 once the list was read, even if some entries could not be added, and 0 when it was
// not. In the second case the members set here tell the later save what to leave alone.
int UIPresetListWnd::LoadUserPresetList(const std::string& path) {
    PanelHost* host = GetPanelHost();
    const bool firstStart = host != nullptr && host->FirstStart();
    const std::string prefix = firstStart ? host->RootFolder() : std::string();
    std::string why;
    const auto names = panels::ReadUserPresetList(path, prefix, &why);
    if (!names) {
        // lstat looks at the entry itself, so a link to nothing still counts as present. A path
        // with no entry stores no reason.
        struct stat st {};
        if (!why.empty() && lstat(path.c_str(), &st) == 0)
            m_unreadListReason =
                why + (PresetFileExists(path) ? ": kept; should the list hold presets of yours at "
                                                "close, they are saved and the old file becomes " +
                                                    BackupNameOf(path)
                                              : ": left as it is; the list is not saved");
        // Not a file at all (a folder, a pipe, a link to nothing): the user was told at start that
        // the list is not saved, so the close does not try again.
        if (!why.empty() && lstat(path.c_str(), &st) == 0 && !PresetFileExists(path))
            m_unusableListPath = path;
        // Whatever the file holds stays the user's: it is not overwritten at close.
        if (PresetFileExists(path)) {
            m_unreadListPath = path;
            sys::DebugTrace(
                "%s cannot be read or is not a preset list (its first line is not "
                "\"%s\"): it is kept; should the list hold presets of the user's at "
                "close, they are written and the old file becomes %s\n",
                path.c_str(), panels::kUserPresetListHeader, sys::FreeBackupName(path).c_str());
        }
        return 0;
    }
    for (const std::string& name : *names) {
        if (IsPresetFile(name)) {
            // An entry that cannot be imported now, for instance because its file is missing, is
            // remembered and written back at the next save instead of dropping out of the list.
            if (AddFile(name) != 1 && !HasItemNamed(name)) m_keptEntries.push_back(name);
            continue;
        }
        // A pasted copy comes back as a copy of its preset, under its own name.
        const std::string line = firstStart ? name.substr(prefix.size()) : name;
        const std::string base = CopyBaseName(line);
        if (base.empty() || HasItemNamed(line)) continue;
        for (int i = 0; i < Count(); ++i) {
            if (GetItemName(i) != base) continue;
            // The shown index is translated to the stored position AppendCopy expects. The break
            // matters, as the list has just grown.
            AppendCopy(Order()[static_cast<std::size_t>(i)].second, line);
            break;
        }
    }
    // Loading is no edit, so Undo must not take the loaded presets away.
    History().Clear();
    return 1;
}

bool UIPresetListWnd::SaveUserPresetList(const std::string& path, std::string* error) {
    bool kept = false;
    const std::string why = TakeUserPresetListWrite(path).Run(nullptr, &kept);
    // Called even if the write then failed, because the backup exists by that time.
    if (kept) UnreadListKept();
    if (!why.empty() && error != nullptr) *error = why;
    return why.empty();
}

// Copies the names and the start-up findings by value, so that Run works from the snapshot alone
// and later edits of the list do not affect it.
UIPresetListWnd::UserPresetListWrite UIPresetListWnd::TakeUserPresetListWrite(
    const std::string& path) const {
    UserPresetListWrite write{
        path, {}, path == m_unusableListPath, path == m_unreadListPath, Count() <= kBuiltInCount};
    for (int i = 0; i < Count(); ++i) write.names.push_back(GetItemName(i));
    // Adds the entries that could not be imported at start, unless an item has that name by now.
    for (const std::string& kept : m_keptEntries)
        if (std::find(write.names.begin(), write.names.end(), kept) == write.names.end())
            write.names.push_back(kept);
    return write;
}

// Returns an empty string on success and also when it leaves the path alone on purpose; otherwise
// the text is the error. keptUnread must point to a bool, as it is set once a backup was made.
std::string UIPresetListWnd::UserPresetListWrite::Run(sys::WriteSteps* steps,
                                                      bool* keptUnread) const {
    if (unusableAtStart) {
        struct stat st {};
        // Looks again instead of relying on the finding at start: if the obstacle has gone or a
        // regular file has taken its place, the write goes ahead.
        if (lstat(path.c_str(), &st) == 0 && !PresetFileExists(path)) {
            sys::DebugTrace("%s not written: it was no file at start, and still is none\n",
                            path.c_str());
            return {};
        }
    }
    if (unreadAtStart && PresetFileExists(path)) {
        // With no user presets in the list there is nothing worth replacing the unread file for.
        if (builtInOnly) {
            sys::DebugTrace(
                "%s kept: it could not be read, and the list holds only the built-in "
                "presets\n",
                path.c_str());
            return {};
        }
        // A copy, so that a failed write below still leaves the file itself as it was; one kept
        // before keeps its name.
        std::string why;
        const std::string backup = sys::CopyToFreeBackupName(path, &why);
        // Stops before the write, which would otherwise replace the only copy of the user's file.
        if (backup.empty()) return "the unreadable list could not be kept: " + why;
        std::fprintf(stderr, "vtn_voice: %s could not be read at the start; it is kept as %s\n",
                     path.c_str(), backup.c_str());
        std::fflush(stderr);
        *keptUnread = true;
    }
    return sys::WriteFileSafely(path, panels::UserPresetListText(names), steps).Describe();
}
