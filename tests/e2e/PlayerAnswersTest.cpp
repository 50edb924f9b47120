// The window keeps answering while the player waits on something slow: a small X client pings
// the main window every 50 ms (the window manager's ping, which the window's own thread
// answers) while the user plays a large damaged Ogg, and while the sound server is stopped (as a
// hung or busy server is) and the user goes to the next song and moves the volume slider; the
// player's box says why the songs are not heard, once.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/RoadFixture.h"

// Last: Xlib's macros (None, Bool, Status) would break what follows them.
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status

using namespace vtn::e2e;

namespace {

constexpr int kPingEveryMs = 50;
constexpr double kLongestAnswerMs = 250;

// Pings a window every 50 ms from a connection of its own; the longest a ping waited for its
// answer, or has waited unanswered so far.
class Pinger {
public:
    Pinger(const std::string& display, unsigned long window) : m_window(window) {
        m_display = XOpenDisplay(display.c_str());
        if (m_display == nullptr) return;
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
        // The answer goes to the root window, to those who watch it (the toolkit's answer is sent
        // to the root's structure watchers, a window manager's to its children's).
        XSelectInput(m_display, DefaultRootWindow(m_display),
                     StructureNotifyMask | SubstructureNotifyMask);
        XFlush(m_display);
        m_thread = std::thread([this] { Run(); });
    }
    ~Pinger() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_display != nullptr) XCloseDisplay(m_display);
    }
    bool Ok() const { return m_display != nullptr; }
    int Answered() {
        std::lock_guard lock(m_mutex);
        return m_answered;
    }
    double WorstMs() {
        std::lock_guard lock(m_mutex);
        double worst = m_worst;
        if (!m_sent.empty()) worst = std::max(worst, NowMs() - m_sent.begin()->second);
        return worst;
    }
    void Reset() {
        std::lock_guard lock(m_mutex);
        m_worst = 0;
    }

private:
    void Run() {
        double next = NowMs();
        long sequence = 1;
        while (!m_stop) {
            if (NowMs() >= next) {
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = m_window;
                e.xclient.message_type = m_protocols;
                e.xclient.format = 32;
                e.xclient.data.l[0] = static_cast<long>(m_ping);
                e.xclient.data.l[1] = sequence;
                e.xclient.data.l[2] = static_cast<long>(m_window);
                {
                    std::lock_guard lock(m_mutex);
                    m_sent[sequence++] = NowMs();
                }
                XSendEvent(m_display, m_window, False, NoEventMask, &e);
                XFlush(m_display);
                next += kPingEveryMs;
            }
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&fd, 1, 5);
            while (XPending(m_display) > 0) {
                XEvent e;
                XNextEvent(m_display, &e);
                if (e.type != ClientMessage || e.xclient.message_type != m_protocols ||
                    static_cast<Atom>(e.xclient.data.l[0]) != m_ping)
                    continue;
                std::lock_guard lock(m_mutex);
                const auto sent = m_sent.find(e.xclient.data.l[1]);
                if (sent == m_sent.end()) continue;  // another's ping
                m_worst = std::max(m_worst, NowMs() - sent->second);
                m_sent.erase(sent);
                ++m_answered;
            }
        }
    }

    Display* m_display{};
    unsigned long m_window;
    Atom m_protocols{}, m_ping{};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::map<long, double> m_sent;
    double m_worst{};
    int m_answered{};
};

class PlayerAnswers : public RoadFixture {
protected:
    PlayerAnswers() : PlayerAnswers({.tools = {"Xvfb", "xdotool", "sox", "oggenc"}}) {}
    explicit PlayerAnswers(Road road) : RoadFixture(std::move(road)) {}

    void TearDown() override {
        m_pinger.reset();  // before its X server goes
        if (m_pulse.Pid() > 0) ::kill(m_pulse.Pid(), SIGCONT);
        program.Stop();
        m_pulse.Stop();
        RoadFixture::TearDown();
    }

    // A PulseAudio server of the test's own, which it may stop without disturbing another test.
    void StartSoundServer() {
        if (!Available("pulseaudio")) GTEST_SKIP() << "needs pulseaudio";
        const std::string dir = copy.Dir() + "/pulse";
        ::mkdir(dir.c_str(), 0700);
        const std::string socket = dir + "/native";
        ASSERT_TRUE(m_pulse.Start(
            {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "-L",
             "module-native-protocol-unix socket=" + socket, "-L",
             "module-null-sink sink_name=vtn_answers"},
            {"XDG_RUNTIME_DIR=" + dir, "PULSE_RUNTIME_PATH=" + dir + "/run", "HOME=" + dir},
            copy.Dir() + "/pulse.log"));
        struct stat st {};
        for (int i = 0; i < 200 && ::stat(socket.c_str(), &st) != 0; ++i) SleepMs(50);
        ASSERT_EQ(::stat(socket.c_str(), &st), 0) << ReadFile(copy.Dir() + "/pulse.log");
        m_server = "unix:" + socket;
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
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        FindMainWindow(false);
        if (HasFatalFailure()) return;
        OpenPlayer(&m_panel);
        if (HasFatalFailure()) return;
        m_pinger = std::make_unique<Pinger>(server->Name(), windowId);
        ASSERT_TRUE(m_pinger->Ok());
        for (int i = 0; i < 100 && m_pinger->Answered() < 5; ++i) SleepMs(50);
        ASSERT_GE(m_pinger->Answered(), 5) << "the window does not answer pings" << Log();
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

    // Exit clicked; the time until the program has ended, -1 when it did not end cleanly.
    double CloseMs() {
        EXPECT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
        const double clicked = NowMs();
        ClickCentre(OnScreen("Voice_Exit_Btn"));
        return program.WaitExit(30000) == 0 ? NowMs() - clicked : -1;
    }

    // The longest answer while `ms` pass after an action.
    double WorstAnswerWithin(int ms) {
        m_pinger->Reset();
        SleepMs(ms);
        return m_pinger->WorstMs();
    }

    Process m_pulse;
    std::string m_server;
    Rect m_panel;
    std::unique_ptr<Pinger> m_pinger;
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
    const double worst = WorstAnswerWithin(3000);
    std::printf("the longest answer after PLAY: %.0f ms\n", worst);
    EXPECT_LT(worst, kLongestAnswerMs) << Log();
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
    const double worst = WorstAnswerWithin(4000);
    std::printf("the longest answer after PLAY: %.0f ms\n", worst);
    // Searched page by page, the tail held the window for all of the 4 s looked at (14 s in
    // all); read once and searched in memory, 6-23 ms in four runs at a load average of 9-12.
    EXPECT_LT(worst, kLongestAnswerMs) << Log();
    EXPECT_NE(ReadFile(copy.Dir() + "/log").find("player: playing " + damaged), std::string::npos)
        << "the damaged song did not play" << Log();
    m_pinger.reset();
    EXPECT_GE(CloseMs(), 0) << "the program did not end cleanly" << Log();
}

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
    const double worst = WorstAnswerWithin(5000);
    std::printf("the longest answer after Open: %.0f ms\n", worst);
    // Its rows added on the window's thread held it 0.7-2.1 s; read off it and added a few
    // thousand a tick, 93-101 ms in three runs at a load average of 9-12.
    EXPECT_LT(worst, kLongestAnswerMs) << Log();
    EXPECT_NE(ReadFile(copy.Dir() + "/log").find("player: playing " + copy.Dir() + "/songs/0.ogg"),
              std::string::npos)
        << "the list's first song did not start" << Log();
    m_pinger.reset();
    const double ms = CloseMs();
    std::printf("the program ended %.0f ms after Exit\n", ms);
    EXPECT_GE(ms, 0) << "the program did not end cleanly" << Log();
    // 0.7-1.3 s here; with the rows added on the window's thread 0.5-1.0 s here, 3.7-11 s as a
    // tester measured it on a slower desktop.
    EXPECT_LT(ms, 3000) << "the close waited on the list" << Log();
}

// The sound server stops while a song plays: the next song and the volume slider give up on it
// in a short time, the window answers throughout, and one box tells the user (the boxes go to the
// program's output here) however many songs then went unheard.
TEST_F(PlayerAnswers, WithTheSoundServerStoppedNextAndVolumeLeaveTheWindowAnswering) {
    StartSoundServer();
    if (HasFatalFailure() || IsSkipped()) return;
    std::string a, c;
    MakeWav("a.wav", 2, {"synth", "30", "sine", "440", "gain", "-10.5"}, &a);
    MakeWav("c.wav", 2, {"synth", "30", "sine", "523", "gain", "-10.5"}, &c);
    if (HasFatalFailure()) return;
    OpenPlayerWith({a, c});
    if (HasFatalFailure()) return;
    const Rect next = PlayerButton("FF_Btn");
    // The volume slider lies in its group's rectangle.
    Rect group, slider;
    ASSERT_TRUE(copy.LayoutRect("Player", "Vol_Rgn", &group));
    ASSERT_TRUE(copy.LayoutRect("Player", "Vol_Slider", &slider));
    const Rect volume = Offset(slider, m_panel.left + group.left, m_panel.top + group.top);
    Press(PlayerButton("PLAY_Btn"), "PLAY");
    if (HasFatalFailure()) return;
    SleepMs(1500);
    ASSERT_EQ(::kill(m_pulse.Pid(), SIGSTOP), 0);
    Press(next, "Next");
    if (HasFatalFailure()) return;
    const double afterNext = WorstAnswerWithin(3000);
    ASSERT_TRUE(server->Click(volume.left + volume.Width() / 3, (volume.top + volume.bottom) / 2));
    MovePointerOff();
    const double afterVolume = WorstAnswerWithin(3000);
    Press(next, "Next");
    if (HasFatalFailure()) return;
    const double afterNextAgain = WorstAnswerWithin(2000);
    std::printf(
        "the longest answer after Next: %.0f ms, after the volume: %.0f ms, after Next "
        "again: %.0f ms\n",
        afterNext, afterVolume, afterNextAgain);
    ::kill(m_pulse.Pid(), SIGCONT);
    EXPECT_LT(afterNext, kLongestAnswerMs) << Log();
    EXPECT_LT(afterVolume, kLongestAnswerMs);
    EXPECT_LT(afterNextAgain, kLongestAnswerMs);
    EXPECT_TRUE(program.Running()) << Log();
    const std::string log = ReadFile(copy.Dir() + "/log");
    const std::string box = "[Player] The sound server does not answer.";
    int boxes = 0;
    for (auto at = log.find(box); at != std::string::npos; at = log.find(box, at + 1)) ++boxes;
    EXPECT_EQ(boxes, 1) << Log();
}

}  // namespace
