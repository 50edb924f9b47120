/*
 * Runs a panel that slides between a closed and an open position and holds four lists, for
 * presets, shapes, background images and background colours, in one shared rectangle. Button
 * presses arrive at a common event handler, which finds the frame and passes them on to tab,
 * paging, open, save or delete actions. The current tab decides which list those actions work on,
 * so a tab change also refreshes the paging and delete buttons. At start the built-in presets are
 * inserted first, then the user's saved list is read, then start options pick what is selected.
 * When a preset is applied, the other three lists are loaded again from it.
 */
#include "panels/UISetFrame.h"

#include <cstdlib>

#include "panels/ListPanels.h"
#include "panels/PanelButtons.h"
#include "panels/PanelControls.h"
#include "panels/PanelGlobals.h"
#include "panels/PanelHost.h"
#include "panels/PanelSkin.h"
#include "panels/ProgramCursor.h"
#include "panels/SongFiles.h"
#include "panels/UIControlFrame.h"
#include "panels/UserPresetListFile.h"
#include "platform/sys/Trace.h"
#include "platform/ui/ToolTip.h"
#include "visual/SceneComposer.h"
#include "visual/preset/PresetTable.h"
#include "visual/sequencer/PresetSequencer.h"

using namespace vtn;

namespace {

constexpr int kPreferPanelWidth = 200;
// Stands in for the height of the main window's client area when there is no panel host to ask.
constexpr int kVoiceFrameHeight = 768;
// Display modes in which the preview shows the picture.
constexpr int kDisplayPreview = 5;
constexpr int kDisplayBoth = 7;
// The status text naming the response range, shown longer than the others.
constexpr int kResponseRangeStatus = 52;
constexpr unsigned kResponseRangeStatusMs = 2000;

void SetSetFrameOpenBit(bool open) {
    vtn::panels::SetOpenPanelBit(kOpenSet, open);
}

// Holds a pointer to member instead of a button address, so one static table can serve whichever
// frame runs through it with this->*b.button.
struct TabButton {
    YUIBtnWnd UISetFrame::*button;
    const char* name;
    const char* prefix;
    bool visible;
    const char* tip;
};

}  // namespace

UISetFrame::UISetFrame() = default;

// The window is destroyed in the destructor's body, while the member buttons and lists still
// exist; members are destroyed only after the body has run.
UISetFrame::~UISetFrame() {
    Destroy();
}

bool UISetFrame::Create(ui::WindowHandle parent) {
    return CreateControl("UISetFrame Class", "UISetFrame", ui::WS_CHILD | ui::WS_VISIBLE, {},
                         parent, 0);
}

// Builds the background, the scroll button and both window outlines; the tabs and lists come later
// in CreateControls. A result of -1 reports failure, and a missing host, background picture or
// button leads to it. Without a usable outline the method still succeeds.
ui::LResult UISetFrame::OnCreate() {
    if (YUIWnd::OnCreate() == -1) return -1;
    PanelHost* host = GetPanelHost();
    auto back =
        host != nullptr ? panels::ReadPackEntry(host->SkinPack(), "setWindow.bmp") : nullptr;
    if (!back || !LoadImageFromMemory(back->data(), back->size())) return -1;
    const ui::Rect rect = panels::ProfileRect(g_layoutConfig, "Set", "BottomScrollFrame_Btn");
    if (!m_scrollBtn.Create("BottomScrollFrame_Btn", ui::WS_CHILD | ui::WS_VISIBLE, rect, Handle(),
                            0))
        return -1;
    m_scrollBtn.m_skinImage = &g_controlImage;
    // Index 0 takes the two inactive faces and index 1 the two active ones. TogglePanel relies on
    // this numbering: it sets index 1 once the panel is open and 0 once it is closed.
    const char* faces[][2] = {{"BottomScrollFrame_Inact", "0"},
                              {"BottomScrollFrame_Act", "1"},
                              {"BottomScrollFrame_Inact2", "0"},
                              {"BottomScrollFrame_Act2", "1"}};
    for (const auto& f : faces) {
        const ui::Rect r = panels::ProfileRect(g_controlImageConfig, "Set", f[0]);
        m_scrollBtn.SetStateRect(std::atoi(f[1]), r.left, r.top, r.right, r.bottom, -1);
    }
    m_scrollBtn.ShowState(YUIButtonBase::kNormal, -1, false);
    m_scrollBtn.SetEventHandler(&UISetFrame::OnControlEvent);
    m_scrollBtn.SetHoverCursor(panels::ProgramCursor(panels::kCursorHand));
    // The button's outline is cut from its first inactive face and stays the same for the other
    // faces, so all four need to fit that shape. With no control image or an empty rectangle the
    // button gets no outline of its own.
    const ui::Rect first =
        panels::ProfileRect(g_controlImageConfig, "Set", "BottomScrollFrame_Inact");
    if (g_controlImage.HasImage() && !first.IsEmpty()) {
        YDibDC cut;
        if (cut.CreateFrom(&g_controlImage, first))
            if (auto region = cut.CreateRegion(panels::kColourKey, 0))
                ui::SetWindowRegion(m_scrollBtn.Handle(), *region, false);
    }
    if (auto region = ComposedImage().CreateRegion(panels::kColourKey, 0)) {
        ui::SetWindowRegion(Handle(), *region, false);
        // Keeps the full outline so that TogglePanel can restore it on opening, after closing has
        // replaced it with the scroll button's.
        SaveWindowRegion();
    }
    return 0;
}

// Stops with false at the first button or list that cannot be created. The order after that
// matters: the lists must exist before presets are loaded, and the presets must be loaded before
// options or the default choice can select among them.
bool UISetFrame::CreateControls() {
    static const TabButton buttons[] = {
        {&UISetFrame::m_shapeBtn, "Shape_Btn", "Shape", false, "Choose Shape"},
        {&UISetFrame::m_imageBGBtn, "ImageBG_Btn", "ImageBG", false, "Choose Image Background"},
        {&UISetFrame::m_colorBGBtn, "ColorBG_Btn", "ColorBG", false, "Choose Color Background"},
        {&UISetFrame::m_presetBtn, "Preset_Btn", "Preset", false, "Choose Preset"},
        {&UISetFrame::m_prev20Btn, "Prev20_Btn", "Prev20", true, "View Previous 20"},
        {&UISetFrame::m_top20Btn, "Top20_Btn", "Top20", true, "View Top 20"},
        {&UISetFrame::m_next20Btn, "Next20_Btn", "Next20", true, "View Next 20"},
        {&UISetFrame::m_addPresetBtn, "AddPreset_Btn", "AddPreset", false,
         "Save Preset As (Ctrl + SHIFT + S)"},
        {&UISetFrame::m_openBtn, "Open_Btn", "Open", true, "Open (Ctrl+O)"},
        {&UISetFrame::m_delBtn, "Del_Btn", "Del", true, "Delete (Del)"},
    };
    for (const TabButton& b : buttons)
        if (!panels::CreatePanelButton(this->*b.button, b.name, "Set", b.prefix, b.visible,
                                       Handle(), &UISetFrame::OnControlEvent))
            return false;

    PanelHost* host = GetPanelHost();
    // All four lists get this same rectangle, so only one may be visible at a time; SelectTab sees
    // to that.
    const ui::Rect listRect = panels::ProfileRect(g_layoutConfig, "Set", "Preset_List");
    struct ListSpec {
        UIListWnd* list;
        const char* name;
        std::string* folder;
    };
    const ListSpec lists[] = {
        {&m_presetList, "Preset_List", nullptr},
        {&m_bgList, "BG_List", host != nullptr ? &host->BackgroundFolder() : nullptr},
        {&m_shapeList, "Shape_List", host != nullptr ? &host->ShapeFolder() : nullptr},
        {&m_colorList, "Color_List", nullptr},
    };
    for (const ListSpec& s : lists) {
        if (!panels::CreatePanelList(*s.list, s.name, listRect, Handle(), 4, 78, 58, s.folder))
            return false;
        if (s.list == &m_presetList) {
            // The built-in presets go in before the user's list is read, because positions below
            // kBuiltInCount are what marks an item as built in. Indexes in the tables start at 0
            // but names at 1: i = 0 reads strContent[0] and Preset0_Inact and inserts "Preset1". A
            // description that is not a string becomes an empty text.
            PresetTable& table = ThePresetTable();
            for (int i = 0; i < UIPresetListWnd::kBuiltInCount; ++i) {
                const std::string key = "strContent[" + std::to_string(i) + "]";
                const YValue v = table.GetValue("Description", key.c_str());
                const std::string text = v.GetKind() == YV_STRING ? v.AsText() : "";
                const std::string inact = "Preset" + std::to_string(i) + "_Inact";
                const std::string act = "Preset" + std::to_string(i) + "_Act";
                auto data = std::make_shared<SkinCellItemKind>(
                    &g_presetImage, panels::ProfileRect(g_presetImageConfig, "Info", inact.c_str()),
                    panels::ProfileRect(g_presetImageConfig, "Info", act.c_str()));
                m_presetList.InsertItem(data, "Preset" + std::to_string(i + 1), text, false, false);
            }
        }
    }

    // The saved list is always read; the command line's preset files are added to it, so a
    // start with a preset file never loses the user's list at close.
    if (host != nullptr) {
        m_presetList.LoadUserPresetList(host->DataFolder() + "/" + panels::kUserPresetListFile);
        bool named = false;
        host->OpenStartCommandLine(&named);
    }
    SelectTab(SETTAB_PRESET);
    if (host != nullptr)
        if (const auto it = host->Options().find("PRESETLIST"); it != host->Options().end())
            ApplyPresetListOption(it->second);
    // Without a preset from the command line or the options the first one is shown.
    if (m_presetList.Selection().empty()) {
        m_presetList.SelectItem(0, true, YUIListWnd::kSelect);
        m_presetList.ApplyItem(0);
    }

    for (const TabButton& b : buttons) ui::ToolTip::SetText((this->*b.button).Handle(), b.tip);
    ui::ToolTip::SetText(m_scrollBtn.Handle(), "Open the Preset & BG Control panel");
    if (host != nullptr) {
        m_pControlFrame = host->ControlFrame();
        m_pPreferFrame = host->PreferFrame();
    }
    // With user presets present the panel starts one page further on; at 20 items to a page that
    // is where they begin.
    if (m_presetList.Count() > UIPresetListWnd::kBuiltInCount) ShowNextPage();
    // Shape animation needs at least two shapes to change between: a count of 0 or 1 gives 0, a
    // count of 2 gives 1.
    g_currentPreset.bAnimateShape = g_currentPreset.nShapeCnt > 1 ? 1 : 0;
    // OnAddPreset checks this state itself, so saving under a new name does nothing until the
    // button is enabled again.
    for (YUIBtnWnd* b : {&m_addPresetBtn, &m_shapeBtn, &m_imageBGBtn, &m_colorBGBtn})
        panels::EnableButton(*b, false);
    // The animation groups start locked whatever the first preset is; the next preset applied
    // decides again.
    if (m_pControlFrame != nullptr && m_pControlFrame->IsCreated())
        for (auto g : {UIControlFrame::kAniShapeSpeed, UIControlFrame::kAniResponseSens})
            m_pControlFrame->EnableGroup(g, false);
    return true;
}

// Reads the numbers after the first opening bracket. For "(3,5)" the comma yields 3 and leaves
// "5)", then the bracket yields 5 and empties the rest, which ends the loop. Without an opening
// bracket the result is nullopt, which differs from an empty vector, the result for "(" alone. A
// last number with no comma or closing bracket after it is dropped, so "(3,5" gives only 3. Text
// that is no number becomes 0.
std::optional<std::vector<int>> UISetFrame::ParsePresetListOption(const std::string& value) {
    const auto open = value.find('(');
    if (open == std::string::npos) return std::nullopt;
    std::vector<int> numbers;
    std::string rest = value.substr(open + 1);
    for (;;) {
        std::string token;
        if (const auto comma = rest.find(','); comma != std::string::npos) {
            token = rest.substr(0, comma);
            rest = rest.substr(comma + 1);
        } else if (const auto close = rest.find(')'); close != std::string::npos) {
            token = rest.substr(0, close);
            rest.clear();
        } else {
            break;
        }
        numbers.push_back(std::atoi(token.c_str()));
        if (rest.empty()) break;
    }
    return numbers;
}

// The option counts presets from 1, the list from 0. With 20 items, "(0,3,25)" selects only index
// 2, as 0 and 25 are out of range. A value without a bracket leaves the selection as it was; one
// with no usable number leaves it empty, and CreateControls then falls back to the first preset.
void UISetFrame::ApplyPresetListOption(const std::string& value) {
    if (const auto numbers = ParsePresetListOption(value)) {
        m_presetList.ClearSelection();
        for (int n : *numbers)
            if (n >= 1 && n <= m_presetList.Count())
                m_presetList.SelectItem(n - 1, true, YUIListWnd::kSelect);
    }
    m_presetList.ApplyItem(0);
}

// The handler is given no frame, so it gets it from the sender's parent; the cast yields null for
// a parent of another type and the press is then ignored. A plain mouse down only closes the
// preference drop-downs, while the action itself waits for the button event. Every path returns 1.
std::int32_t UISetFrame::OnControlEvent(void* args, const YUIEventId* event) {
    if (event == &YUIEVT_LBUTTONDOWN) {
        panels::ClosePreferDropDowns(0);
        return 1;
    }
    if (event != &YUIEVT_BTNDOWN || args == nullptr) return 1;
    const YUIWnd* sender = static_cast<YUIPointEventArgs*>(args)->sender;
    if (sender == nullptr) return 1;
    if (auto* frame = dynamic_cast<UISetFrame*>(sender->YUIParent())) frame->OnPress(sender);
    return 1;
}

// Covers clicks on the panel's own surface, so that they close the drop-downs just as clicks on
// its buttons do.
void UISetFrame::OnLButtonDown(ui::WParam flags, Point p) {
    panels::ClosePreferDropDowns(0);
    YUIWnd::OnLButtonDown(flags, p);
}

// The sender is recognised by its address, so it must be one of this frame's own members; any
// other window falls through without effect.
void UISetFrame::OnPress(const YUIWnd* sender) {
    if (sender == &m_scrollBtn)
        TogglePanel();
    else if (sender == &m_shapeBtn)
        SelectTab(SETTAB_SHAPE);
    else if (sender == &m_imageBGBtn)
        SelectTab(SETTAB_IMAGEBG);
    else if (sender == &m_colorBGBtn)
        SelectTab(SETTAB_COLORBG);
    else if (sender == &m_presetBtn)
        SelectTab(SETTAB_PRESET);
    else if (sender == &m_prev20Btn)
        ShowPrevPage();
    else if (sender == &m_top20Btn)
        ShowTopPage();
    else if (sender == &m_next20Btn)
        ShowNextPage();
    else if (sender == &m_addPresetBtn)
        OnAddPreset();
    else if (sender == &m_openBtn)
        OnOpen();
    else if (sender == &m_delBtn)
        OnDelete();
}

// Gives 218. The slide is purely vertical, so the open panel uses this x as well.
int UISetFrame::ClosedX() const {
    return kPreferPanelWidth + 18;
}

// Aligns the panel's bottom edge with that of the main window's client area: a height of 768 and a
// picture 200 high give 568. Slide offsets are added to this value.
int UISetFrame::ClosedY() const {
    PanelHost* host = GetPanelHost();
    const int frameHeight =
        host != nullptr ? ui::GetClientRect(host->MainWindowHandle()).Height() : kVoiceFrameHeight;
    return frameHeight - ComposedImage().Height();
}

// The state is read from the window's real position and not from a flag: the panel counts as
// closed only when its top is exactly at ClosedY, and from any other position it closes. The slide
// runs to its end inside this call.
int UISetFrame::TogglePanel() {
    const int x = ClosedX(), y0 = ClosedY();
    const ui::Rect r = ui::GetWindowRect(Handle());
    const ui::Point topLeft = ui::ScreenToClient(ui::GetParent(Handle()), {r.left, r.top});
    if (topLeft.y == y0) {
        SetSetFrameOpenBit(true);
        m_nSlideOffset = 0;
        m_nSlideDir = 1;
        // The full outline has to be back before the panel moves, or it would slide out in the
        // shape of the button. Closing goes the other way round and takes the button's outline
        // only after the slide has finished.
        RestoreSavedRegion();
        while (!SlideStep(kSlideStep, x, y0)) {
        }
        m_scrollBtn.SetIndex(1, 0, false);
        ui::ToolTip::SetText(m_scrollBtn.Handle(), "Close the Preset & BG Control panel");
    } else {
        SetSetFrameOpenBit(false);
        m_nSlideOffset = kOpenOffset;
        m_nSlideDir = 0;
        while (!SlideStep(kSlideStep, x, y0)) {
        }
        CopyWindowRegion(&m_scrollBtn);
        m_scrollBtn.SetIndex(0, 0, false);
        ui::ToolTip::SetText(m_scrollBtn.Handle(), "Open the Preset & BG Control panel");
    }
    Redraw();
    return 1;
}

// Moves the panel by one step and returns true once it has reached its end. The offset is clamped
// there: with an open offset of 100 and a step of 30, opening goes 30, 60, 90, 100 and closing 70,
// 40, 10, 0. The step must be positive, as TogglePanel loops until true comes back. A direction of
// 1 opens, any other value closes.
bool UISetFrame::SlideStep(int step, int x, int y) {
    const Rect r = ui::GetWindowRect(Handle());
    auto moveTo = [&](int offset) {
        ui::MoveWindow(Handle(), x, y + offset, r.Width(), r.Height(), false);
    };
    // The main window's region is built from its children, so it has to be rebuilt after the panel
    // has moved. This is done once at the end of a slide, not at each step.
    auto rebuildParent = [] {
        PanelHost* host = GetPanelHost();
        if (host == nullptr) return;
        if (YUIWnd* main = YUIWnd::FromYUIHandle(host->MainWindowHandle()))
            main->SetRegionFromChildren(true, dib::CombineMode::Or);
    };
    if (m_nSlideDir == 1) {
        m_nSlideOffset += step;
        if (m_nSlideOffset < kOpenOffset) {
            moveTo(m_nSlideOffset);
            return false;
        }
        m_nSlideOffset = kOpenOffset;
        moveTo(kOpenOffset);
        rebuildParent();
        return true;
    }
    m_nSlideOffset -= step;
    if (m_nSlideOffset > 0) {
        moveTo(m_nSlideOffset);
        return false;
    }
    m_nSlideOffset = 0;
    moveTo(0);
    rebuildParent();
    return true;
}

// Yields null when the tab is none of the four, so a caller that uses the list directly must check
// it, as SelectTab and OnDelete do.
UIListWnd* UISetFrame::ShownList() {
    switch (m_nTab) {
        case SETTAB_PRESET:
            return &m_presetList;
        case SETTAB_SHAPE:
            return &m_shapeList;
        case SETTAB_IMAGEBG:
            return &m_bgList;
        case SETTAB_COLORBG:
            return &m_colorList;
        default:
            return nullptr;
    }
}

UIListWnd* UISetFrame::ListOfRole(ListRole role) {
    for (UIListWnd* list :
         {static_cast<UIListWnd*>(&m_presetList), static_cast<UIListWnd*>(&m_shapeList),
          static_cast<UIListWnd*>(&m_bgList), static_cast<UIListWnd*>(&m_colorList)})
        if (list->Role() == role) return list;
    return nullptr;
}

// Returns 0 and touches nothing when the tab is already current, so a caller that changed the
// list's page or contents must call UpdatePageButtons itself.
int UISetFrame::SelectTab(int tab) {
    if (m_nTab == tab) return 0;
    m_nTab = tab;
    // All four tab buttons go back to index 0 first, which leaves just the chosen one at index 1
    // whichever tab was current before.
    for (YUIBtnWnd* b : {&m_presetBtn, &m_shapeBtn, &m_imageBGBtn, &m_colorBGBtn})
        if (b->IsCreated()) b->SetIndex(0, -1, false);
    YUIBtnWnd* tabButton = tab == SETTAB_PRESET    ? &m_presetBtn
                           : tab == SETTAB_SHAPE   ? &m_shapeBtn
                           : tab == SETTAB_IMAGEBG ? &m_imageBGBtn
                                                   : &m_colorBGBtn;
    if (tabButton->IsCreated()) tabButton->SetIndex(1, -1, false);
    UIListWnd* shown = ShownList();
    panels::ShowOnlyList(
        shown, {static_cast<UIListWnd*>(&m_presetList), static_cast<UIListWnd*>(&m_shapeList),
                static_cast<UIListWnd*>(&m_bgList), static_cast<UIListWnd*>(&m_colorList)});
    // One built-in item in the selection is enough to turn Delete off: {3, 25} disables it, {25}
    // does not. The check covers presets and shapes only; on the two background tabs Delete is
    // enabled whatever is selected. The 20 has to agree with UIPresetListWnd::kBuiltInCount.
    bool builtInSelected = false;
    if (shown != nullptr && shown->IsCreated() && (tab == SETTAB_PRESET || tab == SETTAB_SHAPE))
        for (int index : shown->Selection()) builtInSelected = builtInSelected || index < 20;
    if (builtInSelected) EnableDeleteButton(false);
    UpdatePageButtons();
    if (!builtInSelected) EnableDeleteButton(true);
    return 1;
}

int UISetFrame::UpdatePageButtons() {
    return Pager().Update(ShownList());
}

int UISetFrame::ShowPrevPage() {
    return Pager().Prev(ShownList());
}

int UISetFrame::ShowTopPage() {
    return Pager().Top(ShownList());
}

int UISetFrame::ShowNextPage() {
    return Pager().Next(ShownList());
}

// The shown list is paged first, then the base class gets the same event and supplies the result.
ui::LResult UISetFrame::OnMouseWheel(ui::WParam flags, int delta, Point screen) {
    Pager().Wheel(ShownList(), delta);
    return YUIWnd::OnMouseWheel(flags, delta, screen);
}

// The outcome of the save is not looked at, so the preset tab is shown and the button returns to
// its normal face in either case. Returns 0 only when the button is disabled.
int UISetFrame::OnAddPreset() {
    if (!m_addPresetBtn.IsEnabled()) return 0;
    m_presetList.SaveAsAndAdd();
    SelectTab(SETTAB_PRESET);
    m_addPresetBtn.ShowState(YUIButtonBase::kNormal, 0, false);
    return 1;
}

int UISetFrame::OnOpen() {
    return Pager().Open(ShownList());
}

int UISetFrame::OnDelete() {
    if (UIListWnd* list = ShownList()) list->DeleteSelection();
    return 1;
}

void UISetFrame::EnableDeleteButton(bool enable) {
    panels::EnableButton(m_delBtn, enable);
}
void UISetFrame::EnablePrevButton(bool enable) {
    panels::EnableButton(m_prev20Btn, enable);
}
void UISetFrame::EnableTopButton(bool enable) {
    panels::EnableButton(m_top20Btn, enable);
}
void UISetFrame::EnableNextButton(bool enable) {
    panels::EnableButton(m_next20Btn, enable);
}

// Reloads the lists that depict parts of the current preset; the preset list itself is left alone.
// Both arguments are unused, since the lists take no item from here.
int UISetFrame::OnPresetApplied(int, PresetEntry*) {
    m_shapeList.LoadFromPreset();
    m_bgList.LoadFromPreset();
    m_colorList.LoadFromPreset();
    // The response range of the new preset is named while both panels that show it are open.
    PanelHost* host = GetPanelHost();
    auto* scene = host != nullptr ? host->Scene() : nullptr;
    if (scene != nullptr && g_responseRangeOn == 1) {
        const int mode = scene->displayMode.load();
        const int open = scene->controlPanelState.load();
        // Comparing the masked value with both bits demands that both panels are open; a plain
        // non-zero test would accept either one.
        if ((mode == kDisplayPreview || mode == kDisplayBoth) &&
            (open & (kOpenControl | kOpenSet)) == (kOpenControl | kOpenSet))
            host->SetStatusCodeFor(kResponseRangeStatus, kResponseRangeStatusMs);
    }
    return 1;
}

void UISetFrame::NextPreset() {
    // The tab has to be remembered before SelectTab overwrites it. If another tab was shown, the
    // preset tab comes up and the sequencer moves on by its own order; only if presets were
    // already shown is the next list item selected here.
    const int before = m_nTab;
    SelectTab(SETTAB_PRESET);
    if (before == SETTAB_PRESET && m_presetList.Count() > 0) {
        const auto& selection = m_presetList.Selection();
        // With nothing selected the step starts from the first item.
        int next = selection.empty() ? 0 : *selection.begin() + 1;
        // Wraps round after the last item: with 25 items, index 24 leads to 25, which becomes 0.
        if (next > m_presetList.Count() - 1) next = 0;
        // The selection shrinks to this one item, so a play order of several presets ends here.
        m_presetList.ClearSelection();
        m_presetList.SelectItem(next, true, YUIListWnd::kSelect);
        m_presetList.ApplyItem(next);
        // Integer division finds the item's page, counted from 0: with 20 items to a page, item 23
        // is on page 1.
        m_presetList.SetPage(next / (m_presetList.Columns() * m_presetList.Rows()), false);
    } else {
        ThePresetSequencer().PlayNext();
    }
    UpdatePageButtons();
}

// Adds the preset files among the paths, then selects them all and applies the first. Paths with
// other extensions are skipped without being reported as refused. One refused file makes the
// result 0, but the files that were accepted are still opened.
int UISetFrame::OpenPresetFiles(const std::vector<std::string>& paths, bool replaceUserPresets,
                                std::vector<std::string>* refused, bool* replaced) {
    if (replaced != nullptr) *replaced = false;
    UIPresetListWnd& list = PresetList();
    int result = 1;
    std::vector<int> indexes;
    std::vector<std::string> addedNames;
    for (const std::string& path : paths) {
        const std::string ext = panels::UpperExtension(path);
        if (ext != "PS" && ext != "PS2" && ext != "PSL") continue;
        if (list.AddFile(path) == 1) {
            // A file the list held already keeps its place: the item shown is the one that
            // holds it, not the list's last.
            indexes.push_back(list.IndexOfItemNamed(path).value_or(list.Count() - 1));
            addedNames.push_back(path);
        } else {
            result = 0;
            if (refused != nullptr) refused->push_back(path);
        }
    }
    // The user's presets are replaced only if at least one file was accepted; when all are refused
    // the list stays as it was.
    if (!addedNames.empty() && replaceUserPresets) {
        list.ReplaceUserPresets(addedNames);
        if (replaced != nullptr) *replaced = true;
        // Deleting the other presets moves the remaining ones up, so the indexes gathered above no
        // longer hold and are looked up again by name. A file added at 25 behind five older user
        // presets, for example, ends up at 20.
        indexes.clear();
        for (const std::string& name : addedNames)
            if (const std::optional<int> i = list.IndexOfItemNamed(name)) indexes.push_back(*i);
    }
    // A tool outside can tell which files were opened, and when.
    for (const std::string& name : addedNames) sys::TraceStep(("opened " + name).c_str());
    if (!indexes.empty()) {
        list.ClearSelection();
        for (int index : indexes) list.SelectItem(index, true, YUIListWnd::kSelect);
        list.ApplyItem(indexes.front());
        SelectTab(SETTAB_PRESET);
        // The insertions of the whole call are still pending at this point, including those
        // ReplaceUserPresets leaves to its caller, and are committed together.
        list.History().Commit(YUIListEditRecord::kInserted);
        list.LastPage();
        // Needed even after SelectTab, which returns early if the preset tab was already shown and
        // in any case ran before the move to the last page.
        UpdatePageButtons();
    }
    return result;
}
