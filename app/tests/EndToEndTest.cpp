// The program as a user runs it: its own copy of the program folder, a private X server, the
// file sound backend capturing a WAV, Start pressed with the mouse, the picture looked at.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "app/tests/ProgramRun.h"
#include "app/tests/XSession.h"
#include "tests/TestPaths.h"
#include "tintara/Tintara.h"

using vtn::test::DominantHue;
using vtn::test::ProgramRun;
using vtn::test::ReadAll;
using vtn::test::XSession;

namespace {

const std::string kBin = VTN_BIN_DIR;
const std::string kFixtures = std::string(VTN_BIN_DIR) + "/../fixtures";

// The frame lies 200 pixels right of the main window's origin; button centres in the frame.
constexpr int kFrameX = 200;
struct Spot {
    int x, y;
};
constexpr Spot kStart{262, 519};
constexpr Spot kSave{361, 519};
constexpr Spot kExit{548, 26};
constexpr int kPreviewX = 16, kPreviewY = 52, kPreviewW = 546, kPreviewH = 410;

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int HueDistance(int a, int b) {
    const int d = std::abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
}

}  // namespace

TEST(EndToEnd, ATone440PaintsItsOwnColourAndSaveWritesTheFrozenPicture) {
    XSession x(1280, 1024);
    ASSERT_TRUE(x.Ok());
    ProgramRun run(kFixtures + "/tone440_7s.wav");
    const pid_t pid = x.Start(run.dir + "/bin/vtn_voice", run.env, run.dir + "/log");
    ASSERT_GT(pid, 0);
    int wx = 0, wy = 0, ww = 0, wh = 0;
    ASSERT_TRUE(x.WaitForWindow("Veltrane-Voice1.0", 30000, &wx, &wy, &ww, &wh))
        << ReadAll(run.dir + "/log");
    EXPECT_EQ(ww, 1124);
    EXPECT_EQ(wh, 768);
    SleepMs(500);
    const int fx = wx + kFrameX, fy = wy;
    x.Click(fx + kStart.x, fy + kStart.y);
    CTintara tone;
    unsigned char r, g, b;
    tone.GetRGB(440.0, &r, &g, &b);
    const int expected = vtn::test::HueOf(r, g, b);
    // On a loaded machine the capture may take a while to start: look again until the tone's
    // colour shows, while the 7 s recording still plays.
    int hue = -1;
    for (int waited = 1000;; waited += 250) {
        SleepMs(waited == 1000 ? 1000 : 250);
        hue = DominantHue(x.Grab(fx + kPreviewX, fy + kPreviewY, kPreviewW, kPreviewH));
        if ((hue >= 0 && HueDistance(hue, expected) <= 25) || waited >= 5500) break;
    }
    if (const char* keep = std::getenv("VTN_E2E_SHOT")) {
        const auto whole = x.Grab(wx, wy, ww, wh);
        std::ofstream out(keep, std::ios::binary);
        out << "P6\n" << whole.width << " " << whole.height << "\n255\n";
        for (uint32_t px : whole.pixels) out.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
    }
    EXPECT_GE(hue, 0) << "no coloured picture\n" << ReadAll(run.dir + "/log");
    EXPECT_LE(HueDistance(hue, expected), 25) << "hue " << hue << " expected " << expected;

    // Space stops (the picture freezes); Save writes it.
    x.Key("space");
    SleepMs(800);
    x.Click(fx + kSave.x, fy + kSave.y);
    // Until the whole file is there (its header gives its size), as long as a loaded machine needs.
    std::string bmp;
    for (int waited = 0; waited < 10000; waited += 250) {
        SleepMs(250);
        bmp = ReadAll(run.dir + "/saved.bmp");
        if (bmp.size() > 54) {
            uint32_t size = 0;
            std::memcpy(&size, bmp.data() + 2, sizeof size);
            if (size == bmp.size()) break;
        }
    }
    ASSERT_GT(bmp.size(), 54u) << ReadAll(run.dir + "/log");
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 32);

    x.Click(fx + kExit.x, fy + kExit.y);
    EXPECT_EQ(XSession::WaitExit(pid, 15000), 0) << ReadAll(run.dir + "/log");
    // The close saved the settings.
    EXPECT_NE(ReadAll(run.dir + "/bin/Veltrane/dat/directory.dat"), "x");
    EXPECT_TRUE(access((run.dir + "/bin/Veltrane/dat/directory.dat").c_str(), F_OK) == 0);
    EXPECT_TRUE(access((run.dir + "/bin/Veltrane/dat/option.dat").c_str(), F_OK) == 0);
}

TEST(EndToEnd, SpeechStartedWithSpaceColoursThePictureAndASecondStartHandsOver) {
    XSession x(1280, 1024);
    ASSERT_TRUE(x.Ok());
    ProgramRun run(kFixtures + "/speech.wav");
    // A copy without its intro movie starts all the same.
    ASSERT_EQ(std::remove((run.dir + "/bin/intro_com.dll").c_str()), 0);
    const pid_t pid = x.Start(run.dir + "/bin/vtn_voice", run.env, run.dir + "/log");
    ASSERT_GT(pid, 0);
    int wx = 0, wy = 0, ww = 0, wh = 0;
    ASSERT_TRUE(x.WaitForWindow("Veltrane-Voice1.0", 30000, &wx, &wy, &ww, &wh))
        << ReadAll(run.dir + "/log");
    SleepMs(500);
    const int fx = wx + kFrameX, fy = wy;
    // Keys go to the window under the pointer.
    x.Click(fx + 300, fy + 480);
    SleepMs(300);
    x.Key("space");
    // Speech has pauses: some picture within a few seconds is coloured.
    int hue = -1;
    for (int i = 0; i < 12 && hue < 0; ++i) {
        SleepMs(400);
        hue = DominantHue(x.Grab(fx + kPreviewX, fy + kPreviewY, kPreviewW, kPreviewH));
    }
    EXPECT_GE(hue, 0) << ReadAll(run.dir + "/log");

    // A second start with a preset path hands it over and ends; the first keeps running.
    const pid_t again = x.Start(run.dir + "/bin/vtn_voice", run.env, run.dir + "/log2");
    EXPECT_EQ(XSession::WaitExit(again, 15000), 0) << ReadAll(run.dir + "/log2");
    EXPECT_EQ(kill(pid, 0), 0);
    x.Click(fx + kExit.x, fy + kExit.y);
    EXPECT_EQ(XSession::WaitExit(pid, 15000), 0) << ReadAll(run.dir + "/log");
}
