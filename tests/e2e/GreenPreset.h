#pragma once
// A preset file as a user would bring one in, easy to tell apart on the screen.
#include <string>

namespace vtn::e2e {

// The hue its picture leans to.
constexpr int kGreenHue = 120;

// A preset like the built-in ones, its shapes drawn over a plain green background; written as a
// .PS2 file at `path`.
bool WriteGreenPreset(const std::string& path);

}  // namespace vtn::e2e
