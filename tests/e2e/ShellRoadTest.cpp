// The shell's ways in as a user takes them: the context menu of the voice frame by the mouse
// and the keyboard, the Environment dialog from it, and a second start of the program with a
// preset file, which the running program opens and shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/GreenPreset.h"
#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

// A spot of the voice frame's own background, between the title and the help button.
constexpr int kFrameSpotX = 350, kFrameSpotY = 26;

class ShellRoad : public RoadFixture {
protected:
    ShellRoad()
        : RoadFixture(
              {.toneFile = "quiet.wav", .toneSeconds = 20, .toneHz = 440, .toneGain = "-50"}) {}

    void StartProgram() {
        RoadFixture::StartProgram();
        if (HasFatalFailure()) return;
        FindMainWindow(false);
    }

    // Whether `area` changes in at least `share` of its pixels once `open` ran.
    bool Appears(const Rect& area, double share, const std::function<void()>& open) {
        const Picture before = server->Grab(area);
        open();
        double differing = 0;
        for (double end = NowMs() + 5000; differing < share && NowMs() < end;) {
            SleepMs(200);
            differing = DifferingShare(before, server->Grab(area), 16);
        }
        return differing >= share;
    }
    // A menu opened at (x, y) covers the area right and below it.
    bool MenuAppearsAt(int x, int y, const std::function<void()>& open) {
        return Appears({x, y, x + 120, y + 90}, 0.3, open);
    }

    static bool IsHue(const HueSummary& s, int hue) {
        return s.hue >= 0 && HueDistance(s.hue, hue) <= 20 && s.colouredShare > 0.5;
    }
    static bool IsGreen(const HueSummary& s) { return IsHue(s, kGreenHue); }

    void SecondStartShowsThePreset(int busyMs);
};

TEST_F(ShellRoad, FrameMenuOpensByMouseAndKeysAndCarriesTheEnvironmentDialog) {
    StartProgram();
    if (HasFatalFailure()) return;
    ExpectStartEnded();
    if (HasFatalFailure()) return;
    const int x = frameX + kFrameSpotX, y = frameY + kFrameSpotY;
    // The menu covers about 2 % of the main window.
    EXPECT_TRUE(Appears(window, 0.01, [&] { server->Key(windowId, "Menu"); }))
        << "no menu after the menu key" << Log();
    ASSERT_TRUE(server->Keys({"Escape"}));
    ASSERT_TRUE(WaitUntil([&] { return !server->HasMenu(); }, 5000)) << "the menu stayed";

    EXPECT_TRUE(MenuAppearsAt(x, y, [&] { server->RightClick(x, y); }))
        << "no menu after a right click on the frame" << Log();
    ASSERT_TRUE(server->Keys({"Escape"}));
    ASSERT_TRUE(WaitUntil([&] { return !server->HasMenu(); }, 5000)) << "the menu stayed";

    // Shift+F10 puts the menu at the frame's top left; the menu key where the focus is.
    EXPECT_TRUE(
        MenuAppearsAt(frameX + 24, frameY + 24, [&] { server->Key(windowId, "shift+F10"); }))
        << "no menu after Shift+F10" << Log();
    ASSERT_TRUE(server->Keys({"Escape"}));
    ASSERT_TRUE(WaitUntil([&] { return !server->HasMenu(); }, 5000)) << "the menu stayed";

    // "Environment Setting" is the menu's last item.
    ASSERT_TRUE(ChooseFromMenu(x, y, {"Up", "Return"})) << "no menu after a right click" << Log();
    Rect dialog;
    unsigned long dialogId = 0;
    ASSERT_TRUE(server->WaitForWindow("Environment", 10000, &dialog, &dialogId, 300, 200))
        << "no Environment dialog" << Log();
    // A dialog with its controls drawn, not an empty window.
    const Picture shown = server->Grab(dialog);
    int dark = 0;
    for (uint32_t p : shown.pixels)
        if ((p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && ((p >> 16) & 0xFF) < 0x60) ++dark;
    EXPECT_GT(dark, 500) << "the dialog shows no text";
    ASSERT_TRUE(server->Key(dialogId, "Escape"));
    for (double end = NowMs() + 5000; server->HasWindow("Environment") && NowMs() < end;)
        SleepMs(100);
    EXPECT_FALSE(server->HasWindow("Environment"));
    EXPECT_TRUE(program.Running()) << Log();
}

// The file manager's "open with": the program started again with a preset file while it runs.
// `busyMs`: the running copy is stopped that long (as a copy busy with other work), from just
// before the second start.
void ShellRoad::SecondStartShowsThePreset(int busyMs) {
    const std::string preset = copy.Home() + "/green.PS2";
    ASSERT_TRUE(WriteGreenPreset(preset));
    StartProgram();
    if (HasFatalFailure()) return;
    // Until Start the help pages cover the picture area; from then on it shows the live picture
    // of the captured tone.
    ASSERT_TRUE(server->Key(windowId, "space"));
    ExpectStartHandled();
    if (HasFatalFailure()) return;
    ASSERT_FALSE(IsGreen(SummariseHues(GrabPreview()))) << "the first preset is green already";

    if (busyMs > 0) {
        ASSERT_EQ(kill(program.Pid(), SIGSTOP), 0);
    }
    Process second;
    ASSERT_TRUE(second.Start({copy.Program(), preset}, Env(), copy.Dir() + "/log2"));
    if (busyMs > 0) {
        SleepMs(busyMs);
        kill(program.Pid(), SIGCONT);
    }
    EXPECT_EQ(second.WaitExit(30000), 0) << "the second start did not end well"
                                         << "\nits output:\n"
                                         << ReadFile(copy.Dir() + "/log2");
    // With no window of its own it says where its files went.
    EXPECT_NE(ReadFile(copy.Dir() + "/log2")
                  .find("vtn_voice: the program runs already; the files were handed to the "
                        "running copy\n"),
              std::string::npos)
        << ReadFile(copy.Dir() + "/log2");
    // The hand-over, then the drawing: each waited for on its own, as a starved renderer has
    // taken seconds to show the preset once it was opened.
    EXPECT_TRUE(WaitForTrace("step: opened " + preset, 30000))
        << "the preset was not opened" << Log();
    MovePointerOff();
    HueSummary shown;
    for (double end = NowMs() + 20000; NowMs() < end && !IsGreen(shown); SleepMs(250))
        shown = SummariseHues(GrabPreview());
    if (!IsGreen(shown)) WritePpm(server->Grab(window), copy.Dir() + "/second.ppm");
    EXPECT_TRUE(IsGreen(shown)) << "hue " << shown.hue << ", coloured " << shown.colouredShare
                                << Log();
    // A start with no files only brings the running copy forward, and says so.
    Process third;
    ASSERT_TRUE(third.Start({copy.Program()}, Env(), copy.Dir() + "/log3"));
    EXPECT_EQ(third.WaitExit(30000), 0) << ReadFile(copy.Dir() + "/log3");
    EXPECT_NE(ReadFile(copy.Dir() + "/log3")
                  .find("vtn_voice: the program runs already; the running copy was asked to come "
                        "to the front\n"),
              std::string::npos)
        << ReadFile(copy.Dir() + "/log3");
    // It joined the user's preset list, which the close saves.
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
    ClickCentre(OnScreen("Voice_Exit_Btn"));
    if (HasFatalFailure()) return;
    EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    const std::string saved = ReadFile(copy.Dir() + "/bin/Veltrane/dat/userpresetlist.dat");
    EXPECT_NE(saved.find(preset + "\r\n"), std::string::npos) << saved;
}

TEST_F(ShellRoad, ASecondStartWithAPresetFileShowsItInTheRunningProgram) {
    SecondStartShowsThePreset(0);
}

// The second start waits for a running copy that answers late, and says nothing went wrong.
TEST_F(ShellRoad, ASecondStartWaitsForARunningCopyBusyForThreeSeconds) {
    SecondStartShowsThePreset(3000);
}

// The preset files the program's trace says it opened, in order.
std::vector<std::string> OpenedFiles(const std::string& log) {
    std::vector<std::string> opened;
    const std::string mark = "step: opened ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const size_t begin = at + mark.size();
        const size_t end = log.find(" at ", begin);
        if (end == std::string::npos) break;
        opened.push_back(log.substr(begin, end - begin));
    }
    return opened;
}

// A file manager opening four selected presets starts the program once for each, all at the same
// moment. The running copy, busy for a moment, finds them all waiting: it opens each preset once,
// one after another, and each start ends well; the last one opened is the one shown.
TEST_F(ShellRoad, FourSecondStartsAtOnceHaveEachTheirPresetOpened) {
    struct Colour {
        const char* name;
        uint32_t rgb;
        int hue;
    } const colours[] = {{"red", 0xC80000, 0},
                         {"green", 0x00C800, kGreenHue},
                         {"blue", 0x0000C8, kBlueHue},
                         {"magenta", 0xC800C8, 300}};
    std::vector<std::string> paths;
    for (const Colour& c : colours) {
        paths.push_back(copy.Home() + "/" + c.name + ".PS2");
        ASSERT_TRUE(WriteColourPreset(paths.back(), c.rgb));
    }
    std::vector<std::string> env = Env();
    env.push_back("VTN_TRACE=1");
    ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
    FindMainWindow(false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server->Key(windowId, "space"));
    ExpectStartHandled();
    if (HasFatalFailure()) return;

    ASSERT_EQ(kill(program.Pid(), SIGSTOP), 0);
    Process starts[std::size(colours)];
    bool started = true;
    for (size_t i = 0; i < std::size(colours); ++i)
        started = starts[i].Start({copy.Program(), paths[i]}, Env(),
                                  copy.Dir() + "/log-" + colours[i].name) &&
                  started;
    SleepMs(3000);  // the running copy busy for a while, as the four starts arrive
    kill(program.Pid(), SIGCONT);
    ASSERT_TRUE(started);
    for (size_t i = 0; i < std::size(colours); ++i)
        EXPECT_EQ(starts[i].WaitExit(30000), 0)
            << "the start with " << colours[i].name << " did not end well; its output:\n"
            << ReadFile(copy.Dir() + "/log-" + colours[i].name);

    std::vector<std::string> opened = OpenedFiles(ReadFile(copy.Dir() + "/log"));
    ASSERT_FALSE(opened.empty()) << Log();
    const std::string last = opened.back();
    std::sort(opened.begin(), opened.end());
    std::vector<std::string> wanted = paths;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(opened, wanted) << Log();
    int lastHue = -1;
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == last) lastHue = colours[i].hue;
    MovePointerOff();
    HueSummary shown;
    for (double end = NowMs() + 10000; NowMs() < end && !IsHue(shown, lastHue); SleepMs(250))
        shown = SummariseHues(GrabPreview());
    if (!IsHue(shown, lastHue)) WritePpm(server->Grab(window), copy.Dir() + "/four.ppm");
    EXPECT_TRUE(IsHue(shown, lastHue)) << last << " is not shown: hue " << shown.hue
                                       << ", coloured " << shown.colouredShare << Log();
    EXPECT_TRUE(program.Running()) << Log();
}

// Share of the pixels light in every channel.
double LightShare(const Picture& picture) {
    if (picture.pixels.empty()) return 0;
    size_t light = 0;
    for (uint32_t p : picture.pixels)
        if ((p & 0xFF) > 0x90 && ((p >> 8) & 0xFF) > 0x90 && ((p >> 16) & 0xFF) > 0x90) ++light;
    return static_cast<double>(light) / picture.pixels.size();
}

// A preset named at start that the user's list holds already is the one shown, wherever it
// stands in the list. The first Start puts the voice background behind whatever preset is shown,
// so the named one is told from the list's last by its inverted colours, which Start leaves alone.
TEST_F(ShellRoad, APresetNamedAtStartThatTheListHoldsAlreadyIsTheOneShown) {
    const std::string named = copy.Home() + "/inverted.PS2", last = copy.Home() + "/blue.PS2";
    ASSERT_TRUE(WriteColourPreset(named, 0x00C800, true));
    ASSERT_TRUE(WriteColourPreset(last, 0x0000C8));
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
    // A first run takes both into the user's list, the named one first, and keeps it at close.
    RoadFixture::StartProgram({copy.Program(), named, last});
    if (HasFatalFailure()) return;
    FindMainWindow(false);
    if (HasFatalFailure()) return;
    ClickCentre(OnScreen("Voice_Exit_Btn"));
    if (HasFatalFailure()) return;
    ASSERT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    const std::string saved = ReadFile(copy.Dir() + "/bin/Veltrane/dat/userpresetlist.dat");
    ASSERT_LT(saved.find(named + "\r\n"), saved.find(last + "\r\n")) << saved;

    // Started again with the first of them, which is not the list's last item.
    RoadFixture::StartProgram({copy.Program(), named});
    if (HasFatalFailure()) return;
    FindMainWindow(false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server->Key(windowId, "space"));
    MovePointerOff();
    // The dark voice background, inverted, once the fade from the preset shown before is over.
    SleepMs(2500);
    double light = 0;
    for (double end = NowMs() + 10000; NowMs() < end && light < 0.6; SleepMs(250))
        light = LightShare(GrabPreview());
    if (light < 0.6) WritePpm(server->Grab(window), copy.Dir() + "/named.ppm");
    EXPECT_GE(light, 0.6) << "the picture is not inverted: " << light << " of it is light" << Log();
    ClickCentre(OnScreen("Voice_Exit_Btn"));
    if (HasFatalFailure()) return;
    EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
}

}  // namespace

// Started where there is no display at all, as on a server reached over ssh.
class NoDisplayRoad : public RoadFixture {
protected:
    NoDisplayRoad() : RoadFixture({.tools = {}, .startServer = false}) {}
};

TEST_F(NoDisplayRoad, ProgramSaysItNeedsADisplayAndHowToGetOne) {
    // The variables unset, and set but empty.
    const std::vector<std::string> unset{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const std::vector<std::string> empty{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    for (const auto& none : {unset, empty}) {
        std::vector<std::string> env = copy.Env("");
        env.insert(env.end(), none.begin(), none.end());
        std::string output;
        const int status = RunTool({copy.Program()}, env, 20000, &output);
        EXPECT_EQ(status, 3) << none[0] << "\n" << output;
        EXPECT_NE(output.find("needs a graphical display"), std::string::npos) << output;
        EXPECT_NE(output.find("xvfb-run -a"), std::string::npos) << output;
        EXPECT_EQ(output.find("Reinstalling"), std::string::npos) << output;
    }
}

namespace {
// A Unix socket file that nothing listens on, as a compositor that ended leaves it.
bool LeaveStaleSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound =
        fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return bound;
}
}  // namespace

// Started where the display it is given cannot be reached: a stale DISPLAY (an ssh session, a
// display manager restarted), a Wayland compositor that has ended.
TEST_F(NoDisplayRoad, ADisplayThatCannotBeReachedIsToldAsAMissingOne) {
    // The first X display from :77 on that no server holds (it would keep a lock file).
    int number = 77;
    while (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0 ||
           access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0)
        ++number;
    const std::string x = ":" + std::to_string(number);
    const std::string runtime = copy.Dir() + "/runtime";
    ASSERT_TRUE(LeaveStaleSocket(runtime + "/wayland-stale"));
    struct Case {
        std::vector<std::string> env;
        std::string named;  // how the message names the display
    };
    const Case cases[] = {
        {{"DISPLAY=" + x, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, "DISPLAY=" + x},
        {{"DISPLAY", "WAYLAND_DISPLAY=wayland-gone", "QT_QPA_PLATFORM"},
         "WAYLAND_DISPLAY=wayland-gone"},
        {{"DISPLAY", "WAYLAND_DISPLAY=wayland-stale", "QT_QPA_PLATFORM"},
         "WAYLAND_DISPLAY=wayland-stale"},
        // A Wayland session whose DISPLAY is stale: X is what the program asks for.
        {{"DISPLAY=" + x, "WAYLAND_DISPLAY=wayland-stale", "QT_QPA_PLATFORM"}, "DISPLAY=" + x},
        // The platform named by the user.
        {{"DISPLAY=" + x, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"}, "DISPLAY=" + x},
        {{"DISPLAY=" + x, "WAYLAND_DISPLAY=wayland-stale", "QT_QPA_PLATFORM=wayland"},
         "WAYLAND_DISPLAY=wayland-stale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::vector<std::string> env = copy.Env("");
        env.insert(env.end(), c.env.begin(), c.env.end());
        std::string output;
        const int status = RunTool({copy.Program()}, env, 20000, &output);
        EXPECT_EQ(status, 3) << output;
        EXPECT_NE(output.find("cannot show its windows"), std::string::npos) << output;
        EXPECT_NE(output.find("    " + c.named + ": "), std::string::npos) << output;
        EXPECT_NE(output.find("xvfb-run -a -s \"-screen 0 1280x1024x24\" " + copy.Program()),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("Reinstalling"), std::string::npos) << output;
    }
}
