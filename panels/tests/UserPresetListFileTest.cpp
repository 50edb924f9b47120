#include <sys/stat.h>

#include <filesystem>

#include "panels/UserPresetListFile.h"
#include "panels/tests/ListTestSupport.h"

using namespace vtn::panels;
using listtest::TempFolder;
using listtest::WriteAll;

TEST(UserPresetListFile, ReadsTheNamesAfterTheHeaderAsWritten) {
    struct Case {
        const char* what;
        std::string text;
        std::string prefix;
        std::optional<std::vector<std::string>> names;
    };
    const std::string longLine(1022, 'x');
    const std::vector<Case> cases = {
        {"header and names", "#UserPresetList#\r\nPreset1\r\n/a/b.PS2\r\n", "",
         std::vector<std::string>{"Preset1", "/a/b.PS2"}},
        {"header in other case", "#userpresetlist#\r\n/a.PS2\r\n", "", std::nullopt},
        {"another first line", "hello\r\n/a.PS2\r\n", "", std::nullopt},
        {"empty file", "", "", std::nullopt},
        {"lines without CR", "#UserPresetList#\n/a.PS2", "", std::vector<std::string>{"/a.PS2"}},
        {"an over-long line ends the reading",
         "#UserPresetList#\r\n/a.PS2\r\n" + longLine + "\r\n/b.PS2\r\n", "",
         std::vector<std::string>{"/a.PS2"}},
        {"first start prefixes the root", "#UserPresetList#\r\n/Presets/a.PS2\r\n", "/root",
         std::vector<std::string>{"/root/Presets/a.PS2"}},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        const std::string path = dir / "list.dat";
        listtest::WriteAll(path, c.text);
        EXPECT_EQ(ReadUserPresetList(path, c.prefix), c.names) << c.what;
    }
    EXPECT_EQ(ReadUserPresetList(dir / "missing.dat", ""), std::nullopt);
}

TEST(UserPresetListFile, WritesTheHeaderAndOneNameALineWithCrLf) {
    EXPECT_EQ(UserPresetListText({"Preset1", "/x/y.PS2"}),
              "#UserPresetList#\r\nPreset1\r\n/x/y.PS2\r\n");
    TempFolder dir;
    const std::string path = dir / "list.dat";
    WriteAll(path, UserPresetListText({"a"}));
    EXPECT_EQ(ReadUserPresetList(path, ""), std::vector<std::string>{"a"});
}

TEST(UserPresetListFile, AFailedWriteKeepsWhatWasThereAndSaysWhy) {
    TempFolder dir;
    UIPresetListWnd list;
    list.InsertItem(nullptr, "Preset1", "", false, false);
    std::string error;
    EXPECT_FALSE(list.SaveUserPresetList(dir / "missing/userpresetlist.dat", &error));
    EXPECT_FALSE(error.empty());

    // A target that cannot be replaced (a folder in its place) stays as it was.
    const std::string path = dir / "userpresetlist.dat";
    std::filesystem::create_directory(path);
    listtest::WriteAll(path + "/keep", "old");
    error.clear();
    EXPECT_FALSE(list.SaveUserPresetList(path, &error));
    EXPECT_FALSE(error.empty());
    const auto bytes = listtest::ReadAll(path + "/keep");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
}

// A list file that is there but cannot be read says why; one far larger than any real list is
// refused unread, so it cannot hold the start, and is kept as it is.
TEST(UserPresetListFile, AListThatCannotBeReadSaysWhyAndAHugeOneIsRefusedUnread) {
    TempFolder dir;
    std::string huge = "#UserPresetList#\r\n";
    while (huge.size() <= kUserPresetListMaxBytes) huge += "Preset1\r\n";
    WriteAll(dir / "huge.dat", huge);
    WriteAll(dir / "other.dat", "hello\r\n");
    WriteAll(dir / "empty.dat", "");
    ::mkfifo((dir / "fifo.dat").c_str(), 0600);
    const struct Case {
        const char* name;
        const char* why;
    } cases[] = {
        {"huge.dat", "too large (more than 16 MB)"},
        {"other.dat", "its first line is not #UserPresetList#"},
        {"fifo.dat", "not a regular file"},
        {"missing.dat", "open: No such file or directory"},
        {"empty.dat", ""},  // nothing in it to lose
    };
    for (const Case& c : cases) {
        std::string why = "unset";
        EXPECT_EQ(ReadUserPresetList(dir / c.name, "", &why), std::nullopt) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }

    // The panel keeps the reason for the start's message, and the close leaves the file alone
    // while the list holds only the built-in presets.
    UIPresetListWnd list;
    for (int i = 1; i <= UIPresetListWnd::kBuiltInCount; ++i)
        list.InsertItem(nullptr, "Preset" + std::to_string(i), "", false, false);
    EXPECT_EQ(list.LoadUserPresetList(dir / "huge.dat"), 0);
    EXPECT_EQ(list.UnreadListReason().rfind("too large (more than 16 MB): kept", 0), 0u)
        << list.UnreadListReason();
    std::string error;
    EXPECT_TRUE(list.SaveUserPresetList(dir / "huge.dat", &error)) << error;
    const auto bytes = listtest::ReadAll(dir / "huge.dat");
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == huge) << "the huge list was written";
}

// A link at the list file is written through to the file it names; a FIFO there is left alone.
// The user was told of a FIFO found at start, so its save says nothing more; one that came later
// is refused with its reason.
TEST(UserPresetListFile, ALinkIsWrittenThroughAndAFifoIsLeftAlone) {
    TempFolder dir;
    UIPresetListWnd list;
    list.InsertItem(nullptr, "Preset1", "", false, false);
    std::filesystem::create_directory(dir / "elsewhere");
    WriteAll(dir / "elsewhere/list.dat", "#UserPresetList#\r\n");
    std::filesystem::create_symlink("elsewhere/list.dat", dir / "userpresetlist.dat");
    std::string error;
    ASSERT_TRUE(list.SaveUserPresetList(dir / "userpresetlist.dat", &error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "userpresetlist.dat"));
    const auto written = listtest::ReadAll(dir / "elsewhere/list.dat");
    EXPECT_EQ(std::string(written.begin(), written.end()), "#UserPresetList#\r\nPreset1\r\n");

    ::mkfifo((dir / "fifo.dat").c_str(), 0600);
    UIPresetListWnd fromFifo;
    EXPECT_EQ(fromFifo.LoadUserPresetList(dir / "fifo.dat"), 0);
    EXPECT_EQ(fromFifo.UnreadListReason(),
              "not a regular file: left as it is; the list is not saved");
    fromFifo.InsertItem(nullptr, "Preset1", "", false, false);
    error.clear();
    EXPECT_TRUE(fromFifo.SaveUserPresetList(dir / "fifo.dat", &error)) << error;
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.dat"));

    ::mkfifo((dir / "later.dat").c_str(), 0600);
    EXPECT_FALSE(fromFifo.SaveUserPresetList(dir / "later.dat", &error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "later.dat"));
}
