#include "platform/gfx/Shader.h"

#include <string>

#include "platform/sys/Trace.h"

namespace vtn::gfx::detail {

namespace {

const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_texcoord;
uniform bool u_pretransformed;
uniform mat4 u_wvp;       // row-vector matrix uploaded as is, so u_wvp * v == v * M
uniform vec4 u_viewport;  // x, y, width, height in target pixels
out vec4 v_colour;
out vec2 v_texcoord;
void main() {
    v_colour = a_colour;
    v_texcoord = a_texcoord;
    if (u_pretransformed) {
        // Screen pixels with centres on whole numbers; GL puts centres on halves.
        float w = a_position.w > 0.0 ? 1.0 / a_position.w : 1.0;
        vec2 ndc = (a_position.xy + 0.5 - u_viewport.xy) / u_viewport.zw * 2.0 - 1.0;
        gl_Position = vec4(ndc * w, (2.0 * a_position.z - 1.0) * w, w);
    } else {
        vec4 c = u_wvp * vec4(a_position.xyz, 1.0);
        // Rows stay top first (so y turns over), a half-pixel shift, depth 0..1 to -1..1.
        gl_Position = vec4(c.x + c.w / u_viewport.z, -c.y + c.w / u_viewport.w,
                           2.0 * c.z - c.w, c.w);
    }
}
)";

const char* kFragmentSource = R"(#version 330 core
in vec4 v_colour;
in vec2 v_texcoord;
uniform int u_colorOp, u_colorArg1, u_colorArg2;
uniform int u_alphaOp, u_alphaArg1, u_alphaArg2;
uniform bool u_hasTexture;
uniform vec4 u_tfactor;
uniform bool u_alphaTest;
uniform int u_alphaFunc;
uniform float u_alphaRef;
uniform sampler2D u_sampler;
out vec4 o_colour;

vec4 arg(int a, vec4 tex) {
    int base = a & 15;
    vec4 v = base == 2 ? tex : (base == 3 ? u_tfactor : v_colour);
    if ((a & 16) != 0) v = vec4(1.0) - v;
    if ((a & 32) != 0) v = vec4(v.a);
    return v;
}

vec4 combine(int op, vec4 a1, vec4 a2, vec4 current) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return clamp(a1 * a2 * 2.0, 0.0, 1.0);
    if (op == 6) return clamp(a1 * a2 * 4.0, 0.0, 1.0);
    if (op == 7) return clamp(a1 + a2, 0.0, 1.0);
    if (op == 10) return clamp(a1 - a2, 0.0, 1.0);
    return current;  // disabled
}

bool passes(int func, float a, float ref) {
    if (func == 1) return false;
    if (func == 2) return a < ref;
    if (func == 3) return a == ref;
    if (func == 4) return a <= ref;
    if (func == 5) return a > ref;
    if (func == 6) return a != ref;
    if (func == 7) return a >= ref;
    return true;
}

void main() {
    vec4 tex = u_hasTexture ? texture(u_sampler, v_texcoord) : vec4(1.0);
    vec4 outColour = v_colour;
    if (u_colorOp != 1) {
        outColour.rgb = combine(u_colorOp, arg(u_colorArg1, tex), arg(u_colorArg2, tex),
                                v_colour).rgb;
        outColour.a = combine(u_alphaOp, arg(u_alphaArg1, tex), arg(u_alphaArg2, tex),
                              v_colour).a;
    }
    if (u_alphaTest && !passes(u_alphaFunc, floor(outColour.a * 255.0 + 0.5), u_alphaRef))
        discard;
    o_colour = outColour;
}
)";

GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        sys::DebugTrace("gfx: shader does not compile: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool BuildShaderProgram(ShaderProgram* out) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexSource);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentSource);
    if (!vs || !fs) return false;
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        sys::DebugTrace("gfx: shader does not link\n");
        glDeleteProgram(p);
        return false;
    }
    out->program = p;
    out->pretransformed = glGetUniformLocation(p, "u_pretransformed");
    out->wvp = glGetUniformLocation(p, "u_wvp");
    out->viewport = glGetUniformLocation(p, "u_viewport");
    out->colorOp = glGetUniformLocation(p, "u_colorOp");
    out->colorArg1 = glGetUniformLocation(p, "u_colorArg1");
    out->colorArg2 = glGetUniformLocation(p, "u_colorArg2");
    out->alphaOp = glGetUniformLocation(p, "u_alphaOp");
    out->alphaArg1 = glGetUniformLocation(p, "u_alphaArg1");
    out->alphaArg2 = glGetUniformLocation(p, "u_alphaArg2");
    out->hasTexture = glGetUniformLocation(p, "u_hasTexture");
    out->tfactor = glGetUniformLocation(p, "u_tfactor");
    out->alphaTest = glGetUniformLocation(p, "u_alphaTest");
    out->alphaFunc = glGetUniformLocation(p, "u_alphaFunc");
    out->alphaRef = glGetUniformLocation(p, "u_alphaRef");
    out->sampler = glGetUniformLocation(p, "u_sampler");
    return true;
}

}  // namespace vtn::gfx::detail
