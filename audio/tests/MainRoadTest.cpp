// The main road with the real modules: the file capture device "hears" a 440 Hz tone, the input
// engine and the sound objects are found in the program folder and bound, and the analysis
// thread turns the captured frames into coloured peaks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "audio/AnalysisEngine.h"
#include "audio/AudioStartup.h"
#include "audio/MidiInput.h"
#include "audio/MidiPlayerLibrary.h"
#include "audio/ModuleDiscovery.h"
#include "audio/engine/EngineServices.h"
#include "audio/tests/ShapelessScene.h"
#include "platform/midi/Backend.h"
#include "platform/midi/FakeMidiIn.h"
#include "tests/TestPaths.h"

namespace {

class RecordingScene : public vtn::audio::testing::ShapelessScene {
public:
    const CAnalysisEngine* engine = nullptr;
    std::atomic<int> frames{0};
    std::mutex lock;
    std::vector<ColorPeak> strongest;

    void RenderFrame() override {
        const CColorAnalyzer& a = engine->analyzerA();
        if (a.colorPeakCount() > 0) {
            std::lock_guard guard(lock);
            strongest.push_back(a.colorPeaks()[0]);
        }
        ++frames;
    }
};

TEST(MainRoad, CapturedToneBecomesItsToneColour) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("vtn_main_road_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string tone = (dir / "tone.wav").string();
    const std::string cmd =
        "sox -n -r 44100 -c 2 -b 16 '" + tone + "' synth 5 sine 440 vol 0.5 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "sox missing";
    ::setenv("VTN_SOUND", "file", 1);
    ::setenv("VTN_CAPTURE_FILE", tone.c_str(), 1);

    vtn::audio::SetModuleFolderForTesting(VTN_BIN_DIR);
    ASSERT_TRUE(vtn::audio::StartAudioInput());
    ASSERT_TRUE(g_currentAudioIn->init(nullptr));
    ASSERT_TRUE(g_currentAudioIn->start());

    CreateEngineEvents();
    g_fftSize = 4096;
    g_audioSourceState = kSourceMicIn;
    RecordingScene scene;
    auto engine = std::make_unique<CAnalysisEngine>();
    scene.engine = engine.get();
    engine->SetScene(&scene);
    ASSERT_TRUE(engine->Create());
    for (int i = 0; i < 400 && scene.frames < 20; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine->Destroy();
    engine.reset();

    vtn::audio::DestroyAudioModules();
    vtn::audio::SetModuleFolderForTesting({});
    DestroyEngineEvents();
    g_audioSourceState = kSourceStopped;
    ::unsetenv("VTN_SOUND");
    ::unsetenv("VTN_CAPTURE_FILE");
    fs::remove_all(dir);

    ASSERT_GE(scene.frames, 20);
    ASSERT_GE(scene.strongest.size(), 10u);
    CTintara colour;
    uint8_t r, g, b;
    colour.GetRGB(440.0, &r, &g, &b);
    int matching = 0;
    for (const ColorPeak& p : scene.strongest) {
        EXPECT_NEAR(p.frequency, 440.0, 44100.0 / 4096) << p.bin;
        if (std::abs(p.red - r) <= 8 && std::abs(p.green - g) <= 8 && std::abs(p.blue - b) <= 8)
            ++matching;
    }
    EXPECT_EQ(matching, static_cast<int>(scene.strongest.size()));
}

}  // namespace

namespace {

TEST(AudioStartup, BindsTheRealModulesOfTheProgramFolder) {
    namespace fs = std::filesystem;
    ::setenv("VTN_SOUND", "null", 1);
    vtn::audio::SetModuleFolderForTesting(VTN_BIN_DIR);
    // Readers come in their own modules; without any, start-up stops at the source scan.
    bool haveReaders = false;
    for (const auto& entry : fs::directory_iterator(VTN_BIN_DIR))
        haveReaders |= entry.path().filename().string().rfind("tolva_wav", 0) == 0;
    const bool started = vtn::audio::InitAudio(0);
    EXPECT_EQ(started, haveReaders);
    EXPECT_NE(g_currentAudioIn, nullptr);
    EXPECT_NE(g_currentAudioOut, nullptr);
    EXPECT_FALSE(g_audioOutSBufferModules.empty());
    EXPECT_EQ(g_midiPlayerLibrary.IsLoaded(), haveReaders);
    if (started) {
        // MIDI input mode hears the port chosen at start-up from the first Start on.
        ASSERT_NE(g_midiInDevice, nullptr);
        vtn::midi::SetBackendForTesting(vtn::midi::Backend::Null);
        g_midiNoteTable.Clear();
        EXPECT_TRUE(g_midiInDevice->Start());
        vtn::midi::FakeMidiIn::Send(0, vtn::midi::PackShortMessage(0x90, 62, 100));
        EXPECT_TRUE(vtn::midi::FakeMidiIn::Flush(0));
        EXPECT_FLOAT_EQ(g_midiNoteTable.GetLevel(0, 62), 100.0f);
    }

    // The MIDI file player library of the program folder binds all of its names.
    ASSERT_TRUE(g_midiPlayerLibrary.Load(vtn::audio::kMidiPlayerLibraryFile))
        << g_midiPlayerLibrary.error();
    EXPECT_TRUE(g_midiPlayerLibrary.Call(g_midiPlayerLibrary.isStop));

    vtn::audio::ReleaseAudio();
    EXPECT_FALSE(g_midiPlayerLibrary.IsLoaded());
    EXPECT_EQ(g_currentAudioOut->getAudioOutSBuffer(), nullptr);  // the engine holds no binding
    vtn::audio::DestroyAudioModules();
    vtn::audio::SetModuleFolderForTesting({});
    vtn::midi::SetBackendForTesting(std::nullopt);
    ::unsetenv("VTN_SOUND");
}

}  // namespace
