#pragma once
// Text on images: the font a face name, weight and height stand for, and text drawn into a
// rectangle by the layout flags the callers pass (the classic DT_* numbers).
// Texts are UTF-8. "MS sans serif", "Arial" and an empty face map to DejaVu Sans; glyphs the
// face lacks (Hangul) come from the font fallback (Noto CJK or Nanum).
#include <QFont>
#include <QPainter>
#include <string>

#include "platform/dib/Color.h"
#include "platform/dib/Geometry.h"

namespace vtn::dib {

namespace dt {
constexpr unsigned kLeft = 0x0000;
constexpr unsigned kCenter = 0x0001;
constexpr unsigned kRight = 0x0002;
constexpr unsigned kVCenter = 0x0004;  // with kSingleLine
constexpr unsigned kBottom = 0x0008;   // with kSingleLine
constexpr unsigned kWordBreak = 0x0010;
constexpr unsigned kSingleLine = 0x0020;
constexpr unsigned kNoClip = 0x0100;
constexpr unsigned kCalcRect = 0x0400;
constexpr unsigned kNoPrefix = 0x0800;
}  // namespace dt

enum class BkMode {
    Transparent = 1,  // text over what is there
    Opaque = 2,       // text cells filled with the background colour first
};

struct FontSpec {
    std::string face;  // empty: the default face
    int weight{400};   // 100 .. 900
    int height{0};     // > 0: cell height; < 0: character height; 0: the default
};

// The font a spec stands for; ANTIALIASED quality, variable pitch.
QFont MakeFont(const FontSpec& spec);

struct TextStyle {
    ColorRef textColor{0};
    ColorRef bkColor{0xFFFFFF};
    BkMode bkMode{BkMode::Opaque};
};

// Draws text in the rectangle by the flags; returns the height of the text drawn. With
// kCalcRect nothing is drawn and rect receives the extent.
int DrawTextIn(QPainter& painter, const std::string& text, Rect& rect, unsigned flags,
               const QFont& font, const TextStyle& style);

// Width and height of the whole text on one line.
Size MeasureText(const std::string& text, const QFont& font);
// Width of each character (code point) measured alone.
int CharWidth(const QFont& font, char32_t c);

}  // namespace vtn::dib
