/*
 * Builds the voice screen's frame of picture buttons and carries out their presses. OnControlEvent
 * finds the pressed button and OnPress hands it to one method. StartStop switches between live
 * drawing and a still picture: FreezePicture reads the view into g_captureImage, which Capture
 * saves and PrintPicture prints. m_running tells which of the two is on; g_voiceStarted tells
 * whether a first start was made, and saving, printing and changing the input or mode do nothing
 * before it. Code that changes the preset or reads the back buffer holds an EnginePause, because
 * the engine's worker runs alongside.
 */
#include "app/VoiceFrame.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "audio/AnalysisEngine.h"
#include "audio/Mixer.h"
#include "audio/ModuleDiscovery.h"
#include "foundation/dialogs/YFileDialog.h"
#include "panels/PanelSkin.h"
#include "panels/ProgramCursor.h"
#include "platform/sys/Event.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "platform/ui/ToolTip.h"
#include "visual/Overlays.h"

using namespace vtn;
using ui::LResult;

namespace {
constexpr int kCaptureNoticeStatus = 53;
// Long enough to read a source's name.
constexpr unsigned kInputStatusMs = 3000;

// The keys are looked up in the "Main" section: layoutKey in g_layoutConfig for the place in the
// window, normal and hover in g_controlImageConfig for the parts of the shared button image.
struct VoiceButtonSpec {
    const char* name;
    const char* layoutKey;
    const char* normal;
    const char* hover;
    // True for buttons that keep showing one of two states; ShowNormal may be given index 1 for
    // these only.
    bool twoNormals;
    const char* tip;
};
// Row b describes m_buttons[b], and OnControlEvent casts the same b to Button, so the rows must
// stay in the order of that enum.
const VoiceButtonSpec kVoiceButtons[UIMainFrame::kButtonCount] = {
    {"Title_Btn", "Voice_Title_Btn", "Voice_Title_Inact", "Voice_Title_Act", false, ""},
    {"Help_Btn", "Voice_Help_Btn", "Voice_Help_Inact", "Voice_Help_Act", false, "Help(F1)"},
    {"Min_Btn", "Voice_Min_Btn", "Voice_Min_Inact", "Voice_Min_Act", false, "Minimize"},
    {"Exit_Btn", "Voice_Exit_Btn", "Voice_Exit_Inact", "Voice_Exit_Act", false, "Close(Alt+F4)"},
    {"InputChange_Btn", "Voice_InputChange_Btn", "Voice_InputChange_Inact", "Voice_InputChange_Act",
     true, "Input Change(Z)"},
    {"ModeChange_Btn", "Voice_ModeChange_Btn", "Voice_ModeChange_Inact", "Voice_ModeChange_Act",
     true, "Mode Change(X)"},
    {"StartStop_Btn", "Voice_StartStop_Btn", "Voice_StartStop_Inact", "Voice_StartStop_Act", true,
     "Start / Stop(Space)"},
    {"Save_Btn", "Voice_Save_Btn", "Voice_Save_Inact", "Voice_Save_Act", false, "Save(Enter)"},
    {"Print_Btn", "Voice_Print_Btn", "Voice_Print_Inact", "Voice_Print_Act", false, "Print(P)"},
    {"Max_Btn", "Voice_Max_Btn", "Voice_Max_Inact", "Voice_Max_Act", false,
     "Full Screen(Alt+Enter)"},
};

void Message(const std::string& text) {
    ui::MessageBox(nullptr, text, "", ui::MB_OK);
}
}  // namespace

// ------------------------------------------------------------------------------- UIMainFrame

std::string UIMainFrame::s_saveWithoutDialog;

UIMainFrame::UIMainFrame() {
    // The picture is global and could outlive an earlier frame. Without one, Capture and
    // PrintPicture have nothing to work on until FreezePicture succeeds.
    g_captureImage.reset();
}

UIMainFrame::~UIMainFrame() {
    // Done in the destructor's body, while the m_buttons members still exist.
    Destroy();
}

bool UIMainFrame::Create(ui::WindowHandle parent) {
    return CreateControl("UIMainFrame Class", "UIMainFrame", ui::WS_CHILD | ui::WS_VISIBLE, {},
                         parent, 0);
}

// Returns -1 as soon as a button or the background picture cannot be made, and 0 once the frame is
// complete.
LResult UIMainFrame::OnCreate() {
    if (YUIWnd::OnCreate() == -1) return -1;
    const ui::Cursor hand = panels::ProgramCursor(panels::kCursorHand);
    for (int b = 0; b < kButtonCount; ++b) {
        const VoiceButtonSpec& s = kVoiceButtons[b];
        YUIBtnWnd& button = m_buttons[b];
        const ui::Rect rect = panels::ProfileRect(g_layoutConfig, "Main", s.layoutKey);
        if (!button.Create(s.name, ui::WS_CHILD | ui::WS_VISIBLE, rect, Handle(), 0)) return -1;
        const ui::Rect normal = panels::ProfileRect(g_controlImageConfig, "Main", s.normal);
        const ui::Rect hover = panels::ProfileRect(g_controlImageConfig, "Main", s.hover);
        // The buttons share one image by pointer and differ only in the rectangles they take from
        // it, so g_buttonImage has to outlive them.
        button.m_skinImage = &g_buttonImage;
        button.SetStateRect(YUIButtonBase::kNormal, normal.left, normal.top, normal.right,
                            normal.bottom, -1);
        button.SetStateRect(YUIButtonBase::kHover, hover.left, hover.top, hover.right, hover.bottom,
                            -1);
        // Index 1 shows the active look while the mouse is away.
        if (s.twoNormals)
            button.SetStateRect(YUIButtonBase::kNormal, hover.left, hover.top, hover.right,
                                hover.bottom, -1);
        button.ShowState(YUIButtonBase::kNormal, button.Index(), false);
        button.SetEventHandler(&UIMainFrame::OnControlEvent);
        button.SetHoverCursor(hand);
        if (*s.tip != '\0') ui::ToolTip::SetText(button.Handle(), s.tip);
    }
    auto back = g_pMainWnd != nullptr
                    ? panels::ReadPackEntry(g_pMainWnd->m_skinPack, "VoiceUI-back.bmp")
                    : nullptr;
    // A missing main window, a missing pack entry and an unreadable picture all end here and fail
    // the creation.
    if (!back || !LoadImageFromMemory(back->data(), back->size())) return -1;
    if (auto region = ComposedImage().CreateRegion(panels::kColourKey, 0)) {
        ui::SetWindowRegion(Handle(), *region, false);
        SaveWindowRegion();
    }
    // Dragging the frame's background moves the whole main window.
    SetDragMode(kYUIDragTopLevel);
    return 0;
}

// Being static, the handler has no frame of its own and reaches it through g_pMainWnd. Events are
// told apart by the address of their id object, not by a value.
int32_t UIMainFrame::OnControlEvent(void* args, const YUIEventId* event) {
    if (g_pMainWnd == nullptr) return 1;
    // Any press on a control closes the preference panel's open list, before its action.
    if (event == &YUIEVT_LBUTTONDOWN) g_pMainWnd->CloseDropDowns();
    if (event != &YUIEVT_BTNDOWN) return 1;
    UIMainFrame& frame = g_pMainWnd->m_mainFrame;
    // The cast comes after the event check, so args is read as point arguments for a button press
    // only.
    const YUIWnd* sender = static_cast<YUIPointEventArgs*>(args)->sender;
    for (int b = 0; b < kButtonCount; ++b)
        if (sender == &frame.m_buttons[b]) frame.OnPress(static_cast<Button>(b));
    return 1;
}

// A press on the bare background does not pass through a button, so the lists are closed here too
// before the base class handles the press.
void UIMainFrame::OnLButtonDown(ui::WParam flags, Point p) {
    if (g_pMainWnd != nullptr) g_pMainWnd->CloseDropDowns();
    YUIWnd::OnLButtonDown(flags, p);
}

void UIMainFrame::ShowNormal(Button b, int index) {
    m_buttons[b].ShowState(YUIButtonBase::kNormal, index, false);
}

void UIMainFrame::OnPress(Button b) {
    // Ends the thread's drawing pass when OnPress is left. Being declared first, it is destroyed
    // last, after the chosen action has done all its drawing.
    struct PassEnd {
        ~PassEnd() { EndThreadDrawingPass(); }
    } passEnd;
    CVTN& main = *g_pMainWnd;
    switch (b) {
        case kTitle:
            // Mouse capture is given up before another program comes to the front; otherwise this
            // button could go on receiving the mouse.
            if (ui::GetCapture() == m_buttons[b].Handle()) ui::ReleaseCapture();
            // The web site is a setting; without one the link opens nothing.
            if (const std::string site = main.GetOption("WEBSITE"); !site.empty())
                ui::OpenWithDesktop(site);
            ShowNormal(b, m_buttons[b].Index());
            break;
        case kHelp:
            ToggleHelp();
            break;
        case kMin: {
            if (ui::GetCapture() == m_buttons[b].Handle()) ui::ReleaseCapture();
            ShowNormal(b, m_buttons[b].Index());
            // The position is stored while the window is still in its place, before it is
            // minimized.
            const ui::Rect r = ui::GetWindowRect(main.Handle());
            g_windowX = r.left;
            g_windowY = r.top;
            ui::ShowWindow(main.Handle(), ui::SW_MINIMIZE);
            break;
        }
        case kExit:
            // Posted, not called directly: the close is handled from the message queue, so the
            // window is not torn down while this button's handler is still running.
            ui::PostMessage(main.Handle(), ui::WM_CLOSE);
            break;
        case kInputChange:
            InputChange();
            break;
        case kModeChange:
            ModeChange();
            break;
        case kStartStop:
            StartStop();
            break;
        case kSave:
            SaveSound();
            break;
        case kPrint:
            Print();
            break;
        case kMax:
            main.ToggleFullScreen();
            break;
        default:
            break;
    }
}

// Flips m_running. Stopping freezes the picture and resets the statistics but makes no stop call
// on the audio input, so a later start has only the drawing to resume. The first start also sets
// up the audio and the voice background.
void UIMainFrame::StartStop() {
    CVTN& main = *g_pMainWnd;
    if (m_running == 1) {
        m_running = 0;
        FreezePicture();
        ShowFrozenPicture();
        ShowNormal(kStartStop, 1);
        if (g_engineThread != nullptr) g_engineThread->ResetVoiceStatistics();
        return;
    }
    m_running = 1;
    vtn::sys::TraceStep("Start pressed");
    // Entered by the first start only; a resume after a stop finds g_voiceStarted set and goes on
    // below the block.
    if (g_voiceStarted == 0) {
        main.m_helpShowing = 0;
        g_voiceStarted = 1;
        if (g_previewSurface != nullptr) ui::ShowWindow(g_previewSurface->Handle(), ui::SW_SHOW);
        // The devices are stopped before the input is initialized and started again. A missing
        // input counts as a failure here, while a missing output is simply passed over.
        if (g_currentAudioIn == nullptr || !g_currentAudioIn->stop()) {
            Message("Stoping of Audio IN is failed");
            return;
        }
        if (g_currentAudioOut != nullptr && !g_currentAudioOut->stop()) {
            Message("Stoping of Audio OUT is failed");
            return;
        }
        if (!g_currentAudioIn->init(nullptr)) {
            Message("Initializing of Audio IN is failed");
            return;
        }
        if (!g_currentAudioIn->start()) {
            Message("Staring of Audio IN is failed");
            return;
        }
        vtn::sys::TraceStep("capture started");
        // The engine draws the voice only once its background is in place.
        EnginePause pause;
        g_audioSourceState = kSourceMicIn;
        g_micSource.Select(1);
        if (main.m_pHtmlView) {
            main.m_pHtmlView.reset();
        } else {
            if (main.m_pHelpWnd != nullptr) ui::ShowWindow(main.m_pHelpWnd->Handle(), ui::SW_HIDE);
            m_helpShown = 0;
        }
        ApplyVoiceBackground();
        vtn::sys::TraceStep("voice background applied");
    }
    // Takes back the renderOnly = 1 that FreezePicture set.
    if (g_engineThread != nullptr) g_engineThread->renderOnly = 0;
    // The cache window exists here when a frozen picture is up, so the notice appears on a resume
    // and not on a plain first start.
    if (main.m_pCacheWnd != nullptr) {
        CloseFrozenPicture();
        ShowCaptureNotice();
    }
    ShowNormal(kStartStop, 0);
    vtn::sys::TraceStep("Start handled");
}

// Takes the second view when both displays are on, otherwise the first. On false there is no new
// picture: without a back buffer the old g_captureImage stays, after a failed read it is dropped.
bool UIMainFrame::FreezePicture() {
    const int view = g_scene.displayMode.load() == kModeBoth ? 1 : 0;
    gfx::Device* device = g_renderOutputs[view].GetDevice();
    std::shared_ptr<gfx::Surface> back;
    // Checked before anything is hidden, so a view that cannot be read leaves the preview and the
    // engine as they were. ReadViewPicture fetches the buffer again for itself.
    if (device == nullptr || !gfx::Succeeded(device->GetBackBuffer(&back)) || !back) {
        sys::DebugTrace("freeze: no back buffer of view %d\n", view);
        return false;
    }
    if (g_engineThread != nullptr) g_engineThread->renderOnly = 1;
    if (g_previewSurface != nullptr) ui::ShowWindow(g_previewSurface->Handle(), ui::SW_HIDE);
    // The wait has to stay between setting renderOnly and reading the buffer, so that the worker
    // can notice the flag first.
    sys::Sleep(100);
    auto image = ReadViewPicture(view);
    if (!image) {
        g_captureImage.reset();
        return false;
    }
    const int w = image->Width(), h = image->Height();
    // The inversion is applied to the copy, so the saved and printed pictures carry it as well.
    if (g_currentPreset.bInvertColor == 1) image->InvertRect({0, 0, w, h});
    g_captureImage = std::move(image);
    return true;
}

// Returns an image of the window's size, not the buffer's, with zero-filled margins where the
// buffer is smaller. Null means no device, buffer or image; a buffer that cannot be locked still
// gives an image, all zero.
std::unique_ptr<YDibDC> ReadViewPicture(int view) {
    gfx::Device* device = g_renderOutputs[view].GetDevice();
    std::shared_ptr<gfx::Surface> back;
    if (device == nullptr || !gfx::Succeeded(device->GetBackBuffer(&back)) || !back) return nullptr;
    auto image = std::make_unique<YDibDC>();
    const int w = static_cast<int>(g_scene.viewWindowWidth[view]);
    const int h = static_cast<int>(g_scene.viewWindowHeight[view]);
    if (!image->Create(w, h, 32)) return nullptr;
    image->Fill(0);
    // The worker draws into this buffer: it is read between two frames.
    EnginePause pause;
    const gfx::SurfaceDesc desc = back->GetDesc();
    gfx::LockedRect locked{};
    if (gfx::Succeeded(back->LockRect(&locked, nullptr, 0))) {
        const int bw = static_cast<int>(desc.width), bh = static_cast<int>(desc.height);
        // For an 800 x 600 window and a 1024 x 512 buffer, dx = -112 and dy = 44. The copy then
        // skips 112 source columns, takes 800 x 512 pixels and puts them at (0, 44).
        const int dx = (w - bw) / 2, dy = (h - bh) / 2;
        // Centre the buffer in the image, clipped to it.
        const int sx = dx < 0 ? -dx : 0, sy = dy < 0 ? -dy : 0;
        const int cw = std::min(bw - sx, w - std::max(dx, 0));
        const int ch = std::min(bh - sy, h - std::max(dy, 0));
        if (cw > 0 && ch > 0) {
            // Rows are pitch bytes apart, which may be more than width * 4, and a pixel takes 4
            // bytes.
            const auto* bits =
                static_cast<const uint8_t*>(locked.bits) + sy * locked.pitch + sx * 4;
            image->CopyPixelRows(std::max(dx, 0), std::max(dy, 0), bits, locked.pitch, cw, ch, 32);
        }
        back->UnlockRect();
    }
    return image;
}

void UIMainFrame::ShowFrozenPicture() {
    g_pMainWnd->ShowCachedPicture();
}

// Counterpart of FreezePicture, which hid the preview window.
void UIMainFrame::CloseFrozenPicture() {
    g_pMainWnd->CloseCachedPicture();
    if (g_previewSurface != nullptr) ui::ShowWindow(g_previewSurface->Handle(), ui::SW_SHOW);
}

void UIMainFrame::ShowCaptureNotice() {
    g_pMainWnd->PublishStatusValues();
    g_scene.statusCode = kCaptureNoticeStatus;
    ui::SetTimer(g_pMainWnd->Handle(), TIMER_REPAINT, 2000);
}

// Saves the picture, not sound. When stopped, the frozen picture is saved as it is; when running,
// the view is frozen for the save and then set going again.
void UIMainFrame::SaveSound() {
    if (g_voiceStarted == 0) return;
    g_pMainWnd->m_clickSound.Play();
    if (m_running == 0) {
        Capture();
        return;
    }
    // Must be 0 by the time StartStop is called below, so that it takes its start branch and
    // resumes. The audio setup is skipped there, as g_voiceStarted is already set.
    m_running = 0;
    FreezePicture();
    ShowFrozenPicture();
    ShowNormal(kStartStop, 1);
    Capture();
    StartStop();
}

std::string UIMainFrame::CaptureFileName(int year, int month, int day, int hour, int minute) {
    char name[64];
    // 5 March 2024, 14:07 gives 2403051407.bmp. There are no seconds, so two saves within one
    // minute are offered the same name.
    std::snprintf(name, sizeof(name), "%02d%02d%02d%02d%02d.bmp", year - 2000, month, day, hour,
                  minute);
    return name;
}

std::string UIMainFrame::CaptureFolder() {
    const std::string pictures = sys::PicturesFolder();
    if (pictures.empty()) return g_rootDir + "/Capture";
    // mkdir makes one level at a time, so the parent comes first. Its result is ignored because
    // the folders usually exist already.
    mkdir(pictures.c_str(), 0755);
    const std::string folder = pictures + "/Tintara";
    mkdir(folder.c_str(), 0755);
    return folder;
}

void UIMainFrame::Capture() {
    if (!g_captureImage) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    const std::string name = CaptureFileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                             local.tm_hour, local.tm_min);
    const std::string folder = CaptureFolder();
    std::string path;
    // When set, this is the whole path of the file: neither the dialog nor the name and folder
    // made above are used.
    if (!s_saveWithoutDialog.empty()) {
        path = s_saveWithoutDialog;
    } else {
        YFileDialog dialog(false, "bmp", name.c_str(), OFN_OVERWRITEPROMPT,
                           "32비트 비트맵(*.bmp)|*.bmp|", nullptr);
        dialog.m_ofn.initialDir = folder;
        if (dialog.DoModal() == ui::IDOK) path = dialog.GetPathName();
    }
    // A cancelled dialog leaves path empty. m_lastCaptureFile changes only after a successful
    // save, so it keeps naming the last file written.
    if (!path.empty() && g_captureImage->SaveBmpFile(path)) g_pMainWnd->m_lastCaptureFile = path;
    ShowNormal(kSave, 0);
}

void UIMainFrame::Print() {
    // Unlike saving, printing does not freeze a running view; it needs a picture that was stopped
    // beforehand.
    if (g_voiceStarted == 1 && m_running == 0) PrintPicture();
}

void UIMainFrame::PrintPicture() {
    std::string missing;
    // The order matters, since Print fills missing before it is tested. A failure that names
    // nothing missing passes without a message.
    if (g_captureImage && !g_captureImage->Print(2, true, &missing) && !missing.empty()) {
        // Said once a run: the next press would only say it again.
        static bool said = false;
        if (!said)
            ui::MessageBox(nullptr, "The picture cannot be printed: " + missing + ".", "Print",
                           ui::MB_ICONWARNING);
        said = true;
    }
    ShowNormal(kPrint, 0);
}

void UIMainFrame::InputChange() {
    if (g_voiceStarted == 0) return;
    const int next = m_inputIndex == 1 ? 0 : 1;
    CMixerSource& source = next == 0 ? g_micSource : g_waveSource;
    // Read before Select, because afterwards it could no longer tell whether this source was
    // already the recorded one. It decides between the "kept" and "changed" messages.
    const bool recorded = source.Recorded();
    if (source.Select(1) == 0) {
        // The face tells which input is recorded, so it stays as it is and the user is told.
        g_pMainWnd->SetStatusCode(visual::kInputNotChangedStatus);
        return;
    }
    // A desktop with nothing else to record switches the face only: the text says so.
    g_pMainWnd->m_recordedInput = source.selectedName();
    g_pMainWnd->SetStatusCodeFor(recorded ? visual::kInputKeptStatus : visual::kInputChangedStatus,
                                 kInputStatusMs);
    ShowNormal(kInputChange, next);
    // Updated only after a successful Select, so a failed change leaves the index, the face and
    // the next press's target alone.
    m_inputIndex = next;
}

void UIMainFrame::ModeChange() {
    if (g_voiceStarted == 0) return;
    // Flips between 0 and 1 for the button's face only; NextMode decides the display mode itself.
    m_modeIndex ^= 1;
    ShowNormal(kModeChange, m_modeIndex);
    g_pMainWnd->NextMode();
    if (g_voiceStatsOn.load() == 1) ApplyVoiceBackground();
}

void UIMainFrame::ToggleHelp() {
    CVTN& main = *g_pMainWnd;
    // The window that gives way to the help: the frozen picture if there is one, else the preview
    // once the voice has started, else none.
    ui::WindowHandle under = nullptr;
    if (main.m_pCacheWnd != nullptr)
        under = main.m_pCacheWnd->Handle();
    else if (g_previewSurface != nullptr && g_voiceStarted != 0)
        under = g_previewSurface->Handle();
    if (m_helpShown == 1) {
        // While the main window's own m_helpShowing is 1, the press does not close the help. The
        // first start in StartStop clears that flag.
        if (main.m_helpShowing == 1) return;
        m_helpShown = 0;
        if (main.m_pHelpWnd != nullptr) ui::ShowWindow(main.m_pHelpWnd->Handle(), ui::SW_HIDE);
        if (under != nullptr) ui::ShowWindow(under, ui::SW_SHOW);
        return;
    }
    m_helpShown = 1;
    if (under != nullptr) ui::ShowWindow(under, ui::SW_HIDE);
    if (main.m_pHelpWnd != nullptr) {
        ui::ShowWindow(main.m_pHelpWnd->Handle(), ui::SW_SHOW);
        main.m_pHelpWnd->Start();
    }
}

bool UIMainFrame::AddVoiceBackgroundImage() {
    // Read before the cache is touched, so a missing entry leaves the cached image in place.
    // Removing the old one then lets this be called repeatedly.
    auto block = panels::ReadPackEntry(g_pMainWnd->m_skinPack, kVoiceBackground);
    if (!block) return false;
    const std::string folder = g_textureCache.CurrentFolder();
    g_textureCache.Remove(folder, kVoiceBackground);
    return g_textureCache.AddFile(folder, kVoiceBackground, std::move(block), 74, 54);
}

// Makes the voice picture the scene's background. If the image cannot be added, the preset is left
// unchanged.
void UIMainFrame::ApplyVoiceBackground() {
    CVTN& main = *g_pMainWnd;
    EnginePause pause;
    if (!AddVoiceBackgroundImage()) return;
    // The box list is bounded: a full list keeps its last slot for the voice background.
    if (g_currentPreset.nBgBoxCnt < kPresetNameSlots) {
        g_currentPreset.aStrBgBox[g_currentPreset.nBgBoxCnt] = kVoiceBackground;
        ++g_currentPreset.nBgBoxCnt;
    } else {
        g_currentPreset.aStrBgBox[kPresetNameSlots - 1] = kVoiceBackground;
    }
    // The copy is taken after the box list has grown but before the background fields change, so
    // g_previousPreset keeps the earlier background. The cast limits this assignment to the
    // PresetRecord part.
    static_cast<PresetRecord&>(g_previousPreset) = g_currentPreset;
    g_previousPreset.CopyMembersFrom(g_currentPreset);
    g_previousAddonSettings = g_currentAddonSettings;
    g_currentPreset.nBgType = 1;
    g_currentPreset.nBgCnt = 1;
    g_currentPreset.nBgIndex = 0;
    g_currentPreset.aStrBg[0] = kVoiceBackground;
    g_currentPreset.nBgBoxIndex = 0;
    // Comes after the preset fields are set, and before the upload below, which asks the cache for
    // each view's texture.
    main.ReloadSceneTextures();
    // Up to the renderer now, while the capture fills its first window, not in the first frame.
    for (int v = 0; v < std::clamp(g_outputCount.load(), 0, 2); ++v)
        if (gfx::Device* device = g_renderOutputs[v].GetDevice())
            if (YDXTexture* texture = g_textureCache.GetViewTexture(kVoiceBackground, v))
                device->Upload(texture->Get());
}

// Leaves a plain black background: an index of -1 selects no entry. It does not bring back
// g_previousPreset, and the box list keeps its voice entry.
void UIMainFrame::ClearVoiceBackground() {
    EnginePause pause;
    g_currentPreset.nBgType = 0;
    g_currentPreset.nBgIndex = -1;
    g_currentPreset.nBgBoxIndex = -1;
    g_currentPreset.nColorIndex = -1;
    g_currentPreset.nBgRed = g_currentPreset.nBgGreen = g_currentPreset.nBgBlue = 0;
    g_pMainWnd->ReloadSceneTextures();
}
