#pragma once
// What a draw's states make the rasteriser build code for. A software renderer compiles a routine
// the first time it draws a combination of shader, blending, depth, texture and target formats
// (several milliseconds each on llvmpipe); draws that share a variant share that routine.

#include <compare>
#include <cstdint>

#include "platform/gfx/Shader.h"
#include "platform/gfx/Types.h"

namespace vtn::gfx {

class Surface;
class Texture;
struct DeviceState;

struct DrawVariant {
    detail::ShaderKey shader;
    uint32_t primitive{};  // 0 points, 1 lines, 2 triangles
    uint32_t fvf{};
    bool smoothLines{};
    bool wireframe{};
    bool blend{};
    uint32_t srcBlend{}, destBlend{};
    uint32_t colourMask{};
    Format depthFormat{Format::Unknown};  // Unknown: no depth test
    uint32_t depthFunc{};
    bool depthWrite{};
    Format targetFormat{Format::Unknown};
    Format textureFormat{Format::Unknown};  // Unknown: no texture
    bool mipmapped{};
    bool powerOfTwoWidth{}, powerOfTwoHeight{};
    uint32_t magFilter{}, minFilter{}, mipFilter{}, addressU{}, addressV{};
    auto operator<=>(const DrawVariant&) const = default;
};

namespace detail {
// The program a draw of the state uses.
ShaderKey ShaderKeyOf(const DeviceState& state);
}  // namespace detail

// The variant a draw of the given state makes; the texture's size counts only as far as the
// renderer's code depends on it (whether each side is a power of two).
DrawVariant VariantOf(const DeviceState& state, const Surface& target, const Surface* depth,
                      PrimitiveType type);

}  // namespace vtn::gfx
