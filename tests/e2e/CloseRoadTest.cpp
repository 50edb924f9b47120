// The program closed by its exit button while second starts hand their files over, as when the
// user starts it again from the file manager just as they close it: the program ends.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

class CloseRoad : public RoadFixture {
protected:
    CloseRoad() : RoadFixture({.tools = {"Xvfb", "xdotool"}}) {}
};

TEST_F(CloseRoad, ClosingWhileSecondStartsHandOverEndsTheProgram) {
    ASSERT_TRUE(copy.LayoutRect("Main", "Voice_Exit_Btn", &buttons["Voice_Exit_Btn"]));
    // A file the running copy passes over: nothing opens, no dialog holds the close.
    const std::string handed = copy.Home() + "/notes.txt";
    std::ofstream(handed) << "not a preset";
    StartProgram();
    if (HasFatalFailure()) return;
    FindMainWindow(false);
    if (HasFatalFailure()) return;
    // Second starts every 40 ms from shortly before the click to well into the close, so that
    // their hand-overs reach the running copy while it shuts down.
    constexpr int kStarts = 14, kClickAfter = 4;
    std::vector<std::unique_ptr<Process>> seconds;
    for (int i = 0; i < kStarts && program.Running(); ++i) {
        if (i == kClickAfter) ClickCentre(OnScreen("Voice_Exit_Btn"));
        if (HasFatalFailure()) return;
        seconds.push_back(std::make_unique<Process>());
        ASSERT_TRUE(seconds.back()->Start({copy.Program(), handed}, Env(),
                                          copy.Dir() + "/second" + std::to_string(i) + ".log"));
        SleepMs(40);
    }
    EXPECT_EQ(program.WaitExit(30000), 0) << "the program did not end after its close" << Log();
    // A second start that came after the close may have become the running copy; it is ended
    // with the test.
}

}  // namespace
