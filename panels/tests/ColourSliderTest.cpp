// The add-on panel's hue slider: the hue-to-colour conversion and the swatch in its thumb.
#include "panels/cColorSliderWnd.h"
#include "panels/tests/PanelTestSupport.h"

using namespace vtn;

namespace {
// Red sits in the low byte, green in the second and blue in the third, so Rgb(255, 127, 0) is
// 0x007FFF.
dib::ColorRef Rgb(int r, int g, int b) {
    return dib::ColorRef(r | g << 8 | b << 16);
}
}  // namespace

TEST(HsvToRgb, FullySaturatedHuesAroundTheCircle) {
    // Channels are cut to whole numbers: at hue 30 green is 255 * 30 / 60 = 127, and at 359 blue
    // is 255 * 1 / 60 = 4. Hue 360 still counts as red, but 361 gives black instead of wrapping
    // round.
    const struct {
        int hue;
        dib::ColorRef colour;
    } cases[] = {
        {0, Rgb(255, 0, 0)},    {30, Rgb(255, 127, 0)},  {60, Rgb(255, 255, 0)},
        {90, Rgb(127, 255, 0)}, {120, Rgb(0, 255, 0)},   {180, Rgb(0, 255, 255)},
        {240, Rgb(0, 0, 255)},  {300, Rgb(255, 0, 255)}, {359, Rgb(255, 0, 4)},
        {360, Rgb(255, 0, 0)},  {361, Rgb(0, 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(HsvToRgb(c.hue, 255, 255, 255), c.colour) << c.hue;
}

TEST(HsvToRgb, GreyWithoutSaturationAndPercentScale) {
    for (int hue : {0, 77, 200}) EXPECT_EQ(HsvToRgb(hue, 0, 90, 255), Rgb(90, 90, 90));
    // 100 % comes out as 254, not 255.
    EXPECT_EQ(HsvToRgb(0, 100, 100, 100), Rgb(254, 0, 0));
    // A saturation above the scale is held at its top, so 999 of 255 gives the same pure red as
    // 255.
    EXPECT_EQ(HsvToRgb(0, 999, 255, 255), Rgb(255, 0, 0));
}

class ColourSliderTest : public paneltest::PanelTest {};

TEST_F(ColourSliderTest, TheThumbShowsTheColourOfItsValueEvenWhenDisabled) {
    cColorSliderWnd& s = addon.colour1();
    ASSERT_FALSE(s.IsEnabled());
    s.SetPos(120, false, true);
    s.Redraw();
    EXPECT_EQ(s.m_color, Rgb(0, 255, 0));
    // Thumb 35 x 10: a 37 x 14 swatch 6 pixels right of and 6 below the thumb place.
    EXPECT_EQ(s.m_swatch.Width(), 37);
    EXPECT_EQ(s.m_swatch.Height(), 14);
    EXPECT_EQ(s.m_swatch.top, 6);
    const YDibDC& shown = s.ComposedImage();
    const int cx = s.m_swatch.left + 18, cy = s.m_swatch.top + 7;
    // The probe is the middle of the 37 x 14 swatch, and the mask drops the high byte, which holds
    // no colour.
    EXPECT_EQ(shown.GetPixel(cx, cy) & 0xFFFFFF, Rgb(0, 255, 0));
}
