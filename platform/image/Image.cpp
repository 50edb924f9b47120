/*
 * Turns image bytes in memory into 32-bit pixels, choosing the decoder by the file's first bytes.
 * GetInfo reads the dimensions and applies the size limits; Decode calls it first, so a picture
 * with refused dimensions is turned away before its pixels are decoded. Both decoder paths end in
 * the same layout, one 0xAARRGGBB value per pixel with the top row first.
 */
#include "platform/image/Image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <climits>
#include <cstring>

// These macros configure stb_image and take effect only if defined before its include.
#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_STDIO
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace vtn::image {
namespace {

// Example: a header claiming 6168 x 6168 = 38,044,224 pixels needs a file of at least 297,221
// bytes.
constexpr std::uint64_t kMaxPixelsPerByte = 128;

// The upper bound keeps the later casts of size to int, which stb_image takes, from overflowing.
bool UsableSize(std::size_t size) {
    return size > 0 && size <= static_cast<std::size_t>(INT_MAX);
}

// JPEG and PNG go to the platform's libjpeg and libpng, which stand up to hostile files better
// than the packaged stb_image (its JPEG reader writes past a table on a crafted file); stb_image
// reads BMP and every TGA variant.
const char* QtFormat(const void* data, std::size_t size) {
    // The size is compared before each memcmp, so a buffer shorter than a signature is not read
    // past its end. A null result sends the bytes to stb_image.
    static const unsigned char kJpeg[] = {0xFF, 0xD8, 0xFF};
    static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof kJpeg && std::memcmp(data, kJpeg, sizeof kJpeg) == 0) return "JPEG";
    if (size >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0) return "PNG";
    return nullptr;
}

// Wraps the caller's bytes without copying them, so they must outlive the returned array.
QByteArray View(const void* data, std::size_t size) {
    return QByteArray::fromRawData(static_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace

std::optional<ImageInfo> GetInfo(const void* data, std::size_t size) {
    if (!data || !UsableSize(size)) return std::nullopt;
    if (const char* format = QtFormat(data, size)) {
        // QBuffer keeps a pointer to this array, so it has to be a named variable that lives as
        // long as the reader.
        QByteArray bytes = View(data, size);
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, format);
        const QSize s = reader.size();
        if (!s.isValid() || s.width() <= 0 || s.height() <= 0 || s.width() > kMaxSide ||
            s.height() > kMaxSide)
            return std::nullopt;
        return ImageInfo{s.width(), s.height()};
    }
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h,
                               &comp))
        return std::nullopt;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
    // Even run-length coded BMP and TGA rows need a byte for every 128 pixels: a file far
    // shorter than that is cut off, and would only be decoded into a picture of zeros.
    if (static_cast<std::uint64_t>(size) * kMaxPixelsPerByte < static_cast<std::uint64_t>(w) * h)
        return std::nullopt;
    return ImageInfo{w, h};
}

std::optional<DecodedImage> Decode(const void* data, std::size_t size, std::string* error) {
    if (!GetInfo(data, size)) {
        if (error) *error = "not an image of a known kind";
        return std::nullopt;
    }
    if (const char* format = QtFormat(data, size)) {
        QImage image;
        if (!image.loadFromData(View(data, size), format)) {
            if (error) *error = std::string("corrupt ") + format + " image";
            return std::nullopt;
        }
        // In this format each pixel is one 32-bit value, 0xAARRGGBB, which is what DecodedImage
        // holds, so rows can be copied as they are.
        image.convertTo(QImage::Format_ARGB32);
        DecodedImage out{image.width(), image.height(), {}};
        out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
        for (int y = 0; y < out.height; ++y)
            std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width,
                        image.constScanLine(y), static_cast<std::size_t>(out.width) * 4);
        return out;
    }
    int w = 0, h = 0, comp = 0;
    // The final 4 asks for red, green, blue and alpha bytes whatever the file stores; comp
    // receives the file's own channel count and is not used.
    stbi_uc* rgba = stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size),
                                          &w, &h, &comp, 4);
    if (!rgba) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "decoding failed";
        return std::nullopt;
    }
    DecodedImage out{w, h, {}};
    out.pixels.resize(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        const stbi_uc* p = rgba + i * 4;
        // Reorders the bytes into one value: opaque red arrives as FF 00 00 FF and becomes
        // 0xFFFF0000.
        out.pixels[i] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
                        (std::uint32_t{p[1]} << 8) | p[2];
    }
    stbi_image_free(rgba);
    return out;
}

}  // namespace vtn::image
