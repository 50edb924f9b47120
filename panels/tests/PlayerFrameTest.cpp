// The player panel with the real modules of the program folder: the file sound backend hears
// what plays, the MIDI file player runs against the recording MIDI output (the real synthesizer
// where a test says so).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "audio/AudioStartup.h"
#include "audio/MidiPlayerLibrary.h"
#include "audio/Mixer.h"
#include "audio/ModuleDiscovery.h"
#include "audio/engine/EngineServices.h"
#include "foundation/dialogs/YFileDialog.h"
#include "panels/ProgramCursor.h"
#include "panels/UIPlayerFrame.h"
#include "panels/tests/PanelTestSupport.h"
#include "panels/tests/PlayerTestSupport.h"
#include "platform/mixer/FakeMixer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Input.h"
#include "platform/ui/Shell.h"
#include "platform/ui/TestInput.h"
#include "platform/ui/tests/UiEnvironment.h"
#include "visual/Overlays.h"
#include "visual/sequencer/PresetSequencer.h"

using namespace playertest;
using namespace vtn;

namespace {

std::unique_ptr<TempFolder> g_suiteFolder;
UIPlayerFrame* g_panel = nullptr;

// The output engine's notices go to the panel under test, its ends named by their start as the
// main window's are.
class PanelTarget final : public tolva::IMessageTarget {
public:
    bool postMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == tolva::WM_AUDIOOUT_END) {
            wParam = UIPlayerFrame::OutputStart();
            ++ends;
        }
        return g_panel != nullptr && ui::PostMessage(g_panel->Handle(), message, wParam, lParam);
    }
    std::atomic<int> ends{0};
};
PanelTarget g_target;

std::string PlaybackFile() {
    return g_suiteFolder->File("playback.wav");
}

long FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// The largest 16-bit sample (0 to 1) written after the given offset.
double PeakAfter(long offset) {
    std::ifstream in(PlaybackFile(), std::ios::binary);
    in.seekg(std::max<long>(offset, 44));
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const std::size_t n = bytes.size() / 2;
    if (n == 0) return 0;
    int peak = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                            static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak / 32768.0;
}

class PlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_suiteFolder = std::make_unique<TempFolder>();
        ASSERT_TRUE(StartPlayerAudio(&g_target, PlaybackFile()));
    }
    static void TearDownTestSuite() {
        StopPlayerAudio();
        g_suiteFolder.reset();
    }

    void SetUp() override {
        g_messages.clear();
        panel = std::make_unique<UIPlayerFrame>();
        panel->m_dataFolder = folder.path();
        ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
        g_panel = panel.get();
    }
    void TearDown() override {
        panel->Stop();
        g_panel = nullptr;
        panel->Destroy();
        panel.reset();
        YFileDialog::SetChooser(nullptr);
        g_audioSourceState = kSourceStopped;
    }

    std::string Wav(const std::string& name, double seconds, double hz = 440) {
        const std::string path = folder.File(name);
        WriteSineWav(path, seconds, hz);
        return path;
    }
    int Current() { return panel->playList().CurrentIndex(); }
    // The song asked for has started, or the rows after it were tried: its file is looked at
    // off the window's thread.
    void SongFound() {
        ASSERT_TRUE(PumpUntil([&] { return !panel->LookingForSong(); }, 10000))
            << "the look at the song's file did not end";
    }

    TempFolder folder;
    // The panel built again over a playlist.dat that holds no list.
    void ReopenOnADamagedPlaylistDat(std::unique_ptr<UIPlayerFrame>* again) {
        panel->Destroy();
        std::ofstream(folder.File("playlist.dat"), std::ios::binary)
            << "garbage that is not a list";
        *again = std::make_unique<UIPlayerFrame>();
        (*again)->m_dataFolder = folder.path();
        ASSERT_TRUE((*again)->Create(nullptr, {0, 0}));
    }

    std::unique_ptr<UIPlayerFrame> panel;
};

}  // namespace

TEST(PlayerTimeText, FollowsTheDurationTextsForm) {
    EXPECT_EQ(UIPlayerFrame::TimeText(65, "3:45"), "1:05/3:45");
    EXPECT_EQ(UIPlayerFrame::TimeText(65, " 3:45"), "1:05/ 3:45");
    EXPECT_EQ(UIPlayerFrame::TimeText(3725, "1:02:03"), "1:02:05/1:02:03");
    EXPECT_EQ(UIPlayerFrame::TimeText(0, "0:30"), "0:00/0:30");
}

TEST_F(PlayerTest, LineAndMicButtonsWalkTheInputStates) {
    const struct {
        int (UIPlayerFrame::*press)();
        int state;
    } steps[] = {{&UIPlayerFrame::ToggleLineIn, kSourceLineIn},
                 {&UIPlayerFrame::ToggleLineIn, kSourceMidiIn},
                 {&UIPlayerFrame::ToggleLineIn, kSourceStopped},
                 {&UIPlayerFrame::ToggleLineIn, kSourceLineIn},
                 {&UIPlayerFrame::ToggleMicIn, kSourceMicIn},
                 {&UIPlayerFrame::ToggleMicIn, kSourceStopped}};
    for (const auto& s : steps) {
        (panel.get()->*s.press)();
        EXPECT_EQ(g_audioSourceState.load(), s.state);
        if (s.state == kSourceLineIn) {
            EXPECT_EQ(mixer::FakeMixer::State().selected, "line");
        }
        if (s.state == kSourceMicIn) {
            EXPECT_EQ(mixer::FakeMixer::State().selected, "mic");
        }
    }
    panel->ToggleLineIn();
    EXPECT_EQ(panel->songBox().Name(), "Live performance - Line In");
    panel->ToggleLineIn();
    EXPECT_EQ(panel->songBox().Name(), "Live performance - Midi In");
}

TEST_F(PlayerTest, LineWithoutALineSourceLeavesTheFaceAndSaysSo) {
    paneltest::TestHost host;
    const std::string song = Wav("song.wav", 3);
    ASSERT_EQ(panel->AddFile(song, ""), 1);
    panel->OnFilesAdded(1, 0);
    ASSERT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
    const int lineFace = panel->button(UIPlayerFrame::kLine).Index();
    const std::string boxText = panel->songBox().Name();
    mixer::FakeMixer::State().refuseChanges = true;
    panel->ToggleLineIn();
    mixer::FakeMixer::State().refuseChanges = false;
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying) << "the song stopped";
    EXPECT_EQ(panel->button(UIPlayerFrame::kLine).Index(), lineFace);
    EXPECT_EQ(panel->songBox().Name(), boxText);
    EXPECT_EQ(host.statusCodes, std::vector<int>{visual::kInputNotChangedStatus});
    // With the line there again, LINE switches to it.
    panel->ToggleLineIn();
    EXPECT_EQ(g_audioSourceState.load(), kSourceLineIn);
    EXPECT_EQ(mixer::FakeMixer::State().selected, "line");
}

TEST_F(PlayerTest, BuiltWhileALiveInputRunsItShowsThatInputAndLeavesItRunning) {
    const std::string song = Wav("song.wav", 1);
    ASSERT_EQ(panel->AddFile(song, ""), 1);
    panel->Destroy();  // writes playlist.dat
    const struct {
        int state;
        int line, mic;
        const char* text;
    } cases[] = {{kSourceMicIn, 0, 1, "Live performance - Mic In"},
                 {kSourceLineIn, 1, 0, "Live performance - Line In"},
                 {kSourceMidiIn, 2, 0, "Live performance - Midi In"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // As the voice frame's Start leaves it: capture running, the state set, no panel yet.
        ASSERT_NE(g_currentAudioIn, nullptr);
        ASSERT_TRUE(g_currentAudioIn->stop());
        ASSERT_TRUE(g_currentAudioIn->init(nullptr));
        ASSERT_TRUE(g_currentAudioIn->start());
        g_audioSourceState = c.state;
        panel = std::make_unique<UIPlayerFrame>();
        panel->m_dataFolder = folder.path();
        ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
        g_panel = panel.get();
        EXPECT_EQ(g_audioSourceState.load(), c.state);
        EXPECT_TRUE(g_currentAudioIn->isStart());
        EXPECT_EQ(panel->button(UIPlayerFrame::kLine).Index(), c.line);
        EXPECT_EQ(panel->button(UIPlayerFrame::kMic).Index(), c.mic);
        EXPECT_EQ(panel->songBox().Name(), c.text);
        EXPECT_EQ(panel->playList().Count(), 1);
        panel->Destroy();
    }
    g_currentAudioIn->stop();
    g_audioSourceState = kSourceStopped;
    panel = std::make_unique<UIPlayerFrame>();
    panel->m_dataFolder = folder.path();
    ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
    g_panel = panel.get();
    EXPECT_EQ(panel->button(UIPlayerFrame::kStop).Index(), 1);
}

TEST_F(PlayerTest, PlayWithAnEmptySongBoxDoesNothing) {
    EXPECT_EQ(panel->OnPlay(), 0);
    EXPECT_EQ(g_audioSourceState.load(), kSourceStopped);
}

TEST_F(PlayerTest, RepeatOneSwitchesShuffleOffAndLeavingItGivesShuffleBack) {
    panel->ToggleShuffle();
    EXPECT_EQ(panel->shuffle(), 1);
    panel->CycleRepeat();  // all
    EXPECT_EQ(panel->repeatMode(), 1);
    EXPECT_EQ(panel->shuffle(), 1);
    panel->CycleRepeat();  // one song
    EXPECT_EQ(panel->repeatMode(), 2);
    EXPECT_EQ(panel->shuffle(), 0);
    EXPECT_FALSE(panel->button(UIPlayerFrame::kSfl).IsEnabled());
    panel->CycleRepeat();  // off
    EXPECT_EQ(panel->repeatMode(), 0);
    EXPECT_TRUE(panel->button(UIPlayerFrame::kSfl).IsEnabled());
}

TEST_F(PlayerTest, WavPlaysIntoTheSoundOutputAndPausesAndResumes) {
    const std::string song = Wav("tone.wav", 3);
    ASSERT_EQ(panel->AddFile(song, ""), 1);
    panel->OnFilesAdded(1, 0);
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
    EXPECT_EQ(panel->midiSong(), 0);
    const long before = FileSize(PlaybackFile());
    ASSERT_TRUE(PumpUntil([&] { return FileSize(PlaybackFile()) > before + 44100; }, 5000));
    // The sine's amplitude 0.5 less the output's fixed 14 dB.
    EXPECT_NEAR(PeakAfter(before), 0.5 * std::pow(10.0, -14.0 / 20), 0.01);
    EXPECT_EQ(panel->OnPlay(), 1);
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePaused);
    EXPECT_EQ(panel->OnPlay(), 1);
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
    EXPECT_EQ(panel->Stop(), 1);
    EXPECT_EQ(g_audioSourceState.load(), kSourceStopped);
}

TEST_F(PlayerTest, PausedShowsWhereTheSongWaitsAndPlayOffersToGoOn) {
    const std::string midi = folder.File("long.mid");
    WriteMidi(midi, 12);
    for (const std::string& song : {Wav("long.wav", 6), midi}) {
        SCOPED_TRACE(song);
        panel->playList().RemoveAll();
        ASSERT_EQ(panel->AddFile(song, ""), 1);
        panel->OnFilesAdded(1, 0);
        ASSERT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
        EXPECT_EQ(panel->button(UIPlayerFrame::kPlay).Index(), 1);
        ASSERT_TRUE(PumpUntil(
            [&] {
                panel->OnTimer(TIMER_PLAYER_TICK);
                const std::string shown = panel->songBox().SecondText();
                return shown.find('/') != std::string::npos && shown.rfind("0:00/", 0) != 0;
            },
            8000));
        ASSERT_EQ(panel->OnPlay(), 1);
        ASSERT_EQ(g_audioSourceState.load(), kSourceFilePaused);
        panel->OnTimer(TIMER_PLAYER_TICK);
        const std::string paused = panel->songBox().SecondText();
        EXPECT_NE(paused.rfind("0:00/", 0), 0u) << paused;
        EXPECT_NE(paused.find("/"), std::string::npos) << paused;
        EXPECT_NE(paused.find("0:06"), std::string::npos) << paused;
        EXPECT_EQ(panel->button(UIPlayerFrame::kPlay).Index(), 0) << "PLAY still shows pause";
        // A second tick while paused shows the same place.
        panel->OnTimer(TIMER_PLAYER_TICK);
        EXPECT_EQ(panel->songBox().SecondText(), paused);
        ASSERT_EQ(panel->OnPlay(), 1);
        EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
        EXPECT_EQ(panel->button(UIPlayerFrame::kPlay).Index(), 1);
        panel->Stop();
    }
}

TEST_F(PlayerTest, Mp3Mp2WmaAndOggSound) {
    for (const char* name : {"sweep.mp3", "sweep.mp2", "sweep.wma", "tone.ogg"}) {
        panel->playList().RemoveAll();
        ASSERT_EQ(panel->AddFile(Fixture(name), ""), 1) << name;
        panel->OnFilesAdded(1, 0);
        ASSERT_EQ(g_audioSourceState.load(), kSourceFilePlaying) << name;
        const long before = FileSize(PlaybackFile());
        EXPECT_TRUE(PumpUntil([&] { return FileSize(PlaybackFile()) > before + 44100; }, 5000))
            << name;
        EXPECT_GT(PeakAfter(before), 0.05) << name;
        panel->Stop();
    }
}

TEST_F(PlayerTest, SeekMovesThePlayingPosition) {
    ASSERT_EQ(panel->AddFile(Wav("long.wav", 20), ""), 1);
    panel->OnFilesAdded(1, 0);
    SongFound();
    ASSERT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
    panel->positionSlider().SetPos(50, false, true);
    panel->positionSlider().Seek();
    ASSERT_TRUE(PumpUntil([&] { return !panel->Seeking(); }, 5000));
    tolva::uint position = 0;
    ASSERT_TRUE(g_currentAudioOut->getPos_Time(&position));
    EXPECT_GE(position, 9000u);
    EXPECT_LE(position, 12000u);
}

TEST_F(PlayerTest, VolumeSliderSetsTheMasterFader) {
    panel->volumeSlider().SetPos(25, false, true);
    YUISliderEventArgs args{&panel->volumeSlider(), 25, 0};
    UIPlayerFrame::OnControlEvent(&args, &YUIEVT_SLIDERRELEASE);
    EXPECT_NEAR(g_mixerFader.GetFaderValue(), g_mixerFader.GetMaximum() * 0.25,
                g_mixerFader.GetMaximum() * 0.02);
}

TEST_F(PlayerTest, SongEndAdvancesByTheRepeatRules) {
    for (int i = 0; i < 3; ++i) panel->AddFile(Wav("s" + std::to_string(i) + ".wav", 1), "");
    const struct {
        int repeat;
        int from;
        int next;  // -1: stopped
    } cases[] = {{0, 0, 1}, {0, 2, -1}, {1, 2, 0}, {2, 1, 1}};
    for (const auto& c : cases) {
        panel->SetRepeatMode(c.repeat);
        panel->OnFilesAdded(1, c.from);
        ASSERT_EQ(Current(), c.from);
        panel->OnSongFinished();
        if (c.next == -1) {
            EXPECT_EQ(g_audioSourceState.load(), kSourceStopped);
        } else {
            EXPECT_EQ(Current(), c.next) << "repeat " << c.repeat << " from " << c.from;
            EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
        }
        panel->Stop();
    }
}

// A song's end whose notice is still on its way when the user stops, loads a list or starts
// another song belongs to the song before: what the user asked for stands, and the real end of
// the song playing still moves on.
TEST_F(PlayerTest, AnEndOvertakenByTheUserIsPassedOver) {
    const std::string twoSongs = folder.File("two.m3u");
    std::ofstream(twoSongs) << "#EXTM3U\n#EXTINF:20,x\n"
                            << Wav("x.wav", 20) << "\n#EXTINF:20,y\n"
                            << Wav("y.wav", 20) << "\n";
    const struct {
        const char* what;
        std::function<void(UIPlayerFrame&)> act;
        int current;
        bool playing;
    } cases[] = {
        {"nothing (the end is the song's own)", [](UIPlayerFrame&) {}, 1, true},
        {"Stop", [](UIPlayerFrame& p) { p.Stop(); }, 0, false},
        {"Load", [&](UIPlayerFrame& p) { ASSERT_EQ(p.LoadPlayList(twoSongs), 1); }, 0, false},
        {"Next", [](UIPlayerFrame& p) { p.NextTrack(); }, 1, true},
        {"Prev", [](UIPlayerFrame& p) { p.PreviousTrack(); }, 2, true},
        {"another song opened", [](UIPlayerFrame& p) { p.OnFilesAdded(1, 2); }, 2, true},
        // A pause is no move of the user's: the song did end, and the next one follows.
        {"Pause", [](UIPlayerFrame& p) { ASSERT_EQ(p.OnPlay(), 1); }, 1, true},
        // The program ends: the list is saved as it stands, and neither the song's end nor a
        // disc arriving moves the player on. Last: the panel stays closed.
        {"the close saved the list, then a disc came",
         [](UIPlayerFrame& p) {
             ASSERT_TRUE(p.SaveList(true));
             p.OnDiscReading({0, 2});
         },
         0, true},
    };
    panel->SetRepeatMode(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panel->playList().RemoveAll();
        ASSERT_EQ(panel->AddFile(Wav("short.wav", 0.3), ""), 1);
        ASSERT_EQ(panel->AddFile(Wav("long1.wav", 20), ""), 1);
        ASSERT_EQ(panel->AddFile(Wav("long2.wav", 20), ""), 1);
        const int endsBefore = g_target.ends.load();
        panel->OnFilesAdded(1, 0);
        SongFound();
        ASSERT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
        // The end is posted, and waits unread while the user acts.
        for (int ms = 0; ms < 5000 && g_target.ends.load() == endsBefore; ms += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(g_target.ends.load(), endsBefore) << "the short song did not end";
        c.act(*panel);
        ui::PumpMessages(500);
        EXPECT_EQ(Current(), c.current);
        EXPECT_EQ(g_audioSourceState.load(), c.playing ? kSourceFilePlaying : kSourceStopped);
        panel->Stop();
    }
}

TEST_F(PlayerTest, PreviousAndNextWrapAroundTheList) {
    for (int i = 0; i < 3; ++i) panel->AddFile(Wav("w" + std::to_string(i) + ".wav", 1), "");
    panel->OnFilesAdded(1, 0);
    panel->PreviousTrack();
    EXPECT_EQ(Current(), 2);
    panel->NextTrack();
    EXPECT_EQ(Current(), 0);
}

TEST_F(PlayerTest, ShuffleDrawsFromTheProgramsOneGenerator) {
    for (int i = 0; i < 5; ++i) panel->AddFile(Wav("r" + std::to_string(i) + ".wav", 1), "");
    panel->OnFilesAdded(1, 0);
    panel->ToggleShuffle();
    // The generator's own sequence, from wherever it stands now.
    PresetRandom copy = ThePresetSequencer().Random();
    for (int step = 0; step < 6; ++step) {
        const int expected = copy.Next() % 5;
        panel->NextTrack();
        EXPECT_EQ(Current(), expected) << "step " << step;
    }
}

TEST(PlayerRandom, SeedOneGivesTheKnownSequence) {
    PresetRandom random;
    EXPECT_EQ(random.Next(), 41);
    EXPECT_EQ(random.Next(), 18467);
    EXPECT_EQ(random.Next(), 6334);
}

TEST_F(PlayerTest, ShuffledPreviousNeverGoesPastTheEnd) {
    for (int i = 0; i < 2; ++i) panel->AddFile(Wav("p" + std::to_string(i) + ".wav", 1), "");
    panel->OnFilesAdded(1, 1);
    panel->ToggleShuffle();
    for (int step = 0; step < 20; ++step) {
        panel->PreviousTrack();
        EXPECT_GE(Current(), 0);
        EXPECT_LT(Current(), 2);
    }
}

TEST_F(PlayerTest, SongEndMessageOfTheOutputEngineStartsTheNextSong) {
    panel->AddFile(Wav("short.wav", 0.5), "");
    panel->AddFile(Wav("after.wav", 2), "");
    panel->OnFilesAdded(1, 0);
    ASSERT_EQ(Current(), 0);
    EXPECT_TRUE(PumpUntil([&] { return Current() == 1; }, 6000));
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
}

TEST_F(PlayerTest, MidiSongPlaysPausesAndItsEndAdvances) {
    const std::string midi = folder.File("tune.mid");
    WriteMidi(midi, 2);
    ASSERT_EQ(panel->AddFile(midi, ""), 1);
    EXPECT_EQ(panel->playList().Item(0)->secondText, "0:01");
    panel->AddFile(Wav("next.wav", 2), "");
    panel->OnFilesAdded(1, 0);
    SongFound();
    ASSERT_EQ(panel->midiSong(), 1);
    EXPECT_TRUE(g_midiPlayerLibrary.Call(g_midiPlayerLibrary.isPlay));
    EXPECT_NE(g_midiEventCursor.first, nullptr);
    panel->OnPlay();
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePaused);
    EXPECT_TRUE(g_midiPlayerLibrary.Call(g_midiPlayerLibrary.isPause));
    panel->OnPlay();
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
    // The tick notices the player has stopped on its own and moves on.
    EXPECT_TRUE(PumpUntil([&] { return Current() == 1; }, 8000));
    SongFound();
    EXPECT_EQ(panel->midiSong(), 0);
}

// With the real synthesizer as the output device, a MIDI song is heard where every other song is.
TEST_F(PlayerTest, MidiSongIsHeardInTheSoundOutputAndPauseSilencesIt) {
    ::setenv("VTN_MIDI", "rtmidi", 1);
    struct RecordingOutputAgain {
        ~RecordingOutputAgain() { ::setenv("VTN_MIDI", "null", 1); }
    } restore;
    const std::string midi = folder.File("heard.mid");
    WriteMidi(midi, 8);
    ASSERT_EQ(panel->AddFile(midi, ""), 1);
    const long before = FileSize(PlaybackFile());
    panel->OnFilesAdded(1, 0);
    SongFound();
    SongFound();
    ASSERT_EQ(panel->midiSong(), 1);
    // Sound, not the silence the file keeps for the time nothing played; silence would peak at
    // the synthesizer's dither, 1/32768.
    EXPECT_TRUE(PumpUntil([&] { return PeakAfter(before) > 0.01; }, 5000));
    panel->OnPlay();
    ASSERT_TRUE(g_midiPlayerLibrary.Call(g_midiPlayerLibrary.isPause));
    // The paused notes die away; after that only silence is played.
    PumpUntil([] { return false; }, 1500);
    const long paused = FileSize(PlaybackFile());
    PumpUntil([] { return false; }, 500);
    EXPECT_LT(PeakAfter(paused), 0.001);
    panel->Stop();
}

namespace {

// A General MIDI song of four bars: piano chords, a bass line, strings and drums, played at a
// usual loudness (velocities 90 to 110, the channels' default volume and expression).
void WriteBandSong(const std::string& path) {
    std::string track("\x00\xFF\x51\x03\x07\xA1\x20", 7);  // 120 beats a minute
    auto event = [&](int delta, std::initializer_list<int> bytes) {
        std::string d;
        d += static_cast<char>(0x80 | (delta >> 7 & 0x7F));  // two-byte delta, always
        d += static_cast<char>(delta & 0x7F);
        track += d;
        for (int b : bytes) track += static_cast<char>(b);
    };
    event(0, {0xC1, 33});  // finger bass
    event(0, {0xC2, 48});  // strings
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (const auto& chord : chords) {
        for (int beat = 0; beat < 4; ++beat) {
            if (beat == 0) {
                event(0, {0x92, chord[0] - 12, 90});
                event(0, {0x92, chord[1] - 12, 90});
            }
            for (int n : chord) event(0, {0x90, n, 100});
            event(0, {0x91, chord[0] - 24, 110});
            event(0, {0x99, beat % 2 == 0 ? 36 : 38, 110});
            event(0, {0x99, 42, 90});
            event(240, {0x99, 42, 90});
            event(240, {0x80, chord[0], 0});
            for (int n : {chord[1], chord[2]}) event(0, {0x80, n, 0});
            event(0, {0x81, chord[0] - 24, 0});
        }
        event(0, {0x82, chord[0] - 12, 0});
        event(0, {0x82, chord[1] - 12, 0});
    }
    WriteMidiTrack(path, track);
}

// The root mean square (0 to 1) and whether any sample sits at full scale, from half a second
// into the first sound after an offset (the file keeps the time nothing played as silence).
std::pair<double, bool> LevelAfter(long offset) {
    std::ifstream in(PlaybackFile(), std::ios::binary);
    in.seekg(std::max<long>(offset, 44));
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::size_t sound = 0;
    while (sound + 1 < bytes.size() &&
           std::abs(static_cast<int16_t>(static_cast<uint8_t>(bytes[sound]) |
                                         static_cast<uint8_t>(bytes[sound + 1]) << 8)) < 64)
        sound += 2;
    bytes.erase(bytes.begin(),
                bytes.begin() + static_cast<long>(std::min(bytes.size(), sound + 176400 / 2)));
    double sum = 0;
    bool clipped = false;
    const std::size_t n = bytes.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                            static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
        sum += static_cast<double>(v) * v;
        clipped = clipped || v >= 32767 || v <= -32767;
    }
    return {n != 0 ? std::sqrt(sum / n) / 32768 : 0, clipped};
}

}  // namespace

TEST_F(PlayerTest, MidiSongIsAboutAsLoudAsAFullScaleWavAndNeverClips) {
    // A full-scale WAV: a sine of amplitude 1 (its RMS is the level of mastered music that
    // peaks at full scale a little above its average).
    const std::string wav = folder.File("full.wav");
    WriteSineWav(wav, 3, 440, 1.0);
    ASSERT_EQ(panel->AddFile(wav, ""), 1);
    long before = FileSize(PlaybackFile());
    panel->OnFilesAdded(1, 0);
    ASSERT_TRUE(PumpUntil([&] { return FileSize(PlaybackFile()) > before + 2 * 176400; }, 8000));
    const auto [wavLevel, wavClipped] = LevelAfter(before);
    panel->Stop();
    EXPECT_FALSE(wavClipped);

    ::setenv("VTN_MIDI", "rtmidi", 1);
    struct RecordingOutputAgain {
        ~RecordingOutputAgain() { ::setenv("VTN_MIDI", "null", 1); }
    } restore;
    panel->playList().RemoveAll();
    const std::string midi = folder.File("band.mid");
    WriteBandSong(midi);
    ASSERT_EQ(panel->AddFile(midi, ""), 1);
    before = FileSize(PlaybackFile());
    panel->OnFilesAdded(1, 0);
    SongFound();
    ASSERT_EQ(panel->midiSong(), 1);
    ASSERT_TRUE(PumpUntil([&] { return FileSize(PlaybackFile()) > before + 6 * 176400; }, 12000));
    const auto [midiLevel, midiClipped] = LevelAfter(before);
    panel->Stop();
    const double db = 20 * std::log10(midiLevel / wavLevel);
    std::printf("MIDI song %.1f dB against a full-scale WAV\n", db);
    EXPECT_LT(std::abs(db), 6.0);
    EXPECT_FALSE(midiClipped);
}

TEST_F(PlayerTest, MeasuringAMidiFileLeavesThePlayingSongAlone) {
    const std::string playing = folder.File("playing.mid");
    WriteMidi(playing, 8);
    panel->AddFile(playing, "");
    panel->OnFilesAdded(1, 0);
    SongFound();
    ASSERT_EQ(panel->midiSong(), 1);
    const MidiEventCursor before = g_midiEventCursor;
    int32_t length = 0;
    g_midiPlayerLibrary.Call(g_midiPlayerLibrary.getTimeLength, &length);
    const std::string other = folder.File("other.mid");
    WriteMidi(other, 2);
    ASSERT_EQ(panel->AddFile(other, ""), 1);
    int32_t after = 0;
    g_midiPlayerLibrary.Call(g_midiPlayerLibrary.getTimeLength, &after);
    EXPECT_EQ(after, length);
    EXPECT_EQ(g_midiEventCursor.first, before.first);
    EXPECT_TRUE(g_midiPlayerLibrary.Call(g_midiPlayerLibrary.isPlay));
}

TEST_F(PlayerTest, MissingOrUnplayableFilesAreSkippedAndStayInTheList) {
    const std::string gone = Wav("gone.wav", 1);
    panel->AddFile(gone, "");
    panel->AddFile(Wav("bad_source.wav", 1), "");
    panel->AddFile(Wav("good.wav", 2), "");
    ::unlink(gone.c_str());
    // A file that still has its name but no longer holds sound.
    std::ofstream(folder.File("bad_source.wav"), std::ios::binary) << "not sound at all";
    panel->OnFilesAdded(1, 0);
    SongFound();
    EXPECT_EQ(panel->playList().Count(), 3);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
    ASSERT_TRUE(PumpUntil([] { return !g_messages.empty(); }, 2000));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find(gone + " (the file is not there)"), std::string::npos)
        << g_messages[0];
    EXPECT_NE(g_messages[0].find(folder.File("bad_source.wav") + " (the file is damaged)"),
              std::string::npos)
        << g_messages[0];
}

// A run of songs that do not play is told once, after the song that plays has started; a list
// where none plays is told once too, and the player stops.
TEST_F(PlayerTest, ThreeSongsInARowThatDoNotPlayGiveOneMessage) {
    for (const bool oneGood : {true, false}) {
        SCOPED_TRACE(oneGood ? "a good song after them" : "no good song");
        g_messages.clear();
        panel->playList().RemoveAll();
        std::vector<std::string> bad;
        for (const char* name : {"bad1.wav", "bad2.wav", "bad3.wav"}) {
            bad.push_back(Wav(name, 1));
            ASSERT_EQ(panel->AddFile(bad.back(), ""), 1);
            std::ofstream(bad.back(), std::ios::binary) << "no sound in here";
        }
        if (oneGood) ASSERT_EQ(panel->AddFile(Wav("good.wav", 3), ""), 1);
        panel->OnFilesAdded(1, 0);
        ASSERT_TRUE(PumpUntil([] { return !g_messages.empty(); }, 2000));
        ui::PumpMessages(200);
        ASSERT_EQ(g_messages.size(), 1u);
        for (const std::string& path : bad) EXPECT_NE(g_messages[0].find(path), std::string::npos);
        EXPECT_EQ(g_audioSourceState.load(), oneGood ? kSourceFilePlaying : kSourceStopped);
        if (oneGood) EXPECT_EQ(Current(), 3);
        panel->Stop();
    }
}

// A row that cannot be played, reached by the user's Play or double-click: one box says why, and
// the list goes round past it only where Repeat or Shuffle says so.
TEST_F(PlayerTest, ARowThatCannotBePlayedIsToldWhyAndTheListGoesRoundAsRepeatAndShuffleSay) {
    const std::string good = Wav("good.wav", 20), gone = folder.File("gone.wav");
    // An Ogg's first page mark and nothing a reader can take after it, under the ending
    // freedesktop gives Ogg sounds.
    const std::string bell = folder.File("bell.oga");
    std::ofstream(bell, std::ios::binary) << "OggS" << std::string(200, '\x01');
    const std::string damaged = folder.File("damaged.wav");
    std::ofstream(damaged, std::ios::binary) << "no sound in here";
    const struct {
        const char* name;
        std::string row;  // the last row, after a song that plays
        int repeat;
        bool shuffle;
        bool goesRound;  // the song before it plays; else the player stops
        const char* why;
        bool doubleClick{};  // the row double-clicked in the list, not Play pressed
    } cases[] = {
        {"missing, Repeat off", gone, 0, false, false, "(the file is not there)"},
        {"missing, double-clicked", gone, 0, false, false, "(the file is not there)", true},
        {"missing, Shuffle", gone, 0, true, true, "(the file is not there)"},
        {"missing, Repeat all", gone, 1, false, true, "(the file is not there)"},
        {"a kind not read", bell, 0, false, false, "(the player does not read .oga files)"},
        {"damaged", damaged, 0, false, false, "(the file is damaged)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel->Stop();
        g_messages.clear();
        panel->SetRepeatMode(c.repeat);
        if ((panel->shuffle() != 0) != c.shuffle) panel->ToggleShuffle();
        panel->playList().RemoveAll();
        panel->playList().Append({"good", "0:20", good, ""});
        panel->playList().Append({"row", "0:01", c.row, ""});
        panel->playList().MakeCurrent(1);
        ASSERT_EQ(panel->UpdateStatusText(0), 1);
        if (c.doubleClick) {
            YUIEventArgs clicked{&panel->playList()};
            UIPlayerFrame::OnControlEvent(&clicked, &YUIEVT_LISTDBLCLK);
        } else {
            panel->OnPlay();
        }
        SongFound();
        // Every row's outcome is looked at, also after one that said nothing.
        if (!PumpUntil([] { return !g_messages.empty(); }, 2000)) {
            ADD_FAILURE() << "nothing said";
            continue;
        }
        ui::PumpMessages(200);
        EXPECT_EQ(g_messages.size(), 1u);
        EXPECT_NE(g_messages[0].find(c.row + " " + c.why), std::string::npos) << g_messages[0];
        EXPECT_EQ(g_audioSourceState.load(), c.goesRound ? kSourceFilePlaying : kSourceStopped);
        if (c.goesRound) {
            EXPECT_EQ(Current(), 0);
        }
    }
    panel->Stop();
    if (panel->shuffle() != 0) panel->ToggleShuffle();
    panel->SetRepeatMode(0);
}

// Songs' ends going round a list under Repeat all tell its rows that cannot be played once, not
// every round; the user's next Play tells them again.
TEST_F(PlayerTest, RepeatAllTellsTheRowsThatCannotBePlayedOnce) {
    std::vector<std::string> bells;
    for (const char* name : {"one.oga", "two.oga"}) {
        bells.push_back(folder.File(name));
        std::ofstream(bells.back(), std::ios::binary) << "OggS" << std::string(200, '\x01');
    }
    panel->SetRepeatMode(1);
    panel->playList().Append({"a", "0:01", Wav("a.wav", 0.3), ""});
    panel->playList().Append({"b", "0:01", Wav("b.wav", 0.3, 523), ""});
    for (const std::string& bell : bells) panel->playList().Append({"bell", "0:01", bell, ""});
    const int endsBefore = g_target.ends.load();
    panel->OnFilesAdded(1, 0);
    // Three rounds of the two songs.
    ASSERT_TRUE(PumpUntil([&] { return g_target.ends.load() >= endsBefore + 6; }, 20000))
        << "the list did not go round";
    ui::PumpMessages(300);
    ASSERT_EQ(g_messages.size(), 1u) << g_messages.back();
    for (const std::string& bell : bells)
        EXPECT_NE(g_messages[0].find(bell + " (the player does not read .oga files)"),
                  std::string::npos)
            << g_messages[0];
    panel->Stop();
    panel->playList().MakeCurrent(2);
    panel->OnPlay();
    SongFound();
    ASSERT_TRUE(PumpUntil([] { return g_messages.size() == 2; }, 2000)) << "Play told nothing";
    panel->Stop();
    panel->SetRepeatMode(0);
}

// WAV files that open as songs but whose reader delivers nothing: one holding MPEG audio with no
// frame in it (64 KB of zeros, four seconds by its header), and one cut right after its header
// (a second by its header, nothing in the file).
void WriteSoundlessWav(const std::string& path, bool compressed, bool badFrames = false) {
    std::string fmt;
    if (compressed) {
        Put16(fmt, 0x55);  // MPEG layer 3
        Put16(fmt, 2);
        Put32(fmt, 44100);
        Put32(fmt, 16000);
        Put16(fmt, 1);
        Put16(fmt, 0);
        Put16(fmt, 12);
        Put16(fmt, 1);
        Put32(fmt, 2);
        Put16(fmt, 418);
        Put16(fmt, 1);
        Put16(fmt, 1393);
    } else {
        Put16(fmt, 1);
        Put16(fmt, 2);
        Put32(fmt, 44100);
        Put32(fmt, 176400);
        Put16(fmt, 4);
        Put16(fmt, 16);
    }
    const uint32_t data = compressed ? 65536 : 176400;
    std::string file = "RIFF";
    Put32(file, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data));
    file += "WAVEfmt ";
    Put32(file, static_cast<uint32_t>(fmt.size()));
    file += fmt + "data";
    Put32(file, data);
    std::string frames;
    while (badFrames && frames.size() + 417 <= data)
        frames += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\xFF');
    if (compressed) file += frames + std::string(data - frames.size(), '\0');
    std::ofstream(path, std::ios::binary) << file;
}

// A song that gave no sound at all (MPEG audio with no frame, or only damaged ones; a WAV cut
// after its header) is told as the next one starts; a song of digital silence is sound and is
// not told; a list of nothing but songs that give none stops instead of going round.
TEST_F(PlayerTest, ASongThatGivesNoSoundIsToldAndTheNextPlaysButSilenceIsNot) {
    enum Kind { kNoFrames, kBadFrames, kCut, kSilence };
    const struct {
        const char* name;
        Kind kind;
        int repeat;
        bool withNext;
        bool twoSoundless{};
    } cases[] = {
        {"no frames.wav", kNoFrames, 0, true},
        {"bad frames.wav", kBadFrames, 0, true},
        {"cut.wav", kCut, 0, true},
        {"silence.wav", kSilence, 0, true},
        {"alone.wav", kCut, 1, false},
        // Two that give none, repeated: the count of them in a row is not reset between them.
        {"first of two.wav", kNoFrames, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        panel->playList().RemoveAll();
        panel->SetRepeatMode(c.repeat);
        const std::string song = folder.File(c.name);
        if (c.kind == kSilence)
            WriteSineWav(song, 0.5, 440, 0.0);
        else
            WriteSoundlessWav(song, c.kind != kCut, c.kind == kBadFrames);
        if (c.kind == kCut)  // as a play list names it, with its length: it is not measured
            panel->playList().Append({"cut", "0:01", song, ""});
        else
            ASSERT_EQ(panel->AddFile(song, ""), 1);
        if (c.withNext) {
            ASSERT_EQ(panel->AddFile(Wav("next.wav", 3), ""), 1);
        }
        if (c.twoSoundless) {
            const std::string second = folder.File("second of two.wav");
            WriteSoundlessWav(second, true);
            ASSERT_EQ(panel->AddFile(second, ""), 1);
        }
        panel->OnFilesAdded(1, 0);
        ASSERT_EQ(Current(), 0);
        ASSERT_EQ(g_audioSourceState.load(), kSourceFilePlaying) << "the song did not start";
        if (c.withNext) {
            ASSERT_TRUE(PumpUntil([&] { return Current() == 1; }, 8000)) << "no next song";
            EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
        } else {
            ASSERT_TRUE(PumpUntil([] { return g_audioSourceState.load() == kSourceStopped; }, 8000))
                << "the list went round";
        }
        ui::PumpMessages(300);
        if (c.twoSoundless) {
            EXPECT_EQ(g_audioSourceState.load(), kSourceStopped) << "the list went round";
            // Both are told before the next test.
            EXPECT_TRUE(PumpUntil(
                [] {
                    return !g_messages.empty() &&
                           g_messages.back().find("second of two") != std::string::npos;
                },
                5000));
        } else if (c.kind != kSilence) {
            ASSERT_EQ(g_messages.size(), 1u);
            EXPECT_EQ(g_messages[0], "This file gave no sound: " + song);
        } else {
            EXPECT_TRUE(g_messages.empty()) << g_messages[0];
        }
        panel->Stop();
    }
    panel->SetRepeatMode(0);
}

// An end notice that comes again for the same start (sent late, after the song's end was handled)
// tells nothing more: one box naming the song once, whether its box was still to come or shown.
TEST_F(PlayerTest, ALateSecondEndOfASoundlessSongTellsItOnce) {
    const std::string song = folder.File("soundless.wav");
    WriteSoundlessWav(song, true);
    panel->SetRepeatMode(0);
    const auto end = [&] {
        ui::PostMessage(panel->Handle(), tolva::WM_AUDIOOUT_END, UIPlayerFrame::OutputStart(), 0);
    };
    for (const bool boxShown : {false, true}) {
        SCOPED_TRACE(boxShown ? "after its box" : "before its box");
        g_messages.clear();
        panel->playList().RemoveAll();
        ASSERT_EQ(panel->AddFile(song, ""), 1);
        panel->OnFilesAdded(1, 0);
        ASSERT_EQ(g_audioSourceState.load(), kSourceFilePlaying) << "the song did not start";
        // Both ahead of the box the first one asks for.
        if (!boxShown) end(), end();
        ASSERT_TRUE(PumpUntil(
            [] { return g_audioSourceState.load() == kSourceStopped && !g_messages.empty(); },
            8000));
        if (boxShown) end();
        ui::PumpMessages(300);
        ASSERT_EQ(g_messages.size(), 1u) << g_messages.back();
        EXPECT_EQ(g_messages[0], "This file gave no sound: " + song);
    }
}

namespace {

// A song of the test's own for the output engine: 20 s of silence whose seek waits until the
// test lets it go (5 s at most, as a reader reading its way through a long song), then gets
// there or not.
class GatedSong final : public vorn::IManageFile {
public:
    static constexpr tolva::uint kBytes = 20 * 176400;
    explicit GatedSong(bool reaches) : m_reaches(reaches) {}
    void LetGo() { m_letGo.set_value(); }
    std::atomic<bool> seeking{false}, entered{false};

    bool close() override { return true; }
    bool reset() override { return seek(0); }
    bool seek(tolva::uint bytes) override {
        if (bytes > 0) {
            entered = seeking = true;
            m_released.wait_for(std::chrono::seconds(5));
            seeking = false;
            if (!m_reaches) return false;
        }
        m_position = m_seek = std::min(bytes, kBytes);
        return true;
    }
    bool getSeek(tolva::uint* bytes) override {
        if (bytes) *bytes = m_seek;
        return true;
    }
    bool read(void* destination, tolva::uint bytes, tolva::uint* delivered) override {
        const tolva::uint count = std::min(bytes, kBytes - m_position);
        std::memset(destination, 0, count);
        m_position += count;
        if (delivered) *delivered = count;
        return true;
    }
    bool getFormat(tolva::WAVEFORMATEX** format) override {
        if (format) *format = &m_format;
        return true;
    }
    bool getDataSize(tolva::uint* bytes) override {
        if (bytes) *bytes = kBytes;
        return true;
    }
    bool isEof() override { return m_position >= kBytes; }
    bool isValid() override { return true; }
    bool openFile(const char*) override { return false; }
    bool openBuffer(const void*, tolva::uint) override { return false; }

private:
    bool m_reaches;
    std::promise<void> m_letGo;
    std::shared_future<void> m_released{m_letGo.get_future().share()};
    tolva::uint m_position{}, m_seek{};
    tolva::WAVEFORMATEX m_format{1, 2, 44100, 176400, 4, 16, 0};
};

// The song plays through the output engine, and the panel's slider moves it to its middle:
// returns once the seek waits in the song.
void SeekIntoTheMiddle(UIPlayerFrame& panel, GatedSong& song) {
    g_currentAudioOut->setDataBuffer(&song);
    ASSERT_TRUE(g_currentAudioOut->init(false));
    ASSERT_TRUE(g_currentAudioOut->start());
    panel.SetPlayState(kSourceFilePlaying, 1);
    panel.positionSlider().SetPos(50, false, true);
    panel.positionSlider().Seek();
    ASSERT_TRUE(PumpUntil([&] { return song.entered.load(); }, 2000));
}

}  // namespace

// The song plays from the panel's slider; the seek to its middle runs while the window goes on
// answering and the position shows where it goes. Then it gets there and plays on, or it fails and
// the panel stops and says why.
TEST_F(PlayerTest, TheWindowAnswersDuringASeekOfSecondsAndAFailedSeekIsTold) {
    for (const bool reaches : {true, false}) {
        SCOPED_TRACE(reaches ? "the seek gets there" : "the seek fails");
        g_messages.clear();
        GatedSong song(reaches);
        SeekIntoTheMiddle(*panel, song);
        if (HasFatalFailure()) return;
        // Another thread's message to the panel is answered, and the tick shows the new place.
        std::atomic<bool> answered{false};
        std::thread asker([&] {
            ui::SendMessage(panel->Handle(), ui::WM_USER + 77);
            answered = true;
        });
        const bool answeredInTime = PumpUntil([&] { return answered.load(); }, 2000);
        panel->OnTimer(TIMER_PLAYER_TICK);
        tolva::uint shown = 0;
        EXPECT_TRUE(g_currentAudioOut->getPos_Time(&shown));
        const bool stillSeeking = song.seeking.load();
        song.LetGo();
        asker.join();
        EXPECT_TRUE(answeredInTime);
        EXPECT_TRUE(stillSeeking) << "the window waited for the seek";
        EXPECT_EQ(shown, 10000u);
        ASSERT_TRUE(PumpUntil([&] { return !panel->Seeking(); }, 5000));
        ui::PumpMessages(100);
        if (reaches) {
            EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
            tolva::uint position = 0;
            ASSERT_TRUE(g_currentAudioOut->getPos_Time(&position));
            EXPECT_GE(position, 10000u);
            EXPECT_TRUE(g_messages.empty());
        } else {
            EXPECT_EQ(g_audioSourceState.load(), kSourceStopped);
            ASSERT_EQ(g_messages.size(), 1u);
            EXPECT_NE(g_messages[0].find("could not be moved to 0:10"), std::string::npos)
                << g_messages[0];
        }
        panel->Stop();
        g_currentAudioOut->setDataBuffer(nullptr);
    }
}

// Next pressed while a seek of seconds runs in the song: the window does not wait for the seek,
// and the next song starts once it has ended.
TEST_F(PlayerTest, NextDuringASeekOfSecondsStartsTheSongOnceTheSeekHasEnded) {
    ASSERT_EQ(panel->AddFile(Wav("next.wav", 3), ""), 1);
    ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 5000));
    panel->Stop();
    panel->playList().MakeCurrent(0);
    ASSERT_EQ(panel->UpdateStatusText(0), 1);
    GatedSong song(true);
    SeekIntoTheMiddle(*panel, song);
    if (HasFatalFailure()) return;
    panel->NextTrack();
    const bool stillSeeking = song.seeking.load();
    song.LetGo();
    EXPECT_TRUE(stillSeeking) << "Next waited for the seek";
    EXPECT_TRUE(PumpUntil(
        [&] { return g_currentAudioOut->getDataBuffer() != &song && g_currentAudioOut->isStart(); },
        5000))
        << "the next song did not start";
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
    EXPECT_TRUE(g_messages.empty()) << g_messages[0];
    panel->Stop();
    if (g_currentAudioOut->getDataBuffer() == &song) g_currentAudioOut->setDataBuffer(nullptr);
}

TEST_F(PlayerTest, PlayListSurvivesARestartThroughPlaylistDat) {
    panel->AddFile(Wav("one.wav", 2), "");
    panel->AddFile(Wav("two.wav", 3), "");
    panel->Destroy();
    std::vector<panels::PlayListEntry> saved;
    ASSERT_EQ(panels::ReadPlayListFile(folder.File("playlist.dat"), saved),
              panels::PlayListRead::Read);
    ASSERT_EQ(saved.size(), 2u);
    auto again = std::make_unique<UIPlayerFrame>();
    again->m_dataFolder = folder.path();
    again->m_lastSongNumber = 1;
    ASSERT_TRUE(again->Create(nullptr, {0, 0}));
    ASSERT_EQ(again->playList().Count(), 2);
    EXPECT_EQ(again->playList().CurrentIndex(), 1);
    EXPECT_EQ(again->songBox().Name(), "two");
    EXPECT_EQ(again->songBox().SecondText(), "0:00/0:03");
    again->Destroy();
}

TEST_F(PlayerTest, ADamagedLineOfPlaylistDatLosesOnlyItsOwnTitle) {
    panel->Destroy();
    const std::string dat = folder.File("playlist.dat");
    std::ofstream(dat, std::ios::binary) << "#EXTM3U\r\n#EXTINF:2,one\r\n"
                                         << Wav("one.wav", 2) << "\r\n#EXTINF:\x01\xFE\r\n"
                                         << Wav("damaged.wav", 1) << "\r\n#EXTINF:3,two\r\n"
                                         << Wav("two.wav", 3) << "\r\n";
    auto again = std::make_unique<UIPlayerFrame>();
    again->m_dataFolder = folder.path();
    ASSERT_TRUE(again->Create(nullptr, {0, 0}));
    ASSERT_EQ(again->playList().Count(), 3);
    // The song under the damaged line is measured as an added file, off the window's thread.
    EXPECT_EQ(again->playList().Item(1)->name, "damaged");
    ASSERT_TRUE(PumpUntil([&] { return !again->Measuring(); }, 10000));
    EXPECT_EQ(again->playList().Item(1)->secondText, " 0:01");
    EXPECT_EQ(again->playList().Item(2)->name, "two");
    again->Destroy();
    // What the next start finds: every song, each with its info line again.
    std::vector<panels::PlayListEntry> saved;
    ASSERT_EQ(panels::ReadPlayListFile(dat, saved), panels::PlayListRead::Read);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].title, "one");
    EXPECT_EQ(saved[1].title, "damaged");
    EXPECT_EQ(saved[1].duration, "0:01");
    EXPECT_EQ(saved[2].title, "two");
}

TEST_F(PlayerTest, UnreadablePlaylistDatIsNeverReplacedByAnEmptyList) {
    const std::string dat = folder.File("playlist.dat");
    std::unique_ptr<UIPlayerFrame> again;
    ASSERT_NO_FATAL_FAILURE(ReopenOnADamagedPlaylistDat(&again));
    EXPECT_EQ(again->playList().Count(), 0);
    again->Destroy();
    std::ifstream in(dat, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "garbage that is not a list");
}

// The damaged playlist.dat is kept aside once, as playlist.dat.bak, whatever saves come after in
// the run (the power-off time's, then the close's): the user's original is never written over.
TEST_F(PlayerTest, ADamagedPlaylistDatIsKeptAsideOnceForAllTheRunsSaves) {
    const std::string dat = folder.File("playlist.dat");
    std::unique_ptr<UIPlayerFrame> again;
    ASSERT_NO_FATAL_FAILURE(ReopenOnADamagedPlaylistDat(&again));
    const std::string first = Wav("first.wav", 1), second = Wav("second.wav", 1);
    ASSERT_EQ(again->AddFile(first, ""), 1);
    ASSERT_TRUE(again->SaveList(false));
    ASSERT_EQ(again->AddFile(second, ""), 1);
    again->Destroy();
    std::ifstream kept(dat + ".bak", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}),
              "garbage that is not a list");
    // The close found the list the power-off's save wrote, which it keeps as it is.
    EXPECT_FALSE(std::filesystem::exists(dat + ".bak.1")) << "the user's own list was moved aside";
    std::vector<panels::PlayListEntry> saved;
    ASSERT_EQ(panels::ReadPlayListFile(dat, saved), panels::PlayListRead::Read);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].path, first);
    EXPECT_EQ(saved[1].path, second);
}

// A damaged playlist.dat is never lost: whatever happened to it during the run, the close saves
// the user's list and keeps the old file where the user is told it is.
TEST_F(PlayerTest, ADamagedPlaylistDatNeverCostsTheUsersList) {
    const std::string dat = folder.File("playlist.dat");
    const std::string song = Wav("song.wav", 1);
    const std::string damaged = "garbage that is not a list";
    const auto keptBefore = [&](const std::string& name) {
        std::ofstream(dat + name, std::ios::binary) << "kept before" + name;
    };
    const struct {
        const char* name;
        std::function<void()> before;                           // before the start
        std::function<void()> during;                           // during the run, before the close
        std::vector<std::pair<std::string, std::string>> kept;  // file and what it holds after
    } cases[] = {
        {"removed during the run", [] {}, [&] { std::filesystem::remove(dat); }, {}},
        {"a .bak kept before",
         [&] { keptBefore(".bak"); },
         [] {},
         {{".bak", "kept before.bak"}, {".bak.1", damaged}}},
        {"two kept before",
         [&] { keptBefore(".bak"), keptBefore(".bak.1"); },
         [] {},
         {{".bak", "kept before.bak"}, {".bak.1", "kept before.bak.1"}, {".bak.2", damaged}}},
        {"a .bak made during the run",
         [] {},
         [&] { keptBefore(".bak"); },
         {{".bak", "kept before.bak"}, {".bak.1", damaged}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {".bak", ".bak.1", ".bak.2"}) std::filesystem::remove(dat + name);
        c.before();
        std::unique_ptr<UIPlayerFrame> again;
        ASSERT_NO_FATAL_FAILURE(ReopenOnADamagedPlaylistDat(&again));
        ASSERT_EQ(again->AddFile(song, ""), 1);
        c.during();
        EXPECT_TRUE(again->SaveList(true));
        again->Destroy();
        std::vector<panels::PlayListEntry> saved;
        ASSERT_EQ(panels::ReadPlayListFile(dat, saved), panels::PlayListRead::Read);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].path, song);
        for (const auto& [name, text] : c.kept) {
            std::ifstream in(dat + name, std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), text) << name;
        }
        if (c.kept.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dat + ".bak"));
        }
        panel = std::make_unique<UIPlayerFrame>();
        panel->m_dataFolder = folder.path();
        ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
        g_panel = panel.get();
    }
}

// A list the user emptied stays empty: the close writes it so, and the next start shows no song
// of the list before.
TEST_F(PlayerTest, AListEmptiedByDeleteOrClearIsEmptyAtTheNextStart) {
    const std::string dat = folder.File("playlist.dat");
    const std::string song = Wav("song.wav", 1);
    const struct {
        const char* name;
        unsigned command;
    } cases[] = {{"Delete every row", kCmdPlayListDelete}, {"Clear", kCmdPlayListClear}};
    const auto start = [&] {
        panel = std::make_unique<UIPlayerFrame>();
        panel->m_dataFolder = folder.path();
        ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
        g_panel = panel.get();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel->Destroy();
        ASSERT_TRUE(panels::WritePlayListFile(dat, {{"song", "0:01", song, ""}}, nullptr));
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_EQ(panel->playList().Count(), 1);
        panel->playList().SelectAll();
        ui::SendMessage(panel->playList().Handle(), ui::WM_COMMAND, c.command, 0);
        ASSERT_EQ(panel->playList().Count(), 0);
        panel->Destroy();
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_EQ(panel->playList().Count(), 0);
    }
}

// A long playlist.dat is read off the window's thread as the panel is built: its rows come in
// and the song it left off at is selected once its row is there.
TEST_F(PlayerTest, ALongPlaylistDatFillsInAndSelectsItsLastSong) {
    panel->Destroy();
    std::string text = "#EXTM3U\r\n";
    for (int i = 0; i < 6000; ++i)
        text += "#EXTINF:61,song " + std::to_string(i) + "\r\n" +
                folder.File("songs/" + std::to_string(i) + ".wav") + "\r\n";
    std::ofstream(folder.File("playlist.dat"), std::ios::binary) << text;
    panel = std::make_unique<UIPlayerFrame>();
    panel->m_dataFolder = folder.path();
    panel->m_lastSongNumber = 5000;
    ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
    g_panel = panel.get();
    ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 10000));
    ASSERT_EQ(panel->playList().Count(), 6000);
    EXPECT_EQ(Current(), 5000);
    EXPECT_EQ(panel->songBox().Name(), "song 5000");
    EXPECT_EQ(panel->playList().Item(5999)->name, "song 5999");
}

// A playlist.dat that cannot be read at all (far too large, a FIFO, a folder) gives its reason
// for the user; a list the user then makes is written once the old one is kept aside as
// playlist.dat.bak, and where it cannot be moved (a folder) the save says it failed.
TEST_F(PlayerTest, APlaylistDatThatCannotBeReadIsKeptAsideForTheUsersList) {
    const std::string song = Wav("song.wav", 1);
    const std::string dat = folder.File("playlist.dat");
    const std::string bak = dat + ".bak";
    {
        // The panels made here draw with the host's skin pictures: each is gone before the host is.
        paneltest::TestHost host;
        enum Kind { kLarge, kFifo, kFolder };
        // What the box at start says the close does with it.
        const std::string keptAside =
            ": kept; once you change the list, the close keeps it as playlist.dat.bak and writes "
            "your list";
        const std::string leftAlone =
            ": a folder, left as it is; the list is not saved while it is there";
        const struct {
            const char* name;
            Kind kind;
            const char* reason;
            std::string told;
        } cases[] = {
            {"larger than any list", kLarge, "too large (more than 64 MB)", keptAside},
            {"a FIFO", kFifo, "not a regular file", keptAside},
            {"a folder", kFolder, "not a regular file", leftAlone},
        };
        const auto kindOf = [](const std::string& path) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) return std::string("none");
            return std::string(S_ISDIR(st.st_mode)    ? "folder"
                               : S_ISFIFO(st.st_mode) ? "fifo"
                                                      : std::to_string(st.st_size) + " bytes");
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            panel->Destroy();
            std::filesystem::remove_all(dat);
            std::filesystem::remove_all(bak);
            if (c.kind == kFolder) {
                ASSERT_EQ(::mkdir(dat.c_str(), 0755), 0);
            } else if (c.kind == kFifo) {
                ASSERT_EQ(::mkfifo(dat.c_str(), 0644), 0);
            } else {
                std::ofstream(dat, std::ios::binary) << "#EXTM3U\r\n#EXTINF:1,song\r\n"
                                                     << song << "\r\n";
                ASSERT_EQ(::truncate(dat.c_str(), (64L << 20) + 1), 0);  // sparse
            }
            const std::string before = kindOf(dat);
            for (const bool userList : {false, true}) {
                panel = std::make_unique<UIPlayerFrame>();
                panel->m_dataFolder = folder.path();
                g_panel = panel.get();
                host.calls.clear();
                ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
                ASSERT_TRUE(
                    PumpUntil([&] { return !panel->Measuring() && !host.calls.empty(); }, 5000));
                EXPECT_EQ(panel->playList().Count(), 0);
                EXPECT_EQ(panel->UnreadListReason(), c.reason);
                EXPECT_EQ(host.calls, std::vector<std::string>{"unread playlist.dat: " +
                                                               std::string(c.reason) + c.told});
                // Nothing the user made: left as it is.
                if (!userList) {
                    EXPECT_TRUE(panel->SaveList(true));
                    panel->Destroy();
                    EXPECT_EQ(kindOf(dat), before);
                    EXPECT_EQ(kindOf(bak), "none");
                    continue;
                }
                ASSERT_EQ(panel->AddFile(song, ""), 1);
                EXPECT_EQ(panel->SaveList(true), c.kind != kFolder);
                panel->Destroy();
                if (c.kind == kFolder) {
                    EXPECT_EQ(kindOf(dat), "folder");
                    EXPECT_EQ(kindOf(bak), "none");
                    continue;
                }
                EXPECT_EQ(kindOf(bak), before) << "not kept aside";
                std::vector<panels::PlayListEntry> saved;
                ASSERT_EQ(panels::ReadPlayListFile(dat, saved), panels::PlayListRead::Read);
                ASSERT_EQ(saved.size(), 1u);
                EXPECT_EQ(saved[0].path, song);
            }
        }
    }
    std::filesystem::remove_all(dat);
    std::filesystem::remove_all(bak);
    panel = std::make_unique<UIPlayerFrame>();
    panel->m_dataFolder = folder.path();
    ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
    g_panel = panel.get();
}

TEST_F(PlayerTest, LoadingAListReplacesTheOldOneOnlyOnceRead) {
    paneltest::TestHost host;
    panel->AddFile(Wav("kept.wav", 1), "");
    panel->playList().MakeCurrent(0);
    panel->UpdateStatusText(0);
    // Lists that give no song: the list and the song box stay, and a box says which list gave
    // none (the picture's status line lies under the player panel). A list of songs that must
    // be measured first shows until they turn out to be no songs. Each is read off the window's
    // thread.
    const struct {
        const char* name;
        std::string text;
    } unreadable[] = {
        {"not a list", std::string("\xFF\xFB\x90\x00\x01\n", 6)},
        {"empty", ""},
        {"header only", "#EXTM3U\r\n"},
        {"songs that are not there", "#EXTM3U\r\n/no/such/a.wav\r\nmissing.mp3\r\n"},
        // Not a song by its type: refused at once, without a look at the disk.
        {"a song no reader takes", "#EXTM3U\r\n" + folder.File("notes.txt") + "\r\n"},
        {"a list inside the list", "#EXTM3U\r\n" + folder.File("broken.m3u") + "\r\n"},
        {"a damaged song", "#EXTM3U\r\n" + Fixture("garbage.mp3") + "\r\n"},
    };
    std::ofstream(folder.File("notes.txt")) << "not a song";
    const std::string broken = folder.File("broken.m3u");
    for (const auto& c : unreadable) {
        host.statusCodes.clear();
        g_messages.clear();
        std::ofstream(broken, std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_EQ(panel->LoadPlayList(broken), 1) << c.name;
        ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 10000)) << c.name;
        ui::PumpMessages(100);
        ASSERT_EQ(panel->playList().Count(), 1) << c.name;
        EXPECT_EQ(panel->playList().Item(0)->name, "kept") << c.name;
        EXPECT_EQ(panel->songBox().Name(), "kept") << c.name;
        ASSERT_EQ(g_messages.size(), 1u) << c.name;
        EXPECT_EQ(g_messages[0], "No song could be read from the play list.\n" + broken) << c.name;
    }
    g_messages.clear();
    EXPECT_EQ(panel->LoadPlayList(folder.File("absent.m3u")), 1);
    ASSERT_TRUE(PumpUntil([&] { return !g_messages.empty(); }, 10000));
    EXPECT_EQ(panel->playList().Count(), 1);
    EXPECT_EQ(g_messages.size(), 1u);
    const std::string list = folder.File("list.m3u");
    panels::WritePlayListFile(
        list, {{"x", "0:01", Wav("x.wav", 1), ""}, {"y", "0:01", Wav("y.wav", 1), ""}}, nullptr);
    EXPECT_EQ(panel->LoadPlayList(list), 1);
    // The old list stays until the new one was read.
    EXPECT_EQ(panel->playList().Item(0)->name, "kept");
    ASSERT_TRUE(PumpUntil([&] { return panel->playList().Count() == 2; }, 10000));
    EXPECT_EQ(panel->playList().Item(0)->name, "x");
}

TEST_F(PlayerTest, AListOfPlainPathsGivesMeasuredSongsThatPlay) {
    const std::string a = Wav("plain a.wav", 2), b = Wav("b.wav", 3, 660);
    const std::string list = folder.File("plain.m3u");
    // As other programs write it: no info lines, a relative path, a song that is gone.
    std::ofstream(list, std::ios::binary) << "#EXTM3U\n" << a << "\nb.wav\n/no/such/song.wav\n";
    ASSERT_EQ(panel->LoadPlayList(list), 1);
    // Read and measured off the window's thread, and what is no song leaves the list.
    ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 10000));
    ASSERT_EQ(panel->playList().Count(), 2);
    EXPECT_EQ(panel->playList().Item(0)->name, "plain a");
    EXPECT_EQ(panel->playList().Item(0)->secondText, " 0:02");
    EXPECT_EQ(panel->playList().Item(1)->name, "b");
    EXPECT_EQ(panel->playList().Item(1)->secondText, " 0:03");
    EXPECT_EQ(panel->playList().Item(1)->value.AsText(), b);
    const long before = FileSize(PlaybackFile());
    panel->OnPlay();
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
    EXPECT_TRUE(PumpUntil([&] { return PeakAfter(before) > 0.05; }, 10000)) << "nothing played";
    // Written back the program's own way.
    const std::string saved = folder.File("saved.m3u");
    ASSERT_EQ(panel->WritePlayList(saved), 1);
    std::ifstream in(saved, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "#EXTM3U\r\n#EXTINF:2,plain a\r\n" + a + "\r\n#EXTINF:3,b\r\n" + b + "\r\n");
}

TEST_F(PlayerTest, OpenDialogAddsTheChosenFilesAndPlaysTheFirst) {
    const std::string a = Wav("a.wav", 2);
    const std::string b = Wav("b.wav", 2);
    std::string filter;
    YFileDialog::SetChooser([&](const YFileDialog& dialog) {
        filter = dialog.m_ofn.filter;
        return std::optional<std::vector<std::string>>({a, b});
    });
    panel->OpenFilesDialog();
    ASSERT_EQ(panel->playList().Count(), 2);
    EXPECT_EQ(panel->playList().Item(0)->name, "a");
    // The first song starts once its file was looked at off the window's thread.
    EXPECT_TRUE(PumpUntil([] { return g_audioSourceState.load() == kSourceFilePlaying; }, 10000));
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(filter.rfind("All supported files|", 0), 0u) << filter;
    EXPECT_NE(filter.find(";*.mid|Midi Files(*.mid)|*.mid|Playlist Files (*.M3U)|*.M3U|Ogg"),
              std::string::npos)
        << filter;
    EXPECT_EQ(g_enginePaused.load(), 0);
}

TEST_F(PlayerTest, DraggingTheListsBottomEdgeChangesItsHeightButNeverBelow100) {
    UIPlayList& list = panel->playList();
    const int before = list.ClientRect().Height();
    const int rows = list.VisibleRows();
    list.ResizeHeightBy(60);
    EXPECT_EQ(list.ClientRect().Height(), before + 60);
    EXPECT_GT(list.VisibleRows(), rows);
    list.ResizeHeightBy(-1000);
    EXPECT_EQ(list.ClientRect().Height(), UIPlayList::kMinHeight);
    EXPECT_GE(list.VisibleRows(), 1);
}

namespace {

using ui::test::MouseAction;

// Moves the mouse to a screen point (no button) and answers the cursor it then shows.
ui::Cursor CursorAt(ui::Point p) {
    ui::SetCursor({});
    EXPECT_TRUE(ui::test::Mouse(MouseAction::Move, p));
    return ui::GetCursor();
}

}  // namespace

TEST_F(PlayerTest, TheListsEdgesShowTheirResizeCursors) {
    panel->ShowPlayList(1);
    const ui::Rect r = ui::GetWindowRect(panel->playList().Handle());
    const struct {
        ui::Point at;
        int cursor;
    } cases[] = {
        {{r.right - 3, r.bottom - 3}, panels::kCursorSizeCorner},
        {{r.left + 100, r.bottom - 4}, panels::kCursorSizeUpDown},
        {{r.right - 2, r.top + 100}, panels::kCursorSizeLeftRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        EXPECT_EQ(CursorAt(c.at), panels::ProgramCursor(c.cursor));
    }
    EXPECT_EQ(CursorAt({r.left + 100, r.top + 100}), ui::Cursor::Stock(ui::StockCursor::Arrow));
}

TEST_F(PlayerTest, DraggingTheListsBottomStripOutlinesTheNewHeightAndTakesItOnRelease) {
    panel->ShowPlayList(1);
    UIPlayList& list = panel->playList();
    const ui::Rect r = ui::GetWindowRect(list.Handle());
    const ui::Point press{r.left + 100, r.bottom - 4};
    ASSERT_TRUE(ui::test::Mouse(MouseAction::Press, press));
    EXPECT_TRUE(list.Resize().Vertical());
    EXPECT_FALSE(list.Resize().Horizontal());
    ui::test::Mouse(MouseAction::Move, {press.x + 30, press.y + 50});
    // The bottom follows the mouse, the right edge does not.
    EXPECT_TRUE(list.Resize().Outline().IsShown());
    EXPECT_EQ(list.Resize().Outline().Shown(), (ui::Rect{r.left, r.top, r.right, r.bottom + 50}));
    EXPECT_EQ(ui::GetCursor(), panels::ProgramCursor(panels::kCursorSizeUpDown));
    ui::test::Mouse(MouseAction::Move, {press.x, press.y - 1000});
    EXPECT_EQ(list.Resize().Outline().Shown(), (ui::Rect{r.left, r.top, r.right, r.top + 100}));
    ui::test::Mouse(MouseAction::Move, {press.x, press.y + 40});
    ui::test::Mouse(MouseAction::Release, {press.x, press.y + 40});
    EXPECT_FALSE(list.Resize().Active());
    EXPECT_FALSE(list.Resize().Outline().IsShown());
    EXPECT_EQ(ui::GetWindowRect(list.Handle()), (ui::Rect{r.left, r.top, r.right, r.bottom + 40}));
    EXPECT_EQ(ui::GetCapture(), nullptr);
    // Shown again, the list keeps its new height.
    panel->ShowPlayList(0);
    panel->ShowPlayList(1);
    EXPECT_EQ(list.ClientRect().Height(), r.Height() + 40);
}

TEST_F(PlayerTest, DraggingTheListsRightStripOutlinesTheWidthButKeepsIt) {
    panel->ShowPlayList(1);
    UIPlayList& list = panel->playList();
    const ui::Rect r = ui::GetWindowRect(list.Handle());
    const ui::Point press{r.right - 2, r.top + 100};
    ASSERT_TRUE(ui::test::Mouse(MouseAction::Press, press));
    EXPECT_TRUE(list.Resize().Horizontal());
    EXPECT_FALSE(list.Resize().Vertical());
    ui::test::Mouse(MouseAction::Move, {press.x + 40, press.y + 30});
    EXPECT_EQ(list.Resize().Outline().Shown(), (ui::Rect{r.left, r.top, r.right + 40, r.bottom}));
    // Never left of client x 335.
    ui::test::Mouse(MouseAction::Move, {press.x - 200, press.y});
    EXPECT_EQ(list.Resize().Outline().Shown(),
              (ui::Rect{r.left, r.top, r.left + UIPlayList::kMinOutlineRight, r.bottom}));
    ui::test::Mouse(MouseAction::Release, {press.x + 40, press.y + 30});
    EXPECT_FALSE(list.Resize().Outline().IsShown());
    EXPECT_EQ(ui::GetWindowRect(list.Handle()), r);
}

TEST_F(PlayerTest, TheListsCornerDragsBothEdgesAndAPressElsewhereIsTheLists) {
    panel->ShowPlayList(1);
    UIPlayList& list = panel->playList();
    const ui::Rect r = ui::GetWindowRect(list.Handle());
    ASSERT_TRUE(ui::test::Mouse(MouseAction::Press, {r.right - 3, r.bottom - 3}));
    ui::test::Mouse(MouseAction::Move, {r.right + 17, r.bottom + 27});
    EXPECT_EQ(list.Resize().Outline().Shown(),
              (ui::Rect{r.left, r.top, r.right + 20, r.bottom + 30}));
    ui::test::Mouse(MouseAction::Release, {r.right + 17, r.bottom + 27});
    EXPECT_EQ(ui::GetWindowRect(list.Handle()), (ui::Rect{r.left, r.top, r.right, r.bottom + 30}));
    ASSERT_TRUE(ui::test::Mouse(MouseAction::Press, {r.left + 100, r.top + 100}));
    EXPECT_FALSE(list.Resize().Active());
    ui::test::Mouse(MouseAction::Release, {r.left + 100, r.top + 100});
}

TEST_F(PlayerTest, ThePanelsRightEdgeOutlinesTheFrameAndAPressElsewhereMovesThePanel) {
    const ui::Rect r = ui::GetWindowRect(panel->Handle());
    ui::ShowWindow(panel->Handle(), ui::SW_SHOW);
    const ui::Point edge{r.right - 2, r.top + r.Height() / 2};
    EXPECT_EQ(CursorAt(edge), panels::ProgramCursor(panels::kCursorSizeLeftRight));
    ASSERT_TRUE(ui::test::Mouse(MouseAction::Press, edge));
    EXPECT_TRUE(panel->Resize().Horizontal());
    EXPECT_EQ(ui::GetCapture(), panel->Handle());
    ui::test::Mouse(MouseAction::Move, {edge.x + 25, edge.y + 10});
    EXPECT_EQ(panel->Resize().Outline().Shown(), (ui::Rect{r.left, r.top, r.right + 25, r.bottom}));
    ui::test::Mouse(MouseAction::Move, {r.left, edge.y});
    EXPECT_EQ(panel->Resize().Outline().Shown(),
              (ui::Rect{r.left, r.top, r.left + UIPlayerFrame::kMinOutlineRight, r.bottom}));
    ui::test::Mouse(MouseAction::Release, {r.left, edge.y});
    EXPECT_FALSE(panel->Resize().Outline().IsShown());
    EXPECT_EQ(ui::GetCapture(), nullptr);
    // The frame keeps its fixed width and the panel stays where it was.
    EXPECT_EQ(ui::GetWindowRect(panel->Handle()), r);

    const ui::Point inside{r.left + 5, r.top + 5};
    ASSERT_EQ(ui::WindowFromPoint(inside), panel->Handle());
    ASSERT_TRUE(ui::test::Mouse(MouseAction::Press, inside));
    EXPECT_FALSE(panel->Resize().Active());
    ui::test::Mouse(MouseAction::Move, {inside.x + 30, inside.y + 20});
    ui::test::Mouse(MouseAction::Release, {inside.x + 30, inside.y + 20});
    EXPECT_EQ(ui::GetWindowRect(panel->Handle()), r.Offset(30, 20));
}

TEST_F(PlayerTest, DeletingTheLastEntriesWhileStoppedEmptiesTheSongBox) {
    panel->AddFile(Wav("only.wav", 1), "");
    panel->playList().MakeCurrent(0);
    panel->UpdateStatusText(0);
    EXPECT_EQ(panel->songBox().Name(), "only");
    panel->playList().SelectAll();
    ui::SendMessage(panel->playList().Handle(), ui::WM_COMMAND, kCmdPlayListDelete, 0);
    EXPECT_EQ(panel->playList().Count(), 0);
    EXPECT_EQ(panel->songBox().Name(), "");
}

// The list is a pop-up window of its own: its rows and its buttons, used with the mouse and the
// keys, reach the panel's actions.
TEST_F(PlayerTest, TheListsRowsButtonsAndEnterReachThePanel) {
    panel->AddFile(Wav("first.wav", 3), "");
    panel->AddFile(Wav("second.wav", 3), "");
    panel->playList().MakeCurrent(0);
    panel->UpdateStatusText(0);
    panel->ShowPlayList(1);
    ui::PumpMessages(5);
    UIPlayList& list = panel->playList();
    const ui::Rect r = ui::GetWindowRect(list.Handle());
    const ui::Point secondRow{r.left + 60,
                              r.top + UIPlayList::kRowAreaTop + list.RowHeight() * 3 / 2};

    ASSERT_TRUE(ui::test::Mouse(MouseAction::DoubleClick, secondRow));
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying) << "the double click played nothing";
    EXPECT_EQ(panel->songBox().Name(), "second");

    // Enter plays the selected row and no shortcut of the main window counts it.
    panel->Stop();
    ASSERT_TRUE(ui::test::Click({secondRow.x, secondRow.y - list.RowHeight()}));
    ui::SetFocus(list.Handle());
    ASSERT_TRUE(ui::test::Key(ui::VK_RETURN, true));
    ASSERT_TRUE(ui::test::Key(ui::VK_RETURN, false));
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying) << "Enter played nothing";
    EXPECT_EQ(ui::GetAsyncKeyState(ui::VK_RETURN), 0);

    // Save writes the list, Load replaces it, the close button hides it.
    const std::string saved = folder.File("saved.m3u");
    YFileDialog::SetChooser(
        [&](const YFileDialog&) { return std::optional<std::vector<std::string>>({saved}); });
    auto press = [&](UIPlayerFrame::ListButton b) {
        // Without the skin's layout the buttons have no size: they get one of their own.
        ui::MoveWindow(panel->listButton(b).Handle(), 10 + 40 * b, 250, 30, 20);
        ui::PumpMessages(5);
        const ui::Rect br = ui::GetWindowRect(panel->listButton(b).Handle());
        return ui::test::Click({(br.left + br.right) / 2, (br.top + br.bottom) / 2});
    };
    ASSERT_TRUE(press(UIPlayerFrame::kSaveList));
    std::vector<panels::PlayListEntry> entries;
    EXPECT_EQ(panels::ReadPlayListFile(saved, entries), panels::PlayListRead::Read);
    EXPECT_EQ(entries.size(), 2u);

    const std::string other = folder.File("other.m3u");
    panels::WritePlayListFile(other, {{"x", "0:01", Wav("x.wav", 1), ""}}, nullptr);
    YFileDialog::SetChooser(
        [&](const YFileDialog&) { return std::optional<std::vector<std::string>>({other}); });
    ASSERT_TRUE(press(UIPlayerFrame::kOpenList));
    ASSERT_TRUE(PumpUntil([&] { return list.Count() == 1; }, 10000));
    EXPECT_EQ(list.Item(0)->name, "x");

    ASSERT_TRUE(press(UIPlayerFrame::kCloseList));
    EXPECT_EQ(panel->listVisible(), 0);
    EXPECT_FALSE(ui::IsWindowVisible(list.Handle()));
}
