#pragma once
// Vertex layouts of the shape and composer passes (flexible vertex formats of the device).
#include <cstdint>

namespace vtn::visual {

struct ElementVertex {  // XYZ | DIFFUSE | TEX1
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ElementVertex) == 24);

struct ColourVertex {  // XYZ | DIFFUSE
    float x, y, z;
    uint32_t color;
};
static_assert(sizeof(ColourVertex) == 16);

struct BackgroundVertex {  // XYZRHW | TEX1, pre-transformed pixels
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(BackgroundVertex) == 24);

struct ComposeVertex {  // XYZRHW | DIFFUSE | TEX1
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ComposeVertex) == 28);

constexpr uint32_t kFvfElement = 0x142;
constexpr uint32_t kFvfColour = 0x42;
constexpr uint32_t kFvfBackground = 0x104;
constexpr uint32_t kFvfCompose = 0x144;

constexpr uint32_t Argb(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
    return (alpha & 0xFF) << 24 | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
}

}  // namespace vtn::visual
