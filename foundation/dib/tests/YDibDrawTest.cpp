/*
 * Draws on small solid images and checks the pixels that result: regions cut out by a key colour,
 * frames tiled from nine pieces, shortened and drawn text, and thumbnails. Solid supplies the
 * backgrounds, so a pixel of another colour must come from the drawing under test. CountNot counts
 * such pixels and can also demand that they lie inside a rectangle.
 */
#include <gtest/gtest.h>

#include "foundation/dib/YDibDC.h"

using namespace vtn::dib;

namespace {

std::unique_ptr<YDibDC> Solid(int w, int h, ColorRef c) {
    auto d = std::make_unique<YDibDC>();
    d->Create(w, h, 32);
    d->Fill(c);
    return d;
}

int CountNot(const YDibDC& d, ColorRef c, Rect* inside = nullptr) {
    int n = 0;
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x)
            if (d.GetPixel(x, y) != c) {
                ++n;
                if (inside) {
                    // A stray pixel marks the test as failed but does not stop the count, since
                    // EXPECT_TRUE records the failure and goes on.
                    EXPECT_TRUE(inside->Contains({x, y})) << x << "," << y;
                }
            }
    return n;
}

}  // namespace

TEST(YDibRegion, ToleranceZeroKeysOutOnlyTheExactColour) {
    YDibDC d;
    ASSERT_TRUE(d.Create(4, 3, 32));
    d.Fill(Rgb(0, 0, 255));
    // One step of blue away from the key, which is enough to stay opaque when the tolerance is
    // zero.
    d.SetPixel(1, 1, Rgb(0, 0, 254));
    d.SetPixel(3, 2, Rgb(200, 10, 10));
    auto r = d.CreateRegion(Rgb(0, 0, 255), 0);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Contains({1, 1}));
    EXPECT_TRUE(r->Contains({3, 2}));
    EXPECT_FALSE(r->Contains({0, 0}));
    // The tolerance is itself a colour, one value per channel: blue 250 with 10 takes in both 254
    // and 255, while the pixel at (3, 2) is 200 away in red.
    auto wide = d.CreateRegion(Rgb(0, 0, 250), Rgb(0, 0, 10));
    EXPECT_FALSE(wide->Contains({1, 1}));
    EXPECT_TRUE(wide->Contains({3, 2}));
}

TEST(YDibRegion, ImageWithoutKeyGivesItsFullRectangle) {
    auto d = Solid(7, 5, Rgb(10, 20, 30));
    auto r = d->CreateRegion(Rgb(0, 0, 255), 0);
    EXPECT_EQ(*r, Region(Rect{0, 0, 7, 5}));
}

TEST(YDibRegion, ManyRunsSpanningSeveralBatchesAllArrive) {
    // 4000 single-pixel runs: every other pixel of 80 x 100.
    auto d = Solid(80, 100, Rgb(0, 0, 255));
    // Each row gets 40 runs with a key pixel between them, so they cannot be joined sideways, and
    // 100 rows make 4000.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 80; x += 2) d->SetPixel(x, y, 0);
    auto r = d->CreateRegion(Rgb(0, 0, 255), 0);
    int opaque = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 80; ++x) opaque += r->Contains({x, y});
    EXPECT_EQ(opaque, 4000);
    // This is the last run of the last row, the one that would be lost if a partly filled batch
    // were dropped at the end.
    EXPECT_TRUE(r->Contains({78, 99}));
    EXPECT_FALSE(r->Contains({79, 99}));
}

TEST(YDibFrame, TilesWholePiecesAndPlacesTheCorners) {
    auto dst = Solid(100, 60, 0);
    auto corner = Solid(8, 8, Rgb(255, 0, 0));
    auto edge = Solid(8, 8, Rgb(0, 255, 0));
    auto centre = Solid(16, 16, Rgb(0, 0, 255));
    auto br = Solid(8, 8, Rgb(255, 255, 0));
    // Index 4 is the centre and index 8 the bottom-right corner, which has a colour of its own so
    // that its place can be checked.
    YNineSlice f{{corner.get(), edge.get(), corner.get(), edge.get(), centre.get(), edge.get(),
                  corner.get(), edge.get(), br.get()}};
    EXPECT_EQ(DrawDibFrame(dst.get(), 10, 5, 40, 20, f), 1);
    // C = (40 + 16 - 16) / 8 = 5 top tiles; D = (20 + 16 - 16) / 8 = 2 side tiles.
    EXPECT_EQ(dst->GetPixel(10 + 48, 5 + 24), Rgb(255, 255, 0));
    // The corner follows the 8-pixel left corner and five tiles, 8 + 5 * 8 = 48, and lies 8 + 2 *
    // 8 = 24 down. It therefore covers 48 to 55 across and 24 to 31 down, and 56 is background
    // again.
    EXPECT_EQ(dst->GetPixel(10 + 55, 5 + 31), Rgb(255, 255, 0));
    EXPECT_EQ(dst->GetPixel(10 + 56, 5 + 24), 0u);
    EXPECT_EQ(dst->GetPixel(10 + 47, 5), Rgb(0, 255, 0));          // last top tile
    EXPECT_EQ(dst->GetPixel(10 + 8 + 31, 5 + 8), Rgb(0, 0, 255));  // 2 x 1 centre grid
    // The inside is 40 pixels wide, room for two centre pieces of 16; the 8 pixels left over keep
    // the background.
    EXPECT_EQ(dst->GetPixel(10 + 8 + 32, 5 + 8), 0u);          // half a centre piece is not drawn
    EXPECT_EQ(dst->GetPixel(10 + 8, 5 + 24), Rgb(0, 255, 0));  // bottom edge
}

TEST(YDibText, WideTextEndsInDotsWithNoBlankBefore) {
    const FontSpec font{"Arial", 400, -12};
    EXPECT_EQ(FitTextToWidth("Short", 200, font), "Short");
    const std::string fitted = FitTextToWidth("Hello wonderful world", 60, font);
    ASSERT_GE(fitted.size(), 4u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    EXPECT_NE(fitted[fitted.size() - 4], ' ');
    // The whole text has 21 characters, so the result must be shorter even with its dots.
    EXPECT_LT(fitted.size(), 21u);
    // Where the cut lands right after a blank, the blank goes.
    const int helloWidth = MeasureText("Hello ", MakeFont(font)).cx;
    const int dots = MeasureText("...", MakeFont(font)).cx;
    // The width has room for "Hello " and the dots but just one pixel more, too little for the
    // next letter, so the cut falls right after the blank.
    EXPECT_EQ(FitTextToWidth("Hello wonderful", helloWidth + dots + 1, font), "Hello...");
}

TEST(YDibText, LongTextsAreCutWithoutAFixedBuffer) {
    const std::string text(300, 'W');
    // The width is far more than 300 letters of this size need, so a shorter result could only
    // come from a limit on length.
    const std::string fitted = FitTextToWidth(text, 100000, {"", 400, -10});
    EXPECT_EQ(fitted, text);
}

TEST(YDibText, TextIsDrawnInTheImageColoursInsideItsRectangle) {
    auto d = Solid(80, 30, Rgb(255, 255, 255));
    d->SetBkMode(BkMode::Transparent);
    d->SetTextColor(Rgb(255, 0, 0));
    Rect r{5, 5, 75, 25};
    ASSERT_TRUE(DrawDibText(d.get(), "Voice colour", r,
                            dt::kSingleLine | dt::kCenter | dt::kVCenter, "MS sans serif", 700, 0));
    // Whatever is not pure white counts, so softened letter edges must stay inside the rectangle
    // too.
    EXPECT_GT(CountNot(*d, Rgb(255, 255, 255), &r), 30);
    auto size = MeasureDibText(d.get(), "Voice colour", r, "MS sans serif", 700, 0);
    EXPECT_GT(size.cx, 20);
}

TEST(YDibThumbnail, WideImageIsCentredOnBlack) {
    auto src = Solid(400, 100, Rgb(255, 0, 0));
    auto file = src->ToBmpBlob();
    // Scaled by a quarter, 400 x 100 becomes 100 x 25. The space above is (100 - 25) / 2 = 37
    // rows, so the image covers rows 37 to 61.
    auto thumb = CreateThumbnailDib(*file, 100, 100);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Width(), 100);
    EXPECT_EQ(thumb->Height(), 100);
    EXPECT_EQ(thumb->GetPixel(50, 36), 0u);
    EXPECT_EQ(thumb->GetPixel(50, 37), Rgb(255, 0, 0));
    EXPECT_EQ(thumb->GetPixel(0, 61), Rgb(255, 0, 0));
    EXPECT_EQ(thumb->GetPixel(50, 62), 0u);
}

TEST(YDibThumbnail, UnreadableBytesGiveNothing) {
    YMemBlock junk("not an image at all", 19);
    EXPECT_FALSE(CreateThumbnailDib(junk, 10, 10));
}
