// The main window's side of the display panels: their windows in the start sequence, the hooks
// through which the presets and the keys reach them, and the worker's messages.
#include <cstdlib>
#include <string>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "app/StartOptions.h"
#include "panels/PanelControls.h"
#include "platform/ui/Application.h"

using namespace vtn;

namespace {
// Places a panel at its closed position with its background's size, leaves only its scroll
// button's shape and hides it: the program shows only the voice-mode frame.
void PlaceClosedAndHide(YUIWnd& panel, YUIWnd& scrollButton, int x, int y) {
    const YDibDC& back = panel.ComposedImage();
    ui::MoveWindow(panel.Handle(), x, y, back.Width(), back.Height(), false);
    panel.CopyWindowRegion(&scrollButton);
    ui::ShowWindow(panel.Handle(), ui::SW_HIDE);
}
}  // namespace

// Creates the three windows in a fixed order and stops at the first failure, leaving the windows
// made so far in place. That is why the other methods test IsCreated on each panel separately. The
// controls come later, in CreatePanelControls.
bool CVTN::CreatePanelFrames() {
    if (!m_preferFrame.Create(Handle())) return false;
    // The closed x is the panel's own background width: a background 300 wide is placed from x 300
    // to 600.
    PlaceClosedAndHide(m_preferFrame, m_preferFrame.m_leftScroll,
                       m_preferFrame.ComposedImage().Width(), UIPreferFrame::kTop);
    if (!m_addonFrame.Create(Handle())) return false;
    // The add-on panel is attached instead of going through PlaceClosedAndHide.
    m_addonFrame.Attach(0);
    if (!m_controlFrame.Create(Handle())) return false;
    PlaceClosedAndHide(m_controlFrame, m_controlFrame.scrollButton(), m_controlFrame.ClosedX(),
                       UIControlFrame::kTop);
    return true;
}

bool CVTN::CreatePanelControls() {
    // The && chain stops at the first failure, so when the add-on controls fail, neither of the
    // other panels gets its controls.
    return m_addonFrame.CreateControls() && m_preferFrame.CreateControls() &&
           m_controlFrame.CreateControls();
}

// The installed function keeps this window's pointer, so the window must outlive the last message
// sent through it.
void CVTN::InstallMessageSender() {
    // The worker's sends wait for the user-interface thread, which serves them while it waits.
    app::SetMessageSender(
        [this](app::AppWindow target, uint32_t message, uintptr_t w, intptr_t l) -> intptr_t {
            // Only the preference panel has a window of its own here. Every other target, and the
            // preference panel before it is created, goes to the main window.
            const ui::WindowHandle window =
                target == app::AppWindow::PreferencePanel && m_preferFrame.IsCreated()
                    ? m_preferFrame.Handle()
                    : Handle();
            // Without a window the answer is 0, which a caller cannot tell from a handler that
            // answered 0.
            return window != nullptr ? ui::SendMessage(window, message, w, l) : 0;
        });
}

// Carries the start options into the preference panel. Without that panel, or when the plan has
// nothing to apply, the sliders and the mode stay untouched; time and volume are each set only if
// the plan says so.
void CVTN::ApplyAutoPresetOptions() {
    if (!m_preferFrame.IsCreated()) return;
    const app::AutoPresetPlan plan = app::PlanAutoPreset(m_options);
    if (!plan.apply) return;
    if (plan.setByTime) {
        m_preferFrame.m_byTimeSlider.SetPos(float(plan.byTimeSeconds), false, true);
        m_preferFrame.m_byTimeSlider.Redraw();
    }
    if (plan.setByVolume) {
        m_preferFrame.m_byMuteSlider.SetPos(float(plan.byVolumeLevel), false, true);
        m_preferFrame.m_byMuteSlider.Redraw();
    }
    // The mode is stored before the switch-on, so that EnableAutoPreset already finds it in the
    // field.
    m_preferFrame.m_savedAutoPresetMode = static_cast<int>(plan.mode);
    m_preferFrame.EnableAutoPreset(1);
}

// ------------------------------------------------------------------------ panel accessors

UIControlFrame* CVTN::ControlFrame() {
    // Null until the window exists, although the panel object is a member and is there from the
    // start; callers must test the result.
    return m_controlFrame.IsCreated() ? &m_controlFrame : nullptr;
}
UIPreferFrame* CVTN::PreferFrame() {
    return m_preferFrame.IsCreated() ? &m_preferFrame : nullptr;
}
UIAddonFrame* CVTN::AddonFrame() {
    return m_addonFrame.IsCreated() ? &m_addonFrame : nullptr;
}
visual::SceneState* CVTN::Scene() {
    return &g_scene;
}
int CVTN::AdapterCount() {
    return g_adapterCount;
}
YDXEnum* CVTN::DisplayEnum() {
    return &g_renderDevice;
}
bool CVTN::FirstStart() {
    return panels::ProfileInt(g_configIni, "Info", "FirstStart") == 1;
}
float CVTN::MinHandleFrequency() {
    // With no preview surface, this and MaxHandleFrequency give the fixed range 40 to 22050.
    return g_previewSurface != nullptr ? g_previewSurface->GetMinHandleFrequency() : 40.0f;
}
float CVTN::MaxHandleFrequency() {
    return g_previewSurface != nullptr ? g_previewSurface->GetMaxHandleFrequency() : 22050.0f;
}

// -------------------------------------------------------------------- keys and presets

void CVTN::ControlShortcut(int action) {
    if (m_controlFrame.IsCreated()) m_controlFrame.DoShortcut(action);
}

void CVTN::AddonOption(int kind) {
    if (m_addonFrame.IsCreated()) m_addonFrame.ApplyOption(kind);
}

void CVTN::CloseDropDowns() {
    if (m_preferFrame.IsCreated()) m_preferFrame.CloseDropDowns(0);
}

void CVTN::SendPresetApplied(int* uiFlags, PresetEntry* entry) {
    if (m_preferFrame.IsCreated()) m_preferFrame.OnPresetApplied(uiFlags, entry);
    if (m_controlFrame.IsCreated()) m_controlFrame.OnPresetApplied(uiFlags, entry);
    // The set panel gets 0 in place of uiFlags, so the caller's flags reach only the two panels
    // above.
    if (m_setFrame.IsCreated()) m_setFrame.OnPresetApplied(0, entry);
}

void CVTN::EnableAutoPreset(int on) {
    if (m_preferFrame.IsCreated()) m_preferFrame.EnableAutoPreset(on);
}

void CVTN::FireTimer(int timerId) {
    if (m_preferFrame.IsCreated()) m_preferFrame.FireTimer(static_cast<uintptr_t>(timerId));
}

uint32_t CVTN::AutoPresetMode() {
    // Read without the IsCreated test: the field belongs to a member object, so it can be read
    // before the window exists.
    return static_cast<uint32_t>(m_preferFrame.m_autoPresetMode);
}
int32_t CVTN::ByTimeValue() {
    return m_preferFrame.ByTimeSeconds();
}
int32_t CVTN::ByVolumeValue() {
    return m_preferFrame.ByVolumeValue();
}
void CVTN::SetTransitionSlider(float seconds) {
    if (m_preferFrame.IsCreated()) m_preferFrame.m_transitionSlider.SetPos(seconds, false, true);
}
void CVTN::SetByTimeSlider(int32_t value) {
    if (m_preferFrame.IsCreated()) m_preferFrame.m_byTimeSlider.SetPos(float(value), false, true);
}
void CVTN::SetByVolumeSlider(int32_t value) {
    if (m_preferFrame.IsCreated()) m_preferFrame.m_byMuteSlider.SetPos(float(value), false, true);
}
void CVTN::SetSavedAutoPresetMode(uint32_t mode) {
    // Stored even before the panel's window exists, unlike the slider positions above, which are
    // dropped then.
    m_preferFrame.m_savedAutoPresetMode = static_cast<int32_t>(mode);
}
bool CVTN::AddonWaveModeOn() {
    // Modes 0 and 1 count as on; any other value, negative ones included, counts as off.
    const int wave = g_currentAddonSettings.nWaveMode;
    return wave == 0 || wave == 1;
}
