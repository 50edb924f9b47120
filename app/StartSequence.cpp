// The start sequence of the main window's creation handler and the pieces it builds: frames,
// audio, shape engines and resources, the analysis engine and the composer.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/MainWindow.h"
#include "app/MidiPlayerPosters.h"
#include "app/QuitTime.h"
#include "app/ShellGlobals.h"
#include "audio/AnalysisEngine.h"
#include "audio/AudioStartup.h"
#include "audio/MidiPlayerLibrary.h"
#include "audio/Mixer.h"
#include "audio/ModuleDiscovery.h"
#include "foundation/yui/YUIToolTipWnd.h"
#include "panels/UIPlayerFrame.h"
#include "platform/sys/Folders.h"
#include "platform/sys/SafeFile.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/EndSignals.h"
#include "platform/ui/NativePresenter.h"
#include "platform/ui/Shell.h"
#include "visual/preset/PresetTable.h"
#include "visual/shapes/ShapeKinds.h"

using namespace vtn;

namespace {

const char* const kBuiltInShapes[] = {
    "A-FireWorks02.bmp", "A-FireWorks04.bmp", "A-FireWorks06.bmp", "A-FireWorks08.bmp",
    "A-FireWorks10.bmp", "A-FireWorks12.bmp", "A-FireWorks14.bmp", "A-FireWorks16.bmp",
    "A-FireWorks18.bmp", "A-FireWorks20.bmp", "A-FireWorks21.bmp", "A-FireWorks22.bmp",
    "A-FireWorks24.bmp", "A-FireWorks26.bmp", "A-FireWorks28.bmp", "A-FireWorks30.bmp",
    "A-FireWorks32.bmp", "A-FireWorks34.bmp", "A-FireWorks36.bmp", "A-FireWorks38.bmp",
    "A-FireWorks40.bmp", "A-FireWorks42.bmp", "A-FireWorks44.bmp", "A-FireWorks46.bmp",
    "A-FireWorks47.bmp", "A-FireWorks48.bmp", "A-FireWorks50.bmp", "A-FireWorks51.bmp",
    "A-FireWorks52.bmp"};
const char* const kWaveMasks[] = {"51b-w-b.bmp", "51w-b.bmp"};

// For tests: the start held this long once the window shows (VTN_START_PAUSE_MS), as a slow
// machine's start is, so that what the user sees meanwhile can be looked at on a fast one.
int StartPauseMs() {
    const char* text = std::getenv("VTN_START_PAUSE_MS");
    int ms = 0;
    if (text == nullptr || std::from_chars(text, text + std::strlen(text), ms).ec != std::errc{})
        return 0;
    return std::clamp(ms, 0, 60000);
}

}  // namespace

void CVTN::StartStep(const char* step) {
    sys::TraceStartStep(step);
    if (!ui::EndSignalCaught()) return;
    // The settings are only partly taken in: they are left as they were, as when the display
    // goes away now, and nothing the start made needs more than the end of the process.
    std::fputs("vtn_voice: asked to end during the start; ending\n", stderr);
    std::fflush(nullptr);
    std::_Exit(0);
}

bool CVTN::Fail(const std::string& text) {
    ui::MessageBox(nullptr, text, "Error", ui::MB_ICONERROR);
    return false;
}

int CVTN::OnCreate() {
    m_closeBegun = false;
    m_settingsSavedAtClose = false;
    ui::DragAcceptFiles(Handle(), true);
    CreateEngineEvents();
    // The graphics layer stands where the DirectX check was: it is part of the program.
    if (m_programFolder.empty()) m_programFolder = sys::ProgramFolder();
    g_rootDir = m_programFolder + "/Veltrane";
    g_datDir = g_rootDir + "/dat";
    // A write killed in an earlier run left its temporary file beside the settings. A copy in
    // another session (which the single instance does not see) may be writing there now: only
    // those old enough to be dead go.
    if (const int removed = sys::RemoveLeftoverTemporaries(g_datDir); removed > 0)
        sys::DebugTrace("%d temporary file(s) left by an earlier run removed from %s\n", removed,
                        g_datDir.c_str());
    // The renderer takes a while to load: it loads on another thread while the skin is read.
    PrepareGraphics();
    StartStep("renderer loading begun");
    if (!LoadEnvironment()) return Fail("Environmental data cannot be loaded."), -1;
    LoadOptions();
    // The intro movie plays from the window's placement on: its codecs load meanwhile.
    if (GetOption("MODE") != "FULL") CMciAviPlayer::LoadCodecsAhead(YUIIntroWnd::MoviePath());
    StartStep("environment and options read");
    if (!InitMixer()) return Fail("Mixer Object Cannot be created."), -1;
    InstallControlHooks();
    BuildSkinItems();
    StartStep("mixer and skin items");
    if (!CreateProgramFrames()) return Fail("Program frame Cannot be created."), -1;
    StartStep("program frames created");
    const bool fullScreenStart = GetOption("MODE") == "FULL";
    if (!fullScreenStart) {
        PlaceMainWindow();
        if (!CreateIntroWindow()) DestroyIntroWindow();
        StartInfoPageProbe();
    }
    StartStep("main window shown");
    if (const int pause = StartPauseMs(); pause > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        StartStep("start held");
    }
    if (!InitAudio()) return Fail("Initializing of Audio is failed."), -1;
    StartStep("audio started");
    if (const int code = CheckGraphics(); code != 1) {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "Your graphic card Spec. is lower than what it is required. VTN could not "
                      "be open.. (%d) ",
                      code);
        return Fail(text), -1;
    }
    StartStep("renderer set up");
    if (!CreateShapeEngines(0)) return Fail("Initializing of Equalizer is failed."), -1;
    if (!LoadShapeResources()) return Fail("Initializing of Resource is failed."), -1;
    StartStep("shape pictures read");
    if (!CreateEngine()) return Fail("Initializing of internal module is failed."), -1;
    if (!CreateCompositor()) return Fail("Initializing of internal module is failed."), -1;
    StartStep("engine and composer made");
    if (!CreateFrameControls()) return Fail("Initializing of Frame is failed."), -1;
    StartStep("controls and presets made");
    WarmUpRenderer();
    StartStep("renderer warmed up");
    DestroyIntroWindow();
    if (!ShowInfoPage() && m_pHelpWnd != nullptr) {
        ui::ShowWindow(m_pHelpWnd->Handle(), ui::SW_SHOW);
        m_pHelpWnd->Start();
        m_mainFrame.m_helpShown = 1;
        m_helpShowing = 1;
    }
    g_appStarted = 1;
    EndThreadDrawingPass();
    InstallMessageSender();
    g_engineThread->Create();
    g_engineThread->SetPriority(-1);
    ApplyStartOptions();
    // Once the window is up, so the box stands over it.
    ui::PostToUiThread([this] { ReportUnreadSettings(); });
    ui::SetTimer(Handle(), TIMER_UPDATER, 10000);
    StartStep("creation done");
    return 0;
}

void CVTN::InstallControlHooks() {
    // Shortcut keys keep working while a tool tip has the focus.
    YUIToolTipWnd::SetKeyboardFilter(
        [this](uint32_t message, ui::WParam, ui::LParam) { return HandleShortcutKeys(message); });
    YUIIntroWnd::SetHelpHandOver([this] { return HandHelpBack(); });
}

bool CVTN::HandHelpBack() {
    // Until the first Start the help pictures stay.
    if (m_helpShowing == 1) return false;
    m_mainFrame.m_helpShown = 0;
    if (m_pHelpWnd != nullptr) ui::ShowWindow(m_pHelpWnd->Handle(), ui::SW_HIDE);
    if (m_pCacheWnd != nullptr)
        ui::ShowWindow(m_pCacheWnd->Handle(), ui::SW_SHOW);
    else if (g_voiceStarted != 0 && g_previewSurface != nullptr)
        ui::ShowWindow(g_previewSurface->Handle(), ui::SW_SHOW);
    return true;
}

void CVTN::WarmUpRenderer() {
    // The first coloured frame after Start would have the renderer build its code for each
    // combination of states it draws, several ms each on a software renderer. A trial frame
    // builds them now, while the intro plays: a spare shape of the current preset's kind on the
    // voice background, fed one tone, drawn by the composer into scratch targets; the devices
    // keep the states and targets they had.
    const int kind = visual::ShapeKindIndex(g_currentPreset.strEqualizer);
    if (g_compositor == nullptr || g_engineThread == nullptr || kind < 0) return;
    PresetRecord record = g_currentPreset;
    const bool voiceBackground = UIMainFrame::AddVoiceBackgroundImage();
    if (voiceBackground) {
        record.nBgType = 1;
        record.nBgCnt = 1;
        record.nBgIndex = 0;
        record.aStrBg[0] = UIMainFrame::kVoiceBackground;
    }
    const int n = audio::ValidFftSize(g_fftSize.load());
    const PeakPanRecord tone{static_cast<int32_t>(440.0 * n / 44100 + 0.5), 80.0f, 0.0f};
    CColorAnalyzer analyzer;
    g_engineThread->ColourPeaks(analyzer, &tone, 1, n);
    static const std::array<double, CAnalysisEngine::kMaxFftSize> silence{};

    const int views = std::clamp(g_outputCount.load(), 0, 2);
    std::unique_ptr<visual::CShape> spare[2];
    visual::CShape* kept[2]{};
    for (int v = 0; v < views; ++v) {
        auto& view = g_scene.views[v];
        gfx::Device* device = view.device != nullptr ? view.device->GetDevice() : nullptr;
        if (device == nullptr) continue;
        g_textureCache.GetTexture(record.aStrBg[0], TextureCache::kBackgroundFilter, device, v, 1,
                                  0);
        spare[v] = visual::CreateShapeKind(kind);
        visual::CShape& shape = *spare[v];
        shape.SetPresetRecord(&record);
        shape.SetAddonSettings(&g_currentAddonSettings);
        shape.SetViewIndex(v);
        shape.SetViewParams(g_scene.viewWindowWidth[v], g_scene.viewWindowHeight[v],
                            static_cast<float>(view.currentTarget.GetWidth()),
                            static_cast<float>(view.currentTarget.GetHeight()));
        // A view without its spare would be drawn for real: no trial then.
        if (!shape.CreateDeviceObjects(device)) {
            for (int w = 0; w <= v; ++w) {
                if (w < v) g_scene.currentShapes[w] = kept[w];
                if (spare[w]) spare[w]->ReleaseDeviceObjects();
                spare[w].reset();
            }
            break;
        }
        shape.SetFormat(2, 44100);
        shape.SetSpectrum(silence.data(), silence.data());
        shape.SetFftSize(n);
        shape.SetColorAnalysis(&analyzer);
        kept[v] = g_scene.currentShapes[v];
        g_scene.currentShapes[v] = &shape;
    }
    bool ready = true;
    for (int v = 0; v < views; ++v)
        ready = ready && (spare[v] != nullptr || g_scene.views[v].device == nullptr ||
                          g_scene.views[v].device->GetDevice() == nullptr);
    PresetRecord* keptPreset = g_scene.currentPreset;
    g_scene.currentPreset = &record;
    // The frames after Start meet the states that the start left, or those an idle frame left;
    // each analysed frame the states the one before it left. Each trial begins from the states
    // the start left, and the last frame drawn is an analysed one, so the next idle frame is
    // drawn for real.
    for (const bool idleFirst : {true, false}) {
        if (!ready) break;
        for (int v = 0; v < views; ++v)
            if (spare[v]) g_scene.views[v].device->GetDevice()->BeginTrial();
        if (idleFirst) g_compositor->RenderIdleFrame();
        for (int frame = 0; frame < 2; ++frame) {
            for (auto& shape : spare)
                if (shape) shape->Update();
            g_compositor->RenderFrame();
        }
        for (int v = 0; v < views; ++v)
            if (spare[v]) g_scene.views[v].device->GetDevice()->EndTrial();
    }
    g_scene.currentPreset = keptPreset;
    for (int v = 0; v < views && ready; ++v) {
        if (!spare[v]) continue;
        g_scene.currentShapes[v] = kept[v];
        spare[v]->ReleaseDeviceObjects();
    }
    // Start brings the image back with the background.
    if (voiceBackground)
        g_textureCache.Remove(g_textureCache.CurrentFolder(), UIMainFrame::kVoiceBackground);
}

bool CVTN::CreateIntroWindow() {
    DestroyIntroWindow();
    m_pIntroWnd = new YUIIntroWnd();
    const ui::Rect rect = panels::ProfileRect(g_layoutConfig, "Main", "RenderSurface");
    if (!m_pIntroWnd->Create("IntroWnd", ui::WS_CHILD | ui::WS_VISIBLE, rect, m_mainFrame.Handle(),
                             0))
        return false;
    m_pIntroWnd->Start();
    ui::UpdateWindow(m_pIntroWnd->Handle());
    return true;
}

bool CVTN::DestroyIntroWindow() {
    delete m_pIntroWnd;
    m_pIntroWnd = nullptr;
    return true;
}

void CVTN::PlaceMainWindow() {
    ui::BringWindowToTop(Handle());
    ui::MoveWindow(Handle(), g_windowX, g_windowY, kWidth, kHeight, true);
    ui::ShowWindow(Handle(), ui::SW_SHOW);
    ui::InvalidateRect(Handle(), nullptr, true);
    ui::UpdateWindow(Handle());
    // The window system shows the window only once the event loop runs, after the whole start:
    // the skinned frame goes on the screen now instead, as far as its parts exist.
    if (ui::PaintNow(Handle(), 1000)) sys::TraceStartStep("skinned frame on screen");
}

bool CVTN::BuildSkinItems() {
    auto keys = [](const char* prefix, std::initializer_list<const char*> suffixes) {
        std::vector<std::string> out;
        for (const char* s : suffixes) out.push_back(std::string(prefix) + s);
        return out;
    };
    const auto grid = {"_11", "_12", "_13", "_21", "_22", "_23", "_31", "_32", "_33"};
    struct Group {
        const char* section;
        std::vector<std::string> keys;
        YDibDC* source;
    };
    const Group groups[] = {
        {"Slider", keys("SliderChannel_Inact", {"_11", "_12", "_13"}), &g_controlImage},
        {"Slider", keys("SliderThumb_Act", grid), &g_controlImage},
        {"Slider", keys("SliderThumb_Dis", grid), &g_controlImage},
        {"PlayerSlider", keys("PlayerSliderChannel_Inact", {"_11", "_12", "_13"}),
         &g_soundControlImage},
        {"PlayerSlider", keys("PlayerSliderThumb_Act", grid), &g_soundControlImage},
        {"Combo", keys("ComboBtn_", {"Act_13", "Act_23", "Act_33", "Dis_13", "Dis_23", "Dis_33"}),
         &g_controlImage},
        {"Combo", keys("ComboBtn_", {"Dis", "Act"}), &g_controlImage},
    };
    size_t item = 0;
    for (const Group& g : groups)
        for (const std::string& key : g.keys) {
            const ui::Rect r = panels::ProfileRect(g_controlImageConfig, g.section, key.c_str());
            m_skinItems[item].Release();
            if (!r.IsEmpty() && g.source->HasImage()) m_skinItems[item].CreateFrom(g.source, r);
            ++item;
        }
    return true;
}

bool CVTN::CreateProgramFrames() {
    if (!m_mainFrame.Create(Handle())) return false;
    m_pMainFrame = &m_mainFrame;
    const ui::Rect surface = panels::ProfileRect(g_layoutConfig, "Main", "RenderSurface");
    auto* help = new YUIIntroWnd();
    if (help->Create("HelpWnd", ui::WS_CHILD | ui::WS_VISIBLE, surface, m_mainFrame.Handle(), 0)) {
        for (const char* page : {"Voice_info01.bmp", "Voice_info02.bmp", "Voice_info03.bmp"})
            if (auto block = panels::ReadPackEntry(m_skinPack, page))
                help->AddPageBitmap(block->data(), block->size());
        m_pHelpWnd = help;
    } else {
        delete help;
    }
    // The preview is a child of the voice frame over the picture area, hidden until the first
    // Start shows it.
    g_previewSurface = new CRenderSurface();
    if (!g_previewSurface->Create("RenderSurface", ui::WS_CHILD, surface, m_mainFrame.Handle(), 0))
        return false;
    if (!m_fullScreen.Create("Full Screen", ui::WS_POPUP, {}, Handle(), 0)) return false;
    if (!CreatePanelFrames()) return false;
    // Only the voice-mode frame is shown, right of where the preference panel's tab would be.
    const int preferWidth = 200;
    const ui::Rect frame{0, 0, m_mainFrame.background().Width(), m_mainFrame.background().Height()};
    ui::MoveWindow(m_mainFrame.Handle(), preferWidth, 0, frame.Width(), frame.Height(), true);
    if (auto region = m_mainFrame.background().CreateRegion(0x00FF0000, 0)) {
        region->Offset(preferWidth, 0);
        ui::SetWindowRegion(Handle(), *region, false);
    }
    return true;
}

bool CVTN::CreateFrameControls() {
    if (!CreatePanelControls()) return false;
    // The preset panel applies the first preset (or the options' and command line's ones).
    if (!CreatePresetPanels()) return false;
    auto& sequencer = ThePresetSequencer();
    if (!sequencer.GetErrorText().empty())
        sys::DebugTrace("first preset not applied: %s\n", sequencer.GetErrorText().c_str());
    return true;
}

bool CVTN::InitMixer() {
    vtn::audio::InitMixer(this);
    return true;
}

namespace {
// Where the output engine posts its notices (the end of a played source, named by its start).
class MainWindowTarget final : public tolva::IMessageTarget {
public:
    bool postMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == tolva::WM_AUDIOOUT_END) wParam = UIPlayerFrame::OutputStart();
        return ui::PostMessage(g_mainWnd.Handle(), message, wParam, lParam);
    }
};
MainWindowTarget g_outputTarget;
}  // namespace

bool CVTN::InitAudio() {
    const std::string port = GetOption("MIDIINPORT");
    const unsigned midiPort = static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10));
    const std::string player = m_programFolder + "/" + audio::kMidiPlayerLibraryFile;
    if (!audio::InitAudio(midiPort, player)) return false;
    app::InstallMidiPlayerPosters(g_midiPlayerLibrary);
    // The output engine gets its device now, so that playing a file can sound later; a machine
    // without one still runs (playing then reports the failure).
    if (g_currentAudioOut != nullptr && !g_currentAudioOut->create(&g_outputTarget))
        sys::DebugTrace("the sound output device could not be created\n");
    if (!m_clickSound.Load(g_datDir + "/click.wav") && m_clickSound.TooLarge())
        NoteUnreadSettings(
            "click.wav",
            "too large (more than " + std::to_string(app::ClickSound::kMaxBytes >> 20) + " MB)");
    return true;
}

void CVTN::ReleaseAudio() {
    m_clickSound.Release();
    audio::ReleaseAudio();
}

bool CVTN::CreateShapeEngines(int k) {
    for (int i = 0; i < 2; ++i)
        for (int kind = 0; kind < kShapeKindCount; ++kind) {
            m_shapeOwned[kind][k][i] = visual::CreateShapeKind(kind);
            g_shapeTable[kind][k][i] = m_shapeOwned[kind][k][i].get();
        }
    return true;
}

void CVTN::ReleaseShapeEngines(int k) {
    for (int i = 0; i < 2; ++i)
        for (int kind = 0; kind < kShapeKindCount; ++kind) {
            visual::CShape* shape = m_shapeOwned[kind][k][i].get();
            for (int v = 0; v < 2; ++v) {
                if (g_scene.currentShapes[v] == shape) g_scene.currentShapes[v] = nullptr;
                if (g_scene.previousShapes[v] == shape) g_scene.previousShapes[v] = nullptr;
            }
            g_shapeTable[kind][k][i] = nullptr;
            m_shapeOwned[kind][k][i].reset();
        }
}

bool CVTN::LoadShapeResources() {
    const int size = panels::ProfileInt(g_configIni, "Info", "ShapeSize");
    // An unknown size takes the middle package rather than none.
    const char* file = size == 64    ? "/Shape64.dat"
                       : size == 256 ? "/Shape256.dat"
                                     : "/Shape128.dat";
    if (!m_shapePack.Open((g_datDir + file).c_str())) return false;
    auto add = [this](const std::string& name) {
        if (auto block = panels::ReadPackEntry(m_shapePack, name.c_str()))
            g_textureCache.AddImage(name, std::move(block), 74, 54);
    };
    PresetTable& table = ThePresetTable();
    const int presets = panels::ProfileInt(table, "Base", "nValidCnt");
    for (int p = 1; p <= presets; ++p) {
        const PresetEntry* e = table.Find("Preset" + std::to_string(p));
        if (e == nullptr) continue;
        for (int i = 0; i < std::clamp(e->nShapeBoxCnt, 0, kPresetNameSlots); ++i)
            if (!g_textureCache.EnsureEntry(e->aStrShapeBox[i], "")) add(e->aStrShapeBox[i]);
        for (int i = 0; i < std::clamp(e->nBgBoxCnt, 0, kPresetNameSlots); ++i)
            if (!g_textureCache.EnsureEntry(e->aStrBgBox[i], "")) add(e->aStrBgBox[i]);
    }
    panels::RegisterAddonBlocks(g_presetExtraConfig);
    for (const char* name : kBuiltInShapes) add(name);
    for (int i = 1; i <= 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "Basic%02d.bmp", i);
        add(name);
    }
    for (const char* mask : kWaveMasks) {
        add(mask);
        g_textureCache.AddGenerated(mask, TextureCache::kShapeFilter,
                                    g_renderOutputs[0].GetDevice(), 0, 0xFFFFFFFFu);
    }
    m_thumbFrame.CreateFrom(&g_controlImage, {433, 553, 510, 610});
    return true;
}

bool CVTN::CreateEngine() {
    DestroyEngine();
    g_engineThread = new CAnalysisEngine();
    m_shapeServices =
        std::make_unique<visual::AppShapeServices>(*g_engineThread, g_scene, g_textureCache);
    m_shapeServices->SetBackgroundOption(GetOption("BGTYPE"));
    visual::SetShapeServices(m_shapeServices.get());
    g_athTable = AthTableFor(g_fftSize.load());
    g_contrastTable = g_contrastTables[0].data();
    return g_engineThread != nullptr;
}

void CVTN::DestroyEngine() {
    if (g_engineThread == nullptr) return;
    g_engineThread->Destroy();
    delete g_engineThread;
    g_engineThread = nullptr;
}

bool CVTN::CreateCompositor() {
    DestroyCompositor();
    g_compositor = new visual::CSceneComposer(g_scene);
    m_engineScene = std::make_unique<visual::ComposerEngineScene>(g_scene, *g_compositor);
    if (g_engineThread != nullptr) g_engineThread->SetScene(m_engineScene.get());
    g_scene.scheduleDisplayRecovery = [this](int ms) { ScheduleDisplayRecovery(ms); };
    // The font stays as the graphics start-up made it; the overlays read the engine's voice
    // statistics and tell the preview where the range handles are.
    if (g_engineThread != nullptr) {
        m_voiceInfo =
            std::make_unique<visual::VoiceInfoReader>(g_engineThread->voice(), m_voiceColour);
        g_scene.voiceInfo = [reader = m_voiceInfo.get()] { return reader->Read(); };
    }
    g_scene.handlesChanged = [last = std::pair<visual::HandleRect, visual::HandleRect>{}](
                                 const visual::HandleRect& max,
                                 const visual::HandleRect& min) mutable {
        if (last == std::pair{max, min}) return;
        last = {max, min};
        ui::PostToUiThread([max, min] {
            if (g_previewSurface == nullptr) return;
            g_previewSurface->m_maxHandle = {max.left, max.top, max.right, max.bottom};
            g_previewSurface->m_minHandle = {min.left, min.top, min.right, min.bottom};
        });
    };
    PublishStatusValues();
    g_textureCache.SetLayers(this);
    ThePresetSequencer().Bind({&g_scene, g_compositor, &g_textureCache, &g_shapeTable});
    SetPresetHost(this);
    SetRenderWindowHost(this);
    return true;
}

void CVTN::DestroyCompositor() {
    if (g_engineThread != nullptr) g_engineThread->SetScene(nullptr);
    m_engineScene.reset();
    g_scene.voiceInfo = nullptr;
    g_scene.handlesChanged = nullptr;
    m_voiceInfo.reset();
    delete g_compositor;
    g_compositor = nullptr;
}

void CVTN::ReleaseRenderWindows() {
    delete g_previewSurface;
    g_previewSurface = nullptr;
    m_secondSurface.reset();
    delete m_pHelpWnd;
    m_pHelpWnd = nullptr;
    CloseCachedPicture();
    DestroyIntroWindow();
}
