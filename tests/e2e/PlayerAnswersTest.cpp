// The window keeps answering while the player waits on something slow: a small X client pings
// the main window every 50 ms (the window manager's ping, which the window's own thread
// answers) while the user plays a large damaged Ogg, and while the sound server is stopped (as a
// hung or busy server is) and the user goes to the next song, moves the volume slider or ends
// the program; the player's box says why the songs are not heard, once. The program follows a
// server that stops for a moment or is started again: what it plays and records comes back. The
// window answers too while long lists are read, measured and taken out again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/TestPaths.h"
#include "tests/e2e/RoadFixture.h"
#include "tests/e2e/WindowPing.h"

using namespace vtn::e2e;

namespace {

// Beyond the trivial window's own longest answer in the same time: a window whose thread waits
// on a stopped sound server answers late by that wait.
constexpr double kLongestAnswerMs = 250;
// The longest answer after a step that asks the server for something but must not wait for it.
constexpr double kNoServerWaitMs = 100;
// The songs' tones reach the sink at some 0.04 RMS of full scale at the player's volume; a sink
// that plays nothing records zeros.
constexpr double kHeardLevel = 0.01;

// Beyond the start's wait for the sound server (2 s) and the mixer's after it.
constexpr int kServerLateMs = 5000;

// How long the program may take to end after Exit with the server stopped: before, it did not
// end for as long as the server was stopped (20 s, as long as the test waited); now 0.3-0.6 s on
// a quiet machine, 2.4-3.1 s on two cores beside stress-ng --cpu 8-16 (load 33-45), and 0.3-1.9 s,
// once 5.1 s, on two cores beside stress-ng --hdd 2 --iomix 2 and other test runs (load 30-44).
constexpr int kEndedWithTheServerStoppedMs = 10000;

// The search for the damaged Ogg's end holding the window: no answer in the whole 3 s looked at
// (3116 ms); the window's worst on two busy cores beside a second run, at a load of 25: 893 ms.
constexpr double kLongestAnswerPlayingMs = 1500;

// A MIDI song of one piano note held for 20 s (format 0, 480 ticks a beat at 120 beats a minute).
void WriteLongNote(const std::string& path) {
    const std::string track("\x00\xC0\x00\x00\x90\x3C\x64\x81\x96\x00\x80\x3C\x00\x00\xFF\x2F\x00",
                            17);
    std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk\x00\x00\x00", 21);
    file += static_cast<char>(track.size());
    std::ofstream(path, std::ios::binary) << file << track;
}

class PlayerAnswers : public RoadFixture {
protected:
    PlayerAnswers() : PlayerAnswers({.tools = {"Xvfb", "xdotool", "sox", "oggenc"}}) {}
    // In memory: the limits here are on waits for the sound server or a file's reader, while the
    // close writes six files with fsync, which a disk that other programs kept busy held 0.5-1.2 s
    // after Exit (the trivial window's 2-8 ms).
    explicit PlayerAnswers(Road road) : RoadFixture(InMemory(std::move(road))) {}
    static Road InMemory(Road road) {
        road.inMemory = true;
        return road;
    }

    void TearDown() override {
        m_pinger.reset();  // before its X server goes
        m_controlPinger.reset();
        m_control.reset();
        if (m_pulse.Pid() > 0) ::kill(m_pulse.Pid(), SIGCONT);
        program.Stop();
        m_pulse.Stop();
        if (!m_shm.empty()) RunTool({"rm", "-rf", m_shm}, {}, 30000);
        RoadFixture::TearDown();
    }

    // A PulseAudio server of the test's own, which it may stop without disturbing another test.
    void StartSoundServer() {
        if (!Available("pulseaudio")) GTEST_SKIP() << "needs pulseaudio";
        const std::string dir = copy.Dir() + "/pulse";
        ::mkdir(dir.c_str(), 0700);
        const std::string socket = dir + "/native";
        ::unlink(socket.c_str());  // left by a server that was killed
        // The sink and the microphone are there before any client can connect.
        ASSERT_TRUE(m_pulse.Start(
            {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "-L",
             "module-null-sink sink_name=vtn_answers", "-L",
             "module-null-source source_name=vtn_answers_mic", "-L",
             "module-native-protocol-unix socket=" + socket},
            {"XDG_RUNTIME_DIR=" + dir, "PULSE_RUNTIME_PATH=" + dir + "/run", "HOME=" + dir},
            copy.Dir() + "/pulse.log"));
        struct stat st {};
        for (int i = 0; i < 200 && ::stat(socket.c_str(), &st) != 0; ++i) SleepMs(50);
        ASSERT_EQ(::stat(socket.c_str(), &st), 0) << ReadFile(copy.Dir() + "/pulse.log");
        m_server = "unix:" + socket;
    }

    // The server killed, as a crash or a desktop's restart of it does, and started again.
    void RestartSoundServer() {
        ASSERT_EQ(::kill(m_pulse.Pid(), SIGKILL), 0);
        m_pulse.WaitExit(5000);
        StartSoundServer();
    }

    // How many streams of a kind ("sink-inputs", "source-outputs") the server has; -1 when
    // pactl failed.
    int Streams(const std::string& kind) {
        std::string out;
        if (RunTool({"pactl", "--server=" + m_server, "list", "short", kind}, {}, kToolMs, &out) !=
            0)
            return -1;
        int lines = 0;
        for (char c : out) lines += c == '\n';
        return lines;
    }
    // Waits up to `ms` for `count` streams of the kind; the last count seen.
    int WaitForStreams(const std::string& kind, int count, int ms) {
        int now = Streams(kind);
        for (double end = NowMs() + ms; now != count && NowMs() < end; SleepMs(100))
            now = Streams(kind);
        return now;
    }
    // Waits up to `ms` for the sink to play a song, recording what it plays from now on; whether
    // it did.
    bool SongHeard(int ms) {
        const std::string raw = copy.Dir() + "/monitor.raw";
        Process recorder;
        if (!recorder.Start({"sh", "-c",
                             "exec parec --server=" + m_server +
                                 " --latency-msec=20 -d vtn_answers.monitor --raw"
                                 " --format=s16le --rate=44100 --channels=1 > " +
                                 raw},
                            {}, copy.Dir() + "/parec.log"))
            return false;
        for (double end = NowMs() + ms; NowMs() < end; SleepMs(250)) {
            // The loudness (RMS of full scale) of the latest tenth of a second recorded.
            const std::string data = ReadFile(raw);
            const size_t n = data.size() / 2, from = n > 4410 ? n - 4410 : 0;
            double sum = 0;
            for (size_t i = from; i < n; ++i) {
                int16_t v;
                std::memcpy(&v, data.data() + 2 * i, 2);
                sum += double(v) * v;
            }
            if (n > from && std::sqrt(sum / double(n - from)) / 32768 > kHeardLevel) return true;
        }
        return false;
    }
    int Boxes(const std::string& text) {
        const std::string log = ReadFile(copy.Dir() + "/log");
        const std::string box = "[Player] " + text;
        int boxes = 0;
        for (auto at = log.find(box); at != std::string::npos; at = log.find(box, at + 1)) ++boxes;
        return boxes;
    }

    // `songs` as the list the program finds at start (with their lengths, or named by their
    // paths alone, to be measured); the program started (on the test's sound server when there
    // is one), the player opened, and the window pinged from then on.
    void OpenPlayerWith(const std::vector<std::string>& songs, bool withLengths = true) {
        std::string list = "#EXTM3U\r\n";
        for (const std::string& song : songs)
            list += (withLengths ? "#EXTINF:30,song\r\n" : "") + song + "\r\n";
        std::ofstream(copy.Dir() + "/bin/Veltrane/dat/playlist.dat", std::ios::binary) << list;
        MakeWav("silence.wav", 2, {"trim", "0", "1"}, &wav);
        if (HasFatalFailure()) return;
        std::vector<std::string> env = Env();
        if (!m_server.empty()) env.insert(env.end(), {"VTN_SOUND=", "PULSE_SERVER=" + m_server});
        env.insert(env.end(), m_extraEnv.begin(), m_extraEnv.end());
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        FindMainWindow(false);
        if (HasFatalFailure()) return;
        OpenPlayer(&m_panel);
        if (HasFatalFailure()) return;
        m_pinger = std::make_unique<Pinger>(server->Name(), windowId);
        ASSERT_TRUE(m_pinger->Ok());
        m_control = std::make_unique<TrivialWindow>(server->Name());
        ASSERT_TRUE(m_control->Ok());
        m_controlPinger = std::make_unique<Pinger>(server->Name(), m_control->Id());
        ASSERT_TRUE(m_controlPinger->Ok());
        for (int i = 0; i < 100 && m_pinger->Answered() < 5; ++i) SleepMs(50);
        ASSERT_GE(m_pinger->Answered(), 5) << "the window does not answer pings" << Log();
    }

    // Songs of 30 s, each a tone of its own, as the list; the rest as OpenPlayerWith.
    void OpenPlayerWithTones(size_t count) {
        const char* const hz[] = {"440", "523", "659"};
        std::vector<std::string> songs(count);
        for (size_t i = 0; i < count; ++i) {
            MakeWav("tone" + std::to_string(i) + ".wav", 2,
                    {"synth", "30", "sine", hz[i % 3], "gain", "-10.5"}, &songs[i]);
            if (HasFatalFailure()) return;
        }
        OpenPlayerWith(songs);
    }

    // Where a player button is on the screen; looked up before anything is stopped (a stopped
    // child interrupts the test's reads with its signal).
    Rect PlayerButton(const char* key) {
        Rect r;
        EXPECT_TRUE(copy.LayoutRect("Player", key, &r)) << key;
        return Offset(r, m_panel.left, m_panel.top);
    }
    void Press(const Rect& button, const char* what) {
        ClickCentre(button, what);
        MovePointerOff();
    }

    // The player's Open, or the list's Load ("Load") from the list's window.
    void PressOpenOrLoad(const std::string& which) {
        if (which != "Load") return Press(PlayerButton("OPEN_Btn"), "Open");
        Press(PlayerButton("PlayList_ComboBtn"), "the song box");
        Rect shown, button;
        ASSERT_TRUE(server->WaitForWindow("PlayListWnd", 5000, &shown)) << Log();
        SleepMs(800);
        ASSERT_TRUE(copy.LayoutRect("Player", "OPENLIST_Btn", &button));
        Press(Offset(button, shown.left, shown.top), "Load");
    }

    // Exit clicked; the time until the program has ended, -1 when it did not end cleanly.
    double CloseMs() {
        EXPECT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
        const double clicked = NowMs();
        ClickCentre(OnScreen("Voice_Exit_Btn"));
        return program.WaitExit(30000) == 0 ? NowMs() - clicked : -1;
    }

    // The first song played for a while, then the sound server stopped (as a hung or busy one
    // is).
    void PlayThenStopTheServer() {
        Press(PlayerButton("PLAY_Btn"), "PLAY");
        if (HasFatalFailure()) return;
        SleepMs(1500);
        ASSERT_EQ(::kill(m_pulse.Pid(), SIGSTOP), 0);
    }

    // The longest answer while `ms` pass after an action, and the trivial window's then.
    struct Answers {
        double program{}, control{};
    };
    Answers WorstAnswersWithin(int ms) {
        m_pinger->Reset();
        m_controlPinger->Reset();
        SleepMs(ms);
        return {m_pinger->WorstMs(), m_controlPinger->WorstMs()};
    }

    // The server stopped (as a busy or hung one is) from before the program starts, the program
    // started with `songs` and its player opened, and the time waited until the start has given
    // up waiting for the server; it stays stopped.
    void OpenPlayerWithTheServerLateAtTheStart(const std::vector<std::string>& songs) {
        ASSERT_EQ(::kill(m_pulse.Pid(), SIGSTOP), 0);
        const double launched = NowMs();
        OpenPlayerWith(songs);
        if (HasFatalFailure()) return;
        SleepMs(std::max(0, static_cast<int>(launched + kServerLateMs - NowMs())));
    }

    // A tone, then a MIDI song (the synthesizer asks the server for a stream of its own) as the
    // list, the player opened, with the server late at the start when `late`.
    void OpenPlayerWithAToneThenAMidiSong(bool late) {
        std::string tone;
        MakeWav("tone.wav", 2, {"synth", "30", "sine", "440", "gain", "-10.5"}, &tone);
        if (HasFatalFailure()) return;
        const std::string midi = copy.Dir() + "/note.mid";
        WriteLongNote(midi);
        if (late)
            OpenPlayerWithTheServerLateAtTheStart({tone, midi});
        else
            OpenPlayerWith({tone, midi});
    }

    // Next pressed and the window's answers looked at for `lookMs`, then Exit clicked with the
    // server still stopped and the program given kEndedWithTheServerStoppedMs to end; the server
    // let go then.
    struct NextAndExit {
        Answers afterNext, afterExit;
        int status{-1};  // the program's, -1 when it had not ended
    };
    NextAndExit NextThenExit(const Rect& next, const Rect& exit, int lookMs) {
        NextAndExit seen;
        Press(next, "Next");
        if (HasFatalFailure()) return seen;
        seen.afterNext = WorstAnswersWithin(lookMs);
        m_pinger->Reset();
        m_controlPinger->Reset();
        const double clicked = NowMs();
        ClickCentre(exit, "Exit");
        seen.status = program.WaitExit(kEndedWithTheServerStoppedMs);
        const double endedMs = NowMs() - clicked;
        seen.afterExit = {m_pinger->WorstMs(), m_controlPinger->WorstMs()};
        ::kill(m_pulse.Pid(), SIGCONT);
        std::printf(
            "the longest answer after Next: %.0f ms, after Exit: %.0f ms (the trivial window's "
            "%.0f, %.0f ms); ended after %.0f ms\n",
            seen.afterNext.program, seen.afterExit.program, seen.afterNext.control,
            seen.afterExit.control, endedMs);
        return seen;
    }

    // The data folder moved to a tmpfs (linked back in its place): a test that judges the
    // window's answers during the close judges the program, not the disk under its writes.
    void DataFolderOnTmpfs() {
        std::string shm = "/dev/shm/vtn_e2e_dat_XXXXXX";
        ASSERT_NE(::mkdtemp(shm.data()), nullptr);
        m_shm = shm;
        const std::string dat = copy.Dir() + "/bin/Veltrane/dat";
        ASSERT_EQ(RunTool({"cp", "-a", dat + "/.", shm}, {}, 30000), 0);
        ASSERT_EQ(RunTool({"rm", "-rf", dat}, {}, 30000), 0);
        ASSERT_EQ(::symlink(shm.c_str(), dat.c_str()), 0);
    }
    // The rows of a play list file.
    static long Rows(const std::string& path) {
        const std::string text = ReadFile(path);
        long rows = 0;
        for (auto at = text.find("#EXTINF:"); at != std::string::npos;
             at = text.find("#EXTINF:", at + 1))
            ++rows;
        return rows;
    }
    // Exit clicked with the window pinged: the longest answer until it went, the trivial
    // window's then, and how long the close took; the close must end cleanly and leave `rows`
    // in playlist.dat.
    struct Close {
        Answers worst;
        double ms{};
    };
    Close CloseAnswering(long rows) {
        m_pinger->Reset();
        m_controlPinger->Reset();
        Close close;
        close.ms = CloseMs();
        close.worst = {m_pinger->WorstMs(), m_controlPinger->WorstMs()};
        std::printf(
            "the close took %.0f ms; its longest answer %.0f ms (the trivial window's "
            "%.0f ms)\n",
            close.ms, close.worst.program, close.worst.control);
        EXPECT_GE(close.ms, 0) << "the program did not end cleanly" << Log();
        EXPECT_EQ(Rows(copy.Dir() + "/bin/Veltrane/dat/playlist.dat"), rows);
        return close;
    }

    Process m_pulse;
    std::string m_shm;
    std::string m_server;
    std::vector<std::string> m_extraEnv;  // the program's, beside the usual
    Rect m_panel;
    std::unique_ptr<Pinger> m_pinger;
    std::unique_ptr<TrivialWindow> m_control;
    std::unique_ptr<Pinger> m_controlPinger;
};

// An Ogg of 200 MB whose sound ends after two seconds and whose rest holds no page (a hole of
// zeros, so the folder stays small): the search for its end never holds the window.
TEST_F(PlayerAnswers, PlayingALargeDamagedOggLeavesTheWindowAnswering) {
    std::string tone, next;
    MakeWav("tone.wav", 2, {"synth", "2", "sine", "440", "gain", "-10.5"}, &tone);
    MakeWav("next.wav", 2, {"synth", "30", "sine", "523", "gain", "-10.5"}, &next);
    if (HasFatalFailure()) return;
    const std::string damaged = copy.Dir() + "/damaged.ogg";
    ASSERT_EQ(RunTool({"oggenc", "-Q", "-o", damaged, tone}, {}, 30000), 0);
    ASSERT_EQ(::truncate(damaged.c_str(), 200L << 20), 0);
    OpenPlayerWith({damaged, next});
    if (HasFatalFailure()) return;
    Press(PlayerButton("PLAY_Btn"), "PLAY");
    const Answers worst = WorstAnswersWithin(3000);
    std::printf("the longest answer after PLAY: %.0f ms (the trivial window's %.0f ms)\n",
                worst.program, worst.control);
    // The window answered while the player took the damaged song, not while it ignored the
    // click: the damaged song's sound or, refused, the next song's is heard.
    bool played = false;
    for (const double end = NowMs() + 10000; !played && NowMs() < end; SleepMs(200))
        played = WavHoldsTone(copy.Dir() + "/playback.wav", 440) ||
                 WavHoldsTone(copy.Dir() + "/playback.wav", 523);
    EXPECT_TRUE(played) << "PLAY played nothing" << Log();
    EXPECT_LT(worst.program, kLongestAnswerPlayingMs) << Log();
}

// An Ogg whose end repeats the page mark for 4 MB, listed by its path alone (so it is measured
// off the window's thread as the player opens) and then played: the window answers throughout,
// the sound before the damage plays, and the program closes cleanly afterwards.
TEST_F(PlayerAnswers, AnOggEndingInPageMarksLeavesTheWindowAnsweringAndClosesCleanly) {
    std::string tone, next;
    MakeWav("tone.wav", 2, {"synth", "2", "sine", "440", "gain", "-10.5"}, &tone);
    MakeWav("next.wav", 2, {"synth", "30", "sine", "523", "gain", "-10.5"}, &next);
    if (HasFatalFailure()) return;
    const std::string damaged = copy.Dir() + "/marks.ogg";
    ASSERT_EQ(RunTool({"oggenc", "-Q", "-o", damaged, tone}, {}, 30000), 0);
    {
        std::ofstream out(damaged, std::ios::binary | std::ios::app);
        for (int i = 0; i < (4 << 20) / 4; ++i) out << "OggS";
    }
    OpenPlayerWith({damaged, next}, false);
    if (HasFatalFailure()) return;
    Press(PlayerButton("PLAY_Btn"), "PLAY");
    const Answers worst = WorstAnswersWithin(4000);
    std::printf("the longest answer after PLAY: %.0f ms (the trivial window's %.0f ms)\n",
                worst.program, worst.control);
    // Searched page by page, the tail held the window for all of the 4 s looked at (14 s in
    // all); read once and searched in memory, 6-23 ms in four runs at a load average of 9-12,
    // 9 ms (the trivial window's 12 ms) on two cores beside stress-ng --cpu 16 at a load of 45.
    EXPECT_LT(worst.program, kLongestAnswerMs + worst.control) << Log();
    EXPECT_NE(ReadFile(copy.Dir() + "/log").find("player: playing " + damaged), std::string::npos)
        << "the damaged song did not play" << Log();
    m_pinger.reset();
    EXPECT_GE(CloseMs(), 0) << "the program did not end cleanly" << Log();
}

// A song whose folder stops answering (a library preloaded into the program holds every look
// under it once a switch file is gone, as a network mount whose server went), reached by Next or
// by the end of the song before it: the window answers throughout, the song is passed over with
// a box that says it does not answer, the song after it plays, and Exit ends the program within
// 10 s while the look still hangs. The look used to run on the window's thread: no answer from
// then on, and Exit never handled.
struct HungSongCase {
    const char* name;
    const char* firstSeconds;  // the song before it
    bool next;                 // Next pressed; else the song before ends
};
void PrintTo(const HungSongCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerAnswersWithAHungFolder : public PlayerAnswers,
                                     public ::testing::WithParamInterface<HungSongCase> {};

TEST_P(PlayerAnswersWithAHungFolder, TheSongIsPassedOverAndTheWindowAnswers) {
    const HungSongCase& c = GetParam();
    const std::string hung = copy.Dir() + "/hung/", answering = copy.Dir() + "/answering";
    ASSERT_EQ(::mkdir(hung.c_str(), 0700), 0);
    std::ofstream(answering) << "";
    std::string first, held, after;
    MakeWav("first.wav", 2, {"synth", c.firstSeconds, "sine", "440", "gain", "-10.5"}, &first);
    MakeWav("hung/song.wav", 2, {"synth", "30", "sine", "523", "gain", "-10.5"}, &held);
    MakeWav("after.wav", 2, {"synth", "30", "sine", "659", "gain", "-10.5"}, &after);
    if (HasFatalFailure()) return;
    m_extraEnv = {"LD_PRELOAD=" + std::string(VTN_HUNG_FOLDER_LIBRARY),
                  "VTN_TEST_HUNG_FOLDER=" + hung, "VTN_TEST_HUNG_SWITCH=" + answering,
                  "ASAN_OPTIONS=verify_asan_link_order=0"};
    OpenPlayerWith({first, held, after});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
    const Rect exit = OnScreen("Voice_Exit_Btn"), next = PlayerButton("FF_Btn");
    Press(PlayerButton("PLAY_Btn"), "PLAY");
    ASSERT_TRUE(WaitForTrace("player: playing " + first, 10000)) << Log();
    // The folder stops answering.
    ASSERT_EQ(::unlink(answering.c_str()), 0);
    m_pinger->Reset();
    m_controlPinger->Reset();
    if (c.next) Press(next, "Next");
    // The look's limit is 5 s, after the song before (3 s) when it ends.
    const bool afterPlayed = WaitForTrace("player: playing " + after, 20000);
    const Answers worst{m_pinger->WorstMs(), m_controlPinger->WorstMs()};
    std::printf("the longest answer: %.0f ms (the trivial window's %.0f ms)\n", worst.program,
                worst.control);
    EXPECT_TRUE(afterPlayed) << "the song after it did not play" << Log();
    // With the look on the window's thread: no answer for the whole of the 17-20 s watched, the
    // song after it never played and Exit not handled 10 s later. Off it: 7-10 ms (the trivial
    // window's 4-10 ms) at a load of 7, 7-8 ms on two cores beside two busy loops (load 10),
    // and the program ended 0.3-0.5 s after Exit.
    EXPECT_LT(worst.program, kLongestAnswerMs + worst.control) << Log();
    // The box comes once the song after it has started.
    const std::string box =
        "This file could not be played: " + held + " (the file does not answer)";
    EXPECT_TRUE(WaitForTrace("[Player] " + box, 5000)) << Log();
    EXPECT_EQ(Boxes(box), 1) << Log();
    EXPECT_EQ(Boxes("This file could not be played"), 1) << Log();
    const double clicked = NowMs();
    ClickCentre(exit, "Exit");
    const int status = program.WaitExit(10000);
    std::printf("ended %.0f ms after Exit\n", NowMs() - clicked);
    EXPECT_EQ(status, 0) << "the program did not end within 10 s of Exit" << Log();
    std::ofstream(answering) << "";
}

INSTANTIATE_TEST_SUITE_P(ReachedBy, PlayerAnswersWithAHungFolder,
                         ::testing::Values(HungSongCase{"Next", "30", true},
                                           HungSongCase{"TheEndOfTheSongBefore", "3", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a desktop: openbox runs on the test's X server, as where the player's dialogs are used.
class PlayerAnswersOnADesktop : public PlayerAnswers {
protected:
    PlayerAnswersOnADesktop()
        : PlayerAnswers({.tools = {"Xvfb", "xdotool", "sox", "oggenc"}, .windowManager = true}) {}
};

// A play list of 100,000 lines, each naming a song of its own by its path alone, opened with the
// player's Open while it is stopped: the window answers while the list is read and its rows come
// in, its first song starts, and the close with the list in hand takes moments.
TEST_F(PlayerAnswersOnADesktop, ALongListOpenedLeavesTheWindowAnsweringAndClosesSoon) {
    std::string list;
    MakeLongList(&list);
    if (HasFatalFailure()) return;
    OpenPlayerWith({});
    if (HasFatalFailure()) return;
    Press(PlayerButton("OPEN_Btn"), "Open");
    AnswerDialog("Open", list);
    if (HasFatalFailure()) return;
    const Answers worst = WorstAnswersWithin(5000);
    std::printf("the longest answer after Open: %.0f ms (the trivial window's %.0f ms)\n",
                worst.program, worst.control);
    // Its rows added on the window's thread held it 0.7-2.1 s at a load of 9-12; read off it and
    // added a few thousand a tick, 93-101 ms there, and on two cores beside stress-ng --cpu 16 at a
    // load of 45 249 and 526 ms (the trivial window's 71 and 168 ms): 600 ms beyond the trivial
    // window's, as 250 ms failed there.
    EXPECT_LT(worst.program, 600 + worst.control) << Log();
    // Within the 5 s looked at on a quiet machine; on two busy cores (load 45) not yet then. The
    // 30 s bound a first song that never starts.
    const auto started = [&] {
        return ReadFile(copy.Dir() + "/log")
                   .find("player: playing " + copy.Dir() + "/songs/0.ogg") != std::string::npos;
    };
    for (const double end = NowMs() + 30000; !started() && NowMs() < end;) SleepMs(100);
    EXPECT_TRUE(started()) << "the list's first song did not start" << Log();
    m_pinger.reset();
    const double ms = CloseMs();
    std::printf("the program ended %.0f ms after Exit\n", ms);
    EXPECT_GE(ms, 0) << "the program did not end cleanly" << Log();
    // 0.7-1.3 s at a load of 9-12, 7.9 s on two cores beside stress-ng --cpu 16 at a load of 45
    // (3 s, the limit before, failed there); with the rows added on the window's thread
    // 0.5-1.0 s at a load of 9-12, 3.7-11 s as a tester measured it on a slower desktop. So
    // close, this bounds a close that hangs on the list only.
    EXPECT_LT(ms, 15000) << "the close waited on the list" << Log();
}

// A list of 10,000 rows with lengths (under 256 KB) whose songs are all missing, chosen with the
// player's Open or with its list's Load: the window answers while the list is read and each row
// is looked for on the disk, and the user is told that none of its songs was found. Each row's
// folder is reached through twelve links, each down a folder 700 deep and back up, so each look
// walks some 16,000 folders, as a slow drive's would take. No song starts, so what is measured is
// the read and the looks alone (a song's start holds the window while the output starts).
class PlayerAnswersForAList : public PlayerAnswersOnADesktop,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayerAnswersForAList, OfTenThousandRowsTheWindowAnswersWhileItIsRead) {
    std::string deep = "e", up = "..";
    for (int i = 1; i < 700; ++i) {
        deep += "/e";
        up += "/..";
    }
    ASSERT_EQ(RunTool({"mkdir", "-p", copy.Dir() + "/" + deep}, {}, 30000), 0);
    constexpr int kHops = 12;
    for (int i = 1; i <= kHops; ++i) {
        const std::string link = copy.Dir() + "/" + deep + "/x" + std::to_string(i);
        const std::string target = i < kHops ? up + "/" + deep + "/x" + std::to_string(i + 1) : ".";
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    }
    ASSERT_EQ(::symlink((deep + "/x1").c_str(), (copy.Dir() + "/m").c_str()), 0);
    const std::string list = copy.Dir() + "/missing.m3u";
    {
        std::string text = "#EXTM3U\n";
        char row[32];
        for (int i = 0; i < 10000; ++i) {
            std::snprintf(row, sizeof row, "#EXTINF:30,a\nm/%05d.wav\n", i);
            text += row;
        }
        ASSERT_LE(text.size(), 256u * 1024);
        std::ofstream(list, std::ios::binary) << text;
    }
    OpenPlayerWith({});
    if (HasFatalFailure()) return;
    PressOpenOrLoad(GetParam());
    if (HasFatalFailure()) return;
    double entered = 0;
    AnswerDialog("Open", list, [&] {
        m_pinger->Reset();
        m_controlPinger->Reset();
        entered = NowMs();
    });
    if (HasFatalFailure()) return;
    const bool told = WaitForTrace("[Play list] None of the play list's songs was found.", 60000);
    const double tookMs = NowMs() - entered;
    const Answers worst{m_pinger->WorstMs(), m_controlPinger->WorstMs()};
    std::printf(
        "%s: the longest answer %.0f ms (the trivial window's %.0f ms), told after %.0f ms\n",
        GetParam(), worst.program, worst.control, tookMs);
    EXPECT_TRUE(told) << "no box said the songs are missing" << Log();
    // The looks' time, which the machine sets, is measured in the same run: with them on the
    // window's thread it went unanswered for 0.90-0.99 of it (3.6-7.2 s of 3.7-7.9 s at a load
    // of 16-45, 10 of 10 failed; 4.4-14.6 s at 75-113). Off it, 0.002-0.10 of it (6-676 ms of
    // 4.8-7.1 s at a load of 16-45; up to 1.5 s at 80-113, the rows taken a few thousand a tick
    // on the window's thread however slow the looks).
    EXPECT_LT(worst.program - worst.control, std::max(250.0, tookMs / 2)) << Log();
    EXPECT_EQ(ReadFile(copy.Dir() + "/log").find("player: playing"), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(ChosenWith, PlayerAnswersForAList, ::testing::Values("Open", "Load"),
                         [](const auto& info) { return std::string(info.param); });

// A folder holding a play list beside a folder that does not answer (a network mount whose
// server has gone: every look at a file there waits for good), gone into with the player's Open
// or the list's Load: the window answers while the dialog lists it and as the list is chosen or
// the dialog cancelled, the dialog goes at once, a chosen list plays, and Exit ends the program.
// The dialog's close used to wait for its lister, which waits on the look: for good.
struct BesideAHungFolder {
    const char* dialog;
    bool choose;  // else cancelled
};

class PlayerAnswersBesideAHungFolder : public PlayerAnswersOnADesktop,
                                       public ::testing::WithParamInterface<BesideAHungFolder> {};

TEST_P(PlayerAnswersBesideAHungFolder, TheDialogNeverHoldsTheWindow) {
    const std::string folder = copy.Dir() + "/beside";
    const std::string hung = folder + "/stalled";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(hung.c_str(), 0755), 0);
    std::string tone;
    MakeWav("tone.wav", 2, {"synth", "30", "sine", "440", "gain", "-10.5"}, &tone);
    if (HasFatalFailure()) return;
    std::ofstream(folder + "/list.m3u", std::ios::binary)
        << "#EXTM3U\r\n#EXTINF:30,tone\r\n" + tone + "\r\n";
    m_extraEnv = {"LD_PRELOAD=" + std::string(VTN_HUNG_FOLDER_LIBRARY),
                  "VTN_TEST_HUNG_FOLDER=" + hung, "ASAN_OPTIONS=verify_asan_link_order=0"};
    OpenPlayerWith({});
    if (HasFatalFailure()) return;
    PressOpenOrLoad(GetParam().dialog);
    if (HasFatalFailure()) return;
    Rect dialog;
    unsigned long dialogId = 0;
    ASSERT_TRUE(server->WaitForWindow("Open", 10000, &dialog, &dialogId)) << "no dialog" << Log();
    ASSERT_TRUE(DialogReady(dialog, dialogId));
    const auto type = [&](const std::string& text) {
        ASSERT_EQ(RunTool({"xdotool", "windowfocus", std::to_string(dialogId), "type", "--delay",
                           "5", text},
                          {server->DisplayEnv()}, 20000),
                  0);
        ASSERT_TRUE(server->Key(dialogId, "Return"));
    };
    m_pinger->Reset();
    m_controlPinger->Reset();
    // Into the folder; its lister soon reaches the look that never comes back.
    type(folder);
    if (HasFatalFailure()) return;
    SleepMs(2000);
    if (GetParam().choose) {
        type("list.m3u");
    } else {
        // Closed from its frame: Escape goes to the list of names, which keeps it.
        ASSERT_TRUE(server->AskToClose(dialogId));
    }
    if (HasFatalFailure()) return;
    const double asked = NowMs();
    while (server->HasWindow("Open") && NowMs() < asked + 10000) SleepMs(50);
    const double goneMs = NowMs() - asked;
    SleepMs(3000);
    const Answers worst{m_pinger->WorstMs(), m_controlPinger->WorstMs()};
    std::printf(
        "the dialog went %.0f ms after it was ended; the longest answer %.0f ms (the "
        "trivial window's %.0f ms)\n",
        goneMs, worst.program, worst.control);
    EXPECT_FALSE(server->HasWindow("Open")) << "the dialog did not go" << Log();
    // The dialog's close waited on the look for good: no answer in the whole watch (1982-2026 ms
    // of a 2 s one), and Exit never ended. Now 5-39 ms (the trivial window's 3-21 ms) on two
    // cores beside stress-ng --cpu 4 at a load of 9-12.
    EXPECT_LT(worst.program, 1500 + worst.control) << Log();
    if (GetParam().choose) {
        const std::string playing = "player: playing " + tone;
        if (!WaitForTrace(playing, 3000)) Press(PlayerButton("PLAY_Btn"), "PLAY");
        EXPECT_TRUE(WaitForTrace(playing, 10000)) << "the chosen list did not play" << Log();
    }
    m_pinger.reset();
    EXPECT_GE(CloseMs(), 0) << "the program did not end cleanly" << Log();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PlayerAnswersBesideAHungFolder,
                         ::testing::Values(BesideAHungFolder{"Open", true},
                                           BesideAHungFolder{"Load", true},
                                           BesideAHungFolder{"Load", false}),
                         [](const auto& info) {
                             return std::string(info.param.dialog) +
                                    (info.param.choose ? "Chosen" : "Cancelled");
                         });

// A list of 1,048,575 rows (the most a list may have), each naming a song by its path alone,
// loaded with the list's Load, as from another machine: none of the songs is there. The window
// answers while the rows come, are measured and are taken out again, and the user is told that
// no song could be read from it.
TEST_F(PlayerAnswersOnADesktop, AMillionMissingSongsLoadedLeaveTheWindowAnswering) {
    constexpr long kRows = 1048575;
    const std::string list = copy.Dir() + "/elsewhere.m3u";
    {
        std::string text = "#EXTM3U\n";
        text.reserve(static_cast<size_t>(kRows) * 16);
        char row[32];
        for (long i = 0; i < kRows; ++i) {
            std::snprintf(row, sizeof row, "m/%07ld.wav\n", i);
            text += row;
        }
        std::ofstream(list, std::ios::binary) << text;
    }
    OpenPlayerWith({});
    if (HasFatalFailure()) return;
    PressOpenOrLoad("Load");
    if (HasFatalFailure()) return;
    double entered = 0;
    AnswerDialog("Open", list, [&] {
        m_pinger->Reset();
        m_controlPinger->Reset();
        entered = NowMs();
    });
    if (HasFatalFailure()) return;
    // Told after 33-40 s (the rows come 2,500 a tick and each is measured): this bounds a hang.
    const bool told = WaitForTrace("[Play list] No song could be read from the play list.", 150000);
    const double tookMs = NowMs() - entered;
    const Answers worst{m_pinger->WorstMs(), m_controlPinger->WorstMs()};
    std::printf("the longest answer %.0f ms (the trivial window's %.0f ms), told after %.0f ms\n",
                worst.program, worst.control, tookMs);
    EXPECT_TRUE(told) << "no box said the list gave no song" << Log();
    // The walk of the whole list for its measures, the removal of the rows and the freeing of
    // what was measured on the window's thread held it 5.2 s (the trivial window's 8 ms); in
    // passes, 132-376 ms (the trivial window's 18-288 ms) at a load of 8-24, told after 33-40 s,
    // and 532 ms (the trivial window's 22 ms) on two cores beside a second test run and a disk
    // load. The limit sits between the fault and that.
    constexpr double kMissingRowsAnswerMs = 1500;
    EXPECT_LT(worst.program, kMissingRowsAnswerMs + worst.control) << Log();
    EXPECT_EQ(ReadFile(copy.Dir() + "/log").find("player: playing"), std::string::npos) << Log();
}

// A playlist.dat of 1,048,575 rows (52 MB, under the 64 MB a list may have), its rows still
// coming in when Exit is clicked: the window answers through the whole close, which ends soon
// and leaves the whole list in playlist.dat. The data folder is on a tmpfs: the limit judges the
// window, not the disk.
TEST_F(PlayerAnswers, TheCloseOfAMillionRowListLeavesTheWindowAnswering) {
    DataFolderOnTmpfs();
    if (HasFatalFailure()) return;
    constexpr long kRows = 1048575;
    OpenPlayerWith(std::vector<std::string>(kRows, copy.Dir() + "/silence.wav"));
    if (HasFatalFailure()) return;
    SleepMs(2000);  // some rows in, most still to come
    const Close close = CloseAnswering(kRows);
    // With the rows taken, written and their reads waited for on the window's thread it went
    // unanswered 5097 ms (the trivial window's 11 ms) at a load of 20; now 8-66 ms, on two busy
    // cores beside a second run of these tests.
    EXPECT_LT(close.worst.program, kLongestAnswerMs + close.worst.control) << Log();
    // 1.9-2.4 s alone at a load of 8-20 (5.6 s before), 2.4-9.1 s on two busy cores beside a
    // second run and other road tests: so close to the machine's own figure, this bounds a close
    // that hangs only.
    EXPECT_LT(close.ms, 15000) << Log();
}

// A play list of 400,000 rows opened with the player's Open and Exit clicked while it is read:
// the close waits for the read without holding the window, and the rows are saved.
TEST_F(PlayerAnswersOnADesktop, TheCloseDuringALongListsReadLeavesTheWindowAnswering) {
    DataFolderOnTmpfs();
    if (HasFatalFailure()) return;
    OpenPlayerWith({});
    if (HasFatalFailure()) return;
    constexpr long kRows = 400000;
    const std::string list = copy.Dir() + "/long.m3u";
    {
        std::string text = "#EXTM3U\n";
        const std::string row = "#EXTINF:1,tone\n" + copy.Dir() + "/silence.wav\n";
        for (long i = 0; i < kRows; ++i) text += row;
        std::ofstream(list, std::ios::binary) << text;
    }
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
    Press(PlayerButton("OPEN_Btn"), "Open");
    AnswerDialog("Open", list);
    if (HasFatalFailure()) return;
    const Close close = CloseAnswering(kRows);
    // Waiting for the read on the window's thread left it unanswered 3105 ms (the trivial
    // window's 7 ms) at a load of 20; now 9-108 ms on two busy cores beside a second run, and
    // 9-309 ms in ten runs with stress-ng --hdd 2 --iomix 2 beside that run too (load 30-33; 319
    // ms once in a whole run there): the rows are still taken a few thousand a tick on the
    // window's thread. The limit sits between the two.
    constexpr double kLongListCloseAnswerMs = 1000;
    EXPECT_LT(close.worst.program, kLongListCloseAnswerMs + close.worst.control) << Log();
    // 2.1 s alone at a load of 20 (3.5 s before), 2.2-5.7 s on two busy cores beside a second
    // run: this bounds a close that hangs only.
    EXPECT_LT(close.ms, 15000) << Log();
}

// The sound server stops while a song plays: the next song gives up on it in a short time, the
// volume slider waits on it not at all, the window answers throughout, and one box tells the user
// (the boxes go to the program's output here) however many songs then went unheard.
TEST_F(PlayerAnswers, WithTheSoundServerStoppedNextAndVolumeLeaveTheWindowAnswering) {
    StartSoundServer();
    if (HasFatalFailure() || IsSkipped()) return;
    OpenPlayerWithTones(2);
    if (HasFatalFailure()) return;
    const Rect next = PlayerButton("FF_Btn");
    // The volume slider lies in its group's rectangle.
    Rect group, slider;
    ASSERT_TRUE(copy.LayoutRect("Player", "Vol_Rgn", &group));
    ASSERT_TRUE(copy.LayoutRect("Player", "Vol_Slider", &slider));
    const Rect volume = Offset(slider, m_panel.left + group.left, m_panel.top + group.top);
    PlayThenStopTheServer();
    if (HasFatalFailure()) return;
    Press(next, "Next");
    if (HasFatalFailure()) return;
    const Answers afterNext = WorstAnswersWithin(3000);
    // Measured from before the click, as the program takes it while the pointer moves off, and
    // for a second only: a wait would come at once, and a longer look finds more of the busy
    // machine's own stalls, which hold the trivial window too.
    m_pinger->Reset();
    m_controlPinger->Reset();
    ASSERT_TRUE(server->Click(volume.left + volume.Width() / 3, (volume.top + volume.bottom) / 2));
    MovePointerOff();
    SleepMs(1000);
    const Answers afterVolume{m_pinger->WorstMs(), m_controlPinger->WorstMs()};
    Press(next, "Next");
    if (HasFatalFailure()) return;
    const Answers afterNextAgain = WorstAnswersWithin(2000);
    std::printf(
        "the longest answer after Next: %.0f ms, after the volume: %.0f ms, after Next "
        "again: %.0f ms (the trivial window's %.0f, %.0f, %.0f ms)\n",
        afterNext.program, afterVolume.program, afterNextAgain.program, afterNext.control,
        afterVolume.control, afterNextAgain.control);
    ::kill(m_pulse.Pid(), SIGCONT);
    // Next when opening a stream waited for the server's answer: 7.6 s, and Next again 12 s
    // (the trivial window's 58 and 80 ms); now 19 and 68 ms (36 and 22 ms) on two cores beside
    // stress-ng --cpu 16 at a load of 45.
    EXPECT_LT(afterNext.program, kLongestAnswerMs + afterNext.control) << Log();
    // Before, the volume waited on the window's thread for the server's answer until it gave
    // up: 119-154 ms (the trivial window's 5-21 ms); now 4-14 ms at a load of 27-31, and once
    // 158 ms when the trivial window's was 158 ms too.
    EXPECT_LT(afterVolume.program, kNoServerWaitMs + afterVolume.control) << Log();
    EXPECT_LT(afterNextAgain.program, kLongestAnswerMs + afterNextAgain.control);
    EXPECT_TRUE(program.Running()) << Log();
    const std::string log = ReadFile(copy.Dir() + "/log");
    const std::string box = "[Player] The sound server does not answer.";
    int boxes = 0;
    for (auto at = log.find(box); at != std::string::npos; at = log.find(box, at + 1)) ++boxes;
    EXPECT_EQ(boxes, 1) << Log();
}

// The sound server killed and started again, as a desktop restarts it, first under the running
// capture and then under a playing song: the capture records on the new server without the user
// doing anything, the next song is heard there, and each loss and each return is told once.
TEST_F(PlayerAnswers, AfterTheSoundServerRestartsTheCaptureAndTheNextSongComeBack) {
    if (!Available("pactl") || !Available("parec")) GTEST_SKIP() << "needs pactl and parec";
    StartSoundServer();
    if (HasFatalFailure() || IsSkipped()) return;
    OpenPlayerWithTones(2);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_StartStop_Btn", &buttons["Voice_StartStop_Btn"]));
    const Rect play = PlayerButton("PLAY_Btn"), next = PlayerButton("FF_Btn");

    Press(OnScreen("Voice_StartStop_Btn"), "Start");
    ASSERT_EQ(WaitForStreams("source-outputs", 1, 5000), 1) << "the capture did not start" << Log();
    RestartSoundServer();
    if (HasFatalFailure()) return;
    EXPECT_EQ(WaitForStreams("source-outputs", 1, 10000), 1)
        << "the capture does not record on the new server" << Log();

    Press(play, "PLAY");
    ASSERT_TRUE(SongHeard(5000)) << "the first song was not heard" << Log();
    RestartSoundServer();
    if (HasFatalFailure()) return;
    Press(next, "Next");
    EXPECT_TRUE(SongHeard(10000)) << "the next song is not heard on the new server" << Log();

    EXPECT_TRUE(program.Running()) << Log();
    EXPECT_EQ(Boxes("The sound server went away."), 2) << Log();
    EXPECT_EQ(Boxes("The sound server is back."), 2) << Log();
}

// Quick restarts of the sound server (three within 2 s, as a desktop that updates it or a
// crash loop gives) under the running capture, the player's boxes shown as a user meets them:
// never two boxes up at once, however the news of the server's going and coming crosses, and the
// one left is taken with Enter.
TEST_F(PlayerAnswersOnADesktop, QuickRestartsOfTheSoundServerShowOneBoxAtATime) {
    if (!Available("pactl")) GTEST_SKIP() << "needs pactl";
    StartSoundServer();
    if (HasFatalFailure() || IsSkipped()) return;
    m_extraEnv = {"VTN_MESSAGE_BOX="};
    OpenPlayerWithTones(1);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_StartStop_Btn", &buttons["Voice_StartStop_Btn"]));
    Press(OnScreen("Voice_StartStop_Btn"), "Start");
    ASSERT_EQ(WaitForStreams("source-outputs", 1, 5000), 1) << "the capture did not start" << Log();

    int most = 0;
    const auto look = [&] { most = std::max(most, server->CountWindows("Player")); };
    const double first = NowMs();
    for (int i = 0; i < 3; ++i) {
        // The next kill once the program is back on the server, so that it sees each restart.
        for (const double end = NowMs() + 2000; i > 0 && NowMs() < end;) {
            look();
            if (Streams("source-outputs") == 1) break;
        }
        RestartSoundServer();
        if (HasFatalFailure()) return;
        look();
    }
    const double restartsMs = NowMs() - first;
    // Until the capture is back on the last server and the news of it has come, and a while on.
    for (const double end = NowMs() + 10000;
         NowMs() < end && (Streams("source-outputs") != 1 || server->CountWindows("Player") == 0);)
        look();
    for (const double end = NowMs() + 2000; NowMs() < end;) look();
    // The three in 1.3-1.8 s (2.5 s on two cores beside stress-ng --cpu 4), each seen by the
    // program (gone, back) before the next.
    std::printf("three restarts in %.0f ms; at most %d boxes up at once\n", restartsMs, most);
    // Before, each piece of news stacked a box on the last: six up after the three restarts.
    EXPECT_EQ(most, 1) << Log();
    EXPECT_TRUE(TakeBox("Player", 5000)) << "no box said the server is back" << Log();
    SleepMs(1000);
    EXPECT_FALSE(server->HasWindow("Player")) << "a box came after the last news";
    EXPECT_TRUE(program.Running()) << Log();
}

// The server stops for a second (as a busy or hung one does) while the user plays a song and goes
// on twice: the last song is heard once the server answers, and the streams of the songs let go
// meanwhile are removed, not left on the server. A server that late is not told as one that does
// not answer (it was, once its first stream was not made within 150 ms).
TEST_F(PlayerAnswers, ASongAskedOfAStoppedServerIsHeardOnceItAnswers) {
    if (!Available("pactl") || !Available("parec")) GTEST_SKIP() << "needs pactl and parec";
    StartSoundServer();
    if (HasFatalFailure() || IsSkipped()) return;
    OpenPlayerWithTones(3);
    if (HasFatalFailure()) return;
    const Rect play = PlayerButton("PLAY_Btn"), next = PlayerButton("FF_Btn");
    ASSERT_EQ(::kill(m_pulse.Pid(), SIGSTOP), 0);
    // Apart, so that the clicks are not one double click.
    Press(play, "PLAY");
    SleepMs(400);
    Press(next, "Next");
    SleepMs(400);
    Press(next, "Next");
    SleepMs(400);
    ::kill(m_pulse.Pid(), SIGCONT);
    EXPECT_TRUE(SongHeard(5000)) << "the song is not heard after the server answered" << Log();
    // A stream let go stays on its sink for 3 s, silent, before it goes.
    SleepMs(4000);
    EXPECT_EQ(Streams("sink-inputs"), 1) << Log();
    EXPECT_TRUE(program.Running()) << Log();
    EXPECT_EQ(Boxes("The sound server does not answer."), 0) << Log();
}

// With the sound server stopped while the capture runs and a song plays, Next waits on nothing
// (the server's answer to the next song's stream included), and Exit ends the program, the window
// answering until it goes.
TEST_F(PlayerAnswers, WithTheSoundServerStoppedNextAndExitWaitOnNothing) {
    StartSoundServer();
    if (HasFatalFailure() || IsSkipped()) return;
    OpenPlayerWithAToneThenAMidiSong(false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_StartStop_Btn", &buttons["Voice_StartStop_Btn"]));
    const Rect exit = OnScreen("Voice_Exit_Btn"), next = PlayerButton("FF_Btn");
    Press(OnScreen("Voice_StartStop_Btn"), "Start");
    if (HasFatalFailure()) return;
    ExpectStartHandled();
    if (HasFatalFailure()) return;
    PlayThenStopTheServer();
    if (HasFatalFailure()) return;
    const auto [afterNext, afterExit, status] = NextThenExit(next, exit, 2000);
    if (HasFatalFailure()) return;
    // Before, Next to the MIDI song waited on the window's thread for the server's answer until
    // it gave up: 115-154 ms; with every opening waiting so, 7.0 s, and 13.1 s after Exit (the
    // trivial window's 204 and 221 ms). Now 3-10 ms, and on two cores beside stress-ng --cpu 8-16
    // (load 33-45) 55-92 ms after Next and 36-142 ms after Exit, when the trivial window's were
    // 39-127 and 25-157 ms: an absolute limit would fail there. With the copy on a disk that a
    // second test run and stress-ng --hdd 2 --iomix 2 kept busy, the close's writes held the
    // window 772 ms after Exit (the trivial window's 8 ms); in memory there, 4-163 ms (the
    // trivial window's 2-159 ms; at most 44 ms beyond it, load 30-44).
    EXPECT_LT(afterNext.program, kNoServerWaitMs + afterNext.control) << Log();
    EXPECT_LT(afterExit.program, kLongestAnswerMs + afterExit.control);
    EXPECT_TRUE(m_pinger->Gone());
    EXPECT_EQ(status, 0) << "the program did not end with the server stopped" << Log();
}

// The sound server stopped across the program's start until the start has given up waiting for
// it, and still stopped: Next to a MIDI song and Exit wait on nothing, the window answering until
// it goes (a server late at the start is followed as a slow one, not left for another way that
// waits on it).
TEST_F(PlayerAnswers, WithTheSoundServerLateAtTheStartNextAndExitWaitOnNothing) {
    StartSoundServer();
    if (HasFatalFailure() || IsSkipped()) return;
    OpenPlayerWithAToneThenAMidiSong(true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
    const Rect exit = OnScreen("Voice_Exit_Btn"), next = PlayerButton("FF_Btn");
    Press(PlayerButton("PLAY_Btn"), "PLAY");
    if (HasFatalFailure()) return;
    SleepMs(1000);
    const auto [afterNext, afterExit, status] = NextThenExit(next, exit, 3000);
    if (HasFatalFailure()) return;
    // Before, a server late at the start was left for SDL's capture and the synthesizer's own
    // driver, which wait on it without a limit: the player did not even open within 20 s (three
    // tries), the window held by the capture's opening. Now 10-11 ms after Next and 21-87 ms
    // after Exit (the trivial window's 5-6 and 7-13 ms), ended after 0.5-0.8 s, at a load of
    // 18-30. On a disk kept busy as above, 1,186 ms after Exit (against 255); in memory there,
    // 4-22 ms after Next and 1-17 ms after Exit (the trivial window's 5-18 and 5-16 ms).
    EXPECT_LT(afterNext.program, kLongestAnswerMs + afterNext.control) << Log();
    EXPECT_LT(afterExit.program, kLongestAnswerMs + afterExit.control);
    EXPECT_TRUE(m_pinger->Gone());
    EXPECT_EQ(status, 0) << "the program did not end with the server stopped" << Log();
}

// The same late server let go: the song asked for while it was stopped is heard on it, and the
// player said once that the server did not answer.
TEST_F(PlayerAnswers, ASoundServerLateAtTheStartIsHeardOnceItAnswers) {
    if (!Available("pactl") || !Available("parec")) GTEST_SKIP() << "needs pactl and parec";
    StartSoundServer();
    if (HasFatalFailure() || IsSkipped()) return;
    std::string tone;
    MakeWav("tone.wav", 2, {"synth", "30", "sine", "440", "gain", "-10.5"}, &tone);
    if (HasFatalFailure()) return;
    OpenPlayerWithTheServerLateAtTheStart({tone});
    if (HasFatalFailure()) return;
    Press(PlayerButton("PLAY_Btn"), "PLAY");
    if (HasFatalFailure()) return;
    SleepMs(1000);
    ::kill(m_pulse.Pid(), SIGCONT);
    EXPECT_TRUE(SongHeard(5000)) << "the song is not heard after the server answered" << Log();
    EXPECT_EQ(Streams("sink-inputs"), 1) << Log();
    EXPECT_TRUE(program.Running()) << Log();
    EXPECT_EQ(Boxes("The sound server does not answer."), 1) << Log();
}

}  // namespace
