/*
 * Turns colours held as decimal text into list rows and, for the preset's list, into the plain
 * background of g_currentPreset. A click runs ApplyItem, which calls ApplyColour and then records
 * the row, or calls ClearColour if that row was already applied. Adding and deleting rows end in
 * StoreColourBox, which copies the rows back into the preset, while LoadFromPreset fills the rows
 * from it. The library list shares the text format but writes nothing to the preset here.
 */
#include "panels/UIColorListWnd.h"

#include <cstdlib>

#include "foundation/dialogs/YColorDialog.h"
#include "panels/LiveSceneChange.h"
#include "panels/PanelHost.h"
#include "panels/UIBGListWnd.h"
#include "panels/UIColorLibraryListWnd.h"
#include "panels/UISetFrame.h"
#include "platform/ui/Shell.h"
#include "visual/preset/PresetServices.h"

using namespace vtn;

namespace {

// Red sits in the low byte: "65280" is 0x00FF00, which is green 255. Text that starts with a
// letter gives 0, the same as black, with no error, so both AddFile methods check for digits
// first.
dib::ColorRef ColourOf(const std::string& name) {
    return static_cast<dib::ColorRef>(std::strtoul(name.c_str(), nullptr, 10));
}

}  // namespace

void UIColorListWnd::ApplyItem(int index) {
    if (index < 0 || index >= Count()) return;
    if (index == g_currentPreset.nColorIndex) {
        ClearSelection();
        ClearColour();
        // Leaves before the row is recorded below. ClearColour has set nColorIndex to -1, so a
        // third click on the same row applies the colour again.
        return;
    }
    if (UISetFrame* set = HostSetFrame()) set->BGList().ClearSelection();
    const dib::ColorRef c = ColourOf(GetItemName(index));
    ApplyColour(c);
    // The applied colour is recorded by its index; the box itself keeps its entries.
    g_currentPreset.nColorIndex = index;
    g_currentPreset.nBgBoxIndex = -1;
}

// Splits the colour into channels, so 0x332211 gives red 17, green 34 and blue 51, and commits
// them as a plain background. It leaves nColorIndex and nBgBoxIndex alone; its callers must set
// them.
int UIColorListWnd::ApplyColour(dib::ColorRef c) {
    LiveSceneChange change;
    g_currentPreset.nBgRed = static_cast<int32_t>(c & 0xFF);
    g_currentPreset.nBgGreen = static_cast<int32_t>((c >> 8) & 0xFF);
    g_currentPreset.nBgBlue = static_cast<int32_t>((c >> 16) & 0xFF);
    g_currentPreset.nBgType = 0;
    g_currentPreset.nBgIndex = -1;
    change.Commit();
    return 1;
}

int UIColorListWnd::ClearColour() {
    g_currentPreset.nBgType = 0;
    g_currentPreset.nBgIndex = g_currentPreset.nBgBoxIndex = g_currentPreset.nColorIndex = -1;
    g_currentPreset.nBgRed = g_currentPreset.nBgGreen = g_currentPreset.nBgBlue = 0;
    // ApplyColour does the scene change for black; the two list indexes had to be reset above
    // because it does not touch them.
    return ApplyColour(0);
}

// Rewrites the box from slot 0 up. Slots past the new count keep old values, which LoadFromPreset
// does not read because it stops at nColorCnt.
void UIColorListWnd::StoreColourBox() {
    const int count = std::min(Count(), kPresetNameSlots);
    for (int i = 0; i < count; ++i)
        g_currentPreset.aCrBGColor[static_cast<std::size_t>(i)] = ColourOf(GetItemName(i));
    g_currentPreset.nColorCnt = count;
}

int UIColorListWnd::DeleteSelection() {
    // Read first, because the base call may change the selection being tested.
    const bool removed = !Selection().empty();
    UIListWnd::DeleteSelection();
    // Only the deleted colours leave the box; nothing deleted leaves the background alone.
    if (!removed) return 1;
    StoreColourBox();
    ClearColour();
    return 1;
}

bool UIColorListWnd::CanTakeMore() {
    return Count() < kPresetNameSlots;
}

int UIColorListWnd::OpenDialog() {
    if (!CanTakeMore()) {
        ui::MessageBox(nullptr, kFullMessage, "", ui::MB_OK);
        return 0;
    }
    YColorDialog dialog(0, 0, nullptr);
    if (dialog.DoModal() != 1) return 0;
    // The chooser's number becomes decimal text here, the form that AddFile accepts and ColourOf
    // reads back.
    AddFile(std::to_string(dialog.GetColor()));
    return 1;
}

int UIColorListWnd::AddFile(const std::string& text) {
    // Only colours come in: a dropped or pasted file name is no colour.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    if (!CanTakeMore()) return 0;
    AddItem(text);
    return 1;
}

std::shared_ptr<ListItemKind> UIColorListWnd::AddItem(const std::string& text) {
    // Checked here too, for callers that do not come through AddFile; a full list returns null and
    // leaves the box as it was.
    if (!CanTakeMore()) return nullptr;
    auto data = std::make_shared<SwatchItemKind>(ColourOf(text));
    InsertItem(data, text, "", true, true);
    StoreColourBox();
    return data;
}

int UIColorListWnd::LoadFromPreset() {
    RemoveAll();
    ClearThumbnails();
    const int count = std::clamp(g_currentPreset.nColorCnt, 0, kPresetNameSlots);
    for (int i = 0; i < count; ++i) {
        const dib::ColorRef c = g_currentPreset.aCrBGColor[static_cast<std::size_t>(i)];
        InsertItem(std::make_shared<SwatchItemKind>(c), std::to_string(c), "", false, false);
    }
    const int applied = g_currentPreset.nColorIndex;
    if (applied > -1) SelectItem(applied, true, kToggle);
    SetPage(applied > 0 ? applied / kCacheSlots : 0, true);
    if (UISetFrame* set = HostSetFrame();
        set != nullptr && set->Tab() == UISetFrame::SETTAB_COLORBG) {
        Redraw();
        set->UpdatePageButtons();
    }
    return 1;
}

// ------------------------------------------------------------------------ library colours

int UIColorLibraryListWnd::AddFile(const std::string& text) {
    // The same digit test as in the preset's list, but with no room check, since these colours do
    // not go into the preset's fixed slots.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    AddItem(text);
    return 1;
}

std::shared_ptr<ListItemKind> UIColorLibraryListWnd::AddItem(const std::string& text) {
    auto data = std::make_shared<SwatchItemKind>(ColourOf(text));
    InsertItem(data, text, "", true, true);
    return data;
}

int UIColorLibraryListWnd::AddColorDialog() {
    YColorDialog dialog(0, 0, nullptr);
    if (dialog.DoModal() != 1) return 0;
    AddFile(std::to_string(dialog.GetColor()));
    return 1;
}
