// A filled ring cut into fewer, fatter triangles covers exactly the pixels its fan of wedges
// covers, each once: every triangle adds one step of red, and the two pictures must match
// bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gfx/Math.h"
#include "platform/gfx/tests/GfxTestUtil.h"
#include "visual/shapes/RingFan.h"
#include "visual/shapes/ShapeVertices.h"

using namespace vtn::visual;
namespace gfx = vtn::gfx;

namespace {

constexpr uint32_t kRingTarget = 256;
constexpr int kRimPoints = 360;
constexpr uint32_t kOneStep = 0xFF010000u;  // one step of red

struct RingCase {
    std::string name;
    float cx, cy;
    float stretchY;  // the window's aspect squeeze, as the shapes apply it
    double (*radius)(int point, std::mt19937& random);
    // The most wedges, triangles at the centre, the cutting may leave of the 360: a circle's
    // rim turns too little at each point to be cut safely, other rings lose nearly all.
    int mostWedges;
};

std::vector<ElementVertex> RingVertices(const RingCase& ring) {
    std::mt19937 random(7);
    std::vector<ElementVertex> v;
    v.push_back({ring.cx, ring.cy, 0, kOneStep, 0, 0});
    for (int i = 0; i < kRimPoints; ++i) {
        const double a = i * 3.14 / 180.0, r = ring.radius(i, random);
        v.push_back({static_cast<float>(ring.cx + r * std::cos(a)),
                     static_cast<float>(ring.cy + r * ring.stretchY * std::sin(a)), 0, kOneStep, 1,
                     0});
    }
    return v;
}

class RingFan : public ::testing::TestWithParam<RingCase> {
protected:
    void SetUp() override {
        device = gfx::test::MakeDevice(kRingTarget, kRingTarget);
        if (!device) GTEST_SKIP() << "no OpenGL device";
    }

    // The pixels after drawing `indices` of `vertices` as `type`, each triangle adding one step.
    std::vector<uint32_t> Draw(const std::vector<ElementVertex>& vertices,
                               const std::vector<uint16_t>& indices, gfx::PrimitiveType type,
                               uint32_t primitives) {
        gfx::Device& d = *device;
        auto vb = gfx::test::MakeVB(d, vertices, kFvfElement);
        std::shared_ptr<gfx::IndexBuffer> ib;
        d.CreateIndexBuffer(static_cast<uint32_t>(indices.size() * 2), 0, gfx::Format::Index16,
                            gfx::Pool::Managed, &ib);
        void* p = nullptr;
        ib->Lock(0, 0, &p, 0);
        std::memcpy(p, indices.data(), indices.size() * 2);
        ib->Unlock();
        d.Clear(0, nullptr, gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
        d.BeginScene();
        d.SetTransform(gfx::TransformType::World,
                       gfx::MatrixScaling(kRingTarget / 2.0f, kRingTarget / 2.0f, 1.0f));
        d.SetTransform(gfx::TransformType::View, gfx::MatrixIdentity());
        d.SetTransform(gfx::TransformType::Projection,
                       gfx::MatrixOrthoLH(kRingTarget, kRingTarget, 0.0f, 100.0f));
        d.SetRenderState(gfx::RenderState::CullMode, gfx::Cull::None);
        d.SetRenderState(gfx::RenderState::ZEnable, 0u);
        d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1u);
        d.SetRenderState(gfx::RenderState::SrcBlend, gfx::Blend::One);
        d.SetRenderState(gfx::RenderState::DestBlend, gfx::Blend::One);
        d.SetTextureStageState(0, gfx::TextureStageState::ColorOp, gfx::TextureOp::SelectArg1);
        d.SetTextureStageState(0, gfx::TextureStageState::ColorArg1, gfx::kTaDiffuse);
        d.SetTexture(0, nullptr);
        d.SetFVF(kFvfElement);
        d.SetStreamSource(0, vb, 0, sizeof(ElementVertex));
        d.SetIndices(ib);
        EXPECT_EQ(d.DrawIndexedPrimitive(type, 0, 0, static_cast<uint32_t>(vertices.size()), 0,
                                         primitives),
                  gfx::kOk);
        d.EndScene();
        return gfx::test::ReadBack(d);
    }

    std::shared_ptr<gfx::Device> device;
};

TEST_P(RingFan, CutTrianglesCoverTheWedgesPixelsOnce) {
    const RingCase& ring = GetParam();
    const std::vector<ElementVertex> fan = RingVertices(ring);

    // The wedges as the band strip draws them: rim, centre, rim, centre, ... closed again.
    std::vector<ElementVertex> strip;
    for (int i = 0; i <= kRimPoints; ++i) {
        strip.push_back(fan[static_cast<size_t>(1 + i % kRimPoints)]);
        strip.push_back(fan[0]);
    }
    std::vector<uint16_t> stripIndices(strip.size());
    for (size_t i = 0; i < strip.size(); ++i) stripIndices[i] = static_cast<uint16_t>(i);
    const auto wedges = Draw(strip, stripIndices, gfx::PrimitiveType::TriangleStrip,
                             static_cast<uint32_t>(strip.size() - 2));

    RingFanInput input;
    input.x = &fan[1].x;
    input.y = &fan[1].y;
    input.stride = sizeof(ElementVertex) / sizeof(float);
    input.count = kRimPoints;
    input.cx = ring.cx;
    input.cy = ring.cy;
    input.pixelsX = input.pixelsY = kRingTarget / 2.0f;
    std::vector<uint16_t> cut(3 * kRimPoints);
    const int count = TriangulateRingFan(input, 0, cut.data());
    ASSERT_GT(count, 0);
    ASSERT_LE(count, 3 * kRimPoints);
    ASSERT_EQ(count % 3, 0);
    cut.resize(static_cast<size_t>(count));
    int centreTriangles = 0;
    for (size_t t = 0; t < cut.size(); t += 3)
        centreTriangles += cut[t] == 0 || cut[t + 1] == 0 || cut[t + 2] == 0;
    EXPECT_LE(centreTriangles, ring.mostWedges);
    const auto pieces =
        Draw(fan, cut, gfx::PrimitiveType::TriangleList, static_cast<uint32_t>(count / 3));

    int lit = 0, differing = 0;
    for (size_t i = 0; i < wedges.size(); ++i) {
        lit += wedges[i] != 0xFF000000u;
        differing += wedges[i] != pieces[i];
    }
    EXPECT_GT(lit, 0);
    EXPECT_EQ(differing, 0) << "of " << lit << " lit pixels";
}

double Circle(int, std::mt19937&) {
    return 0.5;
}
// Every point a little in or out: the rim is all spikes and notches.
double Jagged(int, std::mt19937& random) {
    return 0.35 + std::uniform_real_distribution<double>(0.0, 0.25)(random);
}
// A voice of a few harmonics: long bulges and dents.
double Harmonics(int i, std::mt19937&) {
    const double a = i * 3.14 / 180.0;
    return 0.45 + 0.2 * std::sin(3 * a) + 0.08 * std::sin(11 * a) + 0.03 * std::sin(37 * a);
}
// Far larger than the picture, its centre outside it.
double Huge(int i, std::mt19937& random) {
    return 2.5 + 0.3 * std::sin(i * 0.1) + std::uniform_real_distribution<double>(0, 0.02)(random);
}
// A few pixels across: most of its wedges are thinner than the snapping grid.
double Tiny(int i, std::mt19937&) {
    return 0.02 + 0.005 * std::sin(i * 0.3);
}
// A wave that falls to silence now and then: some rim points sit on the centre.
double Gapped(int i, std::mt19937&) {
    const double r = std::sin(i * 3.14 / 30.0);
    return r > 0 ? 0.6 * r : 0.0;
}

const RingCase kCases[] = {
    {"Circle", 0.0f, 0.0f, 1.0f, Circle, kRimPoints},
    {"Jagged", 0.1f, -0.05f, 1.0f, Jagged, 10},
    {"Harmonics", -0.1f, 0.2f, 1.0f, Harmonics, 15},
    {"Squeezed", 0.0f, 0.1f, 0.6f, Harmonics, 15},
    {"Huge", 1.3f, -0.4f, 1.0f, Huge, 15},
    {"Tiny", 0.013f, -0.021f, 1.0f, Tiny, 120},
    {"Gapped", 0.0f, 0.0f, 1.0f, Gapped, 250},
    {"AtTheEdge", 0.9f, 0.85f, 1.0f, Jagged, 10},
};

INSTANTIATE_TEST_SUITE_P(Rings, RingFan, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
