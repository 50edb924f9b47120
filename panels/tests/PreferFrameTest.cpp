// The preference panel: FFT size with the engine restart, the start-option actions, the
// resolution and frame-rate lists, and the automatic preset change's modes, flags and timer.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "audio/AnalysisEngine.h"
#include "audio/ModuleDiscovery.h"
#include "audio/engine/EngineServices.h"
#include "panels/PanelGlobals.h"
#include "panels/tests/PanelTestSupport.h"
#include "visual/preset/PresetServices.h"

using namespace vtn;

namespace {
// The saved settings live in globals that outlast a panel, so each test starts from the values set
// here: a 1024-point FFT, 30 seconds, volume level 200, mode word 1 and a volume trigger of -1,
// which is off. Tests then drive the panel through its option numbers, its setters or its static
// event handler, and check the result in the globals, the host's status codes and the timer
// period.
class PreferFrameTest : public paneltest::PanelTest {
protected:
    static void SetUpTestSuite() {
        PanelTest::SetUpTestSuite();
        // Table i gets half as many zeros as its FFT size, 512 << i, has points: i = 1 stands for
        // 1024 points and gets 512 values.
        for (int i = 0; i < kAthTableCount; ++i) g_athTables[i].assign((512 << i) / 2, 0.0);
    }
    // The globals are written before the base class's set-up, so that whatever is built there
    // already finds them.
    void SetUp() override {
        g_fftSize = 1024;
        g_byTimeSeconds = 30;
        g_byVolumeLevel = 200;
        g_autoPresetMode = 1;
        g_volumeTriggerPercent = -1;
        PanelTest::SetUp();
    }
    // Calls the handler directly with the button as sender, so no window message or mouse position
    // is involved.
    void Press(YUIBtnWnd& b) {
        YUIPointEventArgs args{&b, 1, 1};
        UIPreferFrame::OnControlEvent(&args, &YUIEVT_BTNDOWN);
    }
};

// A capture device that hands out silence and notes how much each frame asked for.
class QuietCapture : public tolva::IAudioIn {
public:
    // Atomic because the test polls these while the engine's own thread fetches frames.
    std::atomic<unsigned> lastBytes{0};
    std::atomic<int> frames{0};
    // 16-bit stereo PCM: 4 bytes a sample frame, and 44100 * 4 = 176400 bytes a second.
    tolva::WAVEFORMATEX format{1, 2, 44100, 176400, 4, 16, 0};
    bool create() override { return true; }
    bool release() override { return true; }
    bool init(const tolva::WAVEFORMATEX*) override { return true; }
    // Hands out a pointer to the member, so the format stays owned by this object and is valid
    // only as long as it lives.
    bool getFormat(tolva::WAVEFORMATEX** f) override {
        *f = &format;
        return true;
    }
    bool getPos(tolva::uint*) override { return true; }
    bool getFrameEx(void*, tolva::uint, tolva::uint*, tolva::uint, tolva::uint*) override {
        return false;
    }
    // The size is stored before the count goes up, so a test that has seen the count rise reads
    // the size of that frame or of a later one.
    bool getFrame(void* d, tolva::uint bytes, tolva::uint* got) override {
        std::memset(d, 0, bytes);
        lastBytes = bytes;
        ++frames;
        *got = bytes;
        return true;
    }
    bool start() override { return true; }
    bool stop() override { return true; }
    bool isStart() override { return true; }
    void setAudioInObject(vorn::IAudioInObject*) override {}
    void setAudioInBuffer(vorn::IAudioInSBuffer*) override {}
};
}  // namespace

// Options 1 to 4 put the slider on its ticks 0, 33, 66 and 100, and size, threshold table and
// displayed status must all follow together.
TEST_F(PreferFrameTest, FftActionsSetTheSliderSizeAndThresholdTable) {
    const struct {
        int action;
        float position;
        int size;
    } cases[] = {{1, 0, 512}, {2, 33, 1024}, {3, 66, 2048}, {4, 100, 4096}};
    for (const auto& c : cases) {
        host->statusCodes.clear();
        EXPECT_EQ(prefer.ApplyOptions(c.action), 1);
        EXPECT_FLOAT_EQ(prefer.m_fftSlider.Value(), c.position);
        EXPECT_EQ(g_fftSize.load(), c.size);
        EXPECT_EQ(g_athTable.load(), AthTableFor(c.size));
        EXPECT_EQ(LastStatus(), 49);
        EXPECT_EQ(host->scene.GetStatusValues().fftSize, c.size);
    }
}

// The thread's id tells restarts apart: it must differ after the first drag event and stay the
// same through the repeated drag and the release.
TEST_F(PreferFrameTest, AnFftChangeRestartsTheEngineOnceAndTheNextFrameUsesTheNewSize) {
    CreateEngineEvents();
    QuietCapture capture;
    g_currentAudioIn = &capture;
    g_audioSourceState = kSourceMicIn;
    CAnalysisEngine engine;
    g_engineThread = &engine;
    ASSERT_TRUE(engine.Create());
    // Waits for two more frames, since the first may have been under way when counting began. It
    // gives up silently after about 2 s (400 * 5 ms), leaving the checks after it to fail.
    auto waitFrames = [&] {
        const int from = capture.frames;
        for (int i = 0; i < 400 && capture.frames < from + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    waitFrames();
    // One frame asks for a whole FFT's worth of samples at 4 bytes each: 4096 bytes for 1024
    // points, 8192 for 2048.
    EXPECT_EQ(capture.lastBytes.load(), 4u * 1024u);
    const auto first = engine.GetThreadId();
    // A drag that reaches the 2048 tick and moves on over it restarts once.
    YUISliderEventArgs drag{&prefer.m_fftSlider, 66, 66};
    UIPreferFrame::OnControlEvent(&drag, &YUIEVT_SLIDERDRAG);
    const auto second = engine.GetThreadId();
    UIPreferFrame::OnControlEvent(&drag, &YUIEVT_SLIDERDRAG);
    UIPreferFrame::OnControlEvent(&drag, &YUIEVT_SLIDERRELEASE);
    EXPECT_NE(second, first);
    EXPECT_EQ(engine.GetThreadId(), second);
    EXPECT_EQ(g_fftSize.load(), 2048);
    waitFrames();
    EXPECT_EQ(engine.fftSize(), 2048);
    EXPECT_EQ(capture.lastBytes.load(), 4u * 2048u);
    // The engine ends first, while the capture and the events it uses still exist; only then are
    // the globals that point at these locals cleared.
    engine.Destroy();
    g_engineThread = nullptr;
    g_currentAudioIn = nullptr;
    g_audioSourceState = kSourceStopped;
    DestroyEngineEvents();
}

TEST_F(PreferFrameTest, ResolutionRowAtStart) {
    const std::vector<std::pair<int, int>> with = {{800, 600}, {640, 480}, {1024, 768}};
    const std::vector<std::pair<int, int>> without = {{1280, 1024}, {800, 600}, {1024, 768}};
    const std::pair<int, int> vga{640, 480}, xga{1024, 768}, big{1920, 1080};
    // A saved row counts only if it lies within the list: with three rows, 2 is kept, while 3 and
    // -1 fall back to row 0.
    EXPECT_EQ(UIPreferFrame::ChooseResolutionRow(with, 2, false, vga), 2);
    EXPECT_EQ(UIPreferFrame::ChooseResolutionRow(with, 3, false, vga), 0);
    EXPECT_EQ(UIPreferFrame::ChooseResolutionRow(with, -1, false, vga), 0);
    // A first start takes the screen's size, or the nearest listed one.
    EXPECT_EQ(UIPreferFrame::ChooseResolutionRow(with, 0, true, xga), 2);
    // On a first start the saved row 2 is ignored in favour of the screen's size, found in row 1.
    EXPECT_EQ(UIPreferFrame::ChooseResolutionRow(with, 2, true, vga), 1);
    EXPECT_EQ(UIPreferFrame::ChooseResolutionRow(without, 0, true, vga), 1);
    EXPECT_EQ(UIPreferFrame::ChooseResolutionRow(without, 1, true, big), 0);
    // An empty list gives 0 too, so the result alone does not prove that such a row exists.
    EXPECT_EQ(UIPreferFrame::ChooseResolutionRow({}, 4, true, xga), 0);
}

// A saved rate between two listed ones goes up to the next: 16 gives 30, 45 gives 60 and 61 gives
// 120, while 15 stays. The rate is taken while the panel is built, hence a new panel for each
// case.
TEST_F(PreferFrameTest, FrameRateRowFromTheSavedRate) {
    for (auto [saved, fps] :
         {std::pair{45, 60}, std::pair{61, 120}, std::pair{15, 15}, std::pair{16, 30}}) {
        g_savedFrameRate = saved;
        UIPreferFrame p;
        ASSERT_TRUE(p.Create(main->Handle()));
        ASSERT_TRUE(p.CreateControls());
        EXPECT_EQ(g_targetFps.load(), fps) << saved;
    }
    // The fixture's own set-up does not reset this global, so it is put back here for later tests.
    g_savedFrameRate = 60;
}

// The option is reported as handled, yet the host receives no call.
TEST_F(PreferFrameTest, DisplayModeButtonsAreLockedAfterBuilding) {
    host->adapters = 2;
    EXPECT_EQ(prefer.ApplyOptions(6), 1);
    EXPECT_EQ(prefer.SetVideoOutMode(), 0);
    EXPECT_TRUE(host->calls.empty());
}

// Pressing the active mode's button again returns to base, whereas pressing another mode's button
// switches straight over.
TEST_F(PreferFrameTest, ModeButtonsFollowTheTransitionTable) {
    prefer.EnableAutoPreset(1);  // saved word 1: base, all enabled
    Press(prefer.m_sequenceBtn);
    EXPECT_EQ(prefer.m_autoPresetMode, kAutoSequence);
    EXPECT_EQ(LastStatus(), 45);
    Press(prefer.m_sequenceBtn);
    EXPECT_EQ(prefer.m_autoPresetMode, kAutoBase);
    EXPECT_EQ(LastStatus(), 48);
    // Base: the flag groups are disabled, so their toggles refuse.
    EXPECT_EQ(prefer.ToggleChangeByTime(), 0);
    EXPECT_EQ(prefer.ToggleChangeByVolume(), 0);
    Press(prefer.m_randomBtn);
    Press(prefer.m_sequenceBtn);
    EXPECT_EQ(prefer.m_autoPresetMode, kAutoSequence);
    // Cycle: sequence, random, by song, base, sequence.
    for (int expected : {kAutoRandom, kAutoBySong, kAutoBase, kAutoSequence}) {
        prefer.ApplyOptions(19);
        // The low four bits hold the mode; the mask leaves out any flags above them.
        EXPECT_EQ(prefer.m_autoPresetMode & 0xF, expected);
    }
}

// The period is the slider's seconds times 1000, and 0 means no timer runs.
TEST_F(PreferFrameTest, ByTimeRunsItsTimerAndTheSliderRestartsIt) {
    prefer.EnableAutoPreset(1);
    prefer.SetAutoPresetSequence(0);
    EXPECT_EQ(prefer.byTimePeriodMs(), 0);
    EXPECT_EQ(prefer.ToggleChangeByTime(), 1);
    EXPECT_EQ(LastStatus(), 39);
    EXPECT_EQ(prefer.byTimePeriodMs(), 30000);
    // A wheel step to 31 restarts the period; a drag restarts nothing until the release.
    prefer.m_byTimeSlider.SetPos(31, false, true);
    YUISliderEventArgs wheel{&prefer.m_byTimeSlider, 31, 0};
    UIPreferFrame::OnControlEvent(&wheel, &YUIEVT_SLIDERWHEEL);
    EXPECT_EQ(prefer.byTimePeriodMs(), 31000);
    EXPECT_EQ(LastStatus(), 43);
    prefer.m_byTimeSlider.SetPos(40, false, true);
    YUISliderEventArgs drag{&prefer.m_byTimeSlider, 40, 0};
    UIPreferFrame::OnControlEvent(&drag, &YUIEVT_SLIDERDRAG);
    EXPECT_EQ(prefer.byTimePeriodMs(), 31000);
    // By song stops the timer; going back to sequence with the flag set starts it again.
    prefer.SetAutoPresetBySong(0);
    EXPECT_EQ(prefer.byTimePeriodMs(), 0);
    EXPECT_FLOAT_EQ(g_volumeTriggerPercent.load(), 1000.0f);
    prefer.SetAutoPresetSequence(0);
    // The 40 left by the drag, which did not touch the running timer, takes effect at this new
    // start.
    EXPECT_EQ(prefer.byTimePeriodMs(), 40000);
}

// The slider moves whether or not the flag is on, but the trigger stays at -1 until the flag is
// set, then follows the slider from 250 to 200, and returns to -1 when the flag is cleared.
TEST_F(PreferFrameTest, ByVolumeThresholdActsOnlyWhileItsFlagIsOn) {
    prefer.EnableAutoPreset(1);
    prefer.SetAutoPresetSequence(0);
    EXPECT_FLOAT_EQ(g_volumeTriggerPercent.load(), -1.0f);
    EXPECT_EQ(prefer.ApplyOptions(17), 1);
    EXPECT_FLOAT_EQ(prefer.m_byMuteSlider.Value(), 250.0f);
    EXPECT_FLOAT_EQ(g_volumeTriggerPercent.load(), -1.0f);
    // Emptied so that the check below sees only what the toggle itself adds.
    host->statusCodes.clear();
    EXPECT_EQ(prefer.ToggleChangeByVolume(), 1);
    EXPECT_FLOAT_EQ(g_volumeTriggerPercent.load(), 250.0f);
    EXPECT_EQ(host->scene.statusCode.load(), 41);
    EXPECT_TRUE(host->statusCodes.empty());  // no one-second clear
    prefer.ApplyOptions(18);
    EXPECT_FLOAT_EQ(g_volumeTriggerPercent.load(), 200.0f);
    prefer.ToggleChangeByVolume();
    EXPECT_FLOAT_EQ(g_volumeTriggerPercent.load(), -1.0f);
}

// Enabling takes the saved word without its base bit; disabling shows base alone and stops the
// timer but keeps the saved word, so the next enabling brings back random and by time.
TEST_F(PreferFrameTest, DisableAndEnableRestoreTheSavedMode) {
    prefer.m_savedAutoPresetMode = kAutoBase | kAutoRandom | kAutoByTime;
    prefer.EnableAutoPreset(1);
    EXPECT_EQ(prefer.m_autoPresetMode, kAutoRandom | kAutoByTime);
    EXPECT_EQ(prefer.byTimePeriodMs(), 30000);
    prefer.EnableAutoPreset(0);
    EXPECT_EQ(prefer.m_autoPresetMode, kAutoBase);
    EXPECT_FALSE(prefer.m_sequenceBtn.IsEnabled());
    EXPECT_EQ(prefer.byTimePeriodMs(), 0);
    prefer.EnableAutoPreset(1);
    EXPECT_EQ(prefer.m_autoPresetMode, kAutoRandom | kAutoByTime);
    EXPECT_EQ(prefer.m_byTimeBtn.Index(), 1);
}

TEST_F(PreferFrameTest, TimerTicksInBaseModeKillTheTimerOnlyForTheBareWord) {
    prefer.EnableAutoPreset(1);
    prefer.SetAutoPresetSequence(0);
    prefer.ToggleChangeByTime();
    ASSERT_EQ(prefer.byTimePeriodMs(), 30000);
    // The word is written directly, since going through a setter could change the timer before the
    // tick does.
    prefer.m_autoPresetMode = kAutoBase | kAutoByTime;
    prefer.OnTimer(0);
    EXPECT_EQ(prefer.byTimePeriodMs(), 30000);
    // With the by-time flag gone the word equals base exactly, and only then does a tick end the
    // timer.
    prefer.m_autoPresetMode = kAutoBase;
    prefer.OnTimer(0);
    EXPECT_EQ(prefer.byTimePeriodMs(), 0);
}
