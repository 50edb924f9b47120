/*
 * Builds the sliding preference panel and applies its choices for FFT size, output mode,
 * resolution, frame rate, transition delay and automatic preset change. The window comes first
 * through Create and OnCreate; CreateControls then fills it, because its groups use the window
 * handle as parent. Control events arrive at one static handler, which finds the owning panel and
 * passes them to OnSlider or OnButton, while ApplyOptions reaches the same setters from numbered
 * actions. Results go into globals such as g_fftSize, g_targetFps and g_screenResolution, and into
 * the scene and host supplied by GetPanelHost. Host and scene pointers are tested for null before
 * use.
 */
#include "panels/UIPreferFrame.h"

#include <climits>
#include <cstdio>
#include <string>
#include <tuple>

#include "audio/AnalysisEngine.h"
#include "audio/engine/EnginePause.h"
#include "audio/engine/EngineServices.h"
#include "foundation/thread/nTimer.h"
#include "panels/PanelControls.h"
#include "panels/PanelGlobals.h"
#include "panels/PanelHost.h"
#include "panels/PanelSkin.h"
#include "panels/ProgramCursor.h"
#include "panels/UIAddonFrame.h"
#include "panels/UIControlFrame.h"
#include "visual/SceneComposer.h"
#include "visual/d3d/YDXEnum.h"
#include "visual/preset/PresetServices.h"

using namespace vtn;

namespace {
const char* const kPreferSection = "Prefer";
const char* const kPreferOpenTip = "Open the Preference panel";
const char* const kPreferCloseTip = "Close the Preference panel";
// Entry i here pairs with entry i of kFftPositions and with the tick labels in CreateFftGroup. The
// loops over these tables count to a fixed 4, so a new size means changing the tables, the labels
// and the loops together.
constexpr int kFftSizes[] = {512, 1024, 2048, 4096};
constexpr int kFftPositions[] = {0, 33, 66, 100};
// The order matters: CreateScreenGroup turns a saved rate into a row number of this table with
// fixed comparisons.
constexpr int kFrameRates[] = {15, 30, 60, 120};

// Maps an FFT size to its slider position, so 2048 gives 66. Any size outside the table gives -1,
// which SetFftSize also uses as its test for a valid size.
int FftPosition(int size) {
    for (int i = 0; i < 4; ++i)
        if (kFftSizes[i] == size) return kFftPositions[i];
    return -1;
}

// Builds the image piece names for a button with two faces, each with an inactive and an active
// form. For example, "Sequence" with "1", "2" and true gives Sequence_Inact1 and Sequence_Act1,
// then Sequence_Inact2 and Sequence_Act2, and Sequence_Dis as the disabled piece.
panels::ButtonFaces Faces(const std::string& key, const char* first, const char* second,
                          bool disabled) {
    return {{{key + "_Inact" + first, key + "_Act" + first},
             {key + "_Inact" + second, key + "_Act" + second}},
            disabled ? key + "_Dis" : ""};
}

}  // namespace

UIPreferFrame::UIPreferFrame() = default;

// Destroy runs here, while the members and this class's own overrides still exist; by the time a
// base destructor runs, both are gone.
UIPreferFrame::~UIPreferFrame() {
    Destroy();
}

bool UIPreferFrame::Create(ui::WindowHandle parent) {
    return CreateControl("UIPreferFrame Class", "UIPreferFrame", ui::WS_CHILD | ui::WS_VISIBLE, {},
                         parent, 0);
}

// Makes just the skin image, the scroll button and the window shape; the other controls wait for
// CreateControls. A missing host, an unreadable image or a failed button gives -1, the same
// failure value the base call uses.
ui::LResult UIPreferFrame::OnCreate() {
    if (YUIWnd::OnCreate() == -1) return -1;
    PanelHost* host = GetPanelHost();
    auto block =
        host != nullptr ? panels::ReadPackEntry(host->SkinPack(), "preferWindow.bmp") : nullptr;
    if (!block || !LoadImageFromMemory(block->data(), block->size())) return -1;
    if (!panels::CreateButton(m_leftScroll, kPreferSection, "LeftScrollFrame_Btn",
                              "LeftScrollFrame_Btn", Handle(), &g_controlImage, kPreferSection,
                              Faces("LeftScrollFrame", "", "2", false), &OnControlEvent))
        return -1;
    // The window is shaped from the skin image by its key colour. The shape is saved after it is
    // set, because closing the panel replaces it and TogglePanel has to bring it back. If no
    // region can be made, the window keeps its plain outline.
    if (auto region = ComposedImage().CreateRegion(panels::kColourKey, 0)) {
        ui::SetWindowRegion(Handle(), *region, false);
        SaveWindowRegion();
    }
    SetDragMode(kYUIDragTopLevel);
    return 0;
}

// Timer and song-end messages are answered here and do not reach the base class; everything else
// is passed on.
ui::LResult UIPreferFrame::WindowProc(uint32_t message, ui::WParam w, ui::LParam l) {
    if (message == ui::WM_TIMER) {
        OnTimer(w);
        return 0;
    }
    if (message == WM_SONG_END) return OnSongEnd();
    return YUIWnd::WindowProc(message, w, l);
}

bool UIPreferFrame::CreateFftGroup() {
    if (!panels::CreateRegion(m_fftRgn, kPreferSection, "FFT_Rgn", "FFT", Handle())) return false;
    const panels::SliderSetup setup{0, 100, 0, 1, 35, 10};
    if (!panels::CreateSlider(m_fftSlider, kPreferSection, "FFT_Slider", "FFT", m_fftRgn.Handle(),
                              setup, &OnControlEvent))
        return false;
    static const char* const kLabels[] = {"512", "1024", "2048", "4096"};
    // Each tick sits at the position that SetFftSize later translates back, so position 33 carries
    // the label 1024.
    for (int i = 0; i < 4; ++i)
        m_fftSlider.AddTick(float(kFftPositions[i]), float(kFftPositions[i]), kLabels[i]);
    m_fftSlider.SetSnapToTicks(true);
    // The slider starts from the current size. A size that is not in the table gives -1 and the
    // position is left alone.
    if (const int position = FftPosition(g_fftSize.load()); position >= 0) {
        m_fftSlider.SetPos(float(position), true, true);
        panels::SetSliderPieces(m_fftSlider);
    }
    return panels::CreateLabel(m_fftPic, kPreferSection, "FFT_Pic", "FFT", m_fftRgn.Handle(),
                               &g_controlImage, kPreferSection, "FFTText_Inact", "FFTText_Act");
}

// The three output buttons share one parent region, which CreateControls disables as a group once
// everything is built.
bool UIPreferFrame::CreateModeGroup() {
    if (!panels::CreateRegion(m_queRgn, kPreferSection, "QUE_Rgn", "QUE", Handle())) return false;
    struct {
        YUIBtnWnd* button;
        const char* key;
    } buttons[] = {{&m_previewBtn, "Preview"}, {&m_voutBtn, "VOut"}, {&m_bothBtn, "Both"}};
    for (const auto& b : buttons) {
        const std::string key = b.key;
        if (!panels::CreateButton(*b.button, kPreferSection, key + "_Btn", key + "_Btn",
                                  m_queRgn.Handle(), &g_controlImage, kPreferSection,
                                  Faces(key, "", "2", true), &OnControlEvent))
            return false;
    }
    return panels::CreateLabel(m_quePic, kPreferSection, "QUE_Pic", "QUE", m_queRgn.Handle(),
                               &g_controlImage, kPreferSection, "QUEText_Inact", "QUEText_Act");
}

// Fills the resolution combo and picks its starting row. The sizes vector grows in step with the
// combo items, so an index into one is also valid for the other. Without a host or an adapter the
// list stays empty and row 0 is chosen.
void UIPreferFrame::BuildResolutionList() {
    PanelHost* host = GetPanelHost();
    YDXEnum* modes = host != nullptr ? host->DisplayEnum() : nullptr;
    std::vector<std::pair<int, int>> sizes;
    if (modes != nullptr && modes->GetAdapterCount() > 0) {
        const YDXAdapterRecord& adapter = modes->GetCurrentAdapter();
        const vtn::gfx::Caps& caps = modes->GetCurrentDevice().caps;
        if (!adapter.devices.empty()) {
            for (const YDXModeRecord& m : adapter.devices.front().modes) {
                using vtn::gfx::Format;
                // Only these three colour formats are listed, and only sizes that fit the device's
                // largest texture. The same size in two accepted formats gives two rows, since
                // duplicates are not merged.
                const bool format = m.format == Format::X8R8G8B8 || m.format == Format::A8R8G8B8 ||
                                    m.format == Format::R8G8B8;
                if (!format || m.width > caps.maxTextureWidth || m.height > caps.maxTextureHeight)
                    continue;
                char text[32];
                std::snprintf(text, sizeof text, "%ldx%ld", long(m.width), long(m.height));
                // The item carries the width and height as a pair, which ChosenResolution reads
                // back, so the text never has to be parsed.
                const int pair[2] = {int(m.width), int(m.height)};
                m_resolutionCombo.AddItem(text, YValue(pair));
                sizes.emplace_back(pair[0], pair[1]);
            }
        }
    }
    const bool firstStart = host != nullptr && host->FirstStart();
    // Used as the screen size when no adapter can be asked for its desktop mode.
    std::pair<int, int> screen{640, 480};
    if (modes != nullptr && modes->GetAdapterCount() > 0) {
        const vtn::gfx::DisplayMode& desktop = modes->GetAdapter(0).desktopMode;
        screen = {int(desktop.width), int(desktop.height)};
    }
    const int row = ChooseResolutionRow(sizes, g_screenResolution, firstStart, screen);
    // The saved setting is a row number and not a size, so it has meaning only against a list
    // built in the same order.
    if (firstStart) g_screenResolution = row;
    m_resolutionCombo.SetCurSel(row);
}

// Outside a first start, the saved row is kept if it is in range and otherwise becomes 0. On a
// first start with a filled list, the row is the one with the smallest squared distance to the
// screen size. An empty list gives 0.
int UIPreferFrame::ChooseResolutionRow(const std::vector<std::pair<int, int>>& sizes, int saved,
                                       bool firstStart, std::pair<int, int> screen) {
    const int count = static_cast<int>(sizes.size());
    int row = saved < 0 || saved >= count ? 0 : saved;
    if (!firstStart || count == 0) return row;
    // The screen's size, or the listed mode nearest to it.
    long best = LONG_MAX;
    for (int i = 0; i < count; ++i) {
        const long dw = sizes[i].first - screen.first, dh = sizes[i].second - screen.second;
        const long d = dw * dw + dh * dh;
        // For a 1280x800 screen, 1024x768 scores 256² + 32² = 66560 and 1280x1024 scores 224² =
        // 50176, so the latter wins. The strict comparison keeps the earlier row when two modes
        // score the same.
        if (d < best) {
            best = d;
            row = i;
        }
    }
    return row;
}

// Creates the resolution and frame rate combos from one table. They differ in how they are filled,
// so the loop tells them apart by address.
bool UIPreferFrame::CreateScreenGroup() {
    if (!panels::CreateRegion(m_screenRgn, kPreferSection, "Screen_Rgn", "Screen", Handle()))
        return false;
    struct {
        YUIComboBtnWnd* combo;
        const char* key;
        const char* name;
        int width;
    } combos[] = {{&m_resolutionCombo, "Resolution_ComboBtn", "Resolution", 67},
                  {&m_fpsCombo, "FPS_ComboBtn", "FPS", 27}};
    for (const auto& c : combos) {
        const ui::Rect rect = panels::ProfileRect(g_layoutConfig, kPreferSection, c.key);
        if (!c.combo->Create(c.name, ui::WS_CHILD | ui::WS_VISIBLE, rect, m_screenRgn.Handle(), 0))
            return false;
        c.combo->SetFontName("MS sans serif");
        c.combo->SetHoverCursor(panels::ProgramCursor(panels::kCursorHand));
        c.combo->SetFrameSize(c.width, 10);
        panels::SetComboPieces(*c.combo);
        if (c.combo == &m_resolutionCombo) {
            BuildResolutionList();
        } else {
            for (int fps : kFrameRates) m_fpsCombo.AddItem(std::to_string(fps), YValue(fps));
            const int saved = g_savedFrameRate;
            // Rounds a saved rate up to the next listed one: 20 selects row 1 (30), 60 selects row
            // 2 (60), and 61 or more selects row 3 (120).
            m_fpsCombo.SetCurSel(saved > 60 ? 3 : saved > 30 ? 2 : saved > 15 ? 1 : 0);
            // The target comes from the selected item and not from the saved value, so it is a
            // listed rate from the start.
            g_targetFps = panels::IntOfValue(m_fpsCombo.GetValue());
        }
        // The handler is attached after the starting row is set, so that selection cannot reach
        // OnControlEvent. This is why the frame rate is stored just above, and why CreateControls
        // calls ApplyResolution itself.
        c.combo->SetEventHandler(&OnControlEvent);
        c.combo->Redraw();
    }
    return panels::CreateLabel(m_screenPic, kPreferSection, "Screen_Pic", "Screen",
                               m_screenRgn.Handle(), &g_controlImage, kPreferSection,
                               "ScreenText_Inact", "ScreenText_Act");
}

bool UIPreferFrame::CreateTransitionGroup() {
    if (!panels::CreateRegion(m_transitionRgn, kPreferSection, "Transition_Rgn", "Transition",
                              Handle()))
        return false;
    const panels::SliderSetup setup{0, 9.9f, 1, 0.1f, 26, 10};
    if (!panels::CreateSlider(m_transitionSlider, kPreferSection, "Transition_Slider", "Transition",
                              m_transitionRgn.Handle(), setup, &OnControlEvent))
        return false;
    m_transitionSlider.SetPos(g_transitionDelay, true, true);
    panels::SetSliderPieces(m_transitionSlider);
    return panels::CreateLabel(m_transitionPic, kPreferSection, "Transition_Pic", "Transition",
                               m_transitionRgn.Handle(), &g_controlImage, kPreferSection,
                               "TransitionText_Inact", "TransitionText_Act");
}

// The three order buttons are children of the panel itself. The time and volume groups each get a
// region that holds both their slider and their button. The first failure stops the build and
// returns false, leaving the controls made so far in place.
bool UIPreferFrame::CreateAutoPresetControls() {
    struct {
        YUIBtnWnd* button;
        const char* key;
    } modes[] = {{&m_sequenceBtn, "Sequence"}, {&m_randomBtn, "Random"}, {&m_bySongBtn, "BySong"}};
    for (const auto& m : modes) {
        const std::string key = m.key;
        if (!panels::CreateButton(*m.button, kPreferSection, key + "_Btn", key + "_Btn", Handle(),
                                  &g_controlImage, kPreferSection, Faces(key, "1", "2", true),
                                  &OnControlEvent))
            return false;
    }
    struct {
        YUIRegionWnd* region;
        YUISliderWnd* slider;
        YUIBtnWnd* button;
        const char* key;
        panels::SliderSetup setup;
        float initial;
    } groups[] = {{&m_byTimeRgn,
                   &m_byTimeSlider,
                   &m_byTimeBtn,
                   "ByTime",
                   {1, 600, 0, 1, 35, 10},
                   float(g_byTimeSeconds)},
                  {&m_byMuteRgn,
                   &m_byMuteSlider,
                   &m_byMuteBtn,
                   "ByMute",
                   {100, 1000, 0, 50, 30, 10},
                   float(g_byVolumeLevel)}};
    for (const auto& g : groups) {
        const std::string key = g.key;
        if (!panels::CreateRegion(*g.region, kPreferSection, key + "_Rgn", key, Handle()))
            return false;
        if (!panels::CreateSlider(*g.slider, kPreferSection, key + "_Slider", key,
                                  g.region->Handle(), g.setup, &OnControlEvent))
            return false;
        if (g.slider == &m_byTimeSlider) g.slider->SetTextMode(1);
        g.slider->SetPos(g.initial, true, true);
        panels::SetSliderPieces(*g.slider);
        if (!panels::CreateButton(*g.button, kPreferSection, key + "_Btn", key + "_Btn",
                                  g.region->Handle(), &g_controlImage, kPreferSection,
                                  Faces(key, "1", "2", false), &OnControlEvent))
            return false;
    }
    return true;
}

bool UIPreferFrame::CreateControls() {
    if (!CreateFftGroup() || !CreateModeGroup() || !CreateScreenGroup() ||
        !CreateTransitionGroup() || !CreateAutoPresetControls())
        return false;
    // Must follow CreateScreenGroup, because it reads the row that BuildResolutionList selected.
    ApplyResolution(0);
    panels::AddTip(m_leftScroll, kPreferOpenTip);
    panels::AddTip(m_previewBtn, "Preview Mode\n(Alt + I)");
    panels::AddTip(m_voutBtn, "Video Out Mode\n(Alt + O)");
    panels::AddTip(m_bothBtn, "Both Mode\n(Alt + B)");
    panels::AddTip(m_sequenceBtn, "Sequence Auto Preset Mode\n(Ctrl + F2)");
    panels::AddTip(m_randomBtn, "Random Auto Preset Mode\n(Ctrl + F2)");
    panels::AddTip(m_bySongBtn, "By Song Preset Mode\n(Ctrl + F2)");
    panels::AddTip(m_fftSlider, "FFT Resolutions\nShortcut (F5,F6,F7,F8)");
    panels::AddTip(m_byTimeBtn, "Preset Change by Time\n(SHIFT + F3)");
    panels::AddTip(m_byMuteBtn, "Preset Change by Volume\n(SHIFT + F4)");
    panels::AddTip(m_byTimeSlider, "Set Time value\n(CTRL + B + →←)");
    panels::AddTip(m_byMuteSlider, "Set Volume value\n(CTRL + B + ↑↓)");
    panels::AddTip(m_transitionSlider, "Set Transition Delay\n(Ctrl + D + ↑↓→←)");
    m_savedAutoPresetMode = g_autoPresetMode;
    m_queRgn.Enable(false);
    return true;
}

// Shared by all the controls, so it has no panel pointer of its own and climbs from the sender
// through its parents until it meets a UIPreferFrame. Events are told apart by the address of
// their id. The result is 1 in every case, even if no panel is found.
int32_t UIPreferFrame::OnControlEvent(void* args, const YUIEventId* event) {
    YUIWnd* sender = static_cast<YUIEventArgs*>(args)->sender;
    UIPreferFrame* panel = nullptr;
    for (YUIWnd* w = sender; w != nullptr && panel == nullptr; w = w->YUIParent())
        panel = dynamic_cast<UIPreferFrame*>(w);
    if (panel == nullptr) return 1;
    if (event == &YUIEVT_SLIDERRELEASE || event == &YUIEVT_SLIDERWHEEL ||
        event == &YUIEVT_SLIDERDRAG) {
        if (event == &YUIEVT_SLIDERRELEASE) panel->CloseDropDowns(0);
        // The cast to the slider argument type holds only for the three slider events tested
        // above; the other branches use nothing but the sender.
        panel->OnSlider(sender, event, static_cast<YUISliderEventArgs*>(args)->value);
    } else if (event == &YUIEVT_COMBODROPDOWN) {
        if (sender == &panel->m_resolutionCombo || sender == &panel->m_fpsCombo) {
            // Closes the other list and leaves the one being opened: -1 closes only the frame rate
            // list, 1 closes only the resolution list.
            panel->CloseDropDowns(sender == &panel->m_resolutionCombo ? -1 : 1);
            sender->OnHover(true);
        }
    } else if (event == &YUIEVT_COMBOSELCHANGE) {
        panel->CloseDropDowns(0);
        if (sender == &panel->m_resolutionCombo) panel->ApplyResolution(1);
        if (sender == &panel->m_fpsCombo)
            g_targetFps = panels::IntOfValue(panel->m_fpsCombo.GetValue());
    } else if (event == &YUIEVT_BTNDOWN) {
        panel->CloseDropDowns(0);
        panel->OnButton(sender);
    }
    return 1;
}

// The transition and FFT sliders take effect on every slider event, drags included. The time and
// volume sliders act only while their flag is set in m_autoPresetMode.
void UIPreferFrame::OnSlider(const YUIWnd* sender, const YUIEventId* event, float value) {
    if (sender == &m_transitionSlider) {
        // The value goes into the current preset and into the separate delay setting, which is
        // also what positions the slider when the panel is built.
        g_currentPreset.fTransitionTime = value;
        g_transitionDelay = value;
        ShowStatus(38);
    } else if (sender == &m_fftSlider) {
        SetFftSize(static_cast<int>(value));
    } else if (sender == &m_byTimeSlider) {
        // Dragging restarts nothing until the release.
        if (event != &YUIEVT_SLIDERDRAG && (m_autoPresetMode & kAutoByTime) != 0) {
            RestartByTimeTimer();
            ShowStatus(43);
        }
    } else if (sender == &m_byMuteSlider) {
        // With change by volume off, moving the slider leaves the trigger level untouched and
        // shows no status.
        if ((m_autoPresetMode & kAutoByVolume) != 0) {
            g_volumeTriggerPercent = value;
            ShowStatus(44);
        }
    }
}

// The three order buttons work as toggles: pressing Sequence while its flag is set turns automatic
// change off, otherwise it selects that order. ApplyOptions repeats the same tests for its actions
// 10, 11 and 14.
void UIPreferFrame::OnButton(const YUIWnd* sender) {
    if (sender == &m_leftScroll) {
        TogglePanel();
    } else if (sender == &m_sequenceBtn) {
        (m_autoPresetMode & kAutoSequence) ? SetAutoPresetOff() : SetAutoPresetSequence(0);
    } else if (sender == &m_randomBtn) {
        (m_autoPresetMode & kAutoRandom) ? SetAutoPresetOff() : SetAutoPresetRandom(0);
    } else if (sender == &m_bySongBtn) {
        (m_autoPresetMode & kAutoBySong) ? SetAutoPresetOff() : SetAutoPresetBySong(0);
    } else if (sender == &m_byTimeBtn) {
        ToggleChangeByTime();
    } else if (sender == &m_byMuteBtn) {
        ToggleChangeByVolume();
    } else if (sender == &m_previewBtn) {
        SetPreviewMode();
    } else if (sender == &m_voutBtn) {
        SetVideoOutMode();
    } else if (sender == &m_bothBtn) {
        SetBothMode();
    }
}

void UIPreferFrame::OnLButtonDown(ui::WParam flags, Point p) {
    CloseDropDowns(0);
    YUIWnd::OnLButtonDown(flags, p);
}

// The sign of the argument picks the list: 0 closes both, a positive value closes only the
// resolution list and a negative one only the frame rate list. A list that is not open is skipped.
int UIPreferFrame::CloseDropDowns(int which) {
    if (which >= 0 && m_resolutionCombo.IsOpen()) m_resolutionCombo.Popup().Close();
    if (which <= 0 && m_fpsCombo.IsOpen()) m_fpsCombo.Popup().Close();
    return 1;
}

void UIPreferFrame::PublishStatusValues() {
    PanelHost* host = GetPanelHost();
    auto* scene = host != nullptr ? host->Scene() : nullptr;
    if (scene == nullptr) return;
    // Reads the whole set, changes three fields and writes it back, so the other status values
    // survive.
    visual::StatusValues values = scene->GetStatusValues();
    values.fftSize = g_fftSize.load();
    values.changeTimeSeconds = m_byTimeSlider.Value();
    values.volumeTriggerPercent = g_volumeTriggerPercent.load();
    scene->SetStatusValues(values);
}

// Publishes first, so that the scene already holds the current numbers when the status code is
// shown. Without a scene the code is still shown.
void UIPreferFrame::ShowStatus(int code) {
    PublishStatusValues();
    panels::ShowStatus(code);
}

// Accepts either a slider position or a size: 33 becomes 1024, and 1024 stays as it is. The two
// ranges do not overlap, so no value is ambiguous. Returns 0 when the slider is disabled or the
// value matches neither table.
int UIPreferFrame::SetFftSize(int value) {
    if (!m_fftSlider.IsEnabled()) return 0;
    int size = value;
    for (int i = 0; i < 4; ++i)
        if (value == kFftPositions[i]) size = kFftSizes[i];
    if (FftPosition(size) < 0) return 0;  // no caller passes another value
    // Has to be worked out before g_fftSize is overwritten below; afterwards the comparison could
    // never show a change.
    const bool changed = size != g_fftSize.load();
    const double* table = AthTableFor(size);
    g_fftSize = size;
    g_athTable = table;
    // One restart for each new size: a drag that stays on a tick does not restart again.
    if (changed && g_engineThread != nullptr && g_engineThread->HasThread()) {
        // The pause lasts until the end of this block, so it covers the restart and is over before
        // the status is shown.
        EnginePause pause;
        g_engineThread->RestartWithFftSize(size, table);
    }
    ShowStatus(49);
    return 1;
}

// Returns 0 when the button is disabled, there is no host or there are fewer than two adapters. If
// preview is already current it returns 1 and does nothing.
int UIPreferFrame::SetPreviewMode() {
    PanelHost* host = GetPanelHost();
    if (!m_previewBtn.IsEnabled() || host == nullptr || host->AdapterCount() < 2) return 0;
    if (m_outputIndex == 0) return 1;
    // Value 5 takes the default branch, which lights the preview button and sets m_outputIndex
    // back to 0.
    ShowOutputButtons(5);
    if (auto* scene = host->Scene()) {
        // The way out depends on the mode the scene is still in, so each mode has its own leave
        // call; any other mode needs none.
        switch (scene->displayMode.load()) {
            case 6:
                host->LeaveVideoOutMode();
                break;
            case 7:
                host->LeaveBothMode();
                break;
            case 8:
                host->LeaveFullScreen(1);
                break;
            default:
                break;
        }
    }
    m_quePic.ShowImage(0, true);
    return 1;
}

int UIPreferFrame::SetVideoOutMode() {
    PanelHost* host = GetPanelHost();
    if (!m_voutBtn.IsEnabled() || host == nullptr || host->AdapterCount() < 2) return 0;
    if (m_outputIndex == 1) return 1;
    // m_outputIndex moves to 1 only if the host really entered the mode. On failure the host is
    // sent back to preview and the index keeps its value, so a later request tries again.
    // SetBothMode follows the same pattern with index 2.
    if (host->EnterVideoOutMode(1))
        m_outputIndex = 1;
    else
        host->EnterPreviewMode();
    m_quePic.ShowImage(0, true);
    return 1;
}

int UIPreferFrame::SetBothMode() {
    PanelHost* host = GetPanelHost();
    if (!m_bothBtn.IsEnabled() || host == nullptr || host->AdapterCount() < 2) return 0;
    if (m_outputIndex == 2) return 1;
    if (host->EnterBothMode(1))
        m_outputIndex = 2;
    else
        host->EnterPreviewMode();
    m_quePic.ShowImage(0, true);
    return 1;
}

// Both outputs are zeroed before the kind of value is checked, so a caller that ignores the
// result, as ApplyResolution does, sees 0 by 0 when nothing usable is selected.
bool UIPreferFrame::ChosenResolution(int* width, int* height) const {
    const YValue& v = m_resolutionCombo.GetValue();
    *width = *height = 0;
    if (v.GetKind() != YV_PAIR) return false;
    std::tie(*width, *height) = v.AsPair();
    return true;
}

// Stores the selected row and asks the enumerator for the matching mode. The row is stored even if
// no mode can then be selected. The argument is unnamed and has no effect, so calls with 0 and 1
// behave alike.
int UIPreferFrame::ApplyResolution(int) {
    g_screenResolution = m_resolutionCombo.CurrentIndex();
    int width = 0, height = 0;
    ChosenResolution(&width, &height);
    PanelHost* host = GetPanelHost();
    YDXEnum* modes = host != nullptr ? host->DisplayEnum() : nullptr;
    // Sizes of zero or less stop here, before the casts to unsigned below would turn a negative
    // number into a huge one.
    if (modes == nullptr || width <= 0 || height <= 0) return 0;
    YDXModeRecord wanted;
    wanted.width = static_cast<uint32_t>(width);
    wanted.height = static_cast<uint32_t>(height);
    wanted.format = vtn::gfx::Format::X8R8G8B8;
    // The modes are enumerated with the 16-bit depth buffer every view uses.
    wanted.depthFormat = vtn::gfx::Format::D16;
    return modes->SelectMode(wanted) ? 1 : 0;
}

// Makes the output buttons and the full screen button match a display mode. It does not switch the
// mode itself, and it does nothing until the window exists.
void UIPreferFrame::ShowOutputButtons(int displayMode) {
    if (!IsCreated()) return;
    PanelHost* host = GetPanelHost();
    UIControlFrame* control = host != nullptr ? host->ControlFrame() : nullptr;
    auto fullScreen = [control](bool enable) {
        if (control == nullptr) return;
        YUIBtnWnd& button = control->button(UIControlFrame::kFullScreen);
        button.Enable(enable);
        if (enable) panels::ShowFace(button, 0);
    };
    switch (displayMode) {
        case 6:
        case 7: {
            YUIBtnWnd& on = displayMode == 6 ? m_voutBtn : m_bothBtn;
            YUIBtnWnd& off = displayMode == 6 ? m_bothBtn : m_voutBtn;
            panels::ShowFace(m_previewBtn, 0);
            on.Enable(true);
            // In modes 6 and 7 the button of the other mode is disabled. SetVideoOutMode and
            // SetBothMode check that state first, so going from one to the other leads through
            // preview, which enables both again.
            off.Enable(false);
            fullScreen(false);
            panels::ShowFace(on, 1);
            break;
        }
        default:
            // With a single adapter the output buttons and m_outputIndex are left alone, and only
            // the full screen button is enabled.
            if (host != nullptr && host->AdapterCount() > 1) {
                panels::ShowFace(m_previewBtn, 1);
                for (YUIBtnWnd* b : {&m_voutBtn, &m_bothBtn}) {
                    b->Enable(true);
                    panels::ShowFace(*b, 0);
                }
                m_outputIndex = 0;
            }
            fullScreen(true);
            break;
    }
}

// Opens or closes the panel in one blocking call. The current state is read from the window
// position: a left edge equal to the skin width means closed.
int UIPreferFrame::TogglePanel() {
    const int w = ComposedImage().Width();
    const dib::Rect r = panels::RectInParent(*this);
    PanelHost* host = GetPanelHost();
    auto* scene = host != nullptr ? host->Scene() : nullptr;
    if (r.left == w) {
        if (scene != nullptr) scene->controlPanelState |= kOpenPrefer;
        m_slideOffset = 0;
        m_slideOpening = 1;
        // The full shape must be back before the slide starts, since the closed panel is cut down
        // to the scroll button's region. When closing, the cut comes after the slide for the same
        // reason.
        RestoreSavedRegion();
        while (!SlideStep(300, w, kTop)) {
        }
        m_leftScroll.SetIndex(1, YUIButtonBase::kNormal, false);
        panels::AddTip(m_leftScroll, kPreferCloseTip);
    } else {
        // XOR flips the bit, so clearing it relies on the opening branch having set it.
        if (scene != nullptr) scene->controlPanelState ^= kOpenPrefer;
        m_slideOffset = kOpenOffset;
        m_slideOpening = 0;
        while (!SlideStep(300, w, kTop)) {
        }
        CopyWindowRegion(&m_leftScroll);
        m_leftScroll.SetIndex(0, YUIButtonBase::kNormal, false);
        panels::AddTip(m_leftScroll, kPreferOpenTip);
        if (host != nullptr && host->AddonFrame() != nullptr) host->AddonFrame()->Attach(0);
    }
    Redraw();
    return 1;
}

// Moves the panel one step towards its target and returns true on arrival. The step is clamped at
// the target in either direction, so a distance of 700 with step 300 passes 300, 600 and 700. The
// step must be positive, or the loops in TogglePanel would not end.
bool UIPreferFrame::SlideStep(int step, int base, int y) {
    const int target = m_slideOpening ? kOpenOffset : 0;
    if (m_slideOffset > target)
        m_slideOffset = std::max(target, m_slideOffset - step);
    else
        m_slideOffset = std::min(target, m_slideOffset + step);
    // The move suppresses repainting, which is why TogglePanel redraws once after the slide.
    ui::SetWindowPos(Handle(), nullptr, base + m_slideOffset, y, 0, 0,
                     ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOREDRAW | ui::SWP_SHOWWINDOW);
    if (m_slideOffset != target) return false;
    // The main region is rebuilt once, at the final position, and not on every step.
    if (PanelHost* host = GetPanelHost()) host->RebuildMainRegion();
    return true;
}

// Moves the slider to the new preset's transition time, then starts the crossfade if the scene
// still has a previous shape to fade from. Both arguments are ignored.
int UIPreferFrame::OnPresetApplied(const int*, void*) {
    m_transitionSlider.SetPos(g_currentPreset.fTransitionTime, false, true);
    PanelHost* host = GetPanelHost();
    auto* scene = host != nullptr ? host->Scene() : nullptr;
    if (scene != nullptr && scene->previousShapes[0] != nullptr) {
        // The crossfade starts once the panels are refreshed.
        scene->transitionStartMs = g_appClock.GetElapsedMs();
        // Set after the start time, so the transition is not marked active with an old time.
        scene->transitionActive = 1;
    }
    return 1;
}

void UIPreferFrame::StepTransition(bool up) {
    const float v = up ? m_transitionSlider.StepUp() : m_transitionSlider.StepDown();
    g_currentPreset.fTransitionTime = v;
    g_transitionDelay = v;
    ShowStatus(38);
}

// Runs a numbered action through the same setters the controls use. It returns 0 only when a time
// or volume step finds its slider disabled. Unlisted numbers, such as 8, do nothing and return 1.
int UIPreferFrame::ApplyOptions(int action) {
    panels::ClearStatusNumber();
    switch (action) {
        case 1:
        case 2:
        case 3:
        case 4: {
            // Actions 1 to 4 index the position table: action 3 gives position 66, which
            // SetFftSize turns into 2048.
            const int position = kFftPositions[action - 1];
            m_fftSlider.SetPos(float(position), false, true);
            SetFftSize(position);
            break;
        }
        case 5:
            SetPreviewMode();
            break;
        case 6:
            SetVideoOutMode();
            break;
        case 7:
            SetBothMode();
            break;
        case 9:
            SetAutoPresetOff();
            break;
        case 10:
            (m_autoPresetMode & kAutoSequence) ? SetAutoPresetOff() : SetAutoPresetSequence(0);
            break;
        case 11:
            (m_autoPresetMode & kAutoRandom) ? SetAutoPresetOff() : SetAutoPresetRandom(0);
            break;
        case 12:
        case 13:
            StepTransition(action == 12);
            break;
        case 14:
            (m_autoPresetMode & kAutoBySong) ? SetAutoPresetOff() : SetAutoPresetBySong(0);
            break;
        case 15:
        case 16:
            if (!m_byTimeSlider.IsEnabled()) return 0;
            action == 15 ? m_byTimeSlider.StepUp() : m_byTimeSlider.StepDown();
            RestartByTimeTimer();
            ShowStatus(43);
            break;
        case 17:
        case 18: {
            if (!m_byMuteSlider.IsEnabled()) return 0;
            const float v = action == 17 ? m_byMuteSlider.StepUp() : m_byMuteSlider.StepDown();
            // The threshold acts only while change by volume is on.
            if ((m_autoPresetMode & kAutoByVolume) != 0) g_volumeTriggerPercent = v;
            ShowStatus(44);
            break;
        }
        // Steps through the orders in a ring: sequence, random, by song, off, then sequence again.
        case 19:
            if (m_autoPresetMode & kAutoSequence)
                SetAutoPresetRandom(0);
            else if (m_autoPresetMode & kAutoRandom)
                SetAutoPresetBySong(0);
            else if (m_autoPresetMode & kAutoBySong)
                SetAutoPresetOff();
            else
                SetAutoPresetSequence(0);
            break;
        default:
            break;
    }
    return 1;
}
