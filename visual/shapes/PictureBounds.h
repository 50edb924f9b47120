#pragma once
// Where a picture can show anything. A texel of all zero bits draws nothing through the element
// passes: alpha testing drops it, and additive blending adds nothing. Most shape pictures are a
// figure on such a ground, so a quad needs only the pixels over its figure.
#include <memory>

#include "platform/gfx/Device.h"
#include "visual/shapes/ShapeVertices.h"

namespace vtn::visual {

// A texture's part, 0..1 of its width and height, outside which every sample is all zero under
// point or linear filtering of any level with wrapping addresses.
struct UvBounds {
    float u0{0.0f}, v0{0.0f}, u1{1.0f}, v1{1.0f};
    bool empty{};
};

// Computed from the texels once per texture and kept while the texture lives; the whole picture
// for a format it does not read or a texture it cannot lock. `firstLevelOnly` when the sampler
// reads no smaller level: those, down to a texel for the whole picture, cover more.
UvBounds PictureBounds(const std::shared_ptr<gfx::Texture>& texture, bool firstLevelOnly);

// The target pixels that `count` quads of four vertices each (texture corners 0,0 1,0 0,1 1,1)
// can change through the device's transforms and viewport when they show a picture of those
// bounds, with a margin; false when no rectangle is smaller than the whole target, or when
// nothing can show (`*none`).
bool QuadsPixelBounds(const gfx::Device& device, const ElementVertex* quads, int count,
                      const UvBounds& bounds, gfx::Rect* out, bool* none);

}  // namespace vtn::visual
