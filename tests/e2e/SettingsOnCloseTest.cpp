// The settings files as an unlucky user meets them: the program is closed with its exit button
// and killed at a random moment of the close, or closed on a disk that takes no more bytes. Each
// settings file must then hold its old or its new content, never an empty or a cut one, a save
// that failed is said once, and what a killed write left goes at the next start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>

#include "tests/LocaleScope.h"
#include "tests/TestPaths.h"
#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

const std::string kWav = std::string(VTN_BIN_DIR) + "/../fixtures/tone440.wav";
const char* const kSettingsFiles[] = {"config.ini", "directory.dat", "musicdirectory.ini",
                                      "option.dat"};

// A file's content, or none when it does not exist.
using Content = std::optional<std::string>;

Content Read(const std::string& path) {
    if (access(path.c_str(), F_OK) != 0) return std::nullopt;
    return ReadFile(path);
}

void Restore(const std::string& path, const Content& content) {
    if (!content) {
        unlink(path.c_str());
        return;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << *content;
}

std::string Describe(const Content& c) {
    return c ? std::to_string(c->size()) + " bytes" : std::string("missing");
}

class SettingsOnClose : public RoadFixture {
protected:
    SettingsOnClose() : RoadFixture({.tools = {"Xvfb", "xdotool"}}) {}

    void SetUp() override {
        RoadFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        wav = kWav;
        ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &exitButton));
        // Folder lists that differ from what a first start would write.
        Put("directory.dat", "/old/presets\r\n/old/shapes\r\n/old/backgrounds\r\n/old/lists\r\n");
        Put("musicdirectory.ini", "/old/music\r\n/old/more music\r\n");
        Put("option.dat", "FPS\r\n30\r\n");
        for (const char* name : kSettingsFiles) before[name] = Read(Dat(name));
    }

    std::string Dat(const std::string& name) const {
        return copy.Dir() + "/bin/Veltrane/dat/" + name;
    }
    void Put(const std::string& name, const Content& content) { Restore(Dat(name), content); }
    // As a write that stopped `seconds` ago left the file.
    void Age(const std::string& name, time_t seconds) const {
        const time_t then = std::time(nullptr) - seconds;
        const timespec times[2] = {{then, 0}, {then, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Dat(name).c_str(), times, 0), 0) << name;
    }

    // Waits for the window and its voice frame; where the exit button is on the screen.
    bool WaitForExitButton(int* x, int* y) {
        if (!server->WaitForWindow(kTitle, 30000, &window, &windowId, 2, 2)) return false;
        MovePointerOff();
        if (!FindVoiceFrame(*server, copy, window, 15000, &frameX, &frameY)) return false;
        *x = frameX + (exitButton.left + exitButton.right) / 2;
        *y = frameY + (exitButton.top + exitButton.bottom) / 2;
        return true;
    }

    // The names in the data folder of the safe writer's temporaries (".NAME.<12 hex>.tmp").
    std::vector<std::string> Temporaries() const {
        static const std::regex pattern(R"(\..+\.[0-9a-f]{12}\.tmp)");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Dat("")))
            if (std::regex_match(entry.path().filename().string(), pattern))
                names.push_back(entry.path().filename().string());
        return names;
    }

    Rect exitButton;
    std::map<std::string, Content> before;
};

}  // namespace

TEST_F(SettingsOnClose, AKillAtAnyMomentOfTheCloseLeavesEachFileOldOrNew) {
    // One clean close gives the new content and how long a close takes.
    StartProgram();
    if (HasFatalFailure()) return;
    int x = 0, y = 0;
    ASSERT_TRUE(WaitForExitButton(&x, &y)) << "the program did not come up" << Log();
    double clicked = NowMs();
    ASSERT_TRUE(server->Click(x, y));
    ASSERT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    const double closeMs = NowMs() - clicked;
    std::map<std::string, Content> after;
    for (const char* name : kSettingsFiles) {
        after[name] = Read(Dat(name));
        EXPECT_TRUE(after[name].has_value()) << name;
    }
    EXPECT_NE(after["config.ini"], before["config.ini"]) << "the close wrote no settings";

    std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<double> moment(0.0, closeMs);
    constexpr int kTries = 12;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        for (const char* name : kSettingsFiles) Put(name, before[name]);
        StartProgram();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitForExitButton(&x, &y)) << "the program did not come up" << Log();
        const double wait = moment(random);
        ASSERT_TRUE(server->Click(x, y));
        SleepMs(static_cast<int>(wait));
        kill(program.Pid(), SIGKILL);
        program.WaitExit(5000);
        for (const char* name : kSettingsFiles) {
            const Content now = Read(Dat(name));
            EXPECT_TRUE(now == before[name] || now == after[name])
                << name << " is neither old nor new after a kill " << wait << " ms into the close ("
                << Describe(now) << ")";
        }
    }
    // What a kill in the middle of a write left goes at a start a while later.
    std::printf("temporary files left by the kills: %zu\n", Temporaries().size());
    for (const std::string& name : Temporaries()) Age(name, 3600);
    StartProgram();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForExitButton(&x, &y)) << "the program did not come up" << Log();
    EXPECT_EQ(Temporaries(), std::vector<std::string>{}) << Log();
    ASSERT_TRUE(server->Click(x, y));
    EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
}

// Temporary files that writes killed in an earlier run left beside the settings go at the next
// start; files that only look like them stay, and so do the temporaries of writes that may still
// be going on: another copy of the program, started from this folder in another session (where
// the single instance does not see it), may be writing them.
TEST_F(SettingsOnClose, AStartRemovesTheTemporariesOfKilledWrites) {
    const std::vector<std::string> leftovers = {".config.ini.0123456789ab.tmp",
                                                ".playlist.dat.fedcba987654.tmp",
                                                ".option.dat.000000000000.tmp"};
    const std::vector<std::string> lookAlikes = {".config.ini.tmp", ".config.ini.0123456789AB.tmp",
                                                 "config.ini.0123456789ab.tmp",
                                                 ".config.ini.0123456789ab.tmp.bak"};
    // Being written now, and written slowly for 45 s: the safe writer's own rule waits 60 s.
    const std::vector<std::string> live = {".directory.dat.00000000000a.tmp",
                                           ".playlist.dat.00000000000b.tmp"};
    for (const std::string& name : leftovers) {
        Put(name, "[Info]\r\nFirst");
        Age(name, 3600);
    }
    for (const std::string& name : lookAlikes) Put(name, "the user's");
    for (const std::string& name : live) Put(name, "being written");
    Age(live[0], 45);
    StartProgram();
    if (HasFatalFailure()) return;
    int x = 0, y = 0;
    ASSERT_TRUE(WaitForExitButton(&x, &y)) << "the program did not come up" << Log();
    std::vector<std::string> left = Temporaries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, live) << Log();
    for (const std::string& name : live) EXPECT_EQ(Read(Dat(name)), Content("being written"));
    for (const std::string& name : lookAlikes)
        EXPECT_EQ(Read(Dat(name)), Content("the user's")) << name;
    ASSERT_TRUE(server->Click(x, y));
    EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
}

TEST_F(SettingsOnClose, AFullDiskKeepsTheOldFilesAndSaysSoOnce) {
    // Every write to a file fails, as on a full disk; the messages still reach the log.
    StartProgram(OnAFullDisk());
    if (HasFatalFailure()) return;
    int x = 0, y = 0;
    ASSERT_TRUE(WaitForExitButton(&x, &y)) << "the program did not come up" << Log();
    ASSERT_TRUE(server->Click(x, y));
    EXPECT_EQ(program.WaitExit(20000), kNotSavedStatus)
        << "the program did not end as told" << Log();
    for (const char* name : kSettingsFiles) EXPECT_EQ(Read(Dat(name)), before[name]) << name;
    const std::string log = ReadFile(copy.Dir() + "/log");
    const std::string said = "[Error] The settings could not be saved";
    const size_t first = log.find(said);
    ASSERT_NE(first, std::string::npos) << Log();
    EXPECT_EQ(log.find(said, first + said.size()), std::string::npos) << "said twice" << Log();
    const std::string message = log.substr(first, log.find('\n', first) - first);
    for (const char* name : kSettingsFiles)
        EXPECT_NE(message.find(name), std::string::npos) << name << " not named: " << message;
}

// Settings files that are there but cannot be read are left byte for byte as they were, and the
// trace says why: files too long for the program to read, then files of mode 000.
TEST_F(SettingsOnClose, FilesThatCouldNotBeReadAreLeftAsTheyWere) {
    const std::string longLine(4000, 'x');
    const struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        bool unreadableMode;
        std::string why;  // as the message gives it
    } cases[] = {
        {"too long to be read",
         {{"directory.dat", "/old/presets\r\n" + longLine + "\r\n"},
          {"musicdirectory.ini", "/old/music\r\n" + longLine + "\r\n"},
          // Line feeds alone, which a close that wrote it would make CR LF.
          {"option.dat", "FPS\n30\nPRESETLIST\n" + std::string(2 << 20, '1') + "\n"}},
         false,
         ""},
        {"mode 000",
         {{"directory.dat", "/old/presets\r\n/old/shapes\r\n/old/backgrounds\r\n/old/lists\r\n"},
          {"musicdirectory.ini", "/old/music\r\n"},
          {"option.dat", "FPS\r\n30\r\n"}},
         true,
         "open: Permission denied"},
    };
    for (const Case& c : cases) {
        for (const auto& [name, bytes] : c.files) {
            Put(name, bytes);
            if (c.unreadableMode) chmod(Dat(name).c_str(), 0);
        }
        std::vector<std::string> env = Env();
        env.push_back("VTN_TRACE=1");
        std::vector<std::string> argv{copy.Program()};
        // Root reads mode 000 all the same; without the rights that override file modes it
        // meets them as any user does.
        if (c.unreadableMode && geteuid() == 0)
            argv.insert(argv.begin(),
                        {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"});
        ASSERT_TRUE(program.Start(argv, env, copy.Dir() + "/log"));
        int x = 0, y = 0;
        ASSERT_TRUE(WaitForExitButton(&x, &y))
            << c.name << ": the program did not come up" << Log();
        ASSERT_TRUE(server->Click(x, y));
        EXPECT_EQ(program.WaitExit(20000), 0)
            << c.name << ": the program did not end cleanly" << Log();
        const std::string log = ReadFile(copy.Dir() + "/log");
        for (const auto& [name, bytes] : c.files) {
            chmod(Dat(name).c_str(), 0600);
            EXPECT_TRUE(Read(Dat(name)) == bytes) << c.name << ": " << name << " changed";
            EXPECT_NE(log.find(name + " not written: it could not be read at start"),
                      std::string::npos)
                << c.name << ": " << name << Log();
        }
        EXPECT_EQ(log.find("[Error]"), std::string::npos) << c.name << Log();
        // Told once at start, each file named with why.
        const std::string said = "[Settings not read] ";
        const size_t first = log.find(said);
        ASSERT_NE(first, std::string::npos) << c.name << Log();
        EXPECT_EQ(log.find(said, first + said.size()), std::string::npos) << "said twice" << Log();
        const size_t end = log.find("[", first + said.size());
        const std::string message = log.substr(first, end - first);
        for (const auto& [name, bytes] : c.files)
            EXPECT_NE(message.find("\n" + name + ": " + c.why), std::string::npos)
                << c.name << ": " << name << " not named: " << message;
    }
}

// The numbers in the settings files read and write the same whatever language the desktop
// speaks: one start and close under a comma-decimal locale leaves every file as under C. The
// transition delay comes once from config.ini and once from option.dat.
TEST_F(SettingsOnClose, EveryFileIsTheSameAfterACloseInEveryLanguage) {
    const struct Variant {
        const char* what;
        std::string options;
        const char* delay;  // what config.ini must hold after the close
    } variants[] = {
        {"config.ini's delay", "FPS\r\n30\r\n", "\r\nTransitionDelay = 1.500000f\r\n"},
        {"option.dat's delay", "FPS\r\n30\r\nTRANSITION\r\n2.500000\r\n",
         "\r\nTransitionDelay = 2.500000f\r\n"},
    };
    std::map<std::string, Content> start = before;
    start["userpresetlist.dat"] = Read(Dat("userpresetlist.dat"));
    ASSERT_NE(start["config.ini"]->find(variants[0].delay), std::string::npos);
    for (const Variant& v : variants) {
        std::map<std::string, std::map<std::string, Content>> after;  // by locale, by file
        for (const std::string& locale : vtn::testsupport::TestLocales()) {
            {
                vtn::testsupport::LocaleScope check(locale);
                ASSERT_TRUE(check.Ok()) << locale << " cannot be set";
            }
            for (const auto& [name, content] : start) Put(name, content);
            Put("option.dat", v.options);
            std::vector<std::string> env = Env();
            // The desktop's language alone decides; a runner's own LC_ALL would override it.
            env.insert(env.end(), {"LC_ALL", "LC_NUMERIC", "LANG=" + locale});
            env.push_back(std::string("LOCPATH=") + VTN_TEST_LOCALE_DIR);
            ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
            int x = 0, y = 0;
            ASSERT_TRUE(WaitForExitButton(&x, &y)) << locale << ": no window" << Log();
            ASSERT_TRUE(server->Click(x, y));
            ASSERT_EQ(program.WaitExit(20000), 0) << locale << ": no clean end" << Log();
            for (const auto& [name, content] : start) after[locale][name] = Read(Dat(name));
        }
        const std::map<std::string, Content>& inC = after["C"];
        ASSERT_TRUE(inC.at("config.ini").has_value());
        EXPECT_NE(inC.at("config.ini")->find(v.delay), std::string::npos) << v.what << ":\n"
                                                                          << *inC.at("config.ini");
        for (const auto& [locale, files] : after)
            for (const auto& [name, content] : files)
                EXPECT_TRUE(content == inC.at(name))
                    << v.what << ": " << name << " under " << locale << " differs from C:\n"
                    << content.value_or("(missing)") << "\nagainst\n"
                    << inC.at(name).value_or("(missing)");
    }
}

// ------------------------------------------------------------ a failed save told at every end

namespace {

// The files a close of a fresh copy writes (the others it leaves as they are, unchanged); with no
// room for a byte, each is told as not saved.
const char* const kClosesFiles[] = {"directory.dat", "userpresetlist.dat", "playlist.dat",
                                    "config.ini"};

class EveryEnd : public RoadFixture {
protected:
    EveryEnd()
        : RoadFixture({.tools = {"Xvfb", "xdotool", "sox", "openbox"},
                       .windowManager = true,
                       .toneFile = "tone.wav",
                       .toneSeconds = 60}) {}

    // The process of that name among the children of `parent` (0 when there is none).
    static pid_t ChildNamed(pid_t parent, const std::string& name) {
        const std::string task = "/proc/" + std::to_string(parent) + "/task/";
        for (const auto& entry : std::filesystem::directory_iterator(task)) {
            std::ifstream children(entry.path() / "children");
            for (pid_t child = 0; children >> child;)
                if (ReadFile("/proc/" + std::to_string(child) + "/comm") == name + "\n")
                    return child;
        }
        return 0;
    }
};

}  // namespace

// The close on a disk that takes no more bytes, with the player open, ended by the Exit button,
// by SIGTERM and by the display going away: each names the files not written on stderr and in
// the close's box where a display is left to show it, and ends with a status that is not 0. A
// close that wrote everything ends with 0 and shows no box. The status used to be 0 after Exit
// and SIGTERM, and nothing but the box told of the files, so that an answer to it (a second
// signal) left no trace.
TEST_F(EveryEnd, AFailedSaveIsToldAndEndsWithItsStatus) {
    enum class End { kExit, kSignal, kDisplayLost };
    const struct Case {
        const char* name;
        End end;
        bool fullDisk;
    } cases[] = {
        {"Exit, room on the disk", End::kExit, false},
        {"SIGTERM, room on the disk", End::kSignal, false},
        {"Exit, the disk full", End::kExit, true},
        {"SIGTERM, the disk full", End::kSignal, true},
        // Last: the X server goes with it.
        {"the display lost, the disk full", End::kDisplayLost, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> argv =
            c.fullDisk ? OnAFullDisk() : std::vector<std::string>{copy.Program()};
        std::vector<std::string> env = Env();
        env.push_back("VTN_MESSAGE_BOX=");
        ASSERT_TRUE(program.Start(argv, env, copy.Dir() + "/log"));
        FindMainWindow(false, {"Voice_StartStop_Btn", "Voice_Exit_Btn"});
        if (HasFatalFailure()) return;
        PressStart();
        if (HasFatalFailure()) return;
        Rect panel;
        OpenPlayer(&panel);
        if (HasFatalFailure()) return;
        const pid_t pid = c.fullDisk ? ChildNamed(program.Pid(), "vtn_voice") : program.Pid();
        ASSERT_GT(pid, 0) << "the program's process is not found";
        switch (c.end) {
            case End::kExit:
                Press("Voice_Exit_Btn");
                break;
            case End::kSignal:
                ASSERT_EQ(kill(pid, SIGTERM), 0);
                break;
            case End::kDisplayLost:
                server.reset();
                break;
        }
        if (HasFatalFailure()) return;
        if (c.fullDisk && c.end != End::kDisplayLost) {
            EXPECT_TRUE(TakeBox("Error", 10000)) << "no box named the files" << Log();
        }
        // Unanswered, a box would hold the close: the one that wrote everything ends without.
        const int status = program.WaitExit(20000);
        const std::string log = ReadFile(copy.Dir() + "/log");
        const size_t told = log.find("vtn_voice: The settings could not be saved to ");
        if (!c.fullDisk) {
            EXPECT_EQ(status, 0) << Log();
            EXPECT_EQ(told, std::string::npos) << Log();
            continue;
        }
        EXPECT_EQ(status, kNotSavedStatus)
            << "the status does not say that files were not saved" << Log();
        if (told == std::string::npos) {
            ADD_FAILURE() << "nothing said on stderr" << Log();
            continue;
        }
        const std::string line = log.substr(told, log.find('\n', told) - told);
        for (const char* name : kClosesFiles)
            EXPECT_NE(line.find(name), std::string::npos) << name << " not named: " << line;
    }
}
