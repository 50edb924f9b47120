/*
 * Converts colours between RGB and HSV and uses both directions to tint a peak colour. The mix is
 * done in RGB, its hue and saturation are read back, and the peak's own value replaces the mixed
 * one. Truncation to whole numbers happens at fixed points along the way, so reordering the
 * arithmetic can change the resulting bytes.
 */
#include "visual/shapes/ShapeColor.h"

#include <algorithm>

#include "platform/sys/MulDiv.h"
#include "visual/shapes/SafeMath.h"

namespace vtn::visual {

namespace {

constexpr double kInv255 = 0.00392156862745098;
constexpr double kInv60x255 = 0.00006535947712418301;
// The full channel of a hue colour and the ramp slope carry the rounding of their computation.
constexpr double kFullChannel = 255.00000000000003;
constexpr double kRampSlope = 65025.00000000001 * kInv60x255;

int Trunc(double v) {
    return TruncToInt(v);
}

}  // namespace

// The result reuses ColorTriple: red holds the hue, green the saturation, blue the value. For
// (200, 100, 50) at scale 100, delta is 150, s255 is 191 and the hue is 50 * 60 / 150 = 20, giving
// about (20, 74.9, 78.4).
ColorTriple RgbToHsv(double red, double green, double blue, double scale) {
    const double max = std::max({red, green, blue});
    const double min = std::min({red, green, blue});
    const double delta = max - min;
    int hue = 0;
    int s255 = 0;
    if (max != 0.0) {
        s255 = sys::MulDiv(Trunc(delta), 255, Trunc(max));
        if (s255 != 0) {
            // A later channel equal to max overrides an earlier one.
            if (red == max) hue = sys::MulDiv(Trunc(green - blue), 60, Trunc(delta));
            if (green == max) hue = sys::MulDiv(Trunc(blue - red), 60, Trunc(delta)) + 120;
            if (blue == max) hue = sys::MulDiv(Trunc(red - green), 60, Trunc(delta)) + 240;
            if (hue < 0) hue += 360;
        }
    }
    ColorTriple out;
    out.red = hue;
    out.green = std::min(255.0, s255 * scale * kInv255);
    // At scale 100 this cap takes effect above a channel of 650.25, so a peak brightened to 300
    // keeps its value of about 117.6.
    out.blue = std::min(255.0, max * scale * kInv255);
    return out;
}

ColorTriple HsvToRgbTriple(double hue, double saturation, double value, double scale) {
    if (scale == 100.0) {
        saturation *= 2.55;
        value *= 2.55;
    }
    // Saturation is capped but value is not, which lets an over-bright peak come back with
    // channels above 255.
    if (saturation > 255.0) saturation = 255.0;
    if (saturation == 0.0) {
        const double grey = Trunc(value + 0.5);
        return {grey, grey, grey};
    }
    if (hue == 360.0) hue = 0.0;
    const int o = Trunc(hue) % 60;
    const int sector = Trunc(hue / 60.0);
    const double m = saturation * value;
    const double u = Trunc(value - m * kInv255);
    const double w = Trunc(value - m * o * kInv60x255);
    const double t = Trunc(value - m * (60 - o) * kInv60x255);
    // Hue 20 with saturation 191 and value 200 falls in sector 0 with t = 100 and u = 50, so the
    // result is (200, 100, 50). A sector outside 0 to 5 yields black.
    switch (sector) {
        case 0:
            return {value, t, u};
        case 1:
            return {w, value, u};
        case 2:
            return {u, value, t};
        case 3:
            return {u, w, value};
        case 4:
            return {t, u, value};
        case 5:
            return {value, u, w};
        default:
            return {};
    }
}

// Setting 25 means 90 degrees: sector 1, o = 30, down = Trunc(255 - 30 * 4.25) = 127, hence about
// (127, 255, 0).
ColorTriple HueSettingColor(int hueSetting) {
    double a = hueSetting * 0.01 * 360.0;
    if (a == 360.0) a = 0.0;
    const int o = Trunc(a) % 60;
    const double up = Trunc(kFullChannel - (60 - o) * kRampSlope);
    const double down = Trunc(kFullChannel - o * kRampSlope);
    switch (Trunc(a / 60.0)) {
        case 0:
            return {kFullChannel, up, 0};
        case 1:
            return {down, kFullChannel, 0};
        case 2:
            return {0, kFullChannel, up};
        case 3:
            return {0, down, kFullChannel};
        case 4:
            return {up, 0, kFullChannel};
        case 5:
            return {kFullChannel, 0, down};
        default:
            return {};
    }
}

ColorTriple MixAddonColor(const ColorTriple& peak, int hueSetting, int percent) {
    const double r = peak.red, g = peak.green, b = peak.blue;
    const bool black = r == 0.0 && g == 0.0 && b == 0.0;
    const bool white = r == 255.0 && g == 255.0 && b == 255.0;
    if (black || white) return peak;
    const double f = percent * 0.01;
    const ColorTriple own = RgbToHsv(r, g, b, 100.0);
    const ColorTriple hue = HueSettingColor(hueSetting);
    // Peak (200, 100, 50) mixed half and half with (0, 255, 255) gives (100, 177.5, 152.5);
    // own.blue then lifts the largest channel back to about 200.
    const ColorTriple blend = RgbToHsv((1.0 - f) * r + f * hue.red, (1.0 - f) * g + f * hue.green,
                                       (1.0 - f) * b + f * hue.blue, 100.0);
    return HsvToRgbTriple(blend.red, blend.green, own.blue, 100.0);
}

Rgb8 WrapToBytes(const ColorTriple& c) {
    return {static_cast<uint8_t>(Trunc(c.red)), static_cast<uint8_t>(Trunc(c.green)),
            static_cast<uint8_t>(Trunc(c.blue))};
}

Rgb8 MixAddonColor(Rgb8 peak, int hueSetting, int percent) {
    return WrapToBytes(MixAddonColor(
        ColorTriple{double(peak.red), double(peak.green), double(peak.blue)}, hueSetting, percent));
}

}  // namespace vtn::visual
