// A close asked from inside the loops of modal windows, as a signal asks it: each loop ends (a
// box with its default answer, a dialog as Cancel, a menu with nothing chosen), windows opened
// meanwhile end at once, and the close runs only when the stack is back in the message loop.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Shell.h"
#include "platform/ui/tests/Recorder.h"
#include "platform/ui/tests/UiEnvironment.h"

using namespace vtn::ui;
using vtn::ui::testing::Recorder;

namespace {

constexpr std::uint32_t kOpenWindows = WM_USER + 1;

TEST(NestedLoops, ACloseFromABoxEndsEveryLoopAndRunsOnceTheStackIsBack) {
    unsetenv("VTN_MESSAGE_BOX");
    Recorder main;
    ASSERT_TRUE(main.Create({.name = "main", .style = WS_POPUP, .rect = {0, 0, 10, 10}}));
    std::vector<std::string> seen;
    main.onMessage = [&](std::uint32_t m, WParam, LParam) -> LResult {
        if (m == WM_CLOSE) {
            // As the program's close handler does.
            if (InNestedLoop()) {
                seen.push_back("close deferred");
                EndNestedLoopsThen([&] { SendMessage(main.Handle(), WM_CLOSE); });
            } else {
                seen.push_back("close");
                PostQuitMessage(0);
            }
            return 1;
        }
        if (m != kOpenWindows) return 0;
        QTimer::singleShot(300, [&] { PostMessage(main.Handle(), WM_CLOSE); });
        const int first = MessageBox(main.Handle(), "Continue?", "Question", MB_YESNO);
        seen.push_back(first == IDYES ? "box: yes" : "box: " + std::to_string(first));
        const int second = MessageBox(main.Handle(), "Go on?", "Question", MB_OKCANCEL);
        seen.push_back(second == IDOK ? "second box: ok" : "second box: " + std::to_string(second));
        QDialog dialog;
        seen.push_back(dialog.exec() == QDialog::Rejected ? "dialog: cancelled" : "dialog: taken");
        Menu menu;
        menu.AppendItem(40088, "Environment Setting");
        seen.push_back(menu.Track(main.Handle(), {0, 0}, true) == 0 ? "menu: nothing"
                                                                    : "menu: chosen");
        seen.push_back("handler done");
        return 1;
    };
    PostMessage(main.Handle(), kOpenWindows);
    QTimer stuck;  // a loop nobody ended
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { PostQuitMessage(1); });
    stuck.start(20000);
    EXPECT_EQ(RunMessageLoop(), 0);
    const std::vector<std::string> expected = {
        "close deferred", "box: yes",     "second box: ok", "dialog: cancelled",
        "menu: nothing",  "handler done", "close"};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(EndingNestedLoops());
}

}  // namespace
