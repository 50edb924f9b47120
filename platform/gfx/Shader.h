#pragma once
// The one shader pair: the vertex formats of the subset (transformed or pre-transformed, with
// Direct3D's pixel-centre and depth conventions) and texture stage 0 as a small colour combiner.

#include <epoxy/gl.h>

#include <compare>
#include <cstdint>

namespace vtn::gfx::detail {

// What the shader of a draw is made for; each distinct key gets its own small program, so the
// per-pixel work is no more than the states ask for.
struct ShaderKey {
    bool pretransformed{};
    bool hasTexture{};
    uint32_t colorOp{}, colorArg1{}, colorArg2{};
    uint32_t alphaOp{}, alphaArg1{}, alphaArg2{};
    uint32_t alphaFunc{};  // 0: no alpha test
    auto operator<=>(const ShaderKey&) const = default;
};

struct ShaderProgram {
    GLuint program{};
    GLint wvp{}, viewport{}, tfactor{}, alphaRef{}, sampler{};
};

// The program for a key, compiled on first use; null (with a trace line) when the driver
// refuses it. Needs the GL context.
const ShaderProgram* ProgramFor(const ShaderKey& key);

// Attribute locations.
inline constexpr GLuint kAttrPosition = 0;
inline constexpr GLuint kAttrColour = 1;
inline constexpr GLuint kAttrTexCoord = 2;

}  // namespace vtn::gfx::detail
