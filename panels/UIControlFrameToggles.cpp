// The display control panel's toggles, group pairs, contrast table and preset refresh.
#include <string>

#include "audio/engine/EngineServices.h"
#include "panels/ControlFrameTables.h"
#include "panels/PanelControls.h"
#include "panels/PanelGlobals.h"
#include "panels/PanelHost.h"
#include "panels/UIAddonFrame.h"
#include "panels/UIControlFrame.h"
#include "visual/preset/PresetServices.h"

using namespace vtn;

namespace {
PresetEntry& P() {
    return g_currentPreset;
}
bool ZoomOrFlowMode(int mode) {
    return mode == 2 || mode == 3 || mode == 4;
}
bool SpeedApplies() {
    return P().eDelayMode == 2 || P().eDelayMode == 3 || (P().eFoFlow >= 1 && P().eFoFlow <= 4);
}
}  // namespace

// Returns 0 and leaves the preset alone while the button is disabled, which Lock sees to at the
// end of each preset refresh. A stored value other than 1 turns into 1, and 1 into 0.
int UIControlFrame::ToggleMixColor() {
    YUIBtnWnd& b = m_buttons[kMixColor];
    if (!b.IsEnabled()) return 0;
    P().bMixShape = P().bMixShape == 1 ? 0 : 1;
    panels::ShowFace(b, P().bMixShape);
    panels::ShowStatus(26);
    return 1;
}

int UIControlFrame::ToggleOpacColor() {
    YUIBtnWnd& b = m_buttons[kOpacColor];
    if (!b.IsEnabled()) return 0;
    P().bAlphaBlend = P().bAlphaBlend == 1 ? 0 : 1;
    panels::ShowFace(b, P().bAlphaBlend);
    panels::ShowStatus(28);
    return 1;
}

int UIControlFrame::ToggleInvertColor() {
    // Also while the button is locked: the F3 key reaches the picture through here.
    P().bInvertColor = P().bInvertColor == 1 ? 0 : 1;
    panels::ShowStatus(27);
    return 1;
}

int UIControlFrame::RotateScreen() {
    YUIBtnWnd& b = m_buttons[kRotateScreen];
    if (!b.IsEnabled()) return 0;
    // A value from a preset file outside the four rotations counts as the base one.
    const int current = P().nRotateScr >= 0 && P().nRotateScr <= 3 ? P().nRotateScr : 0;
    // Rotation 3 wraps to 0. The face moves on by one as well, to stay level with the value that
    // OnPresetApplied showed.
    P().nRotateScr = (current + 1) % 4;
    b.NextIndex();
    panels::ShowStatus(29);
    return 1;
}

// Tries full screen first and falls back to preview mode when the host declines. Lock leaves this
// button out, so a preset refresh does not disable it.
int UIControlFrame::ToggleFullScreen() {
    YUIBtnWnd& b = m_buttons[kFullScreen];
    if (!b.IsEnabled()) return 0;
    if (PanelHost* host = GetPanelHost())
        if (!host->EnterFullScreen(1, 1)) host->EnterPreviewMode();
    panels::ShowFace(b, b.Index());
    m_labels[kScreen].ShowImage(0, false);
    return 1;
}

// Puts all six buttons back to face 0. Callers light the chosen one afterwards, so at most one is
// lit.
int UIControlFrame::ResetZoomFlowButtons() {
    for (Button b : {kZoomIn, kZoomOut, kFlowLeft, kFlowRight, kFlowTop, kFlowBottom})
        panels::ShowFace(m_buttons[b], 0);
    return 1;
}

// Runs after the delay mode and flow direction are stored, since it reads both. An "Original"
// preset outside the zoom and flow modes keeps whichever group is showing.
void UIControlFrame::AfterZoomFlowToggle() {
    if (ZoomOrFlowMode(P().eDelayMode))
        ShowZoomFlowGroup();
    else if (P().strEqualizer != "Original")
        ShowFadeInGroup();
    EnableGroup(kZoomFlowSpeed, SpeedApplies());
}

// Pressing the active mode again returns to delay mode 1: from mode 2, ToggleZoomIn gives 1 while
// ToggleZoomOut gives 3. The kFOTime group is disabled on entering a zoom and enabled on leaving
// it.
int UIControlFrame::ToggleZoom(Button b, int mode, int status) {
    if (!m_buttons[b].IsEnabled()) return 0;
    ResetZoomFlowButtons();
    // ToggleFlow disables this slider on entering mode 4, so leaving that mode has to enable it;
    // the test must come before the mode is overwritten.
    if (P().eDelayMode == 0 || P().eDelayMode == 4) m_sliders[kFOStartRate].Enable(true);
    if (P().eDelayMode == mode) {
        P().eDelayMode = 1;
        EnableGroup(kFOTime, true);
    } else {
        panels::ShowFace(m_buttons[b], 1);
        P().eDelayMode = mode;
        EnableGroup(kFOTime, false);
    }
    AfterZoomFlowToggle();
    panels::ShowStatus(status);
    return 1;
}

int UIControlFrame::ToggleZoomIn() {
    return ToggleZoom(kZoomIn, 2, 30);
}
int UIControlFrame::ToggleZoomOut() {
    return ToggleZoom(kZoomOut, 3, 31);
}

int UIControlFrame::ToggleFlow(Button b, int direction, int status) {
    if (!m_buttons[b].IsEnabled()) return 0;
    ResetZoomFlowButtons();
    // Both must match for a second press to switch flow off; the direction alone may be left from
    // a flow that a zoom has replaced, because ToggleZoom does not clear eFoFlow.
    if (P().eFoFlow == direction && P().eDelayMode == 4) {
        P().eDelayMode = 1;
        P().eFoFlow = 0;
        EnableGroup(kFOTime, true);
        m_sliders[kFOStartRate].Enable(true);
    } else {
        panels::ShowFace(m_buttons[b], 1);
        P().eFoFlow = direction;
        P().eDelayMode = 4;
        EnableGroup(kFOTime, false);
        m_sliders[kFOStartRate].Enable(false);
    }
    panels::ShowStatus(status);
    AfterZoomFlowToggle();
    return 1;
}

// Directions are 1 left, 2 up, 3 right and 4 down; the switch in OnPresetApplied maps the same
// numbers back to buttons.
int UIControlFrame::ToggleFlowLeft() {
    return ToggleFlow(kFlowLeft, 1, 32);
}
int UIControlFrame::ToggleFlowRight() {
    return ToggleFlow(kFlowRight, 3, 33);
}
int UIControlFrame::ToggleFlowUp() {
    return ToggleFlow(kFlowTop, 2, 34);
}
int UIControlFrame::ToggleFlowDown() {
    return ToggleFlow(kFlowBottom, 4, 35);
}

// The two groups share one place, so one is hidden as the other is shown. Only visibility changes
// here; enabling is separate.
int UIControlFrame::ShowFadeInGroup() {
    ui::ShowWindow(m_regions[kZoomFlowSpeed].Handle(), ui::SW_HIDE);
    ui::ShowWindow(m_regions[kFITime].Handle(), ui::SW_SHOW);
    return 1;
}
int UIControlFrame::ShowZoomFlowGroup() {
    ui::ShowWindow(m_regions[kFITime].Handle(), ui::SW_HIDE);
    ui::ShowWindow(m_regions[kZoomFlowSpeed].Handle(), ui::SW_SHOW);
    return 1;
}
int UIControlFrame::ShowSpeedGroup() {
    ui::ShowWindow(m_regions[kFadeSize].Handle(), ui::SW_HIDE);
    ui::ShowWindow(m_regions[kAniShapeSpeed].Handle(), ui::SW_SHOW);
    return 1;
}
int UIControlFrame::ShowScaleOutGroup() {
    ui::ShowWindow(m_regions[kAniShapeSpeed].Handle(), ui::SW_HIDE);
    ui::ShowWindow(m_regions[kFadeSize].Handle(), ui::SW_SHOW);
    return 1;
}

// Matches exact values only: 50 takes table 2, while 0 or 60 falls to table 0. g_contrastTable
// points into g_contrastTables, so those tables have to stay in place while it is used.
void UIControlFrame::UpdateContrastRange() {
    int table = 0;  // "Contrast100.dat"
    switch (P().nSizeContrast) {
        case 25:
            table = 1;
            break;
        case 50:
            table = 2;
            break;
        case 75:
            table = 3;
            break;
        case 100:
            table = 4;
            break;
        default:
            break;
    }
    g_contrastTable = g_contrastTables[table].data();
}

// Disables the value controls and the colour and rotation buttons. The groups kColor and kScreen
// and the full-screen button are not in these lists and keep their state.
void UIControlFrame::Lock() {
    for (Group g : {kShapeSize, kShapeNumber, kWidth, kHMove, kFOStartRate}) EnableGroup(g, false);
    m_sliders[kFOStartRate].Enable(false);
    EnableGroup(kAniShapeSpeed, false);
    EnableGroup(kAniResponseSens, false);
    for (Button b : {kMixColor, kInvertColor, kOpacColor, kRotateScreen})
        m_buttons[b].Enable(false);
    for (Group g :
         {kSizeContrast, kHeight, kVMove, kFOTime, kFITime, kFadeSize, kZoomFlowSpeed, kZoomORFlow})
        EnableGroup(g, false);
}

// Works out the controls from the flags and the live preset, then locks them. What lasts is the
// faces, slider positions, visible groups, contrast table and the corrections made to the live
// preset itself.
int UIControlFrame::OnPresetApplied(const int* flags, void* /*record*/) {
    // Used when no flags come, which reads as every flag off. The highest index used below is 30,
    // so a caller's array needs at least 31 entries.
    static const int kNoFlags[32] = {};
    if (flags == nullptr) flags = kNoFlags;
    const std::string& kind = P().strEqualizer;
    const bool original = kind == "Original";
    EnableGroup(kWidth, original || kind == "Spread");
    EnableGroup(kHeight, original || kind == "Spread");
    if (original) {
        EnableGroup(kZoomORFlow, true);
        EnableGroup(kZoomFlowSpeed, true);
        ResetZoomFlowButtons();
        // kButtonCount means that no button is to be lit. A zoom mode wins over a stored flow
        // direction.
        Button current = kButtonCount;
        if (P().eDelayMode == 2) {
            current = kZoomIn;
        } else if (P().eDelayMode == 3) {
            current = kZoomOut;
        } else {
            switch (P().eFoFlow) {
                case 1:
                    current = kFlowLeft;
                    break;
                case 3:
                    current = kFlowRight;
                    break;
                case 2:
                    current = kFlowTop;
                    break;
                case 4:
                    current = kFlowBottom;
                    break;
                default:
                    break;
            }
        }
        if (current != kButtonCount) panels::ShowFace(m_buttons[current], 1);
    } else {
        EnableGroup(kZoomORFlow, false);
        EnableGroup(kZoomFlowSpeed, false);
    }
    EnableGroup(kZoomFlowSpeed, SpeedApplies());

    auto colourButton = [&](Button b, int flag, int value) {
        m_buttons[b].Enable(flag == 1);
        if (flag == 1) panels::ShowFace(m_buttons[b], value > 0 ? 1 : 0);
    };
    colourButton(kMixColor, flags[0], P().bMixShape);
    colourButton(kInvertColor, flags[1], P().bInvertColor);
    colourButton(kOpacColor, flags[30], P().bAlphaBlend);
    m_buttons[kRotateScreen].Enable(flags[2] == 1);
    if (flags[2] == 1) {
        const int r = P().nRotateScr;
        panels::ShowFace(m_buttons[kRotateScreen], r >= 0 && r <= 3 ? r : 0);
    }
    EnableGroup(kShapeSize, flags[3] == 1);
    EnableGroup(kShapeNumber, flags[4] == 1);
    EnableGroup(kSizeContrast, flags[5] == 1);
    EnableGroup(kFOTime, flags[15] == 1);

    for (Group g :
         {kFITime, kFadeSize, kShapeSize, kShapeNumber, kSizeContrast, kWidth, kHeight, kVMove,
          kHMove, kFOStartRate, kFOTime, kZoomFlowSpeed, kAniShapeSpeed, kAniResponseSens})
        m_sliders[g].SetPos(panels::ControlSliderFor(g).read(), false, true);
    UpdateContrastRange();

    PanelHost* host = GetPanelHost();
    if (P().bAlphaBlend == 0 && host != nullptr && !host->CanRenderAlphaTargets())
        P().bAlphaBlend = 1;

    // Animation needs an image shape, more than one shape and both flags; otherwise the live
    // bAnimateShape is cleared, even if the preset had it set, and DoShortcut then ignores actions
    // 19 to 22.
    if (P().bImageShape == 1 && P().nShapeCnt > 1 && flags[10] == 1 && flags[11] == 1) {
        P().bAnimateShape = 1;
        EnableGroup(kAniShapeSpeed, true);
        EnableGroup(kAniResponseSens, true);
        m_sliders[kAniShapeSpeed].SetPos(float(P().nShapeChangeSpeed), false, true);
        m_sliders[kAniResponseSens].SetPos(float(P().nRespSensitivity), false, true);
        g_responseRangeOn = 1;
    } else {
        P().bAnimateShape = 0;
        EnableGroup(kAniShapeSpeed, false);
        EnableGroup(kAniResponseSens, false);
        g_responseRangeOn = 0;
        GetPresetHost().HideRangeTooltip();
    }
    if (kind == "Spread")
        ShowScaleOutGroup();
    else
        ShowSpeedGroup();
    m_sliders[kFOStartRate].Enable(flags[13] == 1);
    if (ZoomOrFlowMode(P().eDelayMode)) ShowZoomFlowGroup();
    // This has the last word: a "Spread" preset in delay mode 2 ends up showing kFITime, not
    // kZoomFlowSpeed.
    if (!original) ShowFadeInGroup();

    // Has to follow the Enable calls above, which would otherwise undo it.
    Lock();
    // Whichever branch ran, the response range is off after a refresh.
    g_responseRangeOn = 0;
    if (host != nullptr && host->AddonFrame() != nullptr) host->AddonFrame()->EnableForShape();
    return 1;
}
