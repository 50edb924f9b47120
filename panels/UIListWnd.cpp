/*
 * Implements a paged picture list: it draws thumbnails, shows a hover tip, takes files from a
 * dialog or a drop, and carries out moves, deletions, undo and clipboard commands. Messages enter
 * through WindowProc and the mouse handlers; menu commands go on to OnCommand. New pictures pass
 * from AddFile through AddToLibrary into the texture cache and then become items through AddItem.
 * The role decides whether cells have a frame and where pictures are stored. Thumbnails are cached
 * by display index, so code that changes which item stands at an index has to call ClearThumbnails
 * before drawing again.
 */
#include "panels/UIListWnd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "audio/engine/EnginePause.h"
#include "foundation/dialogs/YFileDialog.h"
#include "panels/ListClipboard.h"
#include "panels/PanelControls.h"
#include "panels/PanelHost.h"
#include "panels/UILibraryFrame.h"
#include "panels/UISetFrame.h"
#include "platform/sys/Folders.h"
#include "platform/sys/SafeFile.h"
#include "platform/ui/Input.h"
#include "platform/ui/Shell.h"
#include "visual/d3d/TextureCache.h"

using namespace vtn;

namespace {

constexpr dib::ColorRef kHoverFrame = 0xEDFF71;     // RGB(113, 255, 237)
constexpr dib::ColorRef kSelectedFrame = 0x00FFFF;  // RGB(255, 255, 0)
constexpr dib::ColorRef kTipFill = 0xE1FFFF;        // RGB(255, 255, 225)
constexpr int kSetFrameInset = 4;
constexpr std::size_t kMaxDroppedPath = 260;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Looks at the last three characters in any letter case, without asking for a dot. "a.png" passes;
// "a.jpeg" ends in "PEG" and does not.
bool IsImagePath(const std::string& path) {
    if (path.size() < 3) return false;
    const std::string tail = Upper(path.substr(path.size() - 3));
    return tail == "JPG" || tail == "BMP" || tail == "TGA" || tail == "PNG";
}

// Cuts at the last forward slash: "a/b/c.png" gives "a/b". A path without one gives an empty
// string, and OpenDialog then starts in the documents folder next time.
std::string DialogFolderOf(const std::string& path) {
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

// Reads a whole file into a block; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, YMemBlock& block) {
    sys::ReadResult file = sys::ReadFileSafely(path);
    block.bytes.assign(file.bytes.begin(), file.bytes.end());
    return file.Ok();
}

UIListWnd::UIListWnd() {
    m_thumbnailCache.resize(kCacheSlots);
    m_tip.m_owner = this;
}

UIListWnd::~UIListWnd() {
    ClearThumbnails();
    m_tip.Destroy();
}

bool UIListWnd::IsSetList() const {
    return m_role == ListRole::SetImage || m_role == ListRole::SetShape ||
           m_role == ListRole::SetPreset || m_role == ListRole::SetColor;
}

bool UIListWnd::IsColorList() const {
    return m_role == ListRole::SetColor || m_role == ListRole::LibraryColor;
}

// Cells of a set list give up 4 pixels for the frame picture, so a cell 60 wide holds a thumbnail
// 56 wide; other lists use the whole cell.
int UIListWnd::ThumbWidth() const {
    const Rect cell = GetCellRect(0);
    return cell.Width() - (IsSetList() ? kSetFrameInset : 0);
}

int UIListWnd::ThumbHeight() const {
    const Rect cell = GetCellRect(0);
    return cell.Height() - (IsSetList() ? kSetFrameInset : 0);
}

ui::LResult UIListWnd::OnCreate() {
    if (YUIListWnd::OnCreate() == -1) return -1;
    ui::DragAcceptFiles(Handle(), true);
    if (m_tip.Create(Handle())) {
        m_tip.SetMaxWidth(kTipWidth);
        m_tip.m_fillColor = kTipFill;
    }
    return 0;
}

ui::LResult UIListWnd::WindowProc(std::uint32_t message, ui::WParam w, ui::LParam l) {
    switch (message) {
        case ui::WM_TIMER:
            // The timer works as a one-shot: it is stopped as soon as it has fired. The timer id
            // is not looked at, so another timer on this window would show the tip too.
            ShowTip(true);
            ui::KillTimer(Handle(), kTipTimer);
            return 0;
        case ui::WM_RBUTTONDOWN:
            OnRButtonDown(w, ui::PointFromLParam(l));
            return 0;
        case ui::WM_DROPFILES:
            if (const auto* files = reinterpret_cast<const ui::DroppedFiles*>(w))
                OnDropFiles(files->paths);
            return 0;
        case ui::WM_COMMAND:
            if (OnCommand(static_cast<unsigned>(w & 0xFFFF))) return 0;
            break;
        default:
            break;
    }
    return YUIListWnd::WindowProc(message, w, l);
}

bool UIListWnd::OnCommand(unsigned id) {
    switch (id) {
        case kCmdOpen:
            OnOpenCommand();
            return true;
        case kCmdUndo:
            OnUndoCommand();
            return true;
        case kCmdRedo:
            OnRedoCommand();
            return true;
        case kCmdDelete:
            OnDeleteCommand();
            return true;
        case kCmdCut:
            Cut();
            return true;
        case kCmdCopy:
            Copy();
            return true;
        case kCmdPaste:
            Paste();
            return true;
        default:
            return false;
    }
}

bool UIListWnd::ClearThumbnails() {
    for (auto& slot : m_thumbnailCache) slot.reset();
    return true;
}

// Makes the thumbnail on first use. Indexes k and k + kCacheSlots share a slot and a slot does not
// record its index, so a page change must empty the cache, as SetPage does. The pointer belongs to
// the cache and dies with ClearThumbnails; null means a bad index or no picture.
const YDibDC* UIListWnd::GetThumbnail(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    auto& slot = m_thumbnailCache[static_cast<std::size_t>(index % kCacheSlots)];
    if (slot) return slot.get();
    const YUIListItem item = GetItem(index);
    if (item.data) slot = item.data->MakeThumbnail(0, ThumbWidth(), ThumbHeight());
    return slot.get();
}

// Refuses a page out of range, and the current page unless forced. Thumbnails go only when the
// page changes, so callers that reorder or remove items clear them themselves.
bool UIListWnd::SetPage(int page, bool force) {
    if (page < 0 || page > LastPageIndex() || (page == CurrentPage() && !force)) return false;
    if (page != CurrentPage()) ClearThumbnails();
    return YUIListWnd::SetPage(page, true);
}

bool UIListWnd::DrawContent(YDibDC* image, int left, int top, int right, int bottom) {
    image->FillSolidRect({left, top, right, bottom}, m_backgroundColor);
    const int perPage = Columns() * Rows();
    const int page = std::max(0, CurrentPage());
    if (!IsSetList()) return YUIListWnd::DrawContent(image, left, top, right, bottom);
    PanelHost* host = GetPanelHost();
    // With 20 cells to a page, page 1 covers indexes 20 to 39; those past the last item get the
    // empty frame picture.
    for (int index = page * perPage; index < (page + 1) * perPage; ++index) {
        if (index < Count()) {
            DrawItem(index, image);
            continue;
        }
        const Rect cell = GetCellRect(index);
        if (host != nullptr && host->ThumbFrame().HasImage())
            host->ThumbFrame().Blt(image, cell.left, cell.top);
    }
    return true;
}

void UIListWnd::DrawFrame(YDibDC* image, const Rect& r, dib::ColorRef color) {
    if (r.IsEmpty()) return;
    image->FillSolidRect({r.left, r.top, r.right, r.top + 1}, color);
    image->FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, color);
    image->FillSolidRect({r.left, r.top, r.left + 1, r.bottom}, color);
    image->FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, color);
}

// The selection frame lies one pixel inside the hover frame, so both can be seen at once. a
// adjusts the height: with h at 40, the hover frame is 40 high for a = -1 and 41 for a = 0.
void UIListWnd::DrawStateFrames(YDibDC* image, int state, int x, int y, int w, int h, int a) {
    if (state == YUIListItem::kHovered || state == YUIListItem::kSelectedHovered)
        DrawFrame(image, {x, y, x + w, y + h + a + 1}, kHoverFrame);
    if (state == YUIListItem::kSelected || state == YUIListItem::kSelectedHovered)
        DrawFrame(image, {x + 1, y + 1, x + w - 1, y + h + a}, kSelectedFrame);
}

bool UIListWnd::DrawItem(int index, YDibDC* image) {
    const Rect cell = GetCellRect(index);
    const YDibDC* thumb = GetThumbnail(index);
    if (thumb == nullptr || !thumb->HasImage()) return true;
    int x = cell.left, y = cell.top, a = -1;
    if (IsSetList()) {
        PanelHost* host = GetPanelHost();
        if (host != nullptr && host->ThumbFrame().HasImage())
            host->ThumbFrame().Blt(image, cell.left, cell.top);
        // Moves the picture off the frame's top and left edge, which was drawn first and would
        // otherwise be covered there.
        x += 1;
        y += 1;
        a = 0;
    }
    thumb->Blt(image, x, y);
    DrawStateFrames(image, GetItem(index).state, x, y, thumb->Width(), thumb->Height(), a);
    return true;
}

// ------------------------------------------------------------------------------- the tip

void UIListWnd::ShowTip(bool show) {
    if (!show) {
        m_tip.Reset();
        return;
    }
    // OnMouseMove stored this index before the delay, and the list may have shrunk since, hence
    // the range check.
    const int index = m_tip.m_pendingIndex;
    if (index < 0 || index >= Count() || !m_tip.IsCreated()) return;
    const Rect cell = GetCellRect(index);
    const YUIListItem item = GetItem(index);
    std::string text;
    if (IsColorList()) {
        // A colour item's name is a decimal number with red in the low byte: "65535" is 0x00FFFF
        // and reads (255,255,0).
        const long v = std::strtol(item.name.c_str(), nullptr, 10);
        char buffer[48];
        std::snprintf(buffer, sizeof(buffer), "(%ld,%ld,%ld)", v & 0xFF, (v >> 8) & 0xFF,
                      (v >> 16) & 0xFF);
        text = buffer;
    } else {
        text = item.secondText.empty() ? item.name : item.secondText;
        if (const auto cut = text.find_last_of("/\\"); cut != std::string::npos)
            text = text.substr(cut + 1);
    }
    m_tip.SetText(text);
    m_tip.Redraw();
    const Point at = ui::ClientToScreen(Handle(), {cell.left, cell.bottom});
    const Rect now = ui::GetWindowRect(m_tip.Handle());
    // SWP_NOSIZE keeps the tip's own size, so the width and height passed here have no effect;
    // SWP_NOACTIVATE leaves the focus where it is.
    ui::SetWindowPos(m_tip.Handle(), ui::HWND_TOP, at.x, at.y, now.Width(), now.Height(),
                     ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
    ui::ShowWindow(m_tip.Handle(), ui::SW_SHOWNOACTIVATE);
    m_tip.m_shown = true;
    m_tip.m_shownIndex = index;
}

void UIListWnd::OnMouseMove(ui::WParam flags, Point p) {
    YUIListWnd::OnMouseMove(flags, p);
    if (flags & ui::MK_LBUTTON) {
        ShowTip(false);
        ListClipboard::Get().FollowDrag(this);
        return;
    }
    const int hit = HitTest(p.x, p.y);
    if (HoverIndex() == -1) {
        ShowTip(false);
    } else if (hit == HoverIndex()) {
        m_tip.m_pendingIndex = hit;
        // A tip already showing jumps to the new item at once; a hidden one waits for the timer,
        // whose message calls ShowTip.
        if (hit != m_tip.m_shownIndex || !m_tip.m_shown) {
            if (m_tip.m_shown)
                ShowTip(true);
            else
                ui::SetTimer(Handle(), kTipTimer, kTipDelayMs);
        }
        ui::TrackMouseLeave(Handle());
    }
}

void UIListWnd::OnMouseLeave() {
    // Opening the context menu can take the pointer off the list; the hover is kept then, so the
    // item stays marked while the menu is up.
    if (HoverIndex() != -1 && !m_menuOpen) ResetHover(HoverIndex(), true);
    ShowTip(false);
}

// ------------------------------------------------------------------------------- mouse

void UIListWnd::OnLButtonDown(ui::WParam flags, Point p) {
    panels::ClosePreferDropDowns(0);
    // The main window keeps the keyboard, so its shortcut keys go on working.
    if (PanelHost* host = GetPanelHost()) ui::SetFocus(host->MainWindowHandle());
    YUIListWnd::OnLButtonDown(flags, p);
    if (Drag() == DragMode::Move && m_role != ListRole::SetPreset) Copy();
}

void UIListWnd::OnLButtonUp(ui::WParam flags, Point p) {
    if (IsButtonDown() && ListClipboard::Get().Drop(this)) {
        // The drag left the list: the release belongs to the drop, not to the selection.
        ResetDrag();
        YUIWnd::OnLButtonUp(flags, p);
        return;
    }
    YUIListWnd::OnLButtonUp(flags, p);
}

// In the shape and preset lists the first kCacheSlots positions are fixed; MoveSelection does not
// insert before them.
int UIListWnd::FirstMovableIndex() const {
    return m_role == ListRole::SetShape || m_role == ListRole::SetPreset ? kCacheSlots : 0;
}

// Moves the clipboard's items so that the first lands at display index target; a negative target
// means the end. Moving B in A B C D E to 3 gives A C D B E, because the target counts places in
// the finished order. The moved items end up selected.
void UIListWnd::MoveSelection(int target) {
    const std::vector<YUIListPair> order = Order();
    const std::vector<YUIListPair> moving = History().Clipboard();
    const int n = Count();
    const int g = static_cast<int>(moving.size());
    if (g == 0) return;
    History().PushRecord(YUIListEditRecord::kOrder, std::vector<YUIListPair>(order));
    int t = target < 0 ? n - 1 : target;
    // Two items sent to index 4 of a list of five start at 3, so that both fit. The fixed front is
    // applied last and therefore wins.
    if (t + g > n) t = n - g;
    t = std::max({t, FirstMovableIndex(), 0});
    std::vector<int> rest;
    for (const YUIListPair& p : order) {
        bool moved = false;
        // Items are compared by second, the stored position, which stays the same when the display
        // order changes.
        for (const YUIListPair& m : moving) moved = moved || m.second == p.second;
        if (!moved) rest.push_back(p.second);
    }
    std::vector<int> positions(rest.begin(), rest.begin() + std::min<std::size_t>(t, rest.size()));
    for (const YUIListPair& m : moving) positions.push_back(m.second);
    positions.insert(positions.end(), rest.begin() + std::min<std::size_t>(t, rest.size()),
                     rest.end());
    for (std::size_t i = 0; i < positions.size(); ++i) MapIndex(static_cast<int>(i), positions[i]);
    ClearSelection();
    for (int i = t; i < t + g; ++i) SelectItem(i, false, kSelect);
    History().SetClipboard(0, {});
    // The page may be the same one as before, and SetPage would then keep the old thumbnails.
    ClearThumbnails();
    SetPage(t / (Columns() * Rows()), true);
}

std::unique_ptr<ui::Menu> UIListWnd::BuildContextMenu(Point p) {
    m_targetIndex = HitTest(p.x, p.y);
    auto menu = std::make_unique<ui::Menu>();
    AppendEditItems(*menu);
    menu->AppendSeparator();
    menu->AppendItem(kCmdOpen, "Open");
    menu->AppendItem(kCmdDelete, "Delete");
    menu->EnableItem(kCmdUndo, History().CanUndo());
    menu->EnableItem(kCmdRedo, History().CanRedo());
    const ListClipboard& clip = ListClipboard::Get();
    menu->EnableItem(kCmdPaste, !(clip.mode == ListClipboard::kEmpty ||
                                  (clip.mode == ListClipboard::kCopy && clip.source == this)));
    menu->EnableItem(kCmdCut, !Selection().empty());
    menu->EnableItem(kCmdCopy, !Selection().empty());
    if (m_role == ListRole::SetShape) {
        // With nothing selected beyond the fixed first kCacheSlots positions, Cut and Delete are
        // withdrawn. This must follow the general EnableItem call for Cut, which would turn it on
        // again.
        if (SelectedPairs(kCacheSlots).empty()) {
            menu->EnableItem(kCmdCut, false);
            menu->EnableItem(kCmdDelete, false);
        }
    }
    return menu;
}

void UIListWnd::AppendEditItems(ui::Menu& menu) {
    menu.AppendItem(kCmdCut, "Cut ");
    menu.AppendItem(kCmdCopy, "Copy ");
    menu.AppendItem(kCmdPaste, "Paste ");
    menu.AppendSeparator();
    menu.AppendItem(kCmdUndo, "Undo");
    menu.AppendItem(kCmdRedo, "Redo");
}

std::vector<YUIListPair> UIListWnd::SelectedPairs(int minPosition) const {
    std::vector<YUIListPair> pairs;
    const auto order = Order();
    for (int index : Selection())
        if (index >= 0 && index < static_cast<int>(order.size()) &&
            order[static_cast<std::size_t>(index)].second >= minPosition)
            pairs.push_back(order[static_cast<std::size_t>(index)]);
    return pairs;
}

TextureCache* UIListWnd::HostTextures() {
    PanelHost* host = GetPanelHost();
    return host != nullptr ? host->Textures() : nullptr;
}

UISetFrame* UIListWnd::HostSetFrame() {
    PanelHost* host = GetPanelHost();
    return host != nullptr ? host->SetFrame() : nullptr;
}

std::string UIListWnd::StoreFolder() const {
    TextureCache* cache = HostTextures();
    if (cache != nullptr && (m_role == ListRole::SetShape || m_role == ListRole::SetImage))
        return cache->CurrentFolder();
    return kImageFolder;
}

void UIListWnd::ShowMenu(const ui::Menu& menu, Point p) {
    m_menuOpen = true;
    menu.Track(Handle(), ui::ClientToScreen(Handle(), p));
    m_menuOpen = false;
}

void UIListWnd::OnRButtonDown(ui::WParam, Point p) {
    auto menu = BuildContextMenu(p);
    ShowMenu(*menu, p);
}

// ------------------------------------------------------------------------------- files

void UIListWnd::ReportRefused(const std::string& message) {
    if (m_refused.empty()) return;
    std::string text = message;
    for (const std::string& path : m_refused) text += "\n" + path;
    PanelHost* host = GetPanelHost();
    ui::MessageBox(nullptr, text, host ? ui::GetWindowText(host->MainWindowHandle()) : "",
                   ui::MB_OK);
}

// Returns 1 also for a path already listed, without reading the file again. A 0 for an unsuitable
// name adds nothing to m_refused, while a 0 from AddToLibrary does; OnDropFiles relies on that
// difference.
int UIListWnd::AddFile(const std::string& path) {
    if (!IsImagePath(path)) return 0;
    for (int i = 0; i < Count(); ++i)
        if (GetItemName(i) == path) return 1;
    if (!AddToLibrary(path)) return 0;
    auto data = AddItem(path);
    // An earlier item of that name (kept for undo) takes the fresh picture too.
    for (int position = 0; position + 1 < StoredCount(); ++position) {
        // The loop stops short of the last stored item, so the one just added is not compared with
        // itself.
        if (GetItemAt(position).name == path) {
            SetItemData(position, data);
            break;
        }
    }
    return 1;
}

// Reads the file, tries a thumbnail and only then touches the cache, so a bad file leaves the
// stored picture in place. Each refusal text starts with the path, which OpenDialog tests for.
int UIListWnd::AddToLibrary(const std::string& path) {
    auto block = std::make_unique<YMemBlock>();
    if (!ReadWholeFile(path, *block)) {
        m_refused.push_back(path + " (cannot be read)");
        return 0;
    }
    // A picture nobody can show would only make an empty cell.
    if (!CreateThumbnailDib(*block, std::max(1, ThumbWidth()), std::max(1, ThumbHeight()))) {
        m_refused.push_back(path + " (not a picture that can be read)");
        return 0;
    }
    if (TextureCache* cache = HostTextures()) {
        // The entry may be drawn by the live scene.
        EnginePause pause;
        const std::string folder = StoreFolder();
        // The old entry goes first so that a changed file replaces it. block is moved into the
        // cache by the next call and must not be used after it.
        cache->Remove(folder, path);
        cache->AddFile(folder, path, std::move(block), ThumbWidth(), ThumbHeight());
    }
    PrepareTextures(path);
    return 1;
}

// Without a cache the item is still added, with a null picture. The returned data is shared, which
// lets AddFile hand it to an older item too.
std::shared_ptr<ListItemKind> UIListWnd::AddItem(const std::string& name) {
    TextureCache* cache = HostTextures();
    auto data = std::make_shared<ImageItemKind>(
        cache != nullptr ? cache->FindFileImage(StoreFolder(), name) : nullptr);
    InsertItem(data, name, "", true, true);
    return data;
}

// Returns the result of the last file only: if the first of two is refused and the second is
// added, the answer is 1. Cancelling returns 0.
int UIListWnd::OpenDialog() {
    YFileDialog dialog(true, nullptr, nullptr, OFN_ALLOWMULTISELECT,
                       "All Supported types|*.JPG;*.BMP;*.TGA;*.PNG|JPEG (*.JPG)|*.JPG|BMP "
                       "(*.BMP)|*.BMP|Targa (*.TGA)|*.TGA|PNG (*.PNG)|*.PNG|All Files (*.*)|*.*|",
                       nullptr);
    dialog.SetFileBuffer(2560);
    dialog.m_ofn.initialDir =
        m_lastFolder != nullptr && !m_lastFolder->empty() ? *m_lastFolder : sys::DocumentsFolder();
    if (dialog.DoModal() != 1) return 0;
    m_refused.clear();
    int result = 0;
    for (auto pos = dialog.GetStartPosition(); pos != 0;) {
        const std::string path = dialog.GetNextPathName(pos);
        result = AddFile(path);
        if (result == 1 && m_lastFolder != nullptr) *m_lastFolder = DialogFolderOf(path);
        // AddToLibrary may already have noted this path with a reason; the prefix test keeps it
        // from being listed twice.
        if (result != 1 && (m_refused.empty() || m_refused.back().rfind(path, 0) != 0))
            m_refused.push_back(path);
    }
    History().Commit(YUIListEditRecord::kInserted);
    // Every file that failed is named, not only the last one.
    ReportRefused(kFormatMessage);
    m_refused.clear();
    return result;
}

void UIListWnd::OnDropFiles(const std::vector<std::string>& dropped) {
    m_refused.clear();
    std::vector<std::string> others;
    bool taken = false;
    for (std::string path : dropped) {
        if (path.size() > kMaxDroppedPath) path.resize(kMaxDroppedPath);
        // If AddFile fails and this count has not grown, the name was not an image's, and the file
        // is passed to the host at the end. A picture that fails to load is reported instead.
        const std::size_t before = m_refused.size();
        if (AddFile(path) == 1) {
            taken = true;
        } else if (m_refused.size() == before) {
            others.push_back(path);  // not a kind this list takes
        }
    }
    if (taken) {
        History().Commit(YUIListEditRecord::kInserted);
        LastPage();
        UpdatePanelButtons();
    }
    ReportRefused(kFormatMessage);
    m_refused.clear();
    if (!others.empty())
        if (PanelHost* host = GetPanelHost()) host->OpenFileByType(others, 0);
}

void UIListWnd::UpdatePanelButtons() const {
    PanelHost* host = GetPanelHost();
    if (host == nullptr) return;
    if (UISetFrame* set = host->SetFrame()) set->UpdatePageButtons();
    if (UILibraryFrame* library = host->LibraryFrame()) library->UpdatePageButtons();
}

// ------------------------------------------------------------------------------- edits

int UIListWnd::DeleteSelection() {
    if (DeleteSelected()) {
        ClearThumbnails();
        // True when the current page has lost its last item: on page 1 with kCacheSlots items
        // left, kCacheSlots - 1 is below kCacheSlots, and the list goes to the first page.
        if (Count() - 1 < std::max(0, CurrentPage()) * kCacheSlots)
            FirstPage();
        else
            Redraw();
    }
    ShowTip(false);
    if (PanelHost* host = GetPanelHost())
        if (UISetFrame* set = host->SetFrame()) set->UpdatePageButtons();
    return 1;
}

// kind is what Undo or Redo returned. Inserts and reorders go to the page of the history's last
// index, removals to that page or the last one left; another kind only redraws.
int UIListWnd::AfterUndoRedo(int kind) {
    const int p = std::max(0, History().LastIndex()) / kCacheSlots;
    const int last = LastPageIndex();
    // Clears by hand, because SetPage without force does nothing when the page stays the same; the
    // Redraw at the end covers that case.
    ClearThumbnails();
    if (kind == YUIListEditRecord::kInserted || kind == YUIListEditRecord::kOrder) {
        SetPage(p, false);
    } else if (kind == YUIListEditRecord::kRemoved) {
        ClearSelection();
        SelectItem(0, true, kSelect);
        if (m_role == ListRole::SetPreset) ApplyItem(0);
        SetPage(std::min(p, last), false);
    }
    Redraw();
    if (PanelHost* host = GetPanelHost())
        if (UISetFrame* set = host->SetFrame()) set->UpdatePageButtons();
    ShowTip(false);
    return 1;
}

void UIListWnd::SelectAllAndApply() {
    SelectAll();
    ApplyItem(0);
}

void UIListWnd::OnOpenCommand() {
    if (OpenDialog() == 1) LastPage();
    if (PanelHost* host = GetPanelHost())
        if (UISetFrame* set = host->SetFrame()) set->UpdatePageButtons();
}

void UIListWnd::OnUndoCommand() {
    AfterUndoRedo(History().Undo());
}

void UIListWnd::OnRedoCommand() {
    AfterUndoRedo(History().Redo());
}

void UIListWnd::OnDeleteCommand() {
    DeleteSelection();
}

// The lists go through the one ListClipboard, so a cut made here can be pasted in another list.
void UIListWnd::Cut() {
    ListClipboard::Get().Cut(this);
}

void UIListWnd::Copy() {
    ListClipboard::Get().Copy(this);
}

void UIListWnd::Paste() {
    ListClipboard::Get().Paste(this);
}
