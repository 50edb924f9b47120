// The main road drawn: the file capture device "hears" a 440 Hz tone, the analysis thread
// turns it into coloured peaks, feeds an "Ameba" shape and has the composer draw the view; the
// picture shows the tone colour of 440 Hz.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "audio/AnalysisEngine.h"
#include "audio/AudioStartup.h"
#include "audio/ModuleDiscovery.h"
#include "audio/engine/EngineServices.h"
#include "platform/gfx/tests/GfxTestUtil.h"
#include "tests/TestPaths.h"
#include "tintara/Tintara.h"
#include "visual/EngineBridge.h"
#include "visual/d3d/TextureCache.h"
#include "visual/d3d/YDXEnum.h"
#include "visual/shapes/ShapeAmeba.h"

using namespace vtn::visual;
namespace gfx = vtn::gfx;

namespace {

constexpr uint32_t kSize = 64;

class SquareWindow : public gfx::PresentWindow {
public:
    uint32_t ClientWidth() const override { return kSize; }
    uint32_t ClientHeight() const override { return kSize; }
    void ShowImage(const uint32_t*, uint32_t, uint32_t) override {}
};

// Cosine between the summed colour of the lit pixels and a colour.
double Agreement(const std::vector<uint32_t>& pixels, double r, double g, double b) {
    double sr = 0, sg = 0, sb = 0;
    for (uint32_t p : pixels) {
        sr += (p >> 16) & 0xFF;
        sg += (p >> 8) & 0xFF;
        sb += p & 0xFF;
    }
    const double n = std::sqrt(sr * sr + sg * sg + sb * sb) * std::sqrt(r * r + g * g + b * b);
    return n == 0 ? 0 : (sr * r + sg * g + sb * b) / n;
}

// The scene of the composer, counting the frames the engine had drawn.
class CountingScene : public ComposerEngineScene {
public:
    using ComposerEngineScene::ComposerEngineScene;
    void RenderFrame() override {
        ComposerEngineScene::RenderFrame();
        ++frames;
    }
    std::atomic<int> frames{0};
};

}  // namespace

TEST(MainRoadPicture, ACapturedToneIsDrawnInItsToneColour) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vtn_picture_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string tone = (dir / "tone.wav").string();
    const std::string cmd =
        "sox -n -r 44100 -c 2 -b 16 '" + tone + "' synth 5 sine 440 vol 0.5 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "sox missing";
    ::setenv("VTN_SOUND", "file", 1);
    ::setenv("VTN_CAPTURE_FILE", tone.c_str(), 1);
    // Looped: on a loaded machine setting up the device can outlast the file.
    ::setenv("VTN_CAPTURE_LOOP", "1", 1);
    vtn::audio::SetModuleFolderForTesting(VTN_BIN_DIR);
    ASSERT_TRUE(vtn::audio::StartAudioInput());
    ASSERT_TRUE(g_currentAudioIn->init(nullptr));
    ASSERT_TRUE(g_currentAudioIn->start());

    // One view of 64 x 64 with an "Ameba" of filled discs.
    SquareWindow window;
    gfx::SetScreens({gfx::Screen{"test", 0, 0, 1024, 768, 60, {}}});
    YDXEnum enumeration;
    ASSERT_TRUE(enumeration.Enumerate(true));
    YDXDevice device;
    ASSERT_EQ(device.Create(&enumeration, &window, true, 0), 1);
    SceneState scene;
    ASSERT_TRUE(CreateViewResources(&device, kSize, kSize, scene.views[0]));
    scene.viewWindowWidth[0] = scene.viewWindowHeight[0] = kSize;
    scene.outputCount = 1;
    scene.transitionActive = 0;
    scene.voiceStatsOn = 0;
    PresetRecord live;
    live.strEqualizer = "Ameba";
    live.nShapeNumber = 10;
    live.nShapeSize = 100;
    live.fFoTime = 0.5f;
    live.nFoStartValue = 100;
    live.nFoEndValue = 100;
    AddonSettings addon = AddonSettings::DefaultsFor(live);
    addon.bFillInside = 1;
    addon.bSmoothLine = 0;
    scene.currentPreset = &live;
    scene.currentAddon = &addon;

    CreateEngineEvents();
    g_fftSize = 4096;
    g_audioSourceState = kSourceMicIn;
    auto engine = std::make_unique<CAnalysisEngine>();
    TextureCache textures;
    AppShapeServices services(*engine, scene, textures);
    SetShapeServices(&services);
    CShapeAmeba shape;
    shape.SetPresetRecord(&live);
    shape.SetAddonSettings(&addon);
    shape.SetViewParams(kSize, kSize, kSize, kSize);
    ASSERT_TRUE(shape.CreateDeviceObjects(device.GetDevice()));
    scene.currentShapes[0] = &shape;
    CSceneComposer composer(scene);
    CountingScene engineScene(scene, composer);
    engine->SetScene(&engineScene);

    ASSERT_TRUE(engine->Create());
    // Generous: a loaded machine draws slowly; the bound only ends a run that never draws.
    for (int i = 0; i < 3000 && engineScene.frames < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    engine->Destroy();
    const auto pixels = gfx::test::ReadBack(*device.GetDevice());

    engine.reset();
    SetShapeServices(nullptr);
    vtn::audio::DestroyAudioModules();
    vtn::audio::SetModuleFolderForTesting({});
    DestroyEngineEvents();
    g_audioSourceState = kSourceStopped;
    g_fftSize = 2048;
    ::unsetenv("VTN_SOUND");
    ::unsetenv("VTN_CAPTURE_FILE");
    ::unsetenv("VTN_CAPTURE_LOOP");
    fs::remove_all(dir);

    EXPECT_GE(engineScene.frames.load(), 20);
    CTintara colour;
    unsigned char r, g, b;
    colour.GetRGB(440.0, &r, &g, &b);
    EXPECT_GT(Agreement(pixels, r, g, b), 0.95);
}
