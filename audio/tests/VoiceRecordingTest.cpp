// Recordings made by sox, heard by the real input engine on the file capture device and analysed
// frame by frame by the real engine, while the test moves the sound clock: it decides how much
// new sound each frame finds, as a busy machine or a slow capture would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/AnalysisEngine.h"
#include "audio/AudioStartup.h"
#include "audio/ModuleDiscovery.h"
#include "audio/engine/EngineServices.h"
#include "audio/tests/ShapelessScene.h"
#include "platform/sound/Clock.h"
#include "tests/ProcessTempFolder.h"
#include "tests/TestPaths.h"

namespace {

// Takes the voice summary on every drawn frame, as the voice information over the picture does.
class SummaryScene : public vtn::audio::testing::ShapelessScene {
public:
    CAnalysisEngine* engine = nullptr;
    int frames = 0;

    void RenderFrame() override {
        uint8_t record[7] = {};
        engine->GetVoiceSummary(record);
        ++frames;
    }
};

// How the frames fall on the sound clock, in ms between one frame's read and the next: the
// steps are taken in turn until the recording has been heard. The file capture device delivers
// its sound in periods of 10 ms.
struct Schedule {
    const char* name;
    std::vector<double> stepsMs;
};
// A frame every 60th of a second.
const Schedule kSteady{"60 frames a second", {1000.0 / 60}};
// The frames come faster than the capture delivers: three of them read each period.
const Schedule kSlowCapture{"a capture slower than the frames", {3.3, 3.3, 3.4}};
// A starved analysis thread: held up for most of a frame period, it then runs its late frames
// one after another, before the capture has delivered anything new.
const Schedule kStarved{"a starved analysis thread", {50, 0.5, 0.5}};
const Schedule* const kSchedules[] = {&kSteady, &kSlowCapture, &kStarved};

class VoiceRecording : public ::testing::Test {
protected:
    void SetUp() override {
        dir = vtn::testsupport::ProcessTempFolder();
        ASSERT_FALSE(dir.empty());
        vtn::sound::UseClock(&clock);
        ::setenv("VTN_SOUND", "file", 1);
        CreateEngineEvents();
        g_fftSize = 2048;
        g_athTable = nullptr;
        g_contrastTable = nullptr;
        g_targetFps = 1000;  // the engine's own pacing stays short: the sound clock sets the pace
        g_volumeTriggerPercent = -1.0f;
        g_voiceStatsOn = 1;
        g_audioSourceState = kSourceMicIn;
    }
    void TearDown() override {
        engine.reset();
        vtn::audio::DestroyAudioModules();
        vtn::audio::SetModuleFolderForTesting({});
        DestroyEngineEvents();
        g_audioSourceState = kSourceStopped;
        g_targetFps = 60;
        vtn::sound::UseClock(nullptr);
        ::unsetenv("VTN_SOUND");
        ::unsetenv("VTN_CAPTURE_FILE");
    }

    // A WAV joined by sox from the parts, each made by `sox -n` with its effects; empty when sox
    // is missing.
    std::string JoinWav(const std::vector<std::string>& parts) {
        const std::string wav = dir + "/heard.wav";
        // Repeatable: the same noise on every run.
        std::string cmd = "sox -R";
        for (const std::string& part : parts) cmd += " '|sox -R -n -r 44100 -c 1 -p " + part + "'";
        cmd += " -c 2 -b 16 '" + wav + "' 2>/dev/null";
        return std::system(cmd.c_str()) == 0 ? wav : std::string();
    }

    // Hears the WAV once through, its seconds long, with the frames falling as the schedule
    // says; the statistics are the engine's, fresh for each recording.
    const CVoiceStatistics& Hear(const std::string& wav, double seconds, const Schedule& s) {
        engine.reset();
        vtn::audio::DestroyAudioModules();
        ::setenv("VTN_CAPTURE_FILE", wav.c_str(), 1);
        vtn::audio::SetModuleFolderForTesting(VTN_BIN_DIR);
        EXPECT_TRUE(vtn::audio::StartAudioInput());
        EXPECT_TRUE(g_currentAudioIn != nullptr && g_currentAudioIn->init(nullptr) &&
                    g_currentAudioIn->start());
        engine = std::make_unique<CAnalysisEngine>();
        scene = std::make_unique<SummaryScene>();
        scene->engine = engine.get();
        engine->SetScene(scene.get());
        engine->AllocateBuffers();
        // Off the periods' edges: where the capture and read cursors meet, a read gives nothing.
        double heardMs = 1.0;
        clock.advanceNs(1000000);
        for (size_t i = 0; heardMs < seconds * 1000.0; ++i) {
            const double step = s.stepsMs[i % s.stepsMs.size()];
            clock.advanceNs(static_cast<int64_t>(step * 1e6));
            heardMs += step;
            engine->ProcessFrame();
        }
        return engine->voice();
    }

    std::string dir;
    vtn::sound::ManualClock clock;
    std::unique_ptr<CAnalysisEngine> engine;
    std::unique_ptr<SummaryScene> scene;
};

const std::string kRoom = "synth 0.5 pinknoise vol 0.01";

std::string Note(double hz, double seconds) {
    return "synth " + std::to_string(seconds) + " sine " + std::to_string(hz) + " vol 0.5";
}

TEST_F(VoiceRecording, AHeldToneCountsEachStretchOfSoundOnce) {
    // A room, then a tone: the summary takes a window only when none of its sound was in the
    // last one it took, however often the frames read the capture. A window of 2048 samples
    // (46 ms) ends on the capture's 10 ms periods, so one is taken every 50 ms, and the summary
    // counts every third: 13 in the 1.95 s of tone heard.
    const std::string wav = JoinWav({kRoom, Note(440, 2.5)});
    if (wav.empty()) GTEST_SKIP() << "sox missing";
    for (const Schedule* s : kSchedules) {
        const CVoiceStatistics& v = Hear(wav, 2.5, *s);
        EXPECT_NEAR(v.windowCount(), 13, 1) << s->name;
        EXPECT_NEAR(v.averagePitch(), 440, 11) << s->name;
    }
}

// Noise shaped like syllables (bursts of hiss over speech's band, with short gaps) and the quiet of
// a room have no pitch that holds, however the frames fall: the range stays empty.
TEST_F(VoiceRecording, NoiseBurstsAndARoomNeverWidenTheRange) {
    const auto burst = [](const char* colour, double seconds, int centre, int width,
                          const char* level) {
        return "synth " + std::to_string(seconds) + " " + colour + " band " +
               std::to_string(centre) + " " + std::to_string(width) + " fade q 0.03 " +
               std::to_string(seconds) + " 0.08 vol " + level;
    };
    const std::string gap = "synth 0.12 pinknoise vol 0.01";
    struct Recording {
        const char* name;
        std::vector<std::string> parts;
    };
    std::vector<Recording> recordings{{"a quiet room", {kRoom, kRoom, kRoom, kRoom}}};
    for (const char* colour : {"pinknoise", "whitenoise", "brownnoise"}) {
        Recording r{colour, {kRoom}};
        const double lengths[] = {0.18, 0.25, 0.12, 0.3, 0.2, 0.15, 0.28, 0.22};
        for (int i = 0; i < 8; ++i) {
            r.parts.push_back(burst(colour, lengths[i], 500 + 150 * i, 3000, "0.6"));
            r.parts.push_back(gap);
        }
        recordings.push_back(r);
    }
    for (const Recording& r : recordings) {
        const std::string wav = JoinWav(r.parts);
        if (wav.empty()) GTEST_SKIP() << "sox missing";
        for (const Schedule* s : kSchedules) {
            const CVoiceStatistics& v = Hear(wav, 3.0, *s);
            EXPECT_EQ(v.lowestPitch(), 10000) << r.name << ", " << s->name;
            EXPECT_EQ(v.highestPitch(), 0) << r.name << ", " << s->name;
        }
    }
}

// A melody from C4 to C5 with abrupt note changes: the range is its lowest and its highest note,
// not the pitch one window found where a note changed, read over and over by late frames.
TEST_F(VoiceRecording, AMelodysRangeHoldsItsNotesWhenTheFramesFallBehind) {
    std::vector<std::string> parts{kRoom};
    for (double f : {261.63, 329.63, 392.0, 523.25, 392.0, 329.63, 261.63, 523.25, 261.63})
        parts.push_back(Note(f, 0.3));
    parts.push_back(kRoom);
    const std::string wav = JoinWav(parts);
    if (wav.empty()) GTEST_SKIP() << "sox missing";
    const double semitone = std::pow(2.0, 1.0 / 12.0);
    for (const Schedule* s : kSchedules) {
        const CVoiceStatistics& v = Hear(wav, 3.7, *s);
        EXPECT_GE(v.lowestPitch(), 261.63 / semitone) << s->name;
        EXPECT_LE(v.lowestPitch(), 261.63 * semitone) << s->name;
        EXPECT_GE(v.highestPitch(), 523.25 / semitone) << s->name;
        EXPECT_LE(v.highestPitch(), 523.25 * semitone) << s->name;
    }
}

}  // namespace
