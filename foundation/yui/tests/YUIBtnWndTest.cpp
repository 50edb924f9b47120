/*
 * Checks skinned buttons by sending them mouse messages or calling them directly, then reading
 * back their state, their face index, a pixel of their picture and the events they reported.
 * Blocks of different colours in the skin tell which face was drawn. Reports pass through Record
 * into the shared g_log, which Of and Kinds read, so a test clears the log after its preparing
 * moves when exact events matter. The panel is declared before the button in the tests, so the
 * button is destroyed before its parent.
 */
#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIBtnWnd2.h"
#include "foundation/yui/tests/YUITestSupport.h"

using namespace vtn;
using namespace yuitest;

namespace {

// A button with two faces: index 0 is block 0 (normal) / 1 (hover), index 1 is block 2 / 3,
// disabled is block 4.
struct SkinnedButton {
    YDibDC skin;
    YUIBtnWnd btn;
    explicit SkinnedButton(const Panel& panel, int faces = 2) {
        // Two blocks for each face and one for the disabled state. With two faces that is five
        // blocks of 10 pixels: face 1 starts at x 20 with its hover block at 30, and the disabled
        // block starts at 40.
        MakeSkin(skin, 2 * faces + 1);
        EXPECT_TRUE(
            btn.Create("Btn", ui::WS_CHILD | ui::WS_VISIBLE, {20, 20, 30, 30}, panel.Handle(), 0));
        btn.m_skinImage = &skin;
        for (int i = 0; i < faces; ++i) {
            // Index -1 appends, so pass i of the loop creates face i of both states.
            btn.SetStateRect(0, 20 * i, 0, 20 * i + 10, 10, -1);
            btn.SetStateRect(1, 20 * i + 10, 0, 20 * i + 20, 10, -1);
        }
        btn.SetStateRect(2, 20 * faces, 0, 20 * faces + 10, 10, -1);
        btn.ShowState(0, -1, false);
        btn.SetEventHandler(&Record);
    }
};

std::unique_ptr<YDibDC> Solid(ColorRef c) {
    auto d = std::make_unique<YDibDC>();
    d->Create(10, 10, 32);
    d->Fill(c);
    return d;
}

}  // namespace

class YUIBtnWndTest : public YUITest {};

TEST_F(YUIBtnWndTest, ShowsTheRightFaceOfTheSkin) {
    Panel panel;
    SkinnedButton b(panel);
    EXPECT_EQ(b.btn.State(), 0);
    EXPECT_EQ(PixelOf(b.btn, 5, 5), Block(0));
    EXPECT_EQ(ShownPixel(b.btn, 5, 5), Block(0));
    EXPECT_TRUE(b.btn.ShowState(1, 1, false));
    EXPECT_EQ(PixelOf(b.btn, 5, 5), Block(3));
    EXPECT_TRUE(b.btn.ShowState(2, -1, false));
    // The disabled state has a single face, so block 4 shows although the index is still 1 from
    // the call before. Passing -1 leaves that index alone.
    EXPECT_EQ(PixelOf(b.btn, 5, 5), Block(4));
    EXPECT_EQ(b.btn.Index(), 1);
    EXPECT_FALSE(b.btn.ShowState(7, -1, false));
}

TEST_F(YUIBtnWndTest, ShowStateRedrawsOnlyWhenAskedOrChanged) {
    Panel panel;
    SkinnedButton b(panel);
    EXPECT_TRUE(b.btn.ShowState(0, -1, false));  // -1 always draws
    // Naming the state and index already shown draws nothing and returns false; the last argument
    // forces the drawing.
    EXPECT_FALSE(b.btn.ShowState(0, 0, false));
    EXPECT_TRUE(b.btn.ShowState(0, 0, true));
}

TEST_F(YUIBtnWndTest, AFaceIndexOutOfRangeIsNeverRead) {
    Panel panel;
    SkinnedButton b(panel);
    b.btn.ShowState(0, 1, false);
    EXPECT_FALSE(b.btn.SetStateRect(0, 0, 0, 1, 1, 9));
    // The failed result concerns the drawing only: index 5 is stored although no such face exists,
    // and the picture keeps block 2, the normal block of face 1.
    EXPECT_FALSE(b.btn.SetIndex(5, -1, false));
    EXPECT_EQ(b.btn.Index(), 5);
    EXPECT_FALSE(b.btn.ShowState(1, 7, false));
    EXPECT_EQ(PixelOf(b.btn, 5, 5), Block(2));  // unchanged
}

TEST_F(YUIBtnWndTest, NextIndexCyclesThroughTheFaces) {
    Panel panel;
    for (int faces : {2, 4}) {
        SkinnedButton b(panel, faces);
        std::vector<int> seen;
        // One step more than there are faces, so the wrap is passed: two faces give 1, 0, 1 and
        // four give 1, 2, 3, 0, 1.
        for (int i = 0; i < faces + 1; ++i) {
            b.btn.NextIndex();
            seen.push_back(b.btn.Index());
        }
        std::vector<int> expected;
        for (int i = 0; i < faces + 1; ++i) expected.push_back((i + 1) % faces);
        EXPECT_EQ(seen, expected) << faces << " faces";
    }
}

TEST_F(YUIBtnWndTest, HoverShowsTheHoverFaceAndLeavingGivesBackTheCapture) {
    Panel panel;
    SkinnedButton b(panel);
    Move(panel, 150, 150);
    Move(b.btn, 5, 5);
    EXPECT_EQ(b.btn.State(), 1);
    EXPECT_EQ(PixelOf(b.btn, 5, 5), Block(1));
    EXPECT_EQ(ui::GetCapture(), b.btn.Handle());
    // (40, 40) is outside the 10 x 10 button. The button learns that the pointer has left because
    // the capture still sends it the moves.
    Move(b.btn, 40, 40);
    EXPECT_EQ(b.btn.State(), 0);
    EXPECT_EQ(PixelOf(b.btn, 5, 5), Block(0));
    EXPECT_EQ(ui::GetCapture(), nullptr);
}

TEST_F(YUIBtnWndTest, PressAndReleaseAreReportedAfterTheBaseReport) {
    Panel panel;
    SkinnedButton b(panel);
    Move(b.btn, 3, 4);
    g_log.clear();
    Press(b.btn, 3, 4);
    Release(b.btn, 3, 4);
    // The press gives two reports, the general one first, while the release gives only the
    // button's own.
    const std::vector<const YUIEventId*> expected{&YUIEVT_LBUTTONDOWN, &YUIEVT_BTNDOWN,
                                                  &YUIEVT_BTNUP};
    EXPECT_EQ(Kinds(), expected);
    ASSERT_EQ(Of(YUIEVT_BTNDOWN).size(), 1u);
    EXPECT_EQ(Of(YUIEVT_BTNDOWN)[0].a, 3.0f);
    EXPECT_EQ(Of(YUIEVT_BTNDOWN)[0].b, 4.0f);
    EXPECT_EQ(Of(YUIEVT_BTNDOWN)[0].sender, &b.btn);
}

TEST_F(YUIBtnWndTest, WithNotifyOffOnlyTheBaseReportsRemain) {
    Panel panel;
    SkinnedButton b(panel);
    b.btn.SetNotify(false);
    Move(b.btn, 3, 4);
    Press(b.btn, 3, 4);
    Release(b.btn, 3, 4);
    for (const YUIEventId* e : Kinds(false))
        EXPECT_TRUE(e == &YUIEVT_LBUTTONDOWN || e == &YUIEVT_MOUSEMOVE) << e->name;
    EXPECT_EQ(Of(YUIEVT_LBUTTONDOWN).size(), 1u);
    EXPECT_FALSE(Of(YUIEVT_MOUSEMOVE).empty());
}

TEST_F(YUIBtnWndTest, AutoAdvanceMovesToTheNextFaceBeforeTheReport) {
    Panel panel;
    SkinnedButton b(panel);
    b.btn.SetAutoAdvance(true);
    ui::SendMessage(b.btn.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(1, 1));
    EXPECT_EQ(b.btn.Index(), 1);
    ui::SendMessage(b.btn.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(1, 1));
    EXPECT_EQ(b.btn.Index(), 0);
    EXPECT_EQ(Of(YUIEVT_BTNDOWN).size(), 2u);
}

TEST_F(YUIBtnWndTest, DisabledButtonsIgnoreTheMouseAndKeepTheirIndex) {
    Panel panel;
    SkinnedButton b(panel);
    b.btn.Enable(false);
    EXPECT_EQ(b.btn.State(), 2);
    EXPECT_EQ(PixelOf(b.btn, 5, 5), Block(4));
    g_log.clear();
    ui::SendMessage(b.btn.Handle(), ui::WM_MOUSEMOVE, 0, ui::MakeLParam(5, 5));
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(b.btn.State(), 2);
    // False because a disabled button does not draw the new face, yet the index is kept. Enabling
    // it later therefore shows block 2, the normal block of face 1.
    EXPECT_FALSE(b.btn.SetIndex(1, -1, false));
    EXPECT_EQ(b.btn.Index(), 1);
    EXPECT_EQ(PixelOf(b.btn, 5, 5), Block(4));
    b.btn.Enable(true);
    EXPECT_EQ(b.btn.State(), 0);
    EXPECT_EQ(PixelOf(b.btn, 5, 5), Block(2));
    EXPECT_TRUE(ui::IsWindowEnabled(b.btn.Handle()));
}

TEST_F(YUIBtnWndTest, GroupHighlightNeedsItsFlagAndHover) {
    Panel panel;
    SkinnedButton b(panel);
    // Without the group flag the request is ignored; with the flag it still needs hovering to be
    // enabled.
    b.btn.Highlight(true);
    EXPECT_EQ(b.btn.State(), 0);
    b.btn.SetGroupHighlight(true);
    b.btn.Highlight(true);
    EXPECT_EQ(b.btn.State(), 1);
    b.btn.Highlight(false);
    EXPECT_EQ(b.btn.State(), 0);
    b.btn.SetHoverEnabled(false);
    b.btn.Highlight(true);
    EXPECT_EQ(b.btn.State(), 0);
}

TEST_F(YUIBtnWndTest, CancelHoverGivesBackTheCaptureAndTheNormalFace) {
    Panel panel;
    SkinnedButton b(panel);
    Move(b.btn, 5, 5);
    ASSERT_EQ(ui::GetCapture(), b.btn.Handle());
    b.btn.CancelHover();
    EXPECT_EQ(ui::GetCapture(), nullptr);
    EXPECT_EQ(b.btn.State(), 0);
}

TEST_F(YUIBtnWndTest, OwnedFaceImagesAndTheReleaseReport) {
    Panel panel;
    YUIBtnWnd2 btn;
    ASSERT_TRUE(
        btn.Create("Btn2", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 10, 10}, panel.Handle(), 0));
    for (int i = 0; i < 3; ++i) {
        btn.SetStateImage(0, Solid(Block(i)), -1);
        btn.SetStateImage(1, Solid(Block(i + 3)), -1);
    }
    btn.SetStateImage(2, Solid(Rgb(1, 1, 1)), -1);
    EXPECT_FALSE(btn.SetStateImage(5, Solid(0), -1));
    EXPECT_TRUE(btn.ShowState(0, -1, false));
    EXPECT_EQ(PixelOf(btn, 1, 1), Block(0));
    // Stepping back from face 0 wraps to the last of the three.
    btn.PrevIndex();
    EXPECT_EQ(btn.Index(), 2);
    EXPECT_EQ(PixelOf(btn, 1, 1), Block(2));
    btn.NextIndex();
    EXPECT_EQ(btn.Index(), 0);
    // A normal face that cannot be shown falls back to face 0.
    EXPECT_TRUE(btn.ShowState(0, 9, false));
    EXPECT_EQ(btn.Index(), 0);
    // Data that is not a bitmap must not leave an empty face behind, so the count stays at three.
    EXPECT_FALSE(btn.AddStateBitmap(0, "not a bitmap", 12, -1));
    EXPECT_EQ(btn.FaceCount(), 3);
    btn.SetEventHandler(&Record);
    ui::SendMessage(btn.Handle(), ui::WM_LBUTTONUP, 0, ui::MakeLParam(1, 2));
    ASSERT_EQ(Of(YUIEVT_BTN2UP).size(), 1u);
    EXPECT_TRUE(Of(YUIEVT_BTNUP).empty());
}

TEST_F(YUIBtnWndTest, ABitmapFaceIsLoadedFromMemory) {
    Panel panel;
    YUIBtnWnd2 btn;
    ASSERT_TRUE(
        btn.Create("Btn2", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 10, 10}, panel.Handle(), 0));
    // The picture is encoded and loaded again, so the test needs no image file.
    auto bmp = Solid(Rgb(10, 200, 30))->ToBmpBlob();
    ASSERT_TRUE(bmp);
    ASSERT_TRUE(btn.AddStateBitmap(0, bmp->data(), bmp->size(), -1));
    btn.ShowState(0, -1, false);
    EXPECT_EQ(PixelOf(btn, 4, 4), Rgb(10, 200, 30));
}
