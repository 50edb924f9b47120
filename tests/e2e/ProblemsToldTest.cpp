// What the program cannot do is said where the user looks: on a desktop with a window manager,
// the program started from its own folder shows a box over its window, once, and loses nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

class ProblemsTold : public RoadFixture {
protected:
    ProblemsTold()
        : RoadFixture({.tools = {"Xvfb", "xdotool", "openbox"}, .windowManager = true}) {}

    std::string Dat(const std::string& name) const {
        return copy.Dir() + "/bin/Veltrane/dat/" + name;
    }
    // Message boxes shown on the screen, as a user meets them.
    void StartShowingBoxes() {
        wav = kBinDir + "/../fixtures/tone440.wav";
        std::vector<std::string> env = Env();
        env.push_back("VTN_MESSAGE_BOX=");
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
    }
    void FindWindowAndButtons() {
        FindMainWindow(true, {"Voice_StartStop_Btn", "Voice_Print_Btn", "Voice_Exit_Btn"});
    }
    std::string Read(const std::string& path) const { return ReadFile(path); }
    // The backends taken from the program folder, then the player opened: one box says so.
    void ThePlayerSaysOnceWithout(std::initializer_list<const char*> backends) {
        for (const char* backend : backends)
            ASSERT_EQ(unlink((copy.Dir() + "/bin/backends/" + backend).c_str()), 0) << backend;
        StartShowingBoxes();
        if (HasFatalFailure()) return;
        FindWindowAndButtons();
        if (HasFatalFailure()) return;
        Rect panel;
        OpenPlayer(&panel);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(TakeBox("Player", 10000)) << "the player said nothing" << Log();
        EXPECT_FALSE(TakeBox("Player", 1500)) << "said twice";
        Press("Voice_Exit_Btn");
        EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    }
};

}  // namespace

// A folder list far larger than any real one and a link in place of option.dat: the start is
// not held, the box names the file and why, the close leaves the huge file as it was and writes
// the options through the link.
TEST_F(ProblemsTold, AHugeSettingsFileIsNamedInABoxAndKeptAndALinkStaysALink) {
    std::string huge;
    while (huge.size() <= (size_t{16} << 20)) huge += "Preset1\r\n";
    { std::ofstream(Dat("directory.dat"), std::ios::binary | std::ios::trunc) << huge; }
    const std::string realOptions = copy.Dir() + "/home/my-options.dat";
    { std::ofstream(realOptions, std::ios::binary) << "FPS\r\n30\r\n"; }
    std::filesystem::remove(Dat("option.dat"));
    std::filesystem::create_symlink(realOptions, Dat("option.dat"));

    StartShowingBoxes();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TakeBox("Settings not read", 30000)) << "no box named the huge file" << Log();
    FindWindowAndButtons();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(TakeBox("Settings not read", 1000)) << "said twice";

    Press("Voice_Exit_Btn");
    ASSERT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    EXPECT_TRUE(Read(Dat("directory.dat")) == huge) << "directory.dat was written over";
    EXPECT_TRUE(std::filesystem::is_symlink(Dat("option.dat"))) << "the link was replaced";
    EXPECT_NE(Read(realOptions).find("FPS\r\n"), std::string::npos) << Read(realOptions);
}

// A folder, a FIFO or a link to nothing in place of userpresetlist.dat: the box at start says
// the list is not saved, the close says nothing more, and what is there stays as it was.
TEST_F(ProblemsTold, AUserPresetListThatIsNoFileIsToldOnceAtStart) {
    const std::string list = Dat("userpresetlist.dat");
    const struct Case {
        const char* name;
        std::function<bool()> make;
        std::function<bool()> still;
    } cases[] = {
        {"a folder", [&] { return mkdir(list.c_str(), 0700) == 0; },
         [&] { return std::filesystem::is_directory(std::filesystem::symlink_status(list)); }},
        {"a FIFO", [&] { return mkfifo(list.c_str(), 0600) == 0; },
         [&] { return std::filesystem::is_fifo(std::filesystem::symlink_status(list)); }},
        {"a link to nothing",
         [&] { return symlink((copy.Home() + "/gone.dat").c_str(), list.c_str()) == 0; },
         [&] {
             return std::filesystem::is_symlink(list) &&
                    !std::filesystem::exists(copy.Home() + "/gone.dat");
         }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(list);
        ASSERT_TRUE(c.make()) << c.name;
        StartShowingBoxes();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(TakeBox("Settings not read", 30000))
            << c.name << ": not told at start" << Log();
        FindWindowAndButtons();
        if (HasFatalFailure()) return;
        Press("Voice_Exit_Btn");
        EXPECT_FALSE(TakeBox("Error", 3000)) << c.name << ": told again at close" << Log();
        EXPECT_EQ(program.WaitExit(20000), 0) << c.name << ": the program did not end" << Log();
        EXPECT_TRUE(c.still()) << c.name << " was changed";
    }
}

// A playlist.dat far larger than any list (sparse): the player still opens, the box names the
// file, and the close leaves it as it was.
TEST_F(ProblemsTold, AHugePlaylistDatIsNamedWhenThePlayerOpensAndKept) {
    const std::string dat = Dat("playlist.dat");
    { std::ofstream(dat, std::ios::binary | std::ios::trunc) << "#EXTM3U\r\n"; }
    constexpr off_t kHuge = (off_t{64} << 20) + 1;
    ASSERT_EQ(::truncate(dat.c_str(), kHuge), 0);
    StartShowingBoxes();
    if (HasFatalFailure()) return;
    FindWindowAndButtons();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(TakeBox("Settings not read", 1000)) << "told at start already";
    Rect panel;
    OpenPlayer(&panel);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TakeBox("Settings not read", 20000)) << "no box named playlist.dat" << Log();
    Press("Voice_Exit_Btn");
    ASSERT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    struct stat st {};
    ASSERT_EQ(::stat(dat.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kHuge) << "playlist.dat was written over";
    EXPECT_FALSE(std::filesystem::exists(dat + ".bak")) << "playlist.dat was moved aside";
}

// Without its print backend the program still runs; Print says once what is missing.
TEST_F(ProblemsTold, PrintWithoutItsBackendSaysOnceWhatIsMissing) {
    ASSERT_EQ(unlink((copy.Dir() + "/bin/backends/vtn_print.so").c_str()), 0);
    StartShowingBoxes();
    if (HasFatalFailure()) return;
    FindWindowAndButtons();
    if (HasFatalFailure()) return;
    Press("Voice_StartStop_Btn");
    SleepMs(1500);
    Press("Voice_StartStop_Btn");  // the picture stops: it can be printed
    SleepMs(500);
    Press("Voice_Print_Btn");
    ASSERT_TRUE(TakeBox("Print", 10000)) << "Print said nothing" << Log();
    Press("Voice_Print_Btn");
    EXPECT_FALSE(TakeBox("Print", 1500)) << "said twice";
    Press("Voice_Exit_Btn");
    EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
}

// A preset handed over by a second start that is not there, or not a file, is refused with its
// real reason; a file of another format keeps the format message.
TEST_F(ProblemsTold, APresetThatCannotBeOpenedIsRefusedWithItsRealReason) {
    wav = kBinDir + "/../fixtures/tone440.wav";
    StartProgram();
    if (HasFatalFailure()) return;
    FindMainWindow(false, {"Voice_Exit_Btn"});
    if (HasFatalFailure()) return;
    const std::string folder = copy.Dir() + "/presets";
    std::filesystem::create_directories(folder + "/folder.PS2");
    { std::ofstream(folder + "/damaged.PS2", std::ios::binary) << "not a preset"; }
    const struct Case {
        std::string path;
        std::string said;
    } cases[] = {
        {folder + "/missing.PS2",
         "Could not open " + folder + "/missing.PS2 because it does not exist."},
        {folder + "/folder.PS2",
         "Could not open " + folder + "/folder.PS2 because it is not a regular file."},
        {folder + "/damaged.PS2", "Could not open the file because it is not the proper format."},
    };
    for (const Case& c : cases) {
        Process second;
        ASSERT_TRUE(second.Start({copy.Program(), c.path}, Env(), copy.Dir() + "/log2"));
        EXPECT_EQ(second.WaitExit(20000), 0) << ReadFile(copy.Dir() + "/log2");
        bool found = false;
        for (double end = NowMs() + 10000; !found && NowMs() < end; SleepMs(100))
            found = ReadFile(copy.Dir() + "/log").find("[" + kTitle + "] " + c.said) !=
                    std::string::npos;
        EXPECT_TRUE(found) << c.path << Log();
    }
    Press("Voice_Exit_Btn");
    EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
}

// Without the backends that decode songs and play MIDI, the player says so when it first opens.
TEST_F(ProblemsTold, ThePlayerSaysOnceWhichSongsItCannotPlay) {
    ThePlayerSaysOnceWithout({"vtn_media.so", "vtn_midi.so"});
}

// The songs' decoders load off the window's thread: without their backend alone the player
// still says so, once.
TEST_F(ProblemsTold, ThePlayerSaysOnceWhenItCannotDecodeMp3Songs) {
    ThePlayerSaysOnceWithout({"vtn_media.so"});
}

// An information page asked for in option.dat, without the backend that fetches web pages: the
// help pages show as without a page, and a box says what is missing.
TEST_F(ProblemsTold, AnInformationPageWithoutItsBackendSaysWhatIsMissing) {
    ASSERT_EQ(unlink((copy.Dir() + "/bin/backends/vtn_http.so").c_str()), 0);
    // No request goes out without the backend; the address would refuse one all the same.
    { std::ofstream(Dat("option.dat"), std::ios::binary) << "INFOPAGE\r\nhttp://127.0.0.1:9/\r\n"; }
    StartShowingBoxes();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TakeBox("Information page", 30000)) << "nothing said" << Log();
    FindWindowAndButtons();
    if (HasFatalFailure()) return;
    Press("Voice_Exit_Btn");
    EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
}
