/*
 * Turns window messages, timers and keys into calls on the frame, the panels and the scene, and
 * answers the host interfaces from the global preset and output state. Each message is offered to
 * the shortcut keys first, and only what they leave reaches the switch in WindowProc. Status
 * notices run through the scene: the values are published, the code is set, and a timer later
 * clears the code. Work that reloads textures parks the engine for its whole length.
 */
#include "app/MainWindow.h"

#include <unistd.h>

#include "app/ShellGlobals.h"
#include "app/SingleInstance.h"
#include "audio/AnalysisEngine.h"
#include "audio/MidiInput.h"
#include "platform/power/Power.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Shell.h"
#include "platform/ui/ToolTip.h"

using namespace vtn;
using ui::LResult;

CVTN g_mainWnd;
// The address is in place before the constructor has run, so a non-null pointer does not prove
// that the window has been created.
CVTN* g_pMainWnd = &g_mainWnd;
CRenderSurface* g_previewSurface = nullptr;

CVTN::CVTN() {
    g_pMainWnd = this;
    SetPanelHost(this);
    g_voiceStatsOn = 1;
    g_voiceStarted = 0;
}

// Both hooks are cleared before the window is destroyed, so neither leads back to this object
// while it goes.
CVTN::~CVTN() {
    app::SetMessageSender(nullptr);
    SetPanelHost(nullptr);
    Destroy();
}

LResult CVTN::WindowProc(uint32_t message, ui::WParam w, ui::LParam l) {
    // Whatever a message drew on this thread is finished before the worker draws again.
    struct PassEnd {
        // Runs on every return below, the early one for a consumed shortcut included, because
        // passEnd is declared ahead of them all.
        ~PassEnd() { EndThreadDrawingPass(); }
    } passEnd;
    if (HandleShortcutKeys(message) == 0) return 0;
    switch (message) {
        case ui::WM_CREATE:
            return OnCreate();
        case ui::WM_CLOSE:
            OnClose();
            return 0;
        case ui::WM_TIMER:
            OnTimer(w);
            return 0;
        case WM_PRESET_APPLIED:
            // The sequencer tells the panels directly; the preset is live already.
            return 0;
        case tolva::WM_AUDIOOUT_END:
            // The output engine's end of a song belongs to the player panel.
            if (m_pPlayerFrame != nullptr) m_pPlayerFrame->OnPlayEnd(static_cast<unsigned>(w));
            return 0;
        case WM_SECOND_INSTANCE:
            return OnOpenFromSecondInstance(reinterpret_cast<SecondInstanceText*>(w));
        case ui::WM_DROPFILES:
            if (w != 0) OnDropFiles(*reinterpret_cast<const ui::DroppedFiles*>(w));
            return 0;
        case ui::WM_CONTEXTMENU:
            ShowContextMenu(ui::PointFromLParam(l));
            return 0;
        case ui::WM_COMMAND:
            return OnCommand(static_cast<unsigned>(w)) ? 0 : DefWindowProc(message, w, l);
        case ui::WM_SETFOCUS:
            ui::ShowCursor(true);
            return 0;
        case ui::WM_KILLFOCUS:
            ui::ShowCursor(false);
            return 0;
        case ui::WM_SETCURSOR:
            ui::SetCursor(ui::Cursor::Stock(ui::StockCursor::Arrow));
            return DefWindowProc(message, w, l);
        // Answering 1 reports the background as erased, so the default handler does not fill it.
        case ui::WM_ERASEBKGND:
            return 1;
        case ui::WM_PAINT:
            return 0;
        default:
            return DefWindowProc(message, w, l);
    }
}

// ---------------------------------------------------------------------------- timers and keys

void CVTN::OnTimer(uintptr_t id) {
    // Timers repeat until killed, so the one-shot ones below kill themselves when they fire. The
    // recovery case leaves its timer alone and acts only while the device is marked lost.
    switch (id) {
        case TIMER_DISPLAY_RECOVERY:
            if (g_scene.deviceLost.load() == 1) RecoverDisplayMode();
            break;
        case TIMER_REPAINT:
            g_scene.statusCode = 0;
            ui::KillTimer(Handle(), TIMER_REPAINT);
            ui::InvalidateRect(Handle(), nullptr, true);
            ui::UpdateWindow(Handle());
            break;
        case TIMER_STATUS_TEXT:
            g_scene.statusCode = 0;
            ui::KillTimer(Handle(), TIMER_STATUS_TEXT);
            break;
        case TIMER_QUIT_TIME:
            // Killed before the power-off, since the settings save in it lets the windows answer
            // messages and a timer still running could fire a second time.
            ui::KillTimer(Handle(), TIMER_QUIT_TIME);
            PowerOffNow();
            break;
        case TIMER_UPDATER:
            ui::KillTimer(Handle(), TIMER_UPDATER);
            StartUpdater();
            break;
        default:
            break;
    }
}

// Saves with ending false, so the player goes on measuring: the request may be refused, and then
// the program simply carries on. The answer tells only whether the power-off was accepted; a
// failed save does not stop it.
bool CVTN::PowerOffNow() {
    // Every setting changed since start would be lost otherwise.
    // Nobody may be there to answer a message box: a failed save goes to the trace.
    for (const std::string& file : SaveSettings(false))
        sys::DebugTrace("settings not saved: %s\n", file.c_str());
    const bool ok = power::PowerOff();
    if (!ok) sys::DebugTrace("power-off refused: %s\n", power::LastError().c_str());
    return ok;
}

void CVTN::StartUpdater() {
    const std::string updater = m_programFolder + "/VTNUpdate";
    // The updater is optional: one that is absent or not executable is passed over silently, and
    // only a failed start is traced.
    if (access(updater.c_str(), X_OK) != 0) return;
    if (!ui::StartProgram(updater, {"-p"}))
        sys::DebugTrace("the updater %s could not be started\n", updater.c_str());
}

// Answers 0 when the key is used up and 1 when the message should go on. The menu key is tried
// first, and neither path acts until the start sequence has finished.
int CVTN::HandleShortcutKeys(uint32_t message) {
    if (g_appStarted == 1 && OpenContextMenuByKey(message)) return 0;
    return app::FilterShortcutKeys(*this, message, g_appStarted == 1, g_scene.displayMode.load());
}

// Switching off also resets the engine's statistics, so values gathered earlier do not carry over
// to the next time the display is switched on. The engine thread may be absent, hence the test.
void CVTN::ToggleVoiceInfo() {
    if (g_voiceStatsOn.load() == 1) {
        m_mainFrame.ClearVoiceBackground();
        g_voiceStatsOn = 0;
        if (g_engineThread != nullptr) g_engineThread->ResetVoiceStatistics();
    } else {
        m_mainFrame.ApplyVoiceBackground();
        g_voiceStatsOn = 1;
    }
}

void CVTN::InputChange() {
    m_mainFrame.InputChange();
}

void CVTN::NextMode() {
    // Without the preset panel the sequencer steps its own play order.
    if (m_setFrame.IsCreated())
        m_setFrame.NextPreset();
    else
        ThePresetSequencer().PlayNext();
}

// Only full screen (8) and preview (5) respond; in the video-out (6) and both (7) modes the key
// does nothing. When full screen cannot be entered, the preview is set up again so that a view
// remains.
void CVTN::ToggleFullScreen() {
    const int mode = g_scene.displayMode.load();
    if (mode == kModeFullScreen) {
        LeaveFullScreen(1);
    } else if (mode == kModePreview) {
        if (!EnterFullScreen(1, 1)) EnterPreviewMode();
    }
}

void CVTN::SaveSound() {
    m_mainFrame.SaveSound();
}

void CVTN::StartStop() {
    m_mainFrame.StartStop();
}

void CVTN::Print() {
    m_mainFrame.Print();
}

void CVTN::ToggleHelp() {
    m_mainFrame.ToggleHelp();
}

// Shows the last captured picture over the picture area, replacing any such window already open.
// Without a capture the window still opens, with no page. This object owns it through m_pCacheWnd
// until CloseCachedPicture deletes it.
void CVTN::ShowCachedPicture() {
    CloseCachedPicture();
    auto* wnd = new YUIIntroWnd();
    const ui::Rect rect = panels::ProfileRect(g_layoutConfig, "Main", "RenderSurface");
    // The member is set only after a successful creation, so a failure leaves it null and the new
    // window is deleted here.
    if (!wnd->Create("CacheWnd", ui::WS_CHILD | ui::WS_VISIBLE, rect, m_mainFrame.Handle(), 0)) {
        delete wnd;
        return;
    }
    m_pCacheWnd = wnd;
    if (g_captureImage) {
        // The window owns its pages; the capture stays for Save and Print.
        auto page = std::make_unique<YDibDC>();
        if (page->CreateFrom(g_captureImage.get(),
                             {0, 0, g_captureImage->Width(), g_captureImage->Height()}))
            wnd->AddPage(std::move(page));
    }
    ui::ShowWindow(wnd->Handle(), ui::SW_SHOW);
    wnd->Start();
    ui::UpdateWindow(wnd->Handle());
}

// Harmless when no window is open, as deleting null does nothing; clearing the pointer keeps a
// second call from deleting twice.
void CVTN::CloseCachedPicture() {
    delete m_pCacheWnd;
    m_pCacheWnd = nullptr;
}

// ------------------------------------------------------------------------------------ hosts

bool CVTN::RangeHandlesActive() const {
    return g_multiShapeImages == 1;
}
float CVTN::RespFreqMin() const {
    return g_currentPreset.fRespFreqMin;
}
float CVTN::RespFreqMax() const {
    return g_currentPreset.fRespFreqMax;
}
// Writes straight into the live preset. The value is not limited or compared with the maximum
// here, so the caller keeps the two in order.
void CVTN::SetRespFreqMin(float hz) {
    g_currentPreset.fRespFreqMin = hz;
}
void CVTN::SetRespFreqMax(float hz) {
    g_currentPreset.fRespFreqMax = hz;
}
void CVTN::PublishStatusValues() {
    // Starts from the values the scene already holds, so fields not set below survive the write
    // back.
    visual::StatusValues v = g_scene.GetStatusValues();
    v.fftSize = g_fftSize.load();
    v.volumeTriggerPercent = g_volumeTriggerPercent.load();
    v.lastCaptureFile = m_lastCaptureFile;
    v.recordedInput = m_recordedInput;
    // Bytes become whole mebibytes, rounded down: 1610612736 gives 1536.
    constexpr uint64_t kMiB = 1048576;
    v.videoMemoryFree = static_cast<int>(g_freeVideoMemory / kMiB);
    v.videoMemoryNeeded = static_cast<int>(g_videoMemoryNeed / kMiB);
    v.videoMemoryAtStart = static_cast<int>(g_totalVideoMemory / kMiB);
    g_scene.SetStatusValues(v);
}

void CVTN::SetStatusCode(int code) {
    SetStatusCodeFor(code, 1000);
}

// The values are published before the code, so a notice never appears with figures from an earlier
// one. OnTimer sets the code back to 0 when the time is up.
void CVTN::SetStatusCodeFor(int code, unsigned ms) {
    PublishStatusValues();
    g_scene.statusCode = code;
    ui::SetTimer(Handle(), TIMER_STATUS_TEXT, ms);
}

// Stops only the clearing: the status code stays as it is, so a notice on show remains until
// something else changes it.
void CVTN::KillStatusTimer() {
    ui::KillTimer(Handle(), TIMER_STATUS_TEXT);
}

// A missing key and an empty value look the same to the caller; the information page probe, for
// one, treats both as not asked for.
std::string CVTN::GetOption(const std::string& key) {
    const auto it = m_options.find(key);
    return it == m_options.end() ? std::string() : it->second;
}

// Keeps the list free of duplicates by exact text, so the same folder written with and without a
// closing slash counts as two.
void CVTN::AddMusicFolder(const std::string& folder) {
    for (const auto& f : m_musicFolders)
        if (f == folder) return;
    m_musicFolders.push_back(folder);
}

void CVTN::ShowMessage(const std::string& text) {
    ui::MessageBox(nullptr, text, "", ui::MB_OK);
}

// Only views 0 and 1 exist; any other number gives null.
gfx::Device* CVTN::ViewDevice(int view) const {
    return view >= 0 && view < 2 ? g_renderOutputs[view].GetDevice() : nullptr;
}

namespace {
// The counts come from the preset record and are clamped to the name slots: a negative count gives
// no names, and one too large stops at the last slot instead of reading past the array.
TextureCacheLayers::PresetImages ImagesOf(const PresetRecord& p) {
    TextureCacheLayers::PresetImages images;
    for (int i = 0; i < std::clamp(p.nShapeCnt, 0, kPresetNameSlots); ++i)
        images.shapes.push_back(p.aStrShape[i]);
    for (int i = 0; i < std::clamp(p.nBgCnt, 0, kPresetNameSlots); ++i)
        images.backgrounds.push_back(p.aStrBg[i]);
    return images;
}
}  // namespace

TextureCacheLayers::PresetImages CVTN::CurrentPresetImages() const {
    return ImagesOf(g_currentPreset);
}
TextureCacheLayers::PresetImages CVTN::PreviousPresetImages() const {
    return ImagesOf(g_previousPreset);
}

void CVTN::ReloadSceneTextures() {
    // Held until the function returns, so the engine cannot draw while textures and layers change.
    EnginePause pause;
    const int views = std::clamp(g_outputCount.load(), 0, 2);
    for (int v = 0; v < views; ++v) {
        gfx::Device* device = g_renderOutputs[v].GetDevice();
        // The previous preset is loaded too, since PreviousPresetImages reports its images as in
        // use. The casts give both entries the one pointer type the list needs.
        for (const PresetRecord* p : {static_cast<const PresetRecord*>(&g_currentPreset),
                                      static_cast<const PresetRecord*>(&g_previousPreset)}) {
            for (int i = 0; i < std::clamp(p->nShapeCnt, 0, kPresetNameSlots); ++i)
                g_textureCache.GetTexture(p->aStrShape[i], TextureCache::kShapeFilter, device, v,
                                          0xFFFFFFFFu, 0);
            for (int i = 0; i < std::clamp(p->nBgCnt, 0, kPresetNameSlots); ++i)
                g_textureCache.GetTexture(p->aStrBg[i], TextureCache::kBackgroundFilter, device, v,
                                          1, 0);
        }
    }
    // Comes after the loading, so the layers are assigned with the images already requested for
    // every view; a failure here is handled by setting the display up again.
    if (!ThePresetSequencer().AssignShapeLayers(g_currentPreset.strEqualizer, &g_currentPreset,
                                                &g_currentAddonSettings))
        RecoverDisplayMode();
}
