// What each fragment state costs the renderer a pixel: a frame of large textured quads blended
// into a 1024 x 1024 target as the picture kinds draw them (texture times vertex colour, alpha
// test as a discard, a constant blend factor), then the same frame with one state changed at a
// time. Raw OpenGL in the program's context, so the figures are the renderer's alone. Some
// variants change the picture; they are here to show where the time goes, not as candidates.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/gfx/GlContext.h"

namespace gfx = vtn::gfx;

namespace {

// Times one frame of the same geometry under several render states and compares the medians. main
// uploads a texture and 40 quads once, builds one program per Variant from generated shader text,
// then calls Frame for each variant in turn, round after round. The variants share one
// framebuffer, texture and vertex array, so Frame sets afresh the state that a variant can change
// before it starts the clocks. The results are divided by the pixel area that the quads cover
// inside the target.
constexpr int kTarget = 1024, kTexture = 128, kDraws = 8, kQuadsPerDraw = 5;

// 24 bytes with no padding: position at 0, colour at 12, texture coordinates at 16. The attribute
// pointers in main repeat these offsets as plain numbers, so a change of fields here must be made
// there too.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The defaults describe the baseline frame. The table in main fills these fields by position, so
// adding or reordering one shifts the meaning of its rows; a new field belongs at the end.
struct Variant {
    const char* name;
    bool texture = true;
    bool linear = true;
    bool discard = true;
    bool noperspective = false;
    bool blend = true;
    bool depthAttached = true;
    bool depthTest = false;
    bool colourUniform = false;
};

// Positions are in target pixels: dividing by 512 and subtracting 1 maps 0..1024 to -1..1, so x =
// 256 lands at -0.5. The 512 is half of kTarget and must follow it. As w is 1 for each vertex,
// noperspective leaves the interpolated values the same and changes only the work done for them.
std::string VertexSource(const Variant& v) {
    const std::string q = v.noperspective ? "noperspective " : "";
    return "#version 330 core\n"
           "layout(location = 0) in vec3 a_position;\n"
           "layout(location = 1) in vec4 a_colour;\n"
           "layout(location = 2) in vec2 a_texcoord;\n" +
           q + "out vec4 v_colour;\n" + q +
           "out vec2 v_texcoord;\n"
           "void main() {\n"
           "    v_colour = a_colour;\n"
           "    v_texcoord = a_texcoord;\n"
           "    gl_Position = vec4(a_position.xy / 512.0 - 1.0, a_position.z, 1.0);\n"
           "}\n";
}

std::string FragmentSource(const Variant& v) {
    // The qualifier must be the one VertexSource uses, so that the varyings of the two stages
    // agree.
    const std::string q = v.noperspective ? "noperspective " : "";
    std::string s = "#version 330 core\n" + q + "in vec4 v_colour;\n" + q +
                    "in vec2 v_texcoord;\n"
                    "uniform sampler2D u_sampler;\n"
                    "uniform vec4 u_colour;\n"
                    "uniform float u_alphaRef;\n"
                    "out vec4 o_colour;\n"
                    "void main() {\n";
    // The untextured form uses opaque white, so the colour passes through unchanged and alpha is
    // 1.
    s += v.texture ? "    vec4 tex = texture(u_sampler, v_texcoord);\n"
                   : "    vec4 tex = vec4(1.0);\n";
    // Alpha comes from the texture alone; the alpha of the vertex or uniform colour is ignored.
    s += v.colourUniform ? "    vec4 c = vec4((tex * u_colour).rgb, tex.a);\n"
                         : "    vec4 c = vec4((tex * v_colour).rgb, tex.a);\n";
    // Alpha is rounded to a 0..255 level and the pixel is dropped when it equals the reference,
    // which Frame sets to 0. An alpha of 0.001 gives floor(0.755) = 0 and is discarded, while
    // 1/255 gives 1 and is kept. Untextured variants have level 255, so they pay for the test but
    // lose no pixels.
    if (v.discard) s += "    if (!(floor(c.a * 255.0 + 0.5) != u_alphaRef)) discard;\n";
    s += "    o_colour = c;\n}\n";
    return s;
}

GLuint Compile(GLenum type, const std::string& source) {
    const GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

// A round figure on a transparent ground, as the shipped shape pictures are.
std::vector<uint32_t> Picture() {
    std::vector<uint32_t> t(size_t(kTexture) * kTexture);
    for (int y = 0; y < kTexture; ++y) {
        for (int x = 0; x < kTexture; ++x) {
            // 63.5 is the midpoint of texels 0 to 127. The radius of 62 leaves a clear border: in
            // row 63, x = 1 is outside at 62.5 and x = 2 is inside at about 61.5.
            const float dx = float(x) - 63.5f, dy = float(y) - 63.5f;
            const bool inside = std::sqrt(dx * dx + dy * dy) < 62.0f;
            // Red grows with x and green with y; doubling 127 gives 254, so neither spills into
            // the next channel. Texel (64, 32) becomes 0xFF8040C0. Outside the circle the alpha is
            // 0, which is what the discard looks for.
            t[size_t(y) * kTexture + size_t(x)] =
                inside ? 0xFF000000u | uint32_t((x * 2) << 16 | (y * 2) << 8 | 0xC0) : 0u;
        }
    }
    return t;
}

// The fixed seed gives the same quads on each run, provided the order of the random draws is kept.
// Origins from -200 to 900 with sides of 300 to 900 let quads hang over the target's edges. The
// corners go in as (0,0), (1,0), (0,1), (1,1), an order that both the indices and the pixel count
// in main depend on.
std::vector<Vertex> Quads() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> side(300, 900), at(-200, 900);
    std::vector<Vertex> v;
    for (int q = 0; q < kDraws * kQuadsPerDraw; ++q) {
        const float s = side(rng), x = at(rng), y = at(rng);
        const uint32_t c = 0xFF000000u | (rng() & 0xFFFFFF);
        v.push_back({x, y, 0.5f, c, 0, 0});
        v.push_back({x + s, y, 0.5f, c, 1, 0});
        v.push_back({x, y + s, 0.5f, c, 0, 1});
        v.push_back({x + s, y + s, 0.5f, c, 1, 1});
    }
    return v;
}

// The process clock adds up the time of all threads, so with a renderer that works on several
// threads the result can exceed the wall time.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

GLuint Program(const Variant& var) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, VertexSource(var)));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, FragmentSource(var)));
    glLinkProgram(program);
    return program;
}

struct Times {
    double wallMs, cpuMs;
};

// One frame of the variant: wall and CPU (all the process's threads) milliseconds.
Times Frame(const Variant& var, GLuint program, GLuint tex, GLuint fbo, GLuint depth) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // The framebuffer is shared between variants, so the depth buffer is attached or, with 0,
    // detached on each call.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              var.depthAttached ? depth : 0);
    glViewport(0, 0, kTarget, kTarget);
    glUseProgram(program);
    // A uniform that the variant's shader doesn't use has location -1, which glUniform calls
    // ignore, so these lines serve all the variants.
    glUniform1i(glGetUniformLocation(program, "u_sampler"), 0);
    glUniform1f(glGetUniformLocation(program, "u_alphaRef"), 0.0f);
    glUniform4f(glGetUniformLocation(program, "u_colour"), 0.9f, 0.5f, 0.7f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, var.texture ? tex : 0);
    // The filter is stored in the texture object and would otherwise carry over from the previous
    // variant. Neither value uses mipmaps, which suits a texture uploaded with a single level.
    const GLint filter = var.linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (var.depthTest) {
        glEnable(GL_DEPTH_TEST);
        // GL_ALWAYS with depth writes off lets every fragment through, so the picture stays that
        // of the baseline.
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    if (var.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR);
    } else {
        glDisable(GL_BLEND);
    }
    // Drains the work still queued, so that it isn't charged to this frame. The glFinish after the
    // draws is needed just as much: without it the clocks could stop before the pixels were
    // rendered.
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuMs();
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | (var.depthAttached ? GL_DEPTH_BUFFER_BIT : 0));
    for (int d = 0; d < kDraws; ++d) {
        // The blend constant rises from 120/255 for the first draw to 211/255 for the eighth,
        // about 0.47 to 0.83. Each result is source times b plus target times 1 - b.
        const float b = float(120 + d * 13) / 255.0f;
        glBlendColor(b, b, b, b);
        // The offset is in bytes: six 2-byte indices make 12 bytes a quad, so draw 3 starts at 3 *
        // 5 * 12 = 180, the first index of quad 15.
        glDrawElements(GL_TRIANGLES, 6 * kQuadsPerDraw, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(uintptr_t(d) * kQuadsPerDraw * 12));
    }
    glFinish();
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    glDisable(GL_DEPTH_TEST);
    return {wall, CpuMs() - cpu};
}

// Takes a copy because it sorts. The vector must not be empty; for an even count it returns the
// upper of the two middle values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

// bench_gfx_pixel_states [rounds]
int main(int argc, char** argv) {
    // At least three rounds are run; text that isn't a number reads as 0 and so also becomes 3.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 25;
    gfx::ApplyRendererThreadsDefault();
    if (!gfx::detail::GlContext::Get()) {
        std::printf("no OpenGL context\n");
        return 0;
    }
    gfx::detail::ContextScope scope(true);
    const auto texels = Picture();
    const auto quads = Quads();
    std::vector<uint16_t> indices;
    for (int q = 0; q < kDraws * kQuadsPerDraw; ++q)
        for (int k : {0, 1, 2, 2, 1, 3}) indices.push_back(uint16_t(q * 4 + k));
    GLuint vao, vbo, ibo, tex, target, fbo, depth;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glGenTextures(1, &tex);
    glGenTextures(1, &target);
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &depth);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTarget, kTarget, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kTarget, kTarget);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexture, kTexture, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 texels.data());
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(Vertex)), quads.data(),
                 GL_STATIC_DRAW);
    // The index buffer binding is recorded in the bound vertex array, so vao has to be bound
    // first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    // GL_BGRA reads the bytes of a little-endian 0xAARRGGBB value in the right order, and OpenGL
    // accepts it only with normalisation on.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(16));
    glDisable(GL_DITHER);
    glDisable(GL_CULL_FACE);

    // Adds up each quad's area after clipping to the target, so a quad from x = -100 to 300 counts
    // 300 columns. Overlapped pixels count once per quad, and pixels dropped by the discard count
    // as well.
    double pixels = 0;
    for (size_t q = 0; q < quads.size(); q += 4) {
        const float x0 = std::max(0.0f, quads[q].x), x1 = std::min(1024.0f, quads[q + 1].x);
        const float y0 = std::max(0.0f, quads[q].y), y1 = std::min(1024.0f, quads[q + 2].y);
        if (x1 > x0 && y1 > y0) pixels += double(x1 - x0) * double(y1 - y0);
    }
    // Rows are filled by position up to the field that differs; an indented name is a change to
    // the unindented row above it.
    const Variant variants[] = {
        {"picture pass as drawn (texture x colour, discard, constant blend)"},
        {"  without the discard", true, true, false},
        {"  varyings without perspective", true, true, true, true},
        {"  colour from a uniform, not a varying", true, true, true, false, true, true, false,
         true},
        {"  nearest texel instead of linear", true, false},
        {"  no blend", true, true, true, false, false},
        {"  no depth buffer attached", true, true, true, false, true, false},
        {"  depth test on (always, no write)", true, true, true, false, true, true, true},
        {"untextured (ring fans): colour, discard, constant blend", false},
        {"  without the discard", false, true, false},
    };
    const size_t n = std::size(variants);
    std::vector<GLuint> programs;
    for (const auto& v : variants) programs.push_back(Program(v));
    // Rounds of one frame of each variant in turn, so a change in the machine's load falls on
    // all of them alike.
    std::vector<std::vector<double>> wall(n), cpu(n);
    // The extra round makes up for the first, whose times are dropped, so each median rests on
    // exactly rounds samples.
    for (int r = 0; r < rounds + 1; ++r) {
        for (size_t i = 0; i < n; ++i) {
            const Times t = Frame(variants[i], programs[i], tex, fbo, depth);
            if (r == 0) continue;  // compiles the renderer's variants
            wall[i].push_back(t.wallMs);
            cpu[i].push_back(t.cpuMs);
        }
    }
    std::printf(
        "%d quads in %d draws, %.1f million pixels a frame, %d x %d target; medians of "
        "%d rounds\n",
        kDraws * kQuadsPerDraw, kDraws, pixels / 1e6, kTarget, kTarget, rounds);
    std::printf("%-70s %8s %8s %9s\n", "state", "wall ms", "CPU ms", "CPU ns/px");
    for (size_t i = 0; i < n; ++i) {
        // Milliseconds times 1e6 are nanoseconds: 10 ms over 5 million pixels prints as 2 ns a
        // pixel.
        const double c = Median(cpu[i]);
        std::printf("%-70s %8.2f %8.2f %9.3f\n", variants[i].name, Median(wall[i]), c,
                    c * 1e6 / pixels);
        glDeleteProgram(programs[i]);
    }
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    glDeleteTextures(1, &target);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    scope.Get()->EndPass();
    return 0;
}
