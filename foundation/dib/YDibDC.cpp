/*
 * Keeps one image in a surface and moves it between BMP data, raw blocks and painters. The loaders
 * drop the old image first, check the header and the needed length against the input, and only
 * then create the surface and copy rows into it. Painted drawing goes through BeginPainter, which
 * applies the clip; SetPixel tests the clip itself, and CopyPixelRows writes to the rows without
 * it. In 32-bit images the loaders set the fourth byte of each pixel to 0xFF, and the raw and DIB
 * writers store it as 0.
 */
#include "foundation/dib/YDibDC.h"

#include <QPainter>
#include <cstdio>
#include <cstring>

using namespace vtn::dib;

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

// Joining single bytes works at unaligned addresses and on any host byte order. The bytes 28 00 00
// 00 (hex) give 40.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}
std::int32_t ReadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(ReadU32(p));
}
std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Writes the lowest byte first, the reverse of ReadU32: 54 becomes 36 00 00 00 in hex.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Bytes of one unpadded row of a raw block.
std::int64_t RawRowBytes(std::int64_t width, int bpp) {
    // The 64-bit width keeps the product from overflowing, and the division is exact for 8, 24 and
    // 32 bits. Five pixels of 24 bits take 15 bytes here but 16 in a padded BMP row.
    return width * bpp / 8;
}

}  // namespace

YDibDC::~YDibDC() {
    Release();
}

// The clip goes with the image it was set for, so Create and both loaders also start unclipped.
// The text colours and background mode survive.
bool YDibDC::Release() {
    m_surface.Release();
    ResetClip();
    return true;
}

// The old image is gone even when the new one cannot be created.
bool YDibDC::Create(int width, int height, int bitsPerPixel) {
    Release();
    return m_surface.Create(width, height, bitsPerPixel);
}

bool YDibDC::CreateFrom(const YDibDC* source, Rect rect) {
    // The copy is 32-bit whatever the source depth, because Blt has to paint on it. The source
    // must be another object: creating the image releases what this one held.
    if (!Create(rect.Width(), rect.Height(), 32)) return false;
    if (source) source->Blt(this, 0, 0, &rect);
    return true;
}

bool YDibDC::LoadBmp(const void* file, std::size_t size) {
    Release();
    const auto* p = static_cast<const std::uint8_t*>(file);
    // Both headers, 54 bytes, must be present before any field is read. As the old image is
    // already released, a refused file leaves the object empty.
    if (!p || size < static_cast<std::size_t>(kFileHeaderSize + kInfoHeaderSize)) return false;
    const std::uint8_t* info = p + kFileHeaderSize;
    const std::uint32_t headerSize = ReadU32(info);
    const std::int32_t width = ReadI32(info + 4);
    const std::int32_t height = ReadI32(info + 8);
    const std::uint16_t planes = ReadU16(info + 12);
    const std::uint16_t bpp = ReadU16(info + 14);
    const std::uint32_t compression = ReadU32(info + 16);
    const std::uint32_t clrUsed = ReadU32(info + 32);
    // Longer info headers are accepted because the fields read here keep their places in them.
    // Bounding headerSize by size also keeps the offsets computed below small.
    if (headerSize < kInfoHeaderSize || headerSize > size || planes != 1) return false;
    if (bpp != 8 && bpp != 24 && bpp != 32) return false;
    if (compression != kBiRgb) return false;
    // Height may be negative, which marks rows stored top first. The range check comes before the
    // sign is removed, so the negation below cannot overflow.
    if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide)
        return false;
    // A count of 0 in an 8-bit file means the full 256 entries; deeper images are read without a
    // table.
    const std::int64_t colours = bpp == 8 ? (clrUsed ? clrUsed : 256) : 0;
    if (colours > 256) return false;
    const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes.
    const std::int64_t pitch = ((static_cast<std::int64_t>(width) * bpp + 31) / 32) * 4;
    // The pixels follow the colour table, which follows the info header.
    const std::int64_t tableOffset = kFileHeaderSize + static_cast<std::int64_t>(headerSize);
    // With a 40-byte header and 256 colours the pixels start at 14 + 40 + 1024 = 1078; without a
    // table they start at 54.
    const std::int64_t pixelOffset = tableOffset + 4 * colours;
    // Every row must lie within the input before anything is allocated. The sum is 64-bit, so a
    // large image cannot wrap round and pass.
    if (pixelOffset + pitch * rows > static_cast<std::int64_t>(size)) return false;

    if (!m_surface.Create(width, static_cast<int>(rows), bpp)) return false;
    if (bpp == 8) {
        std::vector<Pixel> palette;
        // An entry is stored as blue, green, red and a spare byte, so the little-endian read
        // already yields 0x00RRGGBB; the mask clears the spare byte.
        for (std::int64_t i = 0; i < colours; ++i)
            palette.push_back(ReadU32(p + tableOffset + 4 * i) & 0x00FFFFFFu);
        m_surface.SetPalette(palette);
    }
    for (std::int64_t y = 0; y < rows; ++y) {
        // Bottom-up files (positive height) keep their last row first.
        const std::int64_t fileRow = height > 0 ? rows - 1 - y : y;
        std::uint8_t* dst = m_surface.Row(static_cast<int>(y));
        // The whole padded row is copied, so a surface row must be at least as long as a file row.
        std::memcpy(dst, p + pixelOffset + fileRow * pitch, static_cast<std::size_t>(pitch));
        // The fourth byte carries no colour in the file, so whatever it holds is replaced by 0xFF.
        if (bpp == 32) {
            for (int x = 0; x < width; ++x) dst[x * 4 + 3] = 0xFF;
        }
    }
    return true;
}

bool YDibDC::LoadRaw(const void* block, std::size_t size) {
    Release();
    const auto* p = static_cast<const std::uint8_t*>(block);
    if (!p || size < static_cast<std::size_t>(kRawHeaderSize)) return false;
    const std::int32_t width = ReadI32(p);
    const std::int32_t height = ReadI32(p + 4);
    const int bpp = ReadU16(p + 8);
    // Unlike a BMP, a raw block has no negative height: its rows are stored top first and are
    // copied without flipping.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (bpp != 8 && bpp != 24 && bpp != 32) return false;
    const std::int64_t rowBytes = RawRowBytes(width, bpp);
    // A 4 x 2 image of 24 bits needs 10 + 12 * 2 = 34 bytes. A longer block is accepted and its
    // tail ignored.
    if (kRawHeaderSize + rowBytes * height > static_cast<std::int64_t>(size)) return false;
    if (!m_surface.Create(width, height, bpp)) return false;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* dst = m_surface.Row(y);
        // Source rows are packed while surface rows have their own pitch, so one copy of the whole
        // block would shift the rows. An 8-bit block has no colour table, and none is set here.
        std::memcpy(dst, p + kRawHeaderSize + rowBytes * y, static_cast<std::size_t>(rowBytes));
        if (bpp == 32) {
            for (int x = 0; x < width; ++x) dst[x * 4 + 3] = 0xFF;
        }
    }
    return true;
}

int YDibDC::GetRawSize() const {
    // Five pixels by two rows of 24 bits give 15 * 2 + 10 = 40 bytes. LoadRaw computes its
    // required length in the same way, so the two must change together.
    return static_cast<int>(RawRowBytes(Width(), BitsPerPixel()) * Height() + kRawHeaderSize);
}

bool YDibDC::SaveRaw(void* buffer, std::size_t bufferSize) const {
    if (!buffer || bufferSize < static_cast<std::size_t>(GetRawSize())) return false;
    auto* p = static_cast<std::uint8_t*>(buffer);
    PutU32(p, static_cast<std::uint32_t>(Width()));
    PutU32(p + 4, static_cast<std::uint32_t>(Height()));
    PutU16(p + 8, static_cast<std::uint16_t>(BitsPerPixel()));
    const std::int64_t rowBytes = RawRowBytes(Width(), BitsPerPixel());
    for (int y = 0; y < Height(); ++y) {
        std::uint8_t* dst = p + kRawHeaderSize + rowBytes * y;
        std::memcpy(dst, m_surface.Row(y), static_cast<std::size_t>(rowBytes));
        if (BitsPerPixel() == 32) {
            // Only the output is changed; the image keeps its own fourth bytes.
            for (int x = 0; x < Width(); ++x) dst[x * 4 + 3] = 0;
        }
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> BitmapToDib(const YDibDC& image,
                                                     std::uint32_t compression) {
    if (!image.HasImage() || compression != kBiRgb) return std::nullopt;
    const Surface& s = image.Surface();
    const int bpp = s.BitsPerPixel();
    // An 8-bit image gets a full table of 256 entries, 1024 bytes, however short its palette is.
    const std::size_t colours = bpp <= 8 ? (std::size_t{1} << bpp) : 0;
    const std::size_t imageSize = s.ByteCount();
    // Zero filling covers the header fields not written below. The colour count stays 0, which
    // LoadBmp reads as 256 entries for 8 bits.
    std::vector<std::uint8_t> dib(kInfoHeaderSize + 4 * colours + imageSize, 0);
    std::uint8_t* h = dib.data();
    PutU32(h, kInfoHeaderSize);
    PutU32(h + 4, static_cast<std::uint32_t>(s.Width()));
    PutU32(h + 8, static_cast<std::uint32_t>(s.Height()));  // positive: bottom-up rows
    PutU16(h + 12, 1);
    PutU16(h + 14, static_cast<std::uint16_t>(bpp));
    PutU32(h + 16, kBiRgb);
    PutU32(h + 20, static_cast<std::uint32_t>(imageSize));
    // Entries beyond the end of the palette are written as black.
    for (std::size_t i = 0; i < colours; ++i)
        PutU32(h + kInfoHeaderSize + 4 * i, i < s.Palette().size() ? s.Palette()[i] : 0);
    std::uint8_t* pixels = h + kInfoHeaderSize + 4 * colours;
    for (int y = 0; y < s.Height(); ++y) {
        // Rows are flipped on the way out: with a height of 3, row 0 goes to position 2. Padding
        // is copied along, since the surface pitch serves as the row length of the DIB.
        std::uint8_t* dst = pixels + static_cast<std::size_t>(s.Height() - 1 - y) * s.Pitch();
        std::memcpy(dst, s.Row(y), static_cast<std::size_t>(s.Pitch()));
        if (bpp == 32) {
            for (int x = 0; x < s.Width(); ++x) dst[x * 4 + 3] = 0;
        }
    }
    return dib;
}

// Puts the 14-byte file header in front of the packed DIB. The reserved bytes at 6 to 9 stay 0
// from the resize.
std::unique_ptr<YMemBlock> YDibDC::ToBmpBlob() const {
    auto dib = BitmapToDib(*this, kBiRgb);
    if (!dib) return nullptr;
    const std::size_t colours = BitsPerPixel() <= 8 ? (std::size_t{1} << BitsPerPixel()) : 0;
    auto blob = std::make_unique<YMemBlock>();
    blob->bytes.resize(kFileHeaderSize + dib->size());
    std::uint8_t* f = blob->bytes.data();
    f[0] = 'B';
    f[1] = 'M';
    PutU32(f + 2, static_cast<std::uint32_t>(blob->bytes.size()));
    // The pixel offset is 54 without a colour table and 1078 for an 8-bit image. It must match the
    // layout built by BitmapToDib.
    PutU32(f + 10, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + 4 * colours));
    std::memcpy(f + kFileHeaderSize, dib->data(), dib->size());
    return blob;
}

bool YDibDC::SaveBmpFile(const std::string& path) const {
    // Building the data before opening the file means an empty image neither creates nor truncates
    // one.
    auto blob = ToBmpBlob();
    if (!blob) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(blob->data(), 1, blob->size(), f) == blob->size();
    // fclose comes first in the condition so that the file is closed after a short write too. Its
    // result matters because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && written;
}

bool YDibDC::BeginPainter(QPainter& painter) {
    if (!HasImage() || !m_surface.CanPaint()) return false;
    // The clip can be set only on an active painter, so begin comes first. Qt allows one painter
    // on an image at a time; callers keep theirs local so that it ends when they return.
    if (!painter.begin(&m_surface.Image())) return false;
    if (m_clip) painter.setClipRegion(m_clip->ToQRegion());
    return true;
}

bool YDibDC::Fill(ColorRef color) {
    return FillSolidRect({0, 0, Width(), Height()}, color);
}

bool YDibDC::FillSolidRect(const Rect& rect, ColorRef color) {
    QPainter p;
    if (!BeginPainter(p)) return false;
    // ToPixel reorders the channels: pure red is 0x000000FF as a colour reference and 0x00FF0000
    // as a pixel.
    p.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()),
               QColor::fromRgb(StoredPixel(ToPixel(color))));
    return true;
}

bool YDibDC::InvertRect(const Rect& rect) {
    QPainter p;
    if (!BeginPainter(p)) return false;
    // XOR with white flips every colour bit, so 0x12 becomes 0xED and a second call restores the
    // picture.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), QColor(0xFF, 0xFF, 0xFF));
    return true;
}

ColorRef YDibDC::GetPixel(int x, int y) const {
    return ToColorRef(m_surface.PixelAt(x, y));
}

void YDibDC::SetPixel(int x, int y, ColorRef color) {
    // This write bypasses the painter, so the clip has to be tested here.
    if (m_clip && !m_clip->Contains({x, y})) return;
    m_surface.SetPixelAt(x, y, ToPixel(color));
}

int YDibDC::Blt(YDibDC* destination, int x, int y, const Rect* sourceRect) const {
    // An image is not copied onto itself, as it would be read while being painted on.
    if (!HasImage() || !destination || destination == this) return 0;
    Rect src = sourceRect ? *sourceRect : Rect{0, 0, Width(), Height()};
    QPainter p;
    if (!destination->BeginPainter(p)) return 0;
    // Source mode replaces the destination pixels instead of blending with them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), m_surface.Image(),
                QRect(src.left, src.top, src.Width(), src.Height()));
    return 1;
}

void YDibDC::CopyPixelRows(int x, int y, const void* sourceBits, int sourcePitch, int width,
                           int rows, int bitsPerPixel) {
    if (!HasImage() || BitsPerPixel() != 32 || bitsPerPixel != 32 || !sourceBits) return;
    const auto* src = static_cast<const std::uint8_t*>(sourceBits);
    // The pitch is rounded down to whole pixels, so 4099 becomes 4096. It only steps between
    // source rows; each row reads width * 4 bytes.
    const std::size_t pitch = static_cast<std::size_t>(sourcePitch) & ~std::size_t{3};
    for (int i = 0; i < rows; ++i) {
        auto* dst = reinterpret_cast<Pixel*>(m_surface.Row(y + i)) + x;
        std::memcpy(dst, src + i * pitch, static_cast<std::size_t>(width) * 4);
        // The copied words pass through StoredPixel so that they take the same form as other
        // pixels written here.
        for (int k = 0; k < width; ++k) dst[k] = StoredPixel(dst[k]);
    }
}

bool YDibDC::SetClipRect(int left, int top, int right, int bottom) {
    // A new rectangle replaces the old clip and is not intersected with it.
    ResetClip();
    m_clip = Region(Rect{left, top, right, bottom});
    return true;
}

bool YDibDC::ResetClip() {
    m_clip.reset();
    return true;
}

std::optional<Region> YDibDC::CreateRegion(ColorRef key, ColorRef tolerance) const {
    if (!HasImage()) return std::nullopt;
    const QImage img = m_surface.ToRgb32();
    // Each channel has its own range, capped at 255. Key (250, 0, 0) with tolerance (10, 10, 10)
    // gives red 250 to 255 and green and blue 0 to 10, so (252, 5, 11) is opaque because of its
    // blue.
    const int lo[3] = {RedOf(key), GreenOf(key), BlueOf(key)};
    const int hi[3] = {std::min(255, lo[0] + RedOf(tolerance)),
                       std::min(255, lo[1] + GreenOf(tolerance)),
                       std::min(255, lo[2] + BlueOf(tolerance))};
    auto transparent = [&](QRgb px) {
        const int c[3] = {qRed(px), qGreen(px), qBlue(px)};
        for (int i = 0; i < 3; ++i)
            if (c[i] < lo[i] || c[i] > hi[i]) return false;
        return true;
    };
    // Runs of opaque pixels, one row high, gathered in batches so the union stays quick.
    constexpr int kBatch = 2000;
    QRegion result;
    std::vector<QRect> batch;
    batch.reserve(kBatch);
    // setRects needs rectangles that are sorted by row and then from left to right, without
    // overlap. The scan below produces them in that order.
    auto flush = [&] {
        QRegion part;
        part.setRects(batch.data(), static_cast<int>(batch.size()));
        result = result.united(part);
        batch.clear();
    };
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int x = 0;
        while (x < img.width()) {
            while (x < img.width() && transparent(row[x])) ++x;
            // Transparent pixels at the end of a row leave start at the width, so no empty run is
            // added. A row T O O T O gives runs at 1 with length 2 and at 4 with length 1.
            const int start = x;
            while (x < img.width() && !transparent(row[x])) ++x;
            if (x > start) {
                batch.emplace_back(start, y, x - start, 1);
                if (static_cast<int>(batch.size()) == kBatch) flush();
            }
        }
    }
    // Adds the last, partly filled batch; without it up to 1999 runs would be lost.
    flush();
    return Region(result);
}

// Like the two setters below, it returns the previous value so that a caller can put it back.
// DrawDibText reads the style when it draws.
ColorRef YDibDC::SetTextColor(ColorRef c) {
    return std::exchange(m_textStyle.textColor, c);
}
ColorRef YDibDC::SetBkColor(ColorRef c) {
    return std::exchange(m_textStyle.bkColor, c);
}
BkMode YDibDC::SetBkMode(BkMode mode) {
    return std::exchange(m_textStyle.bkMode, mode);
}
