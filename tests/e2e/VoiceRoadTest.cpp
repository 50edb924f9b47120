// The voice road as a user walks it: the program started from its own folder on a private X
// server, a WAV heard through the file sound backend, Start pressed with the mouse or the Space
// key, the picture looked at on the screen, Stop, then Save through the save dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <regex>

#include "tests/e2e/RoadFixture.h"
#include "tintara/Tintara.h"

using namespace vtn::e2e;

namespace {

// The program running on its own screen, its frame found on that screen.
class VoiceRoad : public RoadFixture {
protected:
    VoiceRoad() : RoadFixture({.tools = {"Xvfb", "xdotool"}}) {}

    // Starts the program hearing `wav` and finds its window and its voice frame.
    void StartProgram(const std::string& heard) {
        wav = heard;
        RoadFixture::StartProgram();
        if (HasFatalFailure()) return;
        FindMainWindow(true, {"Voice_StartStop_Btn", "Voice_Save_Btn", "Voice_Exit_Btn"});
    }

    // Waits until the preview is coloured; the last look at it.
    HueSummary WaitForColour(double minShare, int timeoutMs) {
        const double end = NowMs() + timeoutMs;
        HueSummary s;
        do {
            SleepMs(250);
            s = SummariseHues(GrabPreview());
        } while (s.colouredShare < minShare && NowMs() < end);
        return s;
    }

    // A frozen picture stops changing once it is shown; a live one keeps changing.
    Picture ExpectFrozen() {
        Picture last = GrabPreview();
        double differing = 1.0;
        for (double end = NowMs() + 5000; differing > 0.001 && NowMs() < end;) {
            SleepMs(300);
            Picture next = GrabPreview();
            differing = DifferingShare(last, next, 2);
            last = std::move(next);
        }
        EXPECT_LE(differing, 0.001) << "the picture still moves";
        return last;
    }

    void ExpectMoving() {
        const Picture a = GrabPreview();
        SleepMs(500);
        EXPECT_GE(DifferingShare(a, GrabPreview(), 8), 0.01)
            << "the picture does not follow the voice";
    }

    void CloseWithExitButton() {
        Press("Voice_Exit_Btn");
        EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
        EXPECT_NE(access((copy.Dir() + "/power").c_str(), F_OK), 0) << "something powered off";
    }
};

TEST_F(VoiceRoad, ToneOf440HzPaintsItsColourAndSaveKeepsTheFrozenPicture) {
    std::string tone;
    MakeTone("tone440.wav", 20, 440, "-3", &tone);
    if (HasFatalFailure()) return;
    StartProgram(tone);
    if (HasFatalFailure()) return;

    CTintara tintara;
    unsigned char r = 0, g = 0, b = 0;
    tintara.GetRGB(440.0, &r, &g, &b);
    const int toneHue = HueOf(uint32_t{r} << 16 | uint32_t{g} << 8 | b);
    ASSERT_GE(toneHue, 0);

    Press("Voice_StartStop_Btn");
    SleepMs(1500);  // past the first frames, into the steady picture
    const HueSummary live = WaitForColour(0.01, 10000);
    ASSERT_GE(live.hue, 0) << "the preview shows no colour after Start" << Log();
    std::printf("preview: dominant hue %d (440 Hz: %d), %.0f%% coloured, %.0f%% of that near it\n",
                live.hue, toneHue, live.colouredShare * 100, live.dominantShare * 100);
    EXPECT_LE(HueDistance(live.hue, toneHue), 20)
        << "dominant hue " << live.hue << ", the tone colour of 440 Hz has hue " << toneHue;
    EXPECT_GE(live.dominantShare, 0.6) << "the tone colour does not lead the picture";

    // Space stops: the picture freezes, and Save writes exactly that picture.
    Key("space");
    const Picture frozen = ExpectFrozen();
    EXPECT_LE(HueDistance(SummariseHues(frozen).hue, toneHue), 20);

    Press("Voice_Save_Btn");
    // The dialog proposes the file name in the Pictures folder; Enter takes it.
    std::string folder;
    const std::vector<std::string> files = TakeSaveDialog(&folder);
    if (HasFailure()) return;
    ASSERT_EQ(files.size(), 1u) << "no picture saved in " << folder << Log();
    EXPECT_TRUE(std::regex_match(files[0], std::regex("[0-9]{10}\\.bmp"))) << files[0];
    SleepMs(300);  // let the writer finish

    Picture saved;
    int bits = 0;
    std::string error;
    ASSERT_TRUE(DecodeBmp(ReadFile(folder + "/" + files[0]), &saved, &bits, &error)) << error;
    EXPECT_EQ(bits, 32);
    ASSERT_EQ(saved.width, frozen.width);
    ASSERT_EQ(saved.height, frozen.height);
    EXPECT_LE(DifferingShare(saved, frozen, 8), 0.01) << "the saved picture is not the frozen one";
    EXPECT_FALSE(server->HasWindow("Save As"));

    CloseWithExitButton();
}

// The renderer builds its code for a combination of states on the first draw of it (tens of ms
// on llvmpipe); the start draws the first preset's combinations ahead, so the first frames after
// Start draw none it has not drawn before. The program's trace names every first draw.
TEST_F(VoiceRoad, FirstFramesAfterStartDrawNoStateCombinationForTheFirstTime) {
    std::string tone;
    MakeTone("tone440.wav", 20, 440, "-3", &tone);
    if (HasFatalFailure()) return;
    wav = tone;
    std::vector<std::string> env = Env();
    for (std::string& e : env)
        if (e.rfind("VTN_TRACE=", 0) == 0) e = "VTN_TRACE=1";
    ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
    FindMainWindow(true, {"Voice_StartStop_Btn", "Voice_Exit_Btn"});
    if (HasFatalFailure()) return;

    Press("Voice_StartStop_Btn");
    ASSERT_GE(WaitForColour(0.01, 10000).hue, 0) << "the preview shows no colour" << Log();
    // The engine traces its first frames after the capture starts.
    std::string log;
    for (const double end = NowMs() + 5000; NowMs() < end; SleepMs(100)) {
        log = ReadFile(copy.Dir() + "/log");
        const size_t start = log.find("step: Start pressed");
        size_t presented = start, frames = 0;
        while (start != std::string::npos &&
               (presented = log.find("step: frame presented", presented + 1)) != std::string::npos)
            ++frames;
        if (frames >= 3) break;
    }
    const size_t start = log.find("step: Start pressed");
    const size_t lastFrame = log.rfind("step: frame presented");
    ASSERT_NE(start, std::string::npos) << Log();
    ASSERT_NE(lastFrame, std::string::npos) << Log();
    ASSERT_LT(start, lastFrame) << Log();
    const std::string frames = log.substr(start, lastFrame - start);
    EXPECT_EQ(frames.find("gfx: first draw"), std::string::npos)
        << "the first frames after Start drew a combination for the first time:\n"
        << frames;
    // The combinations were drawn during the start.
    EXPECT_NE(log.substr(0, start).find("gfx: first draw"), std::string::npos) << Log();
    CloseWithExitButton();
}

TEST_F(VoiceRoad, SpeechStartedWithSpaceMovesTheColoursAndStopFreezesThem) {
    const std::string speech = kBinDir + "/../fixtures/speech.wav";
    ASSERT_EQ(access(speech.c_str(), R_OK), 0)
        << speech << " is missing (tests/fixtures/make_audio_fixtures.sh makes it)";
    StartProgram(speech);
    if (HasFatalFailure()) return;

    Key("space");
    SleepMs(1000);
    const HueSummary live = WaitForColour(0.01, 10000);
    ASSERT_GE(live.hue, 0) << "the preview shows no colour after Space" << Log();
    ExpectMoving();

    Press("Voice_StartStop_Btn");
    ExpectFrozen();
    // Start again: the live picture comes back.
    Key("space");
    SleepMs(500);
    ExpectMoving();
    CloseWithExitButton();
}

}  // namespace
