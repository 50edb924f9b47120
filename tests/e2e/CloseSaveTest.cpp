// The close's save as a user meets it when something else happens meanwhile: the display goes
// away (a logout) at any moment of it, with a long list or on a busy disk; the session's signal
// comes while the timed power-off saves; a disc goes into the drive; a song's file sits on a mount
// that hangs. Each file the close writes is then written whole, or named (stderr, the close's
// box where the display is left) with status 4, and the close ends.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/cdrip/tests/CdImage.h"
#include "tests/TestPaths.h"
#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

// The rows of the long list a user may keep: the most a spreadsheet's column takes.
constexpr long kLongRows = 1048575;

// The paths a play list file names, in order.
std::vector<std::string> ListedPaths(const std::string& text) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() != '#') paths.push_back(std::move(line));
        start = end + 1;
    }
    return paths;
}

class CloseSave : public RoadFixture {
protected:
    CloseSave() : CloseSave({.tools = {"Xvfb", "xdotool", "sox"}, .toneFile = "tone.wav"}) {}
    explicit CloseSave(Road road) : RoadFixture(std::move(road)) {}

    void TearDown() override {
        if (m_stress.Pid() > 0) m_stress.Stop();
        RoadFixture::TearDown();
    }

    std::string Dat(const std::string& name) const {
        return copy.Dir() + "/bin/Veltrane/dat/" + name;
    }

    // playlist.dat of `rows` songs with their lengths (never looked for at the start); the paths
    // it names.
    std::vector<std::string> WriteSavedList(long rows) {
        std::vector<std::string> paths;
        paths.reserve(static_cast<size_t>(rows));
        std::string text = "#EXTM3U\r\n";
        text.reserve(static_cast<size_t>(rows) * 32);
        for (long i = 0; i < rows; ++i) {
            paths.push_back("/m/" + std::to_string(i) + ".wav");
            text += "#EXTINF:30,r\r\n" + paths.back() + "\r\n";
        }
        std::ofstream(Dat("playlist.dat"), std::ios::binary | std::ios::trunc) << text;
        return paths;
    }

    // The program started with `moreEnv`, Start pressed and its start ended, the player open
    // (`beforePlayer` called just before it opens).
    void StartWithThePlayer(const std::vector<std::string>& moreEnv = {},
                            const std::function<void()>& beforePlayer = {}) {
        m_configBefore = ReadFile(Dat("config.ini"));
        ASSERT_NE(m_configBefore.find("FirstStart = 1"), std::string::npos)
            << "the copy's config.ini is not as shipped";
        std::vector<std::string> env = Env();
        env.insert(env.end(), moreEnv.begin(), moreEnv.end());
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
        FindMainWindow(false, {"Voice_StartStop_Btn", "Voice_Exit_Btn"});
        if (HasFatalFailure()) return;
        PressStart();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitForTrace("start: message loop entered", 30000)) << Log();
        if (beforePlayer) beforePlayer();
        if (HasFatalFailure()) return;
        OpenPlayer(&m_panel);
    }

    // Songs added one by one with the player's Open; their paths.
    std::vector<std::string> OpenSongs(int count) {
        std::vector<std::string> songs;
        Rect open;
        EXPECT_TRUE(copy.LayoutRect("Player", "OPEN_Btn", &open));
        for (int i = 0; i < count; ++i) {
            std::string song;
            MakeTone("song" + std::to_string(i) + ".wav", 5, 330 + 110 * i, "-10", &song);
            if (HasFatalFailure()) return songs;
            // Apart from the click before by more than a double click's time.
            SleepMs(1000);
            EXPECT_TRUE(server->Click(m_panel.left + (open.left + open.right) / 2,
                                      m_panel.top + (open.top + open.bottom) / 2));
            MovePointerOff();
            AnswerDialog("Open", song);
            if (HasFatalFailure()) return songs;
            songs.push_back(song);
        }
        return songs;
    }

    // The safe writer's temporary for playlist.dat (".playlist.dat.<12 hex>.tmp") is there.
    bool ListBeingWritten() const {
        for (const auto& entry : std::filesystem::directory_iterator(Dat(""))) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".playlist.dat.", 0) == 0 && name.size() > 4 &&
                name.compare(name.size() - 4, 4, ".tmp") == 0)
                return true;
        }
        return false;
    }
    // Waits for it, looking every half millisecond, or for the program's end (a short list's
    // write can come and go between two looks).
    bool WaitForListWrite(int timeoutMs) {
        for (const double end = NowMs() + timeoutMs; NowMs() < end;) {
            if (ListBeingWritten()) return true;
            if (!program.Running()) return false;
            usleep(500);
        }
        return false;
    }

    // What the end left: status 1 (0 when the close ended first) with config.ini (FirstStart
    // now 0, every key kept) and playlist.dat (`listed`) written, or status 4 with the files not
    // written named on stderr, each as it was.
    void ExpectWrittenOrNamed(int status, const std::vector<std::string>& listed,
                              const std::string& listBefore, const std::string& when) {
        const std::string log = ReadFile(copy.Dir() + "/log");
        const size_t told = log.find("vtn_voice: The settings could not be saved to ");
        const std::string line = told == std::string::npos
                                     ? std::string()
                                     : log.substr(told, log.find('\n', told) - told);
        const std::string config = ReadFile(Dat("config.ini"));
        const std::string list = ReadFile(Dat("playlist.dat"));
        if (status == kNotSavedStatus) {
            ASSERT_FALSE(line.empty()) << when << ": status 4, nothing named" << Log();
            if (line.find("config.ini") != std::string::npos)
                EXPECT_EQ(config, m_configBefore) << when;
            if (line.find("playlist.dat") != std::string::npos)
                EXPECT_TRUE(list == listBefore) << when << ": playlist.dat named, yet changed";
            else
                EXPECT_TRUE(ListedPaths(list) == listed) << when << ": playlist.dat not whole";
            return;
        }
        // 0: the close was over before the display went.
        EXPECT_TRUE(status == 1 || status == 0)
            << when << ": neither written nor named (status " << status << ")" << Log();
        EXPECT_TRUE(line.empty()) << when << ": " << line;
        EXPECT_NE(config.find("FirstStart = 0"), std::string::npos)
            << when << ": config.ini was not written" << Log();
        for (const std::string& name : SettingNames(m_configBefore))
            EXPECT_TRUE(SettingNames(config).count(name)) << when << ": " << name << " is lost";
        const std::vector<std::string> paths = ListedPaths(list);
        EXPECT_EQ(paths.size(), listed.size()) << when << ": playlist.dat is not the whole list";
        EXPECT_TRUE(paths == listed) << when << ": playlist.dat is not the new list" << Log();
    }

    // The display lost at three moments of the close of `rows` saved rows with three songs
    // opened: 0.1 s after it was asked, as the list's temporary file appears, 50 ms after that.
    void LoseTheDisplayInTheClose(long rows, const std::vector<std::string>& stress) {
        const struct Moment {
            const char* name;
            bool atTheWrite;
            int afterMs;
        } moments[] = {
            {"0.1 s after the close was asked", false, 100},
            {"as the list's temporary file appears", true, 0},
            {"50 ms after the list's temporary file appeared", true, 50},
        };
        std::vector<std::string> listed = WriteSavedList(rows);
        const std::string listBefore = ReadFile(Dat("playlist.dat"));
        const std::string configShipped = ReadFile(Dat("config.ini"));
        for (const Moment& m : moments) {
            SCOPED_TRACE(m.name);
            std::ofstream(Dat("playlist.dat"), std::ios::binary | std::ios::trunc) << listBefore;
            std::ofstream(Dat("config.ini"), std::ios::binary | std::ios::trunc) << configShipped;
            if (!server) StartServer();
            if (HasFatalFailure()) return;
            StartWithThePlayer();
            if (HasFatalFailure()) return;
            const std::vector<std::string> songs = OpenSongs(3);
            if (HasFatalFailure()) return;
            std::vector<std::string> expected = listed;
            expected.insert(expected.end(), songs.begin(), songs.end());
            if (!stress.empty()) {
                ASSERT_TRUE(m_stress.Start(stress, {}, copy.Dir() + "/stress.log"));
                SleepMs(2000);
            }
            ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
            const double asked = NowMs();
            if (m.atTheWrite) {
                ASSERT_TRUE(WaitForListWrite(30000) || !program.Running())
                    << "the list was not written" << Log();
            }
            SleepMs(m.afterMs);
            const double lost = NowMs();
            server.reset();
            const int status = program.WaitExit(60000);
            std::printf("%s: the display lost %.0f ms after the close was asked; status %d\n",
                        m.name, lost - asked, status);
            if (m_stress.Pid() > 0) m_stress.Stop();
            program.Stop();
            ExpectWrittenOrNamed(status, expected, listBefore, m.name);
        }
    }

    Rect m_panel;
    std::string m_configBefore;
    Process m_stress;
};

}  // namespace

// A list of 1,048,575 rows and three songs opened with the player's Open, then the close asked
// (the session's signal) and the X server killed during it. The lost display's end ran inside
// the close and ended the process at once: config.ini not written, the list's writer dropped
// (playlist.dat the old list), status 1, and nothing named.
TEST_F(CloseSave, TheDisplayLostInTheCloseOfALongListLosesNothing) {
    LoseTheDisplayInTheClose(kLongRows, {});
}

class CloseSaveOnABusyDisk : public CloseSave {
protected:
    CloseSaveOnABusyDisk()
        : CloseSave({.tools = {"Xvfb", "xdotool", "sox", "stress-ng"},
                     .toneFile = "tone.wav",
                     .onDisk = true}) {}
};

// The same with a short list on a disk that other programs keep busy, as at a logout: the
// fsyncs of the close's writes are window enough.
TEST_F(CloseSaveOnABusyDisk, TheDisplayLostInTheCloseOfAShortListLosesNothing) {
    LoseTheDisplayInTheClose(5, {"stress-ng", "--hdd", "2", "--hdd-bytes", "64m", "--temp-path",
                                 copy.Dir(), "--timeout", "120s"});
}

// ------------------------------------------------------------------ the power-off's save

namespace {

// A time zone whose clock reaches 12:00 `seconds` from now, for the program's QUITTIME.
std::string ZoneWithNoonIn(int seconds) {
    constexpr long kDay = 24L * 3600;
    const long now = static_cast<long>(std::time(nullptr) % kDay);
    long offset = ((now - (12L * 3600 - seconds)) % kDay + kDay) % kDay;
    if (offset > kDay / 2) offset -= kDay;
    const long magnitude = offset < 0 ? -offset : offset;
    char zone[32];
    std::snprintf(zone, sizeof zone, "TZ=VTN%c%ld:%02ld:%02ld", offset < 0 ? '-' : '+',
                  magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
    return zone;
}

}  // namespace

// The session's signal while the timed power-off saves a long list: the close runs once, after
// that save, and every file is whole. It ran inside the save, which then wrote config.ini again
// from the stores the close had emptied.
TEST_F(CloseSave, ASignalDuringThePowerOffsSaveClosesOnceAfterIt) {
    const std::vector<std::string> listed = WriteSavedList(kLongRows);
    std::ofstream(Dat("option.dat"), std::ios::binary | std::ios::trunc) << "QUITTIME\r\n12:00\r\n";
    // A run too slow to have the player up 3 s before the power-off says so instead of passing.
    constexpr int kPowerOffInSeconds = 30;
    const double started = NowMs();
    StartWithThePlayer({ZoneWithNoonIn(kPowerOffInSeconds)});
    if (HasFatalFailure()) return;
    ASSERT_LT(NowMs() - started, (kPowerOffInSeconds - 3) * 1000.0)
        << "too slow: the player came just before the power-off";
    const std::string power = copy.Dir() + "/power";
    ASSERT_EQ(ReadFile(power), "") << "too slow: the power-off came before the player";
    ASSERT_TRUE(WaitForListWrite(kPowerOffInSeconds * 1000 + 20000))
        << "the power-off's save wrote no list" << Log();
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    EXPECT_EQ(program.WaitExit(30000), 0) << "the close did not end as one that saved" << Log();
    EXPECT_EQ(ReadFile(power), "poweroff\n") << Log();
    const std::string config = ReadFile(Dat("config.ini"));
    EXPECT_NE(config.find("FirstStart = 0"), std::string::npos) << config;
    for (const std::string& name : SettingNames(m_configBefore))
        EXPECT_TRUE(SettingNames(config).count(name)) << name << " is lost" << Log();
    const std::vector<std::string> paths = ListedPaths(ReadFile(Dat("playlist.dat")));
    EXPECT_EQ(paths.size(), listed.size());
    EXPECT_TRUE(paths == listed) << "playlist.dat is not the list";
}

// ------------------------------------------------------------------ a disc in the close

// A disc goes into the drive (the CD stand-in: a disc image where the drive is named) as the
// close of a long list begins: the list saved is the user's whole list, and the disc does not
// take the list's place in the close. It used to, while the close copied the list (playlist.dat
// then kept the rows copied so far) or wrote it, and its first track could start.
TEST_F(CloseSave, ADiscDuringTheCloseChangesNothing) {
    const std::vector<std::string> listed = WriteSavedList(kLongRows);
    const std::string drive = copy.Dir() + "/drive";
    StartWithThePlayer({"VTN_CDROM=" + drive + "/disc.cue"});
    if (HasFatalFailure()) return;
    // Two tracks of 5 s, made beside the drive and put into it at once.
    const std::string staged = copy.Dir() + "/staged";
    ASSERT_TRUE(std::filesystem::create_directory(staged));
    vtn::cdrip::fixtures::WriteCdImage(staged, {375, 375});
    const size_t logBefore = ReadFile(copy.Dir() + "/log").size();
    ASSERT_EQ(std::rename(staged.c_str(), drive.c_str()), 0);
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    EXPECT_EQ(program.WaitExit(60000), 0) << Log();
    // The disc's tracks take the list's place after the player stops. The drive is looked at
    // every 0.5 s; the close's save of this list lasted 1.7 s and more before its write began.
    const std::string closing = ReadFile(copy.Dir() + "/log").substr(logBefore);
    EXPECT_EQ(closing.find("player: stopped"), std::string::npos)
        << "the disc was taken in the close" << Log();
    const std::vector<std::string> paths = ListedPaths(ReadFile(Dat("playlist.dat")));
    EXPECT_EQ(paths.size(), listed.size()) << "playlist.dat is not the whole list";
    EXPECT_TRUE(paths == listed) << "playlist.dat is not the user's list";
}

// ------------------------------------------------------------------ a look that hangs

class CloseSaveWithAHungMount : public CloseSave {
protected:
    CloseSaveWithAHungMount()
        : CloseSave({.tools = {"Xvfb", "xdotool", "sox", "openbox"},
                     .windowManager = true,
                     .toneFile = "tone.wav"}) {}
};

// A play list whose songs sit on a mount that hangs (every look at a file there waits for good)
// opened with the player's Open, then Exit: within 10 s the close's box names playlist.dat,
// which keeps what it held, and the program ends with status 4 though the look still hangs. The
// close used to wait on the look for good, and only SIGKILL ended it.
TEST_F(CloseSaveWithAHungMount, AHangingLookEndsTheCloseWithinTenSecondsAndIsNamed) {
    const std::string hung = copy.Dir() + "/hung/";
    const std::string list = copy.Dir() + "/hung.m3u";
    std::ofstream(list, std::ios::binary) << "#EXTM3U\r\n#EXTINF:30,h\r\n" + hung + "song.wav\r\n";
    WriteSavedList(3);
    const std::string listBefore = ReadFile(Dat("playlist.dat"));
    StartWithThePlayer({"LD_PRELOAD=" + std::string(VTN_HUNG_FOLDER_LIBRARY),
                        "VTN_TEST_HUNG_FOLDER=" + hung, "ASAN_OPTIONS=verify_asan_link_order=0",
                        "VTN_MESSAGE_BOX="});
    if (HasFatalFailure()) return;
    Rect open;
    ASSERT_TRUE(copy.LayoutRect("Player", "OPEN_Btn", &open));
    ClickCentre(Offset(open, m_panel.left, m_panel.top), "Open");
    MovePointerOff();
    AnswerDialog("Open", list);
    if (HasFatalFailure()) return;
    // The list's read has reached the look that hangs.
    SleepMs(1000);
    ASSERT_TRUE(program.Running()) << Log();
    const double asked = NowMs();
    Press("Voice_Exit_Btn");
    if (HasFatalFailure()) return;
    // The close gives the reads 6 s: its box came 6.3 s after Exit at a load of 12, 6.4-6.6 s on
    // two cores beside a second run; before, it never came (the close waited on the look).
    Rect box;
    const bool boxed = server->WaitForWindow("Error", 10000, &box, nullptr, 100, 50);
    const double boxMs = NowMs() - asked;
    std::printf("the close's box came %.0f ms after Exit\n", boxMs);
    ASSERT_TRUE(boxed) << "no box within 10 s of Exit" << Log();
    const std::string log = ReadFile(copy.Dir() + "/log");
    const size_t told = log.find("vtn_voice: The settings could not be saved to ");
    ASSERT_NE(told, std::string::npos) << "nothing said on stderr" << Log();
    EXPECT_NE(log.substr(told, log.find('\n', told) - told).find("playlist.dat"), std::string::npos)
        << Log();
    ASSERT_TRUE(TakeBox("Error", 5000));
    EXPECT_EQ(program.WaitExit(5000), kNotSavedStatus) << "the hanging look held the end" << Log();
    EXPECT_EQ(ReadFile(Dat("playlist.dat")), listBefore);
    EXPECT_NE(ReadFile(Dat("config.ini")).find("FirstStart = 0"), std::string::npos);
}

// ------------------------------------------------------------------ a slow read on busy cores

namespace {

// The last processor this test may run on: the program and the busy loops share it.
int SharedCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    int last = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) last = cpu;
    return last;
}

}  // namespace

class CloseSaveOnBusyCores : public CloseSave {
protected:
    CloseSaveOnBusyCores()
        : CloseSave({.tools = {"Xvfb", "xdotool", "sox", "stress-ng", "taskset"},
                     .toneFile = "tone.wav"}) {}
};

// The saved list of 1,048,575 rows is read while the program's core is shared with busy loops
// (the player opened once the program and its threads are held to that core), three songs are
// opened with the player's Open meanwhile, then Exit: the close waits for the read while it
// advances and writes the whole list with the three songs after it, status 0. It gave the read 6 s
// from the close's start, counting the copy of the rows, and then left playlist.dat as it was
// (status 4, the songs lost) though the read was only slow.
TEST_F(CloseSaveOnBusyCores, ASlowReadOfTheSavedListIsWaitedForAndTheSongsOpenedAreKept) {
    std::vector<std::string> expected = WriteSavedList(kLongRows);
    const std::string core = std::to_string(SharedCore());
    // Four loops beside the program on its core: the three songs were opened in 4.9-7.0 s with the
    // read still under way, and the close, waiting for the rest of it, ended 14.2-15.5 s after
    // Exit (it used to end with status 4 after 7.8-8.1 s).
    StartWithThePlayer({}, [&] {
        Process pin;
        ASSERT_TRUE(pin.Start({"taskset", "-a", "-p", "-c", core, std::to_string(program.Pid())},
                              {}, copy.Dir() + "/taskset.log"));
        ASSERT_EQ(pin.WaitExit(10000), 0) << ReadFile(copy.Dir() + "/taskset.log");
        ASSERT_TRUE(
            m_stress.Start({"stress-ng", "--cpu", "4", "--taskset", core, "--timeout", "300s"}, {},
                           copy.Dir() + "/stress.log"));
    });
    if (HasFatalFailure()) return;
    const double opened = NowMs();
    const std::vector<std::string> songs = OpenSongs(3);
    if (HasFatalFailure()) return;
    expected.insert(expected.end(), songs.begin(), songs.end());
    std::printf("three songs opened in %.0f ms\n", NowMs() - opened);
    ASSERT_EQ(ReadFile(copy.Dir() + "/log").find("the saved list's read ended"), std::string::npos)
        << "the read ended before Exit: the loops did not slow it enough to tell" << Log();
    const double asked = NowMs();
    Press("Voice_Exit_Btn");
    if (HasFatalFailure()) return;
    const int status = program.WaitExit(240000);
    std::printf("the close ended %.0f ms after Exit, status %d\n", NowMs() - asked, status);
    m_stress.Stop();
    EXPECT_EQ(status, 0) << "a slow read was given up" << Log();
    const std::vector<std::string> paths = ListedPaths(ReadFile(Dat("playlist.dat")));
    EXPECT_EQ(paths.size(), expected.size()) << "playlist.dat is not the whole list";
    EXPECT_TRUE(paths == expected) << "playlist.dat is not the user's list";
}
