/*
 * Keeps the pixels in a vector of 32-bit words and lays a QImage over the same memory, so what the
 * painter draws and what the pixel methods read are the same bytes. Create starts by releasing the
 * old image and sets the dimensions only once memory is obtained, so a failure leaves the surface
 * empty. An 8-bit image holds its palette twice, here and as the QImage colour table, and
 * SetPalette updates both.
 */
#include "platform/dib/Surface.h"

#include <cstring>

namespace vtn::dib {

bool Surface::Create(int width, int height, int bitsPerPixel) {
    Release();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    // Rounds the row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words or 12
    // bytes.
    const std::int64_t pitch = ((static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32) * 4;
    const std::int64_t bytes = pitch * height;
    if (bytes > (std::int64_t{1} << 32)) return false;
    try {
        // The pitch is a multiple of 4, so the division is exact. Black in a 32-bit image still
        // needs 0xFF in the top byte.
        m_memory.assign(static_cast<std::size_t>(bytes / 4), bitsPerPixel == 32 ? kOpaque : 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_width = width;
    m_height = height;
    m_bpp = bitsPerPixel;
    m_pitch = static_cast<int>(pitch);
    QImage::Format format = bitsPerPixel == 32   ? QImage::Format_RGB32
                            : bitsPerPixel == 24 ? QImage::Format_BGR888
                                                 : QImage::Format_Indexed8;
    // This constructor doesn't copy, so m_memory must not be resized while the view exists.
    m_image = QImage(Bits(), width, height, m_pitch, format);
    if (bitsPerPixel == 8) SetPalette(std::vector<Pixel>(256, 0));
    return true;
}

void Surface::Release() {
    // The view goes first, so it never refers to freed memory.
    m_image = QImage();
    m_memory.clear();
    m_memory.shrink_to_fit();
    m_palette.clear();
    m_width = m_height = m_bpp = m_pitch = 0;
}

void Surface::SetPalette(const std::vector<Pixel>& entries) {
    if (m_bpp != 8) return;
    m_palette.assign(entries.begin(), entries.begin() + std::min<std::size_t>(entries.size(), 256));
    // Always 256 entries, extra ones cut and absent ones black, so any pixel byte is a valid index
    // in PixelAt.
    m_palette.resize(256, 0);
    QList<QRgb> table;
    for (Pixel p : m_palette) table.push_back(StoredPixel(p));
    m_image.setColorTable(table);
}

Pixel Surface::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    const std::uint8_t* row = Row(y);
    switch (m_bpp) {
        case 32: {
            Pixel p;
            std::memcpy(&p, row + x * 4, 4);
            return ExportedPixel(p);
        }
        case 24: {
            const std::uint8_t* b = row + x * 3;
            // Bytes lie blue, green, red: 0x56, 0x34, 0x12 read as 0x123456.
            return static_cast<Pixel>(b[0] | (b[1] << 8) | (b[2] << 16));
        }
        default:
            return m_palette[row[x]];
    }
}

void Surface::SetPixelAt(int x, int y, Pixel p) {
    if (m_bpp != 32 || x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    p = StoredPixel(p);
    std::memcpy(Row(y) + x * 4, &p, 4);
}

QImage Surface::ToRgb32() const {
    if (IsEmpty()) return {};
    return m_image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace vtn::dib
