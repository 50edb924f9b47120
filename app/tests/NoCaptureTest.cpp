// A machine where no capture device opens: the program starts and runs, Start says that the
// voice input could not be initialised, and the buttons keep working.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "app/tests/InProcessShell.h"
#include "audio/AudioStartup.h"
#include "audio/ModuleDiscovery.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "tests/TestPaths.h"

TEST(NoCaptureDevice, StartSaysSoAndTheProgramCarriesOn) {
    vtn::test::ProgramFolderCopy folder("vtn_nocapture");
    setenv("VTN_SOUND", "sdl", 1);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    setenv("VTN_POWER", "record", 1);
    setenv("VTN_POWER_RECORD", (folder.dir + "/power").c_str(), 1);
    std::vector<std::string> messages;
    vtn::ui::SetMessageBoxAnswerer([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return vtn::ui::IDOK;
    });
    ASSERT_TRUE(vtn::test::CreateMainWindow(folder, VTN_BIN_DIR));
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
