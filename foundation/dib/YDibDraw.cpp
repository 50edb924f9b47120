/*
 * Builds larger pictures from YDibDC images: tiled skins, nine-piece frames, fitted text, cut-outs
 * and thumbnails. The skin functions work out positions and leave the pixels to Blt, so the
 * destination's clip applies to them. Text is shortened first and then drawn through the image's
 * painter with the same font. Cut-outs and thumbnails are new images owned by the caller, or null
 * on failure.
 */
#include <QPainter>

#include "foundation/dib/YDibDC.h"
#include "platform/image/Image.h"

using namespace vtn::dib;

// A null image counts as zero wide, and DibHeight does the same for height. DrawDibFrame relies on
// this for absent pieces.
int DibWidth(const YDibDC* image) {
    return image ? image->Width() : 0;
}
int DibHeight(const YDibDC* image) {
    return image ? image->Height() : 0;
}

void DrawDib(YDibDC* destination, const YDibDC* source, int x, int y) {
    if (destination && source && destination->HasImage() && source->HasImage())
        source->Blt(destination, x, y);
}

void DrawDibTiled(YDibDC* destination, const YDibDC* source, int x, int y, int columns, int rows) {
    if (!destination || !source || !destination->HasImage() || !source->HasImage()) return;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            source->Blt(destination, x + c * source->Width(), y + r * source->Height());
}

int DrawDibFrame(YDibDC* d, int x, int y, int innerWidth, int innerHeight, const YNineSlice& f) {
    const auto& p = f.pieces;
    auto W = [&](int i) { return DibWidth(p[i]); };
    auto H = [&](int i) { return DibHeight(p[i]); };
    // These names repeat the order of YNineSlice::Slot and must stay in step with it.
    enum { TL, T, TR, L, C, R, BL, B, BR };
    // Top pieces fill what the corners leave. For an inner width of 100, sides of 4, corners of 8
    // and a top piece of 10, (100 + 8 - 16) / 10 gives 9. A missing piece gives 0 instead of a
    // division by zero, and oversized corners are held at 0.
    const int across = W(T) ? std::max(0, (innerWidth + W(L) + W(R) - W(TL) - W(TR)) / W(T)) : 0;
    const int down = H(L) ? std::max(0, (innerHeight + H(T) + H(B) - H(TL) - H(BL)) / H(L)) : 0;
    const int centreCols = W(C) ? std::max(0, innerWidth / W(C)) : 0;
    const int centreRows = H(C) ? std::max(0, innerHeight / H(C)) : 0;
    // The right corner follows the last whole piece, so no gap opens. In the example it stands at
    // x + 98 and the frame is 106 wide, not 108.
    const int rightX = x + W(TL) + across * W(T);
    const int bottomY = y + H(TL) + down * H(L);
    DrawDib(d, p[TL], x, y);
    DrawDibTiled(d, p[T], x + W(TL), y, across, 1);
    DrawDib(d, p[TR], rightX, y);
    DrawDibTiled(d, p[L], x, y + H(TL), 1, down);
    if (p[C]) DrawDibTiled(d, p[C], x + W(L), y + H(T), centreCols, centreRows);
    // Right pieces line up with the outer side of the corner, here at x + 98 + 8 - 4 = x + 102.
    // The bottom pieces are aligned downwards in the same way.
    DrawDibTiled(d, p[R], rightX + W(TR) - W(R), y + H(TR), 1, down);
    DrawDib(d, p[BL], x, bottomY);
    DrawDibTiled(d, p[B], x + W(BL), bottomY + H(BL) - H(B), across, 1);
    DrawDib(d, p[BR], x + across * W(B) + W(BL), y + down * H(L) + H(TL));
    return 1;
}

namespace {

FontSpec SpecFor(const std::string& face, int weight, int height, const Rect& rect) {
    // A height of 0 with a rectangle 20 high is passed on as -20; a positive height goes through
    // unchanged.
    return {face, weight, height < 1 ? -rect.Height() : height};
}

}  // namespace

std::string FitTextToWidth(const std::string& text, int width, const FontSpec& spec) {
    const QFont font = MakeFont(spec);
    // In UTF-32 each code point is one element, so cutting the text cannot split a surrogate pair
    // or a UTF-8 sequence.
    const std::u32string chars = QString::fromStdString(text).toStdU32String();
    std::vector<int> widths;
    int total = 0;
    for (char32_t c : chars) {
        widths.push_back(CharWidth(font, c));
        total += widths.back();
    }
    if (total <= width) return text;
    const int ellipsis = MeasureText("...", font).cx;
    std::u32string kept;
    int sum = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        sum += widths[i];
        // Room for the dots is kept free. With width 50, dots of 9 and characters of 10, four
        // characters fit in 41 and the fifth stops the loop. If even the dots are too wide, only
        // "..." is returned.
        if (sum > width - ellipsis) break;
        kept.push_back(chars[i]);
    }
    while (!kept.empty() && kept.back() == U' ') kept.pop_back();
    return QString::fromStdU32String(kept + U"...").toStdString();
}

bool DrawDibText(YDibDC* image, const std::string& text, Rect rect, unsigned format,
                 const std::string& faceName, int weight, int height) {
    if (!image || !image->HasImage()) return false;
    const FontSpec spec = SpecFor(faceName, weight, height, rect);
    // Fitting uses the same spec as the drawing below; another font would make the cut fall in the
    // wrong place.
    const std::string fitted = FitTextToWidth(text, rect.Width(), spec);
    QPainter p;
    if (!image->BeginPainter(p)) return false;
    DrawTextIn(p, fitted, rect, format, MakeFont(spec), image->TextStyle());
    return true;
}

Size MeasureDibText(YDibDC* image, const std::string& text, Rect rect, const std::string& faceName,
                    int weight, int height) {
    if (!image || !image->HasImage()) return {};
    // Measures the whole text without shortening it; the rectangle only supplies a height when
    // none is given.
    return MeasureText(text, MakeFont(SpecFor(faceName, weight, height, rect)));
}

std::unique_ptr<YDibDC> CreateSubDib(const YDibDC* source, Rect rect) {
    auto dib = std::make_unique<YDibDC>();
    if (!dib->CreateFrom(source, rect)) return nullptr;
    return dib;
}

std::unique_ptr<YDibDC> CreateThumbnailDib(const YMemBlock& imageFile, int width, int height) {
    auto decoded = vtn::image::Decode(imageFile.data(), imageFile.size());
    if (!decoded || width <= 0 || height <= 0) return nullptr;
    // Fit by height first, then by width; a sliver of an image still gets one pixel.
    int w = static_cast<int>(static_cast<std::int64_t>(decoded->width) * height / decoded->height);
    int h = height;
    // The products are 64-bit to avoid overflow. A 400 x 100 image in a 100 x 100 box first gets
    // width 400, which is too wide, so it becomes 100 x 25.
    if (w > width) {
        h = static_cast<int>(static_cast<std::int64_t>(decoded->height) * width / decoded->width);
        w = width;
    }
    w = std::max(1, w);
    h = std::max(1, h);
    // This QImage only refers to the decoded pixels, so decoded must outlive it.
    QImage full(reinterpret_cast<const uchar*>(decoded->pixels.data()), decoded->width,
                decoded->height, decoded->width * 4, QImage::Format_RGB32);
    // Smooth scaling may change the pixel format, while CopyPixelRows needs plain 32-bit words.
    const QImage scaled = full.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    auto dib = std::make_unique<YDibDC>();
    if (!dib->Create(width, height, 32)) return nullptr;
    dib->Fill(0);
    // Neither w nor h exceeds the box, so the rows stay inside the image as CopyPixelRows
    // requires. A height of 25 in 100 starts at row 37.
    dib->CopyPixelRows((width - w) / 2, (height - h) / 2, scaled.constBits(),
                       static_cast<int>(scaled.bytesPerLine()), w, h);
    return dib;
}
