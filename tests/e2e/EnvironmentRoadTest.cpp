// The Environment dialog as a user meets it across starts: the numbers typed at the ends of what
// the dialog takes are written to option.dat by OK, shown again by the dialog at the next start,
// and still in the file after that start's close, even where the program applies them held to
// its own controls' ranges.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

// A spot of the voice frame's own background, between the title and the help button.
constexpr int kFrameSpotX = 350, kFrameSpotY = 26;
// The dialog's size in its own units; every control's place is given in them.
constexpr double kUnitsWide = 425, kUnitsHigh = 270;

struct Field {
    const char* what;
    Rect check;  // its check box, in dialog units (left, top, right, bottom)
    std::vector<std::pair<Rect, const char*>> edits;  // its fields and what is typed there
};

// Each numeric field at an end of what the dialog takes, or beyond what the program's own control
// takes (by time 15:0 is more than its slider's 600 seconds, no resolution is 0 x 0).
const Field kFields[] = {
    {"VOLUME", {10, 80, 56, 90}, {{{70, 80, 108, 92}, "100"}}},
    {"BYTIME", {10, 135, 57, 145}, {{{80, 135, 91, 147}, "15"}, {{100, 135, 110, 147}, "0"}}},
    {"BYVOLUME", {10, 150, 65, 160}, {{{80, 150, 110, 162}, "1000"}}},
    {"TRANSITION", {10, 195, 80, 205}, {{{80, 195, 108, 207}, "12.5"}}},
    {"RES", {230, 35, 262, 45}, {{{266, 35, 291, 47}, "0"}, {{306, 35, 331, 47}, "0"}}},
    {"FPS", {230, 50, 263, 60}, {{{266, 50, 294, 62}, "120"}}},
    {"MIDIINPORT", {0, 0, 0, 0}, {{{275, 163, 300, 176}, "-5"}}},
};

const std::map<std::string, std::string> kWritten = {
    {"BGINCLUDE", "TRUE"}, {"BGTYPE", "SAME"},       {"BYTIME", "15:0"},
    {"BYVOLUME", "1000"},  {"FPS", "120"},           {"MIDIINPORT", "-5"},
    {"RES", "0*0"},        {"SHAPEINCLUDE", "TRUE"}, {"TRANSITION", "12.500000"},
    {"VOLUME", "100"}};

std::string OptionText(const std::map<std::string, std::string>& options) {
    std::string text;
    for (const auto& [key, value] : options) text += key + "\r\n" + value + "\r\n";
    return text;
}

// Pixels that differ by more than a small tolerance in `area` (dialog pixels).
int Differing(const Picture& a, const Picture& b, const Rect& area) {
    int count = 0;
    for (int y = area.top; y < area.bottom && y < a.height && y < b.height; ++y)
        for (int x = area.left; x < area.right && x < a.width && x < b.width; ++x) {
            const uint32_t p = a.At(x, y), q = b.At(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 24) {
                    ++count;
                    break;
                }
        }
    return count;
}

class EnvironmentRoad : public RoadFixture {
protected:
    EnvironmentRoad()
        : RoadFixture({.tools = {"Xvfb", "xdotool", "sox", "openbox"},
                       .windowManager = true,
                       .toneFile = "quiet.wav",
                       .toneSeconds = 60,
                       .toneHz = 440,
                       .toneGain = "-50"}) {}

    std::string OptionFile() const { return copy.Dir() + "/bin/Veltrane/dat/option.dat"; }

    void Start() {
        StartProgram();
        if (HasFatalFailure()) return;
        FindMainWindow(false, {"Voice_Exit_Btn"});
    }

    void Close() {
        ClickCentre(OnScreen("Voice_Exit_Btn"));
        if (HasFatalFailure()) return;
        ASSERT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    }

    // "Environment Setting", the frame menu's last item.
    void OpenDialog() {
        ASSERT_TRUE(ChooseFromMenu(frameX + kFrameSpotX, frameY + kFrameSpotY, {"Up", "Return"}))
            << "no frame menu" << Log();
        ASSERT_TRUE(server->WaitForWindow("Environment", 10000, &dialog, &dialogId, 300, 200))
            << "no Environment dialog" << Log();
        MovePointerOff();
        // Drawn whole: Qt puts the window on the screen at once.
        ASSERT_TRUE(DialogReady(dialog, dialogId));
    }

    void CloseDialog(const std::string& key) {
        ASSERT_TRUE(server->Key(dialogId, key));
        for (double end = NowMs() + 5000; server->HasWindow("Environment") && NowMs() < end;)
            SleepMs(100);
        ASSERT_FALSE(server->HasWindow("Environment"));
    }

    // A place in dialog units as pixels inside the dialog.
    Rect InDialog(const Rect& units) const {
        const double sx = dialog.Width() / kUnitsWide, sy = dialog.Height() / kUnitsHigh;
        return {int(units.left * sx), int(units.top * sy), int(units.right * sx),
                int(units.bottom * sy)};
    }
    void ClickUnits(const Rect& units) {
        const Rect r = InDialog(units);
        ASSERT_TRUE(server->Click(dialog.left + (r.left + r.right) / 2,
                                  dialog.top + (r.top + r.bottom) / 2));
        SleepMs(150);
    }

    Rect dialog;
    unsigned long dialogId{};
};

}  // namespace

TEST_F(EnvironmentRoad, NumbersAtTheEndsOfTheirRangesSurviveARestartInTheFileAndOnScreen) {
    Start();
    if (HasFatalFailure()) return;
    OpenDialog();
    if (HasFatalFailure()) return;
    const Picture empty = server->Grab(dialog);
    for (const Field& f : kFields) {
        if (f.check.right > 0) ClickUnits(f.check);
        for (const auto& [units, text] : f.edits) {
            ClickUnits(units);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(server->Keys({"ctrl+a"}));
            ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "40", "--", text},
                              {server->DisplayEnv()}, 20000),
                      0);
        }
    }
    ClickUnits({140, 250, 190, 264});  // OK
    if (HasFatalFailure()) return;
    for (double end = NowMs() + 5000; server->HasWindow("Environment") && NowMs() < end;)
        SleepMs(100);
    ASSERT_FALSE(server->HasWindow("Environment")) << "OK refused the values" << Log();
    // As the dialog shows them when it opens.
    OpenDialog();
    if (HasFatalFailure()) return;
    const Picture typed = server->Grab(dialog);
    WritePpm(typed, copy.Dir() + "/typed.ppm");
    CloseDialog("Escape");
    if (HasFatalFailure()) return;
    Close();
    if (HasFatalFailure()) return;
    EXPECT_EQ(ReadFile(OptionFile()), OptionText(kWritten)) << "written by OK and the close";

    // The next start shows every value again and keeps it in the file through its close.
    Start();
    if (HasFatalFailure()) return;
    OpenDialog();
    if (HasFatalFailure()) return;
    const Picture again = server->Grab(dialog);
    WritePpm(again, copy.Dir() + "/again.ppm");
    for (const Field& f : kFields)
        for (const auto& [units, text] : f.edits) {
            Rect r = InDialog(units);
            // Inside the frame of the field.
            r = {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
            // A 0 reads as the empty dialog's own; its tick tells it apart.
            if (std::string(text) != "0")
                EXPECT_GT(Differing(empty, typed, r), 5) << f.what << " " << text << " not shown";
            EXPECT_LE(Differing(typed, again, r), 2) << f.what << " " << text << " lost";
        }
    for (const Field& f : kFields)
        if (f.check.right > 0) {
            const Rect r = InDialog(f.check);
            EXPECT_LE(Differing(typed, again, r), 2) << f.what << " no longer ticked";
        }
    CloseDialog("Escape");
    if (HasFatalFailure()) return;
    Close();
    if (HasFatalFailure()) return;
    EXPECT_EQ(ReadFile(OptionFile()), OptionText(kWritten)) << "after the next start's close";
}

// A German desktop's user types the transition delay with a comma: OK keeps the dialog open and
// the box says that a dot is expected; with the dot the delay is taken and written.
TEST_F(EnvironmentRoad, ADelayTypedWithACommaIsToldToTakeADot) {
    const Field& transition = kFields[3];
    ASSERT_STREQ(transition.what, "TRANSITION");
    Start();
    if (HasFatalFailure()) return;
    OpenDialog();
    if (HasFatalFailure()) return;
    ClickUnits(transition.check);
    const Rect ok{140, 250, 190, 264};
    const std::string told =
        "Please enter a number, with a dot before the decimals (1.5, not 1,5).";
    for (const char* text : {"1,5", "1.5"}) {
        SCOPED_TRACE(text);
        ClickUnits(transition.edits[0].first);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(server->Keys({"ctrl+a"}));
        ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "40", "--", text}, {server->DisplayEnv()},
                          20000),
                  0);
        ClickUnits(ok);
        if (HasFatalFailure()) return;
        SleepMs(1000);
        if (std::string(text) == "1,5") {
            EXPECT_TRUE(server->HasWindow("Environment")) << "OK took 1,5";
            EXPECT_NE(ReadFile(copy.Dir() + "/log").find("] " + told), std::string::npos) << Log();
        }
    }
    for (double end = NowMs() + 5000; server->HasWindow("Environment") && NowMs() < end;)
        SleepMs(100);
    ASSERT_FALSE(server->HasWindow("Environment")) << "OK refused 1.5" << Log();
    Close();
    if (HasFatalFailure()) return;
    EXPECT_NE(ReadFile(OptionFile()).find("TRANSITION\r\n1.500000\r\n"), std::string::npos)
        << ReadFile(OptionFile());
}
