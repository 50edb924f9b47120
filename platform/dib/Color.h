#pragma once
// Colours in the two forms the system mixes: a colour reference (0x00BBGGRR, as skin settings and
// drawing calls give it) and a pixel word of 32-bit image memory (0x00RRGGBB). Convert here only.
#include <cstdint>

namespace vtn::dib {

using ColorRef = std::uint32_t;  // 0x00BBGGRR
using Pixel = std::uint32_t;     // 0x00RRGGBB; the top byte carries no colour

constexpr ColorRef Rgb(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(ColorRef c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(ColorRef c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(ColorRef c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

constexpr Pixel ToPixel(ColorRef c) {
    return static_cast<Pixel>((RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c));
}
constexpr ColorRef ToColorRef(Pixel p) {
    return Rgb(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
               static_cast<int>(p & 0xFF));
}

// In memory our 32-bit images keep 0xFF in the colourless byte, which is what the painter
// expects of an opaque RGB image; files and raw blocks carry 0 there.
constexpr Pixel kOpaque = 0xFF000000u;
constexpr Pixel StoredPixel(Pixel p) {
    return p | kOpaque;
}
constexpr Pixel ExportedPixel(Pixel p) {
    return p & 0x00FFFFFFu;
}

}  // namespace vtn::dib
