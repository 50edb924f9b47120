// The player as a user reaches it: the program started from its own folder on a private X
// server, Start pressed so the picture shows, the player opened from the context menu, a WAV of a
// 440 Hz tone added through the open dialog, then Stop and Play on the panel. The picture takes
// the tone's colour and the tone reaches the file sound backend.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "tests/e2e/Desktop.h"
#include "tintara/Tintara.h"

using namespace vtn::e2e;

namespace {

const std::string kBinDir = VTN_BIN_DIR;
const std::string kTitle = "Veltrane-Voice1.0";
constexpr int kScreenW = 1280, kScreenH = 1024;

long FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// The largest 16-bit sample (0 to 1) after an offset of a WAV file being written.
double PeakAfter(const std::string& path, long offset) {
    const std::string bytes = ReadFile(path);
    int peak = 0;
    for (long i = std::max<long>(offset, 44); i + 1 < static_cast<long>(bytes.size()); i += 2) {
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                            static_cast<uint8_t>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak / 32768.0;
}

TEST(PlayerRoad, ToneAddedFromTheOpenDialogPlaysAndPaintsItsColour) {
    if (!Available("Xvfb") || !Available("xdotool") || !Available("sox"))
        GTEST_SKIP() << "needs Xvfb, xdotool and sox (deps/debian-packages.txt)";
    ProgramCopy copy{kBinDir};
    ASSERT_TRUE(copy.Ok());
    XServer server(kScreenW, kScreenH);
    ASSERT_TRUE(server.Ok());
    auto log = [&] { return "\nprogram output:\n" + ReadFile(copy.Dir() + "/log"); };

    // The microphone hears silence; only the player makes sound.
    const std::string silence = copy.Dir() + "/silence.wav";
    ASSERT_EQ(
        RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", silence, "trim", "0", "1"}, {},
                20000),
        0);
    const std::string tone = copy.Dir() + "/tone440.wav";
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "30",
                       "sine", "440", "vol", "0.5"},
                      {}, 20000),
              0);
    std::vector<std::string> env = copy.Env(silence);
    env.push_back(server.DisplayEnv());
    Process program;
    ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
    Rect window;
    unsigned long windowId = 0;
    ASSERT_TRUE(server.WaitForWindow(kTitle, 30000, &window, &windowId, 2, 2)) << log();
    server.MovePointer(kScreenW - 1, kScreenH - 1);
    int frameX = 0, frameY = 0;
    ASSERT_TRUE(FindVoiceFrame(server, copy, window, 15000, &frameX, &frameY)) << log();
    Rect preview, start;
    ASSERT_TRUE(copy.LayoutRect("Main", "RenderSurface", &preview));
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_StartStop_Btn", &start));
    auto centre = [](const Rect& r, int dx, int dy) {
        return std::pair{dx + (r.left + r.right) / 2, dy + (r.top + r.bottom) / 2};
    };
    // Start shows the picture area (the help pictures go).
    auto [sx, sy] = centre(start, frameX, frameY);
    ASSERT_TRUE(server.Click(sx, sy));
    server.MovePointer(kScreenW - 1, kScreenH - 1);
    SleepMs(1000);

    // The context menu: "Midi Channel Setting", then "Player". A menu that opened too late
    // for the keys is asked for again.
    auto [px, py] = centre(preview, frameX, frameY);
    Rect panel;
    unsigned long panelId = 0;
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_EQ(
            RunTool({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "3"},
                    {server.DisplayEnv()}, 5000),
            0);
        SleepMs(800);
        for (const char* key : {"Down", "Down", "Return"}) {
            ASSERT_EQ(RunTool({"xdotool", "key", key}, {server.DisplayEnv()}, 5000), 0);
            SleepMs(200);
        }
        opened = server.WaitForWindow("UIPlayerFrame", 5000, &panel, &panelId);
        if (!opened)
            ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}, {server.DisplayEnv()}, 5000), 0);
    }
    ASSERT_TRUE(opened) << "no player panel" << log();
    SleepMs(500);

    Rect open, play, stop;
    ASSERT_TRUE(copy.LayoutRect("Player", "OPEN_Btn", &open));
    ASSERT_TRUE(copy.LayoutRect("Player", "PLAY_Btn", &play));
    ASSERT_TRUE(copy.LayoutRect("Player", "STOP_Btn", &stop));
    auto [ox, oy] = centre(open, panel.left, panel.top);
    ASSERT_TRUE(server.Click(ox, oy));
    Rect dialog;
    unsigned long dialogId = 0;
    ASSERT_TRUE(server.WaitForWindow("Open", 10000, &dialog, &dialogId))
        << "no open dialog" << log();
    SleepMs(300);
    ASSERT_EQ(
        RunTool({"xdotool", "windowfocus", std::to_string(dialogId), "type", "--delay", "5", tone},
                {server.DisplayEnv()}, 20000),
        0);
    ASSERT_TRUE(server.Key(dialogId, "Return"));
    SleepMs(1000);
    EXPECT_FALSE(server.HasWindow("Open"));

    // Adding starts the song; Stop, then Play starts it again.
    auto [tx, ty] = centre(stop, panel.left, panel.top);
    ASSERT_TRUE(server.Click(tx, ty));
    SleepMs(500);
    const std::string playback = copy.Dir() + "/playback.wav";
    const long before = FileSize(playback);
    auto [lx, ly] = centre(play, panel.left, panel.top);
    ASSERT_TRUE(server.Click(lx, ly));
    server.MovePointer(kScreenW - 1, kScreenH - 1);

    CTintara tintara;
    unsigned char r = 0, g = 0, b = 0;
    tintara.GetRGB(440.0, &r, &g, &b);
    const int toneHue = HueOf(uint32_t{r} << 16 | uint32_t{g} << 8 | b);
    const Rect area{frameX + preview.left, frameY + preview.top, frameX + preview.right,
                    frameY + preview.bottom};
    HueSummary live;
    for (double end = NowMs() + 15000; NowMs() < end;) {
        SleepMs(250);
        live = SummariseHues(server.Grab(area));
        if (live.colouredShare >= 0.01 && HueDistance(live.hue, toneHue) <= 20) break;
    }
    std::printf("preview: dominant hue %d (440 Hz: %d), %.0f%% coloured\n", live.hue, toneHue,
                live.colouredShare * 100);
    ASSERT_GE(live.hue, 0) << "the picture shows no colour while the song plays" << log();
    EXPECT_LE(HueDistance(live.hue, toneHue), 20) << log();
    EXPECT_GT(FileSize(playback), before + 44100) << "the tone did not reach the sound output";
    // The tone's amplitude 0.5 less the output's fixed 14 dB.
    EXPECT_NEAR(PeakAfter(playback, before), 0.1, 0.02) << "what reached the sound output";

    program.Stop();
}

}  // namespace
