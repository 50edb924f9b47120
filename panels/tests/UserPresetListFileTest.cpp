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
