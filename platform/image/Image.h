#pragma once
// Decoding image files held in memory (BMP, JPEG, PNG, TGA) into 32-bit pixels: BMP and TGA by
// stb_image, JPEG and PNG by the platform's libjpeg and libpng through Qt.
// Thread-safe; nothing is kept between calls.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vtn::image {

struct ImageInfo {
    int width{};
    int height{};
};

struct DecodedImage {
    int width{};
    int height{};
    std::vector<std::uint32_t> pixels;  // top row first, 0xAARRGGBB
};

// Largest side we decode; a file asking for more is refused.
constexpr int kMaxSide = 16384;

// The size of the picture, or nothing when the bytes are no image we read.
std::optional<ImageInfo> GetInfo(const void* data, std::size_t size);
// The picture, or nothing; error (when given) receives the decoder's reason.
std::optional<DecodedImage> Decode(const void* data, std::size_t size,
                                   std::string* error = nullptr);

}  // namespace vtn::image
