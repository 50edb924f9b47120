#include <filesystem>

#include "panels/SafeFileWrite.h"
#include "panels/UserPresetListFile.h"
#include "panels/tests/PanelTestSupport.h"

using namespace vtn::panels;
using paneltest::TempFolder;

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
        paneltest::WriteAll(path, c.text);
        EXPECT_EQ(ReadUserPresetList(path, c.prefix), c.names) << c.what;
    }
    EXPECT_EQ(ReadUserPresetList(dir / "missing.dat", ""), std::nullopt);
}

TEST(UserPresetListFile, WritesTheHeaderAndOneNameALineWithCrLf) {
    EXPECT_EQ(UserPresetListText({"Preset1", "/x/y.PS2"}),
              "#UserPresetList#\r\nPreset1\r\n/x/y.PS2\r\n");
    TempFolder dir;
    const std::string path = dir / "list.dat";
    ASSERT_TRUE(WriteFileSafely(path, UserPresetListText({"a"})));
    EXPECT_EQ(ReadUserPresetList(path, ""), std::vector<std::string>{"a"});
}

TEST(SafeFileWrite, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    TempFolder dir;
    const std::string path = dir / "f.dat";
    paneltest::WriteAll(path, "old");
    ASSERT_TRUE(WriteFileSafely(path, "new content"));
    const auto bytes = paneltest::ReadAll(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new content");
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(SafeFileWrite, AFailedWriteKeepsWhatWasThereAndSaysWhy) {
    TempFolder dir;
    std::string error;
    EXPECT_FALSE(WriteFileSafely(dir / "missing/f.dat", "new", &error));
    EXPECT_FALSE(error.empty());

    // A target that cannot be replaced (a folder in its place) stays as it was.
    const std::string path = dir / "f.dat";
    std::filesystem::create_directory(path);
    paneltest::WriteAll(path + "/keep", "old");
    error.clear();
    EXPECT_FALSE(WriteFileSafely(path, "new", &error));
    EXPECT_FALSE(error.empty());
    const auto bytes = paneltest::ReadAll(path + "/keep");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 1);
}
