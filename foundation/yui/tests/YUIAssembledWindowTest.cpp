// A window assembled from every skinned control, driven by the mouse on a real X server and
// checked on the screen. Set VTN_DEMO_SECONDS=N to keep it up for a look.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>

#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIComboBtnWnd.h"
#include "foundation/yui/YUIComboListWnd.h"
#include "foundation/yui/YUIComboWnd.h"
#include "foundation/yui/YUIIntroWnd.h"
#include "foundation/yui/YUIListWnd.h"
#include "foundation/yui/YUIPicWnd.h"
#include "foundation/yui/YUIRegionWnd.h"
#include "foundation/yui/YUISliderWnd.h"
#include "foundation/yui/YUIToolTipWnd.h"
#include "foundation/yui/tests/YUITestSupport.h"

using namespace vtn;
using namespace yuitest;
using dib::Point;
using dib::Rect;
using ui::test::MouseAction;

namespace {

// Without an X server the test skips instead of failing to start.
const bool kPlatformChosen = [] {
    // This initializer runs before main, so the variable is in place for a QGuiApplication built
    // in main or later. The last argument, 1, replaces a QT_QPA_PLATFORM that is already set.
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();

// Two of these colours differ in at least one channel by far more than Near allows, for example
// kNormal and kLit by 110 in green, so a screen pixel can match only one of them. Keep that
// distance when changing a value.
constexpr ColorRef kPanelColor = Rgb(40, 40, 48);
constexpr ColorRef kNormal = Rgb(0, 120, 0);
constexpr ColorRef kLit = Rgb(0, 230, 0);
constexpr ColorRef kLabel = Rgb(120, 120, 0);
constexpr ColorRef kLabelLit = Rgb(250, 250, 0);
constexpr ColorRef kThumb = Rgb(220, 30, 30);
constexpr ColorRef kChannel = Rgb(60, 60, 200);
constexpr ColorRef kFrame = Rgb(150, 150, 150);
constexpr ColorRef kCellSelected = Rgb(230, 120, 0);

std::unique_ptr<YDibDC> Solid(int w, int h, ColorRef c) {
    auto d = std::make_unique<YDibDC>();
    d->Create(w, h, 32);
    d->Fill(c);
    return d;
}

class Thumbs : public YUIListWnd {
public:
    std::vector<int> applied;
    // The fill makes the selection visible on the screen: a selected cell gets kCellSelected,
    // another one a red value taken from its index and wrapped at 255, so index 9 gives 270 % 255
    // = 15.
    bool DrawItem(int index, YDibDC* image) override {
        const bool selected = GetItem(index).IsSelected();
        return image->FillSolidRect(GetCellRect(index),
                                    selected ? kCellSelected : Rgb(30 * index % 255, 90, 140));
    }
    void ApplyItem(int index) override { applied.push_back(index); }
};

// Window id 0 makes Qt grab the desktop, so the picture holds what is really visible at r,
// including windows lying over it. Its pixel (0, 0) is the corner of r.
QImage Screenshot(const Rect& r) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.left, r.top, r.Width(), r.Height())
        .toImage();
}

// Allows a difference of up to 7 in each channel, as a display with fewer colour bits may round:
// green 120 read back as 127 passes, 128 fails.
bool Near(QRgb p, ColorRef c) {
    return std::abs(qRed(p) - dib::RedOf(c)) < 8 && std::abs(qGreen(p) - dib::GreenOf(c)) < 8 &&
           std::abs(qBlue(p) - dib::BlueOf(c)) < 8;
}

// Everything of the assembled window.
struct Frame {
    // Members are destroyed in reverse order, so the skin and the pieces outlive the controls that
    // were given pointers to them, and the child controls go before the main panel. Keep the
    // images above the controls.
    YDibDC skin;
    std::vector<std::unique_ptr<YDibDC>> pieces;
    // Away from where the other X server tests put their windows.
    Panel main{{720, 560, 1220, 900}, kPanelColor};
    YUIRegionWnd group;
    YUIPicWnd label;
    YUISliderWnd slider;
    YUIBtnWnd start;
    YUIComboBtnWnd resolution;
    YUIComboListWnd playList;
    YUIComboWnd title;
    Thumbs thumbs;
    YUIToolTipWnd tip;
    YUIIntroWnd help;

    const YDibDC* Piece(int w, int h, ColorRef c) {
        pieces.push_back(Solid(w, h, c));
        return pieces.back().get();
    }

    // The ASSERT macros do not work in a constructor, so a failed Create is recorded by EXPECT and
    // the building goes on.
    Frame() {
        // Skin: normal face, lit face, label, lit label (20 x 12 each).
        skin.Create(80, 12, 32);
        skin.FillSolidRect({0, 0, 20, 12}, kNormal);
        skin.FillSolidRect({20, 0, 40, 12}, kLit);
        skin.FillSolidRect({40, 0, 60, 12}, kLabel);
        skin.FillSolidRect({60, 0, 80, 12}, kLabelLit);
        main.SetEventHandler(&Record);
        main.SetDragMode(kYUIDragTopLevel);

        const auto child = ui::WS_CHILD | ui::WS_VISIBLE;
        // The children of the group use its coordinates: the button at x 200 lies at 210 in the
        // panel, which is why the test reads its face at (10 + 205, 10 + 5).
        EXPECT_TRUE(group.Create("Size_Rgn", child, {10, 10, 250, 40}, main.Handle(), 0));
        EXPECT_TRUE(label.Create("Size_Pic", child, {0, 0, 20, 12}, group.Handle(), 0));
        label.m_skinImage = &skin;
        label.SetImageRect(0, 40, 0, 60, 12);
        label.SetImageRect(1, 60, 0, 80, 12);
        label.ShowImage(0, true);

        EXPECT_TRUE(slider.Create("Size_Slider", child, {30, 0, 190, 24}, group.Handle(), 0));
        slider.SetRange(0, 100);
        slider.SetThumbSize(12, 12);
        slider.SetEventHandler(&Record);
        slider.SetLength(160);
        slider.m_channelOriginY = 11;
        slider.m_step = 1;
        slider.SetAlignMode(1);
        slider.SetFontName("MS sans serif");
        // Half of the range puts the thumb at about the middle of the 160 pixels, near x 80, where
        // the test grabs it.
        slider.SetPos(50, true, true);
        for (int i = 0; i < 3; ++i) slider.SetImage(i, Piece(4, 4, kChannel));
        for (int i = YUISliderWnd::kThumbDisabled; i < YUISliderWnd::kThumbLit; ++i)
            slider.SetImage(i, Piece(4, 4, kThumb));
        slider.Redraw();

        EXPECT_TRUE(start.Create("Start_Btn", child, {200, 0, 220, 12}, group.Handle(), 0));
        start.m_skinImage = &skin;
        // State 0 is the normal face, 1 the hover face and 2 the disabled one, which shares the
        // normal block here. The closing -1 appends the rectangle as the state's next face.
        start.SetStateRect(0, 0, 0, 20, 12, -1);
        start.SetStateRect(1, 20, 0, 40, 12, -1);
        start.SetStateRect(2, 0, 0, 20, 12, -1);
        start.ShowState(0, -1, false);
        start.SetEventHandler(&Record);

        EXPECT_TRUE(
            resolution.Create("Resolution_Combo", child, {10, 60, 130, 78}, main.Handle(), 0));
        for (int i = 0; i < YUIComboBtnWnd::kPieceCount; ++i)
            resolution.SetImage(i, Piece(4, 4, i >= 27 ? kLit : kFrame));
        resolution.SetFrameSize(96, 12);
        resolution.SetFontName("MS sans serif");
        resolution.AddItem("640x480", YValue(640));
        resolution.AddItem("800x600", YValue(800));
        resolution.AddItem("1024x768", YValue(1024));
        resolution.SetCurSel(0);
        resolution.SetEventHandler(&Record);
        resolution.Redraw();

        EXPECT_TRUE(playList.Create("Play_List", child, {10, 100, 210, 300}, main.Handle(), 0));
        // This list takes its images over as unique_ptr, while the combo button and the title box
        // get plain pointers to images kept in pieces.
        playList.SetImage(YUIComboListWnd::kScrollUp, Solid(10, 10, kFrame));
        playList.SetImage(YUIComboListWnd::kScrollDown, Solid(10, 10, kFrame));
        playList.SetImage(YUIComboListWnd::kScrollThumb, Solid(10, 8, kLit));
        playList.SetImage(YUIComboListWnd::kScrollTrack, Solid(10, 1, kChannel));
        playList.m_trackLength = 170;
        playList.SetVisibleRows(12);
        for (int i = 0; i < 20; ++i)
            playList.AddItem("Song " + std::to_string(i), "3:2" + std::to_string(i % 10), YValue(i),
                             YValue(""));
        playList.SetEventHandler(&Record);
        playList.Redraw();

        EXPECT_TRUE(title.Create("Title_Box", child, {10, 310, 210, 330}, main.Handle(), 0));
        for (int i = 0; i < YUIComboWnd::kPieceCount; ++i) title.SetImage(i, Piece(4, 4, kFrame));
        title.SetFrameSize(180, 12);
        title.SetEventHandler(&Record);
        title.Redraw();

        EXPECT_TRUE(thumbs.Create("Shape_List", child, {240, 60, 480, 260}, main.Handle(), 0));
        thumbs.SetLayout(3, 3, 4, 4, 60, 50);
        thumbs.m_backgroundColor = kPanelColor;
        for (int i = 0; i < 12; ++i)
            thumbs.InsertItem(nullptr, "Shape" + std::to_string(i), "", false, true);
        // Closes the twelve insertions as a record of their own. The reordering done later then
        // forms a separate record, so a single Undo takes back the move and leaves the items in
        // place.
        thumbs.History().Commit(YUIListEditRecord::kInserted);
        thumbs.SetPage(0, true);

        EXPECT_TRUE(tip.Create(main.Handle()));
        tip.m_fillColor = 0xE1FFFF;
        tip.SetMaxWidth(75);

        EXPECT_TRUE(help.Create("HelpWnd", child, {240, 280, 480, 330}, main.Handle(), 0));
        help.AddPage(Solid(240, 50, Rgb(10, 10, 90)));
        help.AddPage(Solid(240, 50, Rgb(10, 90, 10)));
        ui::PumpMessages(200);
    }

    // Converts at the moment of the call, so the result follows a window that has moved. A point
    // stored before the move does not.
    Point At(const YUIWnd& w, int x, int y) const { return ui::ClientToScreen(w.Handle(), {x, y}); }
    // Pumping after the event gives it time to pass through the X server and reach the control
    // before the next check reads the state.
    static void Mouse(MouseAction a, Point p) {
        ui::test::Mouse(a, p);
        ui::PumpMessages(30);
    }
};

}  // namespace

class YUIAssembledWindowTest : public YUITest {};

TEST_F(YUIAssembledWindowTest, EveryControlWorksInOneWindow) {
    if (!ui::HasNativeWindows()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    Frame f;
    const Rect frame = ui::GetWindowRect(f.main.Handle());
    // The frame shows its controls on the screen.
    QImage shot = Screenshot(frame);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(Near(shot.pixel(5, 5), kPanelColor)) << std::hex << shot.pixel(5, 5);
    EXPECT_TRUE(Near(shot.pixel(10 + 205, 10 + 5), kNormal)) << std::hex << shot.pixel(215, 15);
    EXPECT_TRUE(Near(shot.pixel(10 + 5, 10 + 5), kLabel));

    // Hovering the button lights its face and the group's label; leaving puts both back.
    Frame::Mouse(MouseAction::Move, f.At(f.main, 490, 335));
    Frame::Mouse(MouseAction::Move, f.At(f.start, 9, 5));
    Frame::Mouse(MouseAction::Move, f.At(f.start, 10, 6));
    EXPECT_EQ(f.start.State(), 1);
    // The pointer is on the button and not on the label, so the label can change only through the
    // group they share.
    EXPECT_EQ(f.label.CurrentIndex(), 1);
    shot = Screenshot(frame);
    EXPECT_TRUE(Near(shot.pixel(215, 15), kLit)) << std::hex << shot.pixel(215, 15);
    EXPECT_TRUE(Near(shot.pixel(15, 15), kLabelLit)) << std::hex << shot.pixel(15, 15);
    // Buttons act on press.
    g_log.clear();
    Frame::Mouse(MouseAction::Press, f.At(f.start, 10, 6));
    Frame::Mouse(MouseAction::Release, f.At(f.start, 10, 6));
    EXPECT_EQ(Of(YUIEVT_BTNDOWN).size(), 1u);
    EXPECT_EQ(Of(YUIEVT_BTNUP).size(), 1u);
    // (490, 335) is bare panel: the panel is 500 x 340 and its controls end at x 480 and y 330, so
    // the pointer is over none of them.
    Frame::Mouse(MouseAction::Move, f.At(f.main, 490, 335));
    EXPECT_EQ(f.start.State(), 0);
    EXPECT_EQ(f.label.CurrentIndex(), 0);

    // Dragging the slider's thumb to its end.
    g_log.clear();
    Frame::Mouse(MouseAction::Move, f.At(f.slider, 80, 8));
    Frame::Mouse(MouseAction::Press, f.At(f.slider, 80, 8));
    Frame::Mouse(MouseAction::Move, f.At(f.slider, 120, 8));
    // x 400 is far beyond the slider's 160 pixels. The slider must go on receiving the moves
    // during the drag and hold its value at the end of the range.
    Frame::Mouse(MouseAction::Move, f.At(f.slider, 400, 8));
    Frame::Mouse(MouseAction::Release, f.At(f.slider, 400, 8));
    EXPECT_FALSE(Of(YUIEVT_SLIDERDRAG).empty());
    ASSERT_EQ(Of(YUIEVT_SLIDERRELEASE).size(), 1u);
    EXPECT_EQ(f.slider.Value(), 100.0f);
    EXPECT_EQ(Of(YUIEVT_SLIDERRELEASE)[0].a, 100.0f);

    // The combo button's popup opens over the frame; a row is chosen with the mouse.
    g_log.clear();
    Frame::Mouse(MouseAction::Move, f.At(f.resolution, 30, 8));
    Frame::Mouse(MouseAction::Press, f.At(f.resolution, 30, 8));
    Frame::Mouse(MouseAction::Release, f.At(f.resolution, 30, 8));
    ASSERT_TRUE(f.resolution.IsOpen());
    YUIComboBtnPopup& popup = f.resolution.Popup();
    EXPECT_TRUE(ui::IsWindowVisible(popup.Handle()));
    const Rect row = popup.RowRect(2);
    Frame::Mouse(MouseAction::Move, f.At(popup, 20, row.top + 3));
    Frame::Mouse(MouseAction::Move, f.At(popup, 21, row.top + 4));
    EXPECT_EQ(popup.CurrentRow(), 2);
    Frame::Mouse(MouseAction::Press, f.At(popup, 21, row.top + 4));
    // The press has already chosen the row and closed the popup. This release must not add a
    // second selection report, which the count of one below checks.
    Frame::Mouse(MouseAction::Release, f.At(popup, 21, row.top + 4));
    EXPECT_FALSE(f.resolution.IsOpen());
    EXPECT_EQ(f.resolution.GetValue().AsInt(), 1024);
    EXPECT_EQ(Of(YUIEVT_COMBOSELCHANGE).size(), 1u);

    // The play list: a double click picks the current song, the wheel scrolls.
    g_log.clear();
    // The rows begin 5 pixels down, and 6 pixels more put the point inside row 3 instead of on its
    // border.
    const Point song3 = f.At(f.playList, 40, 5 + 3 * f.playList.RowHeight() + 6);
    Frame::Mouse(MouseAction::Move, song3);
    Frame::Mouse(MouseAction::Press, song3);
    Frame::Mouse(MouseAction::Release, song3);
    Frame::Mouse(MouseAction::DoubleClick, song3);
    Frame::Mouse(MouseAction::Release, song3);
    EXPECT_EQ(f.playList.CurrentIndex(), 3);
    EXPECT_EQ(Of(YUIEVT_LISTDBLCLK).size(), 1u);
    f.title.SetItem(f.playList.GetCurrentItem());
    f.title.Redraw();
    EXPECT_EQ(f.title.Name(), "Song 3");
    // One notch towards the user scrolls by a tenth of the items, so 20 songs give 2 rows.
    ui::test::Wheel(song3, -120);
    ui::PumpMessages(30);
    EXPECT_EQ(f.playList.TopIndex(), 2);

    // The thumbnail list: a band over two cells, a drag of them to the end, and undo.
    const Rect c0 = f.thumbs.GetCellRect(0), c1 = f.thumbs.GetCellRect(1);
    // Cell 0 is not selected yet, so dragging from it draws a band. The band selects the cells it
    // touches, and cell 1 counts although it is only partly covered.
    Frame::Mouse(MouseAction::Move, f.At(f.thumbs, c0.left + 5, c0.top + 5));
    Frame::Mouse(MouseAction::Press, f.At(f.thumbs, c0.left + 5, c0.top + 5));
    Frame::Mouse(MouseAction::Move, f.At(f.thumbs, c1.left + 20, c1.top + 20));
    Frame::Mouse(MouseAction::Release, f.At(f.thumbs, c1.left + 20, c1.top + 20));
    EXPECT_EQ(f.thumbs.Selection(), (std::set<int>{0, 1}));
    shot = Screenshot(ui::GetWindowRect(f.thumbs.Handle()));
    EXPECT_TRUE(Near(shot.pixel(c1.left + 30, c1.top + 30), kCellSelected));
    const Rect c8 = f.thumbs.GetCellRect(8);
    // Pressed on a selected cell, the same gesture moves the selection. The target place is
    // counted with the moved items taken out: Shape2 to Shape9 fill places 0 to 7, so the pair
    // lands at 8 and 9.
    Frame::Mouse(MouseAction::Press, f.At(f.thumbs, c0.left + 5, c0.top + 5));
    Frame::Mouse(MouseAction::Move, f.At(f.thumbs, c8.left + 5, c8.top + 5));
    Frame::Mouse(MouseAction::Release, f.At(f.thumbs, c8.left + 5, c8.top + 5));
    EXPECT_EQ(f.thumbs.GetItemName(8), "Shape0");
    EXPECT_EQ(f.thumbs.GetItemName(9), "Shape1");
    EXPECT_EQ(f.thumbs.History().Undo(), YUIListEditRecord::kOrder);
    EXPECT_EQ(f.thumbs.GetItemName(0), "Shape0");

    // A tool tip laid over the lit cell takes the hover away from it.
    const Point cell2 = f.At(f.thumbs, f.thumbs.GetCellRect(2).left + 10, 15);
    Frame::Mouse(MouseAction::Move, cell2);
    Frame::Mouse(MouseAction::Move, {cell2.x + 1, cell2.y});
    EXPECT_EQ(f.thumbs.HoverIndex(), 2);
    f.tip.SetText("Shape2");
    ui::SetWindowPos(f.tip.Handle(), ui::HWND_TOPMOST, cell2.x - 5, cell2.y - 5, 0, 0,
                     ui::SWP_NOSIZE | ui::SWP_SHOWWINDOW);
    ui::PumpMessages(100);
    EXPECT_TRUE(ui::IsWindowVisible(f.tip.Handle()));
    // A fresh move makes the list look again at what lies under the pointer. By position alone the
    // pointer is still in cell 2, so only the tip explains the lost hover.
    Frame::Mouse(MouseAction::Move, {cell2.x + 2, cell2.y});
    EXPECT_EQ(f.thumbs.HoverIndex(), -1);
    EXPECT_EQ(f.thumbs.GetItem(2).state, YUIListItem::kNormal);
    ui::ShowWindow(f.tip.Handle(), ui::SW_HIDE);
    ui::PumpMessages(50);

    // Help pages: shown, clicked on.
    ui::ShowWindow(f.help.Handle(), ui::SW_SHOW);
    ASSERT_TRUE(f.help.Start());
    ui::PumpMessages(50);
    Frame::Mouse(MouseAction::Move, f.At(f.help, 10, 10));
    Frame::Mouse(MouseAction::Press, f.At(f.help, 10, 10));
    Frame::Mouse(MouseAction::Release, f.At(f.help, 10, 10));
    EXPECT_EQ(f.help.CurrentPage(), 1);

    // Dragging the frame's background moves the whole window.
    const Point grip = f.At(f.main, 490, 335);
    Frame::Mouse(MouseAction::Move, grip);
    Frame::Mouse(MouseAction::Press, grip);
    // The later points are built from the stored screen position. At(f.main, ...) would follow the
    // window that is already being dragged and so count the movement twice.
    Frame::Mouse(MouseAction::Move, {grip.x + 20, grip.y + 10});
    EXPECT_TRUE(f.main.Moved());
    Frame::Mouse(MouseAction::Release, {grip.x + 20, grip.y + 10});
    ui::PumpMessages(100);
    EXPECT_EQ(ui::GetWindowRect(f.main.Handle()), frame.Offset(20, 10));

    // The pump takes milliseconds, so a value of 5 keeps the window up and responding for 5000 of
    // them.
    if (const char* s = std::getenv("VTN_DEMO_SECONDS")) ui::PumpMessages(std::atoi(s) * 1000);
}
