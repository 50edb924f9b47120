/*
 * Checks lists of thumbnails: how long pictures live, how pages are bounded, which files are
 * taken, and what tips and menus offer. The lists are child windows of a fake main window, and
 * only the shape list case builds the full panels. The layout of 5 by 4 gives 20 items a page, on
 * which the page and picture counts rest. Files a list does not take are collected in the main
 * window's opened, and message boxes in m_boxes.
 */
#include <chrono>

#include "panels/tests/ListTestSupport.h"
#include "platform/ui/Application.h"

using namespace listtest;

namespace {

class ThumbnailList : public ListTest {};

// Timers are delivered as messages, so time has to pass while messages are pumped; a plain sleep
// would let no tip timer fire. The wait can run over by about one slice of 10 ms.
void PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) vtn::ui::PumpMessages(10);
}

// A plain list window with the library's layout.
struct PlainList : UIListWnd {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // Create is recorded with EXPECT and the test goes on.
    PlainList(FakeMainWindow& main, ListRole role) {
        SetRole(role);
        EXPECT_TRUE(Create("List", vtn::ui::WS_CHILD | vtn::ui::WS_VISIBLE, {0, 0, 320, 190},
                           main.Handle(), 0));
        SetLayout(5, 4, 1, 1, 62, 45);
        SetPage(0, true);
    }
};

// An item whose thumbnails count themselves while they live.
struct CountedKind : ListItemKind {
    struct Picture : YDibDC {
        Picture() { ++live; }
        // The base destructor is overridden, so a picture is also counted out when the list
        // deletes it through a YDibDC pointer.
        ~Picture() override { --live; }
    };
    // The requested size is ignored, because only the number of living pictures matters here.
    std::unique_ptr<YDibDC> MakeThumbnail(int, int, int) override {
        auto picture = std::make_unique<Picture>();
        picture->Create(8, 8, 32);
        return picture;
    }
    // One counter for all items and rounds, so a picture left over from an earlier round still
    // shows at the end.
    static inline int live = 0;
};

}  // namespace

TEST_F(ThumbnailList, AListEmptiedAndFilledAgainFreesEveryThumbnail) {
    TempFolder dir;
    FakeMainWindow main(dir);
    {
        PlainList list(main, ListRole::LibraryColor);
        for (int round = 0; round < 3; ++round) {
            list.RemoveAll();
            for (int i = 0; i < 25; ++i)
                list.InsertItem(std::make_shared<CountedKind>(), std::to_string(i), "", false,
                                false);
            // Page 0 is already current, so the change must be forced for the new items to get
            // their thumbnails.
            list.SetPage(0, true);
            for (int i = 0; i < 20; ++i) ASSERT_NE(list.GetThumbnail(i), nullptr);
        }
        // Each round fills 25 items but makes pictures for the 20 on the page. If emptying the
        // list leaked them, three rounds would leave 60.
        EXPECT_EQ(CountedKind::live, 20);  // one page of pictures at a time
    }
    EXPECT_EQ(CountedKind::live, 0);
}

TEST_F(ThumbnailList, PagesStayWithinTheList) {
    TempFolder dir;
    FakeMainWindow main(dir);
    PlainList list(main, ListRole::LibraryImage);
    EXPECT_EQ(list.LastPageIndex(), 0);  // an empty list still has page 0
    EXPECT_TRUE(list.SetPage(0, true));
    // Going to the current page counts as a change only when forced. Forcing does not lift the
    // bounds, as the next two calls show.
    EXPECT_FALSE(list.SetPage(0, false));
    EXPECT_FALSE(list.SetPage(1, true));
    EXPECT_FALSE(list.SetPage(-1, true));
    // 21 items are one more than a page holds, which makes page 1 valid and page 2 still out of
    // range.
    for (int i = 0; i < 21; ++i)
        list.InsertItem(std::make_shared<SwatchItemKind>(i), std::to_string(i), "", false, false);
    EXPECT_TRUE(list.SetPage(1, false));
    EXPECT_FALSE(list.SetPage(2, false));
}

TEST_F(ThumbnailList, TakesImagesByTheirLastThreeLettersAndEachPathOnce) {
    TempFolder dir;
    FakeMainWindow main(dir);
    PlainList list(main, ListRole::LibraryImage);
    WriteBmp(dir / "PICTURE.Bmp", 20, 10, 0x0000FF00);
    // A good picture, yet its name ends in "peg" and is refused. "Bmp" is accepted because letter
    // case does not count.
    WriteBmp(dir / "picture.jpeg", 20, 10, 0x0000FF00);
    struct Case {
        std::string name;
        int result;
    };
    for (const Case& c : std::vector<Case>{
             {"picture.jpeg", 0}, {"PICTURE.Bmp", 1}, {"PICTURE.Bmp", 1}, {"missing.png", 0}})
        EXPECT_EQ(list.AddFile(dir / c.name), c.result) << c.name;
    ASSERT_EQ(list.Count(), 1);
    const YDibDC* thumb = list.GetThumbnail(0);
    ASSERT_NE(thumb, nullptr);
    // The 20 by 10 picture gives a thumbnail as wide as the 62 by 45 cell. The pixel at 31, 22 is
    // its middle and must have the picture's colour.
    EXPECT_EQ(thumb->Width(), 62);
    EXPECT_EQ(thumb->GetPixel(31, 22), 0x0000FF00u);
}

TEST_F(ThumbnailList, AnUndecodableImageIsRefusedNotAddedEmpty) {
    TempFolder dir;
    FakeMainWindow main(dir);
    PlainList list(main, ListRole::LibraryImage);
    WriteAll(dir / "noise.png", "this is no picture");
    // The name passes the test by ending, so the refusal has to come from decoding the content.
    EXPECT_EQ(list.AddFile(dir / "noise.png"), 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ThumbnailList, DropsAddImagesHandOtherFilesOnAndReportEveryFailedImageOnce) {
    TempFolder dir;
    FakeMainWindow main(dir);
    PlainList images(main, ListRole::LibraryImage);
    WriteBmp(dir / "a.bmp", 8, 8, 0x00FF0000);
    WriteAll(dir / "bad1.png", "x");
    WriteAll(dir / "bad2.jpg", "y");
    const std::string preset = WritePresetFile(dir, "p.PS2", 0x000000FF);
    // Bad, good and foreign files are mixed so that a failure early in the drop is seen not to
    // stop the files behind it.
    images.OnDropFiles({dir / "bad1.png", dir / "a.bmp", preset, dir / "bad2.jpg"});
    EXPECT_EQ(images.Count(), 1);
    EXPECT_TRUE(images.History().CanUndo());
    // The opener is called once, with the preset alone; images that failed are not passed on to
    // it.
    ASSERT_EQ(main.opened.size(), 1u);
    EXPECT_EQ(main.opened[0], std::vector<std::string>{preset});
    // Both failures share one box, so a large drop does not bring up a box for every bad file.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("bad1.png"), std::string::npos);
    EXPECT_NE(m_boxes[0].find("bad2.jpg"), std::string::npos);

    // The colour list takes no pictures: they go to the opener like any other file.
    PlainList colours(main, ListRole::LibraryColor);
    UIColorLibraryListWnd library;
    ASSERT_TRUE(library.Create("Colours", vtn::ui::WS_CHILD, {0, 0, 320, 190}, main.Handle(), 0));
    library.SetLayout(5, 4, 1, 1, 62, 45);
    library.OnDropFiles({dir / "a.bmp"});
    EXPECT_EQ(library.Count(), 0);
    EXPECT_EQ(main.opened.back(), std::vector<std::string>{dir / "a.bmp"});
}

TEST_F(ThumbnailList, ColourTipsNameTheColourOfTheItemUnderTheMouse) {
    TempFolder dir;
    FakeMainWindow main(dir);
    UIColorLibraryListWnd colours;
    ASSERT_TRUE(colours.Create("Colours", vtn::ui::WS_CHILD | vtn::ui::WS_VISIBLE, {0, 0, 320, 190},
                               main.Handle(), 0));
    colours.SetLayout(5, 4, 1, 1, 62, 45);
    // A colour is added as a decimal number with red in the lowest byte: 255 is (255,0,0), and
    // 65280 = 255 * 256 is (0,255,0).
    colours.AddFile("255");
    colours.AddFile("65280");
    // Stands in for the mouse resting on an item: ShowTip takes its text from the pending index.
    colours.Tip().m_pendingIndex = 0;
    colours.ShowTip(true);
    EXPECT_EQ(colours.Tip().Text(), "(255,0,0)");
    EXPECT_TRUE(colours.Tip().m_shown);
    colours.Tip().m_pendingIndex = 1;
    colours.ShowTip(true);
    EXPECT_EQ(colours.Tip().Text(), "(0,255,0)");
    colours.ShowTip(false);
    EXPECT_FALSE(colours.Tip().m_shown);
    EXPECT_EQ(colours.Tip().m_pendingIndex, -1);
}

TEST_F(ThumbnailList, FileTipsShowTheFileNameOnlyAndWaitASecondBeforeShowing) {
    TempFolder dir;
    FakeMainWindow main(dir);
    PlainList list(main, ListRole::LibraryImage);
    WriteBmp(dir / "sky.bmp", 8, 8, 0x00FF0000);
    ASSERT_EQ(list.AddFile(dir / "sky.bmp"), 1);
    list.Tip().m_pendingIndex = 0;
    list.ShowTip(true);
    EXPECT_EQ(list.Tip().Text(), "sky.bmp");
    list.ShowTip(false);
    // The tip timer of the hover shows the pending item when it fires.
    list.Tip().m_pendingIndex = 0;
    vtn::ui::SetTimer(list.Handle(), UIListWnd::kTipTimer, UIListWnd::kTipDelayMs);
    // The tip is looked at after about 300 and 1300 ms, well to either side of the one second
    // delay, so a slow machine does not easily upset the result.
    PumpFor(300);
    EXPECT_FALSE(list.Tip().m_shown);
    PumpFor(1000);
    EXPECT_TRUE(list.Tip().m_shown);
}

TEST_F(ThumbnailList, TheSetShapeListOffersNoCutOrDeleteForBuiltInShapes) {
    TempFolder dir;
    FakeMainWindow main(dir);
    ASSERT_TRUE(main.BuildPanels());
    UIShapeListWnd& shapes = main.set.ShapeList();
    for (int i = 0; i < 21; ++i) shapes.AddItem("s" + std::to_string(i) + ".bmp");
    // Items 0 to 19 count as built in here too, so 3 can be copied but not cut or deleted, and
    // item 20 is the first the user may remove.
    shapes.SelectItem(3, true, YUIListWnd::kSelect);
    auto menu = shapes.BuildContextMenu({-50, -50});
    EXPECT_TRUE(menu->FindItem(UIListWnd::kCmdCut)->grayed);
    EXPECT_TRUE(menu->FindItem(UIListWnd::kCmdDelete)->grayed);
    EXPECT_FALSE(menu->FindItem(UIListWnd::kCmdCopy)->grayed);
    // Item 3 stays selected; one user shape in the selection is enough to offer Cut.
    shapes.SelectItem(20, true, YUIListWnd::kSelect);
    shapes.LastPage();
    // The last page holds item 20 alone in its first cell, so this point lies on empty space.
    menu = shapes.BuildContextMenu({300, 200});
    EXPECT_FALSE(menu->FindItem(UIListWnd::kCmdCut)->grayed);
    EXPECT_EQ(shapes.TargetIndex(), -1);  // right-clicked on empty space
}
