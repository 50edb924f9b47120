/*
 * Keeps the thumbnail rows, the live preset's shape box (aStrShapeBox) and the shapes it draws
 * (aStrShape) in step. LoadFromPreset goes from preset to list, rebuilding the rows and selecting
 * those the preset draws. ApplyItem goes the other way: it copies the selected rows' names into
 * the drawn shapes, then AdaptControlPanel derives the animation state from their count.
 * Everything passes through g_currentPreset, so its counts must match its arrays.
 */
#include "panels/UIShapeListWnd.h"

#include "panels/LiveSceneChange.h"
#include "panels/PanelGlobals.h"
#include "panels/PanelHost.h"
#include "panels/UIAddonFrame.h"
#include "panels/UIControlFrame.h"
#include "panels/UISetFrame.h"
#include "platform/ui/Shell.h"
#include "visual/d3d/TextureCache.h"
#include "visual/preset/PresetServices.h"

using namespace vtn;

namespace {

UIControlFrame* HostControlFrame() {
    PanelHost* host = GetPanelHost();
    return host != nullptr ? host->ControlFrame() : nullptr;
}

UIAddonFrame* HostAddonFrame() {
    PanelHost* host = GetPanelHost();
    return host != nullptr ? host->AddonFrame() : nullptr;
}

}  // namespace

bool UIShapeListWnd::CanDeleteItem(int index) {
    // The base asks by display index; the built-in shapes are the first stored positions.
    const auto order = Order();
    // Display and stored order can differ: a row shown at index 3 with stored position 22 can be
    // deleted, one at index 25 with stored position 5 cannot.
    return index >= 0 && index < static_cast<int>(order.size()) &&
           order[static_cast<std::size_t>(index)].second >= kBuiltInCount;
}

void UIShapeListWnd::CopySelection() {
    std::vector<YUIListPair> pairs = SelectedPairs(kBuiltInCount);
    History().SetClipboard(pairs.empty() ? 0 : 1, std::move(pairs));
}

// The index is ignored, since the whole selection is applied.
void UIShapeListWnd::ApplyItem(int) {
    // Switching to image shapes changes the kind of picture: no crossfade for it.
    bool switched = false;
    if (g_currentPreset.bImageShape != 1) {
        // The scope ends this scene change before the next one below begins.
        LiveSceneChange park(false);
        g_currentAddonSettings.nWaveMode = -1;
        g_currentPreset.bImageShape = 1;
        switched = true;
        if (UIAddonFrame* addon = HostAddonFrame())
            for (auto b : {UIAddonFrame::kWave17, UIAddonFrame::kWaveXP})
                addon->button(b).ShowState(0, 0, false);
    }
    std::vector<int> selected;
    bool user = false;
    const auto order = Order();
    for (int index : Selection()) {
        if (index < 0 || index >= Count()) continue;
        selected.push_back(index);
        user = user || index >= kBuiltInCount;
    }
    if (UISetFrame* set = HostSetFrame()) set->EnableDeleteButton(user);
    if (selected.empty()) return;
    // Begun only after the empty test, so applying no selection leaves the drawn shapes as they
    // were.
    LiveSceneChange change;
    g_currentPreset.nShapeCnt = 0;
    g_currentPreset.nShapeIndex = 0;
    for (int index : selected) {
        if (g_currentPreset.nShapeCnt >= kPresetNameSlots) break;
        // The selection holds display indexes, while the shape box is indexed by stored position,
        // so each index is translated through the order first.
        const int position = order[static_cast<std::size_t>(index)].second;
        g_currentPreset.aStrShape[static_cast<std::size_t>(g_currentPreset.nShapeCnt++)] =
            g_currentPreset.aStrShapeBox[static_cast<std::size_t>(
                std::clamp(position, 0, kPresetNameSlots - 1))];
    }
    change.Commit(!switched);
    AdaptControlPanel();
}

// Several shapes animate and give the preview a response range to drag; "Spread" shapes scale
// out instead of changing speed.
void UIShapeListWnd::AdaptControlPanel() {
    // One shape gives a still picture; from two on, the animation flag, the response range and
    // both regions go on together. The flags are set before the control frame is tested, so they
    // hold without one.
    const bool animated = g_currentPreset.nShapeCnt > 1;
    g_currentPreset.bAnimateShape = animated ? 1 : 0;
    g_responseRangeOn = animated ? 1 : 0;
    UIControlFrame* control = HostControlFrame();
    if (control != nullptr)
        for (auto g : {UIControlFrame::kAniShapeSpeed, UIControlFrame::kAniResponseSens})
            control->region(g).Enable(animated);
    if (!animated) GetPresetHost().HideRangeTooltip();
    if (control == nullptr) return;
    if (g_currentPreset.strEqualizer == "Spread")
        control->ShowScaleOutGroup();
    else
        control->ShowSpeedGroup();
}

int UIShapeListWnd::SelectFirstAndApply() {
    ClearSelection();
    SelectItem(0, true, kSelect);
    ApplyItem(0);
    if (UISetFrame* set = HostSetFrame()) set->EnableDeleteButton(false);
    return 1;
}

// Falls back to the first shape, so the preset does not go on drawing a deleted one.
int UIShapeListWnd::DeleteSelection() {
    UIListWnd::DeleteSelection();
    return SelectFirstAndApply();
}

// The limit counts the shape box, not the shapes drawn from it.
bool UIShapeListWnd::CanTakeMore() {
    return g_currentPreset.nShapeBoxCnt < kPresetNameSlots;
}

int UIShapeListWnd::AddFile(const std::string& path) {
    if (!CanTakeMore()) return 0;
    return UIListWnd::AddFile(path);
}

int UIShapeListWnd::OpenDialog() {
    if (!CanTakeMore()) {
        ui::MessageBox(nullptr, kFullMessage, "", ui::MB_OK);
        return 0;
    }
    return UIListWnd::OpenDialog();
}

std::shared_ptr<ListItemKind> UIShapeListWnd::AddItem(const std::string& name) {
    TextureCache* cache = HostTextures();
    auto data =
        std::make_shared<ImageItemKind>(cache != nullptr ? cache->FindImage(name) : nullptr);
    InsertItem(data, name, "", true, true);
    // The box entry is what lets LoadFromPreset rebuild this row later.
    if (g_currentPreset.nShapeBoxCnt < kPresetNameSlots)
        g_currentPreset.aStrShapeBox[static_cast<std::size_t>(g_currentPreset.nShapeBoxCnt++)] =
            name;
    return data;
}

int UIShapeListWnd::LoadFromPreset() {
    RemoveAll();
    ClearThumbnails();
    TextureCache* cache = HostTextures();
    const int count = std::clamp(g_currentPreset.nShapeBoxCnt, 0, kPresetNameSlots);
    for (int i = 0; i < count; ++i) {
        const std::string& name = g_currentPreset.aStrShapeBox[static_cast<std::size_t>(i)];
        InsertItem(std::make_shared<ImageItemKind>(cache ? cache->FindImage(name) : nullptr), name,
                   "", false, false);
    }
    int first = -1;
    if (g_currentPreset.bImageShape == 1) {
        int k = 0;
        const int shapes = std::clamp(g_currentPreset.nShapeCnt, 0, kPresetNameSlots);
        // Box and drawn shapes are walked together, and k moves on only at a match, so the drawn
        // names are expected in box order. Box A, B, C, D with shapes B, D selects rows 1 and 3.
        for (int b = 0; b < count && k < shapes; ++b) {
            if (g_currentPreset.aStrShapeBox[static_cast<std::size_t>(b)] !=
                g_currentPreset.aStrShape[static_cast<std::size_t>(k)])
                continue;
            SelectItem(b, true, kToggle);
            if (first < 0) first = b;
            ++k;
        }
    }
    // Opens the page holding the first selected row; with none selected, first stays -1 and page 0
    // is shown.
    SetPage(first > 0 ? first / kCacheSlots : 0, true);
    // The page buttons serve all four lists, so they are updated only while this one is shown.
    if (UISetFrame* set = HostSetFrame();
        set != nullptr && set->Tab() == UISetFrame::SETTAB_SHAPE) {
        Redraw();
        set->UpdatePageButtons();
    }
    return 1;
}
