// The program ended other than by its Exit button, as a desktop ends it: the session's or the
// terminal's signals to a program capturing from the desktop's sound server, the display going
// away, and a second start that arrives while the running copy closes. Each ends as the Exit
// button ends it: the settings written, no crash, and a second start's file opened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/GreenPreset.h"
#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

// "section/key" of every setting in an INI text.
std::set<std::string> SettingNames(const std::string& text) {
    std::set<std::string> names;
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[')
            section = line;
        else if (const size_t eq = line.find('='); eq != std::string::npos)
            names.insert(section + "/" + line.substr(0, eq));
        start = end + 1;
    }
    return names;
}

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

    // The program started with `env`, its window found and Start pressed: it captures.
    void StartCapturing(const std::vector<std::string>& env) {
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        FindMainWindow(false, {"Voice_StartStop_Btn"});
        if (HasFatalFailure()) return;
        Press("Voice_StartStop_Btn");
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
        if (RunTool({"pactl", "list", "short", "source-outputs"}, {"PULSE_SERVER=" + m_pulse}, 5000,
                    &out) != 0)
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
        // close's worst on two cores beside stress-ng --cpu 6 (load 12): 4.0 s.
        EXPECT_EQ(program.WaitExit(15000), 0) << c.name << ": not ended within 15 s" << Log();
        std::printf("%s: ended %.0f ms after the signal\n", c.name, NowMs() - signalled);
        program.Stop();
        ExpectConfigIniWrittenWhole(c.name);
        const std::string log = ReadFile(copy.Dir() + "/log");
        EXPECT_EQ(log.find("carrying on without sound"), std::string::npos) << c.name << Log();
    }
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
    StartCapturing(Env());
    if (HasFatalFailure()) return;
    // Lost while it runs, not while its start still builds the panels.
    bool running = false;
    for (double end = NowMs() + 30000; !running && NowMs() < end; SleepMs(100))
        running =
            ReadFile(copy.Dir() + "/log").find("start: message loop entered") != std::string::npos;
    ASSERT_TRUE(running) << "the start did not end" << Log();
    SleepMs(1500);
    server.reset();
    // 1, the status a program gets whose display went away; -1 would be a signal or a hang.
    EXPECT_EQ(program.WaitExit(10000), 1) << "the program crashed or hung" << Log();
    ExpectConfigIniWrittenWhole("the display lost");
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

// ------------------------------------------------------------------ a second start in a close

class HandOverInClose : public EndRequest {
protected:
    HandOverInClose()
        : EndRequest({.tools = {"Xvfb", "xdotool", "sox", "openbox"},
                      .windowManager = true,
                      .toneFile = "tone.wav"}) {}
};

// The running copy is held in its close by a box (its settings could not be written, the disk is
// full) when the file manager starts the program again with a preset: once the box is taken and
// the copy has gone, the second start runs as the program itself and opens the preset.
TEST_F(HandOverInClose, TheSecondStartOpensItsFileOnceTheRunningCopyHasGone) {
    const std::string preset = copy.Home() + "/green.PS2";
    ASSERT_TRUE(WriteGreenPreset(preset));
    std::vector<std::string> env = Env();
    env.push_back("VTN_MESSAGE_BOX=");
    ASSERT_TRUE(program.Start(
        {"bash", "-c", "set -o pipefail; trap '' XFSZ; (ulimit -f 0; exec \"$0\") 2>&1 | cat",
         copy.Program()},
        env, copy.Dir() + "/log"));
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
    SleepMs(3000);
    EXPECT_TRUE(second.Running()) << "the second start gave up while the running copy closed:\n"
                                  << ReadFile(secondLog);
    ASSERT_TRUE(TakeBox("Error", 5000));
    EXPECT_EQ(program.WaitExit(20000), 0) << "the running copy did not end" << Log();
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
