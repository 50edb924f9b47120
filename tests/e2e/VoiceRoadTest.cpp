// The voice road as a user walks it: the program started from its own folder on a private X
// server, a WAV heard through the file sound backend, Start pressed with the mouse or the Space
// key, the picture looked at on the screen, Stop, then Save through the save dialog.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <regex>

#include "tests/e2e/Desktop.h"
#include "tintara/Tintara.h"

using namespace vtn::e2e;

namespace {

const std::string kBinDir = VTN_BIN_DIR;
const std::string kTitle = "Veltrane-Voice1.0";
constexpr uint32_t kColourKey = 0x0000FF;  // the frame background's see-through colour
constexpr int kScreenW = 1280, kScreenH = 1024;

bool Available(const char* tool) {
    return RunTool({"sh", "-c", std::string("command -v ") + tool}, {}, 5000) == 0;
}

Rect Offset(const Rect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The program running on its own screen, its frame found on that screen.
class VoiceRoad : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Available("Xvfb") || !Available("xdotool"))
            GTEST_SKIP() << "needs Xvfb and xdotool (deps/debian-packages.txt)";
        ASSERT_TRUE(copy.Ok()) << "cannot copy the program folder " << kBinDir;
        server = std::make_unique<XServer>(kScreenW, kScreenH);
        ASSERT_TRUE(server->Ok()) << "no private X server";
    }

    void TearDown() override {
        program.Stop();
        server.reset();
    }

    std::string Log() const { return "\nprogram output:\n" + ReadFile(copy.Dir() + "/log"); }

    // Starts the program hearing `wav` and finds its window and its voice frame.
    void StartProgram(const std::string& wav) {
        std::vector<std::string> env = copy.Env(wav);
        env.push_back(server->DisplayEnv());
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        ASSERT_TRUE(server->WaitForWindow(kTitle, 30000, &window, &windowId))
            << "no main window" << Log();
        EXPECT_EQ(window.Width(), 1124);
        EXPECT_EQ(window.Height(), 768);
        // Keep the pointer off the buttons so no hover image or tool tip changes the frame.
        server->MovePointer(kScreenW - 1, kScreenH - 1);
        ASSERT_TRUE(copy.LayoutRect("Main", "RenderSurface", &preview));
        for (const char* key : {"Voice_StartStop_Btn", "Voice_Save_Btn", "Voice_Exit_Btn"}) {
            Rect r;
            ASSERT_TRUE(copy.LayoutRect("Main", key, &r)) << key;
            buttons[key] = r;
        }
        LocateFrame();
    }

    // The frame's place in the window: where its background picture shows on the screen.
    void LocateFrame() {
        Picture back;
        int bits = 0;
        std::string error;
        ASSERT_TRUE(DecodeBmp(copy.SkinEntry("VoiceUI-back.bmp"), &back, &bits, &error)) << error;
        // Children cover the background: the preview and the ten buttons.
        std::vector<Rect> holes{preview};
        for (const char* name : {"Title", "Help", "Min", "Exit", "InputChange", "ModeChange",
                                 "StartStop", "Save", "Print", "Max"}) {
            Rect r;
            if (copy.LayoutRect("Main", std::string("Voice_") + name + "_Btn", &r))
                holes.push_back(r);
        }
        // The window may still be drawing its first frame.
        const double end = NowMs() + 15000;
        int fx = 0, fy = 0;
        bool found = false;
        while (!found && NowMs() < end) {
            found = Locate(server->Grab(window), back, kColourKey, holes, &fx, &fy);
            if (!found) SleepMs(200);
        }
        if (!found) {
            WritePpm(server->Grab(window), copy.Dir() + "/window.ppm");
            WritePpm(back, copy.Dir() + "/frame.ppm");
        }
        ASSERT_TRUE(found) << "the voice frame's background is not on the screen" << Log();
        frameX = window.left + fx;
        frameY = window.top + fy;
    }

    void Press(const char* button) {
        const Rect r = Offset(buttons[button], frameX, frameY);
        ASSERT_TRUE(server->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2)) << button;
        server->MovePointer(kScreenW - 1, kScreenH - 1);
    }

    void Key(const std::string& key) { ASSERT_TRUE(server->Key(windowId, key)) << key; }

    Picture GrabPreview() { return server->Grab(Offset(preview, frameX, frameY)); }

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

    // A frozen picture does not change between two looks.
    Picture ExpectFrozen() {
        SleepMs(600);
        const Picture first = GrabPreview();
        SleepMs(400);
        const Picture second = GrabPreview();
        EXPECT_LE(DifferingShare(first, second, 2), 0.001) << "the picture still moves";
        return second;
    }

    void CloseWithExitButton() {
        Press("Voice_Exit_Btn");
        EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
        EXPECT_NE(access((copy.Dir() + "/power").c_str(), F_OK), 0) << "something powered off";
    }

    ProgramCopy copy{kBinDir};
    std::unique_ptr<XServer> server;
    Process program;
    Rect window;
    unsigned long windowId{};
    Rect preview;
    std::map<std::string, Rect> buttons;
    int frameX{}, frameY{};
};

std::vector<std::string> BmpFilesIn(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp") out.push_back(name);
        }
        closedir(d);
    }
    return out;
}

TEST_F(VoiceRoad, ToneOf440HzPaintsItsColourAndSaveKeepsTheFrozenPicture) {
    const std::string wav = copy.Dir() + "/tone440.wav";
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "20",
                       "sine", "440", "gain", "-3"},
                      {}, 20000),
              0)
        << "sox cannot make the tone";
    StartProgram(wav);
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
    std::printf("live hue %d (tone %d), coloured %.3f, near dominant %.3f\n", live.hue, toneHue,
                live.colouredShare, live.dominantShare);
    if (std::getenv("VTN_E2E_KEEP") != nullptr) WritePpm(GrabPreview(), copy.Dir() + "/live.ppm");
    EXPECT_LE(HueDistance(live.hue, toneHue), 20)
        << "dominant hue " << live.hue << ", the tone colour of 440 Hz has hue " << toneHue;

    // Space stops: the picture freezes, and Save writes exactly that picture.
    Key("space");
    const Picture frozen = ExpectFrozen();
    EXPECT_LE(HueDistance(SummariseHues(frozen).hue, toneHue), 20);

    Press("Voice_Save_Btn");
    Rect dialog;
    unsigned long dialogId = 0;
    ASSERT_TRUE(server->WaitForWindow("Save As", 10000, &dialog, &dialogId))
        << "no save dialog" << Log();
    // The dialog proposes the file name in the Pictures folder; Enter takes it.
    ASSERT_TRUE(server->Key(dialogId, "Return"));
    const std::string folder = copy.Home() + "/Pictures/Tintara";
    std::vector<std::string> files;
    for (double end = NowMs() + 10000; files.empty() && NowMs() < end; SleepMs(100))
        files = BmpFilesIn(folder);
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
    std::printf("saved vs frozen differ %.4f; frozen coloured %.3f\n",
                DifferingShare(saved, frozen, 8), SummariseHues(frozen).colouredShare);
    if (std::getenv("VTN_E2E_KEEP") != nullptr) WritePpm(saved, copy.Dir() + "/saved.ppm");
    EXPECT_FALSE(server->HasWindow("Save As"));

    CloseWithExitButton();
}

TEST_F(VoiceRoad, SpeechStartedWithSpaceMovesTheColoursAndStopFreezesThem) {
    const std::string wav = kBinDir + "/../fixtures/speech.wav";
    ASSERT_EQ(access(wav.c_str(), R_OK), 0)
        << wav << " is missing (tests/fixtures/make_audio_fixtures.sh makes it)";
    StartProgram(wav);
    if (HasFatalFailure()) return;

    Key("space");
    SleepMs(1000);
    const HueSummary live = WaitForColour(0.01, 10000);
    ASSERT_GE(live.hue, 0) << "the preview shows no colour after Space" << Log();
    const Picture a = GrabPreview();
    SleepMs(500);
    const Picture b = GrabPreview();
    EXPECT_GE(DifferingShare(a, b, 8), 0.01) << "the picture does not follow the voice";

    Press("Voice_StartStop_Btn");
    ExpectFrozen();
    CloseWithExitButton();
}

}  // namespace
