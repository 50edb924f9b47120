// Graphics start-up, the resources of each render output, the display modes and the recovery
// after a lost device.
#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "app/TextureSizing.h"
#include "platform/sys/Event.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Shell.h"

using namespace vtn;

namespace {

// What a machine without a video memory query is taken to have.
constexpr uint64_t kAssumedVideoMemory = 512ull * 1024 * 1024;

std::unique_ptr<visual::TextureFontOverlay> g_fontOverlay;

YDXModeRecord PreviewModeRequest() {
    YDXModeRecord mode;
    mode.width = 640;
    mode.height = 480;
    mode.format = gfx::Format::X8R8G8B8;
    mode.depthFormat = gfx::Format::D16;
    return mode;
}

void FitOutput(int k) {
    const gfx::Caps& caps = g_renderOutputs[k].GetCaps();
    float w = g_scene.viewWindowWidth[k], h = g_scene.viewWindowHeight[k];
    app::FitTextureSize(&w, &h, caps.maxTextureWidth, caps.maxTextureHeight);
    g_textureWidth[k] = w;
    g_textureHeight[k] = h;
}

bool ChooseRenderTargetFormat(int k) {
    gfx::Direct3D* d3d = g_renderOutputs[k].GetDirect3D().get();
    if (d3d == nullptr) return false;
    if (CheckRenderTargetFormat(d3d, gfx::Format::A8R8G8B8, gfx::Format::X8R8G8B8))
        g_renderTargetFormat = gfx::Format::A8R8G8B8;
    else if (CheckRenderTargetFormat(d3d, gfx::Format::X8R8G8B8, gfx::Format::X8R8G8B8))
        g_renderTargetFormat = gfx::Format::X8R8G8B8;
    else
        return false;
    return true;
}

bool LoadTexture(nPackFile& pack, const char* name, gfx::Device* device, YDXTexture& texture) {
    auto block = panels::ReadPackEntry(pack, name);
    return block &&
           texture.CreateFromFileInMemory(device, block->data(), block->size(), 0xFFFFFFFFu, 1);
}

}  // namespace

int CVTN::CheckGraphics() {
    ReleaseGraphics();
    BindGraphicsToWindowSystem();
    if (!g_renderDevice.Enumerate(true)) return -1;
    g_adapterCount = static_cast<int>(g_renderDevice.GetAdapterCount());
    if (!g_renderDevice.SelectDevice(0, 0)) return -2;
    if (!g_renderDevice.SelectMode(PreviewModeRequest())) return -3;
    if (g_renderDevice.GetCurrentDevice().type != gfx::DeviceType::Hal) return -4;
    if (g_renderOutputs[0].Create(&g_renderDevice, g_previewSurface, true, 0) != 1) return -5;
    const ui::Rect surface = panels::ProfileRect(g_layoutConfig, "Main", "RenderSurface");
    g_scene.viewWindowWidth[0] = static_cast<float>(surface.Width());
    g_scene.viewWindowHeight[0] = static_cast<float>(surface.Height());
    FitOutput(0);
    g_totalVideoMemory = g_freeVideoMemory = kAssumedVideoMemory;
    g_videoMemoryNeed = app::VideoMemoryForOneView(g_textureWidth[0], g_textureHeight[0]);
    if (!ChooseRenderTargetFormat(0)) return -6;
    if (!CreateOutputResources(0)) return -7;
    BlankOutputs();
    return 1;
}

bool CVTN::CreateOutputResources(int k) {
    gfx::Device* device = g_renderOutputs[k].GetDevice();
    visual::ViewResources& view = g_scene.views[k];
    if (!visual::CreateViewResources(&g_renderOutputs[k], static_cast<uint32_t>(g_textureWidth[k]),
                                     static_cast<uint32_t>(g_textureHeight[k]), view))
        return false;
    nPackFile tex;
    if (!tex.Open((g_datDir + "/tex.dat").c_str())) return false;
    if (k == 0) {
        g_overlayFont = std::make_unique<YDXFont>("Arial", 8, 0);
        if (gfx::Failed(g_overlayFont->InitDeviceObjects(device)) ||
            gfx::Failed(g_overlayFont->RestoreDeviceObjects()))
            return false;
        g_fontOverlay = std::make_unique<visual::TextureFontOverlay>(*g_overlayFont);
        g_scene.font = g_fontOverlay.get();
        if (!LoadTexture(tex, "FreButton.bmp", device, view.handleTexture)) return false;
    }
    if (!LoadTexture(tex, "logo.bmp", device, view.logoTexture)) return false;
    tex.Close();
    return true;
}

void CVTN::ReleaseOutputResources(int k) {
    g_scene.views[k] = visual::ViewResources{};
    if (k == 0) {
        g_scene.font = nullptr;
        g_fontOverlay.reset();
        g_overlayFont.reset();
    }
}

bool CVTN::SetUpOutput(int k, bool reapply) {
    FitOutput(k);
    if (!ChooseRenderTargetFormat(k)) return false;
    if (!CreateOutputResources(k)) return false;
    if (!CreateShapeEngines(k)) return false;
    for (const char* mask : {"51b-w-b.bmp", "51w-b.bmp"})
        g_textureCache.AddGenerated(mask, TextureCache::kShapeFilter,
                                    g_renderOutputs[k].GetDevice(), k, 0xFFFFFFFFu);
    g_scene.transitionActive = 0;
    for (int v = 0; v < 2; ++v) g_scene.currentShapes[v] = g_scene.previousShapes[v] = nullptr;
    if (reapply) {
        ThePresetSequencer().ApplyPreset(PresetSequencer::kKeepCurrent, 0, &g_currentPreset,
                                         &g_currentAddonSettings);
        // The preset is live on the new output: the worker may draw again.
        ReleasePause();
    }
    return true;
}

void CVTN::ReleaseGraphics() {
    for (int k = 0; k < std::clamp(g_outputCount.load(), 1, 2); ++k) ReleaseOutputResources(k);
    g_renderOutputs[1].Release();
    g_renderOutputs[0].Release();
    g_renderDevice.Clear();
}

// ------------------------------------------------------------------------- building blocks

void CVTN::ParkEngine() {
    m_enginePause.Park();
}

void CVTN::ReleasePause() {
    m_enginePause.Release();
}

void CVTN::BlankOutputs() {
    // The worker draws into the same devices: it stays parked while this thread draws.
    EnginePause pause;
    for (int i = 0; i < std::clamp(g_outputCount.load(), 1, 2); ++i) {
        gfx::Device* d = g_renderOutputs[i].GetDevice();
        if (d == nullptr) continue;
        d->Clear(0, nullptr, gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
        g_renderOutputs[i].Present();
    }
}

void CVTN::DrawIdleFrame() {
    if (g_compositor == nullptr) return;
    // The first picture of a new mode is drawn here while the worker stays parked: both
    // threads would otherwise draw the same scene at once.
    EnginePause pause;
    g_compositor->RenderIdleFrame();
}

void CVTN::ReleaseOutput(int k) {
    ReleaseOutputResources(k);
    ReleaseShapeEngines(k);
    g_renderOutputs[k].Release();
}

void CVTN::MeasurePreview() {
    if (g_previewSurface == nullptr) return;
    const ui::Rect r = ui::GetWindowRect(g_previewSurface->Handle());
    g_scene.viewWindowWidth[0] = static_cast<float>(r.Width());
    g_scene.viewWindowHeight[0] = static_cast<float>(r.Height());
}

bool CVTN::SelectPreviewMode() {
    return g_renderDevice.SelectMode(PreviewModeRequest());
}

// --------------------------------------------------------------------------------- the modes

// View 0 takes the whole screen; false (the worker released, the user told when check is 1)
// when its textures would not fit into video memory.
bool CVTN::SizeSingleView(const ui::Rect& screen, int check) {
    g_scene.viewWindowWidth[0] = static_cast<float>(screen.Width());
    g_scene.viewWindowHeight[0] = static_cast<float>(screen.Height());
    float w = g_scene.viewWindowWidth[0], h = g_scene.viewWindowHeight[0];
    const gfx::Caps& caps = g_renderDevice.GetCurrentDevice().caps;
    app::FitTextureSize(&w, &h, caps.maxTextureWidth, caps.maxTextureHeight);
    g_videoMemoryNeed = app::VideoMemoryForOneView(w, h);
    if (g_videoMemoryNeed > g_totalVideoMemory && check == 1) {
        ui::MessageBox(nullptr,
                       "Current screen resolution takes up more the memory space than the memory "
                       "space the your graphic card supports. ",
                       "", ui::MB_OK);
        ReleasePause();
        return false;
    }
    return true;
}

int CVTN::EnterFullScreen(int hideCursor, int checkMemory) {
    ParkEngine();
    // Full screen covers the screen the main window is on (the first one).
    const std::vector<ui::ScreenInfo> screens = ui::GetScreens();
    const ui::Rect screen = screens.empty() ? ui::Rect{0, 0, 1024, 768} : screens[0].geometry;
    if (!SizeSingleView(screen, checkMemory)) return 0;
    m_modeSwitching = 1;
    g_scene.displayMode = kModeFullScreen;
    g_textureCache.ReleaseAllTextures();
    ReleaseOutput(0);
    if (g_outputCount.load() == 2) {
        ReleaseOutput(1);
        g_outputCount = 1;
        g_scene.secondViewActive = 0;
    }
    if (!g_renderDevice.SelectDevice(0, 0)) return m_modeSwitching = 0, 0;
    ui::ShowWindow(Handle(), ui::SW_HIDE);
    m_fullScreen.m_hidingEnabled = 0;
    ui::SetWindowPos(m_fullScreen.Handle(), ui::HWND_TOPMOST, screen.left, screen.top,
                     screen.Width(), screen.Height(), ui::SWP_SHOWWINDOW);
    CoverScreen(m_fullScreen.Handle(), 0);
    m_fullScreen.ScreenChanged();
    if (g_renderOutputs[0].Create(&g_renderDevice, &m_fullScreen, true, 0) != 1)
        return m_modeSwitching = 0, 0;
    if (!SetUpOutput(0, true)) return m_modeSwitching = 0, 0;
    if (hideCursor == 1) ui::ShowCursor(false);
    ui::SetForegroundWindow(m_fullScreen.Handle());
    ui::SetFocus(m_fullScreen.Handle());
    DrawIdleFrame();
    m_modeSwitching = 0;
    return 1;
}

bool CVTN::RecreatePreviewDevice() {
    g_renderDevice.SelectDevice(0, 0);
    MeasurePreview();
    if (!SelectPreviewMode()) return false;
    if (g_renderOutputs[0].Create(&g_renderDevice, g_previewSurface, true, 0) != 1) return false;
    return SetUpOutput(0, true);
}

int CVTN::LeaveFullScreen(int showCursor) {
    m_modeSwitching = 1;
    ui::ShowWindow(m_fullScreen.Handle(), ui::SW_HIDE);
    ParkEngine();
    g_textureCache.ReleaseAllTextures();
    ReleaseOutput(0);
    if (!RecreatePreviewDevice()) return m_modeSwitching = 0, 0;
    g_scene.displayMode = kModePreview;
    if (ui::IsIconic(Handle())) ui::ShowWindow(Handle(), ui::SW_RESTORE);
    ui::MoveWindow(Handle(), g_windowX, g_windowY, kWidth, kHeight, true);
    ui::ShowWindow(Handle(), ui::SW_SHOW);
    ui::UpdateWindow(Handle());
    ui::SetForegroundWindow(Handle());
    if (showCursor == 1) ui::ShowCursor(true);
    g_videoMemoryNeed = app::VideoMemoryForOneView(g_textureWidth[0], g_textureHeight[0]);
    m_modeSwitching = 0;
    DrawIdleFrame();
    return 1;
}

int CVTN::EnterVideoOutMode(int interactive) {
    if (g_adapterCount < 2) return 0;
    ParkEngine();
    if (!g_renderDevice.SelectDevice(1, 0)) return ReleasePause(), 0;
    const std::vector<ui::ScreenInfo> screens = ui::GetScreens();
    const ui::Rect screen = screens.size() > 1 ? screens[1].geometry : ui::Rect{0, 0, 640, 480};
    if (!SizeSingleView(screen, interactive)) return 0;
    m_modeSwitching = 1;
    g_scene.displayMode = kModeVideoOut;
    BlankOutputs();
    g_scene.secondViewActive = 0;
    g_textureCache.ReleaseAllTextures();
    ReleaseOutput(0);
    if (g_outputCount.load() == 2) {
        ReleaseOutput(1);
        g_outputCount = 1;
    }
    m_fullScreen.m_hidingEnabled = 1;
    ui::SetWindowPos(m_fullScreen.Handle(), ui::HWND_TOPMOST, screen.left, screen.top,
                     screen.Width(), screen.Height(), ui::SWP_SHOWWINDOW);
    CoverScreen(m_fullScreen.Handle(), 1);
    m_fullScreen.ScreenChanged();
    if (g_renderOutputs[0].Create(&g_renderDevice, &m_fullScreen, true, 0) != 1)
        return m_modeSwitching = 0, 0;
    const bool ok = SetUpOutput(0, true);
    m_modeSwitching = 0;
    if (!ok) return 0;
    DrawIdleFrame();
    return 1;
}

int CVTN::LeaveVideoOutMode() {
    m_modeSwitching = 1;
    ParkEngine();
    g_scene.secondViewActive = 0;
    BlankOutputs();
    g_textureCache.ReleaseAllTextures();
    ReleaseOutput(0);
    ui::ShowWindow(m_fullScreen.Handle(), ui::SW_HIDE);
    if (!RecreatePreviewDevice()) return m_modeSwitching = 0, 0;
    g_videoMemoryNeed = app::VideoMemoryForOneView(g_textureWidth[0], g_textureHeight[0]);
    g_scene.displayMode = kModePreview;
    m_modeSwitching = 0;
    ui::SetForegroundWindow(Handle());
    DrawIdleFrame();
    return 1;
}

int CVTN::EnterBothMode(int interactive) {
    if (g_adapterCount < 2) return 0;
    ParkEngine();
    if (!g_renderDevice.SelectDevice(1, 0)) return ReleasePause(), 0;
    const std::vector<ui::ScreenInfo> screens = ui::GetScreens();
    const ui::Rect screen = screens.size() > 1 ? screens[1].geometry : ui::Rect{0, 0, 640, 480};
    g_scene.viewWindowWidth[1] = static_cast<float>(screen.Width());
    g_scene.viewWindowHeight[1] = static_cast<float>(screen.Height());
    MeasurePreview();
    float w0 = g_scene.viewWindowWidth[0], h0 = g_scene.viewWindowHeight[0];
    float w1 = g_scene.viewWindowWidth[1], h1 = g_scene.viewWindowHeight[1];
    const gfx::Caps& caps = g_renderDevice.GetCurrentDevice().caps;
    app::FitTextureSize(&w0, &h0, caps.maxTextureWidth, caps.maxTextureHeight);
    app::FitTextureSize(&w1, &h1, caps.maxTextureWidth, caps.maxTextureHeight);
    g_videoMemoryNeed = app::VideoMemoryForTwoViews(w0, h0, w1, h1);
    if (g_videoMemoryNeed > g_totalVideoMemory && interactive == 1) {
        ui::MessageBox(nullptr,
                       "Current screen resolution takes up more the memory space than the memory "
                       "space the your graphic card supports. ",
                       "", ui::MB_OK);
        ReleasePause();
        return 0;
    }
    m_modeSwitching = 1;
    g_scene.displayMode = kModeBoth;
    g_textureCache.ReleaseAllTextures();
    ReleaseOutput(0);
    ReleaseOutput(1);
    if (!g_renderDevice.SelectDevice(1, 0)) return m_modeSwitching = 0, 0;
    m_secondSurface = std::make_unique<CRenderSurfaceSecond>();
    if (!m_secondSurface->Create("RenderSurfaceSecond", ui::WS_POPUP | ui::WS_VISIBLE, {}, Handle(),
                                 0))
        return m_modeSwitching = 0, 0;
    ui::SetWindowPos(m_secondSurface->Handle(), ui::HWND_TOPMOST, screen.left, screen.top,
                     screen.Width(), screen.Height(), ui::SWP_SHOWWINDOW);
    CoverScreen(m_secondSurface->Handle(), 1);
    m_secondSurface->ScreenChanged();
    if (g_renderOutputs[1].Create(&g_renderDevice, m_secondSurface.get(), true, 0) != 1)
        return m_modeSwitching = 0, 0;
    if (!g_renderDevice.SelectDevice(0, 0)) return m_modeSwitching = 0, 0;
    if (g_renderOutputs[0].Create(&g_renderDevice, g_previewSurface, true, 0) != 1)
        return m_modeSwitching = 0, 0;
    g_outputCount = 2;
    g_scene.secondViewActive = 1;
    if (!SetUpOutput(0, false) || !SetUpOutput(1, true)) return m_modeSwitching = 0, 0;
    BlankOutputs();
    m_modeSwitching = 0;
    ui::SetForegroundWindow(Handle());
    DrawIdleFrame();
    return 1;
}

int CVTN::LeaveBothMode() {
    m_modeSwitching = 1;
    BlankOutputs();
    ParkEngine();
    g_scene.secondViewActive = 0;
    g_outputCount = 1;
    g_textureCache.ReleaseAllTextures();
    ReleaseOutput(1);
    ReleaseOutput(0);
    m_secondSurface.reset();
    if (!RecreatePreviewDevice()) return m_modeSwitching = 0, 0;
    g_videoMemoryNeed = app::VideoMemoryForOneView(g_textureWidth[0], g_textureHeight[0]);
    g_scene.displayMode = kModePreview;
    m_modeSwitching = 0;
    ui::SetForegroundWindow(Handle());
    DrawIdleFrame();
    return 1;
}

int CVTN::EnterPreviewMode() {
    if (g_scene.displayMode.load() == kModePreview) {
        g_outputCount = 1;
        if (!g_renderDevice.SelectDevice(0, 0)) return 0;
        MeasurePreview();
        if (!SelectPreviewMode()) return 0;
        // A failed entry may have left the worker parked: let it draw again.
        if (g_renderOutputs[0].GetDevice() != nullptr) ReleasePause();
        return 1;
    }
    ui::ShowWindow(m_fullScreen.Handle(), ui::SW_HIDE);
    ParkEngine();
    ReleaseOutputResources(1);
    ReleaseShapeEngines(1);
    ReleaseOutputResources(0);
    ReleaseShapeEngines(0);
    g_renderOutputs[1].Release();
    g_renderOutputs[0].Release();
    m_secondSurface.reset();
    g_outputCount = 1;
    g_scene.secondViewActive = 0;
    g_scene.displayMode = kModePreview;
    if (!RecreatePreviewDevice()) {
        // The worker must not stay parked over a picture that never comes back.
        ReleasePause();
        return 0;
    }
    if (ui::IsIconic(Handle())) ui::ShowWindow(Handle(), ui::SW_RESTORE);
    ui::MoveWindow(Handle(), g_windowX, g_windowY, kWidth, kHeight, true);
    ui::ShowWindow(Handle(), ui::SW_SHOW);
    ui::UpdateWindow(Handle());
    ui::SendMessage(Handle(), ui::WM_SETFOCUS);
    return 1;
}

void CVTN::ScheduleDisplayRecovery(int delayMs) {
    ui::KillTimer(Handle(), TIMER_DISPLAY_RECOVERY);
    ui::SetTimer(Handle(), TIMER_DISPLAY_RECOVERY, delayMs);
}

void CVTN::RecoverDisplayMode() {
    g_scene.deviceLost = 0;
    switch (g_scene.displayMode.load()) {
        case kModePreview:
            LeaveFullScreen(0);
            break;
        case kModeFullScreen:
            if (!EnterFullScreen(0, 0) && !EnterPreviewMode())
                ui::PostMessage(Handle(), ui::WM_CLOSE);
            break;
        case kModeVideoOut:
            if (!EnterVideoOutMode(0) && !EnterPreviewMode())
                ui::PostMessage(Handle(), ui::WM_CLOSE);
            break;
        case kModeBoth:
            g_outputCount = 1;
            if (!EnterBothMode(0) && !EnterPreviewMode()) ui::PostMessage(Handle(), ui::WM_CLOSE);
            break;
        default:
            break;
    }
    ui::KillTimer(Handle(), TIMER_DISPLAY_RECOVERY);
}
