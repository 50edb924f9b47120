#pragma once
// YDibDC: the program's in-memory image. Skin bitmaps are loaded into it and cut, tiled, framed
// and lettered through the free functions below; frames are captured from it to BMP files and
// printed from it; preset files keep its raw blocks.
//
//   YDibDC img;  img.Create(64, 32, 32);  img.Fill(Rgb(0, 0, 255));
//   DrawDibText(&img, "Hello", {0, 0, 64, 32}, dt::kSingleLine | dt::kVCenter, "Arial", 400, 0);
//   img.SaveBmpFile("/tmp/a.bmp");
//
// 32-bit images are top-down, rows of 0x00RRGGBB words; colours given to the drawing calls are
// colour references 0x00BBGGRR (see platform/dib/Color.h). Every operation on an empty image does
// nothing and reports false / 0 / null. One thread at a time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dib/Color.h"
#include "platform/dib/Geometry.h"
#include "platform/dib/Region.h"
#include "platform/dib/Surface.h"
#include "platform/dib/Text.h"

class QPainter;

// Bytes and their count; the bytes belong to whoever holds the block.
struct YMemBlock {
    std::vector<std::uint8_t> bytes;

    YMemBlock() = default;
    YMemBlock(const void* data, std::size_t size)
        : bytes(static_cast<const std::uint8_t*>(data),
                static_cast<const std::uint8_t*>(data) + size) {}
    const std::uint8_t* data() const { return bytes.data(); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }
};

// The raw image block of preset files: this little-endian header, then the pixel rows top
// first, unpadded (width x height x bits per pixel / 8 bytes).
#pragma pack(push, 1)
struct YDibRawImage {
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitsPerPixel;
};
#pragma pack(pop)
constexpr int kRawHeaderSize = 10;
static_assert(sizeof(YDibRawImage) == kRawHeaderSize);

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

class YDibDC {
public:
    YDibDC() = default;
    YDibDC(const YDibDC&) = delete;
    YDibDC& operator=(const YDibDC&) = delete;
    virtual ~YDibDC();

    bool Release();
    bool Create(int width, int height, int bitsPerPixel);
    bool CreateFrom(const YDibDC* source, vtn::dib::Rect rect);
    // A complete BMP file in memory; every size and offset is checked against size.
    bool LoadBmp(const void* file, std::size_t size);
    bool LoadBmp(const YMemBlock& file) { return LoadBmp(file.data(), file.size()); }
    // A raw image block; refused when the block is shorter than its header says.
    bool LoadRaw(const void* block, std::size_t size);
    int GetRawSize() const;
    // Writes the raw block; false when bufferSize is below GetRawSize().
    bool SaveRaw(void* buffer, std::size_t bufferSize) const;
    bool SaveBmpFile(const std::string& path) const;
    std::unique_ptr<YMemBlock> ToBmpBlob() const;

    bool Fill(vtn::dib::ColorRef color);
    // Copies the source rectangle (the whole image when null) to (x, y) of destination;
    // non-zero on success.
    int Blt(YDibDC* destination, int x, int y, const vtn::dib::Rect* sourceRect = nullptr) const;
    // Rows of 32-bit pixels from locked surface memory; the caller keeps them inside the image.
    // Rows of any other depth are not copied.
    void CopyPixelRows(int x, int y, const void* sourceBits, int sourcePitch, int width, int rows,
                       int bitsPerPixel = 32);

    bool SetClipRect(int left, int top, int right, int bottom);
    bool ResetClip();
    const std::optional<vtn::dib::Region>& ClipRegion() const { return m_clip; }

    // The opaque part: every pixel whose red, green and blue are not all within
    // [key, key + tolerance]. Nothing without an image.
    std::optional<vtn::dib::Region> CreateRegion(vtn::dib::ColorRef key,
                                                 vtn::dib::ColorRef tolerance) const;

    // Prints the image fitted to the page (orientation 2 landscape, else portrait; applied only
    // without the dialog). False when nothing was printed; `missing` then says what the program
    // lacks to print, and stays empty when the user cancelled or the printer refused.
    bool Print(int orientation, bool showDialog, std::string* missing = nullptr) const;

    // Device-context state and small drawing operations.
    vtn::dib::ColorRef SetTextColor(vtn::dib::ColorRef c);
    vtn::dib::ColorRef SetBkColor(vtn::dib::ColorRef c);
    vtn::dib::BkMode SetBkMode(vtn::dib::BkMode mode);
    const vtn::dib::TextStyle& TextStyle() const { return m_textStyle; }
    bool FillSolidRect(const vtn::dib::Rect& rect, vtn::dib::ColorRef color);
    bool InvertRect(const vtn::dib::Rect& rect);
    vtn::dib::ColorRef GetPixel(int x, int y) const;
    void SetPixel(int x, int y, vtn::dib::ColorRef color);
    // Starts a painter on the image with the clip region applied; false for a depth it cannot
    // paint (only 32-bit images are painted on).
    bool BeginPainter(QPainter& painter);

    bool HasImage() const { return !m_surface.IsEmpty(); }
    int Width() const { return m_surface.Width(); }
    int Height() const { return m_surface.Height(); }
    int BitsPerPixel() const { return m_surface.BitsPerPixel(); }
    int Pitch() const { return m_surface.Pitch(); }
    std::uint8_t* Bits() { return HasImage() ? m_surface.Bits() : nullptr; }
    const std::uint8_t* Bits() const { return HasImage() ? m_surface.Bits() : nullptr; }
    vtn::dib::Surface& Surface() { return m_surface; }
    const vtn::dib::Surface& Surface() const { return m_surface; }

private:
    vtn::dib::Surface m_surface;
    std::optional<vtn::dib::Region> m_clip;
    vtn::dib::TextStyle m_textStyle;
};

// Nine pieces of a skin frame: top-left, top, top-right, left, centre, right, bottom-left,
// bottom, bottom-right. The centre may be null.
struct YNineSlice {
    // The pieces' order: the corners, edges and centre row by row.
    enum Slot { TL, T, TR, L, C, R, BL, B, BR };
    std::array<YDibDC*, 9> pieces{};
};

void DrawDib(YDibDC* destination, const YDibDC* source, int x, int y);
void DrawDibTiled(YDibDC* destination, const YDibDC* source, int x, int y, int columns, int rows);
// Corners once, edges and centre tiled by whole pieces: a frame whose inner size is no multiple
// of the piece sizes comes out smaller than asked.
int DrawDibFrame(YDibDC* destination, int x, int y, int innerWidth, int innerHeight,
                 const YNineSlice& frame);

// Draws text with the image's text colour and background mode; a text wider than the rectangle
// is cut and ends in "...". height > 0 is the cell height, < 1 the rectangle's height.
bool DrawDibText(YDibDC* image, const std::string& text, vtn::dib::Rect rect, unsigned format,
                 const std::string& faceName, int weight, int height);
vtn::dib::Size MeasureDibText(YDibDC* image, const std::string& text, vtn::dib::Rect rect,
                              const std::string& faceName, int weight, int height);
// The text as DrawDibText would draw it into that width.
std::string FitTextToWidth(const std::string& text, int width, const vtn::dib::FontSpec& font);

int DibWidth(const YDibDC* image);
int DibHeight(const YDibDC* image);

std::unique_ptr<YDibDC> CreateSubDib(const YDibDC* source, vtn::dib::Rect rect);
// The packed DIB of an image (40-byte header, colour table, bottom-up rows); only BI_RGB.
std::optional<std::vector<std::uint8_t>> BitmapToDib(const YDibDC& image,
                                                     std::uint32_t compression);
// An image file (BMP, JPEG, PNG, TGA) fitted into width x height keeping its aspect ratio,
// centred on black.
std::unique_ptr<YDibDC> CreateThumbnailDib(const YMemBlock& imageFile, int width, int height);
