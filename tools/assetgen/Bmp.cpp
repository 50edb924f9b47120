/*
 * Converts between QImage and BMP bytes. Encode writes a fixed 54-byte header through the
 * little-endian Put helpers and then the pixel rows, for both the 24-bit and the 32-bit form.
 * DecodeBmp expects the same layout and returns a null image where one of its checks fails.
 */
#include "tools/assetgen/Bmp.h"

namespace vtn::assetgen {

void PutU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutU32(Bytes& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

void PutChars(Bytes& out, const char* text) {
    for (; *text; ++text) out.push_back(static_cast<std::uint8_t>(*text));
}

namespace {

constexpr std::uint32_t kHeaderBytes = 54;

Bytes Encode(const QImage& source, int bits) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const int bytesPerPixel = bits / 8;
    // Rows are padded to a multiple of 4 bytes, as BMP requires: 3 pixels at 24 bits take 9 bytes,
    // and (9 + 3) & ~3 = 12. At 32 bits no padding arises.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bytesPerPixel + 3) & ~3u;
    const std::uint32_t pixelBytes = stride * static_cast<std::uint32_t>(height);

    Bytes out;
    out.reserve(kHeaderBytes + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, kHeaderBytes + pixelBytes);
    PutU32(out, 0);
    PutU32(out, kHeaderBytes);
    PutU32(out, 40);
    PutU32(out, static_cast<std::uint32_t>(width));
    PutU32(out, static_cast<std::uint32_t>(height));
    PutU16(out, 1);
    PutU16(out, static_cast<std::uint32_t>(bits));
    PutU32(out, 0);  // BI_RGB
    PutU32(out, pixelBytes);
    PutU32(out, 2835);  // 72 dpi
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    // A positive height in the header means bottom row first, so the last image row is written
    // first; DecodeBmp mirrors this.
    for (int y = height - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint32_t written = 0;
        for (int x = 0; x < width; ++x) {
            out.push_back(static_cast<std::uint8_t>(qBlue(row[x])));
            out.push_back(static_cast<std::uint8_t>(qGreen(row[x])));
            out.push_back(static_cast<std::uint8_t>(qRed(row[x])));
            if (bytesPerPixel == 4) out.push_back(0);
            written += bytesPerPixel;
        }
        for (; written < stride; ++written) out.push_back(0);
    }
    return out;
}

std::uint32_t GetU32(const Bytes& in, std::size_t at) {
    // The top byte is cast before its shift because in[] promotes to int, where << 24 could reach
    // the sign bit.
    return in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) |
           (static_cast<std::uint32_t>(in[at + 3]) << 24);
}

}  // namespace

Bytes EncodeBmp24(const QImage& image) {
    return Encode(image, 24);
}
Bytes EncodeBmp32(const QImage& image) {
    return Encode(image, 32);
}

QImage DecodeBmp(const Bytes& in) {
    // The size is checked first, so that the fixed header offsets read below lie inside the data.
    if (in.size() < kHeaderBytes || in[0] != 'B' || in[1] != 'M') return {};
    if (GetU32(in, 10) != kHeaderBytes || GetU32(in, 14) != 40) return {};
    const int width = static_cast<int>(GetU32(in, 18));
    const int height = static_cast<int>(GetU32(in, 22));
    const int bits = in[28] | (in[29] << 8);
    // Sizes above INT_MAX turn negative in the casts and are refused here, as are the negative
    // heights of top-down files.
    if (width <= 0 || height <= 0 || (bits != 24 && bits != 32)) return {};
    const int bytesPerPixel = bits / 8;
    const std::size_t stride =
        (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};
    // The pixel rows must be complete; extra bytes after them are accepted.
    if (in.size() < kHeaderBytes + stride * height) return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = in.data() + kHeaderBytes + stride * (height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * bytesPerPixel;
            out[x] = qRgb(p[2], p[1], p[0]);
        }
    }
    return image;
}

}  // namespace vtn::assetgen
