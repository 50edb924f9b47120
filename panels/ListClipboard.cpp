/*
 * Carries items between a set list and the library list of the same kind, by copy, cut or drag.
 * Copy and Cut fill one shared clipboard with the items, their source list and the mode, and Paste
 * picks its action from the mode and whether source and target are the same list. During a drag,
 * FollowDrag brings up the partner's tab and Drop pastes there. The source is a plain pointer, so
 * that list must outlive the clipboard's use of it.
 */
#include "panels/ListClipboard.h"

#include "audio/engine/EnginePause.h"
#include "panels/PanelHost.h"
#include "panels/UILibraryFrame.h"
#include "panels/UIListWnd.h"
#include "panels/UISetFrame.h"
#include "platform/ui/Input.h"
#include "visual/d3d/TextureCache.h"

using namespace vtn;

namespace {

// The outermost pixel on each side counts as outside: with left 10 and right 110, x from 11 to 108
// passes. Hidden or uncreated lists contain nothing.
bool StrictlyInside(const UIListWnd* list, ui::Point screen) {
    if (list == nullptr || !list->IsCreated() || !ui::IsWindowVisible(list->Handle())) return false;
    const ui::Rect r = ui::GetWindowRect(list->Handle());
    return screen.x > r.left && screen.x < r.right - 1 && screen.y > r.top &&
           screen.y < r.bottom - 1;
}

// The tab number belongs to the panel opposite the source, as PartnerOf returns it.
void SelectPartnerTab(const UIListWnd* source, int tab) {
    PanelHost* host = GetPanelHost();
    if (host == nullptr) return;
    const bool fromSet = source->IsSetList();
    if (fromSet) {
        if (UILibraryFrame* library = host->LibraryFrame()) library->SelectList(tab);
    } else if (UISetFrame* set = host->SetFrame()) {
        set->SelectTab(tab);
    }
}

}  // namespace

ListClipboard& ListClipboard::Get() {
    static ListClipboard clipboard;
    return clipboard;
}

void ListClipboard::Clear() {
    mode = kEmpty;
    source = nullptr;
    items.clear();
}

void ListClipboard::Fill(UIListWnd* list, int newMode) {
    items.clear();
    for (int index : list->Selection()) items.push_back(list->GetItem(index));
    source = list;
    mode = newMode;
}

void ListClipboard::Copy(UIListWnd* list) {
    Fill(list, kCopy);
}

void ListClipboard::Cut(UIListWnd* list) {
    Fill(list, kCut);
    list->CopySelection();  // the move source of an in-list paste
}

// Finds the list of the same kind in the other panel. The tab is written as soon as the role
// matches, even if the result is then null. Roles without a row, such as SetPreset, have no
// partner.
UIListWnd* ListClipboard::PartnerOf(const UIListWnd* list, int* tab) {
    PanelHost* host = GetPanelHost();
    if (host == nullptr || list == nullptr) return nullptr;
    UISetFrame* set = host->SetFrame();
    UILibraryFrame* library = host->LibraryFrame();
    struct Pair {
        ListRole from;
        ListRole to;
        int tab;
    };
    static const Pair pairs[] = {
        {ListRole::SetShape, ListRole::LibraryShape, UILibraryFrame::kShapeList},
        {ListRole::SetImage, ListRole::LibraryImage, UILibraryFrame::kImageList},
        {ListRole::SetColor, ListRole::LibraryColor, UILibraryFrame::kColorList},
        {ListRole::LibraryShape, ListRole::SetShape, UISetFrame::SETTAB_SHAPE},
        {ListRole::LibraryImage, ListRole::SetImage, UISetFrame::SETTAB_IMAGEBG},
        {ListRole::LibraryColor, ListRole::SetColor, UISetFrame::SETTAB_COLORBG},
    };
    for (const Pair& p : pairs) {
        if (p.from != list->Role()) continue;
        if (tab != nullptr) *tab = p.tab;
        // The pair does not say which panel holds the target role, so both are asked.
        if (set != nullptr && set->ListOfRole(p.to)) return set->ListOfRole(p.to);
        if (library != nullptr && library->ListOfRole(p.to)) return library->ListOfRole(p.to);
        return nullptr;
    }
    return nullptr;
}

bool ListClipboard::PasteItems(UIListWnd* target, const UIListWnd* from,
                               const std::vector<YUIListItem>& pasted) {
    // Colour items make no picture: the whole paste is refused before anything changes.
    if (from != nullptr && from->IsColorList() && !target->IsColorList()) return false;
    PanelHost* host = GetPanelHost();
    TextureCache* cache = host != nullptr ? host->Textures() : nullptr;
    const std::string sourceFolder = from != nullptr ? from->StoreFolder() : "";
    const std::string targetFolder = target->StoreFolder();
    for (const YUIListItem& item : pasted) {
        // Names are unique in the target: pasting b and c into a, b gives a, b, c. The count is
        // read afresh for each item, so a name repeated in the pasted items is also added once.
        bool present = false;
        for (int i = 0; i < target->Count() && !present; ++i)
            present = target->GetItemName(i) == item.name;
        if (present) continue;
        if (!target->CanTakeMore()) break;  // the list says why
        // Lists sharing a store folder already share the textures; otherwise the entry is
        // duplicated and prepared before the item is added.
        if (cache != nullptr && !target->IsColorList() && sourceFolder != targetFolder) {
            cache->DuplicateEntry(sourceFolder, targetFolder, item.name);
            target->PrepareTextures(item.name);
        }
        target->AddItem(item.name);
    }
    // One commit after the loop makes the whole paste a single history step.
    target->History().Commit(YUIListEditRecord::kInserted);
    target->LastPage();
    return true;
}

// Finds the items by name and selects them all before one deletion, so indexes do not shift during
// the search.
void ListClipboard::RemoveCutItems(UIListWnd* from, const std::vector<YUIListItem>& cut) {
    from->ClearSelection();
    for (const YUIListItem& item : cut)
        for (int i = 0; i < from->Count(); ++i)
            if (from->GetItemName(i) == item.name) {
                from->SelectItem(i, false, YUIListWnd::kSelect);
                break;
            }
    from->DeleteSelection();
}

bool ListClipboard::Paste(UIListWnd* target) {
    // Without a target position the last item is used; an empty list stays at -1.
    if (target->TargetIndex() == -1) target->SetTargetIndex(target->Count() - 1);
    // Lives until the function returns, so it also spans the redraw.
    EnginePause pause;
    bool pasted = false;
    // A copy pasted onto its own list does nothing and gives false. The clipboard is kept after a
    // copy, so it can be pasted again.
    if (mode == kCopy && source != target) {
        pasted = PasteItems(target, source, items);
    } else if (mode == kCut && source == target) {
        // Moves the selection that Cut recorded through CopySelection, not the clipboard's items.
        target->MoveSelection(target->TargetIndex());
        Clear();
        pasted = true;
    } else if (mode == kCut && source != nullptr) {
        // The items leave their list only once they have arrived.
        const std::vector<YUIListItem> moving = items;
        // Kept locally because Clear resets the members. A refused paste leaves the clipboard
        // filled.
        UIListWnd* from = source;
        if (PasteItems(target, from, moving)) {
            RemoveCutItems(from, moving);
            Clear();
            ui::ReleaseCapture();
            pasted = true;
        }
    }
    target->ClearThumbnails();
    target->Redraw();
    target->UpdatePanelButtons();
    return pasted;
}

// Switches tabs only once the cursor has left the source list, and pastes nothing.
void ListClipboard::FollowDrag(UIListWnd* from) {
    if (from->Drag() != YUIListWnd::DragMode::Move || from->Role() == ListRole::SetPreset) return;
    if (StrictlyInside(from, ui::GetCursorPos())) return;
    int tab = 0;
    if (PartnerOf(from, &tab) != nullptr) SelectPartnerTab(from, tab);
}

bool ListClipboard::Drop(UIListWnd* from) {
    if (from->Drag() != YUIListWnd::DragMode::Move || from->Role() == ListRole::SetPreset)
        return false;
    const ui::Point cursor = ui::GetCursorPos();
    // A release inside the source list is not handled here, and the clipboard stays as it was.
    if (StrictlyInside(from, cursor)) return false;
    int tab = 0;
    if (UIListWnd* partner = PartnerOf(from, &tab)) {
        // The tab comes first because StrictlyInside rejects a hidden partner.
        SelectPartnerTab(from, tab);
        if (StrictlyInside(partner, cursor)) partner->Paste();
    }
    // Runs after the paste, which needs the contents, and also when the drop missed the partner;
    // true then means only that the drag ended outside its list.
    Clear();
    return true;
}
