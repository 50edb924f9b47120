/*
 * Checks font selection, and text drawing by its effect on pixels: text is painted on a white
 * surface and the changed pixels are counted and located. The exact glyph shapes don't matter,
 * only that enough pixels change and none outside the rectangle.
 */
#include <gtest/gtest.h>

#include <QFontInfo>

#include "platform/dib/Surface.h"
#include "platform/dib/Text.h"
#include "platform/dib/tests/GuiEnvironment.h"

using namespace vtn::dib;

// Registered during static initialisation, so the application object exists before any test makes
// a font. gtest takes ownership of the environment.
static auto* const env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

TEST(Text, ClassicFacesMapToDejaVuSans) {
    for (const char* face : {"MS sans serif", "Arial", ""}) {
        // QFontInfo reports the font actually matched, not the one asked for, so DejaVu Sans must
        // be installed.
        QFontInfo info(MakeFont({face, 400, -12}));
        EXPECT_EQ(info.family(), "DejaVu Sans") << face;
    }
}

TEST(Text, CellHeightIsAscentPlusDescent) {
    QFont f = MakeFont({"Arial", 400, 20});
    QFontMetrics m(f);
    // The pixel size is rounded to a whole number, so the cell height can miss by a little.
    EXPECT_NEAR(m.ascent() + m.descent(), 20, 2);
    EXPECT_EQ(MakeFont({"Arial", 400, -20}).pixelSize(), 20);
}

namespace {

// Draws the text on white and counts the pixels it changed, all of which must lie in rect.
int DrawAndCount(const std::string& text, Rect r, const FontSpec& font, BkMode mode) {
    Surface s;
    EXPECT_TRUE(s.Create(80, 30, 32));
    s.Image().fill(0xFFFFFFFF);
    QPainter p(&s.Image());
    TextStyle style;
    style.bkMode = mode;
    DrawTextIn(p, text, r, dt::kSingleLine | dt::kVCenter, MakeFont(font), style);
    // Painting ends before the pixels are read.
    p.end();
    int changed = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.PixelAt(x, y) != 0xFFFFFF) {
                EXPECT_TRUE(r.Contains({x, y})) << x << "," << y;
                ++changed;
            }
    return changed;
}

}  // namespace

TEST(Text, DrawnTextStaysInsideItsRectangle) {
    // The text is too long for the 40-pixel rectangle, so clipping is put to work; the lower limit
    // rules out passing because nothing was drawn.
    EXPECT_GT(DrawAndCount("Wide text that overflows", {10, 5, 50, 25}, {"", 400, -14},
                           BkMode::Transparent),
              20);
}

TEST(Text, HangulTextGetsGlyphs) {
    EXPECT_GT(DrawAndCount("\xED\x95\x9C\xEA\xB8\x80", {0, 0, 80, 30}, {"", 400, -20},
                           BkMode::Transparent),
              30);
}
