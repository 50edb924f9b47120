// The display control panel's shortcut actions: slider steps, toggles, the response range ends
// and help mode.
#include <cmath>

#include "panels/ControlFrameTables.h"
#include "panels/PanelControls.h"
#include "panels/PanelHost.h"
#include "panels/UIControlFrame.h"
#include "visual/SceneComposer.h"
#include "visual/preset/PresetServices.h"

using namespace vtn;

namespace {
using G = UIControlFrame;

struct SliderAction {
    int action;
    G::Group group;
    bool up;
};
// DoShortcut scans this table before its own switch. Odd actions step up and even ones down; 25 to
// 38 are absent because the switch handles them, and an action entered here would hide a case of
// the same number there.
constexpr SliderAction kSliderActions[] = {
    {1, G::kShapeSize, true},
    {2, G::kShapeSize, false},
    {3, G::kShapeNumber, true},
    {4, G::kShapeNumber, false},
    {5, G::kSizeContrast, true},
    {6, G::kSizeContrast, false},
    {7, G::kWidth, true},
    {8, G::kWidth, false},
    {9, G::kHeight, true},
    {10, G::kHeight, false},
    {11, G::kHMove, true},
    {12, G::kHMove, false},
    {13, G::kVMove, true},
    {14, G::kVMove, false},
    {15, G::kFOStartRate, true},
    {16, G::kFOStartRate, false},
    {17, G::kFOTime, true},
    {18, G::kFOTime, false},
    {19, G::kAniShapeSpeed, true},
    {20, G::kAniShapeSpeed, false},
    {21, G::kAniResponseSens, true},
    {22, G::kAniResponseSens, false},
    {23, G::kZoomFlowSpeed, true},
    {24, G::kZoomFlowSpeed, false},
    {39, G::kFITime, true},
    {40, G::kFITime, false},
    {41, G::kFadeSize, true},
    {42, G::kFadeSize, false},
};

constexpr float kAxisLow = 40.0f;
constexpr float kAxisHigh = 22050.0f;

// One tenth of the way along the logarithmic axis from 40 Hz to 22050 Hz.
float StepFrequency(float f, bool up) {
    // p runs from -1 at 40 Hz to 1 at 22050 Hz, so adding 0.1 multiplies the frequency by about
    // 1.37: 1000 Hz goes up to about 1371 Hz and down to about 729 Hz. f must be positive for the
    // logarithm, and the result is not clamped here; RangeAction does that.
    const float lnRatio = std::log(kAxisLow / kAxisHigh);
    float p = 1.0f - 2.0f * std::log(f / kAxisHigh) / lnRatio;
    p += up ? 0.1f : -0.1f;
    return kAxisHigh * std::pow(kAxisLow / kAxisHigh, (1.0f - p) / 2.0f);
}

// Moves one end of the live preset's response range by a StepFrequency step. With one shape or
// none it returns without a change or a status text; without a host the handle limits fall back to
// the axis ends.
void RangeAction(int action) {
    PresetEntry& live = g_currentPreset;
    if (live.nShapeCnt <= 1) return;
    PanelHost* host = GetPanelHost();
    const float minHandle = host != nullptr ? host->MinHandleFrequency() : kAxisLow;
    const float maxHandle = host != nullptr ? host->MaxHandleFrequency() : kAxisHigh;
    switch (action) {
        case 35: {
            // Going up, only the end of the axis limits the upper end: 20000 Hz would become about
            // 27400 Hz and is held at 22050 Hz.
            const float f = StepFrequency(live.fRespFreqMax, true);
            live.fRespFreqMax = f > kAxisHigh ? kAxisHigh : f;
            break;
        }
        case 36: {
            float f = StepFrequency(live.fRespFreqMax, false);
            // The result is neither below the lower end nor below the handle limit, so the range
            // cannot turn over.
            if (f < live.fRespFreqMin) f = live.fRespFreqMin;
            if (f < minHandle) f = minHandle;
            live.fRespFreqMax = f;
            break;
        }
        case 37: {
            float f = StepFrequency(live.fRespFreqMin, true);
            if (f > live.fRespFreqMax) f = live.fRespFreqMax;
            if (f > maxHandle) f = maxHandle;
            live.fRespFreqMin = f;
            break;
        }
        // Action 38, the one value left that DoShortcut passes on, lowers the lower end, but no
        // further than 40 Hz.
        default: {
            const float f = StepFrequency(live.fRespFreqMin, false);
            live.fRespFreqMin = f < kAxisLow ? kAxisLow : f;
            break;
        }
    }
    vtn::panels::ShowStatus(action <= 36 ? 50 : 51);
}
}  // namespace

// Returns 1 on every path, also for an unknown action or a toggle that refused, so the result does
// not tell whether anything changed.
int UIControlFrame::DoShortcut(int action) {
    panels::ClearStatusNumber();
    for (const SliderAction& a : kSliderActions) {
        if (a.action != action) continue;
        const bool animation = a.group == kAniShapeSpeed || a.group == kAniResponseSens;
        // The two animation sliders move only while the live preset animates its shape; otherwise
        // the key is swallowed without a status text.
        if (animation && g_currentPreset.bAnimateShape != 1) return 1;
        YUISliderWnd& s = m_sliders[a.group];
        const panels::ControlSliderRow& row = panels::ControlSliderFor(a.group);
        if (a.group == kSizeContrast) {
            row.write(a.up ? s.NextTick() : s.PrevTick());
            // The table is picked from the live preset's nSizeContrast, so the new value has to be
            // written first.
            UpdateContrastRange();
        } else {
            row.write(a.up ? s.StepUp() : s.StepDown());
        }
        panels::ShowStatus(row.status);
        return 1;
    }
    switch (action) {
        case 25:
            ToggleMixColor();
            break;
        case 26:
            ToggleInvertColor();
            break;
        case 27:
            ToggleOpacColor();
            break;
        case 28:
            RotateScreen();
            break;
        case 29:
            ToggleZoomIn();
            break;
        case 30:
            ToggleZoomOut();
            break;
        case 31:
            ToggleFlowLeft();
            break;
        case 32:
            ToggleFlowRight();
            break;
        case 33:
            ToggleFlowUp();
            break;
        case 34:
            ToggleFlowDown();
            break;
        case 35:
        case 36:
        case 37:
        case 38:
            RangeAction(action);
            break;
        case 100: {
            PanelHost* host = GetPanelHost();
            auto* scene = host != nullptr ? host->Scene() : nullptr;
            if (scene == nullptr) break;
            const bool on = scene->osdOn.load() == 1;
            scene->osdOn = on ? 0 : 1;
            panels::ShowStatus(on ? 37 : 36);
            break;
        }
        default:
            break;
    }
    return 1;
}
