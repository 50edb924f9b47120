// Preset files as a user brings them in and keeps them: dragged from a file manager onto the
// main window, the dropped preset is shown at once; saved from the context menu's "Save As (Add
// Preset)" through the save dialog, the live preset becomes a new file in the list. After closing
// and starting the program again they are still in the preset list, where the X key steps to them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "foundation/pack/nPackFile.h"
#include "tests/e2e/GreenPreset.h"
#include "tests/e2e/RoadFixture.h"
#include "visual/preset/PresetFile.h"

using namespace vtn::e2e;

namespace {

class PresetDrop : public RoadFixture {
protected:
    PresetDrop() : RoadFixture({.toneFile = "tone.wav", .toneSeconds = 60, .toneHz = 330}) {}

    void SetUp() override {
        RoadFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        preset = copy.Home() + "/green.PS2";
        ASSERT_TRUE(WriteGreenPreset(preset));
    }

    void Start() {
        StartProgram();
        if (HasFatalFailure()) return;
        FindMainWindow(false, {"Voice_Exit_Btn"});
        if (HasFatalFailure()) return;
        // Start: the picture area shows the live picture from now on.
        ASSERT_TRUE(server->Key(windowId, "space"));
        SleepMs(1500);
    }

    // Waits until most of the preview is green; the last look at it.
    HueSummary WaitForGreen(int timeoutMs) {
        HueSummary s;
        for (double end = NowMs() + timeoutMs; NowMs() < end; SleepMs(250)) {
            s = SummariseHues(GrabPreview());
            if (s.hue >= 0 && HueDistance(s.hue, kGreenHue) <= 20 && s.colouredShare > 0.5) break;
        }
        return s;
    }

    bool IsGreen(const HueSummary& s) const {
        return s.hue >= 0 && HueDistance(s.hue, kGreenHue) <= 20 && s.colouredShare > 0.5;
    }

    void Close() {
        ClickCentre(OnScreen("Voice_Exit_Btn"));
        if (HasFatalFailure()) return;
        EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    }

    std::string preset;
};

}  // namespace

TEST_F(PresetDrop, ADroppedPresetIsShownAndStaysInTheListAfterARestart) {
    Start();
    if (HasFatalFailure()) return;
    const HueSummary before = SummariseHues(GrabPreview());
    ASSERT_FALSE(before.hue >= 0 && HueDistance(before.hue, kGreenHue) <= 20 &&
                 before.colouredShare > 0.5)
        << "the first preset is green already";

    const Rect p = Offset(preview, frameX, frameY);
    ASSERT_TRUE(
        server->DropFiles(windowId, (p.left + p.right) / 2, (p.top + p.bottom) / 2, {preset}))
        << "the main window did not take the drop" << Log();
    MovePointerOff();
    const HueSummary dropped = WaitForGreen(10000);
    if (dropped.colouredShare <= 0.5) WritePpm(server->Grab(window), copy.Home() + "/drop.ppm");
    EXPECT_LE(HueDistance(dropped.hue, kGreenHue), 20) << "hue " << dropped.hue << Log();
    EXPECT_GT(dropped.colouredShare, 0.5);
    Close();
    if (HasFatalFailure()) return;
    const std::string saved = ReadFile(copy.Dir() + "/bin/Veltrane/dat/userpresetlist.dat");
    EXPECT_NE(saved.find(preset + "\r\n"), std::string::npos) << saved;

    // Started again: the list opens on Preset1; X steps through the 20 built-in presets to it.
    Start();
    if (HasFatalFailure()) return;
    const HueSummary first = SummariseHues(GrabPreview());
    EXPECT_FALSE(first.hue >= 0 && HueDistance(first.hue, kGreenHue) <= 20 &&
                 first.colouredShare > 0.5);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(server->Key(windowId, "x"));
        SleepMs(150);
    }
    const HueSummary again = WaitForGreen(10000);
    EXPECT_LE(HueDistance(again.hue, kGreenHue), 20) << "hue " << again.hue << Log();
    EXPECT_GT(again.colouredShare, 0.5);
    Close();
}

TEST_F(PresetDrop, SaveAsFromTheMenuWritesTheLivePresetWithItsDescriptionIntoTheList) {
    Start();
    if (HasFatalFailure()) return;
    const Rect p = Offset(preview, frameX, frameY);
    ASSERT_TRUE(
        server->DropFiles(windowId, (p.left + p.right) / 2, (p.top + p.bottom) / 2, {preset}))
        << "the main window did not take the drop" << Log();
    MovePointerOff();
    ASSERT_TRUE(IsGreen(WaitForGreen(10000))) << "the dropped preset is not shown" << Log();

    Rect dialog;
    unsigned long dialogId = 0;
    ASSERT_TRUE(OpenSaveAsDialog(&dialog, &dialogId)) << "no save dialog" << Log();
    ASSERT_TRUE(DialogReady(dialog, dialogId));

    // The file name goes to the name field, which has the keyboard.
    const std::string saved = copy.Home() + "/again.PS2";
    ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "30", saved}, {server->DisplayEnv()}, 20000),
              0);
    // The panel lies below the standard controls: its description edit shows what is typed into
    // it, and "Mic In" is chosen with the mouse.
    constexpr int kPanelHeight = 141, kMargin = 5;
    const int panelTop = dialog.bottom - kPanelHeight - kMargin;
    const Rect edit{dialog.left + 30, panelTop + 30, dialog.left + 400, panelTop + 58};
    const Picture empty = server->Grab(edit);
    const std::string description = "Green sea";
    ASSERT_TRUE(server->Click(dialog.left + 200, panelTop + 44));
    ASSERT_EQ(
        RunTool({"xdotool", "type", "--delay", "30", description}, {server->DisplayEnv()}, 20000),
        0);
    double typed = 0;
    WaitUntil([&] { return (typed = DifferingShare(empty, server->Grab(edit), 48)) > 0.01; }, 5000);
    if (typed <= 0.01) WritePpm(server->Grab(dialog), copy.Home() + "/dialog.ppm");
    EXPECT_GT(typed, 0.01) << "the description does not show in the dialog";
    ASSERT_TRUE(server->Click(dialog.left + 351, panelTop + 108));
    ASSERT_TRUE(server->Keys({"alt+s"}));
    for (double end = NowMs() + 10000; access(saved.c_str(), F_OK) != 0 && NowMs() < end;)
        SleepMs(200);
    ASSERT_EQ(access(saved.c_str(), F_OK), 0) << "no file written" << Log();
    for (double end = NowMs() + 5000; server->HasWindow("Save As") && NowMs() < end;) SleepMs(100);
    EXPECT_FALSE(server->HasWindow("Save As"));
    nPackFile package;
    ASSERT_TRUE(package.Open(saved.c_str()));
    PresetFile back;
    ASSERT_EQ(back.ReadPresetData(package, "PresetData"), 1);
    EXPECT_EQ(std::string(back.Header().description), description);
    EXPECT_EQ(back.Addon().nAutoInput, 3);
    package.Close();
    MovePointerOff();
    Close();
    if (HasFatalFailure()) return;
    const std::string list = ReadFile(copy.Dir() + "/bin/Veltrane/dat/userpresetlist.dat");
    EXPECT_NE(list.find(preset + "\r\n" + saved + "\r\n"), std::string::npos) << list;

    // Started again: the saved preset follows the opened one; X reaches it as the 22nd item.
    Start();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(IsGreen(SummariseHues(GrabPreview())));
    for (int i = 0; i < 21; ++i) {
        ASSERT_TRUE(server->Key(windowId, "x"));
        SleepMs(150);
    }
    const HueSummary again = WaitForGreen(10000);
    EXPECT_TRUE(IsGreen(again)) << "hue " << again.hue << Log();
    Close();
}
