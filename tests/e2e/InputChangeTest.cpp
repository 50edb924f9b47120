// Input Change as a user meets it: the program on its own X server and its own PulseAudio server
// (a null sink as the speakers, a null source as the microphone), Z and the Input Change button
// pressed after Start, the server's recording input read back with pactl and the button's face
// read back from the screen.
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

const char* const kFaceKey = "Voice_InputChange_Btn";

class InputChange : public RoadFixture {
protected:
    InputChange() : RoadFixture({.tools = {"Xvfb", "xdotool", "pulseaudio", "pactl", "sox"}}) {}

    void TearDown() override {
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
        if (RunTool(argv, SoundEnv(), 5000, &out) != 0) return "(pactl failed)";
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }

    // A private sound server with these modules; the microphone becomes the default source.
    void StartSoundServer(const std::vector<std::string>& modules) {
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
            up = RunTool({"pactl", "info"}, SoundEnv(), 5000) == 0;
        ASSERT_TRUE(up) << "the sound server did not come up\n"
                        << ReadFile(copy.Dir() + "/pulse.log");
        ASSERT_EQ(Pactl({"set-default-source", "vtn_mic"}), "");
    }

    std::string DefaultSource() { return Pactl({"get-default-source"}); }

    // Polls until the server's default source is `name`; the last one seen.
    std::string WaitForDefaultSource(const std::string& name, int timeoutMs) {
        std::string now = DefaultSource();
        for (double end = NowMs() + timeoutMs; now != name && NowMs() < end; SleepMs(100))
            now = DefaultSource();
        return now;
    }

    void StartProgram() {
        MakeTone("tone.wav", 20, 440, "-3", &wav);
        if (HasFatalFailure()) return;
        RoadFixture::StartProgram();
        if (HasFatalFailure()) return;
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
};

TEST_F(InputChange, SwitchesBetweenTheMicrophoneAndWhatTheMachinePlays) {
    StartSoundServer(
        {"module-null-sink sink_name=vtn_speakers", "module-null-source source_name=vtn_mic"});
    if (HasFatalFailure()) return;
    StartProgram();
    if (HasFatalFailure()) return;
    const Picture microphoneFace = Face();

    Key("space");  // the first Start records the microphone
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

}  // namespace
