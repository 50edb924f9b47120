/*
 * Gives the tests a device, filled vertex buffers and textures, and a way to get drawn pixels back
 * as plain vectors. A test makes a device, draws with a vertex struct whose layout matches the
 * format code it passes, then reads the back buffer through a system memory copy. The helpers keep
 * no state of their own. Pixels are handled as 32-bit values throughout.
 */
#pragma once
// A small device on a surfaceless context and helpers to draw and read pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/Direct3D.h"

namespace vtn::gfx::test {

struct RhwColourVertex {  // 0x144
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
struct RhwTexVertex {  // 0x104
    float x, y, z, rhw;
    float u, v;
};
struct ColourVertex {  // 0x42
    float x, y, z;
    uint32_t colour;
};
struct ElementVertex {  // 0x142
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// A null pointer is the one sign of failure, since the result of CreateDevice is not passed on.
// Test it before use.
inline std::shared_ptr<Device> MakeDevice(uint32_t w, uint32_t h, bool depth = false,
                                          PresentWindow* window = nullptr) {
    auto d3d = Direct3D::Create();
    if (!d3d) return nullptr;
    PresentParameters pp;
    pp.backBufferWidth = w;
    pp.backBufferHeight = h;
    pp.window = window;
    pp.enableAutoDepthStencil = depth;
    std::shared_ptr<Device> device;
    d3d->CreateDevice(0, DeviceType::Hal, kCreateHardwareVertexProcessing | kCreateMultithreaded,
                      &pp, &device);
    return device;
}

// The stride comes from V and the format from fvf, and nothing ties the two together, so the
// caller must pass the code noted beside the struct. Six RhwColourVertex of 28 bytes make a buffer
// of 168 bytes.
template <class V>
std::shared_ptr<VertexBuffer> MakeVB(Device& d, const std::vector<V>& v, uint32_t fvf) {
    std::shared_ptr<VertexBuffer> vb;
    d.CreateVertexBuffer(uint32_t(v.size() * sizeof(V)), 0, fvf, Pool::Managed, &vb);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, v.data(), v.size() * sizeof(V));
    vb->Unlock();
    return vb;
}

// Pixels of a render target surface, 0xAARRGGBB, rows top first.
inline std::vector<uint32_t> ReadPixels(Device& d, const std::shared_ptr<Surface>& rt) {
    const auto desc = rt->GetDesc();
    std::shared_ptr<Surface> copy;
    // The copy takes the size and format of the target, as GetRenderTargetData converts and scales
    // nothing.
    d.CreateOffscreenPlainSurface(desc.width, desc.height, desc.format, Pool::SystemMem, &copy);
    EXPECT_EQ(d.GetRenderTargetData(rt, copy), kOk);
    LockedRect lr;
    copy->LockRect(&lr, nullptr, kLockReadOnly);
    std::vector<uint32_t> px(size_t(desc.width) * desc.height);
    // Rows are copied singly because the pitch may exceed width * 4. The result has no padding: in
    // a 4 pixel wide target, index 5 is x 1, y 1.
    for (uint32_t y = 0; y < desc.height; ++y)
        std::memcpy(&px[y * desc.width], static_cast<uint8_t*>(lr.bits) + y * lr.pitch,
                    desc.width * 4);
    copy->UnlockRect();
    return px;
}

inline std::vector<uint32_t> ReadBack(Device& d) {
    std::shared_ptr<Surface> bb;
    d.GetBackBuffer(&bb);
    return ReadPixels(d, bb);
}

// A rectangle of two triangles in screen pixels, with Direct3D's -0.5 shift, as a list.
inline std::vector<RhwColourVertex> ScreenQuad(float l, float t, float r, float b, uint32_t c,
                                               float z = 0.0f) {
    // Direct3D 9 puts pixel centres on whole coordinates. Edges 0 and 4 become -0.5 and 3.5, which
    // cover exactly the centres 0 to 3.
    l -= 0.5f, t -= 0.5f, r -= 0.5f, b -= 0.5f;
    return {{l, t, z, 1, c, 0, 0}, {r, t, z, 1, c, 1, 0}, {l, b, z, 1, c, 0, 1},
            {l, b, z, 1, c, 0, 1}, {r, t, z, 1, c, 1, 0}, {r, b, z, 1, c, 1, 1}};
}

// Makes a single level. argb needs at least w * h entries, top row first, and f must be a format
// of four bytes per texel.
inline std::shared_ptr<Texture> MakeTexture(Device& d, uint32_t w, uint32_t h,
                                            const std::vector<uint32_t>& argb,
                                            Format f = Format::A8R8G8B8) {
    std::shared_ptr<Texture> t;
    d.CreateTexture(w, h, 1, 0, f, Pool::Managed, &t);
    LockedRect lr;
    t->LockRect(0, &lr, nullptr, 0);
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, &argb[y * w], w * 4);
    t->UnlockRect(0);
    return t;
}

// Channel-wise comparison with a small tolerance for rounding in blending.
inline ::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tol = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        // Signed values let the difference fall below zero before abs. With tol 2, 0x10 against
        // 0x12 passes and 0x10 against 0x13 fails; alpha counts like the colours.
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tol)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vtn::gfx::test
