#pragma once
// Our own image memory: a top-down pixel buffer of 8 (paletted), 24 or 32 bits per pixel, rows
// padded to 4 bytes, wrapped without copy in a QImage so the painter can draw straight into it.
// 32-bit pixels are 0x00RRGGBB words (see Color.h). One thread at a time.
#include <QImage>
#include <cstdint>
#include <vector>

#include "platform/dib/Color.h"
#include "platform/dib/Geometry.h"

namespace vtn::dib {

class Surface {
public:
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Makes a black image; false (and empty) for a size or depth it cannot hold.
    bool Create(int width, int height, int bitsPerPixel);
    void Release();

    bool IsEmpty() const { return m_width == 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitsPerPixel() const { return m_bpp; }
    int Pitch() const { return m_pitch; }
    std::size_t ByteCount() const { return static_cast<std::size_t>(m_pitch) * m_height; }
    std::uint8_t* Bits() { return reinterpret_cast<std::uint8_t*>(m_memory.data()); }
    const std::uint8_t* Bits() const {
        return reinterpret_cast<const std::uint8_t*>(m_memory.data());
    }
    std::uint8_t* Row(int y) { return Bits() + static_cast<std::size_t>(y) * m_pitch; }
    const std::uint8_t* Row(int y) const { return Bits() + static_cast<std::size_t>(y) * m_pitch; }

    // 8-bit images: colour entries as 0x00RRGGBB, at most 256.
    const std::vector<Pixel>& Palette() const { return m_palette; }
    void SetPalette(const std::vector<Pixel>& entries);

    // Any depth; 0 outside the image.
    Pixel PixelAt(int x, int y) const;
    // 32-bit images only; ignored outside the image.
    void SetPixelAt(int x, int y, Pixel p);

    // The painter's view of the same memory (32-bit images can be painted on).
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }
    bool CanPaint() const { return m_bpp == 32; }

    // A 32-bit copy of any depth, for reading pixels uniformly.
    QImage ToRgb32() const;

private:
    std::vector<std::uint32_t> m_memory;
    std::vector<Pixel> m_palette;
    QImage m_image;
    int m_width{};
    int m_height{};
    int m_bpp{};
    int m_pitch{};
};

// Largest side we accept; keeps every size computation far inside 32 bits.
constexpr int kMaxSide = 32768;

}  // namespace vtn::dib
