/*
 * Finds the part of a texture that holds non-zero texels and projects it through the device's
 * transforms to a pixel rectangle that drawing can be limited to. PictureBounds scans the texels
 * once per texture and level choice and caches the result under a lock. QuadsPixelBounds then maps
 * those bounds onto each quad, so the world, view and projection transforms and the viewport must
 * already be set for the draw. Whenever a tight answer cannot be given, the code falls back to
 * default bounds or reports that nothing was narrowed.
 */
#include "visual/shapes/PictureBounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace vtn::visual {

namespace {

// Texels of a level beyond its last non-zero one that a sample may still reach: one for linear
// filtering, one for rounding.
constexpr float kTexelMargin = 2.0f;
// Pixels added around the projected bounds for rounding in the transforms.
constexpr float kPixelMargin = 2.0f;

// The weak pointer lets a texture die while cached and shows whether an entry still belongs to the
// texture at that address.
struct CachedBounds {
    std::weak_ptr<gfx::Texture> texture;
    UvBounds bounds[2];  // every level, the first level alone
    bool known[2]{};
};

std::mutex g_cacheLock;
std::unordered_map<const gfx::Texture*, CachedBounds> g_cache;

// One axis: a part that a wrapping sample near one edge can read from the other edge covers
// the whole axis.
void WrapAxis(float& lo, float& hi) {
    // For example, a figure in column 1 of a level 4 texels wide starts at (1 - 2) / 4 = -0.25, so
    // the axis becomes 0..1.
    if (lo < 0.0f || hi > 1.0f) {
        lo = 0.0f;
        hi = 1.0f;
    }
}

// Merges the figure's bounds over the first `levels` levels. A different format, or a level that
// cannot be read, gives the default bounds instead of a partial result.
UvBounds Compute(gfx::Texture& texture, uint32_t levels) {
    UvBounds whole;
    if (texture.GetFormat() != gfx::Format::A8R8G8B8) return whole;
    // The bounds start inside out, so the first level with a figure replaces them through min and
    // max.
    UvBounds b{1.0f, 1.0f, 0.0f, 0.0f, true};
    for (uint32_t level = 0; level < std::min(levels, texture.GetLevelCount()); ++level) {
        gfx::SurfaceDesc desc;
        std::shared_ptr<gfx::Surface> surface;
        if (gfx::Failed(texture.GetLevelDesc(level, &desc)) ||
            gfx::Failed(texture.GetSurfaceLevel(level, &surface)) || !surface ||
            surface->CpuStale()) {
            return whole;
        }
        gfx::LockedRect locked;
        if (gfx::Failed(texture.LockRect(level, &locked, nullptr, gfx::kLockReadOnly)))
            return whole;
        int minX = int(desc.width), minY = int(desc.height), maxX = -1, maxY = -1;
        for (uint32_t y = 0; y < desc.height; ++y) {
            // Rows are stepped by the pitch, which may be larger than width * 4.
            const auto* row = static_cast<const uint8_t*>(locked.bits) + size_t(y) * locked.pitch;
            for (uint32_t x = 0; x < desc.width; ++x) {
                uint32_t texel = 0;
                std::memcpy(&texel, row + size_t(x) * 4, 4);
                // The whole 32-bit value is tested, so a texel with colour but zero alpha still
                // counts.
                if (texel == 0) continue;
                minX = std::min(minX, int(x));
                maxX = std::max(maxX, int(x));
                minY = std::min(minY, int(y));
                maxY = std::max(maxY, int(y));
            }
        }
        // Unlocking comes before the skip of an all-zero level, so that path releases its lock
        // too.
        texture.UnlockRect(level);
        if (maxX < 0) continue;
        // Dividing by the level's own size makes the margin wider on small levels. At width 64,
        // columns 10 to 20 give u from 8/64 = 0.125 to 23/64, about 0.36.
        const float w = float(desc.width), h = float(desc.height);
        b.u0 = std::min(b.u0, (float(minX) - kTexelMargin) / w);
        b.u1 = std::max(b.u1, (float(maxX) + 1.0f + kTexelMargin) / w);
        b.v0 = std::min(b.v0, (float(minY) - kTexelMargin) / h);
        b.v1 = std::max(b.v1, (float(maxY) + 1.0f + kTexelMargin) / h);
        b.empty = false;
    }
    if (b.empty) return b;
    WrapAxis(b.u0, b.u1);
    WrapAxis(b.v0, b.v1);
    return b;
}

}  // namespace

UvBounds PictureBounds(const std::shared_ptr<gfx::Texture>& texture, bool firstLevelOnly) {
    if (!texture) return {};
    const int which = firstLevelOnly ? 1 : 0;
    std::lock_guard<std::mutex> lock(g_cacheLock);
    auto found = g_cache.find(texture.get());
    // A new texture can reuse a dead one's address, so a matching key is not enough; the entry
    // must also lock to this same texture.
    if (found == g_cache.end() || found->second.texture.lock() != texture) {
        // Forget the textures that are gone before the cache grows.
        for (auto it = g_cache.begin(); it != g_cache.end();)
            it = it->second.texture.expired() ? g_cache.erase(it) : std::next(it);
        CachedBounds fresh;
        fresh.texture = texture;
        found = g_cache.insert_or_assign(texture.get(), fresh).first;
    }
    CachedBounds& cached = found->second;
    if (!cached.known[which]) {
        cached.bounds[which] = Compute(*texture, firstLevelOnly ? 1u : texture->GetLevelCount());
        cached.known[which] = true;
    }
    return cached.bounds[which];
}

// True means the draw can be limited: to *out, or to nothing when *none is set, in which case *out
// is not written. False means draw without a limit.
bool QuadsPixelBounds(const gfx::Device& device, const ElementVertex* quads, int count,
                      const UvBounds& bounds, gfx::Rect* out, bool* none) {
    *none = false;
    if (bounds.empty) {
        *none = true;
        return true;
    }
    gfx::Matrix world, view, projection;
    gfx::Viewport vp;
    if (gfx::Failed(device.GetTransform(gfx::TransformType::World, &world)) ||
        gfx::Failed(device.GetTransform(gfx::TransformType::View, &view)) ||
        gfx::Failed(device.GetTransform(gfx::TransformType::Projection, &projection)) ||
        gfx::Failed(device.GetViewport(&vp))) {
        return false;
    }
    const gfx::Matrix wvp = gfx::MatrixMultiply(gfx::MatrixMultiply(world, view), projection);
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    const float us[2] = {bounds.u0, bounds.u1}, vs[2] = {bounds.v0, bounds.v1};
    for (int q = 0; q < count; ++q) {
        const ElementVertex* v = quads + size_t(q) * 4;
        // The corners as BuildElementQuad lays them out; any other layout is not narrowed.
        if (v[0].u != 0.0f || v[0].v != 0.0f || v[1].u != 1.0f || v[1].v != 0.0f ||
            v[2].u != 0.0f || v[2].v != 1.0f || v[3].u != 1.0f || v[3].v != 1.0f) {
            return false;
        }
        for (float u : us) {
            for (float t : vs) {
                // The point is reached from corner 0 along the edges to corners 1 and 2, which
                // treats the quad as a parallelogram; corner 3's position is not read. With x from
                // -1 to 1 along the top edge, u = 0.25 and t = 0 give -0.5.
                const float x = v[0].x + (v[1].x - v[0].x) * u + (v[2].x - v[0].x) * t;
                const float y = v[0].y + (v[1].y - v[0].y) * u + (v[2].y - v[0].y) * t;
                const float z = v[0].z + (v[1].z - v[0].z) * u + (v[2].z - v[0].z) * t;
                const float* m0 = wvp.m[0];
                const float* m1 = wvp.m[1];
                const float* m2 = wvp.m[2];
                const float* m3 = wvp.m[3];
                const float cx = x * m0[0] + y * m1[0] + z * m2[0] + m3[0];
                const float cy = x * m0[1] + y * m1[1] + z * m2[1] + m3[1];
                const float cw = x * m0[3] + y * m1[3] + z * m2[3] + m3[3];
                // Behind the eye the projection turns over: no bounds from it.
                if (!(cw > 1e-6f)) return false;
                const float px = float(vp.x) + (cx / cw + 1.0f) * float(vp.width) * 0.5f + 0.5f;
                // Clip space y points up and pixel rows count down, hence 1 - cy / cw.
                const float py = float(vp.y) + (1.0f - cy / cw) * float(vp.height) * 0.5f + 0.5f;
                if (!std::isfinite(px) || !std::isfinite(py)) return false;
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
        }
    }
    const float vl = float(vp.x), vt = float(vp.y);
    const float vr = vl + float(vp.width), vb = vt + float(vp.height);
    // Rounding goes outwards before clamping to the viewport: a left of 10.3 becomes 8 and a right
    // of 20.6 becomes 23.
    left = std::max(vl, std::floor(left - kPixelMargin));
    top = std::max(vt, std::floor(top - kPixelMargin));
    right = std::min(vr, std::ceil(right + kPixelMargin));
    bottom = std::min(vb, std::ceil(bottom + kPixelMargin));
    // Reached when the figure lies outside the viewport, and also for a count of 0, where the
    // infinite starting values remain.
    if (right <= left || bottom <= top) {
        *none = true;
        return true;
    }
    // A rectangle covering the whole viewport would cut nothing off, so it is reported as not
    // narrowed.
    if (left <= vl && top <= vt && right >= vr && bottom >= vb) return false;
    *out = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    return true;
}

}  // namespace vtn::visual
