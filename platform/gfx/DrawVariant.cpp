/*
 * Reduces the device's render, stage and sampler states to a small comparable value, so that draws
 * needing the same rasteriser code yield equal variants. VariantOf takes the program part from
 * ShaderKeyOf and adds the primitive, blend, depth, target and texture parts. Both leave many
 * fields at their defaults when the state that would use them is off, which keeps ignored settings
 * from splitting one variant into several.
 */
#include "platform/gfx/DrawVariant.h"

#include "platform/gfx/Resources.h"

namespace vtn::gfx {

namespace {
bool PowerOfTwo(uint32_t n) {
    // Clearing the lowest set bit leaves nothing of a power of two: 64 & 63 is 0, but 96 & 95 is
    // 64. Zero would pass that test too, so it is ruled out first.
    return n != 0 && (n & (n - 1)) == 0;
}
}  // namespace

namespace detail {
ShaderKey ShaderKeyOf(const DeviceState& s) {
    const auto& rs = s.renderStates;
    const auto& ts = s.stageStates[0];
    auto T = [&ts](TextureStageState st) { return ts[uint32_t(st)]; };
    ShaderKey key;
    key.pretransformed = (s.fvf & kFvfXyzRhw) != 0;
    key.hasTexture = s.textures[0] != nullptr;
    key.colorOp = T(TextureStageState::ColorOp);
    if (key.colorOp != uint32_t(TextureOp::Disable)) {
        key.colorArg1 = T(TextureStageState::ColorArg1);
        key.colorArg2 = T(TextureStageState::ColorArg2);
        key.alphaOp = T(TextureStageState::AlphaOp);
        key.alphaArg1 = T(TextureStageState::AlphaArg1);
        key.alphaArg2 = T(TextureStageState::AlphaArg2);
    }
    if (rs[uint32_t(RenderState::AlphaTestEnable)])
        key.alphaFunc = rs[uint32_t(RenderState::AlphaFunc)];
    return key;
}
}  // namespace detail

DrawVariant VariantOf(const DeviceState& s, const Surface& target, const Surface* depth,
                      PrimitiveType type) {
    const auto& rs = s.renderStates;
    auto R = [&rs](RenderState st) { return rs[uint32_t(st)]; };
    DrawVariant v;
    v.shader = detail::ShaderKeyOf(s);
    const bool lines = type == PrimitiveType::LineList || type == PrimitiveType::LineStrip;
    v.primitive = type == PrimitiveType::PointList ? 0 : lines ? 1 : 2;
    v.fvf = s.fvf;
    v.smoothLines = lines && R(RenderState::AntialiasedLineEnable) != 0;
    v.wireframe = R(RenderState::FillMode) == uint32_t(FillMode::Wireframe);
    v.blend = R(RenderState::AlphaBlendEnable) != 0;
    if (v.blend) {
        v.srcBlend = R(RenderState::SrcBlend);
        v.destBlend = R(RenderState::DestBlend);
    }
    v.colourMask = R(RenderState::ColorWriteEnable) & 0xF;
    // Both are needed: with ZEnable set but no depth surface the draw counts as untested and
    // depthFormat stays Unknown.
    if (R(RenderState::ZEnable) && depth) {
        v.depthFormat = depth->GetDesc().format;
        v.depthFunc = R(RenderState::ZFunc);
        v.depthWrite = R(RenderState::ZWriteEnable) != 0;
    }
    v.targetFormat = target.GetDesc().format;
    if (const auto& tex = s.textures[0]) {
        SurfaceDesc d;
        tex->GetLevelDesc(0, &d);
        v.textureFormat = tex->GetFormat();
        v.mipmapped = tex->GetLevelCount() > 1;
        v.powerOfTwoWidth = PowerOfTwo(d.width);
        v.powerOfTwoHeight = PowerOfTwo(d.height);
        const auto& ss = s.samplerStates;
        // Every value but 2 folds into 1, so filters 1 and 3 give the same variant.
        v.magFilter = ss[uint32_t(SamplerState::MagFilter)] == 2 ? 2 : 1;
        v.minFilter = ss[uint32_t(SamplerState::MinFilter)] == 2 ? 2 : 1;
        // With a single level there is no mip to choose, so the sampler's mip filter must not tell
        // variants apart.
        v.mipFilter = v.mipmapped ? ss[uint32_t(SamplerState::MipFilter)] : 0;
        v.addressU = ss[uint32_t(SamplerState::AddressU)];
        v.addressV = ss[uint32_t(SamplerState::AddressV)];
    }
    return v;
}

}  // namespace vtn::gfx
