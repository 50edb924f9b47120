// The display panels in the program as a user runs it: the invert-colour key and the automatic
// preset change of the start options, seen on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "app/tests/ProgramRun.h"
#include "app/tests/XSession.h"
#include "tests/TestPaths.h"

using vtn::test::Picture;
using vtn::test::ProgramRun;
using vtn::test::ReadAll;
using vtn::test::XSession;

namespace {

const std::string kFixtures = std::string(VTN_BIN_DIR) + "/../fixtures";
// The frame lies 200 pixels right of the main window's origin.
constexpr int kFrameX = 200;
constexpr int kStartX = 262, kStartY = 519;
constexpr int kExitX = 548, kExitY = 26;
constexpr int kMaxX = 515, kMaxY = 519;
constexpr int kPreviewX = 16, kPreviewY = 52, kPreviewW = 546, kPreviewH = 410;

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double MeanLuma(const Picture& p) {
    double sum = 0;
    for (uint32_t px : p.pixels)
        sum += 0.299 * ((px >> 16) & 0xFF) + 0.587 * ((px >> 8) & 0xFF) + 0.114 * (px & 0xFF);
    return p.pixels.empty() ? 0 : sum / double(p.pixels.size());
}

void KeepShot(const Picture& p, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    for (uint32_t px : p.pixels) out.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
}

// The program started in its own X server, waiting for its window.
struct Started {
    Started(XSession& x, ProgramRun& run) : x(x), run(run) {
        pid = x.Start(run.dir + "/bin/vtn_voice", run.env, run.dir + "/log");
        int w = 0, h = 0;
        ok = pid > 0 && x.WaitForWindow("Veltrane-Voice1.0", 30000, &wx, &wy, &w, &h);
        fx = wx + kFrameX;
        fy = wy;
    }
    Picture Preview() { return x.Grab(fx + kPreviewX, fy + kPreviewY, kPreviewW, kPreviewH); }
    // The preview once its mean brightness satisfies `seen`, or the last look after `timeoutMs`;
    // how long that took is printed under `what`.
    Picture PreviewOnce(const char* what, const std::function<bool(double)>& seen, int timeoutMs) {
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::milliseconds(timeoutMs);
        Picture p = Preview();
        while (!seen(MeanLuma(p)) && std::chrono::steady_clock::now() < end) {
            SleepMs(100);
            p = Preview();
        }
        std::printf("%s after %lld ms\n", what,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count()));
        return p;
    }
    // Ends the program with its Exit button; its exit status, or -1 when it did not end.
    int Close(int timeoutMs = 15000) {
        x.Click(fx + kExitX, fy + kExitY);
        return XSession::WaitExit(pid, timeoutMs);
    }
    void Exit() { EXPECT_EQ(Close(), 0) << ReadAll(run.dir + "/log"); }
    // Start, once the start sequence has ended (and the by-time period begun) under the intro,
    // which the trace tells (a run started with VTN_TRACE=1); false when it never ends or Start
    // is not handled.
    bool StartVoiceAfterIntro() {
        if (!WaitForLog("start: creation done", 30000)) return false;
        x.Click(fx + kStartX, fy + kStartY);
        return WaitForLog("step: Start handled", 30000);
    }
    std::string Log() const { return ReadAll(run.dir + "/log"); }
    bool WaitForLog(const std::string& text, int timeoutMs) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Log().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            SleepMs(100);
        }
        return true;
    }
    XSession& x;
    ProgramRun& run;
    pid_t pid{};
    bool ok{};
    int wx{}, wy{}, fx{}, fy{};
};

// The presets selected in the list (1 to 4) change in sequence every period ("0:5": five
// seconds) while a source plays.
void ChangePresetsByTime(const ProgramRun& run, const char* period) {
    std::ofstream options(run.DataFolder() + "/option.dat", std::ios::binary);
    options << "AUTOPLAY\r\nSEQUENCE\r\nBYTIME\r\n" << period << "\r\nPRESETLIST\r\n(1,2,3,4)\r\n";
}

}  // namespace

TEST(PanelEndToEnd, F3InvertsThePictureAndF3AgainRestoresIt) {
    XSession x(1280, 1024);
    ASSERT_TRUE(x.Ok());
    ProgramRun run(kFixtures + "/tone440_7s.wav");
    run.env.push_back("VTN_TRACE=1");
    Started app(x, run);
    ASSERT_TRUE(app.ok) << ReadAll(run.dir + "/log");
    // A Start pressed at a fixed moment fell inside a start slowed by a busy disk (15 s).
    ASSERT_TRUE(app.StartVoiceAfterIntro()) << app.Log();
    const Picture before = app.PreviewOnce(
        "live", [](double luma) { return luma < 100; }, 10000);
    // Each F3 shows within a few frames; beside a busy disk a frame took longer than the fixed
    // 1.2 s once waited here, so the test waits for the picture it checks, 10 s at most (a key
    // the program does not act on).
    x.Key("F3");
    const Picture inverted = app.PreviewOnce(
        "inverted", [](double luma) { return luma > 155; }, 10000);
    x.Key("F3");
    const Picture again = app.PreviewOnce(
        "restored", [](double luma) { return luma < 100; }, 10000);
    if (const char* keep = std::getenv("VTN_E2E_SHOT")) {
        KeepShot(before, std::string(keep) + ".before.ppm");
        KeepShot(inverted, std::string(keep) + ".inverted.ppm");
    }
    const double b = MeanLuma(before), i = MeanLuma(inverted), a = MeanLuma(again);
    // A mostly dark picture turns mostly light, and back.
    EXPECT_LT(b, 100) << ReadAll(run.dir + "/log");
    EXPECT_GT(i, 155) << "before " << b;
    EXPECT_LT(a, 100) << "inverted " << i;
    app.Exit();
}

namespace {
// The share of pixels (per thousand) that differ clearly between two pictures of one place.
double ChangedShare(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1000;
    int changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const uint32_t p = a.pixels[i], q = b.pixels[i];
        for (int shift : {0, 8, 16})
            if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 30) {
                ++changed;
                break;
            }
    }
    return 1000.0 * changed / double(a.pixels.size());
}
}  // namespace

TEST(PanelEndToEnd, StartOptionsChangeThePresetByTimeWhileTheVoicePlays) {
    XSession x(1280, 1024);
    ASSERT_TRUE(x.Ok());
    ProgramRun run(kFixtures + "/tone440_7s.wav");
    ChangePresetsByTime(run, "0:5");
    // The tone lasts 7 s, the looks 13 s: a tone that ended would change the picture too.
    run.env.push_back("VTN_CAPTURE_LOOP=1");
    run.env.push_back("VTN_TRACE=1");
    Started app(x, run);
    ASSERT_TRUE(app.ok) << app.Log();
    ASSERT_TRUE(app.StartVoiceAfterIntro()) << app.Log();
    const auto started = std::chrono::steady_clock::now();
    // The first preset once the voice has built it up.
    SleepMs(1800);
    const Picture first = app.Preview();
    // The same preset moves with the sound, but not far. The period runs from the start's
    // options, not from Start, so a change may fall between two of these looks: the least of
    // three is the preset's own movement.
    double moving = 1000;
    Picture last = first;
    for (int look = 0; look < 3; ++look) {
        SleepMs(500);
        Picture next = app.Preview();
        moving = std::min(moving, ChangedShare(last, next));
        last = std::move(next);
    }
    // Two periods and more after the first look, so that a change falls within them however
    // the period lies and however late a busy machine draws it.
    double changed = 0;
    int shot = 0;
    while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(13000)) {
        SleepMs(150);
        const Picture p = app.Preview();
        if (const char* keep = std::getenv("VTN_E2E_SHOT"))
            KeepShot(p, std::string(keep) + ".bytime" + std::to_string(shot++) + ".ppm");
        changed = std::max(changed, ChangedShare(first, p));
    }
    std::printf("changed %.1f, moving %.1f per thousand\n", changed, moving);
    EXPECT_GT(changed, 20.0) << "moving " << moving << "\n" << ReadAll(run.dir + "/log");
    EXPECT_GT(changed, 4 * moving);
    app.Exit();
}

// The close after the display modes were switched and the presets changed by time ends cleanly
// (tests/close-soak.sh runs it many times under the sanitizer build).
TEST(PanelEndToEnd, CloseAfterModeSwitchesAndTimedPresetChangesIsClean) {
    XSession x(1280, 1024);
    ASSERT_TRUE(x.Ok());
    ProgramRun run(kFixtures + "/tone440_7s.wav");
    ChangePresetsByTime(run, "0:1");
    run.env.push_back("VTN_TRACE=1");
    Started app(x, run);
    ASSERT_TRUE(app.ok) << app.Log();
    ASSERT_TRUE(app.StartVoiceAfterIntro()) << app.Log();
    // Full screen and back twice, the presets changing meanwhile.
    for (int round = 0; round < 2; ++round) {
        SleepMs(2000);
        int fullX = 0, fullY = 0, w = 0, h = 0;
        // A sanitizer build under load may miss a click made while it is busy: click again.
        bool full = false;
        for (int click = 0; click < 3 && !full; ++click) {
            x.Click(app.fx + kMaxX, app.fy + kMaxY);
            full = x.WaitForWindow("Full Screen", 10000, &fullX, &fullY, &w, &h);
        }
        ASSERT_TRUE(full) << ReadAll(run.dir + "/log");
        EXPECT_EQ(w, 1280);
        SleepMs(2000);
        x.Key("Escape");
        ASSERT_TRUE(x.WaitForWindow("Veltrane-Voice1.0", 20000, &app.wx, &app.wy, &w, &h))
            << ReadAll(run.dir + "/log");
        app.fx = app.wx + kFrameX;
        app.fy = app.wy;
    }
    SleepMs(2000);
    EXPECT_EQ(app.Close(30000), 0) << ReadAll(run.dir + "/log");
}
