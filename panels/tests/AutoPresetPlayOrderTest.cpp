// The automatic preset change stepping through the preset list's play order: the preference
// panel's by-time ticks on a simulated clock and the song-end message, in sequence, random,
// by-song and base mode, with several, one or no presets selected.
#include <string>
#include <vector>

#include "audio/engine/EngineServices.h"
#include "panels/PanelGlobals.h"
#include "panels/UIPreferFrame.h"
#include "panels/tests/ListTestSupport.h"
#include "platform/ui/Application.h"
#include "visual/sequencer/PresetSequencer.h"

using namespace listtest;
using vtn::ui::SendMessage;

namespace {

// The main window with a preference panel that the preset sequencer reaches, as the program's.
class AutoChangeMain : public FakeMainWindow {
public:
    using FakeMainWindow::FakeMainWindow;
    ~AutoChangeMain() override { prefer.Destroy(); }
    UIPreferFrame* PreferFrame() override { return prefer.IsCreated() ? &prefer : nullptr; }
    void EnableAutoPreset(int on) override {
        if (prefer.IsCreated()) prefer.EnableAutoPreset(on);
    }
    void FireTimer(int id) override {
        if (prefer.IsCreated()) prefer.FireTimer(static_cast<uintptr_t>(id));
    }
    UIPreferFrame prefer;
};

// The panel's by-time timer on a simulated clock: every whole period the panel has set since
// the timer last (re)started, one WM_TIMER reaches the panel window.
class ByTimeClock {
public:
    explicit ByTimeClock(UIPreferFrame& panel) : m_panel(panel) {}
    void Advance(int seconds) {
        for (int s = 0; s < seconds; ++s) {
            const int period = m_panel.byTimePeriodMs();
            if (period <= 0) {
                m_elapsedMs = 0;
                continue;
            }
            m_elapsedMs += 1000;
            if (m_elapsedMs < period) continue;
            m_elapsedMs = 0;
            SendMessage(m_panel.Handle(), vtn::ui::WM_TIMER, UIPreferFrame::TIMER_BY_TIME, 0);
        }
    }
    // The panel restarted its period (a song end does).
    void Restart() { m_elapsedMs = 0; }

private:
    UIPreferFrame& m_panel;
    int m_elapsedMs{};
};

class AutoPresetPlayOrder : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        g_autoPresetMode = kAutoBase;
        g_byTimeSeconds = 30;
        g_byVolumeLevel = 200;
        g_audioSourceState = kSourceMicIn;
        g_enginePaused = 0;
        ThePresetSequencer().Random().Seed(1);
    }
    void TearDown() override {
        g_audioSourceState = kSourceStopped;
        ListTest::TearDown();
    }
    // The panels built in the start sequence's order, the preference panel with `saved` as the
    // mode word read from the settings.
    bool Build(AutoChangeMain& main, int saved) {
        g_autoPresetMode = saved;
        return main.prefer.Create(main.Handle()) && main.prefer.CreateControls() &&
               main.BuildPanels();
    }
    static void Play(UIPresetListWnd& list, const std::vector<int>& items) {
        list.ClearSelection();
        for (int i : items) list.SelectItem(i, true, YUIListWnd::kSelect);
        list.ApplyItem(items.empty() ? -1 : items.front());
    }
    static std::string Shown() { return UIPresetListWnd::ShownPresetName(); }
    // The presets shown after each of `steps` by-time periods.
    static std::vector<std::string> ShownAfterPeriods(ByTimeClock& clock, int steps) {
        std::vector<std::string> shown;
        for (int i = 0; i < steps; ++i) {
            clock.Advance(29);
            const std::string before = Shown();
            clock.Advance(1);
            shown.push_back(Shown());
            EXPECT_NE(shown.back(), before) << "no change at period " << i + 1;
        }
        return shown;
    }
};

}  // namespace

TEST_F(AutoPresetPlayOrder, SequenceByTimeStepsThroughTheSelectionInListOrderAndWraps) {
    TempFolder dir;
    const std::string a = WritePresetFile(dir, "a.PS2", 0x0000FF00);
    WriteAll(dir / "userpresetlist.dat", "#UserPresetList#\r\n" + a + "\r\n");
    AutoChangeMain main(dir);
    ASSERT_TRUE(Build(main, kAutoSequence | kAutoByTime));
    UIPresetListWnd& list = main.set.PresetList();
    ASSERT_EQ(list.Count(), 21);
    // One preset shown at start: the change is switched off until a play order has several.
    EXPECT_EQ(main.prefer.m_autoPresetMode, kAutoBase);
    EXPECT_EQ(main.prefer.byTimePeriodMs(), 0);

    Play(list, {20, 5, 2});  // the play order follows the list, not the order of selecting
    EXPECT_EQ(Shown(), "Preset3");
    EXPECT_EQ(main.prefer.m_autoPresetMode, kAutoSequence | kAutoByTime);
    ASSERT_EQ(main.prefer.byTimePeriodMs(), 30000);
    ByTimeClock clock(main.prefer);
    EXPECT_EQ(ShownAfterPeriods(clock, 4),
              (std::vector<std::string>{"Preset6", a, "Preset3", "Preset6"}));

    // No source playing: the ticks change nothing, and the timer keeps running.
    g_audioSourceState = kSourceFilePaused;
    clock.Advance(90);
    EXPECT_EQ(Shown(), "Preset6");
    g_audioSourceState = kSourceFilePlaying;
    clock.Advance(30);
    EXPECT_EQ(Shown(), a);

    // A tick while a preset is being applied is dropped.
    g_enginePaused = 1;
    clock.Advance(30);
    g_enginePaused = 0;
    EXPECT_EQ(Shown(), a);

    // The volume jump's song-end message steps at once and starts the period again.
    SendMessage(main.prefer.Handle(), WM_SONG_END, 0, 0);
    clock.Restart();
    EXPECT_EQ(Shown(), "Preset3");
    EXPECT_EQ(main.prefer.byTimePeriodMs(), 30000);
    clock.Advance(29);
    EXPECT_EQ(Shown(), "Preset3");
    clock.Advance(1);
    EXPECT_EQ(Shown(), "Preset6");
}

TEST_F(AutoPresetPlayOrder, RandomByTimeDrawsFromThePlayOrderAndNeverRepeatsTheShownOne) {
    TempFolder dir;
    AutoChangeMain main(dir);
    ASSERT_TRUE(Build(main, kAutoBase | kAutoRandom | kAutoByTime));
    UIPresetListWnd& list = main.set.PresetList();
    Play(list, {1, 3, 7});
    EXPECT_EQ(Shown(), "Preset2");
    EXPECT_EQ(main.prefer.m_autoPresetMode, kAutoRandom | kAutoByTime);
    // The program's random sequence from seed 1 gives 41, 18467, 6334, 26500, 19169: places 2,
    // 2, 1, 1, 2 of the three; a draw of the place now shown takes the next one instead.
    ByTimeClock clock(main.prefer);
    EXPECT_EQ(ShownAfterPeriods(clock, 5),
              (std::vector<std::string>{"Preset8", "Preset2", "Preset4", "Preset8", "Preset2"}));
}

TEST_F(AutoPresetPlayOrder, BySongStepsOnEachSongEndOnlyAndWraps) {
    TempFolder dir;
    AutoChangeMain main(dir);
    ASSERT_TRUE(Build(main, kAutoBySong | kAutoByTime));
    UIPresetListWnd& list = main.set.PresetList();
    Play(list, {10, 11, 12});
    EXPECT_EQ(Shown(), "Preset11");
    EXPECT_EQ(main.prefer.m_autoPresetMode & 0xF, kAutoBySong);
    EXPECT_FLOAT_EQ(g_volumeTriggerPercent.load(), 1000.0f);
    // By song runs no by-time timer, whatever its flag says.
    EXPECT_EQ(main.prefer.byTimePeriodMs(), 0);
    ByTimeClock clock(main.prefer);
    clock.Advance(600);
    EXPECT_EQ(Shown(), "Preset11");

    std::vector<std::string> shown;
    for (int song = 0; song < 4; ++song) {
        SendMessage(main.prefer.Handle(), WM_SONG_END, 0, 0);
        shown.push_back(Shown());
        // The song end starts no by-time period either: songs alone change the preset.
        EXPECT_EQ(main.prefer.byTimePeriodMs(), 0);
        clock.Advance(30);
        EXPECT_EQ(Shown(), shown.back());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Preset12", "Preset13", "Preset11", "Preset12"}));
    // A new song started by the player goes through the sequencer's advance.
    ThePresetSequencer().AdvanceNow();
    EXPECT_EQ(Shown(), "Preset13");
}

TEST_F(AutoPresetPlayOrder, BaseModeAndPlayOrdersOfOneOrNoPresetChangeNothing) {
    TempFolder dir;
    AutoChangeMain main(dir);
    // Base with the by-time flag kept from an earlier choice.
    ASSERT_TRUE(Build(main, kAutoBase | kAutoByTime));
    UIPresetListWnd& list = main.set.PresetList();
    ByTimeClock clock(main.prefer);
    Play(list, {4, 5});
    EXPECT_EQ(Shown(), "Preset5");
    EXPECT_EQ(main.prefer.m_autoPresetMode, kAutoBase | kAutoByTime);
    EXPECT_EQ(main.prefer.byTimePeriodMs(), 0);
    clock.Advance(120);
    SendMessage(main.prefer.Handle(), WM_SONG_END, 0, 0);
    EXPECT_EQ(Shown(), "Preset5");

    // Sequence chosen, then a play order of one preset: the group is switched off.
    main.prefer.SetAutoPresetSequence(0);
    EXPECT_EQ(main.prefer.byTimePeriodMs(), 30000);
    Play(list, {8});
    EXPECT_EQ(Shown(), "Preset9");
    EXPECT_EQ(main.prefer.m_autoPresetMode, kAutoBase);
    EXPECT_FALSE(main.prefer.m_sequenceBtn.IsEnabled());
    clock.Advance(120);
    SendMessage(main.prefer.Handle(), WM_SONG_END, 0, 0);
    EXPECT_EQ(Shown(), "Preset9");

    // Nothing selected: the first built-in preset is shown and nothing steps.
    Play(list, {});
    EXPECT_TRUE(ThePresetSequencer().PlayOrder().empty());
    EXPECT_EQ(main.prefer.m_autoPresetMode, kAutoBase);
    EXPECT_EQ(ThePresetSequencer().PlayNext(), 0);
    clock.Advance(120);
    SendMessage(main.prefer.Handle(), WM_SONG_END, 0, 0);
    EXPECT_EQ(ThePresetSequencer().CurrentId(), PresetSequencer::kDefaultPreset);

    // Several again: the saved choice, sequence by time, comes back.
    Play(list, {8, 9});
    EXPECT_EQ(main.prefer.m_autoPresetMode, kAutoSequence | kAutoByTime);
    clock.Advance(30);
    EXPECT_EQ(Shown(), "Preset10");
}
