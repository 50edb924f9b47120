#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Print.h"
#include "platform/ui/Shell.h"
#include "platform/ui/ToolTip.h"
#include "platform/ui/tests/Recorder.h"
#include "platform/ui/tests/UiEnvironment.h"
#include "tests/ProcessTempFolder.h"

using namespace vtn::ui;
using vtn::ui::testing::Recorder;

TEST(MessageBoxes, AnswererStandsInForTheUser) {
    std::string seenText, seenCaption;
    SetMessageBoxAnswerer([&](const std::string& text, const std::string& caption, unsigned type) {
        seenText = text;
        seenCaption = caption;
        // The low four bits hold the set of buttons; masking keeps the icon flag from spoiling the
        // comparison.
        return (type & 0x0F) == MB_YESNO ? IDNO : IDOK;
    });
    EXPECT_EQ(MessageBox(nullptr, "Do you want to continue?", "Warning", MB_YESNO | MB_ICONWARNING),
              IDNO);
    EXPECT_EQ(seenCaption, "Warning");
    EXPECT_EQ(seenText, "Do you want to continue?");
    SetMessageBoxAnswerer({});
}

TEST(MessageBoxes, LogModeAnswersTheFirstButtonWithoutABox) {
    setenv("VTN_MESSAGE_BOX", "log", 1);
    EXPECT_EQ(MessageBox(nullptr, "Cannot open", "Error", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBox(nullptr, "Continue?", "Question", MB_YESNO), IDYES);
    unsetenv("VTN_MESSAGE_BOX");
}

// News that later news makes stale: the program closes its box, and no box of other news.
TEST(MessageBoxes, TheProgramClosesTheBoxesOfOneTag) {
    unsetenv("VTN_MESSAGE_BOX");
    int otherTag = -1, closed = -1;
    // MessageBox does not return until its box is gone, so the closing has to be scheduled
    // beforehand and run from the box's own event loop.
    QTimer::singleShot(200, [&] {
        otherTag = CloseMessageBoxes("other news");
        closed = CloseMessageBoxes("news");
    });
    QTimer::singleShot(10000, [] { EndNestedLoops(); });  // a box left up
    EXPECT_EQ(MessageBox(nullptr, "The server went away.", "Player", MB_OK, "news"), IDOK);
    EXPECT_EQ(otherTag, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(CloseMessageBoxes("news"), 0) << "closed, yet still up";
}

TEST(Menus, GreyedAndCheckedItemsAndTheCommandReachesTheOwner) {
    Recorder owner;
    ASSERT_TRUE(owner.Create({.name = "owner", .style = WS_POPUP, .rect = {0, 0, 10, 10}}));
    Menu menu;
    Menu& channels = menu.AppendSubmenu("Midi Channel Setting");
    // The ids run from 40092 (Ch1) to 40107 (Ch16), so 40094 below is Ch3 and 40095 is Ch4.
    for (unsigned k = 0; k < 16; ++k)
        channels.AppendItem(40092 + k, "Ch" + std::to_string(k + 1), MF_CHECKED);
    menu.AppendSeparator();
    menu.AppendItem(40088, "Environment Setting", MF_GRAYED);
    // The item sits in the submenu, yet it is changed through the top menu: lookups by id go down
    // into submenus.
    EXPECT_TRUE(menu.CheckItem(40094, false));
    EXPECT_FALSE(menu.FindItem(40094)->checked);
    EXPECT_TRUE(menu.FindItem(40095)->checked);
    EXPECT_FALSE(menu.CheckItem(1, true));

    Menu::SetChooser([](const Menu&) { return 40088u; });
    EXPECT_EQ(menu.Track(owner.Handle(), {0, 0}), 0u);  // greyed: nothing chosen
    menu.EnableItem(40088, true);
    EXPECT_EQ(menu.Track(owner.Handle(), {0, 0}), 40088u);
    // Track ran twice, but the greyed try must send nothing, so one command is expected.
    ASSERT_EQ(owner.Of(WM_COMMAND).size(), 1u);
    EXPECT_EQ(owner.Of(WM_COMMAND)[0].w, 40088u);
    Menu::SetChooser({});
}

TEST(Shell, ProgramsStartWithArgumentsAndNoShell) {
    std::string what;
    std::vector<std::string> args;
    SetShellRecorder([&](const std::string& w, const std::vector<std::string>& a) {
        what = w;
        args = a;
        return true;
    });
    EXPECT_TRUE(StartProgram("/opt/vtn/VTNUpdate", {"-p"}));
    EXPECT_EQ(what, "/opt/vtn/VTNUpdate");
    EXPECT_EQ(args, std::vector<std::string>{"-p"});
    EXPECT_TRUE(OpenWithDesktop("/tmp"));
    EXPECT_EQ(what, "/tmp");
    SetShellRecorder({});
    // With the recorder gone this is a real start, which has to report that the program does not
    // exist.
    EXPECT_FALSE(StartProgram("/nonexistent/program", {}));
}

TEST(Shell, ScreensListThePrimaryFirst) {
    auto screens = GetScreens();
    ASSERT_FALSE(screens.empty());
    EXPECT_TRUE(screens.front().primary);
    EXPECT_GT(screens.front().geometry.Width(), 0);
}

TEST(ToolTips, WindowsKeepTheirTipText) {
    Recorder w;
    ASSERT_TRUE(w.Create({.name = "tip", .style = WS_POPUP, .rect = {0, 0, 10, 10}}));
    ToolTip::SetText(w.Handle(), "Max Frequency Rate");
    EXPECT_EQ(ToolTip::Text(w.Handle()), "Max Frequency Rate");
}

TEST(Printing, AJobWritesAPdfPageWithThePicture) {
    const auto pdf = std::filesystem::path(vtn::testsupport::ProcessTempFolder()) / "print.pdf";
    // A file left by an earlier run would otherwise satisfy the check at the end.
    std::filesystem::remove(pdf);
    SetPrintToFile(pdf.string());
    vtn::dib::Surface image;
    ASSERT_TRUE(image.Create(40, 20, 32));
    image.Image().fill(0xFFFF0000);
    PrintJob job;
    ASSERT_TRUE(job.Begin(true, Orientation::Landscape, "Print"));
    const Size page = job.PageSize();
    EXPECT_GT(page.cx, page.cy);  // landscape
    job.FillPage(0xFFFFFF);
    // The height is half the width, which keeps the 2 to 1 shape of the 40 by 20 image.
    job.DrawImage({0, 0, page.cx, page.cx / 2}, image);
    // The job has to end before the file is read back.
    ASSERT_TRUE(job.End());
    SetPrintToFile({});
    std::ifstream in(pdf, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}
