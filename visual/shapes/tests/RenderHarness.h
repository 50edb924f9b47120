#pragma once
// Renders shapes headless into a small render target and reads the pixels back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/tests/GfxTestUtil.h"
#include "visual/d3d/RenderTarget.h"
#include "visual/shapes/Shape.h"

namespace vtn::visual::test {

class RenderHarness {
public:
    explicit RenderHarness(uint32_t size) {
        m_device = gfx::test::MakeDevice(size, size);
        if (!m_device) return;
        m_target.Create(m_device.get(), size, size, 1, gfx::kUsageRenderTarget,
                        gfx::Format::A8R8G8B8, gfx::Pool::Default);
        m_depth.Create(m_device.get(), size, size, gfx::Format::D16);
    }
    bool Ok() const { return m_device && m_target && m_depth; }
    gfx::Device* Device() const { return m_device.get(); }

    // One frame of the shape into the target; the pixels as 0xAARRGGBB, rows top first.
    std::vector<uint32_t> Render(CShape& shape) {
        {
            RenderTargetScope scope(*m_device, m_target, &m_depth);
            EXPECT_TRUE(scope.Ok());
            m_device->Clear(0, nullptr, gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
            EXPECT_TRUE(shape.Render()) << shape.KindName();
        }
        std::shared_ptr<gfx::Surface> surface;
        m_target.Get()->GetSurfaceLevel(0, &surface);
        auto pixels = gfx::test::ReadPixels(*m_device, surface);
        m_device->Present();
        return pixels;
    }

private:
    std::shared_ptr<gfx::Device> m_device;
    YDXTexture m_target;
    YDXDepthSurface m_depth;
};

inline int Channel(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

// Cosine between the summed colour of the lit pixels and a colour: 1 when they have the same hue.
inline double ColourAgreement(const std::vector<uint32_t>& pixels, int r, int g, int b,
                              int* lit = nullptr) {
    double sr = 0, sg = 0, sb = 0;
    int count = 0;
    for (uint32_t p : pixels) {
        const int pr = Channel(p, 16), pg = Channel(p, 8), pb = Channel(p, 0);
        if (pr + pg + pb < 24) continue;
        sr += pr, sg += pg, sb += pb;
        ++count;
    }
    if (lit) *lit = count;
    const double dot = sr * r + sg * g + sb * b;
    const double n1 = std::sqrt(sr * sr + sg * sg + sb * sb),
                 n2 = std::sqrt(double(r * r + g * g + b * b));
    return n1 == 0 || n2 == 0 ? 0.0 : dot / (n1 * n2);
}

// How far a frame may stray from its kept picture: a pixel differs when a channel moves by more
// than `channel`; at most `share` of the pixels may differ.
struct GoldenTolerance {
    int channel;
    double share;
};

// Compares a frame with a kept picture (binary PPM); VTN_UPDATE_GOLDEN=1 rewrites the picture.
inline ::testing::AssertionResult MatchesGolden(const std::vector<uint32_t>& pixels, int width,
                                                int height, const std::string& path,
                                                GoldenTolerance tolerance) {
    if (const char* update = std::getenv("VTN_UPDATE_GOLDEN");
        update && std::string(update) == "1") {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (uint32_t p : pixels) {
            const char rgb[3] = {char(Channel(p, 16)), char(Channel(p, 8)), char(Channel(p, 0))};
            out.write(rgb, 3);
        }
        return out ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "cannot write " << path;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return ::testing::AssertionFailure() << "no golden picture " << path;
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    in >> magic >> w >> h >> maxValue;
    in.get();
    if (magic != "P6" || w != width || h != height || pixels.size() != static_cast<size_t>(w) * h)
        return ::testing::AssertionFailure() << "bad " << path;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (!in) return ::testing::AssertionFailure() << "short " << path;
    int differing = 0, worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int d = std::max({std::abs(Channel(pixels[i], 16) - rgb[i * 3]),
                                std::abs(Channel(pixels[i], 8) - rgb[i * 3 + 1]),
                                std::abs(Channel(pixels[i], 0) - rgb[i * 3 + 2])});
        worst = std::max(worst, d);
        if (d > tolerance.channel) ++differing;
    }
    if (differing > static_cast<int>(pixels.size() * tolerance.share)) {
        return ::testing::AssertionFailure() << differing << " pixels differ from " << path
                                             << " (largest channel step " << worst << ")";
    }
    return ::testing::AssertionSuccess();
}

// A few edge pixels may round differently; a change of look moves many.
inline ::testing::AssertionResult MatchesGolden(const std::vector<uint32_t>& pixels, int size,
                                                const std::string& path) {
    return MatchesGolden(pixels, size, size, path, GoldenTolerance{24, 0.01});
}

}  // namespace vtn::visual::test
