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
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cdrip/tests/CdImage.h"
#include "tests/ProgramFolder.h"
#include "tests/TestPaths.h"
#include "tests/e2e/GreenPreset.h"
#include "tests/e2e/RoadFixture.h"
#include "tests/e2e/WindowPing.h"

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
    // When the program traced `step` ("step: <step> at <ms> ms", on the clock NowMs reads), its
    // `nth` time from `from` in its log on; -1 when it has not.
    double StepMs(const std::string& step, size_t from = 0, int nth = 1) const {
        const std::string log = ReadFile(copy.Dir() + "/log");
        const std::string text = "step: " + step + " at ";
        size_t at = from;
        for (int i = 0; i < nth; ++i) {
            at = log.find(text, i == 0 ? at : at + text.size());
            if (at == std::string::npos) return -1;
        }
        return std::atof(log.c_str() + at + text.size());
    }
    // Whether `ms` fell inside the settings save whose start is the first traced from `from` on:
    // after it began, and before it ended (or it never ended: the process went first).
    ::testing::AssertionResult InsideTheSave(double ms, size_t from) const {
        const double began = StepMs("settings save began", from);
        const double ended = StepMs("settings save ended", from);
        if (began >= 0 && began < ms && (ended < 0 || ended > ms))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the moment (" << ms << " ms) was not inside the save (began " << began
               << " ms, ended " << ended << " ms)";
    }

    // The line naming the files an end could not write, empty while none was said.
    std::string UnsavedLine() const {
        const std::string log = ReadFile(copy.Dir() + "/log");
        const size_t told = log.find("vtn_voice: The settings could not be saved to ");
        return told == std::string::npos ? std::string()
                                         : log.substr(told, log.find('\n', told) - told);
    }

    void ExpectWrittenOrNamed(int status, const std::vector<std::string>& listed,
                              const std::string& listBefore, const std::string& when) {
        const std::string line = UnsavedLine();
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

    // The file whose presence the preloaded library's folder answers at once by.
    std::string Switch() const { return copy.Dir() + "/folder-answers"; }
    // The program's environment for a data folder that answers at once while the switch file is
    // there (made here), and once it is gone after delayMs a call, or never when delayMs < 0.
    std::vector<std::string> DataFolderOnASwitch(int delayMs) const {
        std::ofstream(Switch()) << "on";
        std::vector<std::string> env = {
            "LD_PRELOAD=" + std::string(VTN_HUNG_FOLDER_LIBRARY), "VTN_TEST_HUNG_FOLDER=" + Dat(""),
            "VTN_TEST_HUNG_SWITCH=" + Switch(), "ASAN_OPTIONS=verify_asan_link_order=0",
            "VTN_MESSAGE_BOX="};
        if (delayMs >= 0) env.push_back("VTN_TEST_FOLDER_DELAY_MS=" + std::to_string(delayMs));
        return env;
    }

    // The display lost at three moments of the close of `rows` saved rows with three songs
    // opened: 0.1 s after it was asked, as the list's temporary file appears, 50 ms after that;
    // each must fall inside the close's save. With `slowCallMs` the data folder answers that
    // late from just before the close on.
    void LoseTheDisplayInTheClose(long rows, const std::vector<std::string>& stress,
                                  std::optional<int> slowCallMs = std::nullopt) {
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
            StartWithThePlayer(slowCallMs ? DataFolderOnASwitch(*slowCallMs)
                                          : std::vector<std::string>{});
            if (HasFatalFailure()) return;
            const std::vector<std::string> songs = OpenSongs(3);
            if (HasFatalFailure()) return;
            std::vector<std::string> expected = listed;
            expected.insert(expected.end(), songs.begin(), songs.end());
            if (!stress.empty()) {
                ASSERT_TRUE(m_stress.Start(stress, {}, copy.Dir() + "/stress.log"));
                SleepMs(2000);
            }
            const size_t logBefore = ReadFile(copy.Dir() + "/log").size();
            if (slowCallMs) {
                ASSERT_TRUE(std::filesystem::remove(Switch()));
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
            EXPECT_TRUE(InsideTheSave(lost, logBefore)) << Log();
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

// The same with a short list on a disk that other programs keep busy, as at a logout, its
// data folder answering 50 ms a call: the close's writes, side by side, took 80 ms on the busy
// disk alone, a window the moments could miss.
TEST_F(CloseSaveOnABusyDisk, TheDisplayLostInTheCloseOfAShortListLosesNothing) {
    LoseTheDisplayInTheClose(5,
                             {"stress-ng", "--hdd", "2", "--hdd-bytes", "64m", "--temp-path",
                              copy.Dir(), "--timeout", "120s"},
                             50);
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
    const double signalled = NowMs();
    EXPECT_EQ(program.WaitExit(30000), 0) << "the close did not end as one that saved" << Log();
    // The first save traced is the power-off's.
    EXPECT_TRUE(InsideTheSave(signalled, 0)) << Log();
    EXPECT_EQ(ReadFile(power), "poweroff\n") << Log();
    const std::string config = ReadFile(Dat("config.ini"));
    EXPECT_NE(config.find("FirstStart = 0"), std::string::npos) << config;
    for (const std::string& name : SettingNames(m_configBefore))
        EXPECT_TRUE(SettingNames(config).count(name)) << name << " is lost" << Log();
    const std::vector<std::string> paths = ListedPaths(ReadFile(Dat("playlist.dat")));
    EXPECT_EQ(paths.size(), listed.size());
    EXPECT_TRUE(paths == listed) << "playlist.dat is not the list";
}

// ------------------------------------------------------------------ the next road after a run

// A user runs the build's program (./run.sh), adds a song and leaves with Exit, which saves the
// settings and the list into that program folder; the next road test's copy of the folder
// starts from the data as generated all the same. It started from the user's: every road of the
// close then failed on a config.ini that was not as shipped.
TEST_F(CloseSave, TheNextRoadStartsFromTheDataAsGeneratedAfterAUsersRun) {
    // The copy stands for the build: its program folder with the generated data beside it.
    const std::string generated = vtn::test::GeneratedData(copy.Dir() + "/bin");
    std::filesystem::create_directories(std::filesystem::path(generated).parent_path());
    std::filesystem::copy(vtn::test::GeneratedData(kBinDir), generated,
                          std::filesystem::copy_options::recursive);
    StartWithThePlayer();
    if (HasFatalFailure()) return;
    const std::vector<std::string> songs = OpenSongs(1);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
    ClickCentre(OnScreen("Voice_Exit_Btn"), "Exit");
    ASSERT_EQ(program.WaitExit(30000), 0) << Log();
    ASSERT_NE(ReadFile(Dat("config.ini")).find("FirstStart = 0"), std::string::npos)
        << "the user's run saved no settings" << Log();
    ASSERT_TRUE(ListedPaths(ReadFile(Dat("playlist.dat"))) == songs) << "the user's list";

    ProgramCopy next(copy.Dir() + "/bin");
    ASSERT_TRUE(next.Ok());
    const std::string nextDat = next.Dir() + "/bin/Veltrane/dat/";
    std::set<std::string> shipped, copied;
    for (const auto& entry : std::filesystem::directory_iterator(generated))
        shipped.insert(entry.path().filename().string());
    for (const auto& entry : std::filesystem::directory_iterator(nextDat))
        copied.insert(entry.path().filename().string());
    EXPECT_EQ(copied, shipped) << "the copy holds files of the user's run";
    for (const std::string& name : shipped)
        EXPECT_TRUE(ReadFile(nextDat + name) == ReadFile(generated + "/" + name))
            << name << " is not as generated";
    EXPECT_NE(ReadFile(nextDat + "config.ini").find("FirstStart = 1"), std::string::npos);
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
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    ASSERT_TRUE(WaitUntil([&] { return StepMs("settings save began", logBefore) >= 0; }, 30000, 5))
        << Log();
    ASSERT_EQ(std::rename(staged.c_str(), drive.c_str()), 0);
    EXPECT_EQ(program.WaitExit(60000), 0) << Log();
    // The drive is looked at every 0.5 s; the close's save of this list lasted 1.7 s and more
    // before its write began.
    const double seen = StepMs("disc reading changed", logBefore);
    EXPECT_TRUE(seen >= 0 && InsideTheSave(seen, logBefore))
        << "the disc was not seen in the save" << Log();
    // The disc's tracks take the list's place after the player stops.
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

// ------------------------------------------------------------------ a data folder that stops

namespace {

// The settings files and the list every close writes.
const char* const kClosesFiles[] = {"directory.dat",      "musicdirectory.ini", "option.dat",
                                    "userpresetlist.dat", "playlist.dat",       "config.ini"};

// How long after Exit, a signal or the display's loss the program may take to end, or to name
// the files it could not write (its box then up), while the data folder does not answer. Before,
// it never ended (only SIGKILL ended it; the test gave up at 10 s); now 6.0-6.3 s (the 6 s a
// write may go without a step, then the close's end), the same on two cores beside stress-ng.
constexpr double kEndedWithTheFolderStoppedMs = 10000;
// The window's longest answer meanwhile: before, none came after Exit (10 s unanswered, and
// 5.1 s at 200 ms a call); now 6-16 ms, 32 ms on two cores beside stress-ng, where other closes
// held it 0.5-1.2 s on a busy disk.
constexpr double kLongestAnswerInTheCloseMs = 2500;

}  // namespace

class CloseWithTheDataFolderStopped : public CloseSaveWithAHungMount {
protected:
    void TearDown() override {
        m_pinger.reset();  // before its X server goes
        CloseSaveWithAHungMount::TearDown();
    }

    // The program started with the player open, its data folder answering until the switch
    // file goes, then each call there waiting for good (delayMs < 0) or answering after delayMs;
    // the window pinged from then on.
    void StartWithTheDataFolderOnASwitch(int delayMs, const std::vector<std::string>& more = {}) {
        std::vector<std::string> env = more;
        const std::vector<std::string> folder = DataFolderOnASwitch(delayMs);
        env.insert(env.end(), folder.begin(), folder.end());
        StartWithThePlayer(env);
        if (HasFatalFailure()) return;
        m_pinger = std::make_unique<Pinger>(server->Name(), windowId);
        ASSERT_TRUE(m_pinger->Ok());
        for (int i = 0; i < 100 && m_pinger->Answered() < 5; ++i) SleepMs(50);
        ASSERT_GE(m_pinger->Answered(), 5) << "the window does not answer pings" << Log();
    }

    std::unique_ptr<Pinger> m_pinger;
};

// The data folder stops answering (a network mount whose server has gone), then the user ends
// the program: with Exit, the session's signal or the display's loss, the close names on stderr
// every file it could not write, each as it was, and ends with status 4 within 10 s, the window
// answering meanwhile. A folder that answers, but at 200 ms a call, gets every file written in
// the same time (2.7 s). The close wrote its files on the window's thread: the window froze for
// good at the first look at the folder (5.1 s at 200 ms a call), and nothing was named.
// A preset dropped on the main window during the save opens nothing: the drop waited for the
// save, came in the close's box after the preset list was released, and was opened into it.
TEST_F(CloseWithTheDataFolderStopped, TheCloseEndsWithinTenSecondsAndNamesWhatItCouldNotWrite) {
    enum class End { kExit, kSignal, kDisplayLost };
    const struct {
        const char* name;
        End end;
        int delayMs;  // -1: the folder never answers
        bool dropAPreset;
    } cases[] = {
        {"Exit", End::kExit, -1, false},
        {"the session's signal", End::kSignal, -1, false},
        {"the display lost", End::kDisplayLost, -1, false},
        {"Exit, the folder answering at 200 ms a call", End::kExit, 200, false},
        {"Exit, a preset dropped during the save", End::kExit, -1, true},
    };
    const std::string configShipped = ReadFile(Dat("config.ini"));
    const std::string preset = copy.Home() + "/green.PS2";
    ASSERT_TRUE(WriteGreenPreset(preset));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(Dat("config.ini"), std::ios::binary | std::ios::trunc) << configShipped;
        for (const char* file : {"playlist.dat", "userpresetlist.dat"})
            std::filesystem::remove(Dat(file));
        if (!server) StartServer();
        if (HasFatalFailure()) return;
        StartWithTheDataFolderOnASwitch(c.delayMs);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(std::filesystem::remove(Switch()));
        const double asked = NowMs();
        m_pinger->Reset();
        if (c.end == End::kExit) Press("Voice_Exit_Btn");
        if (c.end == End::kSignal) {
            ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
        }
        if (c.end == End::kDisplayLost) {
            m_pinger.reset();
            server.reset();
        }
        if (HasFatalFailure()) return;
        double dropped = -1;
        if (c.dropAPreset) {
            // Taken 0.3 s into the save's 6 s on two cores beside four busy loops.
            ASSERT_TRUE(WaitForTrace("step: settings save began", 10000)) << Log();
            const Rect p = Offset(preview, frameX, frameY);
            ASSERT_TRUE(server->DropFiles(windowId, (p.left + p.right) / 2, (p.top + p.bottom) / 2,
                                          {preset}))
                << "the main window did not take the drop" << Log();
            dropped = NowMs();
            MovePointerOff();
        }
        // The end: the files named (the close's box then up, but for the display's loss), or
        // the program gone.
        std::string line;
        const bool ended = WaitUntil(
            [&] {
                line = UnsavedLine();
                return !line.empty() || !program.Running();
            },
            static_cast<int>(kEndedWithTheFolderStoppedMs), 20);
        const double endedMs = NowMs() - asked;
        const double worst = m_pinger ? m_pinger->WorstMs() : 0;
        std::printf("%s: ended or named %.0f ms after; the window's longest answer %.0f ms\n",
                    c.name, endedMs, worst);
        EXPECT_TRUE(ended) << "neither ended nor named within 10 s" << Log();
        if (m_pinger) {
            EXPECT_LT(worst, kLongestAnswerInTheCloseMs) << "the window did not answer";
        }
        if (c.dropAPreset) {
            std::printf("the drop was taken %.0f ms into the save\n",
                        dropped - StepMs("settings save began"));
            EXPECT_TRUE(InsideTheSave(dropped, 0)) << Log();
            // The held drop comes once the save is over, in the close's box.
            EXPECT_TRUE(WaitForTrace("not opened, the close has begun: " + preset, 5000))
                << "the drop was not declined" << Log();
        }
        if (!line.empty() && c.end != End::kDisplayLost) {
            EXPECT_TRUE(TakeBox("Error", 5000)) << "no box named the files" << Log();
        }
        const int status = program.WaitExit(10000);
        m_pinger.reset();
        program.Stop();
        if (c.delayMs < 0) {
            EXPECT_EQ(status, kNotSavedStatus) << Log();
            for (const char* file : kClosesFiles) {
                EXPECT_NE(line.find(file), std::string::npos) << file << " not named: " << line;
            }
            EXPECT_EQ(ReadFile(Dat("config.ini")), configShipped);
            EXPECT_FALSE(std::filesystem::exists(Dat("playlist.dat")));
            EXPECT_FALSE(std::filesystem::exists(Dat("userpresetlist.dat")));
        } else {
            EXPECT_EQ(status, 0) << Log();
            EXPECT_TRUE(line.empty()) << line;
            EXPECT_NE(ReadFile(Dat("config.ini")).find("FirstStart = 0"), std::string::npos);
            EXPECT_TRUE(std::filesystem::exists(Dat("playlist.dat")));
        }
        EXPECT_EQ(ReadFile(copy.Dir() + "/log").find("step: opened " + preset), std::string::npos)
            << "the dropped preset was opened in the close" << Log();
        // The folder answers again, for the next row's start.
        std::ofstream(Switch()) << "on";
        if (HasFatalFailure()) return;
    }
}

// The data folder stops answering before the timed power-off: its save gives up the files it
// cannot write and the power-off goes on within 10 s, the window answering meanwhile; the close
// after it names them. The save wrote on the window's thread, and the power-off never came.
TEST_F(CloseWithTheDataFolderStopped, ThePowerOffGoesOnWhenTheFolderStopsAnswering) {
    std::ofstream(Dat("option.dat"), std::ios::binary | std::ios::trunc) << "QUITTIME\r\n12:00\r\n";
    const std::string configShipped = ReadFile(Dat("config.ini"));
    constexpr int kPowerOffInSeconds = 30;
    const double due = NowMs() + kPowerOffInSeconds * 1000.0;
    StartWithTheDataFolderOnASwitch(-1, {ZoneWithNoonIn(kPowerOffInSeconds)});
    if (HasFatalFailure()) return;
    const std::string power = copy.Dir() + "/power";
    ASSERT_EQ(ReadFile(power), "") << "too slow: the power-off came before the player";
    ASSERT_TRUE(std::filesystem::remove(Switch()));
    m_pinger->Reset();
    const bool poweredOff =
        WaitUntil([&] { return ReadFile(power) == "poweroff\n"; },
                  static_cast<int>(due - NowMs() + kEndedWithTheFolderStoppedMs));
    const double worst = m_pinger->WorstMs();
    std::printf("the power-off came %.0f ms after its time; the longest answer %.0f ms\n",
                NowMs() - due, worst);
    ASSERT_TRUE(poweredOff) << "no power-off within 10 s of its time" << Log();
    EXPECT_LT(worst, kLongestAnswerInTheCloseMs) << "the window did not answer";
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    ASSERT_TRUE(TakeBox("Error", static_cast<int>(kEndedWithTheFolderStoppedMs)))
        << "the close named nothing" << Log();
    EXPECT_EQ(program.WaitExit(10000), kNotSavedStatus) << Log();
    EXPECT_EQ(ReadFile(Dat("config.ini")), configShipped);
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
