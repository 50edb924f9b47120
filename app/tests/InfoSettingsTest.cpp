// The automatic preset change in config.ini ("Status", "Time" and "Mute" of section "Info"):
// read at start into the preference panel, written from it at close, so that what the user set
// comes back after a restart; damaged or missing values give a working panel.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "audio/engine/EngineServices.h"
#include "foundation/yui/YUIWnd.h"
#include "panels/PanelGlobals.h"
#include "platform/ui/Application.h"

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
        std::filesystem::copy(std::string(VTN_BIN_DIR) + "/Veltrane/dat", m_path);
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
        EXPECT_TRUE(m_shell->SaveSettings().empty());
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
