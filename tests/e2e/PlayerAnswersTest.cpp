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
// Beyond the trivial window's own longest answer in the same time: a window whose thread waits
// on a stopped sound server answers late by that wait.
constexpr double kLongestAnswerMs = 250;
// The search for the damaged Ogg's end holding the window: no answer in the whole 3 s looked at
// (3116 ms); the window's worst on two busy cores beside a second run, at a load of 25: 893 ms.
constexpr double kLongestAnswerPlayingMs = 1500;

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
                    static_cast<Atom>(e.xclient.data.l[0]) != m_ping ||
                    static_cast<unsigned long>(e.xclient.data.l[2]) != m_window)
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

// A trivial window of the test's own, unmapped, answering pings from a thread and connection of
// its own as a toolkit does: how long an answer takes on this display and machine when nothing
// holds the window.
class TrivialWindow {
public:
    explicit TrivialWindow(const std::string& display) {
        m_display = XOpenDisplay(display.c_str());
        if (m_display == nullptr) return;
        m_window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
        XSetWMProtocols(m_display, m_window, &m_ping, 1);
        XFlush(m_display);
        m_thread = std::thread([this] { Run(); });
    }
    ~TrivialWindow() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_display != nullptr) XCloseDisplay(m_display);
    }
    bool Ok() const { return m_display != nullptr; }
    unsigned long Id() const { return m_window; }

private:
    void Run() {
        while (!m_stop) {
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&fd, 1, 5);
            while (XPending(m_display) > 0) {
                XEvent e;
                XNextEvent(m_display, &e);
                if (e.type != ClientMessage || e.xclient.message_type != m_protocols ||
                    static_cast<Atom>(e.xclient.data.l[0]) != m_ping)
                    continue;
                const ::Window root = DefaultRootWindow(m_display);
                e.xclient.window = root;
                XSendEvent(m_display, root, False,
                           SubstructureNotifyMask | SubstructureRedirectMask, &e);
                XFlush(m_display);
            }
        }
    }

    Display* m_display{};
    ::Window m_window{};
    Atom m_protocols{}, m_ping{};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

class PlayerAnswers : public RoadFixture {
protected:
    PlayerAnswers() : RoadFixture({.tools = {"Xvfb", "xdotool", "sox", "oggenc"}}) {}

    void TearDown() override {
        m_pinger.reset();  // before its X server goes
        m_controlPinger.reset();
        m_control.reset();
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

    // `songs` as the list the program finds at start; the program started (on the test's sound
    // server when there is one), the player opened, and the window pinged from then on.
    void OpenPlayerWith(const std::vector<std::string>& songs) {
        std::string list = "#EXTM3U\r\n";
        for (const std::string& song : songs) list += "#EXTINF:30,song\r\n" + song + "\r\n";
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
        m_control = std::make_unique<TrivialWindow>(server->Name());
        ASSERT_TRUE(m_control->Ok());
        m_controlPinger = std::make_unique<Pinger>(server->Name(), m_control->Id());
        ASSERT_TRUE(m_controlPinger->Ok());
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

    Process m_pulse;
    std::string m_server;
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
    const Answers afterNext = WorstAnswersWithin(3000);
    ASSERT_TRUE(server->Click(volume.left + volume.Width() / 3, (volume.top + volume.bottom) / 2));
    MovePointerOff();
    const Answers afterVolume = WorstAnswersWithin(3000);
    Press(next, "Next");
    if (HasFatalFailure()) return;
    const Answers afterNextAgain = WorstAnswersWithin(2000);
    std::printf(
        "the longest answer after Next: %.0f ms, after the volume: %.0f ms, after Next "
        "again: %.0f ms (the trivial window's %.0f, %.0f, %.0f ms)\n",
        afterNext.program, afterVolume.program, afterNextAgain.program, afterNext.control,
        afterVolume.control, afterNextAgain.control);
    ::kill(m_pulse.Pid(), SIGCONT);
    EXPECT_LT(afterNext.program, kLongestAnswerMs + afterNext.control) << Log();
    EXPECT_LT(afterVolume.program, kLongestAnswerMs + afterVolume.control);
    EXPECT_LT(afterNextAgain.program, kLongestAnswerMs + afterNextAgain.control);
    EXPECT_TRUE(program.Running()) << Log();
    const std::string log = ReadFile(copy.Dir() + "/log");
    const std::string box = "[Player] The sound server does not answer.";
    int boxes = 0;
    for (auto at = log.find(box); at != std::string::npos; at = log.find(box, at + 1)) ++boxes;
    EXPECT_EQ(boxes, 1) << Log();
}

}  // namespace
