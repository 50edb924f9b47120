// The start options applied once at the end of the start sequence. What the preference panel and
// the preset list do with an option is reached through the host calls the panels answer; where
// no panel is built the shell sets the same live values itself.
#include <ctime>
#include <string>
#include <tuple>
#include <vector>

#include "app/MainWindow.h"
#include "app/QuitTime.h"
#include "app/ShellGlobals.h"
#include "app/StartOptions.h"
#include "audio/AnalysisEngine.h"
#include "panels/PanelSkin.h"

using namespace vtn;

namespace {

// The preference panel's FFT actions 1 to 4: 512 to 4096 with their threshold table.
void ApplyFftAction(int action) {
    const int size = 256 << action;
    if (g_fftSize.load() == size) return;
    if (g_engineThread != nullptr)
        g_engineThread->RestartWithFftSize(size, AthTableFor(size));
    else
        g_fftSize = size;
}

}  // namespace

// The row goes to the preference panel's resolution list, which the display modes read; without
// the panel there is no list to choose from and the modes keep their own size.
void CVTN::ChooseStartResolution(const std::string& value) {
    if (!m_preferFrame.IsCreated()) return;
    YUIComboBtnWnd& combo = m_preferFrame.m_resolutionCombo;
    std::vector<app::Resolution> items;
    for (int i = 0; i < combo.Popup().Count(); ++i) {
        const YUIComboItem* item = combo.Popup().Item(i);
        app::Resolution size;
        if (item != nullptr && item->value.GetKind() == YV_PAIR)
            std::tie(size.width, size.height) = item->value.AsPair();
        items.push_back(size);
    }
    if (items.empty()) return;
    combo.SetCurSel(app::ChooseResolutionRow(items, value));
    m_preferFrame.ApplyResolution(0);
    ui::InvalidateRect(combo.Handle(), nullptr, false);
}

// The frame-rate list shows the row; the rate is the chosen item's, as when the panel built it.
void CVTN::ChooseStartFrameRate(int row) {
    if (!m_preferFrame.IsCreated() || m_preferFrame.m_fpsCombo.Popup().Count() <= row) {
        g_targetFps = app::FpsOfRow(row);
        return;
    }
    YUIComboBtnWnd& combo = m_preferFrame.m_fpsCombo;
    combo.SetCurSel(row);
    g_targetFps = panels::IntOfValue(combo.GetValue());
    ui::InvalidateRect(combo.Handle(), nullptr, false);
}

void CVTN::ApplyStartOptions() {
    PresetHost& panels = *this;
    for (const auto& [key, value] : m_options) {
        // The reader traced each value that cannot be applied, with its line.
        if (!app::RefuseOptionValue(key, value).empty()) continue;
        if (key == "FFT") {
            if (const int action = app::FftOptionAction(value); action != 0) {
                // Through the panel, so its slider shows the size.
                if (m_preferFrame.IsCreated())
                    m_preferFrame.ApplyOptions(action);
                else
                    ApplyFftAction(action);
            }
        } else if (key == "FPS") {
            ChooseStartFrameRate(app::FpsOptionRow(value));
        } else if (key == "PRESET") {
            const app::PresetOptionPlan plan = app::PlanPresetOption(value, panels.ListCount());
            if (plan.clearSelection) panels.ListClearSelection();
            for (int position : plan.select) panels.ListSelect(position);
            if (plan.applyPosition >= 0) panels.ListApplyItem(plan.applyPosition);
        } else if (key == "QUITTIME") {
            const app::QuitTime quit = app::ParseQuitTime(value);
            m_quitHour = quit.hour;
            m_quitMinute = quit.minute;
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            ui::SetTimer(Handle(), TIMER_QUIT_TIME,
                         static_cast<int>(app::QuitDelayMs(quit, local)));
        } else if (key == "RES") {
            ChooseStartResolution(value);
        } else if (key == "TRANSITION") {
            const float seconds = app::TransitionOptionSeconds(value);
            g_currentPreset.fTransitionTime = seconds;
            panels.SetTransitionSlider(seconds);
            g_transitionDelay = seconds;
        }
    }

    // The preference panel, where it is built, takes the automatic preset change itself.
    if (m_preferFrame.IsCreated()) ApplyAutoPresetOptions();
    const app::AutoPresetPlan automatic = app::PlanAutoPreset(m_options);
    if (automatic.setByTime) {
        panels.SetByTimeSlider(automatic.byTimeSeconds);
        g_byTimeSeconds = automatic.byTimeSeconds;
    }
    if (automatic.setByVolume) {
        panels.SetByVolumeSlider(automatic.byVolumeLevel);
        g_byVolumeLevel = automatic.byVolumeLevel;
    }
    if (automatic.apply && !m_preferFrame.IsCreated()) {
        panels.SetSavedAutoPresetMode(automatic.mode);
        panels.EnableAutoPreset(1);
    }
    if (automatic.apply) g_autoPresetMode = static_cast<int>(automatic.mode);

    const app::StartDisplayMode mode = app::PlanDisplayMode(m_options);
    switch (mode) {
        case app::StartDisplayMode::kFullScreen:
            if (!EnterFullScreen(1, 1)) RecoverDisplayMode();
            break;
        // The panel's own buttons, so its output choice shows the mode. They take a press only
        // once they show the preview the program starts in.
        case app::StartDisplayMode::kVideoOut:
        case app::StartDisplayMode::kBoth: {
            const bool videoOut = mode == app::StartDisplayMode::kVideoOut;
            if (m_preferFrame.IsCreated()) {
                m_preferFrame.ShowOutputButtons(kModePreview);
                m_preferFrame.ApplyOptions(videoOut ? 6 : 7);
            } else if (!(videoOut ? EnterVideoOutMode(1) : EnterBothMode(1))) {
                EnterPreviewMode();
            }
            break;
        }
        case app::StartDisplayMode::kPreview:
            break;
    }
}
