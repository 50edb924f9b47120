// Saving the live preset from the running program, in the test process: the main window's
// "Save As (Add Preset)" opens the save-preset dialog, and what the user set in it is what the
// written file holds; the file joins the preset list and stays there through close. A write that
// fails is reported and changes nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/AddPresetDialog.h"
#include "app/EnvironmentDialog.h"
#include "app/MainWindow.h"
#include "app/StartOptions.h"
#include "app/tests/InProcessShell.h"
#include "app/tests/ProgramRun.h"
#include "audio/AudioStartup.h"
#include "foundation/pack/nPackFile.h"
#include "panels/UIPresetListWnd.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "tests/TestPaths.h"
#include "visual/preset/PresetFile.h"

using vtn::test::ReadAll;

namespace {

QAbstractButton* Button(CAddPresetWnd& d, int id) {
    return qobject_cast<QAbstractButton*>(d.Control(id));
}

// Stands in for the user at the save dialog: `act` works the panel, then `path` is confirmed
// (an empty path cancels).
void AtTheDialog(const std::function<void(CAddPresetWnd&)>& act, const std::string& path) {
    YFileDialog::SetChooser(
        [act, path](const YFileDialog& d) -> std::optional<std::vector<std::string>> {
            auto& dialog = const_cast<CAddPresetWnd&>(dynamic_cast<const CAddPresetWnd&>(d));
            act(dialog);
            if (path.empty()) return std::nullopt;
            return std::vector<std::string>{path};
        });
}

void SaveAsFromTheMenu() {
    g_mainWnd.OnCommand(UIPresetListWnd::kCmdSaveAs);
}

}  // namespace

TEST(SavePreset, TheDialogsValuesReachTheFileTheListAndTheSavedList) {
    vtn::test::ProgramFolderCopy folder("vtn_save_preset");
    setenv("VTN_SOUND", "null", 1);
    const std::string dat = folder.Bin() + "/Veltrane/dat";
    std::ofstream(dat + "/option.dat")
        << vtn::app::FormatOptionText({{"BGINCLUDE", "TRUE"}, {"SHAPEINCLUDE", "FALSE"}});
    std::vector<std::string> messages;
    vtn::ui::SetMessageBoxAnswerer([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return vtn::ui::IDOK;
    });
    ASSERT_TRUE(vtn::test::CreateMainWindow(folder, VTN_BIN_DIR));
    ASSERT_TRUE(messages.empty()) << messages.front();
    UIPresetListWnd& list = g_mainWnd.m_setFrame.PresetList();
    const int builtIn = list.Count();
    ASSERT_EQ(builtIn, 20);

    // Cancelled: nothing is written or added. Without any saved options the save dialog's
    // boxes show what the Environment dialog shows: both images included.
    const vtn::app::OptionMap savedOptions = g_mainWnd.m_options;
    g_mainWnd.m_options.clear();
    bool bgFirst = false, shapeFirst = false;
    AtTheDialog(
        [&](CAddPresetWnd& d) {
            bgFirst = Button(d, CAddPresetWnd::kIncludeBG)->isChecked();
            shapeFirst = Button(d, CAddPresetWnd::kIncludeShape)->isChecked();
        },
        "");
    SaveAsFromTheMenu();
    EXPECT_EQ(list.Count(), builtIn);
    EXPECT_TRUE(messages.empty());
    {
        CEnvironmentDlg environment(nullptr, g_mainWnd.m_options);
        const auto ticked = [&](int id) {
            return qobject_cast<QAbstractButton*>(environment.Control(id))->isChecked();
        };
        EXPECT_EQ(bgFirst, ticked(CEnvironmentDlg::kIncludeBg));
        EXPECT_EQ(shapeFirst, ticked(CEnvironmentDlg::kIncludeShape));
        EXPECT_TRUE(bgFirst && shapeFirst);
    }
    g_mainWnd.m_options = savedOptions;

    // The background box starts ticked from the options, the shape box unticked; the user ticks
    // it, types a description, picks "Mic In" and confirms.
    const std::string description = "Calm sea at night, 밤바다\nsecond line";
    const std::string saved = folder.dir + "/calm.PS2";
    bool bgShown = false, shapeShown = true;
    AtTheDialog(
        [&](CAddPresetWnd& d) {
            bgShown = Button(d, CAddPresetWnd::kIncludeBG)->isChecked();
            shapeShown = Button(d, CAddPresetWnd::kIncludeShape)->isChecked();
            Button(d, CAddPresetWnd::kIncludeShape)->click();
            qobject_cast<QPlainTextEdit*>(d.Control(CAddPresetWnd::kDescription))
                ->setPlainText(QString::fromStdString(description));
            Button(d, CAddPresetWnd::kAutoInputMicIn)->click();
        },
        saved);
    SaveAsFromTheMenu();
    EXPECT_TRUE(bgShown);
    EXPECT_FALSE(shapeShown);
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_EQ(list.Count(), builtIn + 1);
    EXPECT_EQ(list.GetItemName(builtIn), saved);
    EXPECT_EQ(g_mainWnd.m_lastPresetFolder, folder.dir);
    EXPECT_EQ(GetPresetAddonBlock(saved).nAutoInput, 3);

    nPackFile package;
    ASSERT_TRUE(package.Open(saved.c_str()));
    PresetFile back;
    ASSERT_EQ(back.ReadPresetData(package, "PresetData"), 1);
    const auto& header = back.Header();
    EXPECT_EQ(std::string(header.description, description.size()), description);
    EXPECT_EQ(header.description[description.size()], '\0');
    EXPECT_EQ(header.shapesIncluded, 1u);
    EXPECT_EQ(header.backgroundsIncluded, 1u);
    EXPECT_EQ(back.Addon().nAutoInput, 3);
    package.Close();

    // A write that fails (a folder stands where the file would go, or the folder is missing):
    // the message, no new item, and what was there is still there.
    const std::string taken = folder.dir + "/taken.PS2";
    ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
    std::ofstream(taken + "/inside.txt") << "kept";
    const std::string before = ReadAll(saved);
    for (const std::string& path : {taken, folder.dir + "/missing/lost.PS2"}) {
        messages.clear();
        AtTheDialog([](CAddPresetWnd&) {}, path);
        SaveAsFromTheMenu();
        EXPECT_EQ(messages, std::vector<std::string>{"Fail to save preset."}) << path;
        EXPECT_EQ(list.Count(), builtIn + 1) << path;
    }
    EXPECT_EQ(ReadAll(taken + "/inside.txt"), "kept");
    EXPECT_EQ(ReadAll(saved), before);

    // The shown preset's own file chosen: it is saved in place and nothing is added.
    list.ClearSelection();
    list.SelectItem(builtIn, true, YUIListWnd::kSelect);
    list.ApplyItem(builtIn);
    ASSERT_EQ(UIPresetListWnd::ShownPresetName(), saved);
    messages.clear();
    const int size = g_currentPreset.nShapeSize == 77 ? 78 : 77;
    g_currentPreset.nShapeSize = size;
    AtTheDialog([](CAddPresetWnd&) {}, saved);
    SaveAsFromTheMenu();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(list.Count(), builtIn + 1);
    nPackFile again;
    ASSERT_TRUE(again.Open(saved.c_str()));
    PresetFile resaved;
    ASSERT_EQ(resaved.ReadPresetData(again, "PresetData"), 1);
    EXPECT_EQ(resaved.Body().nShapeSize, size) << "the shown preset was not saved in place";
    again.Close();
    YFileDialog::SetChooser({});

    // Close keeps the saved preset in the user's list.
    vtn::ui::PumpMessages(100);
    vtn::ui::SendMessage(g_mainWnd.Handle(), vtn::ui::WM_CLOSE);
    EXPECT_NE(ReadAll(dat + "/userpresetlist.dat").find(saved + "\r\n"), std::string::npos);
    vtn::audio::DestroyAudioModules();
    vtn::ui::SetMessageBoxAnswerer(nullptr);
}
