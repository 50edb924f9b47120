/*
 * Ties the rows of the image list to the background fields of the live preset, g_currentPreset. A
 * click goes through ApplyItem, which writes the chosen image into those fields, or clears them,
 * between the making of a LiveSceneChange and its Commit. New files pass CanTakeMore first, and
 * AddItem then appends the name to the preset's image box. LoadFromPreset works the other way and
 * rebuilds the rows from that box.
 */
#include "panels/UIBGListWnd.h"

#include "panels/LiveSceneChange.h"
#include "panels/PanelHost.h"
#include "panels/UIColorListWnd.h"
#include "panels/UISetFrame.h"
#include "platform/ui/Shell.h"
#include "visual/d3d/TextureCache.h"
#include "visual/preset/PresetServices.h"

using namespace vtn;

void UIBGListWnd::ApplyItem(int index) {
    UISetFrame* set = HostSetFrame();
    if (set != nullptr) set->ColorList().ClearSelection();
    bool valid = index >= 0 && index < Count();
    if (valid && index == g_currentPreset.nBgBoxIndex) {
        // The applied image clicked again switches the image background off.
        ClearSelection();
        valid = false;
    }
    LiveSceneChange change;
    if (valid) {
        // A row number and its box slot can differ, so the order table supplies the slot, and the
        // clamp keeps it inside aStrBgBox. The preset records the row instead, because the toggle
        // test above compares rows.
        const int position = Order()[static_cast<std::size_t>(index)].second;
        g_currentPreset.nBgType = 1;
        g_currentPreset.nBgIndex = 0;
        g_currentPreset.aStrBg[0] =
            g_currentPreset
                .aStrBgBox[static_cast<std::size_t>(std::clamp(position, 0, kPresetNameSlots - 1))];
        g_currentPreset.nBgCnt = 1;
        g_currentPreset.nBgBoxIndex = index;
    } else {
        ClearBackground();
    }
    if (change.Commit()) g_currentPreset.nColorIndex = -1;
}

int UIBGListWnd::ClearBackground() {
    g_currentPreset.nBgType = 0;
    g_currentPreset.nBgRed = g_currentPreset.nBgGreen = g_currentPreset.nBgBlue = 0;
    g_currentPreset.nBgIndex = -1;
    g_currentPreset.nBgBoxIndex = -1;
    g_currentPreset.nColorIndex = -1;
    return 1;
}

int UIBGListWnd::ReloadSceneTextures() {
    LiveSceneChange change(false);
    if (change.Commit()) g_currentPreset.nColorIndex = -1;
    return 1;
}

bool UIBGListWnd::CanTakeMore() {
    return g_currentPreset.nBgBoxCnt < kPresetNameSlots;
}

int UIBGListWnd::AddFile(const std::string& path) {
    // Tested before the base call, so a full box returns 0 and the base list does not see the
    // path.
    if (!CanTakeMore()) return 0;
    return UIListWnd::AddFile(path);
}

int UIBGListWnd::OpenDialog() {
    if (!CanTakeMore()) {
        ui::MessageBox(nullptr, kFullMessage, "", ui::MB_OK);
        return 0;
    }
    return UIListWnd::OpenDialog();
}

int UIBGListWnd::DeleteSelection() {
    UIListWnd::DeleteSelection();
    // Delete always switches the image background off, as the menu promises; the boxes keep
    // what was not deleted.
    LiveSceneChange change;
    ClearBackground();
    change.Commit();
    return 1;
}

void UIBGListWnd::PrepareTextures(const std::string&) {
    // The textures are built for every view when the scene is rebuilt with the image in it.
}

std::shared_ptr<ListItemKind> UIBGListWnd::AddItem(const std::string& name) {
    TextureCache* cache = HostTextures();
    auto data =
        std::make_shared<ImageItemKind>(cache != nullptr ? cache->FindImage(name) : nullptr);
    InsertItem(data, name, "", true, true);
    // The test keeps the write inside aStrBgBox, and the count grows only together with a stored
    // name.
    if (g_currentPreset.nBgBoxCnt < kPresetNameSlots)
        g_currentPreset.aStrBgBox[static_cast<std::size_t>(g_currentPreset.nBgBoxCnt++)] = name;
    return data;
}

int UIBGListWnd::LoadFromPreset() {
    RemoveAll();
    ClearThumbnails();
    TextureCache* cache = HostTextures();
    // The count comes from the preset, so it is clamped before it bounds the reads of aStrBgBox.
    const int count = std::clamp(g_currentPreset.nBgBoxCnt, 0, kPresetNameSlots);
    for (int i = 0; i < count; ++i) {
        const std::string& name = g_currentPreset.aStrBgBox[static_cast<std::size_t>(i)];
        InsertItem(std::make_shared<ImageItemKind>(cache ? cache->FindImage(name) : nullptr), name,
                   "", false, false);
    }
    const int applied = g_currentPreset.nBgBoxIndex;
    if (applied > -1) SelectItem(applied, true, kToggle);
    // Shows the page that holds the applied row: with 20 slots a page, row 45 would be on page 45
    // / 20 = 2. No applied row (-1) gives page 0.
    SetPage(applied > 0 ? applied / kCacheSlots : 0, true);
    if (UISetFrame* set = HostSetFrame();
        set != nullptr && set->Tab() == UISetFrame::SETTAB_IMAGEBG) {
        Redraw();
        set->UpdatePageButtons();
    }
    return 1;
}
