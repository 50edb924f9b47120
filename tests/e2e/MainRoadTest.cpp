// The main road on a real X server: full screen in and out by key, button and start option (also
// with two screens), the voice information drawn over the picture, and the help pages shown
// until the first Start. The program runs from its own folder and is looked at on the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>

#include "tests/e2e/RoadFixture.h"
#include "tintara/Tintara.h"

using namespace vtn::e2e;

namespace {

constexpr int kScreenW = RoadFixture::kScreenW, kScreenH = RoadFixture::kScreenH;
const std::string& kTitle = RoadFixture::kTitle;

int ToneHue() {
    CTintara tintara;
    unsigned char r = 0, g = 0, b = 0;
    tintara.GetRGB(440.0, &r, &g, &b);
    return HueOf(uint32_t{r} << 16 | uint32_t{g} << 8 | b);
}

// Share of pixels brighter than the desktop's black.
double LitShare(const Picture& p) {
    size_t lit = 0;
    for (uint32_t px : p.pixels)
        if (((px >> 16) & 0xFF) > 12 || ((px >> 8) & 0xFF) > 12 || (px & 0xFF) > 12) ++lit;
    return p.pixels.empty() ? 0.0 : double(lit) / double(p.pixels.size());
}

// Share of pixels of a light grey (the voice lines are drawn in 0xA0A0A0).
double TextShare(const Picture& p) {
    size_t text = 0;
    for (uint32_t px : p.pixels) {
        const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
        if (r > 90 && std::abs(r - g) < 24 && std::abs(g - b) < 24) ++text;
    }
    return p.pixels.empty() ? 0.0 : double(text) / double(p.pixels.size());
}

// The mean colour of a patch as 0xRRGGBB.
uint32_t MeanColour(const Picture& p) {
    double r = 0, g = 0, b = 0;
    for (uint32_t px : p.pixels) {
        r += (px >> 16) & 0xFF;
        g += (px >> 8) & 0xFF;
        b += px & 0xFF;
    }
    const double n = std::max<size_t>(1, p.pixels.size());
    const auto c = [n](double v) { return uint32_t(std::lround(v / n)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// Hue of the mean colour of a patch (-1 when it is a grey or black).
int MeanHue(const Picture& p) {
    const uint32_t mean = MeanColour(p);
    const int r = int(mean >> 16), g = int((mean >> 8) & 0xFF), b = int(mean & 0xFF);
    return std::max({r, g, b}) - std::min({r, g, b}) < 16 ? -1 : HueOf(mean);
}

// The pitch, in whole Hz from `low` to `high`, whose colour is nearest `colour` (the colours
// brighten octave by octave, so an octave error shows), and how far off that colour is.
int PitchOfColour(uint32_t colour, int low, int high, int* distance) {
    CTintara tintara;
    int best = -1;
    *distance = 1 << 30;
    for (int f = low; f <= high; ++f) {
        unsigned char r = 0, g = 0, b = 0;
        tintara.GetRGB(double(f), &r, &g, &b);
        const int d =
            std::max({std::abs(int(colour >> 16) - r), std::abs(int((colour >> 8) & 0xFF) - g),
                      std::abs(int(colour & 0xFF) - b)});
        if (d < *distance) {
            *distance = d;
            best = f;
        }
    }
    return best;
}

class MainRoad : public RoadFixture {
protected:
    MainRoad()
        : RoadFixture({.startServer = false, .toneFile = "tone440.wav", .toneSeconds = 30}) {}

    // The main window at its size and the voice frame inside it.
    void FindMainWindow() {
        RoadFixture::FindMainWindow(true, {"Voice_StartStop_Btn", "Voice_Max_Btn"});
    }

    // `dominant`: the share of the coloured pixels that must be near `hue`.
    HueSummary WaitForHue(const Rect& area, int hue, int timeoutMs, double dominant = 0.0) {
        HueSummary s;
        for (const double end = NowMs() + timeoutMs; NowMs() < end;) {
            s = SummariseHues(server->Grab(area));
            if (s.colouredShare >= 0.01 && HueDistance(s.hue, hue) <= 20 &&
                s.dominantShare >= dominant)
                break;
            SleepMs(250);
        }
        return s;
    }

    // A private X server of `screens` screens of width x height.
    void StartScreens(int screens, int width, int height) {
        screenW = width;
        screenH = height;
        StartServer(screens, width, height);
    }

    // The picture fills an area of a screen: the preset's background, or the shapes on it.
    void ExpectCovered(const Rect& area, int screen, const std::string& what) {
        auto covered = [&] {
            const Picture p = server->Grab(area, screen);
            return LitShare(p) >= 0.5 || SummariseHues(p).colouredShare >= 0.05;
        };
        bool ok = false;
        for (const double end = NowMs() + 30000; !ok && NowMs() < end; SleepMs(250)) ok = covered();
        if (!ok) WritePpm(server->Grab(area, screen), copy.Dir() + "/uncovered.ppm");
        EXPECT_TRUE(ok) << "the picture does not cover " << what << Log();
    }

    // Full screen: one window over the whole first screen, the main window gone from it.
    void ExpectFullScreen(bool live) {
        Rect full;
        unsigned long fullId = 0;
        // Opened by a start option, the wait spans the whole start: 13 s and more in the
        // sanitizer build on two busy cores. A window that never comes fails the same.
        ASSERT_TRUE(server->WaitForWindow("Full Screen", 60000, &full, &fullId, screenW, screenH))
            << "no window covers the screen" << Log();
        EXPECT_EQ(full.left, 0);
        EXPECT_EQ(full.top, 0);
        EXPECT_FALSE(server->HasWindow(kTitle)) << "the main window is still shown";
        const Rect screen{0, 0, screenW, screenH};
        if (live) {
            // The tone's shape on black.
            const HueSummary s = WaitForHue(screen, ToneHue(), 10000);
            if (HueDistance(s.hue, ToneHue()) > 20)
                WritePpm(server->Grab(screen), copy.Dir() + "/full.ppm");
            EXPECT_LE(HueDistance(s.hue, ToneHue()), 20)
                << "full screen does not show the tone's colour (hue " << s.hue << ")" << Log();
            EXPECT_GE(s.colouredShare, 0.05) << "the picture is not drawn at the screen's size";
        } else {
            ExpectCovered(screen, 0, "the screen");
        }
        fullScreenId = fullId;
    }

    // Escape: back to the 1124 x 768 window, the program still running.
    void ExpectEscapeReturns() {
        Key(fullScreenId, "Escape");
        Rect back;
        ASSERT_TRUE(server->WaitForWindow(kTitle, 15000, &back, &windowId, 2, 2))
            << "the main window did not come back" << Log();
        EXPECT_EQ(back.Width(), 1124);
        EXPECT_EQ(back.Height(), 768);
        EXPECT_TRUE(program.Running()) << Log();
        for (const double end = NowMs() + 5000; server->HasWindow("Full Screen") && NowMs() < end;)
            SleepMs(100);
        EXPECT_FALSE(server->HasWindow("Full Screen"));
        int x = 0, y = 0;
        EXPECT_TRUE(FindVoiceFrame(*server, copy, back, 15000, &x, &y)) << Log();
    }

    // The tone's colour leads the picture: the intro's wheel of all colours, shown while a slow
    // program still starts, has it too but only as one of twelve.
    void StartVoice() {
        Press("Voice_StartStop_Btn");
        const HueSummary s = WaitForHue(Offset(preview, frameX, frameY), ToneHue(), 15000, 0.6);
        ASSERT_LE(HueDistance(s.hue, ToneHue()), 20) << "no tone colour after Start" << Log();
        ASSERT_GE(s.dominantShare, 0.6) << "the tone colour does not lead the picture" << Log();
    }

    // The program started on its own screen and the voice started: the live picture.
    void StartLive() {
        StartServer();
        if (HasFatalFailure()) return;
        StartProgram();
        FindMainWindow();
        if (HasFatalFailure()) return;
        StartVoice();
    }

    // The live picture, then Alt+Enter: in full screen.
    void StartLiveFullScreen() {
        StartLive();
        if (HasFatalFailure()) return;
        Key(windowId, "alt+Return");
        ExpectFullScreen(true);
    }

    // Starts the program on its own screen; the first help page, as the skin holds it.
    void StartWithHelpPage(Picture* page) {
        StartServer();
        if (HasFatalFailure()) return;
        StartProgram();
        FindMainWindow();
        if (HasFatalFailure()) return;
        int bits = 0;
        std::string error;
        ASSERT_TRUE(DecodeBmp(copy.SkinEntry("Voice_info01.bmp"), page, &bits, &error)) << error;
    }

    // Waits for the preview area to show `expected` (at most 5 % of its pixels off); the share
    // that differs at the end.
    double WaitForPreview(const Picture& expected, int timeoutMs) {
        double differing = 1.0;
        for (const double end = NowMs() + timeoutMs;; SleepMs(250)) {
            const Picture shown = GrabPreview();
            differing = shown.width == expected.width && shown.height == expected.height
                            ? DifferingShare(shown, expected, 24)
                            : 1.0;
            if (differing <= 0.05 || NowMs() >= end) break;
        }
        return differing;
    }

    // Covers the preview area with another program's window, then takes that window away: the
    // window system asks the program to draw the uncovered area again.
    void CoverAndUncoverPreview() {
        const Rect area = Offset(preview, frameX, frameY);
        const Picture before = GrabPreview();
        Process cover;
        const std::string geometry = std::to_string(area.Width()) + "x" +
                                     std::to_string(area.Height()) + "+" +
                                     std::to_string(area.left) + "+" + std::to_string(area.top);
        ASSERT_TRUE(cover.Start({"xmessage", "-geometry", geometry, "-bg", "#FF00FF", "cover"},
                                {server->DisplayEnv()}, copy.Dir() + "/cover.log"));
        double covered = 0.0;
        for (const double end = NowMs() + 10000; covered < 0.5 && NowMs() < end; SleepMs(100))
            covered = DifferingShare(GrabPreview(), before, 24);
        ASSERT_GE(covered, 0.5) << "the covering window never showed";
        cover.Stop();
    }

    // A click on `button` while the program is busy (stopped), the pointer having rested on
    // `resting` until its hover face showed: that button holds the pointer then, and the window
    // system reports the click to it until the program answers again.
    void PressWhileBusy(const std::string& button, const std::string& resting) {
        const Rect rest = OnScreen(resting);
        const Picture before = server->Grab(rest);
        // Off the centre a click went to: a pointer back where the program last saw it is no
        // move to it.
        ASSERT_TRUE(
            server->MovePointer(rest.left + rest.Width() / 4, rest.top + rest.Height() / 3));
        double lit = 0.0;
        for (const double end = NowMs() + 10000; lit < 0.1 && NowMs() < end; SleepMs(50))
            lit = DifferingShare(server->Grab(rest), before, 24);
        ASSERT_GE(lit, 0.1) << resting << " shows no hover face" << Log();
        ASSERT_EQ(kill(program.Pid(), SIGSTOP), 0);
        const Rect r = OnScreen(button);
        const bool clicked = server->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        MovePointerOff();
        SleepMs(500);
        kill(program.Pid(), SIGCONT);
        ASSERT_TRUE(clicked) << button;
    }

    unsigned long fullScreenId{};
    int screenW{kScreenW}, screenH{kScreenH};
};

enum class Way {
    AltEnterBeforeStart,
    AltEnterAfterStart,
    MaxButtonAfterStart,
    MaxButtonWhileBusy,
    TwoScreens
};

class FullScreen : public MainRoad, public ::testing::WithParamInterface<Way> {};

TEST_P(FullScreen, CoversTheScreenAndEscapeReturnsToTheWindow) {
    const Way way = GetParam();
    StartServer(way == Way::TwoScreens ? 2 : 1);
    if (HasFatalFailure()) return;
    StartProgram();
    FindMainWindow();
    if (HasFatalFailure()) return;
    const bool started = way != Way::AltEnterBeforeStart;
    if (started) StartVoice();
    if (HasFatalFailure()) return;
    if (way == Way::MaxButtonAfterStart)
        Press("Voice_Max_Btn");
    else if (way == Way::MaxButtonWhileBusy)
        PressWhileBusy("Voice_Max_Btn", "Voice_StartStop_Btn");
    else
        Key(windowId, "alt+Return");
    ExpectFullScreen(false);
    if (HasFatalFailure()) return;
    ExpectEscapeReturns();
}

TEST_F(MainRoad, LivePictureGoesOnInFullScreen) {
    StartLiveFullScreen();
    if (HasFatalFailure()) return;
    ExpectEscapeReturns();
}

// Enter in full screen saves the picture through the save dialog; when the dialog closes the
// program goes on in full screen, though its main window is hidden.
TEST_F(MainRoad, SavingThePictureInFullScreenKeepsTheProgramRunning) {
    StartLiveFullScreen();
    if (HasFatalFailure()) return;
    Key(fullScreenId, "Return");
    std::string saved;
    const std::vector<std::string> files = TakeSaveDialog(&saved);
    if (HasFailure()) return;
    EXPECT_EQ(files.size(), 1u) << "no picture saved in " << saved << Log();
    SleepMs(1500);  // time for an end that must not come
    ASSERT_TRUE(program.Running()) << "the program ended after the dialog closed" << Log();
    ExpectFullScreen(true);
    if (HasFatalFailure()) return;
    ExpectEscapeReturns();
}

INSTANTIATE_TEST_SUITE_P(Ways, FullScreen,
                         ::testing::Values(Way::AltEnterBeforeStart, Way::AltEnterAfterStart,
                                           Way::MaxButtonAfterStart, Way::MaxButtonWhileBusy,
                                           Way::TwoScreens),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Way::AltEnterBeforeStart:
                                     return "AltEnterBeforeStart";
                                 case Way::AltEnterAfterStart:
                                     return "AltEnterAfterStart";
                                 case Way::MaxButtonAfterStart:
                                     return "MaxButtonAfterStart";
                                 case Way::MaxButtonWhileBusy:
                                     return "MaxButtonWhileTheProgramIsBusy";
                                 case Way::TwoScreens:
                                     return "OnTheFirstOfTwoScreens";
                             }
                             return "";
                         });

// On a desktop (openbox), the window dragged by its frame: full screen takes the monitor that
// shows the window, is a window of its own (no dialog of the hidden main window, which a window
// manager may leave out of its task bar and not treat as full screen), and Escape brings the
// window back where it was dragged. With the fault full screen took the primary monitor and
// Escape put the window back where the program had started it.
struct DraggedWindow {
    const char* name;
    int monitors;  // side by side on one X screen, kScreenW x kScreenH each
    int dx, dy;    // the drag of the window's frame
    int monitor;   // the one that then shows most of the window's frame
};

class FullScreenAfterADrag : public MainRoad,
                             public ::testing::WithParamInterface<DraggedWindow> {};

TEST_P(FullScreenAfterADrag, TakesTheWindowsMonitorAndEscapeReturnsWhereItWasDragged) {
    const DraggedWindow& c = GetParam();
    StartServer(1, kScreenW * c.monitors, kScreenH);
    if (HasFatalFailure()) return;
    if (c.monitors > 1) ASSERT_TRUE(server->SplitIntoMonitors(c.monitors));
    ASSERT_TRUE(server->StartWindowManager(copy.Home())) << "openbox did not start";
    StartProgram();
    FindMainWindow();
    if (HasFatalFailure()) return;
    ExpectStartEnded();
    if (HasFatalFailure()) return;

    // The frame's edge left of the picture, dragged in two steps.
    const int x = frameX + preview.left / 2, y = frameY + (preview.top + preview.bottom) / 2;
    ASSERT_TRUE(server->Drag(x, y, {{x + c.dx / 2, y + c.dy / 2}, {x + c.dx, y + c.dy}}));
    MovePointerOff();
    const Rect dragged = Offset(window, c.dx, c.dy);
    Rect now;
    ASSERT_TRUE(WaitUntil(
        [&] { return server->WaitForWindow(kTitle, 0, &now, &windowId, 2, 2) && now == dragged; },
        10000))
        << "the window is at " << PlaceOf(now) << ", not dragged to " << PlaceOf(dragged) << Log();

    Key(windowId, "alt+Return");
    Rect full;
    // A bound on a hang only, as in ExpectFullScreen.
    ASSERT_TRUE(
        server->WaitForWindow("Full Screen", 60000, &full, &fullScreenId, kScreenW, kScreenH))
        << "no window covers a monitor" << Log();
    const Rect monitor{c.monitor * kScreenW, 0, (c.monitor + 1) * kScreenW, kScreenH};
    EXPECT_TRUE(full == monitor) << "full screen covers " << PlaceOf(full) << ", not "
                                 << PlaceOf(monitor);
    ExpectCovered(monitor, 0, "the monitor that shows the window");
    EXPECT_EQ(server->TransientFor(fullScreenId), 0ul)
        << "the full-screen window is a dialog of the main window";

    ExpectEscapeReturns();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitUntil(
        [&] { return server->WaitForWindow(kTitle, 0, &now, &windowId, 2, 2) && now == dragged; },
        10000))
        << "the window came back at " << PlaceOf(now) << ", not where it was dragged, "
        << PlaceOf(dragged) << Log();
}

INSTANTIATE_TEST_SUITE_P(Places, FullScreenAfterADrag,
                         ::testing::Values(DraggedWindow{"OnOneScreen", 1, 60, 50, 0},
                                           DraggedWindow{"OnTheFirstOfTwoMonitors", 2, 60, 50, 0},
                                           DraggedWindow{"OnTheSecondOfTwoMonitors", 2, 1000, 40,
                                                         1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainRoad, StartOptionModeFullOpensInFullScreen) {
    StartServer();
    if (HasFatalFailure()) return;
    {
        std::ofstream option(copy.Dir() + "/bin/Veltrane/dat/option.dat", std::ios::binary);
        option << "MODE\r\nFULL\r\n";
    }
    StartProgram();
    ExpectFullScreen(false);
    if (HasFatalFailure()) return;
    ExpectEscapeReturns();
}

// Full screen, video out and both on large screens and on two screens: the picture covers the
// screen the mode shows it on.
struct ScreenMode {
    const char* name;
    int screens, width, height;
    const char* mode;  // the start option MODE; full screen is asked for by Alt+Enter
};

class DisplayModes : public MainRoad, public ::testing::WithParamInterface<ScreenMode> {};

TEST_P(DisplayModes, CoverTheirScreen) {
    const ScreenMode& m = GetParam();
    StartScreens(m.screens, m.width, m.height);
    if (HasFatalFailure()) return;
    const std::string mode = m.mode;
    if (!mode.empty()) {
        std::ofstream option(copy.Dir() + "/bin/Veltrane/dat/option.dat", std::ios::binary);
        option << "MODE\r\n" << mode << "\r\n";
    }
    StartProgram();
    if (mode.empty()) {
        FindMainWindow();
        if (HasFatalFailure()) return;
        Key(windowId, "alt+Return");
        ExpectFullScreen(false);
        if (HasFatalFailure()) return;
        ExpectEscapeReturns();
        return;
    }
    // Video out and both: the main window stays on the first screen at its size, the picture
    // covers the second one.
    const char* title = mode == "VOUT" ? "Full Screen" : "RenderSurfaceSecond";
    Rect second;
    unsigned long secondId = 0;
    // It comes at the start's end, which took 24 s on two cores beside a busy disk: a bound on a
    // start that never ends, as for full screen.
    ASSERT_TRUE(server->WaitForWindow(title, 60000, &second, &secondId, m.width, m.height, 1))
        << "no window covers the second screen" << Log();
    EXPECT_EQ(second.left, 0);
    EXPECT_EQ(second.top, 0);
    // A window of its own, as full screen's: no dialog of the main window.
    EXPECT_EQ(server->TransientFor(secondId), 0ul) << title << " is a dialog of the main window";
    ExpectCovered({0, 0, m.width, m.height}, 1, "the second screen");
    Rect main;
    ASSERT_TRUE(server->WaitForWindow(kTitle, 15000, &main, &windowId, 2, 2)) << Log();
    EXPECT_EQ(main.Width(), 1124);
    EXPECT_EQ(main.Height(), 768);
    EXPECT_FALSE(server->HasWindow("Full Screen")) << "a window covers the first screen";
    EXPECT_TRUE(program.Running()) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DisplayModes,
    ::testing::Values(ScreenMode{"FullScreenOn3840x2160", 1, 3840, 2160, ""},
                      ScreenMode{"VideoOutOn3840x2160", 2, 3840, 2160, "VOUT"},
                      ScreenMode{"BothOn3840x2160", 2, 3840, 2160, "BOTH"},
                      ScreenMode{"VideoOutOnTwoScreens", 2, kScreenW, kScreenH, "VOUT"},
                      ScreenMode{"BothOnTwoScreens", 2, kScreenW, kScreenH, "BOTH"}),
    [](const auto& info) { return std::string(info.param.name); });

// A chosen resolution is the size the view is drawn at; the window still covers the screen and
// the picture is scaled to it.
TEST_F(MainRoad, ChosenResolutionSizesTheFullScreenView) {
    StartServer();
    if (HasFatalFailure()) return;
    {
        std::ofstream option(copy.Dir() + "/bin/Veltrane/dat/option.dat", std::ios::binary);
        option << "MODE\r\nFULL\r\nRES\r\n800*600\r\n";
    }
    std::vector<std::string> env = Env();
    env.push_back("VTN_TRACE=1");
    ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
    ExpectFullScreen(false);
    if (HasFatalFailure()) return;
    const std::string wanted = "graphics: view 0 back buffer 800x600";
    for (const double end = NowMs() + 5000;
         ReadFile(copy.Dir() + "/log").find(wanted) == std::string::npos && NowMs() < end;)
        SleepMs(100);
    EXPECT_NE(ReadFile(copy.Dir() + "/log").find(wanted), std::string::npos) << Log();
    // Beyond 800 x 600 too: the view is shown scaled to the screen.
    ExpectCovered({800, 600, kScreenW, kScreenH}, 0, "the screen beyond 800 x 600");
    ExpectEscapeReturns();
}

TEST_F(MainRoad, HelpPagesShowUntilTheFirstStartThenTheLivePicture) {
    Picture page;
    StartWithHelpPage(&page);
    if (HasFatalFailure()) return;
    Picture shown;
    double differing = 1.0;
    for (const double end = NowMs() + 10000; differing > 0.05 && NowMs() < end; SleepMs(250)) {
        shown = GrabPreview();
        if (shown.width == page.width && shown.height == page.height)
            differing = DifferingShare(shown, page, 24);
    }
    if (differing > 0.05) WritePpm(shown, copy.Dir() + "/help.ppm");
    EXPECT_LE(differing, 0.05) << "the first help page is not what the picture area shows";

    StartVoice();
    if (HasFatalFailure()) return;
    EXPECT_GE(DifferingShare(GrabPreview(), page, 24), 0.3) << "the help page is still shown";
}

TEST_F(MainRoad, AnUnchangingPictureStaysOnScreenAndIsDrawnAgainWhenUncovered) {
    if (!Available("xmessage")) GTEST_SKIP() << "needs xmessage to cover the window";
    Picture page;
    StartWithHelpPage(&page);
    if (HasFatalFailure()) return;
    MovePointerOff();
    ASSERT_LE(WaitForPreview(page, 10000), 0.05) << "no help page" << Log();
    SleepMs(2000);
    EXPECT_LE(WaitForPreview(page, 0), 0.05) << "the help page went after a while";
    CoverAndUncoverPreview();
    if (HasFatalFailure()) return;
    EXPECT_LE(WaitForPreview(page, 5000), 0.05) << "the help page was not drawn again";

    // Stopped, the picture area keeps its still picture, also once uncovered.
    StartVoice();
    if (HasFatalFailure()) return;
    Press("Voice_StartStop_Btn");
    SleepMs(1500);
    const Picture idle = GrabPreview();
    SleepMs(1000);
    ASSERT_LE(WaitForPreview(idle, 0), 0.05) << "the stopped picture still changes";
    CoverAndUncoverPreview();
    if (HasFatalFailure()) return;
    const double off = WaitForPreview(idle, 5000);
    if (off > 0.05) WritePpm(GrabPreview(), copy.Dir() + "/uncovered.ppm");
    EXPECT_LE(off, 0.05) << "the idle picture was not drawn again after an expose";
}

TEST_F(MainRoad, TheVoiceTextFollowsAQuieterVoiceAfterLouderSoundAtStart) {
    // Start pressed over a tone at half scale; six seconds on, a voice 10 dB quieter at 330 Hz.
    std::string loud, quiet;
    MakeWav("loud.wav", 1, {"synth", "6", "sine", "440", "gain", "-6"}, &loud);
    MakeWav("quiet.wav", 1, {"synth", "24", "sine", "330", "gain", "-16"}, &quiet);
    if (HasFatalFailure()) return;
    wav = copy.Dir() + "/louder_then_quieter.wav";
    ASSERT_EQ(RunTool({"sox", loud, quiet, wav}, {}, 20000), 0) << "sox cannot join the tones";
    StartLive();
    if (HasFatalFailure()) return;
    // The swatch beside the voice lines is the colour of the average pitch they print.
    const Rect swatch = Offset(Rect{17, 27, 36, 46}, preview.left + frameX, preview.top + frameY);
    int pitch = -1, distance = 0;
    for (const double end = NowMs() + 25000; NowMs() < end; SleepMs(250)) {
        pitch = PitchOfColour(MeanColour(server->Grab(swatch)), 55, 1760, &distance);
        if (distance <= 12 && std::abs(pitch - 330) <= 44100 / 2048) break;
    }
    EXPECT_LE(distance, 12) << "the swatch is no pitch's colour";
    EXPECT_NEAR(pitch, 330, 44100.0 / 2048) << "the voice text kept the louder sound's pitch";
}

TEST_F(MainRoad, VoiceInformationIsDrawnAndHTogglesIt) {
    StartLive();
    if (HasFatalFailure()) return;
    const Rect lines = Offset(Rect{42, 6, 320, 52}, preview.left + frameX, preview.top + frameY);
    const Rect swatch = Offset(Rect{17, 27, 36, 46}, preview.left + frameX, preview.top + frameY);
    auto waitText = [&](bool shown) {
        double share = shown ? 0.0 : 1.0;
        for (const double end = NowMs() + 8000; NowMs() < end; SleepMs(250)) {
            share = TextShare(server->Grab(lines));
            if (shown ? share >= 0.02 : share < 0.005) break;
        }
        return share;
    };
    EXPECT_GE(waitText(true), 0.02) << "no voice lines on the picture" << Log();
    int hue = -1;
    for (const double end = NowMs() + 8000; NowMs() < end; SleepMs(250))
        if ((hue = MeanHue(server->Grab(swatch))) >= 0 && HueDistance(hue, ToneHue()) <= 40) break;
    EXPECT_GE(hue, 0) << "the voice swatch is black";
    // The average colour is that of the estimated pitch: within a note of the tone's colour.
    EXPECT_LE(HueDistance(hue, ToneHue()), 40) << "the swatch is not the tone colour, hue " << hue;
    // It is the colour of the average pitch the lines print, and for the 440 Hz tone that pitch
    // lies within a bin (2048 points at 44100 Hz) of 440 Hz, not an octave below or above.
    int distance = 0;
    const uint32_t colour = MeanColour(server->Grab(swatch));
    const int pitch = PitchOfColour(colour, 55, 1760, &distance);
    EXPECT_LE(distance, 12) << "the swatch " << std::hex << colour << " is no pitch's colour";
    EXPECT_NEAR(pitch, 440, 44100.0 / 2048)
        << "the average pitch is off; swatch " << std::hex << colour;

    Key(windowId, "h");
    EXPECT_LT(waitText(false), 0.005) << "H did not hide the voice information";
    Key(windowId, "h");
    EXPECT_GE(waitText(true), 0.02) << "H did not show the voice information again";
}

}  // namespace
