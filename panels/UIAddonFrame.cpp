#include "panels/UIAddonFrame.h"

#include <string>

#include "panels/PanelControls.h"
#include "panels/PanelHost.h"
#include "panels/PanelSkin.h"
#include "panels/UIPreferFrame.h"
#include "visual/preset/PresetServices.h"

using namespace vtn;

namespace {
const char* const kAddonSection = "AddOn";
constexpr float kDegreesToHue = 0.2777778f;  // 100 / 360
constexpr float kHueToDegrees = 3.6f;

AddonSettings& A() {
    return g_currentAddonSettings;
}

struct GroupRow {
    const char* name;
    const char* key;
    const char* normal;
    const char* lit;
    const char* tip;
};
const GroupRow kGroups[UIAddonFrame::kGroupCount] = {
    {"MainAxis", "MAINAXIS", "MAINAXIS_Inact", "MAINAXIS_Act", "Shortcut\n(Ctrl + 2 + ↑↓)"},
    {"TotalShape", "TOTALSHAPE", "TOTALSHAPE_Inact", "TOTALSHAPE_Act", "Shortcut\n(Ctrl + 3 + ↑↓)"},
    {"AxisInternal", "AXISINTERNAL", "AXIS_Inact", "AXIS_Act", "Shortcut\n(Ctrl + 4 + ↑↓)"},
};

struct ButtonRow {
    const char* name;
    const char* image;
    bool disabledFace;
    const char* tip;
};
const ButtonRow kAddonButtons[UIAddonFrame::kButtonCount] = {
    {"Sound_Btn", "SOUND", true, "Shortcut\n(Ctrl + 6)"},
    {"Random_Btn", "RANDOM", true, "Shortcut\n(Ctrl + 6)"},
    {"Grid_Btn", "GRID", true, "Shortcut\n(Ctrl + 6)"},
    {"Wave17_Btn", "WAVE17", true, "Shortcut\n(Ctrl + 9)"},
    {"WaveXP_Btn", "WAVEXP", true, "Shortcut\n(Ctrl + 9)"},
    {"MainTone_Btn", "ONOFF", false, "Shortcut\n(Ctrl + 1)"},
    {"SameFrq_Btn", "SAMEFRQ", false, "Shortcut\n(Ctrl + 5)"},
    {"SizeFreeze_Btn", "ONOFF", false, "Shortcut\n(Ctrl + 8)"},
    {"Fill_Btn", "FILL", false, "Shortcut\n(Ctrl + 0)"},
    {"Smooth_Btn", "SMOOTH", false, "Shortcut\n(Ctrl + -)"},
};

int Flip(int32_t& value) {
    value = value == 0 ? 1 : 0;
    return value;
}
}  // namespace

UIAddonFrame::UIAddonFrame() = default;

UIAddonFrame::~UIAddonFrame() {
    Destroy();
}

bool UIAddonFrame::Create(ui::WindowHandle parent) {
    return CreateControl("UIAddonFrame Class", "UIAddonFrame", ui::WS_CHILD | ui::WS_VISIBLE, {},
                         parent, 0);
}

ui::LResult UIAddonFrame::OnCreate() {
    if (YUIWnd::OnCreate() == -1) return -1;
    PanelHost* host = GetPanelHost();
    auto block =
        host != nullptr ? panels::ReadPackEntry(host->SkinPack(), "addonWindow.bmp") : nullptr;
    if (!block || !LoadImageFromMemory(block->data(), block->size())) return -1;
    if (auto region = ComposedImage().CreateRegion(panels::kColourKey, 0)) {
        ui::SetWindowRegion(Handle(), *region, false);
        SaveWindowRegion();
    }
    SetDragMode(kYUIDragTopLevel);
    return 0;
}

bool UIAddonFrame::CreateControls() {
    const panels::SliderSetup setup{1, 100, 0, 1, 35, 10};
    auto sliderSetUp = [](YUISliderWnd& s) {
        s.m_highlightConfigured = 0;
        s.m_highlightAllowed = 0;
        s.SetPos(50, true, true);
        panels::SetSliderPieces(s);
    };
    for (int g = 0; g < kGroupCount; ++g) {
        const GroupRow& row = kGroups[g];
        const std::string key = row.key;
        if (!panels::CreateRegion(m_regions[g], kAddonSection, key + "_Rgn", row.name, Handle()))
            return false;
        if (!panels::CreateSlider(m_sliders[g], kAddonSection, key + "_Slider", row.name,
                                  m_regions[g].Handle(), setup, &OnControlEvent))
            return false;
        sliderSetUp(m_sliders[g]);
        if (!panels::CreateLabel(m_labels[g], kAddonSection, key + "_Pic", row.name,
                                 m_regions[g].Handle(), &g_addonImage, kAddonSection, row.normal,
                                 row.lit))
            return false;
    }
    for (int b = 0; b < kButtonCount; ++b) {
        const ButtonRow& row = kAddonButtons[b];
        const std::string img = row.image;
        panels::ButtonFaces faces{
            {{img + "_Inact", img + "_Act"}, {img + "_Inact2", img + "_Act2"}},
            row.disabledFace ? img + "_Dis" : ""};
        if (!panels::CreateButton(m_buttons[b], kAddonSection, row.name, row.name, Handle(),
                                  &g_addonImage, kAddonSection, faces, &OnControlEvent))
            return false;
    }
    panels::SliderSetup hue{0, 360, 0, 1, 35, 10};
    if (!panels::CreateSlider(m_addColor1, kAddonSection, "AddColor1_Slider", "AddColor1", Handle(),
                              hue, &OnControlEvent))
        return false;
    sliderSetUp(m_addColor1);
    panels::SliderSetup percent{0, 100, 0, 1, 35, 10};
    if (!panels::CreateSlider(m_addColor2, kAddonSection, "AddColor2_Slider", "AddColor2", Handle(),
                              percent, &OnControlEvent))
        return false;
    sliderSetUp(m_addColor2);

    panels::AddTip(m_buttons[kMainTone], kAddonButtons[kMainTone].tip);
    for (int g = 0; g < kGroupCount; ++g) panels::AddTip(m_sliders[g], kGroups[g].tip);
    for (Button b : {kSameFrq, kSound, kRandom, kGrid})
        panels::AddTip(m_buttons[b], kAddonButtons[b].tip);
    panels::AddTip(m_addColor1, "Shortcut\n(Ctrl + 7 + ↑↓)");
    panels::AddTip(m_addColor2, "Shortcut\n(Ctrl + 7 + →←)");
    for (Button b : {kSizeFreeze, kWave17, kWaveXP, kFill, kSmooth})
        panels::AddTip(m_buttons[b], kAddonButtons[b].tip);
    Lock();
    return true;
}

void UIAddonFrame::Lock() {
    for (auto& r : m_regions) r.Enable(false);
    for (auto& b : m_buttons) b.Enable(false);
    m_addColor1.Enable(false);
    m_addColor2.Enable(false);
}

void UIAddonFrame::OnLButtonDown(ui::WParam flags, Point p) {
    panels::ClosePreferDropDowns(0);
    YUIWnd::OnLButtonDown(flags, p);
}

int32_t UIAddonFrame::OnControlEvent(void* args, const YUIEventId* event) {
    YUIWnd* sender = static_cast<YUIEventArgs*>(args)->sender;
    if (event == &YUIEVT_LBUTTONDOWN) {
        panels::ClosePreferDropDowns(0);
        return 1;
    }
    // Sliders of the groups sit in a region; the rest are the panel's own children.
    UIAddonFrame* panel = nullptr;
    for (YUIWnd* w = sender; w != nullptr && panel == nullptr; w = w->YUIParent())
        panel = dynamic_cast<UIAddonFrame*>(w);
    if (panel == nullptr) return 1;
    if (event == &YUIEVT_SLIDERRELEASE || event == &YUIEVT_SLIDERDRAG ||
        event == &YUIEVT_SLIDERWHEEL) {
        panel->OnSlider(sender, static_cast<YUISliderEventArgs*>(args)->value);
    } else if (event == &YUIEVT_BTNDOWN) {
        for (int b = 0; b < kButtonCount; ++b)
            if (sender == &panel->m_buttons[b]) panel->OnButton(static_cast<Button>(b));
    }
    return 1;
}

void UIAddonFrame::OnSlider(const YUIWnd* sender, float v) {
    int status;
    if (sender == &m_sliders[kTotalShape]) {
        A().nTotalShapeNumber = static_cast<int>(v);
        status = 60;
    } else if (sender == &m_sliders[kAxisInternal]) {
        A().nAxisInternalNumber = static_cast<int>(v);
        status = 61;
    } else if (sender == &m_sliders[kMainAxis]) {
        A().nMainAxisNumber = static_cast<int>(v);
        status = 59;
    } else if (sender == &m_addColor1) {
        A().nColorHue = static_cast<int>(v * kDegreesToHue);
        status = 64;
    } else if (sender == &m_addColor2) {
        A().nColorPercent = static_cast<int>(v);
        status = 65;
    } else {
        return;
    }
    panels::ShowStatus(status);
}

void UIAddonFrame::OnButton(Button b) {
    switch (b) {
        case kMainTone:
            ApplyOption(1);
            break;
        case kSameFrq:
            ApplyOption(8);
            break;
        case kSizeFreeze:
            ApplyOption(14);
            break;
        case kFill:
            ApplyOption(16);
            break;
        case kSmooth:
            ApplyOption(17);
            break;
        case kSound:
        case kRandom:
        case kGrid:
            A().nPosition = b - kSound;
            ShowPosition();
            panels::ShowStatus(63);
            break;
        case kWave17:
        case kWaveXP: {
            // The button's own mode goes off when it is on, and on otherwise.
            const int own = b == kWave17 ? 0 : 1;
            const int before = A().nWaveMode;
            A().nWaveMode = before == own ? -2 : own - 1;
            panels::ClearStatusNumber();
            WaveStep(before == 0 || before == 1);
            panels::ShowStatus(67);
            break;
        }
        default:
            break;
    }
}

void UIAddonFrame::ShowPosition() {
    for (Button b : {kSound, kRandom, kGrid}) panels::ShowFace(m_buttons[b], 0);
    const int mode = A().nPosition;
    if (mode >= 0 && mode <= 2) panels::ShowFace(m_buttons[kSound + mode], 1);
}

void UIAddonFrame::WaveStep(bool wasOn) {
    int& wave = A().nWaveMode;
    wave += 1;
    if (wave > 1) wave = -1;
    panels::ShowFace(m_buttons[kWave17], 0);
    panels::ShowFace(m_buttons[kWaveXP], 0);
    g_currentPreset.bImageShape = 1;
    PanelHost* host = GetPanelHost();
    if (wave == 0 || wave == 1) {
        panels::ShowFace(m_buttons[wave == 0 ? kWave17 : kWaveXP], 1);
        g_currentPreset.bImageShape = 0;
        // Going from one wave mode to the other keeps the shapes chosen before the first.
        if (host != nullptr) {
            if (!wasOn) m_savedShapeSelection = host->ShapeListSelection();
            host->ClearShapeListSelection();
        }
    } else if (wave == -1 && host != nullptr) {
        for (int index : m_savedShapeSelection) host->SelectShapeListItem(index);
    }
}

int UIAddonFrame::ApplyOption(int kind) {
    panels::ClearStatusNumber();
    if (kind < 1 || kind > 17) return 1;
    auto step = [](YUISliderWnd& s, bool up) { return up ? s.StepUp() : s.StepDown(); };
    int status = 0;
    switch (kind) {
        case 1:
            panels::ShowFace(m_buttons[kMainTone], Flip(A().bMainTone));
            status = 58;
            break;
        case 2:
        case 3:
            A().nMainAxisNumber = static_cast<int>(step(m_sliders[kMainAxis], kind == 2));
            status = 59;
            break;
        case 4:
        case 5:
            A().nTotalShapeNumber = static_cast<int>(step(m_sliders[kTotalShape], kind == 4));
            status = 60;
            break;
        case 6:
        case 7:
            A().nAxisInternalNumber = static_cast<int>(step(m_sliders[kAxisInternal], kind == 6));
            status = 61;
            break;
        case 8:
            panels::ShowFace(m_buttons[kSameFrq], Flip(A().bSameFrequency));
            status = 62;
            break;
        case 9:
            A().nPosition = A().nPosition >= 2 ? 0 : A().nPosition + 1;
            ShowPosition();
            status = 63;
            break;
        case 10:
        case 11:
            A().nColorHue = static_cast<int>(step(m_addColor1, kind == 10) * kDegreesToHue);
            status = 64;
            break;
        case 12:
        case 13:
            A().nColorPercent = static_cast<int>(step(m_addColor2, kind == 13));
            status = 65;
            break;
        case 14:
            panels::ShowFace(m_buttons[kSizeFreeze], Flip(A().bSizeFreeze));
            status = 66;
            break;
        case 15:
            WaveStep(A().nWaveMode == 0 || A().nWaveMode == 1);
            status = 67;
            break;
        case 16:
            panels::ShowFace(m_buttons[kFill], Flip(A().bFillInside));
            status = 68;
            break;
        default:
            panels::ShowFace(m_buttons[kSmooth], Flip(A().bSmoothLine));
            status = 69;
            break;
    }
    panels::ShowStatus(status);
    return 1;
}

void UIAddonFrame::EnableForShape() {
    auto onOff = [this](Button b, int value) {
        panels::ShowFace(m_buttons[b], value == 1 ? 1 : 0);
    };
    onOff(kMainTone, A().bMainTone);
    onOff(kSameFrq, A().bSameFrequency);
    onOff(kSizeFreeze, A().bSizeFreeze);
    onOff(kFill, A().bFillInside);
    onOff(kSmooth, A().bSmoothLine);
    ShowPosition();
    panels::ShowFace(m_buttons[kWave17], 0);
    panels::ShowFace(m_buttons[kWaveXP], 0);
    if (A().nWaveMode == 0) panels::ShowFace(m_buttons[kWave17], 1);
    if (A().nWaveMode == 1) panels::ShowFace(m_buttons[kWaveXP], 1);

    m_sliders[kMainAxis].SetPos(float(A().nMainAxisNumber), false, true);
    m_sliders[kTotalShape].SetPos(float(A().nTotalShapeNumber), false, true);
    m_sliders[kAxisInternal].SetPos(float(A().nAxisInternalNumber), false, true);
    m_addColor1.SetPos(static_cast<float>(static_cast<uint32_t>(A().nColorHue)) * kHueToDegrees,
                       true, true);
    m_addColor2.SetPos(float(A().nColorPercent), true, true);

    const std::string& kind = g_currentPreset.strEqualizer;
    const bool starOrLaser = kind == "StarGate" || kind == "Laser";
    m_buttons[kSizeFreeze].Enable(!(starOrLaser || kind == "SonicRadar"));
    for (Button b : {kWave17, kWaveXP, kFill, kSmooth}) m_buttons[b].Enable(!starOrLaser);
    for (Button b : {kSameFrq, kSound, kRandom, kGrid}) m_buttons[b].Enable(kind == "Spread");
    Lock();
}

int UIAddonFrame::Attach(int show) {
    PanelHost* host = GetPanelHost();
    if (show == 1) {
        RestoreSavedRegion();
        if (host != nullptr && host->PreferFrame() != nullptr) {
            const dib::Rect r = panels::RectInParent(*host->PreferFrame());
            ui::SetWindowPos(Handle(), nullptr, r.left, r.bottom + 3, ComposedImage().Width(),
                             ComposedImage().Height(), ui::SWP_NOZORDER | ui::SWP_SHOWWINDOW);
        }
        if (host != nullptr) host->RebuildMainRegion();
        Redraw();
    } else {
        ui::SetWindowRegion(Handle(), dib::Region(), false);
        ui::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                         ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_HIDEWINDOW);
        if (host != nullptr) host->RebuildMainRegion();
    }
    return 1;
}
