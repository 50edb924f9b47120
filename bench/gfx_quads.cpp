// A frame of 2,000 blended textured quads at 1024 x 768, drawn through the graphics device and
// with raw OpenGL calls in the same run; prints both and the device's extra cost.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/GlContext.h"

using namespace vtn::gfx;

namespace {

// Draws identical geometry by two routes and compares their frame times. MakeQuads, MakeIndices
// and MakeTexels feed both BM_RawGl and BM_Device, each of which does its setup outside the timed
// loop and then, per iteration, rewrites the vertices, sets state, draws and waits for the
// renderer. RatioReporter picks the times out of the library's results into two globals, from
// which main prints the ratio. That ratio means something only while both loops ask for the same
// picture, so a change of blending, texture or size in one belongs in the other.
constexpr uint32_t kWidth = 1024, kHeight = 768, kQuads = 2000, kSide = 48;

// 28 bytes without padding: position and rhw at 0, colour at 16, texture coordinates at 20. The
// raw path's attribute offsets and the vertex format given to the device both have to match this.
struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// The same quads for both paths: positions and colours from a fixed seed.
std::vector<Vertex> MakeQuads() {
    std::mt19937 rng(7);
    // The ranges stop one side short of the edges, at 976 and 720, so each quad lies wholly within
    // the frame and none is clipped.
    std::uniform_real_distribution<float> px(0, kWidth - kSide), py(0, kHeight - kSide);
    std::vector<Vertex> v;
    v.reserve(kQuads * 4);
    for (uint32_t i = 0; i < kQuads; ++i) {
        const float x = px(rng), y = py(rng), s = float(kSide);
        // The alpha byte is fixed at 0x80, about one half, and only the other three bytes are
        // random.
        const uint32_t c = 0x80000000u | (rng() & 0xFFFFFF);
        v.push_back({x, y, 0, 1, c, 0, 0});
        v.push_back({x + s, y, 0, 1, c, 1, 0});
        v.push_back({x, y + s, 0, 1, c, 0, 1});
        v.push_back({x + s, y + s, 0, 1, c, 1, 1});
    }
    return v;
}

// Each quad becomes triangles 0,1,2 and 2,1,3 over its four vertices. The highest index is 1999 *
// 4 + 3 = 7999; 16-bit indices would run out above 16384 quads.
std::vector<uint16_t> MakeIndices() {
    std::vector<uint16_t> idx;
    for (uint32_t q = 0; q < kQuads; ++q)
        for (uint16_t k : {0, 1, 2, 2, 1, 3}) idx.push_back(uint16_t(q * 4 + k));
    return idx;
}

// Row plus column decides the texel, which gives diagonal bands eight texels wide. Texel 70 is row
// 1, column 6: the sum 7 lacks bit 8, so it is grey. Texel 71 sums to 8 and is white.
std::vector<uint32_t> MakeTexels() {
    std::vector<uint32_t> t(64 * 64);
    for (uint32_t i = 0; i < t.size(); ++i)
        t[i] = ((i / 64 + i % 64) & 8) ? 0xFFFFFFFF : 0x80808080;
    return t;
}

// Mean milliseconds per frame of each path. Zero stands for no result, and main then leaves the
// ratio out.
double g_deviceMs = 0, g_rawMs = 0;

// Makes each device iteration last until its drawing is complete, as the glFinish in the raw loop
// does. glFinish acts on the current context, hence the scope around it.
void Finish() {
    detail::ContextScope scope;
    glFinish();
}

void BM_Device(benchmark::State& state) {
    auto d3d = Direct3D::Create();
    if (!d3d) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    PresentParameters pp;
    pp.backBufferWidth = kWidth;
    pp.backBufferHeight = kHeight;
    std::shared_ptr<Device> device;
    d3d->CreateDevice(0, DeviceType::Hal, kCreateHardwareVertexProcessing, &pp, &device);
    const auto quads = MakeQuads();
    const auto indices = MakeIndices();
    const auto texels = MakeTexels();
    std::shared_ptr<Texture> tex;
    device->CreateTexture(64, 64, 1, 0, Format::A8R8G8B8, Pool::Managed, &tex);
    LockedRect lr;
    tex->LockRect(0, &lr, nullptr, 0);
    std::memcpy(lr.bits, texels.data(), texels.size() * 4);
    tex->UnlockRect(0);
    std::shared_ptr<VertexBuffer> vb;
    std::shared_ptr<IndexBuffer> ib;
    device->CreateVertexBuffer(uint32_t(quads.size() * sizeof(Vertex)),
                               kUsageDynamic | kUsageWriteOnly, 0x144, Pool::Default, &vb);
    device->CreateIndexBuffer(uint32_t(indices.size() * 2), 0, Format::Index16, Pool::Managed, &ib);
    void* p = nullptr;
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), indices.size() * 2);
    ib->Unlock();
    for (auto _ : state) {
        // The geometry is rewritten every frame, as the shapes do.
        vb->Lock(0, 0, &p, kLockDiscard);
        std::memcpy(p, quads.data(), quads.size() * sizeof(Vertex));
        vb->Unlock();
        device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(RenderState::CullMode, Cull::None);
        device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
        // Source times its alpha, added to the target. This is the counterpart of
        // glBlendFunc(GL_SRC_ALPHA, GL_ONE) in the raw loop.
        device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        device->SetRenderState(RenderState::DestBlend, Blend::One);
        // Texture times vertex colour, for colour and alpha alike, which is the product that
        // kRawFragment computes.
        device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
        device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
        device->SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
        device->SetTexture(0, tex);
        device->SetFVF(0x144);
        device->SetStreamSource(0, vb, 0, sizeof(Vertex));
        device->SetIndices(ib);
        // The last argument counts triangles, not indices: 4000 triangles use the 12000 indices,
        // over 8000 vertices.
        device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, kQuads * 4, 0, kQuads * 2);
        device->EndScene();
        // Presenting is part of the timed device frame; the raw loop ends at glFinish without a
        // matching step.
        device->Present();
        Finish();
    }
    g_deviceMs = 0;
}

// Turns pixel positions into clip space after a shift of half a pixel, so x = 0 becomes 0.5 / 1024
// * 2 - 1, about -0.999. Depth and rhw are not used: z is set to 0 and w to 1.
const char* kRawVertex = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_texcoord;
uniform vec2 u_size;
out vec4 v_colour;
out vec2 v_texcoord;
void main() {
    v_colour = a_colour;
    v_texcoord = a_texcoord;
    gl_Position = vec4((a_position.xy + 0.5) / u_size * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kRawFragment = R"(#version 330 core
in vec4 v_colour;
in vec2 v_texcoord;
uniform sampler2D u_sampler;
out vec4 o_colour;
void main() { o_colour = texture(u_sampler, v_texcoord) * v_colour; }
)";

GLuint Compile(GLenum type, const char* src) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

void BM_RawGl(benchmark::State& state) {
    if (!detail::GlContext::Get()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const auto quads = MakeQuads();
    const auto indices = MakeIndices();
    const auto texels = MakeTexels();
    // Held until the function returns, so the raw calls in the loop need no scope of their own.
    detail::ContextScope scope(true);
    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kRawVertex));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kRawFragment));
    glLinkProgram(program);
    GLuint vao, vbo, ibo, tex, target, fbo;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glGenTextures(1, &tex);
    glGenTextures(1, &target);
    glGenFramebuffers(1, &fbo);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave the
    // texture incomplete, so a plain filter has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glBindVertexArray(vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(),
                 GL_STATIC_DRAW);
    // State that could be set once is set again in each iteration, because the device loop also
    // repeats its state calls per frame.
    for (auto _ : state) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // Respecifying the whole buffer lets the driver supply new storage instead of waiting for
        // the old to fall idle, much as the discard lock does on the device path.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(Vertex)), quads.data(),
                     GL_STREAM_DRAW);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "u_size"), float(kWidth), float(kHeight));
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnableVertexAttribArray(0);
        // The pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment, so vbo
        // must already be bound.
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<void*>(16));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(20));
        glBindTexture(GL_TEXTURE_2D, tex);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    glDeleteTextures(1, &target);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    scope.Get()->EndPass();
}

// Keeps the mean time of each run so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            const double ms = r.GetAdjustedRealTime();
            // Matches on the start of the name, since the library appends settings such as the
            // minimum time to it.
            if (r.benchmark_name().find("BM_Device") == 0) g_deviceMs = ms;
            if (r.benchmark_name().find("BM_RawGl") == 0) g_rawMs = ms;
        }
    }
};

}  // namespace

// Both benchmarks use the same unit, which the reporter relies on when it stores the times as
// milliseconds.
BENCHMARK(BM_RawGl)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Device)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // If a filter on the command line leaves one benchmark out, its time stays 0 and no ratio is
    // printed, which also avoids a division by zero. Times of 5.5 ms and 5.0 ms print 1.100.
    if (g_rawMs > 0 && g_deviceMs > 0)
        std::printf("device / raw GL: %.3f (goal: at most 1.10)\n", g_deviceMs / g_rawMs);
    return 0;
}
