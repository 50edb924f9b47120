// Input Change as a user meets it: the program on its own X server and its own PulseAudio server
// (a null sink as the speakers, a null source as the microphone), Z and the Input Change button
// pressed after Start, the server's recording input read back with pactl and the button's face
// read back from the screen; also with a server that answers only after the start gave up on it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/RoadFixture.h"
#include "tests/e2e/WindowPing.h"

using namespace vtn::e2e;

namespace {

const char* const kFaceKey = "Voice_InputChange_Btn";

// How long the server stays stopped from before the program starts: past the start's 2 s wait
// for it, as a busy desktop's server may answer.
constexpr int kServerLateMs = 3000;
// From the server's answer to Z, as a user comes to press it: the program's mixers had the inputs
// 26-58 ms after the server was let go, at a load of 43-47; before, never.
constexpr int kProgramFollowsMs = 1000;
// The window's longest answer beyond the trivial window's: with a retry that waited for the
// stopped server on the window's thread, Z held it 1453 ms; now 15-231 ms at a load of 42-47,
// where the window at times answers 160-230 ms late with no key pressed at all.
constexpr double kLongestAnswerMs = 700;
// From the kill to the capture recording the chosen input on the server started again: before,
// never; now 0.75-0.89 s at a load of 12-15, 0.73-0.82 s on two cores beside stress-ng --cpu 4
// (the mixer asks again every half second). The limit bounds a program that never chooses again.
constexpr int kBackAfterRestartMs = 10000;
// From Z to the button's new face, after the restart and with the server away: before, never
// (refused); now 45-104 ms at a load of 12-15, 74-113 ms on two cores beside stress-ng --cpu 4.
constexpr int kFaceMs = 5000;

class InputChange : public RoadFixture {
protected:
    InputChange() : RoadFixture({.tools = {"Xvfb", "xdotool", "pulseaudio", "pactl", "sox"}}) {}

    void TearDown() override {
        pinger.reset();  // before its X server goes
        control.reset();
        controlPinger.reset();
        if (sound.Pid() > 0) ::kill(sound.Pid(), SIGCONT);
        program.Stop();
        sound.Stop();
        RoadFixture::TearDown();
    }

    // The runtime folder of the program's session, where it looks for the sound server.
    std::vector<std::string> SoundEnv() const {
        return {"HOME=" + copy.Home(), "XDG_RUNTIME_DIR=" + copy.Dir() + "/runtime",
                "PULSE_RUNTIME_PATH=" + copy.Dir() + "/runtime/pulse"};
    }

    std::string Pactl(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"pactl"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        if (RunTool(argv, SoundEnv(), kToolMs, &out) != 0) return "(pactl failed)";
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }

    // A private sound server with these modules; the microphone becomes the default source.
    void StartSoundServer(const std::vector<std::string>& modules) {
        LaunchSoundServer(modules);
        if (HasFatalFailure()) return;
        ASSERT_EQ(Pactl({"set-default-source", "vtn_mic"}), "");
    }

    // The server killed, as a crash or a desktop's restart of it does.
    void KillSoundServer() {
        ASSERT_EQ(::kill(sound.Pid(), SIGKILL), 0);
        sound.WaitExit(5000);
        ::unlink((copy.Dir() + "/runtime/pulse/native").c_str());
    }
    // The same server started again, with the default a server that just started chooses.
    void StartSoundServerAgain() { LaunchSoundServer(m_modules); }

    void LaunchSoundServer(const std::vector<std::string>& modules) {
        m_modules = modules;
        std::vector<std::string> argv{"pulseaudio",
                                      "-n",
                                      "--daemonize=no",
                                      "--exit-idle-time=-1",
                                      "--system=false",
                                      "-L",
                                      "module-native-protocol-unix"};
        for (const std::string& m : modules) argv.insert(argv.end(), {"-L", m});
        ASSERT_TRUE(sound.Start(argv, SoundEnv(), copy.Dir() + "/pulse.log"));
        bool up = false;
        for (double end = NowMs() + 10000; !up && NowMs() < end; SleepMs(100))
            up = RunTool({"pactl", "info"}, SoundEnv(), kToolMs) == 0;
        ASSERT_TRUE(up) << "the sound server did not come up\n"
                        << ReadFile(copy.Dir() + "/pulse.log");
    }

    std::string DefaultSource() { return Pactl({"get-default-source"}); }

    // The source the program's capture records; empty while it records none.
    std::string CaptureSource() {
        const std::string outputs = Pactl({"list", "short", "source-outputs"});
        const std::string sources = "\n" + Pactl({"list", "short", "sources"});
        // "index<TAB>source index<TAB>..." and "index<TAB>name<TAB>...".
        const size_t tab = outputs.find('\t');
        if (tab == std::string::npos) return {};
        const std::string index = outputs.substr(tab + 1, outputs.find('\t', tab + 1) - tab - 1);
        const size_t at = sources.find("\n" + index + "\t");
        if (at == std::string::npos) return {};
        const size_t from = at + index.size() + 2;
        return sources.substr(from, sources.find('\t', from) - from);
    }
    // Polls until the capture records `name`; the last source seen.
    std::string WaitForCaptureSource(const std::string& name, int timeoutMs) {
        std::string now = CaptureSource();
        for (double end = NowMs() + timeoutMs; now != name && NowMs() < end; SleepMs(100))
            now = CaptureSource();
        return now;
    }

    // Polls until the server's default source is `name`; the last one seen.
    std::string WaitForDefaultSource(const std::string& name, int timeoutMs) {
        std::string now = DefaultSource();
        for (double end = NowMs() + timeoutMs; now != name && NowMs() < end; SleepMs(100))
            now = DefaultSource();
        return now;
    }

    // With `extraEnv` in the program's environment as well.
    void StartProgram(const std::vector<std::string>& extraEnv = {}) {
        MakeTone("tone.wav", 20, 440, "-3", &wav);
        if (HasFatalFailure()) return;
        std::vector<std::string> env = Env();
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        FindMainWindow(false, {kFaceKey});
    }

    void ClickFace() { Press(kFaceKey); }

    Picture Face() { return server->Grab(OnScreen(kFaceKey)); }

    // Waits until the button shows `like` (or, with `same` false, anything else); whether it did.
    bool WaitForFace(const Picture& like, bool same, int timeoutMs) {
        for (double end = NowMs() + timeoutMs;; SleepMs(100)) {
            const bool equal = DifferingShare(Face(), like, 8) < 0.01;
            if (equal == same) return true;
            if (NowMs() >= end) return false;
        }
    }

    void CloseWithExitButton() {
        ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
        ClickCentre(OnScreen("Voice_Exit_Btn"));
        if (HasFatalFailure()) return;
        EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    }

    Process sound;
    std::vector<std::string> m_modules;
    std::unique_ptr<Pinger> pinger;
    std::unique_ptr<TrivialWindow> control;
    std::unique_ptr<Pinger> controlPinger;
};

TEST_F(InputChange, SwitchesBetweenTheMicrophoneAndWhatTheMachinePlays) {
    StartSoundServer(
        {"module-null-sink sink_name=vtn_speakers", "module-null-source source_name=vtn_mic"});
    if (HasFatalFailure()) return;
    StartProgram();
    if (HasFatalFailure()) return;
    const Picture microphoneFace = Face();

    // The first Start records the microphone. The microphone is the default before it too, so
    // the test waits for Start itself: beside a busy disk the start took over 21 s, and the 5 s
    // given to Z's change ended inside it.
    ExpectStartEnded();
    if (HasFatalFailure()) return;
    Key("space");
    ExpectStartHandled();
    if (HasFatalFailure()) return;
    EXPECT_EQ(WaitForDefaultSource("vtn_mic", 5000), "vtn_mic");
    Key("z");
    EXPECT_EQ(WaitForDefaultSource("vtn_speakers.monitor", 5000), "vtn_speakers.monitor") << Log();
    EXPECT_TRUE(WaitForFace(microphoneFace, false, 5000)) << "the button kept the microphone face";
    const Picture waveFace = Face();

    ClickFace();
    EXPECT_EQ(WaitForDefaultSource("vtn_mic", 5000), "vtn_mic") << Log();
    EXPECT_TRUE(WaitForFace(microphoneFace, true, 5000)) << "the microphone face did not come back";
    EXPECT_GE(DifferingShare(waveFace, microphoneFace, 8), 0.01);
    CloseWithExitButton();
}

TEST_F(InputChange, WithNothingPlayingToRecordTheButtonKeepsItsFace) {
    // A server without any output: nothing offers what the machine plays.
    StartSoundServer({"module-null-source source_name=vtn_mic"});
    if (HasFatalFailure()) return;
    StartProgram();
    if (HasFatalFailure()) return;
    const Picture microphoneFace = Face();

    Key("space");
    ExpectStartHandled();
    if (HasFatalFailure()) return;
    Key("z");
    // Time for a change that must not come.
    SleepMs(1500);
    EXPECT_EQ(DefaultSource(), "vtn_mic");
    EXPECT_FALSE(WaitForFace(microphoneFace, false, 1000)) << "the face changed, the input did not";
    ClickFace();
    SleepMs(1500);  // as above
    EXPECT_EQ(DefaultSource(), "vtn_mic");
    EXPECT_FALSE(WaitForFace(microphoneFace, false, 1000)) << "the face changed, the input did not";
    EXPECT_TRUE(program.Running()) << Log();
    CloseWithExitButton();
}

// The server killed and the same started again, as a desktop restarts it, while the capture
// records what the machine plays (chosen with Z): the new server records the microphone, so the
// program chooses again there and the capture records what the machine plays, and Z answers at
// once. A Z pressed while the server is away is kept and made once it is back.
TEST_F(InputChange, TheInputChosenOutlivesARestartOfTheServer) {
    StartSoundServer(
        {"module-null-sink sink_name=vtn_speakers", "module-null-source source_name=vtn_mic"});
    if (HasFatalFailure()) return;
    // The capture through a stream of the program's own on that server.
    StartProgram({"VTN_SOUND="});
    if (HasFatalFailure()) return;
    const Picture microphoneFace = Face();
    Key("space");
    ExpectStartHandled();
    if (HasFatalFailure()) return;
    EXPECT_EQ(WaitForCaptureSource("vtn_mic", 5000), "vtn_mic") << Log();
    Key("z");
    EXPECT_EQ(WaitForCaptureSource("vtn_speakers.monitor", 5000), "vtn_speakers.monitor") << Log();
    ASSERT_TRUE(WaitForFace(microphoneFace, false, 5000)) << "the button kept the microphone face";
    const Picture waveFace = Face();

    KillSoundServer();
    if (HasFatalFailure()) return;
    const double killed = NowMs();
    StartSoundServerAgain();
    if (HasFatalFailure()) return;
    // Before, the microphone for good (3 of 3).
    EXPECT_EQ(WaitForCaptureSource("vtn_speakers.monitor", kBackAfterRestartMs),
              "vtn_speakers.monitor")
        << "the capture records another input on the new server" << Log();
    const double backMs = NowMs() - killed;
    EXPECT_EQ(DefaultSource(), "vtn_speakers.monitor");
    EXPECT_TRUE(WaitForFace(waveFace, true, 0)) << "the face no longer says what is recorded";

    // Z at once takes the microphone again.
    double pressed = NowMs();
    Key("z");
    EXPECT_TRUE(WaitForFace(microphoneFace, true, kFaceMs)) << "Z was refused after the restart";
    const double afterRestartMs = NowMs() - pressed;
    EXPECT_EQ(WaitForCaptureSource("vtn_mic", 5000), "vtn_mic") << Log();

    // Z with the server away: before, refused until the mixer had connected again.
    KillSoundServer();
    if (HasFatalFailure()) return;
    pressed = NowMs();
    Key("z");
    EXPECT_TRUE(WaitForFace(waveFace, true, kFaceMs)) << "Z was refused while the server was away";
    const double whileAwayMs = NowMs() - pressed;
    StartSoundServerAgain();
    if (HasFatalFailure()) return;
    EXPECT_EQ(WaitForCaptureSource("vtn_speakers.monitor", kBackAfterRestartMs),
              "vtn_speakers.monitor")
        << "the Z pressed while the server was away was not made on the new one" << Log();
    std::printf(
        "the capture recorded the chosen input %.0f ms after the server was killed; Z's face "
        "%.0f ms after the restart, %.0f ms with the server away\n",
        backMs, afterRestartMs, whileAwayMs);
    CloseWithExitButton();
}

// The server stopped (as a busy or hung one is) from before the program starts until the start
// has given up waiting for it, and let go then: the recording inputs are found once it answers,
// and the window answers throughout, the first Z, pressed while the server is still stopped,
// included.
TEST_F(InputChange, AServerThatAnswersAfterTheStartIsFollowed) {
    StartSoundServer(
        {"module-null-sink sink_name=vtn_speakers", "module-null-source source_name=vtn_mic"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(::kill(sound.Pid(), SIGSTOP), 0);
    const double launched = NowMs();
    StartProgram();
    if (HasFatalFailure()) return;
    const double shownMs = NowMs() - launched;
    const Picture microphoneFace = Face();
    pinger = std::make_unique<Pinger>(server->Name(), windowId);
    control = std::make_unique<TrivialWindow>(server->Name());
    ASSERT_TRUE(control->Ok());
    controlPinger = std::make_unique<Pinger>(server->Name(), control->Id());
    ASSERT_TRUE(pinger->Ok() && controlPinger->Ok());

    // Space may wait in the queue while the start finishes (1.7 s on a busy machine), and the
    // capture's start holds the window for a while of its own: neither is the answer to Z.
    Key("space");
    ExpectStartHandled();
    if (HasFatalFailure()) return;
    SleepMs(1000);
    pinger->Reset();
    controlPinger->Reset();
    Key("z");  // nothing to switch to yet
    SleepMs(std::max(1000, static_cast<int>(launched + kServerLateMs - NowMs())));
    const double worstStopped = pinger->WorstMs(), controlStopped = controlPinger->WorstMs();
    EXPECT_TRUE(WaitForFace(microphoneFace, true, 0)) << "the face changed, the input did not";
    ASSERT_EQ(::kill(sound.Pid(), SIGCONT), 0);
    const double stoppedMs = NowMs() - launched;
    ASSERT_EQ(RunTool({"pactl", "info"}, SoundEnv(), kToolMs), 0);
    SleepMs(kProgramFollowsMs);

    pinger->Reset();
    controlPinger->Reset();
    Key("z");
    EXPECT_EQ(WaitForDefaultSource("vtn_speakers.monitor", 5000), "vtn_speakers.monitor") << Log();
    EXPECT_TRUE(WaitForFace(microphoneFace, false, 5000)) << "the button kept the microphone face";
    const double worstAnswered = pinger->WorstMs(), controlAnswered = controlPinger->WorstMs();
    ClickFace();
    EXPECT_EQ(WaitForDefaultSource("vtn_mic", 5000), "vtn_mic") << Log();
    EXPECT_TRUE(WaitForFace(microphoneFace, true, 5000)) << "the microphone face did not come back";
    std::printf(
        "window shown %.0f ms after the start, server stopped %.0f ms; longest answer "
        "to Z while stopped %.0f ms, once answered %.0f ms (the trivial window's %.0f, "
        "%.0f ms)\n",
        shownMs, stoppedMs, worstStopped, worstAnswered, controlStopped, controlAnswered);
    EXPECT_GE(pinger->Answered(), 20) << "the window does not answer pings";
    EXPECT_LT(worstStopped, kLongestAnswerMs + controlStopped) << Log();
    EXPECT_LT(worstAnswered, kLongestAnswerMs + controlAnswered) << Log();
    CloseWithExitButton();
}

}  // namespace
