#pragma once
// The add-on colour mix every shape kind applies to a peak colour: pull the hue and saturation
// towards a user-chosen hue while keeping the peak's own brightness. The integer steps go
// through MulDiv so that every kind gets the same bytes.
#include <cstdint>

namespace vtn::visual {

struct ColorTriple {
    double red{};
    double green{};
    double blue{};
};

struct Rgb8 {
    uint8_t red{};
    uint8_t green{};
    uint8_t blue{};
    bool operator==(const Rgb8&) const = default;
};

// Hue in whole degrees 0..359, saturation and value scaled to `scale` (100 gives percent).
ColorTriple RgbToHsv(double red, double green, double blue, double scale);
// Hue in degrees; with scale 100 saturation and value are percent. Channels 0..255.
ColorTriple HsvToRgbTriple(double hue, double saturation, double value, double scale);
// The full-saturation colour of the add-on hue setting (0..100 of the wheel).
ColorTriple HueSettingColor(int hueSetting);
// The mix of a peak colour with the add-on hue `hueSetting` at `percent`. The triple form takes
// channels that a brightness factor may have pushed above 255 and returns them untruncated.
ColorTriple MixAddonColor(const ColorTriple& peak, int hueSetting, int percent);
Rgb8 MixAddonColor(Rgb8 peak, int hueSetting, int percent);
// Low 8 bits of the truncated channels: a channel above 255 wraps.
Rgb8 WrapToBytes(const ColorTriple& c);

}  // namespace vtn::visual
