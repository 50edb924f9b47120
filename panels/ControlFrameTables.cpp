/*
 * Holds the control panel's sliders and buttons as data, so a control is changed by editing its
 * row. A slider row ties a group to its skin keys, its range and two plain functions that write
 * and read the live preset or add-on settings; ControlSliderFor finds the row by group. Button
 * rows are reached by position in kControlButtons instead. Name and skin key may differ: FITime
 * uses the ZoomFlowSpeed layout key and FadeSize the AniShapeSpeed one, both with add-on labels.
 */
#include "panels/ControlFrameTables.h"

#include <cstdint>

#include "visual/preset/PresetServices.h"

namespace vtn::panels {

namespace {
using G = UIControlFrame;
// The row functions capture nothing, which is what lets them convert to the plain function
// pointers in ControlSliderRow; they reach the preset through this call instead.
PresetEntry& P() {
    return g_currentPreset;
}
// Used by the FITime and FadeSize rows. FadeSize casts to a signed byte both on writing and on
// reading, so negative values survive whatever the field's own signedness: -50 becomes 206 as an
// unsigned byte, then -50 again.
AddonSettings& A() {
    return g_currentAddonSettings;
}
// Cuts toward zero rather than rounding: 7.9 gives 7 and -7.9 gives -7. A row using it reads back
// the whole number, not the value written. Only the two time rows, FITime and FOTime, store the
// float as it comes.
int Trunc(float v) {
    return static_cast<int>(v);
}

// Tip texts keep the arrows of the key names.
const ControlSliderRow kSliders[] = {
    {G::kShapeSize, "ShapeSize", "ShapeSize", false, "ShapeSizeText_Inact", "ShapeSizeText_Act", 1,
     500, 0, 1, 23, 10, "Shortcut (+ -)", [](float v) { P().nShapeSize = Trunc(v); },
     [] { return float(P().nShapeSize); }},
    {G::kShapeNumber, "ShapeNumber", "ShapeNumber", false, "ShapeNumberText_Inact",
     "ShapeNumberText_Act", 1, 100, 0, 1, 52, 11, "Shortcut (< >)",
     [](float v) { P().nShapeNumber = Trunc(v); }, [] { return float(P().nShapeNumber); }},
    {G::kWidth, "Width", "Width", false, "WidthText_Inact", "WidthText_Act", 0, 100, 0, 1, 50, 14,
     "Shortcut\n(Alt + →←)", [](float v) { P().nWidth = Trunc(v); },
     [] { return float(P().nWidth); }},
    {G::kHMove, "HMove", "HMove", false, "HMoveText_Inact", "HMoveText_Act", -50, 50, 0, 1, -15, 16,
     "Shortcut\n(Ctrl + →←)", [](float v) { P().nPanningx = Trunc(v); },
     [] { return float(P().nPanningx); }},
    {G::kFOStartRate, "FOStartRate", "FOStartRate", false, "FOStartRateText_Inact",
     "FOStartRateText_Act", 1, 100, 0, 1, 95, 18, "Shortcut\n(Alt + F + →←)",
     [](float v) { P().nFoStartValue = Trunc(v); }, [] { return float(P().nFoStartValue); }},
    {G::kFITime, "FITime", "ZoomFlowSpeed", true, "FADEIN_Inact", "FADEIN_Act", 0, 10, 1, 0.1f,
     1.5f, 56, "Shortcut\n(Alt + D + ↑↓)", [](float v) { A().fFadeInTime = v; },
     [] { return A().fFadeInTime; }},
    {G::kFadeSize, "FadeSize", "AniShapeSpeed", true, "SCALEOUT_Inact", "SCALEOUT_Act", -50, 50, 0,
     1, 0, 57, "Shortcut\n(Alt + D + →←)",
     [](float v) { A().nScaleOut = static_cast<int8_t>(static_cast<uint8_t>(Trunc(v))); },
     [] { return float(static_cast<int8_t>(A().nScaleOut)); }},
    {G::kAniShapeSpeed, "AniShapeSpeed", "AniShapeSpeed", false, "AniShapeSpeedText_Inact",
     "AniShapeSpeedText_Act", 1, 100, 0, 1, 56, 22, "Shortcut\n(Alt + A + →←)",
     [](float v) { P().nShapeChangeSpeed = Trunc(v); },
     [] { return float(P().nShapeChangeSpeed); }},
    {G::kAniResponseSens, "AniResponseSens", "AniResponseSens", false, "AniResponseSensText_Inact",
     "AniResponseSensText_Act", 1, 100, 0, 1, 15, 23, "Shortcut\n(Alt + A + ↑↓)",
     [](float v) { P().nRespSensitivity = Trunc(v); }, [] { return float(P().nRespSensitivity); }},
    {G::kSizeContrast, "SizeContrast", "SizeContrast", false, "SizeContrastText_Inact",
     "SizeContrastText_Act", 0, 100, 0, 1, 7, 12, "Shortcut ([ ])",
     [](float v) { P().nSizeContrast = Trunc(v); }, [] { return float(P().nSizeContrast); }},
    {G::kHeight, "Height", "Height", false, "HeightText_Inact", "HeightText_Act", 0, 100, 0, 1, 50,
     15, "Shortcut\n(Alt + ↑↓)", [](float v) { P().nHeight = Trunc(v); },
     [] { return float(P().nHeight); }},
    {G::kVMove, "VMove", "VMove", false, "VMoveText_Inact", "VMoveText_Act", -50, 50, 0, 1, 50, 17,
     "Shortcut\n(Ctrl + ↑↓)", [](float v) { P().nPanningy = Trunc(v); },
     [] { return float(P().nPanningy); }},
    {G::kFOTime, "FOTime", "FOTime", false, "FOTimeText_Inact", "FOTimeText_Act", 0, 10, 1, 0.1f,
     1.5f, 20, "Shortcut\n(Alt + F + ↑↓)", [](float v) { P().fFoTime = v; },
     [] { return P().fFoTime; }},
    {G::kZoomFlowSpeed, "ZoomFlowSpeed", "ZoomFlowSpeed", false, "ZoomFlowSpeedText_Inact",
     "ZoomFlowSpeedText_Act", 0, 50, 1, 0.1f, 56, 21, "Shortcut\n(Alt + Z + →←↑↓)",
     [](float v) { P().nFoSpeed = Trunc(v); }, [] { return float(P().nFoSpeed); }},
};

// All members are zero or null, including write and read. Its group is merely the enum's zero
// value, so test the name or the function pointers to recognise the empty row.
const ControlSliderRow kNoSlider{};
}  // namespace

// A linear search in which the first row of a group wins, so a second row for the same group would
// never be found. The reference is to static data and stays valid, but check write and read for
// null before calling them.
const ControlSliderRow& ControlSliderFor(UIControlFrame::Group group) {
    for (const ControlSliderRow& row : kSliders)
        if (row.group == group) return row;
    return kNoSlider;
}

// The header's extern declaration gives this const array external linkage. More rows than
// kButtonCount will not compile, but fewer would leave empty rows at the end with null names. The
// face lists are vectors filled at start-up, so static initialisers in other source files must not
// rely on them. In each face the unlit suffix comes first and the lit one second.
const std::array<ControlButtonRow, UIControlFrame::kButtonCount> kControlButtons{{
    {G::kColor,
     "MixColor_Btn",
     "MixColorText",
     {{"_Inact", "_Act"}, {"_Inact2", "_Act2"}},
     "Mix Color(F2)"},
    {G::kColor,
     "InvertColor_Btn",
     "InvertColorText",
     {{"_Inact", "_Act"}, {"_Inact2", "_Act2"}},
     "Invert Color(F3)"},
    // The opacity button shows its "on" pair at index 0.
    {G::kColor,
     "OpacColor_Btn",
     "OpacColorText",
     {{"_Inact2", "_Act2"}, {"_Inact", "_Act"}},
     "Opac Color(F4)"},
    {G::kScreen,
     "RotateScreen_Btn",
     "RotateScreenText",
     {{"_Inact", "_Act"}, {"_Inact2", "_Act2"}, {"_Inact3", "_Act3"}, {"_Inact4", "_Act4"}},
     "Rotate Screen(F11)"},
    {G::kScreen,
     "FullScreen_Btn",
     "FullScreenText",
     {{"_Inact", "_Act"}, {"_Inact2", "_Act2"}},
     "Full Screen\n(Alt + Enter)"},
    {G::kZoomORFlow,
     "ZoomIn_Btn",
     "ZoomInText",
     {{"_Inact", "_Act"}, {"_Inact2", "_Act2"}},
     "Zoom In(F9)"},
    {G::kZoomORFlow,
     "ZoomOut_Btn",
     "ZoomOutText",
     {{"_Inact", "_Act"}, {"_Inact2", "_Act2"}},
     "Zoom Out(F10)"},
    {G::kZoomORFlow,
     "FlowLeft_Btn",
     "FlowLeftText",
     {{"_Inact", "_Act"}, {"_Inact2", "_Act2"}},
     "Flow Left\n(Ctrl+F+←)"},
    {G::kZoomORFlow,
     "FlowRight_Btn",
     "FlowRightText",
     {{"_Inact", "_Act"}, {"_Inact2", "_Act2"}},
     "Flow Right\n(Ctrl+F+→)"},
    {G::kZoomORFlow,
     "FlowTop_Btn",
     "FlowTopText",
     {{"_Inact", "_Act"}, {"_Inact2", "_Act2"}},
     "Flow Up\n(Ctrl+F+↑)"},
    {G::kZoomORFlow,
     "FlowBottom_Btn",
     "FlowBottomText",
     {{"_Inact", "_Act"}, {"_Inact2", "_Act2"}},
     "Flow Down\n(Ctrl+F+↓)"},
}};

}  // namespace vtn::panels
