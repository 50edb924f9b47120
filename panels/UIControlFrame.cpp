/*
 * Builds the sliding Display Control panel and turns its control events into changes of the
 * display settings. OnCreate loads the skin, makes the scroll button and saves the window shape;
 * CreateControls then fills the frame with groups, each a region holding either a slider or
 * buttons, plus a label. The controls report to the static OnControlEvent, which finds the panel
 * from the sender's parents and passes slider moves to ApplySlider and clicks to the toggle
 * methods. TogglePanel slides the panel in or out by repeating SlideStep, and reads the window's
 * position to learn which way to go.
 */
#include "panels/UIControlFrame.h"

#include <cstdint>
#include <string>

#include "audio/engine/EngineServices.h"
#include "panels/ControlFrameTables.h"
#include "panels/PanelControls.h"
#include "panels/PanelGlobals.h"
#include "panels/PanelHost.h"
#include "panels/PanelSkin.h"
#include "panels/UIPreferFrame.h"
#include "visual/SceneComposer.h"

using namespace vtn;
using vtn::panels::ControlSliderRow;
using vtn::panels::kControlButtons;

namespace {
const char* const kControlSection = "Control";
const char* const kControlOpenTip = "Open the Display Control panel";
const char* const kControlCloseTip = "Close the Display Control panel";

void SetControlOpenBit(bool open) {
    panels::SetOpenPanelBit(kOpenControl, open);
}
}  // namespace

UIControlFrame::UIControlFrame() = default;

// The body runs before the members are destroyed, so the child controls still exist while the
// window is torn down.
UIControlFrame::~UIControlFrame() {
    Destroy();
}

bool UIControlFrame::Create(ui::WindowHandle parent) {
    return CreateControl("UIControlFrame Class", "UIControlFrame", ui::WS_CHILD | ui::WS_VISIBLE,
                         {}, parent, 0);
}

ui::LResult UIControlFrame::OnCreate() {
    if (YUIWnd::OnCreate() == -1) return -1;
    PanelHost* host = GetPanelHost();
    // With no host the block stays null, and the -1 below then makes window creation fail.
    auto block =
        host != nullptr ? panels::ReadPackEntry(host->SkinPack(), "controlWindow.bmp") : nullptr;
    if (!block || !LoadImageFromMemory(block->data(), block->size())) return -1;
    if (!CreateScrollButton()) return -1;
    // Cuts the key colour out of the window's shape. The shape is saved because TogglePanel
    // replaces it while the panel is closed and needs it back to open.
    if (auto region = ComposedImage().CreateRegion(panels::kColourKey, 0)) {
        ui::SetWindowRegion(Handle(), *region, false);
        SaveWindowRegion();
    }
    SetDragMode(kYUIDragTopLevel);
    return 0;
}

bool UIControlFrame::CreateScrollButton() {
    // The first pair of faces is the closed look and the second the open one; TogglePanel picks
    // between them with SetIndex(0) and SetIndex(1).
    panels::ButtonFaces faces{{{"RightScrollFrame_Inact", "RightScrollFrame_Act"},
                               {"RightScrollFrame_Act2", "RightScrollFrame_Inact2"}},
                              ""};
    if (!panels::CreateButton(m_scroll, kControlSection, "RightScrollFrame_Btn",
                              "BottomScrollFrame_Btn", Handle(), &g_controlImage, kControlSection,
                              faces, &OnControlEvent))
        return false;
    // The button takes the shape of its closed face.
    const ui::Rect r =
        panels::ProfileRect(g_controlImageConfig, kControlSection, "RightScrollFrame_Inact");
    YDibDC copy;
    // An empty rectangle or a missing image only skips the shaping; the button is still created
    // and the method returns true.
    if (!r.IsEmpty() && g_controlImage.HasImage() && copy.CreateFrom(&g_controlImage, r))
        if (auto region = copy.CreateRegion(panels::kColourKey, 0))
            ui::SetWindowRegion(m_scroll.Handle(), *region, false);
    return true;
}

// Creates the region first, because it is the parent of the slider and the label. OnControlEvent
// relies on this nesting: it takes the slider's grandparent to be the panel.
bool UIControlFrame::CreateSliderGroup(Group g) {
    const ControlSliderRow& row = panels::ControlSliderFor(g);
    const std::string key = row.skinKey;
    if (!panels::CreateRegion(m_regions[g], kControlSection, key + "_Rgn", row.name, Handle()))
        return false;
    YUISliderWnd& s = m_sliders[g];
    const panels::SliderSetup setup{row.minimum, row.maximum, row.decimals, row.step, 26, 10};
    if (!panels::CreateSlider(s, kControlSection, key + "_Slider", row.name, m_regions[g].Handle(),
                              setup, &OnControlEvent))
        return false;
    if (g == kSizeContrast) {
        // Puts ticks at 0, 25, 50, 75 and 100 and snaps to them; ApplySlider accordingly stores
        // the tick value for this group.
        for (int t = 0; t <= 100; t += 25)
            s.AddTick(static_cast<float>(t), static_cast<float>(t), "");
        s.SetSnapToTicks(true);
    }
    s.SetPos(row.initial, true, true);
    panels::SetSliderPieces(s);
    const bool addon = row.addonLabel;
    return panels::CreateLabel(m_labels[g], kControlSection, key + "_Pic", row.name,
                               m_regions[g].Handle(), addon ? &g_addonImage : &g_controlImage,
                               addon ? "AddOn" : kControlSection, row.labelNormal, row.labelLit);
}

bool UIControlFrame::CreateButtonGroup(Group g) {
    // Any group other than kColor and kScreen gets the ZoomORFlow name, so only the three button
    // groups may be passed in.
    const char* name = g == kColor ? "Color" : g == kScreen ? "Screen" : "ZoomORFlow";
    const std::string key = name;
    if (!panels::CreateRegion(m_regions[g], kControlSection, key + "_Rgn", name, Handle()))
        return false;
    auto label = [&] {
        return panels::CreateLabel(m_labels[g], kControlSection, key + "_Pic", name,
                                   m_regions[g].Handle(), &g_controlImage, kControlSection,
                                   key + "Text_Inact", key + "Text_Act");
    };
    // The Screen group builds its buttons before its label.
    if (g != kScreen && !label()) return false;
    // The row number in kControlButtons is also the index into m_buttons, so the table must keep
    // the order of the Button enum. Each row names its group, and rows of other groups are
    // skipped.
    for (int b = 0; b < kButtonCount; ++b) {
        const panels::ControlButtonRow& row = kControlButtons[b];
        if (row.group != g) continue;
        const std::string img = row.image;
        panels::ButtonFaces faces;
        // Each pair holds two suffixes for the row's image name, one for the normal face and one
        // for the hover face.
        for (const auto& [n, h] : row.faces) faces.normalHover.emplace_back(img + n, img + h);
        faces.disabled = img + "_Dis";
        if (!panels::CreateButton(m_buttons[b], kControlSection, row.name, row.name,
                                  m_regions[g].Handle(), &g_controlImage, kControlSection, faces,
                                  &OnControlEvent))
            return false;
    }
    // For kScreen the label is made only now, after its buttons; for the other groups it already
    // exists.
    return g != kScreen || label();
}

bool UIControlFrame::CreateControls() {
    // Creation order of the groups, which differs from a plain walk through the enum. A new group
    // must be added here, and to the test below if it holds buttons. The first failure ends the
    // method and leaves the groups already made in place.
    static const Group kOrder[] = {
        kShapeSize,       kShapeNumber,   kWidth,      kHMove,        kFOStartRate, kAniShapeSpeed,
        kAniResponseSens, kColor,         kScreen,     kSizeContrast, kHeight,      kVMove,
        kFOTime,          kZoomFlowSpeed, kZoomORFlow, kFITime,       kFadeSize};
    for (Group g : kOrder) {
        const bool buttons = g == kColor || g == kScreen || g == kZoomORFlow;
        if (!(buttons ? CreateButtonGroup(g) : CreateSliderGroup(g))) return false;
    }
    // The threshold table of the FFT size the analysis runs at.
    if (const double* table = AthTableFor(g_fftSize.load())) g_athTable = table;

    panels::AddTip(m_scroll, kControlOpenTip);
    for (Button b : {kInvertColor, kMixColor, kOpacColor, kFullScreen, kRotateScreen})
        panels::AddTip(m_buttons[b], kControlButtons[b].tip);
    for (Group g :
         {kAniResponseSens, kAniShapeSpeed, kFOStartRate, kFOTime, kFITime, kFadeSize, kWidth,
          kHeight, kVMove, kHMove, kShapeNumber, kShapeSize, kSizeContrast, kZoomFlowSpeed})
        panels::AddTip(m_sliders[g], panels::ControlSliderFor(g).tip);
    for (Button b : {kZoomIn, kZoomOut, kFlowLeft, kFlowBottom, kFlowRight, kFlowTop})
        panels::AddTip(m_buttons[b], kControlButtons[b].tip);

    // These groups start disabled. kScreen is not among them, so its rotate button is disabled on
    // its own below; kFITime and kFadeSize are not disabled here either.
    for (Group g : {kShapeSize, kShapeNumber, kWidth, kHMove, kFOStartRate, kAniShapeSpeed,
                    kAniResponseSens, kColor})
        EnableGroup(g, false);
    m_buttons[kRotateScreen].Enable(false);
    for (Group g : {kSizeContrast, kHeight, kVMove, kFOTime, kZoomFlowSpeed, kZoomORFlow})
        EnableGroup(g, false);
    return true;
}

// Hands the value to the row's write function. A row without one changes nothing and shows no
// status. The contrast range is updated after the write so that it can work from the new value.
void UIControlFrame::ApplySlider(Group g, float value, float tickValue) {
    const ControlSliderRow& row = panels::ControlSliderFor(g);
    if (row.write == nullptr) return;
    row.write(g == kSizeContrast ? tickValue : value);
    if (g == kSizeContrast) UpdateContrastRange();
    panels::ShowStatus(row.status);
}

// Shared handler for the frame's controls. Being static, it has no panel of its own and must
// derive it from the sender; every path returns 1.
int32_t UIControlFrame::OnControlEvent(void* args, const YUIEventId* event) {
    YUIWnd* sender = static_cast<YUIEventArgs*>(args)->sender;
    if (event == &YUIEVT_LBUTTONDOWN) {
        panels::ClosePreferDropDowns(0);
        return 1;
    }
    YUIWnd* parent = sender != nullptr ? sender->YUIParent() : nullptr;
    // Two levels up, because a region lies between a slider or group button and the frame. A
    // missing parent or one of another type gives null, which the branches below test.
    auto* panel = dynamic_cast<UIControlFrame*>(parent != nullptr ? parent->YUIParent() : nullptr);
    if (event == &YUIEVT_SLIDERRELEASE || event == &YUIEVT_SLIDERWHEEL ||
        event == &YUIEVT_SLIDERDRAG) {
        if (panel == nullptr) return 1;
        // This cast is valid only for slider events, so it must stay behind the event test above.
        const auto* a = static_cast<YUISliderEventArgs*>(args);
        for (int g = 0; g < kGroupCount; ++g)
            if (sender == &panel->m_sliders[g])
                panel->ApplySlider(static_cast<Group>(g), a->value, a->tickValue);
        return 1;
    }
    if (event != &YUIEVT_BTNDOWN) return 1;
    // The scroll button is a direct child of the frame, so its panel is one level up and it has to
    // be handled before the null test on panel.
    if (auto* owner = dynamic_cast<UIControlFrame*>(parent); owner && sender == &owner->m_scroll) {
        owner->TogglePanel();
        return 1;
    }
    if (panel == nullptr) return 1;
    for (int b = 0; b < kButtonCount; ++b) {
        if (sender != &panel->m_buttons[b]) continue;
        switch (b) {
            case kMixColor:
                panel->ToggleMixColor();
                break;
            case kInvertColor:
                panel->ToggleInvertColor();
                break;
            case kOpacColor:
                panel->ToggleOpacColor();
                break;
            case kRotateScreen:
                panel->RotateScreen();
                break;
            case kFullScreen:
                panel->ToggleFullScreen();
                break;
            case kZoomIn:
                panel->ToggleZoomIn();
                break;
            case kZoomOut:
                panel->ToggleZoomOut();
                break;
            case kFlowLeft:
                panel->ToggleFlowLeft();
                break;
            case kFlowRight:
                panel->ToggleFlowRight();
                break;
            case kFlowTop:
                panel->ToggleFlowUp();
                break;
            case kFlowBottom:
                panel->ToggleFlowDown();
                break;
            default:
                break;
        }
    }
    return 1;
}

// Covers clicks on the bare panel; clicks on the controls close the drop-downs through
// OnControlEvent.
void UIControlFrame::OnLButtonDown(ui::WParam flags, Point p) {
    panels::ClosePreferDropDowns(0);
    YUIWnd::OnLButtonDown(flags, p);
}

// Left position at which the closed panel's right edge lies at main frame width plus preference
// panel width. With widths of 800 and 300 and a panel 200 wide, it is 300 - 200 + 800 = 900, and
// the right edge is at 1100. A missing host or preference frame counts as 0.
int UIControlFrame::ClosedX() const {
    PanelHost* host = GetPanelHost();
    const int prefer = host != nullptr && host->PreferFrame() != nullptr
                           ? host->PreferFrame()->ComposedImage().Width()
                           : 0;
    const int frame = host != nullptr ? host->MainFrameWidth() : 0;
    return prefer - ComposedImage().Width() + frame;
}

int UIControlFrame::TogglePanel() {
    const int x = ClosedX();
    const dib::Rect r = panels::RectInParent(*this);
    // The position itself is the state: exactly at the closed x means closed, anything else means
    // open.
    if (r.left == x) {
        SetControlOpenBit(true);
        m_slideDirection = 1;
        m_slideOffset = 0;
        // The full shape must be back before the slide, or the panel would move out still cut down
        // to its closed shape.
        RestoreSavedRegion();
        // Runs the whole slide within this call, so the step must be positive for the loop to end.
        while (!SlideStep(kSlideStep, x, kTop)) {
        }
        m_scroll.SetIndex(1, YUIButtonBase::kNormal, false);
        panels::AddTip(m_scroll, kControlCloseTip);
    } else {
        SetControlOpenBit(false);
        m_slideDirection = 0;
        m_slideOffset = kOpenOffset;
        while (!SlideStep(kSlideStep, x, kTop)) {
        }
        // Taken over only after the slide, so the panel keeps its full shape while it moves in.
        CopyWindowRegion(&m_scroll);
        m_scroll.SetIndex(0, YUIButtonBase::kNormal, false);
        panels::AddTip(m_scroll, kControlOpenTip);
    }
    Redraw();
    return 1;
}

// Moves the panel one step and returns true at the end position. With an open offset of 100 and a
// step of 30, opening goes 30, 60, 90, 100 and closing 70, 40, 10, 0.
bool UIControlFrame::SlideStep(int step, int closedX, int y) {
    auto rebuild = [this] {
        if (YUIWnd* main = YUIParent())
            main->SetRegionFromChildren(true, dib::CombineMode::Or);
        else if (PanelHost* host = GetPanelHost())
            host->RebuildMainRegion();
    };
    // Rebuilds the main window's shape from where the previous step left the panel; the last step
    // rebuilds once more after its move, since no later step would.
    rebuild();
    // The size flag makes the zero width and height ignored. Steps do not repaint; TogglePanel
    // redraws once after the slide.
    constexpr uint32_t kMove =
        ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOREDRAW | ui::SWP_SHOWWINDOW;
    bool done;
    if (m_slideDirection == 1) {
        m_slideOffset += step;
        done = m_slideOffset >= kOpenOffset;
        if (done) m_slideOffset = kOpenOffset;
    } else {
        m_slideOffset -= step;
        done = m_slideOffset <= 0;
        // The clamp brings the panel back to exactly closedX, which the test in TogglePanel needs
        // to recognise it as closed.
        if (done) m_slideOffset = 0;
    }
    ui::SetWindowPos(Handle(), nullptr, closedX + m_slideOffset, y, 0, 0, kMove);
    if (done) rebuild();
    return done;
}
