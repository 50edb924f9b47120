/*
 * Runs the preset list inside a fake main window and checks what it loads, shows, edits and writes
 * back to userpresetlist.dat. BuildPanels is the moment of loading, so the files, arguments,
 * options and firstStart a case depends on must be in place before that call. Indexes 0 to 19 are
 * the built-in presets and user presets start at 20, which is also the first item of page 1. A
 * restart is played by letting one window go out of scope and building another on the same folder.
 * The tests of refusal messages need no window and call the message function directly.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "panels/UserPresetListFile.h"
#include "panels/tests/ListTestSupport.h"
#include "visual/preset/PresetTable.h"
#include "visual/sequencer/PresetSequencer.h"

using namespace listtest;

namespace {

class PresetList : public ListTest {
protected:
    std::vector<std::string> Names(UIPresetListWnd& list) {
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetItemName(i));
        return names;
    }
    // The name is asked of the class and not of a list object, so it tells what the program shows
    // as a whole and needs no list at hand.
    std::string Shown() { return UIPresetListWnd::ShownPresetName(); }
    // Goes through the program's own text builder, so the header and line ends are right without
    // being repeated here. Cases about unreadable files write raw text with WriteAll instead.
    void WriteList(const TempFolder& dir, const std::vector<std::string>& names) {
        WriteAll(dir / "userpresetlist.dat", vtn::panels::UserPresetListText(names));
    }
};

}  // namespace

TEST_F(PresetList, StartsWithTheBuiltInPresetsAndShowsTheFirst) {
    TempFolder dir;
    FakeMainWindow main(dir);
    ASSERT_TRUE(main.BuildPanels());
    UIPresetListWnd& list = main.set.PresetList();
    // An assertion that stops the test, because the reads of items 0 and 19 below need the items
    // to be there.
    ASSERT_EQ(list.Count(), 20);
    EXPECT_EQ(list.GetItemName(0), "Preset1");
    EXPECT_EQ(list.GetItemName(19), "Preset20");
    EXPECT_EQ(Shown(), "Preset1");
    EXPECT_EQ(main.set.Tab(), UISetFrame::SETTAB_PRESET);
    // Twenty items fill page 0 and the last page index stays 0, so there is no page to turn to.
    // Counting 20 / 20 = 1 as a further page would enable the button here.
    EXPECT_FALSE(main.set.NextButton().IsEnabled());  // exactly 20 items
}

// AddFile answers 1 when the path is in the list afterwards and 0 when it was refused. The answer
// alone does not tell whether an item was added, so the count is checked after the five calls: 20
// + 1 = 21.
TEST_F(PresetList, AddsPresetFilesOnceAndRefusesOtherFiles) {
    TempFolder dir;
    FakeMainWindow main(dir);
    ASSERT_TRUE(main.BuildPanels());
    UIPresetListWnd& list = main.set.PresetList();
    const std::string a = WritePresetFile(dir, "a.PS2", 0x000000FF);
    WriteAll(dir / "broken.PS2", "not a preset");
    WriteAll(dir / "list.PSL", "whatever");
    EXPECT_EQ(list.AddFile(a), 1);
    EXPECT_EQ(list.AddFile(a), 1);  // listed already: success, nothing added
    // Three separate grounds for refusal: the content is no preset, the type is not one the list
    // opens, and the file does not exist.
    EXPECT_EQ(list.AddFile(dir / "broken.PS2"), 0);
    EXPECT_EQ(list.AddFile(dir / "list.PSL"), 0);
    EXPECT_EQ(list.AddFile(dir / "missing.ps2"), 0);
    ASSERT_EQ(list.Count(), 21);
    EXPECT_EQ(list.GetItemName(20), a);
    // The preset table is keyed by the same full path that names the item, so a listed file can be
    // looked up by its item name.
    EXPECT_NE(ThePresetTable().Find(a), nullptr);
    // Page 0 holds items 0 to 19, so item 20 has no thumbnail until the list turns to page 1.
    list.LastPage();  // thumbnails are made for the page on screen
    const YDibDC* thumb = list.GetPresetThumbnail(20, false);
    ASSERT_NE(thumb, nullptr);
    // The same value was given to WritePresetFile, which ties the thumbnail to this file and not
    // to a default picture.
    EXPECT_EQ(thumb->GetPixel(10, 10), 0x000000FFu);
}

TEST_F(PresetList, TheSavedListIsReadBackAndWrittenWholeAtClose) {
    TempFolder dir;
    const std::string a = WritePresetFile(dir, "a.PS2", 0x0000FF00);
    const std::string b = WritePresetFile(dir, "b.PS", 0x00FF0000);
    std::vector<std::string> saved;
    for (int i = 1; i <= 20; ++i) saved.push_back("Preset" + std::to_string(i));
    // Behind the 20 built-in names come one file listed twice and one that does not exist, 24
    // lines in all.
    saved.insert(saved.end(), {a, b, a, dir / "gone.PS2"});
    WriteList(dir, saved);
    FakeMainWindow main(dir);
    ASSERT_TRUE(main.BuildPanels());
    UIPresetListWnd& list = main.set.PresetList();
    ASSERT_EQ(list.Count(), 22);  // the path listed twice gives one item; a missing file none
    EXPECT_EQ(list.GetItemName(20), a);
    EXPECT_EQ(list.GetItemName(21), b);
    EXPECT_FALSE(list.History().CanUndo());  // loaded presets cannot be undone
    EXPECT_EQ(list.CurrentPage(), 1);        // the first page of user presets

    ASSERT_TRUE(list.SaveUserPresetList(dir / "userpresetlist.dat"));
    const auto names = vtn::panels::ReadUserPresetList(dir / "userpresetlist.dat", "");
    // The result may hold no list at all, so it has to be tested before it is dereferenced below.
    ASSERT_TRUE(names);
    // The missing file stays listed for a later start.
    ASSERT_EQ(names->size(), 23u);
    EXPECT_EQ((*names)[21], b);
    EXPECT_EQ(names->back(), dir / "gone.PS2");
}

// Presets that cannot be opened at start (a disk not plugged in, a folder or a damaged file in
// the preset's place for now) stay in userpresetlist.dat, and come back once they can be opened.
TEST_F(PresetList, EntriesThatCannotBeOpenedNowAreKeptForALaterStart) {
    TempFolder dir;
    const std::string a = WritePresetFile(dir, "a.PS2", 0x0000FF00);
    const std::string b = WritePresetFile(dir, "b.PS2", 0x00FF0000);
    // Here the parent folder is absent as well, unlike moved.PS2, where only the file itself is
    // missing from an existing folder.
    const std::string unplugged = "/media/vtn-no-such-disk/mine.PS2";
    const std::string folder = dir / "folder.PS2";
    const std::string damaged = dir / "damaged.PS";
    std::filesystem::create_directory(folder);
    WriteAll(damaged, "not a preset");
    std::vector<std::string> saved;
    for (int i = 1; i <= 20; ++i) saved.push_back("Preset" + std::to_string(i));
    // The unusable entries stand before, between and after a, so finding a at 20 and b at 21 shows
    // that skipped lines leave no gaps and do not disturb the order.
    saved.insert(saved.end(), {unplugged, a, folder, damaged, dir / "moved.PS2", b});
    WriteList(dir, saved);
    const std::string path = dir / "userpresetlist.dat";
    {
        // This window lives in a scope of its own, so it is gone before the next start is built on
        // the same folder.
        FakeMainWindow main(dir);
        ASSERT_TRUE(main.BuildPanels());
        UIPresetListWnd& list = main.set.PresetList();
        ASSERT_EQ(list.Count(), 22);  // what can be used now is used
        EXPECT_EQ(list.GetItemName(20), a);
        EXPECT_EQ(list.GetItemName(21), b);
        std::string error;
        ASSERT_TRUE(list.SaveUserPresetList(path, &error)) << error;
    }
    const auto names = vtn::panels::ReadUserPresetList(path, "");
    ASSERT_TRUE(names);
    // Entries are counted and not looked up by position: each must be there once, neither lost nor
    // doubled, while their order is left open.
    for (const std::string& entry : {unplugged, folder, damaged, dir / "moved.PS2", a, b})
        EXPECT_EQ(std::count(names->begin(), names->end(), entry), 1) << entry;

    // The moved file is back: the next start lists it again.
    std::filesystem::copy_file(a, dir / "moved.PS2");
    FakeMainWindow again(dir);
    ASSERT_TRUE(again.BuildPanels());
    // 20 built-ins, a, b and the returned file make 23. The unplugged, folder and damaged entries
    // still cannot be opened and add no item.
    EXPECT_EQ(again.set.PresetList().Count(), 23);
    EXPECT_TRUE(again.set.PresetList().HasItemNamed(dir / "moved.PS2"));
}

TEST_F(PresetList, AListFileThatCannotBeReadIsNeverLostAtClose) {
    // The third text needs its explicit length of 11, which covers three raw bytes, seven letters
    // and the closing zero of the literal. Without it the string would end at its leading zero
    // byte and only repeat the empty case.
    const std::string cases[] = {
        "D:\\Presets\\a.PS2\r\nD:\\Presets\\b.PS2\r\n",  // no header line
        "#userpresetlist#\r\nPreset1\r\n",               // header in other letters
        std::string("\x00\xff\x13garbage", 11),          // not text at all
        "",                                              // empty
    };
    for (const std::string& bad : cases) {
        // PrintToString escapes unprintable bytes, so a failure names its case readably.
        SCOPED_TRACE(testing::PrintToString(bad));
        // A new folder for each text keeps a .bak made by one case from changing the result of the
        // next.
        TempFolder dir;
        const std::string path = dir / "userpresetlist.dat";
        const std::string a = WritePresetFile(dir, "a.PS2", 0x0000FF00);
        WriteAll(path, bad);
        {
            // A run that adds nothing leaves the file as it was.
            FakeMainWindow main(dir);
            ASSERT_TRUE(main.BuildPanels());
            // Nothing is taken from an unreadable file, not even the valid looking name behind the
            // wrong header of the second case.
            ASSERT_EQ(main.set.PresetList().Count(), 20);
            std::string error;
            // Leaving the file alone counts as success: with nothing added there is nothing to
            // write, so the caller gets no error to report.
            EXPECT_TRUE(main.set.PresetList().SaveUserPresetList(path, &error)) << error;
            const auto kept = ReadAll(path);
            // Built from both ends of the data and not from a C string, so zero bytes take part in
            // the comparison.
            EXPECT_EQ(std::string(kept.begin(), kept.end()), bad);
            // A backup belongs to a replacement. Were one made on every close, each idle run would
            // leave another copy behind.
            EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
        }
        {
            // A run that adds a preset writes its list and keeps the old file beside it.
            FakeMainWindow main(dir);
            // The file still holds the bad text here because the run before wrote nothing. This
            // half of the test depends on that.
            ASSERT_TRUE(main.BuildPanels());
            ASSERT_EQ(main.set.PresetList().AddFile(a), 1);
            std::string error;
            EXPECT_TRUE(main.set.PresetList().SaveUserPresetList(path, &error)) << error;
            // Read after the save has replaced the list, so the old bytes can only come from the
            // copy.
            const auto backup = ReadAll(path + ".bak");
            EXPECT_EQ(std::string(backup.begin(), backup.end()), bad);
        }
        FakeMainWindow again(dir);
        ASSERT_TRUE(again.BuildPanels());
        // The third start reads the newly written list: 20 built-ins and the added preset.
        ASSERT_EQ(again.set.PresetList().Count(), 21);
        EXPECT_EQ(again.set.PresetList().GetItemName(20), a);
    }
}

// The unreadable list is kept beside the ones kept before, never over them: at the first free
// name of userpresetlist.dat.bak, .bak.1, ...
TEST_F(PresetList, AnUnreadableListFileIsKeptAtAFreeNameAndNoEarlierOneIsReplaced) {
    const struct {
        const char* name;
        std::vector<std::string> before;  // names kept before (a folder when it ends in "/")
        // The ending, added to the list's path, under which the unreadable text must be found
        // after the save.
        std::string kept;
    } cases[] = {
        {"none before", {}, ".bak"},
        {"a .bak before", {".bak"}, ".bak.1"},
        {"a .bak and a folder .bak.1 before", {".bak", ".bak.1/"}, ".bak.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir / "userpresetlist.dat";
        const std::string a = WritePresetFile(dir, "a.PS2", 0x0000FF00);
        WriteAll(path, "no header\r\n");
        // Every file made here holds its own ending as text, so an overwritten backup would show
        // in the check at the end. A folder occupies a name just as a file does and must be
        // stepped over, not written into.
        for (const std::string& name : c.before) {
            if (name.back() == '/')
                std::filesystem::create_directory(path + name);
            else
                WriteAll(path + name, "kept before" + name);
        }
        FakeMainWindow main(dir);
        ASSERT_TRUE(main.BuildPanels());
        // Without an added preset the save would leave the list file as it is and make no copy.
        ASSERT_EQ(main.set.PresetList().AddFile(a), 1);
        std::string error;
        EXPECT_TRUE(main.set.PresetList().SaveUserPresetList(path, &error)) << error;
        const auto kept = ReadAll(path + c.kept);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "no header\r\n");
        // The names taken before must come through unchanged: folders still folders, files still
        // with their own text.
        for (const std::string& name : c.before) {
            if (name.back() == '/') {
                EXPECT_TRUE(std::filesystem::is_directory(path + name));
                continue;
            }
            const auto before = ReadAll(path + name);
            EXPECT_EQ(std::string(before.begin(), before.end()), "kept before" + name);
        }
    }
}

TEST_F(PresetList, AnUnreadableListFileThatCannotBeKeptIsNotReplaced) {
    TempFolder dir;
    const std::string path = dir / "userpresetlist.dat";
    const std::string a = WritePresetFile(dir, "a.PS2", 0x0000FF00);
    WriteAll(path, "no header\r\n");
    // Every backup name taken: no copy can be made.
    std::filesystem::create_directory(path + ".bak");
    // Together with the plain .bak this takes 1000 names, up to .bak.999, and has to cover every
    // name the save tries. If the save were changed to search further, it would find a free name
    // and this test would fail.
    for (int n = 1; n < 1000; ++n)
        std::filesystem::create_directory(path + ".bak." + std::to_string(n));
    FakeMainWindow main(dir);
    ASSERT_TRUE(main.BuildPanels());
    ASSERT_EQ(main.set.PresetList().AddFile(a), 1);
    std::string error;
    // The order of work matters: the copy comes before the overwrite, so a failed copy stops the
    // save while the old list is still whole. The added preset is not saved in that case.
    EXPECT_FALSE(main.set.PresetList().SaveUserPresetList(path, &error));
    // The message has to mention the backup, since the backup and not the list file is what could
    // not be written.
    EXPECT_NE(error.find(".bak"), std::string::npos) << error;
    const auto kept = ReadAll(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "no header\r\n");
}

TEST_F(PresetList, FirstStartNamesFilesUnderTheProgramFolder) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "Presets");
    const std::string a = WritePresetFile(dir, "Presets/a.PS2", 0x0000FF00);
    // On a first start the leading slash means the program folder and not the root of the file
    // system. The entry thus becomes the temporary folder's path followed by /Presets/a.PS2, which
    // is the name expected below.
    WriteList(dir, {"/Presets/a.PS2"});
    FakeMainWindow main(dir);
    // Has to be set before BuildPanels, which loads the list.
    main.firstStart = 1;
    ASSERT_TRUE(main.BuildPanels());
    ASSERT_EQ(main.set.PresetList().Count(), 21);
    EXPECT_EQ(main.set.PresetList().GetItemName(20), a);
}

TEST_F(PresetList, APresetFileOnTheCommandLineIsAddedToTheSavedList) {
    TempFolder dir;
    const std::string a = WritePresetFile(dir, "a.PS2", 0x0000FF00);
    const std::string b = WritePresetFile(dir, "b.PS2", 0x000000FF, "Ameba");
    // Only one built-in is named here, yet all 20 are listed below: the built-ins do not depend on
    // what the file says.
    WriteList(dir, {"Preset1", a});
    FakeMainWindow main(dir);
    main.arguments = {b};
    ASSERT_TRUE(main.BuildPanels());
    UIPresetListWnd& list = main.set.PresetList();
    // 20 built-ins, then a from the file at 20, then b from the command line at 21. The argument
    // joins the saved list and does not replace it.
    ASSERT_EQ(list.Count(), 22);
    EXPECT_EQ(list.GetItemName(20), a);
    EXPECT_EQ(list.GetItemName(21), b);
    EXPECT_EQ(Shown(), b);
    // This name was written into b only, so it shows that the preset was applied and not merely
    // listed and selected.
    EXPECT_EQ(g_currentPreset.strEqualizer, "Ameba");
}

TEST_F(PresetList, TheSelectionBecomesThePlayOrderAndShowsItsFirst) {
    TempFolder dir;
    FakeMainWindow main(dir);
    // The option counts from 1 and the list from 0, so 2, 5 and 7 become items 1, 4 and 6. The
    // blank before the 5 does no harm.
    main.options["PRESETLIST"] = "(2, 5,7)";
    ASSERT_TRUE(main.BuildPanels());
    const PresetSequencer& sequencer = ThePresetSequencer();
    EXPECT_EQ(sequencer.PlayOrder(), (std::list<int>{1, 4, 6}));
    EXPECT_EQ(sequencer.CurrentId(), 1);
    EXPECT_EQ(Shown(), "Preset2");
}

TEST_F(PresetList, ThePresetListOptionReadsNumbersBetweenBrackets) {
    using V = std::optional<std::vector<int>>;
    EXPECT_EQ(UISetFrame::ParsePresetListOption("(2, 5,7)"), V({2, 5, 7}));
    // A number without a closing bracket is not taken. The result is an empty list, which differs
    // from no list at all, so the vector is spelled out to make the expected optional hold one.
    EXPECT_EQ(UISetFrame::ParsePresetListOption("(3"), V(std::vector<int>{}));
    // Text that is no number reads as 0 and keeps its place, so 3 and x give two values.
    EXPECT_EQ(UISetFrame::ParsePresetListOption("(3,x)"), V({3, 0}));
    // Without the opening bracket the option is no list, and the result holds no value.
    EXPECT_EQ(UISetFrame::ParsePresetListOption("3"), std::nullopt);
}

TEST_F(PresetList, NextPresetStepsThroughTheListAndWraps) {
    TempFolder dir;
    const std::string a = WritePresetFile(dir, "a.PS2", 0x0000FF00);
    WriteList(dir, {a});
    FakeMainWindow main(dir);
    ASSERT_TRUE(main.BuildPanels());
    UIPresetListWnd& list = main.set.PresetList();
    // Building the panels leaves a selection behind, so it is cleared first. Selecting marks item
    // 19 and ApplyItem makes it the live preset; both are needed before stepping on from it.
    list.ClearSelection();
    list.SelectItem(19, true, YUIListWnd::kSelect);
    list.ApplyItem(19);
    // With 21 items the step from 19 to 20 crosses from page 0 to page 1, and the list has to turn
    // the page along with it.
    main.set.NextPreset();
    EXPECT_EQ(Shown(), a);
    EXPECT_EQ(list.CurrentPage(), 1);
    // Item 20 is the last, so the next step goes back to 0. The play order then holds that one
    // item and nothing of the earlier selection.
    main.set.NextPreset();
    EXPECT_EQ(Shown(), "Preset1");
    EXPECT_EQ(ThePresetSequencer().PlayOrder(), std::list<int>{0});
}

TEST_F(PresetList, CopiesArePastedAfterTheBuiltInsWithTheirOwnNamesAndComeBackAfterARestart) {
    TempFolder dir;
    std::string savedCopyName;
    {
        FakeMainWindow main(dir);
        ASSERT_TRUE(main.BuildPanels());
        UIPresetListWnd& list = main.set.PresetList();
        list.ClearSelection();
        list.SelectItem(2, true, YUIListWnd::kSelect);
        list.Copy();
        // Pasting at a built-in may not push the built-ins apart, so the copy goes to 20, the
        // first place behind them.
        list.SetTargetIndex(5);  // a right-clicked built-in
        list.Paste();
        // With -1 no item is the target and the copy goes to the end. Names count upward from the
        // source: the first copy of Preset3 is (2), the second (3).
        list.SetTargetIndex(-1);
        list.Paste();
        ASSERT_EQ(list.Count(), 22);
        EXPECT_EQ(list.GetItemName(20), "Preset3(2)");
        EXPECT_EQ(list.GetItemName(21), "Preset3(3)");
        ASSERT_NE(ThePresetTable().Find("Preset3(2)"), nullptr);
        // The copy shows the active picture; the built-in keeps its own.
        auto builtIn = std::dynamic_pointer_cast<SkinCellItemKind>(list.GetItem(2).data);
        auto copy = std::dynamic_pointer_cast<SkinCellItemKind>(list.GetItem(20).data);
        ASSERT_TRUE(builtIn && copy);
        // The two items must not share one object, or giving the copy its picture would change the
        // built-in as well.
        EXPECT_NE(builtIn.get(), copy.get());
        EXPECT_TRUE(copy->RectAt(0) == copy->RectAt(1));
        // One undo takes the last paste back.
        list.OnUndoCommand();
        EXPECT_EQ(list.Count(), 21);
        ASSERT_TRUE(list.SaveUserPresetList(dir / "userpresetlist.dat"));
        // Fetched while the list exists, because the window and its list end with this scope.
        savedCopyName = list.GetItemName(20);
    }
    FakeMainWindow again(dir);
    ASSERT_TRUE(again.BuildPanels());
    ASSERT_EQ(again.set.PresetList().Count(), 21);
    // The saved name is that of a copy and not the path of a file, and it must still be turned
    // back into an item.
    EXPECT_EQ(again.set.PresetList().GetItemName(20), savedCopyName);
}

TEST_F(PresetList, DeleteRemovesOnlyUserPresetsAndCanBeUndone) {
    TempFolder dir;
    const std::string a = WritePresetFile(dir, "a.PS2", 0x0000FF00);
    const std::string b = WritePresetFile(dir, "b.PS2", 0x00FF0000);
    WriteList(dir, {a, b});
    FakeMainWindow main(dir);
    ASSERT_TRUE(main.BuildPanels());
    UIPresetListWnd& list = main.set.PresetList();
    list.ClearSelection();
    // A built-in is selected along with both user presets, to show that delete passes over it: 22
    // - 2 = 20.
    for (int i : {3, 20, 21}) list.SelectItem(i, true, YUIListWnd::kSelect);
    list.ApplyItem(3);
    EXPECT_TRUE(main.set.DeleteButton().IsEnabled());
    list.OnDeleteCommand();
    EXPECT_EQ(list.Count(), 20);
    // The built-in at 3 was selected and live and was not deleted, yet selection and shown preset
    // both go to item 0 after a delete.
    EXPECT_EQ(list.Selection(), std::set<int>{0});
    EXPECT_EQ(Shown(), "Preset1");
    // Both presets went in one command, so one undo brings both back, in their old order.
    list.OnUndoCommand();
    ASSERT_EQ(list.Count(), 22);
    EXPECT_EQ(list.GetItemName(21), b);
    list.OnRedoCommand();
    EXPECT_EQ(list.Count(), 20);
}

TEST_F(PresetList, CutTakesOnlyUserPresetsAndAMoveNeverLandsBeforeThem) {
    TempFolder dir;
    const std::string a = WritePresetFile(dir, "a.PS2", 0x0000FF00);
    const std::string b = WritePresetFile(dir, "b.PS2", 0x00FF0000);
    WriteList(dir, {a, b});
    FakeMainWindow main(dir);
    ASSERT_TRUE(main.BuildPanels());
    UIPresetListWnd& list = main.set.PresetList();
    list.ClearSelection();
    list.SelectItem(4, true, YUIListWnd::kSelect);
    // Only a built-in is selected, so nothing is cut and there is nothing to paste afterwards.
    list.Cut();
    auto menu = list.BuildContextMenu({-100, -100});
    EXPECT_TRUE(menu->FindItem(UIListWnd::kCmdPaste)->grayed);
    EXPECT_TRUE(menu->FindItem(UIListWnd::kCmdCut)->grayed);
    EXPECT_TRUE(menu->FindItem(UIPresetListWnd::kCmdSave)->grayed);  // a built-in is shown

    // Item 4 stays selected beside 21, so this cut meets a mixed selection and takes b alone.
    list.SelectItem(21, true, YUIListWnd::kSelect);
    list.Cut();
    // The target lies among the built-ins, so the move is put at 20 instead. The order a, b
    // becomes b, a, and item 2 remains Preset3.
    list.SetTargetIndex(2);
    list.Paste();
    EXPECT_EQ(list.GetItemName(20), b);
    EXPECT_EQ(list.GetItemName(21), a);
    EXPECT_EQ(list.GetItemName(2), "Preset3");
    list.OnUndoCommand();
    EXPECT_EQ(list.GetItemName(20), a);
}

TEST_F(PresetList, SaveWritesTheShownPresetAndReportsAFailedWrite) {
    TempFolder dir;
    const std::string a = WritePresetFile(dir, "a.PS2", 0x0000FF00);
    WriteList(dir, {a});
    FakeMainWindow main(dir);
    main.arguments = {a};
    ASSERT_TRUE(main.BuildPanels());
    UIPresetListWnd& list = main.set.PresetList();
    ASSERT_EQ(Shown(), a);
    // Save is offered because a user preset is shown and its file exists. Removing the file below
    // grays the command.
    EXPECT_FALSE(list.BuildContextMenu({0, 0})->FindItem(UIPresetListWnd::kCmdSave)->grayed);
    g_currentPreset.nWidth = 77;
    EXPECT_TRUE(list.SavePreset());
    // Saving updates the table entry as well as the file. Otherwise choosing the preset again
    // would bring back the old width.
    EXPECT_EQ(ThePresetTable().Find(a)->nWidth, 77);
    std::filesystem::remove(a);
    EXPECT_TRUE(list.BuildContextMenu({0, 0})->FindItem(UIPresetListWnd::kCmdSave)->grayed);
    // A folder in the file's place makes the write fail for root too, which taking away write
    // permission would not.
    std::filesystem::create_directory(a);  // nothing can be written there now
    EXPECT_FALSE(list.SavePreset());
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back(), PresetFile::kSaveFailedMessage);
}

TEST_F(PresetList, AnOpenedPresetFileBecomesTheLivePreset) {
    TempFolder dir;
    FakeMainWindow main(dir);
    ASSERT_TRUE(main.BuildPanels());
    PresetEntry green;
    green.strEqualizer = "Original";
    green.nBgType = 0;
    // 200 is 0xC8, the green part of the picture colour 0x0000C800 used below, so the picture and
    // the settings agree.
    green.nBgGreen = 200;
    const std::string path = WritePresetEntry(dir, "green.PS2", 0x0000C800, green);
    EXPECT_EQ(main.OpenFileByType({path}, 0), 1);
    EXPECT_EQ(Shown(), path);
    EXPECT_EQ(g_currentPreset.nBgType, 0);
    EXPECT_EQ(g_currentPreset.nBgGreen, 200);
}

// The refusal told to an ordinary user. Root reads a file of mode 000 all the same, so a root run
// asks from a child that has become one (nobody), with the folder open to it for the while.
std::string RefusalToAnOrdinaryUser(const std::vector<std::string>& refused,
                                    const std::string& format, const std::string& folder) {
    // A process that is not root is already the ordinary user asked for.
    if (::geteuid() != 0) return UIPresetListWnd::RefusedFilesMessage(refused, format, false);
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    ::chmod(folder.c_str(), 0711);
    // Giving up root cannot be taken back, so it happens in a child. Mode 0711 on the folder, set
    // just before, lets that child reach a file by its name without being able to list the folder.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The group goes first, since after setuid the process may no longer change it. On failure
        // the child leaves without writing, the parent reads an empty text and the comparison
        // fails. _exit keeps the child from running the test program's own exit work.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const std::string said = UIPresetListWnd::RefusedFilesMessage(refused, format, false);
        (void)!::write(channel[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[512];
    // Reading ends when no process holds the writing end any more. The parent closed its own copy
    // above; were it still open, this loop would wait forever.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    // After a failed fork there is no child to wait for. Otherwise the child is collected before
    // the folder is closed to others again.
    if (child > 0) ::waitpid(child, nullptr, 0);
    ::chmod(folder.c_str(), 0700);
    return said;
}

// A preset that cannot be opened at all is refused with its real reason; only a file that was
// read and is of a wrong format (or a type the list does not open) gets the format message.
TEST(PresetRefusal, ARefusedPresetIsToldItsRealReason) {
    TempFolder dir;
    // Neither this folder nor the fifo below is a regular file. Opening a fifo to read can wait
    // for a writer, so its kind has to be found out before it is opened.
    std::filesystem::create_directory(dir / "folder.PS2");
    ::mkfifo((dir / "fifo.PS2").c_str(), 0600);
    WriteAll(dir / "damaged.PS2", "not a preset");
    // The text is the same as in damaged.PS2, so only the file mode can lead to a different
    // message.
    WriteAll(dir / "locked.PS2", "not a preset");
    ::chmod((dir / "locked.PS2").c_str(), 0);
    const std::string format = "Wrong format.";
    const struct Case {
        std::vector<std::string> refused;
        // When set, the path of a file of wrong format follows the format message on a line of its
        // own. Messages about files that could not be opened contain their path already.
        bool nameEach;
        std::string said;
    } cases[] = {
        {{dir / "missing.PS2"},
         false,
         "Could not open " + (dir / "missing.PS2") + " because it does not exist."},
        {{dir / "folder.PS2"},
         false,
         "Could not open " + (dir / "folder.PS2") + " because it is not a regular file."},
        {{dir / "fifo.PS2"},
         false,
         "Could not open " + (dir / "fifo.PS2") + " because it is not a regular file."},
        {{dir / "damaged.PS2"}, false, format},
        {{dir / "list.PSL"}, false, format},  // a type the list does not open, there or not
        {{dir / "damaged.PS2", dir / "missing.PS2"},
         true,
         format + "\n" + (dir / "damaged.PS2") + "\nCould not open " + (dir / "missing.PS2") +
             " because it does not exist."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIPresetListWnd::RefusedFilesMessage(c.refused, format, c.nameEach), c.said)
            << c.refused.front();
    // Kept out of the table because root can read this file and would get the format message
    // instead.
    EXPECT_EQ(RefusalToAnOrdinaryUser({dir / "locked.PS2"}, format, dir.Path()),
              "Could not open " + (dir / "locked.PS2") +
                  " because it cannot be read (Permission denied).");
    ::chmod((dir / "locked.PS2").c_str(), 0600);
}

// A second start's presets take the place of the user's own and show on the list's last page,
// whatever page the user was looking at, the handed-over preset selected and live.
TEST_F(PresetList, AHandOverShowsItsPresetsOnTheListsLastPage) {
    TempFolder dir;
    FakeMainWindow main(dir);
    ASSERT_TRUE(main.BuildPanels());
    UIPresetListWnd& list = main.set.PresetList();
    PresetEntry entry;
    entry.strEqualizer = "Original";
    entry.nBgType = 0;
    std::vector<std::string> own;
    for (int i = 0; i < 3; ++i)
        own.push_back(WritePresetEntry(dir, "own" + std::to_string(i) + ".PS2", 0x00000080, entry));
    ASSERT_EQ(main.OpenFileByType(own, 0), 1);
    // 20 + 3 = 23 items need a second page. Without one, page 0 would be the last page and the
    // check after the hand-over would prove nothing.
    ASSERT_GT(list.LastPageIndex(), 0);
    // Moves the view away from the user presets, so that the hand-over itself has to turn the
    // page.
    list.SetPage(0, true);
    ASSERT_EQ(list.CurrentPage(), 0);
    const std::string handed = WritePresetEntry(dir, "handed.PS2", 0x0000C800, entry);
    // The 1 marks a hand-over from a second start, which replaces the user's presets. The 0 used
    // above opens files without that.
    EXPECT_EQ(main.OpenFileByType({handed}, 1), 1);
    EXPECT_EQ(list.Count(), UIPresetListWnd::kBuiltInCount + 1);
    for (const std::string& path : own) EXPECT_FALSE(list.HasItemNamed(path)) << path;
    // 21 items remain, so the last page is still page 1, now with the handed-over preset as its
    // only item.
    EXPECT_EQ(list.CurrentPage(), list.LastPageIndex());
    EXPECT_GT(list.CurrentPage(), 0);
    ASSERT_EQ(list.Selection().size(), 1u);
    EXPECT_EQ(list.GetItemName(*list.Selection().begin()), handed);
    EXPECT_EQ(Shown(), handed);
}
