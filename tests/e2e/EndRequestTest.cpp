// The program ended other than by its Exit button, as a desktop ends it: the session's or the
// terminal's signals to a program capturing from the desktop's sound server, to one with a dialog
// or a box open and to one still starting, the window manager's close over a menu, the display
// going away, the power-off time coming in the close, and a second start that arrives while the
// running copy closes. Each ends as the Exit button ends it: the settings written (during the
// start: left as they were), no crash, and a second start's file opened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/GreenPreset.h"
#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

class EndRequest : public RoadFixture {
protected:
    explicit EndRequest(Road road) : RoadFixture(std::move(road)) {}

    std::string ConfigIni() const { return copy.Dir() + "/bin/Veltrane/dat/config.ini"; }

    // config.ini as the copy has it, dated long ago, so that a close that writes it shows.
    void AgeConfigIni() {
        m_configBefore = ReadFile(ConfigIni());
        ASSERT_FALSE(m_configBefore.empty()) << "the copy has no config.ini";
        const timeval longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimes(ConfigIni().c_str(), longAgo), 0);
    }

    // config.ini written by this run, with every setting it had before.
    void ExpectConfigIniWrittenWhole(const std::string& when) {
        struct stat st {};
        ASSERT_EQ(stat(ConfigIni().c_str(), &st), 0) << when;
        EXPECT_GT(st.st_mtime, 1000000000) << when << ": config.ini was not written" << Log();
        const std::string after = ReadFile(ConfigIni());
        EXPECT_TRUE(after.size() >= 2 && after.substr(after.size() - 2) == "\r\n")
            << when << ": config.ini is cut short";
        for (const std::string& name : SettingNames(m_configBefore))
            EXPECT_TRUE(SettingNames(after).count(name)) << when << ": " << name << " is lost";
    }

    // The program started with `env`, its window found and Start pressed: it captures, and its
    // start has ended.
    void StartCapturing(const std::vector<std::string>& env) {
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        FindMainWindow(false, {"Voice_StartStop_Btn"});
        if (HasFatalFailure()) return;
        Press("Voice_StartStop_Btn");
        WaitForTheStartToEnd();
    }

    // The program started, Start pressed and the page over the picture gone (the picture's menu
    // opens there), its start ended.
    void StartShowingThePicture() {
        ASSERT_TRUE(program.Start({copy.Program()}, Env(), copy.Dir() + "/log"));
        FindMainWindow(false, {"Voice_StartStop_Btn"});
        if (HasFatalFailure()) return;
        PressStart();
        if (HasFatalFailure()) return;
        WaitForTheStartToEnd();
    }

    // The window takes clicks while the start still builds what it draws; an end asked then
    // leaves the settings as they were, so a close that must write them waits for the start.
    void WaitForTheStartToEnd() {
        bool running = false;
        for (double end = NowMs() + 30000; !running && NowMs() < end; SleepMs(100))
            running = ReadFile(copy.Dir() + "/log").find("start: message loop entered") !=
                      std::string::npos;
        ASSERT_TRUE(running) << "the start did not end" << Log();
    }

    // A window of that title up and drawn: dark strokes on a light ground, as a dialog or a box.
    void ExpectShown(const std::string& title, const std::string& when) {
        Rect shown;
        ASSERT_TRUE(server->WaitForWindow(title, 10000, &shown, nullptr, 100, 50))
            << when << ": no window \"" << title << "\"" << Log();
        const Ink ink = WaitForDrawnText(shown, 0.25);
        EXPECT_GT(ink.dark, 100) << when << ": " << title << " shows nothing";
        EXPECT_GT(ink.light, ink.total / 4) << when << ": not drawn";
    }

    std::string Dat(const std::string& name) const {
        return copy.Dir() + "/bin/Veltrane/dat/" + name;
    }

    // The program started with `moreEnv`, then closed with its Exit button while directory.dat
    // cannot be written (a folder stands in its place): the close waits on its box.
    void CloseIntoItsBox(const std::vector<std::string>& moreEnv = {}) {
        std::vector<std::string> env = Env();
        env.push_back("VTN_MESSAGE_BOX=");
        env.insert(env.end(), moreEnv.begin(), moreEnv.end());
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        FindMainWindow(false, {"Voice_Exit_Btn"});
        if (HasFatalFailure()) return;
        unlink(Dat("directory.dat").c_str());
        ASSERT_EQ(mkdir(Dat("directory.dat").c_str(), 0700), 0);
        Press("Voice_Exit_Btn");
        if (HasFatalFailure()) return;
        ExpectShown("Error", "the close's box");
    }

    std::string m_configBefore;
};

// ------------------------------------------------------------------------------ end signals

class EndSignal : public EndRequest {
protected:
    EndSignal()
        : EndRequest({.tools = {"Xvfb", "xdotool", "sox", "pactl"},
                      .toneFile = "tone.wav",
                      .toneSeconds = 20}) {}

    // The desktop's sound path: the program's default sound backends on the test's PulseAudio.
    std::vector<std::string> DesktopEnv() const {
        std::vector<std::string> env = Env();
        env.insert(env.end(), {"VTN_SOUND=", "PULSE_SERVER=" + m_pulse});
        return env;
    }

    // Source outputs on the server: streams that record.
    int Recordings() const {
        std::string out;
        if (RunTool({"pactl", "list", "short", "source-outputs"}, {"PULSE_SERVER=" + m_pulse},
                    kToolMs, &out) != 0)
            return -1;
        int lines = 0;
        for (char c : out) lines += c == '\n';
        return lines;
    }

    std::string m_pulse;
};

TEST_F(EndSignal, EachEndSignalClosesAsTheExitButtonDoes) {
    const char* runtime = std::getenv("PULSE_RUNTIME_PATH");
    if (runtime == nullptr) GTEST_SKIP() << "needs the PulseAudio server of tests/with-services.sh";
    m_pulse = "unix:" + std::string(runtime) + "/native";
    // A second signal while the close runs changes nothing.
    const struct Case {
        const char* name;
        std::vector<int> signals;
    } cases[] = {
        {"SIGTERM", {SIGTERM}},
        {"SIGINT", {SIGINT}},
        {"SIGHUP", {SIGHUP}},
        {"SIGTERM, then SIGINT and SIGTERM during the close", {SIGTERM, SIGINT, SIGTERM}},
    };
    for (const Case& c : cases) {
        AgeConfigIni();
        if (HasFatalFailure()) return;
        StartCapturing(DesktopEnv());
        if (HasFatalFailure()) return;
        int recordings = 0;
        for (double end = NowMs() + 5000; recordings < 1 && NowMs() < end; SleepMs(100))
            recordings = Recordings();
        ASSERT_GE(recordings, 1) << c.name << ": the program does not record" << Log();
        SleepMs(500);
        const double signalled = NowMs();
        for (size_t i = 0; i < c.signals.size(); ++i) {
            if (i > 0) SleepMs(30);
            ASSERT_EQ(kill(program.Pid(), c.signals[i]), 0) << c.name;
        }
        // A signal the program does not act on: never ended (still running at 15 s); the
        // close's worst on two cores beside stress-ng --cpu 6 (load 12): 4.0 s, and 2.2 s beside
        // a second test run and stress-ng --hdd 2 --iomix 2 (load 70), its writes on that disk.
        EXPECT_EQ(program.WaitExit(15000), 0) << c.name << ": not ended within 15 s" << Log();
        std::printf("%s: ended %.0f ms after the signal\n", c.name, NowMs() - signalled);
        program.Stop();
        ExpectConfigIniWrittenWhole(c.name);
        const std::string log = ReadFile(copy.Dir() + "/log");
        EXPECT_EQ(log.find("carrying on without sound"), std::string::npos) << c.name << Log();
    }
}

// ------------------------------------------------------------- signals while a window is up

class EndSignalOverAWindow : public EndRequest {
protected:
    EndSignalOverAWindow()
        : EndRequest({.tools = {"Xvfb", "xdotool", "sox", "openbox"},
                      .windowManager = true,
                      .toneFile = "tone.wav",
                      .toneSeconds = 60}) {}

    // Clicks a control of the player panel or of its list, `origin` being where that window is.
    void ClickPlayerControl(const char* key, const Rect& origin) {
        Rect r;
        ASSERT_TRUE(copy.LayoutRect("Player", key, &r)) << key;
        ASSERT_TRUE(server->Click(origin.left + (r.left + r.right) / 2,
                                  origin.top + (r.top + r.bottom) / 2))
            << key;
        MovePointerOff();
    }
    // The player panel's list, opened from its song box.
    void OpenPlayList(Rect* list) {
        Rect panel;
        OpenPlayer(&panel);
        if (HasFatalFailure()) return;
        ClickPlayerControl("PlayList_ComboBtn", panel);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(server->WaitForWindow("PlayListWnd", 5000, list)) << Log();
        SleepMs(800);
    }
};

// SIGTERM while each of the program's modal windows is open, the close's own box among them:
// the window ends (a box as its default answer would end it, a dialog as Cancel would), then the
// program closes as its Exit button closes it. A close run inside a dialog's loop used to destroy
// the dialog's parent under it (a double free), and the close's box held it until killed.
TEST_F(EndSignalOverAWindow, EachModalWindowEndsAndTheProgramClosesAsItsExitButtonDoes) {
    // Made unreadable for the box case: too long to be read at start.
    const std::string tooLong = "/old/music\r\n" + std::string(4000, 'x') + "\r\n";
    const struct Case {
        const char* name;
        const char* title;
        std::function<void()> open;
        const char* unreadable;  // a settings file the start cannot read, so that it says so
    } cases[] = {
        {"the player's Open", "Open",
         [&] {
             Rect panel;
             OpenPlayer(&panel);
             if (!HasFatalFailure()) ClickPlayerControl("OPEN_Btn", panel);
         },
         nullptr},
        {"the list's Load", "Open",
         [&] {
             Rect list;
             OpenPlayList(&list);
             if (!HasFatalFailure()) ClickPlayerControl("OPENLIST_Btn", list);
         },
         nullptr},
        {"the list's Save", "Save As",
         [&] {
             Rect list;
             OpenPlayList(&list);
             if (!HasFatalFailure()) ClickPlayerControl("SAVELIST_Btn", list);
         },
         nullptr},
        {"Save As", "Save As",
         [&] {
             Rect dialog;
             ASSERT_TRUE(OpenSaveAsDialog(&dialog, nullptr)) << "no save dialog" << Log();
         },
         nullptr},
        {"the Environment dialog", "Environment",
         [&] {
             // "Environment Setting", the last item of the frame's menu.
             constexpr int kFrameSpotX = 350, kFrameSpotY = 26;
             ASSERT_TRUE(
                 ChooseFromMenu(frameX + kFrameSpotX, frameY + kFrameSpotY, {"Up", "Return"}))
                 << "no frame menu" << Log();
         },
         nullptr},
        {"a message box", "Settings not read", [] {}, "musicdirectory.ini"},
        {"the close's box", "Error",
         [&] {
             // A settings file that cannot be written: the close says so in a box.
             unlink(Dat("directory.dat").c_str());
             ASSERT_EQ(mkdir(Dat("directory.dat").c_str(), 0700), 0);
             Press("Voice_Exit_Btn");
         },
         nullptr},
    };
    for (const Case& c : cases) {
        const std::string musicFolders = ReadFile(Dat("musicdirectory.ini"));
        if (c.unreadable != nullptr) {
            std::ofstream(Dat(c.unreadable), std::ios::binary | std::ios::trunc) << tooLong;
        }
        AgeConfigIni();
        if (HasFatalFailure()) return;
        std::vector<std::string> env = Env();
        env.push_back("VTN_MESSAGE_BOX=");
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        // The box stands over the window from the start; otherwise Start shows the picture
        // area, where the context menu opens.
        if (c.unreadable != nullptr) {
            ASSERT_TRUE(server->WaitForWindow(kTitle, 30000, &window, &windowId, 2, 2)) << Log();
        } else {
            FindMainWindow(false, {"Voice_StartStop_Btn", "Voice_Exit_Btn"});
            if (HasFatalFailure()) return;
            PressStart();
            if (HasFatalFailure()) return;
            WaitForTheStartToEnd();
            if (HasFatalFailure()) return;
        }
        c.open();
        if (HasFatalFailure()) return;
        ExpectShown(c.title, c.name);
        if (HasFatalFailure()) return;
        const double signalled = NowMs();
        ASSERT_EQ(kill(program.Pid(), SIGTERM), 0) << c.name;
        // Ended 0.1-0.21 s after the signal here at a load of about 20; a close held by its box
        // never ends, and one run inside the player's dialog crashed at once or hung. The close's
        // box told of a file not written, and the status tells it too.
        const int status = std::string(c.title) == "Error" ? kNotSavedStatus : 0;
        EXPECT_EQ(program.WaitExit(10000), status) << c.name << ": no clean end" << Log();
        std::printf("%s: ended %.0f ms after the signal\n", c.name, NowMs() - signalled);
        program.Stop();
        ExpectConfigIniWrittenWhole(c.name);
        rmdir(Dat("directory.dat").c_str());
        std::ofstream(Dat("musicdirectory.ini"), std::ios::binary | std::ios::trunc)
            << musicFolders;
    }
}

// The close posted by the window manager (the user closes the main window from the desktop's
// window list) while the picture's menu is open: the menu ends, then the program closes as its
// Exit button closes it. Run inside the menu's own loop, the close destroyed the menu's owner
// under it and the program crashed. (Under a dialog or a box the toolkit does not pass such a
// close on: those windows hold the main window.)
TEST_F(EndSignalOverAWindow, ACloseFromTheWindowManagerEndsTheOpenMenuFirst) {
    AgeConfigIni();
    if (HasFatalFailure()) return;
    StartShowingThePicture();
    if (HasFatalFailure()) return;
    const Rect picture = Offset(preview, frameX, frameY);
    const int x = (picture.left + picture.right) / 2, y = (picture.top + picture.bottom) / 2;
    Rect menu;
    ASSERT_TRUE(server->RightClick(x, y));
    ASSERT_TRUE(server->WaitForPopupAt(x, y, 10000, &menu, 60, 40)) << "no menu" << Log();
    const double asked = NowMs();
    ASSERT_TRUE(server->AskToClose(windowId));
    // Ended 0.3-1.0 s after the close was asked here at a load of about 30; run inside the
    // menu's loop it crashed at once.
    EXPECT_EQ(program.WaitExit(10000), 0) << "no clean end" << Log();
    std::printf("ended %.0f ms after the close was asked\n", NowMs() - asked);
    ExpectConfigIniWrittenWhole("the close from the window manager");
}

// ---------------------------------------------------------------------------- a lost display

class LostDisplay : public EndRequest {
protected:
    LostDisplay() : EndRequest({.tools = {"Xvfb", "xdotool", "sox"}, .toneFile = "tone.wav"}) {}
};

// The X server dies under the running program, as at a logout: no crash, the settings kept.
TEST_F(LostDisplay, TheProgramEndsWithoutACrashAndWritesItsSettings) {
    AgeConfigIni();
    if (HasFatalFailure()) return;
    // Lost while it runs, not while its start still builds the panels.
    StartCapturing(Env());
    if (HasFatalFailure()) return;
    SleepMs(1500);
    server.reset();
    // 1, the status a program gets whose display went away; -1 would be a signal or a hang.
    EXPECT_EQ(program.WaitExit(10000), 1) << "the program crashed or hung" << Log();
    ExpectConfigIniWrittenWhole("the display lost");
}

// Songs added with the player's Open, then the X server gone (a logout, a crashed desktop): the
// list is written as the Exit button writes it, with the settings. It used to be written only as
// the panel was destroyed, which a lost display never reaches.
TEST_F(LostDisplay, SongsAddedWithThePlayersOpenAreInThePlayListAfterwards) {
    std::string first, second;
    MakeTone("first.wav", 30, 330, "-10", &first);
    MakeTone("second.wav", 30, 550, "-10", &second);
    if (HasFatalFailure()) return;
    const std::string listBefore = ReadFile(Dat("playlist.dat"));
    StartShowingThePicture();
    if (HasFatalFailure()) return;
    Rect panel, open;
    OpenPlayer(&panel);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(copy.LayoutRect("Player", "OPEN_Btn", &open));
    for (const std::string& song : {first, second}) {
        // Apart from the click before by more than a double click's time.
        SleepMs(1000);
        ASSERT_TRUE(server->Click(panel.left + (open.left + open.right) / 2,
                                  panel.top + (open.top + open.bottom) / 2));
        MovePointerOff();
        AnswerDialog("Open", song);
        if (HasFatalFailure()) return;
    }
    // The dialog's song is listed as soon as it closes; its length is still being measured.
    SleepMs(1000);
    server.reset();
    EXPECT_EQ(program.WaitExit(10000), 1) << "the program crashed or hung" << Log();
    const std::string list = ReadFile(Dat("playlist.dat"));
    EXPECT_NE(list.find(first + "\r\n"), std::string::npos) << list << Log();
    EXPECT_NE(list.find(second + "\r\n"), std::string::npos) << list << Log();
    EXPECT_NE(list, listBefore);
}

// The X server dies while the start builds the panels: no crash, and the settings, only half
// taken in, are left as they were. The server is held as the panels' building begins, so that the
// start cannot end before the server has gone.
TEST_F(LostDisplay, DuringTheStartTheProgramEndsWithoutACrashAndLeavesItsSettings) {
    AgeConfigIni();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(program.Start({copy.Program()}, Env(), copy.Dir() + "/log"));
    bool building = false;
    for (double end = NowMs() + 30000; !building && NowMs() < end; SleepMs(10))
        building =
            ReadFile(copy.Dir() + "/log").find("start: mixer and skin items") != std::string::npos;
    ASSERT_TRUE(building) << "the start did not reach its panels" << Log();
    ASSERT_TRUE(server->Hold());
    // Long enough for the start to run into the held server.
    SleepMs(1000);
    ASSERT_EQ(ReadFile(copy.Dir() + "/log").find("start: message loop entered"), std::string::npos)
        << "the start ended without the display" << Log();
    server.reset();
    EXPECT_EQ(program.WaitExit(10000), 1) << "the program crashed or hung" << Log();
    EXPECT_NE(ReadFile(copy.Dir() + "/log").find("lost during the start"), std::string::npos)
        << "the program did not end as one whose display was lost during the start" << Log();
    EXPECT_EQ(ReadFile(ConfigIni()), m_configBefore) << "config.ini changed" << Log();
}

// The X server dies while the close waits on its box (a settings file could not be written):
// the settings the close wrote stay as they are, every key kept. The handler of the lost display
// used to write config.ini again, from the stores the close had already emptied.
TEST_F(LostDisplay, WhileTheClosesBoxIsUpConfigIniKeepsEveryKey) {
    AgeConfigIni();
    if (HasFatalFailure()) return;
    CloseIntoItsBox();
    if (HasFatalFailure()) return;
    server.reset();
    // directory.dat was not written: the status says so.
    EXPECT_EQ(program.WaitExit(10000), kNotSavedStatus) << "the program crashed or hung" << Log();
    ExpectConfigIniWrittenWhole("the display lost under the close's box");
    EXPECT_NE(ReadFile(copy.Dir() + "/log").find("lost during the close"), std::string::npos)
        << Log();
}

// -------------------------------------------------------------- the power-off timer in a close

class PowerOffInClose : public EndRequest {
protected:
    PowerOffInClose() : EndRequest({.tools = {"Xvfb", "xdotool", "sox"}, .toneFile = "tone.wav"}) {}

    // A time zone whose clock reaches 12:00 `seconds` from now, for the program's QUITTIME.
    static std::string ZoneWithNoonIn(int seconds) {
        constexpr long kDay = 24L * 3600;
        const long now = static_cast<long>(std::time(nullptr) % kDay);
        // Local time is UTC less the zone's offset.
        long offset = ((now - (12L * 3600 - seconds)) % kDay + kDay) % kDay;
        if (offset > kDay / 2) offset -= kDay;
        const long magnitude = offset < 0 ? -offset : offset;
        char zone[32];
        std::snprintf(zone, sizeof zone, "TZ=VTN%c%ld:%02ld:%02ld", offset < 0 ? '-' : '+',
                      magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
        return zone;
    }
};

// The power-off time comes while the close waits on its box (a settings file could not be
// written): the power-off is asked for, and the settings the close wrote stay as they are. Its
// save used to write config.ini again, from the stores the close had already emptied.
TEST_F(PowerOffInClose, ThePowerOffSaveWritesNothingOverWhatTheCloseWrote) {
    AgeConfigIni();
    if (HasFatalFailure()) return;
    std::ofstream(Dat("option.dat"), std::ios::binary | std::ios::trunc) << "QUITTIME\r\n12:00\r\n";
    // Started, closed and its box up 1.9 s after the start here at a load of about 17; a run too
    // slow to have the box up 2 s before the power-off time says so instead of passing.
    constexpr int kPowerOffInSeconds = 30;
    const double started = NowMs();
    CloseIntoItsBox({ZoneWithNoonIn(kPowerOffInSeconds)});
    if (HasFatalFailure()) return;
    std::printf("the close's box up %.0f ms after the start\n", NowMs() - started);
    const std::string power = copy.Dir() + "/power";
    ASSERT_EQ(ReadFile(power), "") << "too slow: the power-off came before the close";
    ASSERT_LT(NowMs() - started, (kPowerOffInSeconds - 2) * 1000.0)
        << "too slow: the box came just before the power-off";
    EXPECT_TRUE(
        WaitUntil([&] { return !ReadFile(power).empty(); }, kPowerOffInSeconds * 1000 + 10000))
        << "the power-off time passed without a request" << Log();
    ExpectConfigIniWrittenWhole("the power-off under the close's box");
    ASSERT_TRUE(TakeBox("Error", 5000));
    EXPECT_EQ(program.WaitExit(10000), kNotSavedStatus)
        << "the program did not end as told" << Log();
    EXPECT_EQ(ReadFile(power), "poweroff\n");
    ExpectConfigIniWrittenWhole("the close after the power-off");
    rmdir(Dat("directory.dat").c_str());
}

// ------------------------------------------------------------------ a signal during the start

class EndSignalInTheStart : public EndRequest {
protected:
    EndSignalInTheStart()
        : EndRequest({.tools = {"Xvfb", "xdotool", "sox"}, .toneFile = "tone.wav"}) {}
};

// SIGTERM from the first instant of the start on: the program ends at the start's next step,
// status 0, with the settings files left as they were (they are only partly read in then). It
// used to end by the signal itself (status 143) before its handlers were set, and later in the
// start to run the whole start and a close that wrote the settings.
TEST_F(EndSignalInTheStart, TheProgramEndsAtItsNextStepAndLeavesItsSettings) {
    const struct Case {
        const char* name;
        const char* step;  // the trace line the signal follows
    } cases[] = {
        {"as main begins", "start: main entered"},
        {"as it joins the window system", "start: window system joined"},
        {"while it builds its panels", "start: program frames created"},
    };
    for (const Case& c : cases) {
        AgeConfigIni();
        if (HasFatalFailure()) return;
        const std::string log = copy.Dir() + "/log";
        ASSERT_TRUE(program.Start({copy.Program()}, Env(), log));
        const double started = NowMs();
        bool reached = false;
        while (!reached && NowMs() < started + 30000) {
            reached = ReadFile(log).find(c.step) != std::string::npos;
            if (!reached) SleepMs(1);
        }
        ASSERT_TRUE(reached) << c.name << ": the start did not get there" << Log();
        const double signalled = NowMs();
        ASSERT_EQ(kill(program.Pid(), SIGTERM), 0) << c.name;
        // Ended 20-190 ms after the signal here at a load of about 20 (the rest of one step).
        // The start that ran on to its end and a close took 0.7-1.0 s here, too near for a
        // limit: the settings and the message below tell it; the limit catches a start that
        // does not end. Beside a second test run and eight CPU workers the end once came more
        // than 3 s after the signal.
        EXPECT_EQ(program.WaitExit(15000), 0) << c.name << ": no clean end in time" << Log();
        std::printf("%s: signalled %.0f ms after the start, ended %.0f ms after the signal\n",
                    c.name, signalled - started, NowMs() - signalled);
        program.Stop();
        EXPECT_EQ(ReadFile(ConfigIni()), m_configBefore) << c.name << ": config.ini changed";
        struct stat st {};
        ASSERT_EQ(stat(ConfigIni().c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 1000000000) << c.name << ": config.ini was written";
        EXPECT_NE(ReadFile(log).find("asked to end during the start"), std::string::npos)
            << c.name << Log();
    }
}

// ------------------------------------------------------------------ a second start in a close

class HandOverInClose : public EndRequest {
protected:
    HandOverInClose()
        : EndRequest({.tools = {"Xvfb", "xdotool", "sox", "openbox"},
                      .windowManager = true,
                      .toneFile = "tone.wav"}) {}
};

// A second start waits while the running copy is held in its close by a box; asked to end then
// (the session ends, Ctrl+C in its terminal), it ends at once instead of waiting on the copy. The
// copy, once closed, leaves no socket behind.
TEST_F(HandOverInClose, ASecondStartWaitingOnTheClosingCopyEndsWhenAskedTo) {
    CloseIntoItsBox();
    if (HasFatalFailure()) return;
    Process second;
    const std::string secondLog = copy.Dir() + "/log2";
    ASSERT_TRUE(second.Start({copy.Program()}, Env(), secondLog));
    // Its wait on the copy follows the window system's joining. A signal before its `main` ends
    // it as the signal's default does: beside a busy disk that was more than 1.5 s after its
    // launch.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return ReadFile(secondLog).find("start: window system joined") != std::string::npos;
        },
        30000))
        << "the second start did not begin:\n"
        << ReadFile(secondLog);
    SleepMs(1000);
    ASSERT_TRUE(second.Running()) << "the second start did not wait:\n" << ReadFile(secondLog);
    const double signalled = NowMs();
    ASSERT_EQ(kill(second.Pid(), SIGTERM), 0);
    // Ended within 0.1 s of the signal here at a load of about 17; without the stop it waits on
    // the copy for 20 s.
    EXPECT_EQ(second.WaitExit(10000), 0) << "the second start did not end:\n"
                                         << ReadFile(secondLog);
    std::printf("the second start ended %.0f ms after the signal\n", NowMs() - signalled);
    EXPECT_NE(ReadFile(secondLog).find("asked to end during the start"), std::string::npos)
        << ReadFile(secondLog);
    second.Stop();
    ASSERT_TRUE(TakeBox("Error", 5000));
    EXPECT_EQ(program.WaitExit(20000), kNotSavedStatus) << "the running copy did not end" << Log();
    // The copy's socket went with it.
    for (const auto& entry : std::filesystem::directory_iterator(copy.Dir() + "/runtime"))
        EXPECT_NE(entry.path().extension(), ".sock") << entry.path() << " left behind";
    rmdir(Dat("directory.dat").c_str());
}

// The running copy is held in its close by a box (its settings could not be written, the disk is
// full) when the file manager starts the program again with a preset: once the box is taken and
// the copy has gone, the second start runs as the program itself and opens the preset.
TEST_F(HandOverInClose, TheSecondStartOpensItsFileOnceTheRunningCopyHasGone) {
    const std::string preset = copy.Home() + "/green.PS2";
    ASSERT_TRUE(WriteGreenPreset(preset));
    std::vector<std::string> env = Env();
    env.push_back("VTN_MESSAGE_BOX=");
    ASSERT_TRUE(program.Start(OnAFullDisk(), env, copy.Dir() + "/log"));
    FindMainWindow(false, {"Voice_Exit_Btn"});
    if (HasFatalFailure()) return;
    Press("Voice_Exit_Btn");
    if (HasFatalFailure()) return;
    Rect box;
    ASSERT_TRUE(server->WaitForWindow("Error", 20000, &box, nullptr, 100, 50))
        << "the close showed no box" << Log();

    Process second;
    const std::string secondLog = copy.Dir() + "/log2";
    ASSERT_TRUE(second.Start({copy.Program(), preset}, Env(), secondLog));
    SleepMs(3000);  // time for the giving up that must not come
    EXPECT_TRUE(second.Running()) << "the second start gave up while the running copy closed:\n"
                                  << ReadFile(secondLog);
    ASSERT_TRUE(TakeBox("Error", 5000));
    EXPECT_EQ(program.WaitExit(20000), kNotSavedStatus) << "the running copy did not end" << Log();
    if (!second.Running()) FAIL() << "the second start ended:\n" << ReadFile(secondLog);

    // The second start is the program now: its window, and the preset in its list at close.
    FindMainWindow(false, {"Voice_Exit_Btn"});
    if (HasFatalFailure()) return;
    Press("Voice_Exit_Btn");
    if (HasFatalFailure()) return;
    EXPECT_EQ(second.WaitExit(20000), 0) << ReadFile(secondLog);
    const std::string saved = ReadFile(copy.Dir() + "/bin/Veltrane/dat/userpresetlist.dat");
    EXPECT_NE(saved.find(preset + "\r\n"), std::string::npos) << saved;
    EXPECT_EQ(ReadFile(secondLog).find("already running"), std::string::npos)
        << ReadFile(secondLog);
}

}  // namespace
