/*
 * Checks the outline rectangle drawn on the screen through the widget behind it: its geometry, its
 * mask and its pixels. Rectangles are given as left, top, right and bottom, while mask points
 * count from the widget's own corner. Each test owns its outline and runs it through showing,
 * replacing or hiding.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "platform/ui/ScreenOutline.h"
#include "platform/ui/tests/UiEnvironment.h"

using namespace vtn::ui;

TEST(ScreenOutline, ShowsOnlyTheOnePixelBorderOfItsRectangle) {
    ScreenOutline outline;
    EXPECT_FALSE(outline.IsShown());
    // 300 - 100 gives a width of 200 and 130 - 50 a height of 80, so the border lies on columns 0
    // and 199 and rows 0 and 79.
    outline.Show({100, 50, 300, 130});
    ASSERT_TRUE(outline.IsShown());
    QWidget* w = outline.Widget();
    EXPECT_EQ(w->geometry(), QRect(100, 50, 200, 80));
    const QRegion mask = w->mask();
    for (const QPoint p : {QPoint(0, 0), QPoint(199, 40), QPoint(100, 79), QPoint(0, 79)})
        EXPECT_TRUE(mask.contains(p)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(1, 1), QPoint(100, 40), QPoint(198, 78), QPoint(200, 40)})
        EXPECT_FALSE(mask.contains(p)) << p.x() << "," << p.y();
    const QImage drawn = w->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(199, 79), QColor(Qt::white));
    // The mouse passes through it to the windows below.
    EXPECT_TRUE(w->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(ScreenOutline, ANewRectangleReplacesTheOldAndHidingErasesIt) {
    ScreenOutline outline;
    outline.Show({10, 10, 60, 60});
    outline.Show({10, 10, 80, 40});
    EXPECT_EQ(outline.Shown(), (Rect{10, 10, 80, 40}));
    EXPECT_EQ(outline.Widget()->geometry(), QRect(10, 10, 70, 30));
    EXPECT_FALSE(outline.Widget()->mask().contains(QPoint(30, 20)));
    outline.Hide();
    EXPECT_FALSE(outline.IsShown());
    EXPECT_EQ(outline.Shown(), Rect{});
    EXPECT_EQ(outline.Widget(), nullptr);
    // A rectangle too small to have an inside is all border; an empty one shows nothing.
    outline.Show({0, 0, 2, 2});
    // In a 2 by 2 rectangle, column 1 and row 1 are already the last ones, so (1, 1) is border.
    EXPECT_TRUE(outline.Widget()->mask().contains(QPoint(1, 1)));
    // Left equals right, so the width is zero; this must also take away the outline shown just
    // before.
    outline.Show({5, 5, 5, 40});
    EXPECT_FALSE(outline.IsShown());
}
