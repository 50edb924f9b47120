#pragma once
// The add-on panel's hue slider: an ordinary skinned slider whose thumb shows the colour of its
// value (a full-saturation, full-brightness hue) instead of the value as text. UI thread only.
#include <cstdint>

#include "foundation/yui/YUISliderWnd.h"
#include "platform/dib/Geometry.h"

// Hue in degrees (0..360), saturation and value 0..255 (or percentages with scale 100); red in
// the low byte, then green, then blue.
vtn::dib::ColorRef HsvToRgb(int hue, int saturation, int value, int scale);

class cColorSliderWnd : public YUISliderWnd {
public:
    bool DrawContent(YDibDC* image, int left, int top, int right, int bottom) override;

    // The colour of the value, as last drawn.
    vtn::dib::ColorRef m_color{};
    // Where the swatch went at the last draw (content coordinates).
    vtn::dib::Rect m_swatch{};
};
