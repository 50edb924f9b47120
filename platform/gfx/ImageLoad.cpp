/*
 * Decodes image files, or copies a surface, into a 32-bit ARGB buffer, then colour-keys it, scales
 * it and writes it to the destination in that surface's format. The public functions run the same
 * steps in the same order: Decode or Load, ApplyColourKey, Resample, Store. Texture creation
 * repeats the last two for each mip level. All intermediate work is on Pixels, so only Store has
 * to know the packed destination formats.
 */
#include "platform/gfx/ImageLoad.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/image/Image.h"

namespace vtn::gfx {

namespace {

struct Pixels {
    uint32_t width{}, height{};
    std::vector<uint32_t> argb;  // rows top first
};

// Rounds up and leaves exact powers alone: 100 gives 128, 64 gives 64, and 0 gives 1.
uint32_t NextPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

void ApplyColourKey(Pixels& p, uint32_t key) {
    if (!key) return;
    // Alpha takes part in the comparison, so a key of 0xFFFF00FF matches only fully opaque
    // magenta.
    for (auto& px : p.argb)
        if (px == key) px = 0;
}

// Blends the four 8-bit channels separately, with t from 0 (a) to 1 (b). Adding 0.5 rounds to
// nearest: halfway between 0 and 255 is 127.5, stored as 128.
uint32_t Lerp(uint32_t a, uint32_t b, float t) {
    uint32_t r = 0;
    for (int s = 0; s < 32; s += 8) {
        const float ca = float((a >> s) & 0xFF), cb = float((b >> s) & 0xFF);
        r |= uint32_t(ca + (cb - ca) * t + 0.5f) << s;
    }
    return r;
}

// Scales src over a w x h image; kFilterNone keeps the image's size in the top-left corner.
Pixels Resample(const Pixels& src, uint32_t w, uint32_t h, uint32_t filter) {
    Pixels out{w, h, std::vector<uint32_t>(size_t(w) * h, 0)};
    // Drops flags above the low byte, such as kFilterDither, so that the comparisons below see the
    // plain filter.
    filter &= 0xFF;
    if (filter == kFilterNone) {
        // Only the overlap is copied: a larger image is cropped, and around a smaller one the
        // zeros from above remain.
        for (uint32_t y = 0; y < std::min(h, src.height); ++y)
            std::memcpy(&out.argb[size_t(y) * w], &src.argb[size_t(y) * src.width],
                        std::min(w, src.width) * 4);
        return out;
    }
    const float sx = float(src.width) / float(w), sy = float(src.height) / float(h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t& d = out.argb[size_t(y) * w + x];
            // Equal sizes take the direct copy whatever the filter. Otherwise each target texel
            // takes the source texel at its scaled top-left corner: going from 4 columns to 2,
            // column 1 reads column 2.
            if (filter == kFilterPoint || (sx == 1.0f && sy == 1.0f)) {
                const uint32_t px = std::min(src.width - 1, uint32_t(float(x) * sx));
                const uint32_t py = std::min(src.height - 1, uint32_t(float(y) * sy));
                d = src.argb[size_t(py) * src.width + px];
                continue;
            }
            // All other filters, box and triangle included, blend four neighbours around the
            // texel's centre. Halving 4 columns to 2 puts column 0 at 0.5 * 2 - 0.5 = 0.5, an even
            // mix of columns 0 and 1, so an exact halving averages 2x2 blocks. When enlarging, the
            // first centre can fall below 0 and is clamped.
            const float fx = std::max(0.0f, (float(x) + 0.5f) * sx - 0.5f);
            const float fy = std::max(0.0f, (float(y) + 0.5f) * sy - 0.5f);
            const uint32_t x0 = std::min(src.width - 1, uint32_t(fx));
            const uint32_t y0 = std::min(src.height - 1, uint32_t(fy));
            // At the right and bottom edges the neighbour is the edge texel itself, which repeats
            // the border instead of reading past it.
            const uint32_t x1 = std::min(src.width - 1, x0 + 1);
            const uint32_t y1 = std::min(src.height - 1, y0 + 1);
            const auto at = [&src](uint32_t px, uint32_t py) {
                return src.argb[size_t(py) * src.width + px];
            };
            d = Lerp(Lerp(at(x0, y0), at(x1, y0), fx - float(x0)),
                     Lerp(at(x0, y1), at(x1, y1), fx - float(x0)), fy - float(y0));
        }
    return out;
}

// Writes the image over the whole surface, so p must be at least as large as the surface; callers
// resample to its size first. A surface that cannot be locked is left as it was, with no error
// reported.
void Store(const Pixels& p, Surface& dest) {
    const auto desc = dest.GetDesc();
    LockedRect lr;
    if (Failed(dest.LockRect(&lr, nullptr, 0))) return;
    for (uint32_t y = 0; y < desc.height; ++y) {
        // Rows are stepped by the pitch, which may be wider than the texels of a row.
        auto* row = static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch;
        for (uint32_t x = 0; x < desc.width; ++x) {
            const uint32_t c = p.argb[size_t(y) * p.width + x];
            switch (desc.format) {
                case Format::A8R8G8B8:
                case Format::X8R8G8B8:
                    std::memcpy(row + x * 4, &c, 4);
                    break;
                case Format::A4R4G4B4: {
                    // Keeps the top four bits of each channel: 0x80FF4020 becomes 0x8F42.
                    const uint16_t v = uint16_t(((c >> 28) << 12) | (((c >> 20) & 0xF) << 8) |
                                                (((c >> 12) & 0xF) << 4) | ((c >> 4) & 0xF));
                    std::memcpy(row + x * 2, &v, 2);
                    break;
                }
                case Format::R5G6B5: {
                    // Keeps the top 5, 6 and 5 bits and drops alpha: 0xFFFF8000 becomes 0xFC00.
                    const uint16_t v = uint16_t((((c >> 19) & 0x1F) << 11) |
                                                (((c >> 10) & 0x3F) << 5) | ((c >> 3) & 0x1F));
                    std::memcpy(row + x * 2, &v, 2);
                    break;
                }
                default:
                    break;
            }
        }
    }
    dest.UnlockRect();
}

// Copies a rectangle out of a surface with 4-byte texels. The right and bottom edges are clipped
// to the surface, but a negative left or top, an empty rectangle or another texel size gives an
// empty result, which the caller must check.
Pixels Load(const Surface& source, const Rect* rect) {
    auto& s = const_cast<Surface&>(source);
    const auto desc = s.GetDesc();
    Rect r = rect ? *rect : Rect{0, 0, int32_t(desc.width), int32_t(desc.height)};
    r.right = std::min<int32_t>(r.right, int32_t(desc.width));
    r.bottom = std::min<int32_t>(r.bottom, int32_t(desc.height));
    Pixels p;
    if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top ||
        BytesPerPixel(desc.format) != 4)
        return p;
    p.width = uint32_t(r.right - r.left);
    p.height = uint32_t(r.bottom - r.top);
    p.argb.resize(size_t(p.width) * p.height);
    const auto& px = s.Pixels();
    for (uint32_t y = 0; y < p.height; ++y)
        std::memcpy(&p.argb[size_t(y) * p.width],
                    px.data() + size_t(r.top + y) * s.Pitch() + size_t(r.left) * 4, p.width * 4);
    // The unused byte may hold anything; setting it to opaque lets a colour key with alpha 0xFF
    // match.
    if (desc.format == Format::X8R8G8B8)
        for (auto& c : p.argb) c |= 0xFF000000u;
    return p;
}

// Fills out and info only on success. The format reported depends on the pixels: a single one with
// alpha below 0xFF makes it A8R8G8B8.
Result Decode(const void* data, size_t size, Pixels* out, ImageInfo* info) {
    if (!data || size == 0) return kInvalidCall;
    auto img = image::Decode(data, size);
    if (!img || img->width <= 0 || img->height <= 0) return kInvalidData;
    out->width = uint32_t(img->width);
    out->height = uint32_t(img->height);
    out->argb = std::move(img->pixels);
    if (info) {
        const bool alpha = std::any_of(out->argb.begin(), out->argb.end(),
                                       [](uint32_t c) { return (c >> 24) != 0xFF; });
        *info = {out->width, out->height, 1, alpha ? Format::A8R8G8B8 : Format::X8R8G8B8};
    }
    return kOk;
}

}  // namespace

Result GetImageInfoFromFileInMemory(const void* data, size_t size, ImageInfo* out) {
    if (!out) return kInvalidCall;
    Pixels p;
    return Decode(data, size, &p, out);
}

Result CreateTextureFromFileInMemoryEx(Device& device, const void* data, size_t size,
                                       uint32_t width, uint32_t height, uint32_t mipLevels,
                                       uint32_t usage, Format format, Pool pool, uint32_t filter,
                                       uint32_t mipFilter, uint32_t colourKey, ImageInfo* info,
                                       std::shared_ptr<Texture>* out) {
    if (!out) return kInvalidCall;
    // Cleared first, so that a failure further on leaves the caller with null instead of an old
    // texture.
    out->reset();
    Pixels src;
    ImageInfo srcInfo;
    Result r = Decode(data, size, &src, &srcInfo);
    if (Failed(r)) return r;
    if (info) *info = srcInfo;
    // An image of 100x60 gets a 128x64 texture, and is stretched over it unless the filter is
    // kFilterNone.
    if (width == kDefault || width == 0) width = NextPowerOfTwo(src.width);
    if (height == kDefault || height == 0) height = NextPowerOfTwo(src.height);
    if (format == Format::Unknown) format = srcInfo.format;
    if (filter == kDefault) filter = kFilterTriangle;
    if (mipFilter == kDefault) mipFilter = kFilterBox;
    Caps caps;
    device.GetDeviceCaps(&caps);
    // The limit applies after rounding and to sizes asked for by the caller; the image is then
    // scaled to what is left.
    width = std::min(width, caps.maxTextureWidth);
    height = std::min(height, caps.maxTextureHeight);
    std::shared_ptr<Texture> tex;
    r = device.CreateTexture(width, height, mipLevels == kDefault ? 0 : mipLevels, usage, format,
                             pool, &tex);
    if (Failed(r)) return r;
    // Must precede scaling: filtering mixes neighbours, after which key-coloured texels near an
    // edge would no longer match exactly.
    ApplyColourKey(src, colourKey);
    Pixels level = Resample(src, width, height, filter);
    for (uint32_t i = 0; i < tex->GetLevelCount(); ++i) {
        std::shared_ptr<Surface> s;
        tex->GetSurfaceLevel(i, &s);
        const auto d = s->GetDesc();
        // Each level is made from the one before it, not from the source image. kFilterNone would
        // crop the image at each smaller level, so point sampling replaces it.
        if (i > 0)
            level = Resample(level, d.width, d.height,
                             mipFilter == kFilterNone ? kFilterPoint : mipFilter);
        Store(level, *s);
    }
    *out = std::move(tex);
    return kOk;
}

Result LoadSurfaceFromFileInMemory(Surface& dest, const void* data, size_t size, uint32_t filter,
                                   uint32_t colourKey, ImageInfo* info) {
    Pixels src;
    const Result r = Decode(data, size, &src, info);
    if (Failed(r)) return r;
    // Checked after decoding, so info is already filled in when the destination's format is
    // refused.
    if (!BytesPerPixel(dest.GetDesc().format)) return kInvalidCall;
    ApplyColourKey(src, colourKey);
    const auto d = dest.GetDesc();
    Store(Resample(src, d.width, d.height, filter == kDefault ? kFilterTriangle : filter), dest);
    return kOk;
}

Result LoadSurfaceFromSurface(Surface& dest, Surface& source, const Rect* sourceRect,
                              uint32_t filter, uint32_t colourKey) {
    // The pixels are a copy, so dest is not written until the source has been read completely.
    Pixels src = Load(source, sourceRect);
    if (src.argb.empty() || !BytesPerPixel(dest.GetDesc().format)) return kInvalidCall;
    ApplyColourKey(src, colourKey);
    const auto d = dest.GetDesc();
    Store(Resample(src, d.width, d.height, filter == kDefault ? kFilterTriangle : filter), dest);
    return kOk;
}

}  // namespace vtn::gfx
