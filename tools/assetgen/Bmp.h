#pragma once
// BMP files of the data packages: a plain 14-byte file header and 40-byte info header with the
// pixels right after them (offset 54), because the skin reader ignores the stored pixel offset.
#include <QImage>
#include <cstdint>
#include <vector>

namespace vtn::assetgen {

using Bytes = std::vector<std::uint8_t>;

// 24-bit bottom-up BI_RGB image of the picture's RGB channels.
Bytes EncodeBmp24(const QImage& image);

// 32-bit bottom-up BI_RGB image; the fourth byte carries no colour and is written as 0.
Bytes EncodeBmp32(const QImage& image);

// Reads back what the two encoders write (tests and checks); a null image for anything else.
QImage DecodeBmp(const Bytes& bytes);

void PutU16(Bytes& out, std::uint32_t value);
void PutU32(Bytes& out, std::uint32_t value);
// Appends the characters of text (without its terminating NUL).
void PutChars(Bytes& out, const char* text);

}  // namespace vtn::assetgen
