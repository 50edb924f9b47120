#include "platform/image/Image.h"

#include <climits>

#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_STDIO
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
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

bool UsableSize(std::size_t size) {
    return size > 0 && size <= static_cast<std::size_t>(INT_MAX);
}

}  // namespace

std::optional<ImageInfo> GetInfo(const void* data, std::size_t size) {
    if (!data || !UsableSize(size)) return std::nullopt;
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h,
                               &comp))
        return std::nullopt;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
    return ImageInfo{w, h};
}

std::optional<DecodedImage> Decode(const void* data, std::size_t size, std::string* error) {
    if (!GetInfo(data, size)) {
        if (error) *error = "not an image of a known kind";
        return std::nullopt;
    }
    int w = 0, h = 0, comp = 0;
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
        out.pixels[i] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
                        (std::uint32_t{p[1]} << 8) | p[2];
    }
    stbi_image_free(rgba);
    return out;
}

}  // namespace vtn::image
