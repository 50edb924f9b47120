/*
 * Pins down the integer colour maths that blends a peak's colour with the hue and percent
 * settings. MixAddonColor is checked against a byte-exact table and for its limits, and its two
 * helpers, the hue wheel and the HSV conversion, on their own. RgbToHsv returns hue, saturation
 * and value in the red, green and blue fields.
 */
#include <gtest/gtest.h>

#include "visual/shapes/ShapeColor.h"

using vtn::visual::HueSettingColor;
using vtn::visual::MixAddonColor;
using vtn::visual::Rgb8;
using vtn::visual::RgbToHsv;

namespace {

struct MixCase {
    Rgb8 peak;
    int hue;
    int percent;
    Rgb8 expected;
};

}  // namespace

// Byte-exact results; the rounding of the integer steps is part of the look.
TEST(ShapeColor, MixTable) {
    // Even percent 0 goes through the rounding: pure red 255 comes back as 254. At percent 100 the
    // peak keeps its brightness, so {200, 100, 50} at hue 50 becomes {0, 200, 200}.
    const MixCase cases[] = {
        {{200, 100, 50}, 0, 0, {200, 100, 50}},   {{200, 100, 50}, 50, 100, {0, 200, 200}},
        {{112, 0, 173}, 30, 50, {110, 173, 117}}, {{10, 200, 30}, 75, 25, {53, 200, 116}},
        {{128, 128, 128}, 0, 100, {127, 0, 0}},   {{128, 128, 128}, 50, 40, {54, 127, 127}},
        {{63, 255, 0}, 100, 60, {254, 144, 0}},   {{1, 2, 3}, 10, 10, {3, 1, 0}},
        {{255, 0, 0}, 0, 0, {254, 0, 0}},         {{0, 0, 1}, 66, 100, {0, 0, 0}},
    };
    for (const MixCase& c : cases) {
        const Rgb8 got = MixAddonColor(c.peak, c.hue, c.percent);
        EXPECT_EQ(got, c.expected)
            << int(c.peak.red) << "," << int(c.peak.green) << "," << int(c.peak.blue) << " h"
            << c.hue << " p" << c.percent << " -> " << int(got.red) << "," << int(got.green) << ","
            << int(got.blue);
    }
}

// Only the two ends of the grey scale are immune; mid grey 128 does take on colour in the table
// above.
TEST(ShapeColor, BlackAndWhiteStayAtAnySetting) {
    for (int hue : {0, 33, 100}) {
        for (int percent : {0, 50, 100}) {
            EXPECT_EQ(MixAddonColor(Rgb8{0, 0, 0}, hue, percent), (Rgb8{0, 0, 0}));
            EXPECT_EQ(MixAddonColor(Rgb8{255, 255, 255}, hue, percent), (Rgb8{255, 255, 255}));
        }
    }
}

TEST(ShapeColor, FullPercentTakesTheHueOfTheSetting) {
    // Hue setting 50 is 180 degrees (cyan); a mid-bright red peak becomes a cyan as bright.
    const Rgb8 got = MixAddonColor(Rgb8{180, 20, 20}, 50, 100);
    EXPECT_EQ(RgbToHsv(got.red, got.green, got.blue, 100).red, 180);
    EXPECT_EQ(got.red, 0);
    EXPECT_NEAR(got.green, 180, 1);
}

TEST(ShapeColor, HueSettingWheel) {
    EXPECT_EQ(int(HueSettingColor(0).red), 255);
    EXPECT_EQ(int(HueSettingColor(0).green), 0);
    EXPECT_EQ(int(HueSettingColor(100).red), 255);  // 360 degrees counts as 0
    EXPECT_EQ(int(HueSettingColor(100).green), 0);
    // 30 of the sector's 60 degrees leave half of red, 127.5, cut to 127.
    const auto green = HueSettingColor(25);  // 90 degrees: down ramp of sector 1 at 30
    EXPECT_EQ(int(green.red), 127);
    EXPECT_EQ(int(green.green), 255);
}

// Grey has no spread between its channels, so hue and saturation are set to 0 instead of divided
// by it. The value is 90 / 255 * 100 = 35.29.
TEST(ShapeColor, HsvOfGreyHasNoHue) {
    const auto hsv = RgbToHsv(90, 90, 90, 100);
    EXPECT_EQ(hsv.red, 0);
    EXPECT_EQ(hsv.green, 0);
    EXPECT_NEAR(hsv.blue, 35.29, 0.01);
}
