// The automatic preset change in config.ini ("Status", "Time" and "Mute" of section "Info"):
// read at start into the preference panel, written from it at close, so that what the user set
// comes back after a restart; damaged or missing values give a working panel. And the other
// settings files a start reads beside it: the folder lists, huge files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "audio/engine/EngineServices.h"
#include "foundation/yui/YUIWnd.h"
#include "panels/PanelGlobals.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "tests/ProgramFolder.h"
#include "tests/TestPaths.h"

using namespace vtn;

namespace {

// A copy of the program's data folder in a private temporary folder.
class DataFolderCopy {
public:
    DataFolderCopy() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vtn-info-settings-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        m_path = pattern;
        std::filesystem::copy(vtn::test::GeneratedData(VTN_BIN_DIR), m_path);
    }
    ~DataFolderCopy() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string ConfigIni() const { return m_path + "/config.ini"; }

private:
    std::string m_path;
};

// The Info lines of config.ini that a test gives; the other keys as the program ships them.
void WriteInfo(const std::string& path, const std::map<std::string, std::string>& values) {
    std::map<std::string, std::string> info = {
        {"FirstStart", "0"},  {"ScreenResolution", "0"}, {"TransitionDelay", "1.500000f"},
        {"FFT", "2048"},      {"Frame", "60"},           {"Repeat", "0"},
        {"SFL", "0"},         {"PositionX", "0"},        {"PositionY", "0"},
        {"ShapeSize", "128"}, {"LastSongNumber", "0"}};
    for (const auto& [key, value] : values) info[key] = value;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[Info]\r\n";
    for (const auto& [key, value] : info)
        if (value != "<missing>") out << key << " = " << value << "\r\n";
}

// The value of an Info key as the file holds it, "" when there is none.
std::string InfoValue(const std::string& path, const std::string& key) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + " ", 0) != 0 && line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(line.find('=') + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return value;
    }
    return {};
}

class PanelParent : public YUIWnd {
public:
    PanelParent() {
        const YUIWndClassInfo info = YUIWndClassInfo::ForControl("InfoSettingsMain");
        RegisterWndClass(&info);
        EXPECT_TRUE(Create("Main", ui::WS_POPUP, {0, 0, 1124, 768}, nullptr, 0));
    }
};

class InfoSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::EnsureApplication(); }
    void SetUp() override {
        ASSERT_FALSE(m_data.Path().empty());
        g_datDir = m_data.Path();
    }
    void TearDown() override {
        m_shell.reset();
        g_pMainWnd = &g_mainWnd;
        g_appStarted = 0;
        g_volumeTriggerPercent = -1;
    }
    // A start, each with a main window object of its own, up to the preference panel as the
    // start sequence builds it; the one preset shown at start switches the automatic change off
    // until a play order of several presets starts.
    void Start() {
        m_shell.reset();
        m_shell = std::make_unique<CVTN>();
        ASSERT_TRUE(m_shell->LoadEnvironment());
        ASSERT_TRUE(Prefer().Create(m_parent.Handle()));
        ASSERT_TRUE(Prefer().CreateControls());
        Prefer().EnableAutoPreset(0);
        g_appStarted = 1;
    }
    // The close: the settings are written from the panel.
    void Close() {
        EXPECT_TRUE(m_shell->SaveSettings(true).empty());
        m_shell.reset();
        g_pMainWnd = &g_mainWnd;
        g_appStarted = 0;
    }
    UIPreferFrame& Prefer() { return m_shell->m_preferFrame; }

    DataFolderCopy m_data;
    PanelParent m_parent;
    std::unique_ptr<CVTN> m_shell;
};

}  // namespace

TEST_F(InfoSettings, TheUsersAutomaticChangeComesBackAfterRestarts) {
    WriteInfo(m_data.ConfigIni(), {{"Status", "1"}, {"Time", "60"}, {"Mute", "500"}});
    Start();
    // Several presets selected: the user picks random, by time every 95 s and by volume 350 %.
    Prefer().EnableAutoPreset(1);
    ASSERT_EQ(Prefer().SetAutoPresetRandom(0), 1);
    Prefer().m_byTimeSlider.SetPos(95, false, true);
    Prefer().m_byMuteSlider.SetPos(350, false, true);
    ASSERT_EQ(Prefer().ToggleChangeByTime(), 1);
    ASSERT_EQ(Prefer().ToggleChangeByVolume(), 1);
    const int chosen = kAutoRandom | kAutoByTime | kAutoByVolume;
    ASSERT_EQ(Prefer().m_autoPresetMode, chosen);
    Close();
    EXPECT_EQ(InfoValue(m_data.ConfigIni(), "Status"), std::to_string(chosen));
    EXPECT_EQ(InfoValue(m_data.ConfigIni(), "Time"), "95");
    EXPECT_EQ(InfoValue(m_data.ConfigIni(), "Mute"), "350");

    // A run in which only one preset is shown (the change stays off) keeps the choice too.
    Start();
    EXPECT_EQ(g_autoPresetMode, chosen);
    EXPECT_EQ(g_byTimeSeconds, 95);
    EXPECT_EQ(g_byVolumeLevel, 350);
    EXPECT_EQ(Prefer().m_autoPresetMode, kAutoBase);
    EXPECT_FLOAT_EQ(Prefer().m_byTimeSlider.Value(), 95.0f);
    EXPECT_FLOAT_EQ(Prefer().m_byMuteSlider.Value(), 350.0f);
    Close();
    EXPECT_EQ(InfoValue(m_data.ConfigIni(), "Status"), std::to_string(chosen));

    // The next play order of several presets runs the change as the user left it.
    Start();
    Prefer().EnableAutoPreset(1);
    EXPECT_EQ(Prefer().m_autoPresetMode, chosen);
    EXPECT_EQ(Prefer().byTimePeriodMs(), 95000);
    EXPECT_FLOAT_EQ(g_volumeTriggerPercent.load(), 350.0f);
    EXPECT_EQ(Prefer().m_randomBtn.Index(), 1);
    EXPECT_EQ(Prefer().m_byTimeBtn.Index(), 1);
    EXPECT_EQ(Prefer().m_byMuteBtn.Index(), 1);
    // Switched back to base by the user: that is what the next start gets.
    ASSERT_EQ(Prefer().SetAutoPresetOff(), 1);
    Close();
    EXPECT_EQ(InfoValue(m_data.ConfigIni(), "Status"),
              std::to_string(kAutoBase | kAutoByTime | kAutoByVolume));
}

TEST_F(InfoSettings, DamagedOrMissingValuesGiveAWorkingPanelAndAreWrittenSound) {
    const struct {
        const char* status;
        const char* time;
        const char* mute;
        int word;       // the mode word a play order of several presets then runs
        float seconds;  // the by-time slider
        float percent;  // the by-volume slider
    } cases[] = {
        {"<missing>", "<missing>", "<missing>", kAutoBase, 1, 100},
        {"abc", "x", "[1,2]", kAutoBase, 1, 100},
        {"0", "0", "0", kAutoBase, 1, 100},
        {"48", "-5", "50", kAutoBase | kAutoByTime | kAutoByVolume, 1, 100},
        {"18", "9999", "5000", kAutoSequence | kAutoByTime, 600, 1000},
        {"5", "30.7f", "250", kAutoRandom, 30, 250},
        {"4", "30.7", "250", kAutoRandom, 1, 250},  // a double reads as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Status ") + c.status + ", Time " + c.time + ", Mute " + c.mute);
        WriteInfo(m_data.ConfigIni(), {{"Status", c.status}, {"Time", c.time}, {"Mute", c.mute}});
        Start();
        EXPECT_FLOAT_EQ(Prefer().m_byTimeSlider.Value(), c.seconds);
        EXPECT_FLOAT_EQ(Prefer().m_byMuteSlider.Value(), c.percent);
        Prefer().EnableAutoPreset(1);
        EXPECT_EQ(Prefer().m_autoPresetMode, c.word);
        // Exactly one of the four modes is shown as on, or none in base.
        int on = 0;
        for (YUIBtnWnd* b : {&Prefer().m_sequenceBtn, &Prefer().m_randomBtn, &Prefer().m_bySongBtn})
            on += b->Index();
        EXPECT_EQ(on, (c.word & kAutoBase) != 0 ? 0 : 1);
        Close();
        // What is written reads back as the same settings.
        EXPECT_EQ(InfoValue(m_data.ConfigIni(), "Status"), std::to_string(c.word));
        EXPECT_EQ(InfoValue(m_data.ConfigIni(), "Time"), std::to_string(int(c.seconds)));
        EXPECT_EQ(InfoValue(m_data.ConfigIni(), "Mute"), std::to_string(int(c.percent)));
    }
}

// directory.dat holds the last folders of the open dialogs, one a line in the order presets,
// shapes, backgrounds, play lists. What a start makes of its content, and what the close
// writes back.
TEST_F(InfoSettings, FolderListContentsGiveTheirFoldersAndTheCloseWritesFourLines) {
    const std::string path = m_data.Path() + "/directory.dat";
    const std::string longLine(YTextFile::kMaxLineLength + 1, 'x');
    const struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> folders;  // as read
        std::string written;               // the file after the close
    } cases[] = {
        {"four lines",
         "/p\r\n/s\r\n/b\r\n/l\r\n",
         {"/p", "/s", "/b", "/l"},
         "/p\r\n/s\r\n/b\r\n/l\r\n"},
        {"two lines: the others keep their defaults",
         "/p\r\n/s\r\n",
         {"/p", "/s", "", ""},
         "/p\r\n/s\r\n\r\n\r\n"},
        {"six lines: the first four count",
         "/p\r\n/s\r\n/b\r\n/l\r\n/5\r\n/6\r\n",
         {"/p", "/s", "/b", "/l"},
         "/p\r\n/s\r\n/b\r\n/l\r\n"},
        {"empty", "", {"", "", "", ""}, "\r\n\r\n\r\n\r\n"},
        {"line feeds alone, no last ending",
         "/p\n/s\n/b\n/l",
         {"/p", "/s", "/b", "/l"},
         "/p\r\n/s\r\n/b\r\n/l\r\n"},
        {"a carriage return inside a line stays in its name",
         "/a\rb\r\n/s\r\n/b\r\n/l\r\n",
         {"/a\rb", "/s", "/b", "/l"},
         "/a\rb\r\n/s\r\n/b\r\n/l\r\n"},
        {"a NUL ends its line's text",
         std::string("/p\0hidden\r\n/s\r\n/b\r\n/l\r\n", 23),
         {"/p", "/s", "/b", "/l"},
         "/p\r\n/s\r\n/b\r\n/l\r\n"},
        {"spaces and non-ASCII names stay",
         "/my presets\r\n/Формы\r\n/b \r\n/l\r\n",
         {"/my presets", "/Формы", "/b ", "/l"},
         "/my presets\r\n/Формы\r\n/b \r\n/l\r\n"},
        // Unreadable: the lines before the long one count, and the file is left byte for byte.
        {"a line longer than any folder", "/p\r\n" + longLine + "\r\n", {"/p", "", "", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        Start();
        EXPECT_EQ(m_shell->m_lastPresetFolder, c.folders[0]);
        EXPECT_EQ(m_shell->m_lastShapeFolder, c.folders[1]);
        EXPECT_EQ(m_shell->m_lastBackgroundFolder, c.folders[2]);
        EXPECT_EQ(m_shell->m_lastPlayListFolder, c.folders[3]);
        m_shell->m_lastPlayListFolder = c.folders[3];  // a change the close would write
        Close();
        std::ifstream in(path, std::ios::binary);
        const std::string after{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(after, c.written.empty() ? c.content : c.written);
    }
}

// Settings files larger than any real one are refused unread, so they cannot hold the start;
// they are left as they are at close, and the user is told once which and why.
TEST_F(InfoSettings, HugeSettingsFilesAreLeftAsTheyAreAndTheUserIsTold) {
    // Short lines, as a damaged or mistaken file may hold: today each would be read through.
    std::string huge;
    const size_t bytes = YTextFile::kMaxFileBytes + 1024;
    huge.reserve(bytes);
    while (huge.size() < bytes) huge += "Preset1\r\n";
    const char* const names[] = {"directory.dat", "musicdirectory.ini", "option.dat"};
    for (const char* name : names)
        std::ofstream(m_data.Path() + "/" + name, std::ios::binary | std::ios::trunc) << huge;
    std::vector<std::string> said;
    ui::SetMessageBoxAnswerer([&](const std::string& text, const std::string& title, unsigned) {
        said.push_back(title + ": " + text);
        return ui::IDOK;
    });
    Start();
    ASSERT_TRUE(m_shell->LoadOptions() == false);
    EXPECT_TRUE(m_shell->m_musicFolders.empty());
    EXPECT_EQ(m_shell->m_lastPresetFolder, "");
    m_shell->ReportUnreadSettings();
    ASSERT_EQ(said.size(), 1u);
    for (const char* name : names)
        EXPECT_NE(said[0].find(std::string(name) + ": too large"), std::string::npos)
            << name << " not named: " << said[0];
    EXPECT_EQ(said[0].rfind("Settings not read: ", 0), 0u) << said[0];
    m_shell->m_lastPresetFolder = "/changed";
    m_shell->m_musicFolders.push_back("/changed");
    Close();
    ui::SetMessageBoxAnswerer({});
    for (const char* name : names) {
        std::ifstream in(m_data.Path() + "/" + name, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == huge)
            << name << " was written over";
    }
}
