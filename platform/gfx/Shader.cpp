/*
 * Writes GLSL source to suit a ShaderKey, compiles and links it, and keeps the resulting program
 * for later draws. ProgramFor looks the key up and calls Build on a miss; Build joins the shared
 * vertex head to one of two endings and gets the fragment text from FragmentSource. That text is
 * put together from expression strings, so the states are settled when the program is built and
 * not per pixel. The calls that build a program need the GL context to be current.
 */
#include "platform/gfx/Shader.h"

#include <map>
#include <string>

#include "platform/gfx/Types.h"
#include "platform/sys/Trace.h"

namespace vtn::gfx::detail {

namespace {

// Leaves main open: one of the two pieces below must follow to set gl_Position and close the
// brace. The locations match the kAttr constants in the header.
const char* kVertexHead = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_texcoord;
uniform mat4 u_wvp;       // row-vector matrix uploaded as is, so u_wvp * v == v * M
uniform vec4 u_viewport;  // x, y, width, height in target pixels
out vec4 v_colour;
out vec2 v_texcoord;
void main() {
    v_colour = a_colour;
    v_texcoord = a_texcoord;
)";

// Screen pixels with centres on whole numbers; GL puts centres on halves.
const char* kPretransformed = R"(
    float w = a_position.w > 0.0 ? 1.0 / a_position.w : 1.0;
    vec2 ndc = (a_position.xy + 0.5 - u_viewport.xy) / u_viewport.zw * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, (2.0 * a_position.z - 1.0) * w, w);
}
)";

// Rows stay top first (so y turns over), a half-pixel shift, depth 0..1 to -1..1.
const char* kTransformed = R"(
    vec4 c = u_wvp * vec4(a_position.xyz, 1.0);
    gl_Position = vec4(c.x + c.w / u_viewport.z, -c.y + c.w / u_viewport.w,
                       2.0 * c.z - c.w, c.w);
}
)";

// The low four bits pick the source and the higher flags wrap it, complement first. With both
// flags a texture becomes vec4((vec4(1.0) - tex).a). The brackets let Combine put operators around
// the result.
std::string Arg(uint32_t a) {
    const uint32_t base = a & 0xF;
    std::string v = base == kTaTexture ? "tex" : base == kTaTFactor ? "u_tfactor" : "v_colour";
    if (a & kTaComplement) v = "(vec4(1.0) - " + v + ")";
    if (a & kTaAlphaReplicate) v = "vec4(" + v + ".a)";
    return v;
}

// Returns a four-component expression from which the caller takes either rgb or alpha. Sums,
// differences and scaled products can leave 0..1, as 0.8 * 0.9 * 2 = 1.44 does, so these are
// clamped.
std::string Combine(uint32_t op, uint32_t a1, uint32_t a2) {
    switch (TextureOp(op)) {
        case TextureOp::SelectArg1:
            return Arg(a1);
        case TextureOp::SelectArg2:
            return Arg(a2);
        case TextureOp::Modulate:
            return Arg(a1) + " * " + Arg(a2);
        case TextureOp::Modulate2x:
            return "clamp(" + Arg(a1) + " * " + Arg(a2) + " * 2.0, 0.0, 1.0)";
        case TextureOp::Modulate4x:
            return "clamp(" + Arg(a1) + " * " + Arg(a2) + " * 4.0, 0.0, 1.0)";
        case TextureOp::Add:
            return "clamp(" + Arg(a1) + " + " + Arg(a2) + ", 0.0, 1.0)";
        case TextureOp::Subtract:
            return "clamp(" + Arg(a1) + " - " + Arg(a2) + ", 0.0, 1.0)";
        default:
            return "v_colour";  // disabled: the diffuse colour passes through
    }
}

// Gives the condition for keeping a pixel. It reads the variable a that FragmentSource declares on
// a 0..255 scale, so u_alphaRef has to be set on that scale too.
const char* Compare(uint32_t func) {
    switch (Cmp(func)) {
        case Cmp::Never:
            return "false";
        case Cmp::Less:
            return "a < u_alphaRef";
        case Cmp::Equal:
            return "a == u_alphaRef";
        case Cmp::LessEqual:
            return "a <= u_alphaRef";
        case Cmp::Greater:
            return "a > u_alphaRef";
        case Cmp::NotEqual:
            return "a != u_alphaRef";
        case Cmp::GreaterEqual:
            return "a >= u_alphaRef";
        default:
            return "true";
    }
}

std::string FragmentSource(const ShaderKey& k) {
    std::string s = R"(#version 330 core
in vec4 v_colour;
in vec2 v_texcoord;
uniform vec4 u_tfactor;
uniform float u_alphaRef;
uniform sampler2D u_sampler;
out vec4 o_colour;
void main() {
)";
    // White stands in for a missing texture, so modulating by it leaves the other argument
    // unchanged.
    s += k.hasTexture ? "    vec4 tex = texture(u_sampler, v_texcoord);\n"
                      : "    vec4 tex = vec4(1.0);\n";
    // A disabled colour operation switches off the whole stage: the alpha operation is then
    // ignored as well.
    if (TextureOp(k.colorOp) == TextureOp::Disable) {
        s += "    vec4 outColour = v_colour;\n";
    } else {
        // The brackets around each expression make .rgb and .a apply to the full result and not
        // just to its last operand.
        s += "    vec4 outColour = vec4((" + Combine(k.colorOp, k.colorArg1, k.colorArg2) +
             ").rgb, (" + Combine(k.alphaOp, k.alphaArg1, k.alphaArg2) + ").a);\n";
    }
    if (k.alphaFunc) {
        // Rounding to whole steps makes the equality tests dependable: an alpha of 100/255
        // compares as exactly 100 despite float error.
        s += "    float a = floor(outColour.a * 255.0 + 0.5);\n";
        s += std::string("    if (!(") + Compare(k.alphaFunc) + ")) discard;\n";
    }
    s += "    o_colour = outColour;\n}\n";
    return s;
}

// Returns 0 after tracing the driver's log when compiling fails; otherwise the caller owns the
// shader and has to delete it.
GLuint Compile(GLenum type, const std::string& source) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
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

bool Build(const ShaderKey& key, ShaderProgram* out) {
    const GLuint vs =
        Compile(GL_VERTEX_SHADER,
                std::string(kVertexHead) + (key.pretransformed ? kPretransformed : kTransformed));
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentSource(key));
    if (!vs || !fs) return false;
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it together with the program.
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
    // A uniform the linked program does not use gets location -1, which glUniform calls silently
    // ignore. The pre-transformed variant has no use for u_wvp, for example.
    out->wvp = glGetUniformLocation(p, "u_wvp");
    out->viewport = glGetUniformLocation(p, "u_viewport");
    out->tfactor = glGetUniformLocation(p, "u_tfactor");
    out->alphaRef = glGetUniformLocation(p, "u_alphaRef");
    out->sampler = glGetUniformLocation(p, "u_sampler");
    return true;
}

}  // namespace

// The returned pointer stays valid across later calls, since map entries do not move when others
// are added and none is erased here.
const ShaderProgram* ProgramFor(const ShaderKey& key) {
    // One context, used under its lock: the cache needs no lock of its own.
    static std::map<ShaderKey, ShaderProgram> programs;
    auto it = programs.find(key);
    if (it == programs.end()) {
        ShaderProgram p;
        // A failure is stored too, as program 0, so a key the driver refuses is not compiled and
        // traced again on every draw.
        if (!Build(key, &p)) p.program = 0;
        it = programs.emplace(key, p).first;
    }
    return it->second.program ? &it->second : nullptr;
}

}  // namespace vtn::gfx::detail
