// A machine where no capture device opens: the program starts and runs, Start says that the
// voice input could not be initialised, and the buttons keep working.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "audio/AudioStartup.h"
#include "audio/ModuleDiscovery.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"

namespace {

const std::string kBin = VTN_BIN_DIR;

struct Folder {
    Folder() {
        char tmpl[] = "/tmp/vtn_nocapture_XXXXXX";
        dir = mkdtemp(tmpl);
        std::system(("cp -a " + kBin + " " + dir + "/bin").c_str());
    }
    ~Folder() { std::system(("rm -rf " + dir).c_str()); }
    std::string dir;
};

}  // namespace

TEST(NoCaptureDevice, StartSaysSoAndTheProgramCarriesOn) {
    Folder folder;
    setenv("VTN_SOUND", "sdl", 1);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    setenv("VTN_POWER", "record", 1);
    setenv("VTN_POWER_RECORD", (folder.dir + "/power").c_str(), 1);
    std::vector<std::string> messages;
    vtn::ui::SetMessageBoxAnswerer([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return vtn::ui::IDOK;
    });
    int argc = 1;
    char arg0[] = "no_capture_tests";
    char* argv[] = {arg0, nullptr};
    vtn::ui::InitApplication(argc, argv);
    const std::string bin = folder.dir + "/bin";
    g_mainWnd.m_programFolder = bin;
    vtn::audio::SetModuleFolderForTesting(bin);
    ASSERT_TRUE(g_mainWnd.Create({.className = "Veltrane v2.0 Frame",
                                  .name = "Veltrane-Voice1.0",
                                  .style = vtn::ui::WS_POPUP | vtn::ui::WS_VISIBLE,
                                  .rect = {100, 100, 101, 101}}));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(g_appStarted, 1);

    g_mainWnd.StartStop();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Initializing of Audio IN is failed");
    EXPECT_EQ(g_voiceStarted, 1);
    vtn::ui::PumpMessages(300);
    // The next press stops, and the picture is frozen as usual; the audio start is not retried.
    g_mainWnd.StartStop();
    EXPECT_EQ(g_mainWnd.m_mainFrame.m_running, 0);
    EXPECT_NE(g_mainWnd.m_pCacheWnd, nullptr);
    g_mainWnd.StartStop();
    EXPECT_EQ(g_mainWnd.m_mainFrame.m_running, 1);
    EXPECT_EQ(messages.size(), 1u);
    vtn::ui::PumpMessages(300);

    vtn::ui::SendMessage(g_mainWnd.Handle(), vtn::ui::WM_CLOSE);
    EXPECT_EQ(messages.size(), 1u);
    vtn::audio::DestroyAudioModules();
    vtn::ui::SetMessageBoxAnswerer(nullptr);
}
