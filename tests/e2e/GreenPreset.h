#pragma once
// A preset file as a user would bring one in, easy to tell apart on the screen.
#include <cstdint>
#include <string>

namespace vtn::e2e {

// The hues their pictures lean to.
constexpr int kGreenHue = 120;
constexpr int kBlueHue = 240;

// A preset like the built-in ones, its shapes drawn over a plain background of the colour
// (0x00RRGGBB); written as a .PS2 file at `path`. `invertColours`: the whole picture is shown
// inverted, which no background that replaces the preset's own hides.
bool WriteColourPreset(const std::string& path, uint32_t rgb, bool invertColours = false);
// The same over green.
bool WriteGreenPreset(const std::string& path);

}  // namespace vtn::e2e
