// A close posted to the main window while one of the program's own dialogs or boxes is open, as
// the program's own timers post it (the display's recovery gives up): the window ends as Cancel or
// its default answer ends it, then the close runs once the stack is back in the message loop and
// writes the settings. The window manager cannot reach the main window under these windows, and a
// signal ends their loops itself, so only a posted close tries the close's own deferral. Each case
// runs the program in a process of its own: the shell's globals allow one run a process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "app/tests/InProcessShell.h"
#include "audio/AudioStartup.h"
#include "panels/UIPlayerFrame.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"

namespace {

// Long enough for the window to be up and running its loop.
constexpr int kCloseAfterMs = 1500;

time_t Modified(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// The program started, `open` run from its message loop, and a close posted meanwhile; 0 when the
// window ended, the loop ended by the close and config.ini was written.
int RunWithCloseInside(const std::function<void()>& open) {
    vtn::test::ProgramFolderCopy folder("vtn_posted_close");
    setenv("VTN_SOUND", "null", 1);
    setenv("VTN_POWER", "record", 1);
    setenv("VTN_POWER_RECORD", (folder.dir + "/power").c_str(), 1);
    unsetenv("VTN_MESSAGE_BOX");
    if (!vtn::test::CreateMainWindow(folder, VTN_BIN_DIR)) return 2;
    const std::string config = folder.Bin() + "/Veltrane/dat/config.ini";
    const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, config.c_str(), longAgo, 0);
    bool ended = false;
    vtn::ui::PostToUiThread([&] {
        QTimer::singleShot(kCloseAfterMs,
                           [] { vtn::ui::PostMessage(g_mainWnd.Handle(), vtn::ui::WM_CLOSE); });
        open();
        ended = true;
    });
    QTimer stuck;  // a loop nobody ended
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { vtn::ui::PostQuitMessage(3); });
    stuck.start(20000);
    const int code = vtn::ui::RunMessageLoop();
    vtn::audio::DestroyAudioModules();
    if (code != 0) return code;
    if (!ended) return 4;
    return Modified(config) > 1000000000 ? 0 : 5;
}

void RunCaseAndEnd(const std::function<void()>& open) {
    const int code = RunWithCloseInside(open);
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace

TEST(PostedClose, EachDialogOrBoxEndsFirstThenTheProgramClosesAsItsExitButtonDoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct Case {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"a box",
         [] {
             vtn::ui::MessageBox(g_mainWnd.Handle(), "Continue?", "Question", vtn::ui::MB_YESNO);
         }},
        {"the player's Open",
         [] {
             g_mainWnd.ShowPlayerPanel();
             if (UIPlayerFrame* player = g_mainWnd.PlayerFrame()) player->OpenFilesDialog();
         }},
        {"the Environment dialog", [] { g_mainWnd.OpenEnvironmentDialog(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0: the window ended, then the close ran and wrote the settings. A close run inside the
        // window's loop destroyed the window's owner under it and crashed.
        EXPECT_EXIT(RunCaseAndEnd(c.open), ::testing::ExitedWithCode(0), "");
    }
}
