/*
 * Checks copy, cut and paste between the lists of the library panel and those of the set panel,
 * which share one clipboard. A test fills a list, selects items, copies or cuts them and pastes
 * into the same or another list, then looks at the names, the current preset and the clipboard's
 * mode. A copy stays available after a paste. A cut leaves its items in the source list until a
 * paste succeeds, and only then removes them and empties the clipboard.
 */
#include "panels/ListClipboard.h"
#include "panels/tests/ListTestSupport.h"

using namespace listtest;

namespace {

// Builds both panels in a fake main window. The set panel then gets a preset without box images,
// so its background and shape lists start empty.
class Clipboard : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        main = std::make_unique<FakeMainWindow>(dir);
        ASSERT_TRUE(main->BuildPanels());
        g_currentPreset.nBgBoxCnt = 0;
        g_currentPreset.nShapeBoxCnt = 0;
        main->set.OnPresetApplied(0, &g_currentPreset);
    }
    std::vector<std::string> Names(UIListWnd& list) {
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetItemName(i));
        return names;
    }
    // Declared before the window, so it is destroyed after it: the window still has its skin
    // package open in this folder.
    TempFolder dir;
    std::unique_ptr<FakeMainWindow> main;
};

}  // namespace

TEST_F(Clipboard, CopiedLibraryImagesArrivInTheSetPanelOnce) {
    UIListWnd& library = main->library.ImageList();
    WriteBmp(dir / "a.bmp", 8, 8, 0x00FF0000);
    WriteBmp(dir / "b.bmp", 8, 8, 0x0000FF00);
    ASSERT_EQ(library.AddFile(dir / "a.bmp"), 1);
    ASSERT_EQ(library.AddFile(dir / "b.bmp"), 1);
    library.SelectAll();
    library.Copy();
    UIBGListWnd& set = main->set.BGList();
    set.Paste();
    EXPECT_EQ(Names(set), (std::vector<std::string>{dir / "a.bmp", dir / "b.bmp"}));
    EXPECT_EQ(g_currentPreset.nBgBoxCnt, 2);
    EXPECT_EQ(g_currentPreset.aStrBgBox[1], dir / "b.bmp");
    // Pasting an image also brings its file's bytes into the cache's current folder, beyond adding
    // the name.
    EXPECT_NE(main->cache.FindFileBytes(main->cache.CurrentFolder(), dir / "a.bmp"), nullptr);
    set.Paste();  // names present: nothing more
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(ListClipboard::Get().mode, ListClipboard::kCopy);
}

TEST_F(Clipboard, CutColoursIntoAnImageListLoseNothing) {
    UIColorLibraryListWnd& colours = main->library.ColorList();
    colours.AddFile("255");
    colours.AddFile("65280");
    colours.SelectAll();
    colours.Cut();
    UIListWnd& images = main->library.ImageList();
    // An image list takes no colours. The refused paste must leave the cut pending, or the colours
    // would be lost.
    images.Paste();
    EXPECT_EQ(images.Count(), 0);
    EXPECT_EQ(colours.Count(), 2);
    EXPECT_EQ(ListClipboard::Get().mode, ListClipboard::kCut);  // still there to paste elsewhere

    UIColorListWnd& setColours = main->set.ColorList();
    setColours.Paste();
    EXPECT_EQ(Names(setColours), (std::vector<std::string>{"255", "65280"}));
    EXPECT_EQ(colours.Count(), 0);  // the cut completes once the paste succeeded
    EXPECT_EQ(ListClipboard::Get().mode, ListClipboard::kEmpty);
    // Undo in the source list brings back the two colours, although the paste happened in another
    // list.
    colours.OnUndoCommand();
    EXPECT_EQ(colours.Count(), 2);
}

TEST_F(Clipboard, ACutPastedIntoItsOwnListMovesTheBlockAsOneUndoStep) {
    UIColorLibraryListWnd& colours = main->library.ColorList();
    for (const char* c : {"1", "2", "3", "4"}) colours.AddFile(c);
    // Closes the four additions as a step of their own, so that the undo below takes back just the
    // move.
    colours.History().Commit(YUIListEditRecord::kInserted);
    colours.SelectItem(0, true, YUIListWnd::kSelect);
    colours.SelectItem(1, true, YUIListWnd::kSelect);
    colours.Cut();
    // Index 3 is the item "4", counted before the block is taken out. The block lands behind it,
    // at 2 and 3.
    colours.SetTargetIndex(3);
    colours.Paste();
    EXPECT_EQ(Names(colours), (std::vector<std::string>{"3", "4", "1", "2"}));
    EXPECT_EQ(colours.Selection(), (std::set<int>{2, 3}));
    colours.OnUndoCommand();
    EXPECT_EQ(Names(colours), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(Clipboard, AMovedShapeBlockNeverLandsAmongTheBuiltInShapes) {
    UIShapeListWnd& shapes = main->set.ShapeList();
    // The first 20 places belong to the built-in shapes. A target of 3 is therefore raised to 20,
    // and s21 moves from 21 to 20.
    for (int i = 0; i < 22; ++i) shapes.AddItem("s" + std::to_string(i) + ".bmp");
    shapes.SelectItem(21, true, YUIListWnd::kSelect);
    shapes.Cut();
    shapes.SetTargetIndex(3);
    shapes.Paste();
    EXPECT_EQ(shapes.GetItemName(20), "s21.bmp");
    EXPECT_EQ(shapes.GetItemName(3), "s3.bmp");
}

TEST_F(Clipboard, PastesStopAtTheBoxLimit) {
    UIColorLibraryListWnd& colours = main->library.ColorList();
    // The values differ because a paste skips names that are already present; equal ones would not
    // reach the limit of 128.
    for (int i = 0; i < 130; ++i) colours.AddFile(std::to_string(i + 1));
    colours.SelectAll();
    colours.Copy();
    UIColorListWnd& setColours = main->set.ColorList();
    setColours.Paste();
    EXPECT_EQ(setColours.Count(), 128);
    EXPECT_EQ(g_currentPreset.nColorCnt, 128);
}
