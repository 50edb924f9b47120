#pragma once
// The one shader pair: the vertex formats of the subset (transformed or pre-transformed, with
// Direct3D's pixel-centre and depth conventions) and texture stage 0 as a small colour combiner.

#include <epoxy/gl.h>

namespace vtn::gfx::detail {

struct ShaderProgram {
    GLuint program{};
    GLint pretransformed{}, wvp{}, viewport{};
    GLint colorOp{}, colorArg1{}, colorArg2{}, alphaOp{}, alphaArg1{}, alphaArg2{};
    GLint hasTexture{}, tfactor{}, alphaTest{}, alphaFunc{}, alphaRef{}, sampler{};
};

// Compiles once per context; false (with a trace line) when the driver refuses it.
bool BuildShaderProgram(ShaderProgram* out);

// Attribute locations.
inline constexpr GLuint kAttrPosition = 0;
inline constexpr GLuint kAttrColour = 1;
inline constexpr GLuint kAttrTexCoord = 2;

}  // namespace vtn::gfx::detail
