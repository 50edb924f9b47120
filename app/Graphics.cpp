// Graphics start-up, the resources of each render output, the display modes and the recovery
// after a lost device.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "app/TextureSizing.h"
#include "platform/gfx/VideoMemory.h"
#include "platform/sys/Event.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Shell.h"

using namespace vtn;

namespace {

// What a machine whose driver tells no memory is taken to have: enough for every usual screen,
// 3840 x 2160 in any display mode included.
constexpr uint64_t kAssumedVideoMemory = 1024ull * 1024 * 1024;
constexpr uint64_t kMiB = 1024 * 1024;

// Built on *g_overlayFont and lent to the scene as the raw pointer g_scene.font, so the three are
// made and dropped together, with output 0.
std::unique_ptr<visual::TextureFontOverlay> g_fontOverlay;

// Also the base for SelectViewMode's fallback, which replaces the width and height and keeps these
// colour and depth formats.
YDXModeRecord PreviewModeRequest() {
    YDXModeRecord mode;
    mode.width = 640;
    mode.height = 480;
    mode.format = gfx::Format::X8R8G8B8;
    mode.depthFormat = gfx::Format::D16;
    return mode;
}

// Works on copies, so the view window keeps its own size and just the texture size is limited. The
// limits come from the output's caps, so the output has to be created first.
void FitOutput(int k) {
    const gfx::Caps& caps = g_renderOutputs[k].GetCaps();
    float w = g_scene.viewWindowWidth[k], h = g_scene.viewWindowHeight[k];
    app::FitTextureSize(&w, &h, caps.maxTextureWidth, caps.maxTextureHeight);
    g_textureWidth[k] = w;
    g_textureHeight[k] = h;
}

// Tries the format with alpha first, then the one without, both against an X8R8G8B8 display. The
// choice goes into one global that both outputs share and CreateOutputResources reads, so this has
// to run before it. With two outputs the call for output 1 overwrites what output 0 chose.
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

// The driver's figures of video memory; false, the figures kept, when it tells none.
bool AskVideoMemory(std::string* source = nullptr) {
    const gfx::VideoMemory memory = gfx::QueryVideoMemory();
    if (memory.total == 0) return false;
    g_totalVideoMemory = memory.total;
    g_freeVideoMemory = memory.free;
    if (source != nullptr) *source = memory.source;
    return true;
}

// When the driver tells nothing, total and free both take the assumed figure, so the trace shows
// 1024 MiB, 1024 MiB free (assumed) and FitsVideoMemory has a total to compare with.
void ReadVideoMemory() {
    std::string source;
    if (!AskVideoMemory(&source)) {
        g_totalVideoMemory = g_freeVideoMemory = kAssumedVideoMemory;
        source = "assumed";
    }
    sys::DebugTrace("graphics: video memory %llu MiB, %llu MiB free (%s)\n",
                    static_cast<unsigned long long>(g_totalVideoMemory / kMiB),
                    static_cast<unsigned long long>(g_freeVideoMemory / kMiB), source.c_str());
}

// A missing pack entry gives false before the texture is touched.
bool LoadTexture(nPackFile& pack, const char* name, gfx::Device* device, YDXTexture& texture) {
    auto block = panels::ReadPackEntry(pack, name);
    return block &&
           texture.CreateFromFileInMemory(device, block->data(), block->size(), 0xFFFFFFFFu, 1);
}

}  // namespace

// Returns 1, or a negative number that tells which step failed, from -1 for the enumeration to -7
// for the resources of output 0. What the earlier steps made stays in place after a failure; the
// next call drops it, since it begins with ReleaseGraphics.
int CVTN::CheckGraphics() {
    ReleaseGraphics();
    BindGraphicsToWindowSystem();
    if (!g_renderDevice.Enumerate(true)) return -1;
    g_adapterCount = static_cast<int>(g_renderDevice.GetAdapterCount());
    if (!g_renderDevice.SelectDevice(0, 0)) return -2;
    if (!g_renderDevice.SelectMode(PreviewModeRequest())) return -3;
    // A device that is not a hardware one ends the start-up here, even though its mode could be
    // selected.
    if (g_renderDevice.GetCurrentDevice().type != gfx::DeviceType::Hal) return -4;
    if (g_renderOutputs[0].Create(&g_renderDevice, g_previewSurface, true, 0) != 1) return -5;
    // The first size comes from the layout configuration. Later rebuilds measure the window
    // itself, in MeasurePreview.
    const ui::Rect surface = panels::ProfileRect(g_layoutConfig, "Main", "RenderSurface");
    g_scene.viewWindowWidth[0] = static_cast<float>(surface.Width());
    g_scene.viewWindowHeight[0] = static_cast<float>(surface.Height());
    // The texture size has to be known before the memory need is worked out from it below.
    FitOutput(0);
    ReadVideoMemory();
    g_videoMemoryNeed = app::VideoMemoryForOneView(g_textureWidth[0], g_textureHeight[0]);
    if (!ChooseRenderTargetFormat(0)) return -6;
    if (!CreateOutputResources(0)) return -7;
    BlankOutputs();
    return 1;
}

// Either pointer may be null. When the driver gives no figures the last known ones are returned.
// The need is the one most recently computed, which includes that of a mode then turned down for
// lack of memory.
void CVTN::QueryVideoMemory(uint64_t* freeBytes, uint64_t* neededBytes) {
    // Other programs take and give back video memory while this one runs.
    AskVideoMemory();
    if (freeBytes != nullptr) *freeBytes = g_freeVideoMemory;
    if (neededBytes != nullptr) *neededBytes = g_videoMemoryNeed;
}

// Expects the texture size from FitOutput and the format from ChooseRenderTargetFormat. After a
// failure the parts already made stay until ReleaseOutputResources drops them.
bool CVTN::CreateOutputResources(int k) {
    gfx::Device* device = g_renderOutputs[k].GetDevice();
    visual::ViewResources& view = g_scene.views[k];
    if (!visual::CreateViewResources(&g_renderOutputs[k], static_cast<uint32_t>(g_textureWidth[k]),
                                     static_cast<uint32_t>(g_textureHeight[k]), view,
                                     g_renderTargetFormat))
        return false;
    nPackFile tex;
    if (!tex.Open((g_datDir + "/tex.dat").c_str())) return false;
    // The overlay font and the handle texture belong to output 0 alone; the logo is loaded for
    // each output, because a texture belongs to the device it was created on.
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
        // The reverse of the order in which they were made: the scene's pointer is cleared before
        // the overlay goes, and the overlay goes before the font it was built on.
        g_scene.font = nullptr;
        g_fontOverlay.reset();
        g_overlayFont.reset();
    }
}

// The second half of a rebuild: output k must have been created and its view window size stored in
// g_scene. The steps build on each other: the size and the format come first, then the textures
// that use them, then the shape engines. False stops at the step that failed, with the earlier
// ones left in place.
bool CVTN::SetUpOutput(int k, bool reapply) {
    FitOutput(k);
    if (!ChooseRenderTargetFormat(k)) return false;
    if (!CreateOutputResources(k)) return false;
    if (!CreateShapeEngines(k)) return false;
    // RebuildOutputs has released all cached textures, so the two masks are made again for this
    // output's device.
    for (const char* mask : {"51b-w-b.bmp", "51w-b.bmp"})
        g_textureCache.AddGenerated(mask, TextureCache::kShapeFilter,
                                    g_renderOutputs[k].GetDevice(), k, 0xFFFFFFFFu);
    // A transition that was running ends here, and the shape pointers of both views are cleared
    // whatever k is, so that none points into the shape engines from before the rebuild.
    g_scene.transitionActive = 0;
    for (int v = 0; v < 2; ++v) g_scene.currentShapes[v] = g_scene.previousShapes[v] = nullptr;
    // Asked for with the last output alone, so that with two outputs the preset is applied once
    // and finds the engines of both.
    if (reapply)
        ThePresetSequencer().ApplyPreset(PresetSequencer::kKeepCurrent, 0, &g_currentPreset,
                                         &g_currentAddonSettings);
    return true;
}

// The clamp makes a count of 0 act as 1, so the resources of output 0 are released in any case.
// The resources go before their outputs, and the outputs before the render device they were
// created from.
void CVTN::ReleaseGraphics() {
    for (int k = 0; k < std::clamp(g_outputCount.load(), 1, 2); ++k) ReleaseOutputResources(k);
    g_renderOutputs[1].Release();
    g_renderOutputs[0].Release();
    g_renderDevice.Clear();
}

// ------------------------------------------------------------------------- building blocks

void CVTN::ParkEngine() {
    // This pause is a member and lasts from one call to another until ReleasePause, unlike the
    // EnginePause objects below that end with their scope.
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
        // An output that has not been created has no device and is passed over.
        if (d == nullptr) continue;
        d->Clear(0, nullptr, gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
        g_renderOutputs[i].Present();
    }
}

// Resources and engines go before the device they were made on. RebuildOutputs calls this for both
// outputs even when the second was not in use, so each step has to accept an output that holds
// nothing.
void CVTN::ReleaseOutput(int k) {
    ReleaseOutputResources(k);
    ReleaseShapeEngines(k);
    g_renderOutputs[k].Release();
}

// Without a preview surface the size stored earlier stands.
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

CVTN::ModeSwitch::ModeSwitch(CVTN& shell) : m_shell(shell) {
    // The flag is raised before the worker is parked and lowered after it is released, so
    // m_modeSwitching covers the whole pause.
    m_shell.m_modeSwitching = 1;
    m_pause.Park();
}

CVTN::ModeSwitch::~ModeSwitch() {
    // Reached also after ResumeEngine has released the pause, so Release has to accept a second
    // call.
    m_pause.Release();
    m_shell.m_modeSwitching = 0;
}

// Lets the worker go before the switch is over; m_modeSwitching stays 1 until the destructor runs.
void CVTN::ModeSwitch::ResumeEngine() {
    m_pause.Release();
}

namespace {

// The geometry of a screen, or the fallback where the machine has no such screen.
ui::Rect ScreenGeometry(size_t screen, const ui::Rect& fallback) {
    const std::vector<ui::ScreenInfo> screens = ui::GetScreens();
    // With a single screen, a request for screen 1 fails the test (1 > 1) and gets the fallback.
    return screens.size() > screen ? screens[screen].geometry : fallback;
}

// Puts a render window on top over the whole of a screen and lets it present there.
void PlaceOver(RenderWindow& window, const ui::Rect& screen, int index) {
    // The window gets its new place and size first, so that ScreenChanged at the end finds them.
    // The index has to be that of the screen whose rectangle is passed.
    ui::SetWindowPos(window.Handle(), ui::HWND_TOPMOST, screen.left, screen.top, screen.Width(),
                     screen.Height(), ui::SWP_SHOWWINDOW);
    CoverScreen(window.Handle(), index);
    window.ScreenChanged();
}

}  // namespace

// The display mode a view on the current adapter is drawn at: the chosen resolution where the
// adapter has it, else the screen's own size. The view is shown scaled to the window.
CVTN::ModeSize CVTN::SelectViewMode() {
    // Works on the adapter selected at the time, so the callers select theirs first.
    if (m_preferFrame.ApplyResolution(0) != 1) {
        const gfx::DisplayMode& screen = g_renderDevice.GetCurrentAdapter().desktopMode;
        YDXModeRecord own = PreviewModeRequest();
        own.width = screen.width;
        own.height = screen.height;
        g_renderDevice.SelectMode(own);
    }
    // Read back from the device, so the callers size the view by the mode that is in effect and
    // not by the one asked for.
    const YDXModeRecord& mode = g_renderDevice.GetCurrentMode();
    return {mode.width, mode.height};
}

// Asks (when the chosen resolution is larger than the video output's mode) whether to go on at
// the mode's size; false on No.
bool CVTN::AcceptOutputRange(const ModeSize& mode, bool trailingBlank) {
    int width = 0, height = 0;
    m_preferFrame.ChosenResolution(&width, &height);
    // One side being larger is enough to ask: 1024 x 768 chosen with a mode of 1280 x 720 asks,
    // because 768 > 720, while 1280 x 720 itself passes without a question.
    if (width <= static_cast<int>(mode.width) && height <= static_cast<int>(mode.height))
        return true;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Current screen resolution is out of the range supporting your pc video output "
                  "device. It will be output at %d * %d resolution. Do you want to continue?%s",
                  static_cast<int>(mode.width), static_cast<int>(mode.height),
                  trailingBlank ? " " : "");
    return ui::MessageBox(nullptr, text, "", ui::MB_YESNO) == ui::IDYES;
}

// View 0 is drawn at the mode's size; false when its textures would not fit into video memory.
bool CVTN::SizeSingleView(const ModeSize& mode, int check) {
    g_scene.viewWindowWidth[0] = static_cast<float>(mode.width);
    g_scene.viewWindowHeight[0] = static_cast<float>(mode.height);
    float w = g_scene.viewWindowWidth[0], h = g_scene.viewWindowHeight[0];
    // The output for the new mode does not exist yet, so the limits come from the selected device.
    // The fitted size serves the memory estimate; g_textureWidth and g_textureHeight are filled by
    // FitOutput during the rebuild.
    const gfx::Caps& caps = g_renderDevice.GetCurrentDevice().caps;
    app::FitTextureSize(&w, &h, caps.maxTextureWidth, caps.maxTextureHeight);
    g_videoMemoryNeed = app::VideoMemoryForOneView(w, h);
    return FitsVideoMemory(check);
}

// The user is told (when check is 1) that the views would not fit into video memory.
bool CVTN::FitsVideoMemory(int check) {
    // The need is held against the total memory, not the free part, and an exact fit passes. With
    // a total of 1024 MiB a need of 1100 MiB is refused when check is 1 and let through when it is
    // 0, which is what the recovery passes.
    if (g_videoMemoryNeed <= g_totalVideoMemory || check != 1) return true;
    ui::MessageBox(nullptr,
                   "Current screen resolution takes up more the memory space than the memory "
                   "space the your graphic card supports. ",
                   "", ui::MB_OK);
    return false;
}

// Second gives null until EnterBothMode's placing callback has made that window, so RebuildOutputs
// asks for the surface after running the callback.
RenderWindow* CVTN::SurfaceOf(ViewSurface surface) {
    switch (surface) {
        case ViewSurface::Preview:
            return g_previewSurface;
        case ViewSurface::FullScreen:
            return &m_fullScreen;
        case ViewSurface::Second:
            return m_secondSurface.get();
    }
    return nullptr;
}

// Takes both outputs down, creates the listed ones anew in list order, then sets up their
// resources. The ModeSwitch passed in keeps the worker parked meanwhile. The old outputs are
// already gone when false comes back, so the caller cannot go on with the former mode and needs
// another rebuild.
bool CVTN::RebuildOutputs(ModeSwitch& modeSwitch, const std::vector<OutputView>& views,
                          const std::function<bool()>& place) {
    // The cached textures live on the devices of the outputs, so they go first.
    g_textureCache.ReleaseAllTextures();
    ReleaseOutput(1);
    ReleaseOutput(0);
    // Until all the new outputs exist the program counts a single one, and the second view is off.
    g_outputCount = 1;
    g_scene.secondViewActive = 0;
    for (size_t i = 0; i < views.size(); ++i) {
        const OutputView& view = views[i];
        // Create works from the shared g_renderDevice as it is set at that moment, so each view
        // selects its adapter just before its output is created.
        if (!g_renderDevice.SelectDevice(view.adapter, 0)) return false;
        // The windows move once the first view's adapter is known to be there.
        if (i == 0 && place && !place()) return false;
        // The preview picks its mode here. For the other surfaces the caller has already done so
        // through SelectViewMode.
        if (view.surface == ViewSurface::Preview) {
            MeasurePreview();
            if (!SelectPreviewMode()) return false;
        }
        // A full-screen view is drawn at the display mode's size and scaled to its window.
        RenderWindow* surface = SurfaceOf(view.surface);
        const bool windowed = view.surface == ViewSurface::Preview;
        YDXDevice& output = g_renderOutputs[view.output];
        if (surface == nullptr || output.Create(&g_renderDevice, surface, windowed, 0) != 1)
            return false;
        sys::DebugTrace("graphics: view %d back buffer %ux%u in a window of %ux%u\n", view.output,
                        output.GetBackBufferDesc().width, output.GetBackBufferDesc().height,
                        surface->ClientWidth(), surface->ClientHeight());
    }
    // Resources are set up after all outputs exist, by output number and not by list order: for
    // the list {1, 0} of EnterBothMode, output 1 is created before output 0, then SetUpOutput runs
    // for 0 without and for 1 with the preset.
    const int count = static_cast<int>(views.size());
    g_outputCount = count;
    g_scene.secondViewActive = count > 1 ? 1 : 0;
    // In view order; the last one applies the current preset again.
    for (int k = 0; k < count; ++k)
        if (!SetUpOutput(k, k + 1 == count)) return false;
    // Reached when everything succeeded; after a failure the worker stays parked until the
    // ModeSwitch is destroyed.
    modeSwitch.ResumeEngine();
    return true;
}

// The callback may be empty, as in LeaveFullScreen; RebuildOutputs tests it before the call.
bool CVTN::ReturnToPreview(ModeSwitch& modeSwitch, const std::function<bool()>& place) {
    if (!RebuildOutputs(modeSwitch, {{0, 0, ViewSurface::Preview}}, place)) return false;
    // Has to follow the rebuild, which stores the new texture size of output 0.
    g_videoMemoryNeed = app::VideoMemoryForOneView(g_textureWidth[0], g_textureHeight[0]);
    g_scene.displayMode = kModePreview;
    return true;
}

// Starts from the noted place g_windowX, g_windowY, so EnterFullScreen brings that up to date
// first.
size_t CVTN::ScreenOfMainWindow() const {
    ui::Rect shown{g_windowX, g_windowY, g_windowX + kWidth, g_windowY + kHeight};
    // Only the skinned frame shows of it.
    if (const auto region = ui::GetWindowRegion(Handle()); region && !region->IsEmpty())
        shown = region->Bounds().Offset(g_windowX, g_windowY);
    return ui::ScreenShowing(Handle(), shown);
}

void CVTN::ShowMainWindow() {
    // Restored before the move, so that the noted place is applied to the window in its normal
    // state.
    if (ui::IsIconic(Handle())) ui::ShowWindow(Handle(), ui::SW_RESTORE);
    ui::MoveWindow(Handle(), g_windowX, g_windowY, kWidth, kHeight, true);
    ui::ShowWindow(Handle(), ui::SW_SHOW);
    ui::UpdateWindow(Handle());
}

void CVTN::DrawIdleFrame() {
    // RebuildOutputs has already let the worker go, so the pause taken below is a new one and not
    // a leftover of the mode switch.
    if (g_compositor == nullptr) return;
    // The first picture of a new mode is drawn here while the worker stays parked: both
    // threads would otherwise draw the same scene at once.
    EnginePause pause;
    g_compositor->ForgetPresentedFrame();
    g_compositor->RenderIdleFrame();
}

// Returns 1 when the view is up and 0 when the mode was refused or the rebuild failed.
// RecoverDisplayMode passes 0 for both arguments, which leaves the cursor as it is and skips the
// memory check.
int CVTN::EnterFullScreen(int hideCursor, int checkMemory) {
    ModeSwitch modeSwitch(*this);
    // Leaving full screen brings the window back where the user last put it: a drag of its own
    // frame notes nothing. Hidden (the view rebuilt in full screen), its noted place stands.
    if (ui::IsWindowVisible(Handle()) && !ui::IsIconic(Handle())) {
        const ui::Rect r = ui::GetWindowRect(Handle());
        g_windowX = r.left;
        g_windowY = r.top;
    }
    // Full screen covers the screen that shows the window (each screen is an adapter, in the
    // same order).
    const size_t holding = ScreenOfMainWindow();
    // A screen without an adapter of its own falls back to adapter 0: with two adapters, screen 2
    // gives 0. The max keeps the limit at 1 or more if no adapters were counted.
    const uint32_t adapter = holding < static_cast<size_t>(std::max(g_adapterCount, 1))
                                 ? static_cast<uint32_t>(holding)
                                 : 0;
    const ui::Rect screen = ScreenGeometry(adapter, {0, 0, 1024, 768});
    if (!g_renderDevice.SelectDevice(adapter, 0)) return 0;
    if (!SizeSingleView(SelectViewMode(), checkMemory)) return 0;
    // Set before the rebuild: if that fails, EnterPreviewMode sees a mode other than the preview
    // and builds the outputs anew instead of taking its short path.
    g_scene.displayMode = kModeFullScreen;
    const bool shown = RebuildOutputs(modeSwitch, {{0, adapter, ViewSurface::FullScreen}}, [&] {
        // Hidden here and not earlier, so a refusal above leaves the main window on the screen.
        ui::ShowWindow(Handle(), ui::SW_HIDE);
        m_fullScreen.m_hidingEnabled = 0;
        PlaceOver(m_fullScreen, screen, static_cast<int>(adapter));
        return true;
    });
    if (!shown) return 0;
    if (hideCursor == 1) ui::ShowCursor(false);
    ui::SetForegroundWindow(m_fullScreen.Handle());
    ui::SetFocus(m_fullScreen.Handle());
    DrawIdleFrame();
    return 1;
}

// Serves the recovery of the preview too: there it is called with 0 to rebuild the output, with no
// full-screen view to leave.
int CVTN::LeaveFullScreen(int showCursor) {
    ui::ShowWindow(m_fullScreen.Handle(), ui::SW_HIDE);
    ModeSwitch modeSwitch(*this);
    if (!ReturnToPreview(modeSwitch)) return 0;
    ShowMainWindow();
    ui::SetForegroundWindow(Handle());
    if (showCursor == 1) ui::ShowCursor(true);
    DrawIdleFrame();
    return 1;
}

// Draws view 0 on the second adapter while the main window stays where it is. With interactive at
// 1 the user may be asked about the resolution and told about a lack of memory; the recovery
// passes 0 and gets neither message.
int CVTN::EnterVideoOutMode(int interactive) {
    if (g_adapterCount < 2) return 0;
    m_preferFrame.ShowOutputButtons(kModeVideoOut);
    ModeSwitch modeSwitch(*this);
    if (!g_renderDevice.SelectDevice(1, 0)) return 0;
    const ui::Rect screen = ScreenGeometry(1, {0, 0, 640, 480});
    const ModeSize mode = SelectViewMode();
    if (interactive == 1 && !AcceptOutputRange(mode, true)) return 0;
    if (!SizeSingleView(mode, interactive)) return 0;
    g_scene.displayMode = kModeVideoOut;
    // Paints the old outputs black while they still exist, so the preview does not keep its last
    // picture.
    BlankOutputs();
    const bool shown = RebuildOutputs(modeSwitch, {{0, 1, ViewSurface::FullScreen}}, [&] {
        m_fullScreen.m_hidingEnabled = 1;
        PlaceOver(m_fullScreen, screen, 1);
        return true;
    });
    if (!shown) return 0;
    DrawIdleFrame();
    return 1;
}

int CVTN::LeaveVideoOutMode() {
    ModeSwitch modeSwitch(*this);
    BlankOutputs();
    const bool shown = ReturnToPreview(modeSwitch, [&] {
        // Runs after the old output has been released and adapter 0 has been selected, so the
        // window is not hidden while an output still presents to it.
        ui::ShowWindow(m_fullScreen.Handle(), ui::SW_HIDE);
        return true;
    });
    if (!shown) return 0;
    ui::SetForegroundWindow(Handle());
    DrawIdleFrame();
    return 1;
}

// Keeps view 0 in the preview and adds view 1 on the second adapter, so the memory need is that of
// both views together.
int CVTN::EnterBothMode(int interactive) {
    if (g_adapterCount < 2) return 0;
    m_preferFrame.ShowOutputButtons(kModeBoth);
    ModeSwitch modeSwitch(*this);
    if (!g_renderDevice.SelectDevice(1, 0)) return 0;
    const ui::Rect screen = ScreenGeometry(1, {0, 0, 640, 480});
    const ModeSize mode = SelectViewMode();
    if (interactive == 1 && !AcceptOutputRange(mode, false)) return 0;
    g_scene.viewWindowWidth[1] = static_cast<float>(mode.width);
    g_scene.viewWindowHeight[1] = static_cast<float>(mode.height);
    MeasurePreview();
    float w0 = g_scene.viewWindowWidth[0], h0 = g_scene.viewWindowHeight[0];
    float w1 = g_scene.viewWindowWidth[1], h1 = g_scene.viewWindowHeight[1];
    // The estimate limits both sizes by the caps of adapter 1, which is selected here; FitOutput
    // later uses those of each output.
    const gfx::Caps& caps = g_renderDevice.GetCurrentDevice().caps;
    app::FitTextureSize(&w0, &h0, caps.maxTextureWidth, caps.maxTextureHeight);
    app::FitTextureSize(&w1, &h1, caps.maxTextureWidth, caps.maxTextureHeight);
    g_videoMemoryNeed = app::VideoMemoryForTwoViews(w0, h0, w1, h1);
    if (!FitsVideoMemory(interactive)) return 0;
    g_scene.displayMode = kModeBoth;
    // The second output comes first: the callback, which runs with the first entry, makes its
    // window, and it is created before the preview entry selects adapter 0 and its own mode.
    const std::vector<OutputView> views = {{1, 1, ViewSurface::Second},
                                           {0, 0, ViewSurface::Preview}};
    const bool shown = RebuildOutputs(modeSwitch, views, [&] {
        // When the mode is rebuilt, this replaces the former second window. Output 1 has been
        // released by then, so no device is bound to the old one.
        m_secondSurface = std::make_unique<CRenderSurfaceSecond>();
        if (!m_secondSurface->Create("RenderSurfaceSecond", ui::WS_POPUP | ui::WS_VISIBLE, {},
                                     Handle(), 0))
            return false;
        PlaceOver(*m_secondSurface, screen, 1);
        return true;
    });
    if (!shown) return 0;
    BlankOutputs();
    ui::SetForegroundWindow(Handle());
    DrawIdleFrame();
    return 1;
}

int CVTN::LeaveBothMode() {
    BlankOutputs();
    ModeSwitch modeSwitch(*this);
    const bool shown = ReturnToPreview(modeSwitch, [&] {
        // The second window may go once output 1, which was created on it, has been released; the
        // callback runs after that.
        m_secondSurface.reset();
        return true;
    });
    if (!shown) return 0;
    ui::SetForegroundWindow(Handle());
    DrawIdleFrame();
    return 1;
}

// When the mode is the preview already, the outputs stay and just the device selection and sizes
// are refreshed. From another mode, or after a failed switch, everything is rebuilt and the second
// window is closed.
int CVTN::EnterPreviewMode() {
    if (g_scene.displayMode.load() == kModePreview) {
        g_outputCount = 1;
        if (!g_renderDevice.SelectDevice(0, 0)) return 0;
        MeasurePreview();
        if (!SelectPreviewMode()) return 0;
        // A park the shell still holds ends here, so the worker draws again.
        if (g_renderOutputs[0].GetDevice() != nullptr) ReleasePause();
        m_preferFrame.ShowOutputButtons(kModePreview);
        return 1;
    }
    ui::ShowWindow(m_fullScreen.Handle(), ui::SW_HIDE);
    ModeSwitch modeSwitch(*this);
    g_scene.displayMode = kModePreview;
    const bool shown = RebuildOutputs(modeSwitch, {{0, 0, ViewSurface::Preview}}, [&] {
        m_secondSurface.reset();
        return true;
    });
    if (!shown) return 0;
    ShowMainWindow();
    ui::SendMessage(Handle(), ui::WM_SETFOCUS);
    m_preferFrame.ShowOutputButtons(kModePreview);
    return 1;
}

void CVTN::ScheduleDisplayRecovery(int delayMs) {
    // Stopping the old timer makes the delay start again: two calls 300 ms apart with a delay of
    // 1000 ms lead to one recovery, 1300 ms after the first call.
    ui::KillTimer(Handle(), TIMER_DISPLAY_RECOVERY);
    ui::SetTimer(Handle(), TIMER_DISPLAY_RECOVERY, delayMs);
}

// Builds the current mode again without asking the user anything. If that fails the preview is
// tried, and if that fails too the main window is told to close.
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
            // Output 1 is out of use from here on, even if EnterBothMode returns before its
            // rebuild.
            g_outputCount = 1;
            if (!EnterBothMode(0) && !EnterPreviewMode()) ui::PostMessage(Handle(), ui::WM_CLOSE);
            break;
        default:
            break;
    }
    // The timer would go on firing; stopping it here makes each scheduled recovery run once.
    ui::KillTimer(Handle(), TIMER_DISPLAY_RECOVERY);
}
