#pragma once
// A 24-bit BMP file made in memory, for tests that need an image file.

#include <cstdint>
#include <vector>

namespace vtn::gfx::test {

// pixels: 0x00RRGGBB, rows top first.
inline std::vector<uint8_t> MakeBmp(int w, int h, const std::vector<uint32_t>& pixels) {
    const int rowBytes = (w * 3 + 3) & ~3;
    const uint32_t imageSize = uint32_t(rowBytes * h), fileSize = 54 + imageSize;
    std::vector<uint8_t> f(fileSize, 0);
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1;
    f[28] = 24;
    put32(34, imageSize);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = pixels[size_t(y) * w + x];
            uint8_t* p = &f[54 + size_t(h - 1 - y) * rowBytes + size_t(x) * 3];
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
        }
    return f;
}

}  // namespace vtn::gfx::test
