// Dragging the edges of the player panel and its play list: the zones and their cursors, the
// outline's rectangle and its limits, and the program's cursors read from the data folder.
#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <filesystem>
#include <fstream>
#include <string>

#include "panels/EdgeResize.h"
#include "panels/ProgramCursor.h"
#include "platform/ui/Window.h"
#include "platform/ui/tests/UiEnvironment.h"
#include "tests/ProcessTempFolder.h"

using namespace vtn;
using namespace vtn::panels;

namespace {

// A folder of its own for each test's pictures.
std::string PictureFolder(const std::string& name) {
    // The folder lies inside the process's own temporary folder. Creating it again does no harm if
    // it already exists.
    const std::string path = testsupport::ProcessTempFolder() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace

TEST(EdgeResize, ZonesOfTheListAndOfThePanelShowTheirCursors) {
    // The last pixel inside is 335, 281. Counted from the far edges, the right strip is 5 pixels
    // wide, from 331, the bottom strip 9 high, from 273, and the corner a square of 15, from 321,
    // 267. The corner wins over the strips it overlaps.
    const ui::Rect client{0, 0, 336, 282};
    const struct {
        ui::Point p;
        ResizeEdges edges;
        ResizeZone zone;
        int cursor;
    } cases[] = {
        {{335, 281}, ResizeEdges::All, ResizeZone::Corner, kCursorSizeCorner},
        {{321, 267}, ResizeEdges::All, ResizeZone::Corner, kCursorSizeCorner},
        {{320, 281}, ResizeEdges::All, ResizeZone::Bottom, kCursorSizeUpDown},
        {{0, 273}, ResizeEdges::All, ResizeZone::Bottom, kCursorSizeUpDown},
        {{0, 272}, ResizeEdges::All, ResizeZone::None, 0},
        {{331, 266}, ResizeEdges::All, ResizeZone::Right, kCursorSizeLeftRight},
        {{331, 0}, ResizeEdges::All, ResizeZone::Right, kCursorSizeLeftRight},
        {{330, 100}, ResizeEdges::All, ResizeZone::None, 0},
        {{336, 100}, ResizeEdges::All, ResizeZone::None, 0},  // outside the client area
        // The panel has only its right edge: its bottom right corner is the right strip.
        {{335, 281}, ResizeEdges::RightOnly, ResizeZone::Right, kCursorSizeLeftRight},
        {{100, 281}, ResizeEdges::RightOnly, ResizeZone::None, 0},
        {{330, 10}, ResizeEdges::RightOnly, ResizeZone::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        const ResizeZone zone = ResizeZoneAt(client, c.p, c.edges);
        EXPECT_EQ(zone, c.zone);
        EXPECT_EQ(ResizeZoneCursor(zone), c.cursor);
    }
}

TEST(EdgeResize, OutlineFollowsTheDraggedEdgesWithinTheirLimits) {
    const ui::Rect start{100, 200, 436, 482};  // 336 by 282 on the screen
    // The limits 335 and 100 are client coordinates, so on the screen the right edge stops at 100
    // + 335 = 435 and the bottom edge at 200 + 100 = 300. A travel of -50 would put the right edge
    // at 386 and is held at 435; -250 would put the bottom at 232 and is held at 300.
    const struct {
        ui::Point travel;
        bool horizontal, vertical;
        ui::Rect outline;
    } cases[] = {
        {{30, 40}, false, true, {100, 200, 436, 522}},   // the bottom follows, the right stays
        {{30, 40}, true, false, {100, 200, 466, 482}},   // the right follows, the bottom stays
        {{30, 40}, true, true, {100, 200, 466, 522}},    // the corner: both
        {{0, -250}, false, true, {100, 200, 436, 300}},  // never above client y 100
        {{-50, 0}, true, false, {100, 200, 435, 482}},   // never left of client x 335
        {{-1, -182}, true, true, {100, 200, 435, 300}},  // exactly at both limits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.travel.x << "," << c.travel.y);
        EXPECT_EQ(ResizeOutlineRect(start, c.travel, c.horizontal, c.vertical, 335, 100),
                  c.outline);
    }
}

TEST(EdgeResize, GestureShowsTheOutlineFromTheFirstMoveAndErasesItOnRelease) {
    ui::Window window;
    // The outline is worked out from this window's place on the screen, so the rectangles below
    // all start at 50, 60.
    ASSERT_TRUE(window.Create(
        {.name = "list", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = {50, 60, 386, 342}}));
    EdgeResize resize;
    // Begin only notes the grab point and the edge; pressing without moving must not draw
    // anything.
    resize.Begin(window.Handle(), ResizeZone::Bottom, {200, 338}, 335, 100);
    EXPECT_TRUE(resize.Active());
    EXPECT_TRUE(resize.Vertical());
    EXPECT_FALSE(resize.Horizontal());
    EXPECT_FALSE(resize.Outline().IsShown());
    resize.Follow({260, 398});
    EXPECT_TRUE(resize.Outline().IsShown());
    // The mouse went 60 down, so the bottom goes from 342 to 402. It also went 60 to the right,
    // which a bottom drag ignores.
    EXPECT_EQ(resize.Outline().Shown(), (ui::Rect{50, 60, 386, 402}));
    resize.Follow({260, 100});
    // Travel counts from the grab point, not from the last move: 100 - 338 = -238 would put the
    // bottom at 104, and the limit holds it at 60 + 100 = 160.
    EXPECT_EQ(resize.Outline().Shown(), (ui::Rect{50, 60, 386, 160}));
    const ui::Point travel = resize.End({210, 368});
    // The result is the travel on both axes, {210 - 200, 368 - 338}, even though only the bottom
    // edge was dragged. The caller has to pick the part it needs.
    EXPECT_EQ(travel, (ui::Point{10, 30}));
    EXPECT_FALSE(resize.Active());
    EXPECT_FALSE(resize.Outline().IsShown());

    // A lost mouse ends it the same way.
    resize.Begin(window.Handle(), ResizeZone::Corner, {380, 340}, 335, 100);
    resize.Follow({400, 360});
    ASSERT_TRUE(resize.Outline().IsShown());
    resize.Cancel();
    EXPECT_FALSE(resize.Active());
    EXPECT_FALSE(resize.Outline().IsShown());
}

TEST(ProgramCursor, ReadsTheDataFoldersPicturesWithTheirHotSpots) {
    const std::string folder = PictureFolder("pictures");
    QImage picture(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    picture.fill(Qt::white);
    for (int id :
         {kCursorHand, kCursorSizeLeftRight, kCursorSizeUpDown, kCursorSizeCorner, kCursorDrag})
        ASSERT_TRUE(
            picture.save(QString::fromStdString(folder + "/cursor" + std::to_string(id) + ".png")));
    // The sizing cursors point with their middle, 15, 15 of 32 x 32, while the hand and the drag
    // cursor point with a spot on the top row.
    const struct {
        int id;
        QPoint hotSpot;
    } cases[] = {
        {kCursorHand, {5, 0}},         {kCursorSizeLeftRight, {15, 15}},
        {kCursorSizeUpDown, {15, 15}}, {kCursorSizeCorner, {15, 15}},
        {kCursorDrag, {5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const ui::Cursor cursor = ProgramCursor(c.id, folder);
        ASSERT_FALSE(cursor.IsEmpty());
        // A bitmap shape proves that the picture was used; the stock cursors of the next test
        // report their own shapes.
        EXPECT_EQ(cursor.Get()->shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.Get()->hotSpot(), c.hotSpot);
        EXPECT_EQ(cursor.Get()->pixmap().size(), QSize(32, 32));
        // Read once: the same cursor again.
        EXPECT_EQ(ProgramCursor(c.id, folder), cursor);
    }
}

TEST(ProgramCursor, MissingOrBrokenPicturesFallBackToTheStockShapes) {
    // This must not be the folder of the test above, whose saved pictures would be found in place
    // of the stock shapes.
    const std::string folder = PictureFolder("broken");
    // A broken picture for one of them.
    std::ofstream(folder + "/cursor116.png") << "junk";
    // One picture is unreadable and the others are absent, and both cases end at the stock shape
    // for the id. An id that has no shape of its own, 999, gets the arrow.
    const struct {
        int id;
        Qt::CursorShape shape;
    } cases[] = {
        {kCursorHand, Qt::PointingHandCursor},  {kCursorSizeLeftRight, Qt::SizeHorCursor},
        {kCursorSizeUpDown, Qt::SizeVerCursor}, {kCursorSizeCorner, Qt::SizeFDiagCursor},
        {kCursorDrag, Qt::SizeAllCursor},       {999, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const ui::Cursor cursor = ProgramCursor(c.id, folder);
        ASSERT_FALSE(cursor.IsEmpty());
        EXPECT_EQ(cursor.Get()->shape(), c.shape);
    }
}
