/*
 * Checks that a picture control switches between skin rectangles, and that a region window passes
 * enabling and hovering on to the controls inside it. Windows sit under a local Panel and draw
 * from a shared skin of coloured blocks, so one pixel tells which image index is showing. The
 * panel and the skin are declared before the controls that use them and so outlive them. State is
 * read from the composed image, from the painted widget or from the controls' own accessors.
 */
#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIPicWnd.h"
#include "foundation/yui/YUIRegionWnd.h"
#include "foundation/yui/tests/YUITestSupport.h"

using namespace vtn;
using namespace yuitest;

class YUIPicWndTest : public YUITest {};

TEST_F(YUIPicWndTest, ShowsItsNormalOrLitRectangle) {
    Panel panel;
    YDibDC skin;
    MakeSkin(skin);
    YUIPicWnd pic;
    ASSERT_TRUE(
        pic.Create("Pic", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 10, 10}, panel.Handle(), 0));
    pic.m_skinImage = &skin;
    // The numbers after the index are left, top, right and bottom in the skin: index 0 covers
    // block 0 and index 1 covers block 1.
    EXPECT_TRUE(pic.SetImageRect(0, 0, 0, 10, 10));
    EXPECT_TRUE(pic.SetImageRect(1, 10, 0, 20, 10));
    EXPECT_TRUE(pic.ShowImage(0, true));
    EXPECT_EQ(PixelOf(pic, 3, 3), Block(0));
    EXPECT_TRUE(pic.ShowImage(1, false));
    EXPECT_EQ(PixelOf(pic, 3, 3), Block(1));
    // Index 1 is already showing, so the repeated request reports false. Index 2 is refused too,
    // having been given no rectangle here.
    EXPECT_FALSE(pic.ShowImage(1, false));
    EXPECT_FALSE(pic.ShowImage(2, false));
    pic.Highlight(false);
    EXPECT_EQ(pic.CurrentIndex(), 0);
    // Reads the painted widget rather than the composed image, so this also proves that the change
    // reached the screen.
    EXPECT_EQ(ShownPixel(pic, 3, 3), Block(0));
}

TEST_F(YUIPicWndTest, ARegionEnablesItsChildrenOncePerChange) {
    Panel panel;
    YUIRegionWnd region;
    ASSERT_TRUE(
        region.Create("Rgn", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 100, 40}, panel.Handle(), 0));
    YDibDC skin;
    MakeSkin(skin);
    YUIBtnWnd a, b;
    for (YUIBtnWnd* btn : {&a, &b}) {
        ASSERT_TRUE(
            btn->Create("B", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 10, 10}, region.Handle(), 0));
        btn->m_skinImage = &skin;
        btn->SetStateRect(0, 0, 0, 10, 10, -1);
        btn->SetStateRect(1, 10, 0, 20, 10, -1);
        btn->SetStateRect(2, 20, 0, 30, 10, -1);
        btn->ShowState(0, -1, false);
    }
    // The children are disabled one by one while the region's own window stays enabled, so the
    // region's state cannot be read from its window.
    region.Enable(false);
    EXPECT_FALSE(ui::IsWindowEnabled(a.Handle()));
    EXPECT_FALSE(ui::IsWindowEnabled(b.Handle()));
    EXPECT_TRUE(ui::IsWindowEnabled(region.Handle()));
    // A second disable does nothing: a child enabled meanwhile stays so.
    a.Enable(true);
    region.Enable(false);
    EXPECT_TRUE(ui::IsWindowEnabled(a.Handle()));
    region.Enable(true);
    EXPECT_TRUE(ui::IsWindowEnabled(b.Handle()));
    // Enabling also leaves the button in its normal state 0, not in the state for a disabled one.
    EXPECT_EQ(b.State(), 0);
}

TEST_F(YUIPicWndTest, HoveringOneControlLightsTheWholeGroup) {
    Panel panel;
    YUIRegionWnd region;
    ASSERT_TRUE(
        region.Create("Rgn", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 100, 40}, panel.Handle(), 0));
    YDibDC skin;
    MakeSkin(skin);
    YUIPicWnd label;
    ASSERT_TRUE(
        label.Create("Pic", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 10, 10}, region.Handle(), 0));
    label.m_skinImage = &skin;
    label.SetImageRect(0, 0, 0, 10, 10);
    label.SetImageRect(1, 10, 0, 20, 10);
    label.ShowImage(0, true);
    YUIBtnWnd one, two;
    int x = 20;
    for (YUIBtnWnd* btn : {&one, &two}) {
        // The buttons span x 20 to 30 and 30 to 40. They touch, so the mouse can pass from one to
        // the other without crossing bare region.
        ASSERT_TRUE(btn->Create("B", ui::WS_CHILD | ui::WS_VISIBLE, {x, 0, x + 10, 10},
                                region.Handle(), 0));
        btn->m_skinImage = &skin;
        // The buttons use blocks 2 and 3 and the label uses 0 and 1, so their pixels cannot be
        // confused.
        btn->SetStateRect(0, 20, 0, 30, 10, -1);
        btn->SetStateRect(1, 30, 0, 40, 10, -1);
        btn->ShowState(0, -1, false);
        x += 10;
    }
    // Start on bare panel, outside the 100 x 40 region, so that the next move really enters the
    // group.
    Move(panel, 200, 150);
    Move(one, 5, 5);
    // The mouse is over a button, yet the label lights as well, because both are children of the
    // same region.
    EXPECT_EQ(label.CurrentIndex(), 1);
    EXPECT_EQ(PixelOf(label, 3, 3), Block(1));
    // From one control of the group to its neighbour: the first move still goes to the
    // control holding the capture, which lets go; the next one lights the group again.
    Move(two, 5, 5);
    Move(two, 6, 5);
    Move(two, 7, 5);
    EXPECT_EQ(label.CurrentIndex(), 1);
    Move(panel, 200, 150);
    EXPECT_EQ(label.CurrentIndex(), 0);
    // With the group flag off, nothing lights.
    region.SetHoverGroup(false);
    Move(one, 5, 5);
    EXPECT_EQ(label.CurrentIndex(), 0);
}
