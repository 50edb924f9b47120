#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "audio/AnalysisEngine.h"
#include "audio/MidiInput.h"
#include "audio/ModuleDiscovery.h"
#include "audio/engine/EnginePause.h"
#include "audio/engine/EngineServices.h"
#include "platform/midi/Backend.h"
#include "platform/midi/FakeMidiIn.h"

namespace {

// A capture engine that hands out frames of a sine (or of a given level) and counts its calls.
class FakeCapture : public tolva::IAudioIn {
public:
    std::atomic<int> frames{0};
    std::atomic<int> shortBy{0};
    std::atomic<int> amplitude{16000};
    double hz = 440.0;
    double secondHz = 0.0;     // a second tone mixed in when not 0
    double secondShare = 0.0;  // its amplitude as a share of the first one's
    tolva::WAVEFORMATEX format{1, 2, 44100, 176400, 4, 16, 0};
    long long position = 0;

    bool create() override { return true; }
    bool release() override { return true; }
    bool init(const tolva::WAVEFORMATEX*) override { return true; }
    bool getFormat(tolva::WAVEFORMATEX** f) override {
        *f = &format;
        return true;
    }
    // Each frame hears sound of its own, with no capture clock to tell where it ends.
    bool getPos(tolva::uint*) override { return false; }
    bool getFrameEx(void*, tolva::uint, tolva::uint*, tolva::uint, tolva::uint*) override {
        return false;
    }
    bool getFrame(void* destination, tolva::uint bytes, tolva::uint* delivered) override {
        ++frames;
        auto* out = static_cast<int16_t*>(destination);
        const int channels = format.nChannels;
        const int count = static_cast<int>(bytes) / 2 / channels;
        for (int i = 0; i < count; ++i, ++position) {
            const double t = static_cast<double>(position) / format.nSamplesPerSec;
            double v = amplitude * std::sin(2.0 * std::numbers::pi * hz * t);
            if (secondHz > 0)
                v += amplitude * secondShare * std::sin(2.0 * std::numbers::pi * secondHz * t);
            for (int c = 0; c < channels; ++c) out[i * channels + c] = static_cast<int16_t>(v);
        }
        *delivered = bytes - static_cast<tolva::uint>(shortBy.load());
        return true;
    }
    bool start() override { return true; }
    bool stop() override { return true; }
    bool isStart() override { return true; }
    void setAudioInObject(vorn::IAudioInObject*) override {}
    void setAudioInBuffer(vorn::IAudioInSBuffer*) override {}
};

// The fake capture with a clock: its total of captured bytes moves when the test says, or
// while a frame is being read.
class ClockedCapture : public FakeCapture {
public:
    tolva::uint total = 0;
    tolva::uint duringRead = 0;  // what the capture brings while the next frame reads
    bool getPos(tolva::uint* bytes) override {
        *bytes = total;
        return true;
    }
    bool getFrame(void* destination, tolva::uint bytes, tolva::uint* delivered) override {
        total += duringRead;
        duringRead = 0;
        return FakeCapture::getFrame(destination, bytes, delivered);
    }
};

class CountingShape : public vtn::audio::ShapeView {
public:
    int updates = 0;
    uint16_t channels = 0, rate = 0;
    const CColorAnalyzer* analysis = nullptr;
    void SetFormat(uint16_t c, uint16_t r) override {
        channels = c;
        rate = r;
    }
    void SetSpectrum(const double*, const double*) override {}
    void SetFftSize(int) override {}
    void SetColorAnalysis(const CColorAnalyzer* a) override { analysis = a; }
    void Update() override { ++updates; }
};

// The stand-in for the composer and the preset sequencer's shape tables.
class StubScene : public vtn::audio::EngineScene {
public:
    CountingShape shape;
    std::atomic<int> idleFrames{0};
    std::atomic<int> frames{0};
    vtn::audio::PresetAnalysisSettings settings;
    vtn::audio::ShapeView* CurrentShape(int view) override { return view == 0 ? &shape : nullptr; }
    vtn::audio::ShapeView* PreviousShape(int) override { return nullptr; }
    vtn::audio::PresetAnalysisSettings CurrentSettings() override { return settings; }
    vtn::audio::PresetAnalysisSettings PreviousSettings() override { return settings; }
    void RenderIdleFrame() override { ++idleFrames; }
    void RenderFrame() override { ++frames; }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateEngineEvents();
        g_fftSize = 1024;
        g_athTable = nullptr;
        g_contrastTable = nullptr;
        g_targetFps = 60;
        g_volumeTriggerPercent = -1.0f;
        g_voiceStatsOn = 1;
        g_audioSourceState = kSourceMicIn;
        g_currentAudioIn = &capture;
        g_currentAudioOut = nullptr;
        engine = std::make_unique<CAnalysisEngine>();
        engine->SetScene(&scene);
    }
    void TearDown() override {
        engine.reset();
        g_currentAudioIn = nullptr;
        vtn::app::SetMessageSender(nullptr);
        DestroyEngineEvents();
        g_audioSourceState = kSourceStopped;
    }

    FakeCapture capture;
    StubScene scene;
    std::unique_ptr<CAnalysisEngine> engine;
};

TEST_F(EngineTest, AnalysedFrameColoursTheToneAndDrawsIt) {
    engine->AllocateBuffers();
    ASSERT_EQ(engine->ProcessFrame(), 1);
    EXPECT_EQ(capture.frames, 1);
    EXPECT_TRUE(FrameDoneEvent->IsSet());
    ASSERT_GT(engine->mergedCount(), 0);
    const int bin = engine->mergedPeaks()[0].bin;
    EXPECT_EQ(bin, static_cast<int>(std::lround(440.0 * 1024 / 44100.0)));
    EXPECT_EQ(scene.frames, 1);
    EXPECT_EQ(scene.shape.updates, 1);
    EXPECT_EQ(scene.shape.channels, 2);
    EXPECT_EQ(scene.shape.rate, 44100);
    EXPECT_EQ(scene.shape.analysis, &engine->analyzerA());
    const CColorAnalyzer& a = engine->analyzerA();
    ASSERT_GT(a.colorPeakCount(), 0);
    EXPECT_NEAR(a.colorPeaks()[0].frequency, 440.0, 44100.0 / 1024);
    EXPECT_EQ(engine->currentLevel(), 15999.0);
}

TEST_F(EngineTest, ParkedEngineReadsNothingAndAnswersQuickly) {
    ASSERT_TRUE(engine->Create());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const auto start = std::chrono::steady_clock::now();
    {
        EnginePause pause;
        const auto waited = std::chrono::steady_clock::now() - start;
        // A park waits for one pass; the bound catches a park that hangs, not a slow machine.
        EXPECT_LT(waited, std::chrono::seconds(5));
        const int before = capture.frames;
        for (int i = 0; i < 5; ++i) {
            FrameDoneEvent->Reset();
            const auto t0 = std::chrono::steady_clock::now();
            ASSERT_EQ(FrameDoneEvent->Wait(1000), vtn::sys::WaitResult::Signaled);
            EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
        }
        EXPECT_EQ(capture.frames, before);
        EXPECT_EQ(g_enginePaused, 1);
    }
    EXPECT_EQ(g_enginePaused, 0);
    engine->Destroy();
    EXPECT_FALSE(engine->HasThread());
}

TEST_F(EngineTest, StopEventEndsTheThreadWithoutSignallingFrameDone) {
    ASSERT_TRUE(engine->Create());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EngineStopEvent->Set();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    FrameDoneEvent->Reset();
    const int frames = capture.frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(FrameDoneEvent->IsSet());  // no pass runs any more
    EXPECT_EQ(capture.frames, frames);
    // The worker left its loop and freed its arrays on its own (the join frees nothing); the
    // arrays are read only after the join, which orders them after the worker's last write.
    engine->Destroy();
    EXPECT_EQ(engine->mergedPeaks(), nullptr);
}

TEST_F(EngineTest, ShortReadDropsTheFrame) {
    engine->AllocateBuffers();
    ASSERT_EQ(engine->ProcessFrame(), 1);
    const double level = engine->currentLevel();
    const double leftAtPeak = engine->leftSpectrum()[10];
    capture.shortBy = 4;
    capture.amplitude = 1000;
    ASSERT_EQ(engine->ProcessFrame(), 1);
    EXPECT_TRUE(FrameDoneEvent->IsSet());
    EXPECT_EQ(scene.frames, 1);
    EXPECT_EQ(engine->leftSpectrum()[10], leftAtPeak);
    EXPECT_EQ(engine->previousLevel(), level);
}

TEST_F(EngineTest, ARestAfterADrawnFrameCountsItsDrawingTime) {
    engine->AllocateBuffers();
    EXPECT_EQ(engine->RestMs(), 10);  // nothing drawn yet
    ASSERT_EQ(engine->ProcessFrame(), 1);
    ASSERT_EQ(scene.frames, 1);
    // Drawing took most of the 16.7 ms period: the next pass rests only for what is left.
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
    EXPECT_LT(engine->RestMs(), 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine->RestMs(), 0);  // late: no rest (pacing still sleeps 1 ms)
    capture.shortBy = 4;
    ASSERT_EQ(engine->ProcessFrame(), 1);
    EXPECT_EQ(scene.frames, 1);
    // A window not yet full fills at any moment: the next look comes a millisecond later.
    EXPECT_EQ(engine->RestMs(), 1);
    capture.shortBy = 0;
    g_audioSourceState = kSourceStopped;
    ASSERT_EQ(engine->ProcessFrame(), 1);
    EXPECT_EQ(scene.frames, 1);
    EXPECT_EQ(engine->RestMs(), 10);  // a pass with nothing to draw rests the full 10 ms
}

TEST_F(EngineTest, AParkedPassLooksAgainAMillisecondLater) {
    engine->AllocateBuffers();
    PauseRequestEvent->Set();
    ASSERT_EQ(engine->ProcessFrame(), 1);
    EXPECT_TRUE(FrameDoneEvent->IsSet());
    EXPECT_EQ(scene.frames, 0);
    EXPECT_EQ(engine->RestMs(), 1);  // the first frame after a pause is not held up by a rest
    PauseRequestEvent->Reset();
    ASSERT_EQ(engine->ProcessFrame(), 1);
    EXPECT_EQ(scene.frames, 1);
}

// At 60 frames a second (a period of 16.67 ms, 16 whole): what a frame leaves for the next one.
TEST(Pacing, AnOvershootMakesTheNextFrameDueSoonerByAllOfIt) {
    struct Case {
        float overshootMs, carryMs;
    };
    const float period = 1000.0f / 60.0f;
    for (const Case c : {Case{0.0f, -period},         // on time: a whole period to the next
                         Case{1.6f, 1.6f - period},   // the last 1 ms sleep and a fraction
                         Case{0.4f, 0.4f - period},   // a fraction of a millisecond counts
                         Case{20.0f, 4.0f - period},  // late by more than a period: the rest
                         Case{32.0f, -period}}) {     // late by two whole periods
        EXPECT_NEAR(vtn::audio::PacingCarryMs(c.overshootMs, period), c.carryMs, 1e-4f)
            << "overshoot " << c.overshootMs;
    }
}

// Whatever a pass takes, the frames fall due on a grid of the period (20 ms at 50 frames a
// second): each carry counts the time up to the end of its pacing, the last sleep included.
TEST_F(EngineTest, PacedFramesFallDueOnAGridOfThePeriod) {
    engine->AllocateBuffers();
    g_targetFps = 50;
    g_appliedFps = 50;
    g_frameTimer.Reset(50);
    const float firstDue = g_frameTimer.lastFrameMs - g_frameTimer.pacingAccumulatorMs;
    for (int frame = 1; frame <= 6; ++frame) {
        // Some passes start late within the period, one later than a whole period.
        if (frame % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(7));
        if (frame == 3) std::this_thread::sleep_for(std::chrono::milliseconds(27));
        ASSERT_EQ(engine->ProcessFrame(), 1);
        const float due = g_frameTimer.lastFrameMs - g_frameTimer.pacingAccumulatorMs;
        const float offGrid = std::fmod(due - firstDue, 20.0f);
        EXPECT_LT(std::min(offGrid, 20.0f - offGrid), 0.2f) << "frame " << frame;
    }
    g_targetFps = 60;
    g_appliedFps = 60;
    g_frameTimer.Reset(60);
}

TEST_F(EngineTest, StoppedStateDrawsIdleFramesAndPausedStateNothing) {
    engine->AllocateBuffers();
    g_audioSourceState = kSourceStopped;
    g_currentAudioIn = nullptr;
    engine->ProcessFrame();
    EXPECT_EQ(scene.idleFrames, 1);
    g_audioSourceState = kSourceFilePaused;
    engine->ProcessFrame();
    EXPECT_EQ(scene.idleFrames, 1);
    EXPECT_EQ(scene.frames, 0);
    g_audioSourceState = kSourceMicIn;
    g_currentAudioIn = &capture;
    engine->renderOnly = 1;
    engine->ProcessFrame();
    EXPECT_EQ(capture.frames, 0);
    EXPECT_EQ(scene.frames, 0);
}

TEST_F(EngineTest, MonoSourceLeavesTheRightSpectrumAlone) {
    engine->AllocateBuffers();
    capture.format.nChannels = 1;
    capture.format.nBlockAlign = 2;
    const double before = engine->rightSpectrum()[10];
    engine->ProcessFrame();
    EXPECT_EQ(engine->rightSpectrum()[10], before);
    EXPECT_EQ(scene.shape.channels, 1);
    for (int i = 0; i < engine->panRecordCount(); ++i) EXPECT_EQ(engine->panRecords()[i].pan, 0.0f);
    EXPECT_GT(engine->panRecordCount(), 0);
}

TEST_F(EngineTest, VolumeJumpAsksForTheNextPreset) {
    struct Case {
        float percent;
        int second;
        int sends;
    };
    const Case cases[] = {{150, 6100, 1}, {150, 6000, 0}, {1000, 30000, 0}, {-1, 30000, 0}};
    for (const Case& c : cases) {
        std::atomic<int> sends{0};
        vtn::app::SetMessageSender([&](vtn::app::AppWindow to, uint32_t msg, uintptr_t, intptr_t) {
            if (to == vtn::app::AppWindow::PreferencePanel && msg == WM_SONG_END) ++sends;
            return intptr_t{0};
        });
        auto e = std::make_unique<CAnalysisEngine>();
        e->SetScene(&scene);
        e->AllocateBuffers();
        g_volumeTriggerPercent = c.percent;
        capture.amplitude = 4001;  // the largest sample of the frame is 4000
        e->ProcessFrame();
        ASSERT_EQ(e->currentLevel(), 4000.0);
        capture.amplitude = c.second + 1;
        e->ProcessFrame();
        EXPECT_EQ(sends, c.sends) << c.percent << " " << c.second;
    }
}

TEST_F(EngineTest, TheVoiceMeasuresOnlyFramesWithSoundNewSinceTheLastRead) {
    // Each frame comes louder, so a measured frame shows a new energy; the picture is drawn
    // every time.
    ClockedCapture clocked;
    g_currentAudioIn = &clocked;
    engine->AllocateBuffers();
    const tolva::uint window = 4 * 1024;
    struct Step {
        const char* what;
        tolva::uint before;  // what the capture brought before the read
        tolva::uint during;  // ... and while the frame read
        bool measured;
    };
    const Step steps[] = {
        {"a whole window", window, 0, true},
        {"nothing", 0, 0, false},
        {"a tenth of a window", window / 10, 0, true},
        {"nothing again", 0, 0, false},
        // The read may have ended before or after that sound: it waits for the next frame.
        {"sound only during the read", 0, window, false},
        {"nothing after it", 0, 0, false},
        {"a period", 1764, 0, true},
    };
    int amplitude = 1000;
    clocked.amplitude = amplitude;
    engine->ProcessFrame();
    for (const Step& step : steps) {
        const double energy = engine->voice().frameEnergy();
        const int drawn = scene.frames;
        clocked.total += step.before;
        clocked.duringRead = step.during;
        clocked.amplitude = amplitude += 1000;
        engine->ProcessFrame();
        EXPECT_EQ(scene.frames, drawn + 1) << step.what;
        EXPECT_EQ(engine->voice().frameEnergy() != energy, step.measured) << step.what;
    }
    g_currentAudioIn = &capture;
}

TEST_F(EngineTest, VoicePitchOfTonesLiesWithinABin) {
    struct Case {
        int fftSize;
        uint32_t rate;
        double hz;
        double secondHz;
        double secondShare;
        double pitch;  // what the voice overlay should say
    };
    const Case cases[] = {
        {512, 44100, 440, 0, 0, 440},
        {1024, 44100, 440, 0, 0, 440},
        {2048, 44100, 440, 0, 0, 440},
        {4096, 44100, 440, 0, 0, 440},
        {1024, 44100, 150, 0, 0, 150},
        {2048, 44100, 110, 0, 0, 110},
        {2048, 44100, 261.63, 0, 0, 261.63},
        {2048, 44100, 329.6, 0, 0, 329.6},
        {2048, 44100, 880, 0, 0, 880},
        {4096, 44100, 196, 0, 0, 196},
        {512, 44100, 1000, 0, 0, 1000},
        {2048, 48000, 440, 0, 0, 440},
        {2048, 22050, 440, 0, 0, 440},
        // A note with its octave sounds at the note; a loud tone over a weaker unrelated one
        // at the loud one; two harmonics alone at their common fundamental.
        {2048, 44100, 220, 440, 1.0, 220},
        {2048, 44100, 440, 1000, 0.5, 440},
        {4096, 44100, 440, 1000, 0.5, 440},
        {4096, 44100, 300, 450, 1.0, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fftSize << " points at " << c.rate << " Hz: " << c.hz
                                        << " Hz + " << c.secondHz << " Hz");
        g_fftSize = c.fftSize;
        capture.format.nSamplesPerSec = c.rate;
        capture.format.nAvgBytesPerSec = c.rate * 4;
        auto e = std::make_unique<CAnalysisEngine>();
        e->SetScene(&scene);
        e->AllocateBuffers();
        // The first four frames set the noise floor: a quiet room.
        capture.hz = c.hz;
        capture.secondHz = c.secondHz;
        capture.secondShare = c.secondShare;
        capture.amplitude = 30;
        for (int i = 0; i < 4; ++i) e->ProcessFrame();
        capture.amplitude = 12000;
        uint8_t record[7] = {};
        for (int i = 0; i < 3; ++i) {
            e->ProcessFrame();
            e->GetVoiceSummary(record);  // as the overlay does every drawn frame
        }
        const double bin = static_cast<double>(c.rate) / c.fftSize;
        EXPECT_NEAR(e->voice().currentPitch(), c.pitch, bin);
        EXPECT_NEAR(e->voice().averagePitch(), c.pitch, bin);
    }
    capture.format.nSamplesPerSec = 44100;
    capture.format.nAvgBytesPerSec = 176400;
    capture.secondHz = 0;
}

TEST_F(EngineTest, SteadyTonesReadTheirPitchClosely) {
    // A singer hears 1 % (17 cents); the coarse transforms get 3 %, from 100 Hz up.
    const int sizes[] = {512, 1024, 2048, 4096};
    const uint32_t rates[] = {22050, 44100, 48000};
    const double tones[] = {100, 118.5, 150, 200, 220, 261.63, 440, 523.25, 777, 1000};
    for (const int size : sizes) {
        for (const uint32_t rate : rates) {
            g_fftSize = size;
            capture.format.nSamplesPerSec = rate;
            capture.format.nAvgBytesPerSec = rate * 4;
            auto e = std::make_unique<CAnalysisEngine>();
            e->SetScene(&scene);
            e->AllocateBuffers();
            capture.hz = 440;
            capture.amplitude = 30;
            for (int i = 0; i < 4; ++i) e->ProcessFrame();  // the noise floor
            capture.amplitude = 12000;
            for (const double hz : tones) {
                capture.hz = hz;
                e->ProcessFrame();
                const double share = size >= 2048 && hz >= 200 ? 0.01 : 0.03;
                EXPECT_NEAR(e->voice().currentPitch(), hz, hz * share)
                    << size << " points at " << rate << " Hz";
            }
        }
    }
    capture.format.nSamplesPerSec = 44100;
    capture.format.nAvgBytesPerSec = 176400;
}

// MIDI input started on the fake port for as long as it lives, with an empty note table.
struct StartedMidiInput {
    CMidiInDevice device;
    bool started{};
    StartedMidiInput() {
        vtn::midi::SetBackendForTesting(vtn::midi::Backend::Null);
        g_midiNoteTable.Clear();
        device.EnumDevices();
        started = device.Open(0) == MMSYSERR_NOERROR && device.Start();
        g_midiInDevice = &device;
    }
    ~StartedMidiInput() {
        g_midiInDevice = nullptr;
        device.Close();
        vtn::midi::SetBackendForTesting(std::nullopt);
    }
};

TEST_F(EngineTest, MidiNotesTakeThePlaceOfTheSpectrum) {
    {
        StartedMidiInput midi;
        ASSERT_TRUE(midi.started);
        g_audioSourceState = kSourceMidiIn;
        g_midiNoteTable.OnShortMessage(vtn::midi::PackShortMessage(0x90, 60, 127));
        g_midiNoteTable.OnShortMessage(vtn::midi::PackShortMessage(0xB0, 10, 127));
        engine->AllocateBuffers();
        engine->ProcessFrame();
    }

    EXPECT_EQ(capture.frames, 0);
    ASSERT_EQ(engine->panRecordCount(), 1);
    const PeakPanRecord r = engine->panRecords()[0];
    EXPECT_EQ(r.bin, 261);
    EXPECT_FLOAT_EQ(r.level, 127.0f);
    EXPECT_FLOAT_EQ(r.pan, 64 * 0.23809524f);
    EXPECT_FLOAT_EQ(static_cast<float>(engine->rightSpectrum()[261]), 15.238095f);
    EXPECT_EQ(engine->leftSpectrum()[261], 0.0);
    // The note is coloured as its own frequency.
    const CColorAnalyzer& a = engine->analyzerA();
    ASSERT_EQ(a.colorPeakCount(), 1);
    EXPECT_FLOAT_EQ(a.colorPeaks()[0].frequency, 261.0f);
    EXPECT_EQ(scene.shape.channels, 2);
    EXPECT_EQ(g_midiNoteTable.FramesSinceNoteOn(0, 60), 1);
}

TEST_F(EngineTest, MidiFramesAfterACaptureLeaveTheVoiceFiguresAlone) {
    // A voice sung long enough to be counted, then the source switched to MIDI: the notes'
    // frames hear no sound, so the last captured window is neither measured nor counted again.
    engine->AllocateBuffers();
    uint8_t record[7] = {};
    capture.amplitude = 30;
    for (int i = 0; i < 4; ++i) engine->ProcessFrame();  // the noise floor
    capture.amplitude = 12000;
    for (int i = 0; i < 3; ++i) {
        engine->ProcessFrame();
        engine->GetVoiceSummary(record);
    }
    ASSERT_EQ(engine->voice().windowCount(), 1);
    const double energy = engine->voice().frameEnergy();
    const int32_t average = engine->voice().averagePitch();
    {
        StartedMidiInput midi;
        ASSERT_TRUE(midi.started);
        g_audioSourceState = kSourceMidiIn;
        g_midiNoteTable.OnShortMessage(vtn::midi::PackShortMessage(0x90, 72, 127));
        for (int i = 0; i < 3; ++i) {
            engine->ProcessFrame();
            engine->GetVoiceSummary(record);
        }
        g_midiNoteTable.Clear();
    }
    EXPECT_EQ(engine->voice().windowCount(), 1);
    EXPECT_EQ(engine->voice().frameEnergy(), energy);
    EXPECT_EQ(engine->voice().averagePitch(), average);
    EXPECT_EQ(capture.frames, 7);
}

TEST_F(EngineTest, ManyMidiNotesAreCappedAtWhatTheAnalyserHolds) {
    {
        StartedMidiInput midi;
        ASSERT_TRUE(midi.started);
        for (int ch = 0; ch < 16; ++ch)
            for (int note = 0; note < 128; ++note) g_midiNoteTable.SetNote(ch, note, 100.0f);
        engine->AllocateBuffers();
        engine->ProcessFrame();
    }
    EXPECT_EQ(engine->panRecordCount(), 100);
    for (int i = 0; i < engine->panRecordCount(); ++i) EXPECT_LT(engine->panRecords()[i].bin, 4096);
    g_midiNoteTable.Clear();
}

// The user-interface side of a blocking send: the worker queues a call and waits for it; the
// "UI" thread serves the queue from its wait pump, as the shell's message loop does.
struct UiQueue {
    std::mutex lock;
    std::deque<std::function<void()>> calls;
    static UiQueue& Get() {
        static UiQueue q;
        return q;
    }
    static void Pump() {
        UiQueue& q = Get();
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard guard(q.lock);
                if (q.calls.empty()) return;
                call = std::move(q.calls.front());
                q.calls.pop_front();
            }
            call();
        }
    }
};

TEST_F(EngineTest, ParkingAndStoppingNeverDeadlockOnTheWorkersBlockingSend) {
    std::atomic<int> served{0};
    vtn::app::SetMessageSender([&](vtn::app::AppWindow, uint32_t, uintptr_t, intptr_t) {
        vtn::sys::Event done{true, false};
        {
            std::lock_guard guard(UiQueue::Get().lock);
            UiQueue::Get().calls.push_back([&] {
                ++served;
                done.Set();
            });
        }
        done.Wait();
        return intptr_t{0};
    });
    vtn::sys::SetThreadWaitPump(&UiQueue::Pump);
    // Every other frame jumps in volume, so the worker keeps sending.
    struct Alternating : FakeCapture {
        bool high = false;
        bool getFrame(void* d, tolva::uint bytes, tolva::uint* got) override {
            high = !high;
            amplitude = high ? 8000 : 4000;
            return FakeCapture::getFrame(d, bytes, got);
        }
    } alternating;
    g_currentAudioIn = &alternating;
    g_volumeTriggerPercent = 150.0f;
    ASSERT_TRUE(engine->Create());
    for (int i = 0; i < 20; ++i) {
        EnginePause pause;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 200 && served < 3; ++i) {
        UiQueue::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    engine->Destroy();
    vtn::sys::SetThreadWaitPump(nullptr);
    EXPECT_GE(served, 3);
    g_currentAudioIn = &capture;
}

TEST_F(EngineTest, FftSizeChangeRestartsWithTheNewTable) {
    std::vector<double> table(1024, 0.0);
    ASSERT_TRUE(engine->Create());
    engine->RestartWithFftSize(2048, table.data());
    EXPECT_EQ(g_fftSize, 2048);
    EXPECT_EQ(g_athTable.load(), table.data());
    // The restarted worker takes its size before its first frame; the join orders that write
    // before the read here.
    engine->Destroy();
    EXPECT_EQ(engine->fftSize(), 2048);
    g_athTable = nullptr;
}

TEST(FftSizes, OthersMapToASizeTheEngineRuns) {
    EXPECT_EQ(vtn::audio::ValidFftSize(512), 512);
    EXPECT_EQ(vtn::audio::ValidFftSize(100), 512);
    EXPECT_EQ(vtn::audio::ValidFftSize(3000), 2048);
    EXPECT_EQ(vtn::audio::ValidFftSize(8192), 4096);
}

}  // namespace
