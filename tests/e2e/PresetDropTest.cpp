// Preset files as a user brings them in: dragged from a file manager onto the main window, the
// dropped preset is shown at once; after closing and starting the program again it is still in
// the preset list, where the X key steps to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "tests/e2e/Desktop.h"
#include "tests/e2e/GreenPreset.h"

using namespace vtn::e2e;

namespace {

const std::string kBinDir = VTN_BIN_DIR;
const std::string kTitle = "Veltrane-Voice1.0";
constexpr int kScreenW = 1280, kScreenH = 1024;

class PresetDrop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Available("Xvfb") || !Available("xdotool") || !Available("sox"))
            GTEST_SKIP() << "needs Xvfb, xdotool and sox (deps/debian-packages.txt)";
        ASSERT_TRUE(copy.Ok());
        server = std::make_unique<XServer>(kScreenW, kScreenH);
        ASSERT_TRUE(server->Ok());
        wav = copy.Dir() + "/tone.wav";
        ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "60",
                           "sine", "330", "gain", "-3"},
                          {}, 20000),
                  0);
        preset = copy.Home() + "/green.PS2";
        ASSERT_TRUE(WriteGreenPreset(preset));
    }
    void TearDown() override {
        program.Stop();
        server.reset();
    }
    std::string Log() const { return "\nprogram output:\n" + ReadFile(copy.Dir() + "/log"); }

    void Start() {
        std::vector<std::string> env = copy.Env(wav);
        env.push_back(server->DisplayEnv());
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        ASSERT_TRUE(server->WaitForWindow(kTitle, 30000, &window, &windowId, 2, 2)) << Log();
        server->MovePointer(kScreenW - 1, kScreenH - 1);
        ASSERT_TRUE(copy.LayoutRect("Main", "RenderSurface", &preview));
        ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &exitButton));
        ASSERT_TRUE(FindVoiceFrame(*server, copy, window, 15000, &frameX, &frameY)) << Log();
        // Start: the picture area shows the live picture from now on.
        ASSERT_TRUE(server->Key(windowId, "space"));
        SleepMs(1500);
    }

    Picture GrabPreview() { return server->Grab(Offset(preview, frameX, frameY)); }

    // Waits until most of the preview is green; the last look at it.
    HueSummary WaitForGreen(int timeoutMs) {
        HueSummary s;
        for (double end = NowMs() + timeoutMs; NowMs() < end; SleepMs(250)) {
            s = SummariseHues(GrabPreview());
            if (s.hue >= 0 && HueDistance(s.hue, kGreenHue) <= 20 && s.colouredShare > 0.5) break;
        }
        return s;
    }

    void Close() {
        const Rect r = Offset(exitButton, frameX, frameY);
        ASSERT_TRUE(server->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    }

    ProgramCopy copy{kBinDir};
    std::unique_ptr<XServer> server;
    Process program;
    std::string wav, preset;
    Rect window, preview, exitButton;
    unsigned long windowId{};
    int frameX{}, frameY{};
};

}  // namespace

TEST_F(PresetDrop, ADroppedPresetIsShownAndStaysInTheListAfterARestart) {
    Start();
    if (HasFatalFailure()) return;
    const HueSummary before = SummariseHues(GrabPreview());
    ASSERT_FALSE(before.hue >= 0 && HueDistance(before.hue, kGreenHue) <= 20 &&
                 before.colouredShare > 0.5)
        << "the first preset is green already";

    const Rect p = Offset(preview, frameX, frameY);
    ASSERT_TRUE(
        server->DropFiles(windowId, (p.left + p.right) / 2, (p.top + p.bottom) / 2, {preset}))
        << "the main window did not take the drop" << Log();
    server->MovePointer(kScreenW - 1, kScreenH - 1);
    const HueSummary dropped = WaitForGreen(10000);
    if (dropped.colouredShare <= 0.5) WritePpm(server->Grab(window), copy.Home() + "/drop.ppm");
    EXPECT_LE(HueDistance(dropped.hue, kGreenHue), 20) << "hue " << dropped.hue << Log();
    EXPECT_GT(dropped.colouredShare, 0.5);
    Close();
    if (HasFatalFailure()) return;
    const std::string saved = ReadFile(copy.Dir() + "/bin/Veltrane/dat/userpresetlist.dat");
    EXPECT_NE(saved.find(preset + "\r\n"), std::string::npos) << saved;

    // Started again: the list opens on Preset1; X steps through the 20 built-in presets to it.
    Start();
    if (HasFatalFailure()) return;
    const HueSummary first = SummariseHues(GrabPreview());
    EXPECT_FALSE(first.hue >= 0 && HueDistance(first.hue, kGreenHue) <= 20 &&
                 first.colouredShare > 0.5);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(server->Key(windowId, "x"));
        SleepMs(150);
    }
    const HueSummary again = WaitForGreen(10000);
    EXPECT_LE(HueDistance(again.hue, kGreenHue), 20) << "hue " << again.hue << Log();
    EXPECT_GT(again.colouredShare, 0.5);
    Close();
}
