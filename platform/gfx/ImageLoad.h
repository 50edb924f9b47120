#pragma once
// Image files in memory (BMP, JPEG, PNG, TGA) into textures and surfaces, with the scaling,
// mip chain and colour key rules the callers rely on.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gfx/Resources.h"
#include "platform/gfx/Types.h"

namespace vtn::gfx {

class Device;

// "Take the size (or level count, or filter) from the image."
inline constexpr uint32_t kDefault = 0xFFFFFFFF;

// Filters; kFilterDither may be or-ed in (it changes nothing here: every format is exact or
// 4-bit, where dithering would only add noise).
inline constexpr uint32_t kFilterNone = 1;  // no scaling: the image sits top-left, the rest clear
inline constexpr uint32_t kFilterPoint = 2;
inline constexpr uint32_t kFilterLinear = 3;
inline constexpr uint32_t kFilterTriangle = 4;
inline constexpr uint32_t kFilterBox = 5;
inline constexpr uint32_t kFilterDither = 0x80000;

struct ImageInfo {
    uint32_t width{}, height{};
    uint32_t mipLevels{1};
    Format format{Format::Unknown};  // A8R8G8B8 when the image has transparency, else X8R8G8B8
};

Result GetImageInfoFromFileInMemory(const void* data, size_t size, ImageInfo* out);

// width, height, mipLevels: kDefault (or 0 for levels) take the image's power-of-two size and a
// full chain. colourKey: pixels of exactly this 0xAARRGGBB value become transparent black
// (0 disables).
Result CreateTextureFromFileInMemoryEx(Device& device, const void* data, size_t size,
                                       uint32_t width, uint32_t height, uint32_t mipLevels,
                                       uint32_t usage, Format format, Pool pool, uint32_t filter,
                                       uint32_t mipFilter, uint32_t colourKey, ImageInfo* info,
                                       std::shared_ptr<Texture>* out);

// Loads the image over the whole surface (scaled by filter).
Result LoadSurfaceFromFileInMemory(Surface& dest, const void* data, size_t size, uint32_t filter,
                                   uint32_t colourKey, ImageInfo* info);

// Scales a rectangle of one surface (whole when null) over the whole of another.
Result LoadSurfaceFromSurface(Surface& dest, Surface& source, const Rect* sourceRect,
                              uint32_t filter, uint32_t colourKey);

}  // namespace vtn::gfx
