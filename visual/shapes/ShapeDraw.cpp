// The device passes of the shape base: render states, transforms, element passes, background
// and wave ring.
#include <cstring>

#include "visual/d3d/YDXDevice.h"
#include "visual/shapes/SafeMath.h"
#include "visual/shapes/Shape.h"

namespace vtn::visual {

namespace {

using gfx::Blend;
using gfx::Cmp;
using gfx::Cull;
using gfx::PrimitiveType;
using gfx::RenderState;
using gfx::SamplerState;
using gfx::TextureFilter;
using gfx::TextureOp;
using gfx::TextureStageState;

// Minus 90 degrees in radians, so nRotateScr counts quarter turns: 2 gives half a turn.
constexpr float kQuarterTurn = 0.5f * -3.1415927f;
// Corners are numbered in rows, two above and two below. Both triangles wind the same way, which
// matters because the passes cull by winding.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

// Sets every argument of stage 0, so nothing carries over from an earlier pass. SelectArg1 ignores
// the second argument.
void SetStage(gfx::Device& d, TextureOp colourOp, uint32_t colourArg1, uint32_t colourArg2,
              TextureOp alphaOp, uint32_t alphaArg1, uint32_t alphaArg2) {
    d.SetTextureStageState(0, TextureStageState::ColorOp, colourOp);
    d.SetTextureStageState(0, TextureStageState::ColorArg1, colourArg1);
    d.SetTextureStageState(0, TextureStageState::ColorArg2, colourArg2);
    d.SetTextureStageState(0, TextureStageState::AlphaOp, alphaOp);
    d.SetTextureStageState(0, TextureStageState::AlphaArg1, alphaArg1);
    d.SetTextureStageState(0, TextureStageState::AlphaArg2, alphaArg2);
}

void SetFilters(gfx::Device& d, TextureFilter f) {
    d.SetSamplerState(0, SamplerState::MagFilter, f);
    d.SetSamplerState(0, SamplerState::MinFilter, f);
    d.SetSamplerState(0, SamplerState::MipFilter, f);
}

}  // namespace

// Chooses one of three blending setups: additive, constant blend factor, or opaque when the device
// lacks that factor. The opacity argument affects the device in the second case alone.
void CShape::SetRenderStates(gfx::Device& d, float opacity) {
    d.SetRenderState(RenderState::CullMode, Cull::CCW);
    d.SetRenderState(RenderState::DitherEnable, 0u);
    d.SetRenderState(RenderState::Lighting, 0u);
    d.SetRenderState(RenderState::ZEnable, 0u);
    if (Record->bAlphaBlend != 0) {
        // Additive: overlapping shapes brighten each other.
        d.SetRenderState(RenderState::AlphaBlendEnable, 1u);
        // One plus One does not look at source alpha, and black texels add nothing, so the alpha
        // test can stay off here.
        d.SetRenderState(RenderState::SrcBlend, Blend::One);
        d.SetRenderState(RenderState::DestBlend, Blend::One);
        d.SetRenderState(RenderState::AlphaTestEnable, 0u);
        SetStage(d, TextureOp::Modulate, gfx::kTaTexture, gfx::kTaDiffuse, TextureOp::Modulate,
                 gfx::kTaTexture, gfx::kTaDiffuse);
        return;
    }
    if (BlendFactorSupported != 0) {
        // Opacity 0.5 becomes 127 (0x7F), and the multiplication copies it into all four channels
        // as 0x7F7F7F7F, since the factor applies per channel. The mask keeps the low 8 bits, so
        // an opacity above 1 wraps instead of saturating. OpacityStateKey repeats this conversion
        // and must change together with it.
        const uint32_t b = static_cast<uint32_t>(TruncToInt(opacity * 255.0f)) & 0xFF;
        d.SetRenderState(RenderState::AlphaBlendEnable, 1u);
        d.SetRenderState(RenderState::SrcBlend, Blend::BlendFactor);
        d.SetRenderState(RenderState::DestBlend, Blend::InvBlendFactor);
        d.SetRenderState(RenderState::BlendFactor, b * 0x01010101u);
    } else {
        // Without the blend factor the elements are drawn opaque, whatever the opacity.
        d.SetRenderState(RenderState::AlphaBlendEnable, 0u);
    }
    // Pixels of alpha 0 are dropped: the shape images' transparent parts.
    d.SetRenderState(RenderState::AlphaRef, 0u);
    d.SetRenderState(RenderState::AlphaTestEnable, 1u);
    d.SetRenderState(RenderState::AlphaFunc, Cmp::NotEqual);
    // Alpha comes from the texture alone, so the vertex alpha cannot influence the alpha test;
    // colour is still tinted by the vertex.
    SetStage(d, TextureOp::Modulate, gfx::kTaTexture, gfx::kTaDiffuse, TextureOp::SelectArg1,
             gfx::kTaTexture, gfx::kTaDiffuse);
}

// Shapes are laid out in units from -1 to 1 and scaled to pixels by half the target size, which
// the orthographic projection maps back. At width 1920, x = 1 becomes 960, the right edge.
void CShape::SetupTransforms(gfx::Device& d) {
    const gfx::Matrix view = gfx::MatrixIdentity();
    d.SetTransform(gfx::TransformType::View, view);
    const gfx::Matrix t =
        gfx::MatrixTranslation(Record->nPanningx * 0.02f, Record->nPanningy * 0.02f, 0.0f);
    const gfx::Matrix r = gfx::MatrixRotationZ(Record->nRotateScr * kQuarterTurn);
    const gfx::Matrix s = gfx::MatrixScaling(TargetWidth / 2.0f, TargetHeight / 2.0f, 1.0f);
    // Row-vector order: pan, then turn, then scale. Panning therefore turns with the picture, and
    // because the turn happens in the square unit space, a quarter turn still fills a target that
    // is not square. A panning of 50 shifts by 1 unit, half the picture.
    const gfx::Matrix world = gfx::MatrixMultiply(gfx::MatrixMultiply(t, r), s);
    d.SetTransform(gfx::TransformType::World, world);
    const gfx::Matrix projection = gfx::MatrixOrthoLH(TargetWidth, TargetHeight, 0.0f, 100.0f);
    d.SetTransform(gfx::TransformType::Projection, projection);
    // Kept in a member so the same combined mapping is available outside the device.
    WorldViewProjection = gfx::MatrixMultiply(gfx::MatrixMultiply(world, view), projection);
}

// One indexed element pass: the element states, the buffers, the draw, then blending, depth
// and texture off again.
bool CShape::DrawIndexedElements(gfx::Device& d, YDXVB& vb, YDXIB& ib,
                                 const std::shared_ptr<gfx::Texture>& texture, float opacity,
                                 const ElementPass& pass) {
    // A refused scene counts as a skipped frame, not as a failure, so the caller sees true.
    if (gfx::Failed(d.BeginScene())) return true;
    SetRenderStates(d, opacity);
    // Has to follow the general states and is set back to None below, so the point filter lasts
    // for this pass alone.
    if (pass.pointMips) d.SetSamplerState(0, SamplerState::MipFilter, TextureFilter::Point);
    d.SetTexture(0, texture);
    d.SetStreamSource(0, vb.Get(), 0, pass.stride);
    d.SetFVF(pass.fvf);
    d.SetPixelShader(nullptr);
    d.SetIndices(ib.Get());
    // The counts come from members, so VertexCount and TriangleCount must already describe the
    // contents of these buffers. For a strip, TriangleCount is likewise the number of primitives,
    // not of indices.
    d.DrawIndexedPrimitive(pass.type, 0, 0, VertexCount, 0, TriangleCount);
    // Alpha test, culling and stage operations stay as they were set; SetRenderStates and
    // DrawBackground set them again for their own passes.
    d.SetRenderState(RenderState::AlphaBlendEnable, 0u);
    d.SetRenderState(RenderState::ZEnable, 0u);
    d.SetTexture(0, nullptr);
    if (pass.pointMips) d.SetSamplerState(0, SamplerState::MipFilter, TextureFilter::None);
    d.EndScene();
    return true;
}

bool CShape::DrawElementQuads(gfx::Device& d, YDXVB& vb, YDXIB& ib,
                              const std::shared_ptr<gfx::Texture>& texture, float opacity,
                              bool shrunk) {
    // A shrunk image is what switches on the point mip filter.
    return DrawIndexedElements(
        d, vb, ib, texture, opacity,
        {PrimitiveType::TriangleList, sizeof(ElementVertex), kFvfElement, shrunk});
}

bool CShape::DrawStripElements(gfx::Device& d, YDXVB& vb, YDXIB& ib,
                               const std::shared_ptr<gfx::Texture>& texture, float opacity) {
    // The transforms are set on each call here, while DrawListElements leaves the device's current
    // ones in force.
    SetupTransforms(d);
    return DrawIndexedElements(
        d, vb, ib, texture, opacity,
        {PrimitiveType::TriangleStrip, sizeof(ColourVertex), kFvfColour, false});
}

bool CShape::DrawListElements(gfx::Device& d, YDXVB& vb, YDXIB& ib,
                              const std::shared_ptr<gfx::Texture>& texture, float opacity) {
    return DrawIndexedElements(
        d, vb, ib, texture, opacity,
        {PrimitiveType::TriangleList, sizeof(ColourVertex), kFvfColour, false});
}

// Writes from the start of the buffer and does not compare sizes, so the buffer must have been
// created with at least this many bytes. False means the lock failed and nothing was copied.
bool CShape::Fill(YDXVB& vb, const void* data, size_t bytes) {
    void* p = nullptr;
    if (!vb.Lock(&p) || p == nullptr) return false;
    std::memcpy(p, data, bytes);
    vb.Unlock();
    return true;
}

bool CShape::BuildBackground(YDXVB& vb, YDXIB& ib) {
    // Having no image to show is a success: the buffers simply stay without a quad. A named image
    // that cannot be found returns false, which makes CreateBackgroundObjects fail as well.
    if ((Record->nBgType != 1 && Record->nBgType != 2) || Record->nBgCnt < 1) return true;
    const ViewTexture image = Services().FindViewTexture(Record->aStrBg[0], ViewIndex);
    if (!image.texture) return false;
    // The mapping is computed from the image size and supplies uMax and vMax, so the quad samples
    // from 0 up to those limits instead of assuming 1.
    const BackgroundMapping m = ComputeBackgroundMapping(image.imageWidth, image.imageHeight);
    const BackgroundVertex quad[4] = {{m.x0, m.y0, 0, 1, 0, 0},
                                      {m.x1, m.y0, 0, 1, m.uMax, 0},
                                      {m.x0, m.y1, 0, 1, 0, m.vMax},
                                      {m.x1, m.y1, 0, 1, m.uMax, m.vMax}};
    if (!Fill(vb, quad, sizeof quad)) return false;
    void* p = nullptr;
    if (!ib.Lock(&p) || p == nullptr) return false;
    std::memcpy(p, kQuadIndices, sizeof kQuadIndices);
    ib.Unlock();
    return true;
}

bool CShape::DrawBackground(gfx::Device& d, YDXVB& vb, YDXIB& ib) {
    // The plain colour needs no scene and no buffers; this clear leaves depth untouched.
    if (Record->nBgType == 0) {
        d.Clear(0, nullptr, gfx::kClearTarget,
                Argb(0xFF, Record->nBgRed, Record->nBgGreen, Record->nBgBlue), 1.0f, 0);
        return true;
    }
    // A target without a depth surface clears its colour alone.
    std::shared_ptr<gfx::Surface> depth;
    d.GetDepthStencilSurface(&depth);
    // Black goes in first, so it remains visible wherever the image does not cover the target, and
    // also when the scene is refused or there is no image.
    d.Clear(0, nullptr, gfx::kClearTarget | (depth ? gfx::kClearZBuffer : 0u), 0xFF000000u, 1.0f,
            0);
    if (gfx::Failed(d.BeginScene())) return true;
    SetFilters(d, TextureFilter::Point);
    d.SetRenderState(RenderState::CullMode, Cull::CCW);
    d.SetRenderState(RenderState::DitherEnable, 0u);
    d.SetRenderState(RenderState::Lighting, 0u);
    d.SetRenderState(RenderState::AlphaBlendEnable, 0u);
    d.SetRenderState(RenderState::AlphaTestEnable, 0u);
    SetStage(d, TextureOp::SelectArg1, gfx::kTaTexture, gfx::kTaDiffuse, TextureOp::Disable,
             gfx::kTaTexture, gfx::kTaDiffuse);
    // The image is looked up again for each draw, while its position and texture range are those
    // stored by BuildBackground.
    if (Record->nBgCnt > 0 && vb && ib) {
        d.SetTexture(0, Services().FindViewTexture(Record->aStrBg[0], ViewIndex).texture);
        d.SetStreamSource(0, vb.Get(), 0, sizeof(BackgroundVertex));
        d.SetFVF(kFvfBackground);
        d.SetPixelShader(nullptr);
        d.SetIndices(ib.Get());
        d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
        d.SetTexture(0, nullptr);
    }
    SetFilters(d, TextureFilter::None);
    d.EndScene();
    return true;
}

int CShape::BuildWave(float cx, float cy, float z, float radius, int red, int green, int blue,
                      const double* samples, uint16_t count, ElementVertex* out) const {
    const uint32_t colour = Argb(0xFF, red, green, blue);
    // Filling is tested first and wins when both options are on. DrawWaves must reach the matching
    // choice: a band is drawn as a triangle strip, the plain wave as a line strip.
    if (Addon->bFillInside == 1)
        return BuildWaveBand(cx, cy, z, radius, colour, 0.0f, samples, count, out);
    if (Addon->bSmoothLine == 1)
        return BuildWaveBand(cx, cy, z, radius, colour, 0.6f, samples, count, out);
    return BuildWaveLine(cx, cy, z, radius, colour, samples, count, out);
}

bool CShape::WavesAreFilledFans() const {
    // The cutting's snapping margin takes pixels as the flat view makes them.
    return Addon->bFillInside == 1 && Addon->bSmoothLine != 1 && ViewIsFlat();
}

int CShape::OpacityStateKey(float opacity) const {
    // Only the constant blend factor carries the opacity into the device's state.
    if (Record->bAlphaBlend != 0 || BlendFactorSupported == 0) return -1;
    // Opacities 0.5 and 0.501 both truncate to 127 and so share a key, just as they would share
    // the device state.
    return static_cast<int>(static_cast<uint32_t>(TruncToInt(opacity * 255.0f)) & 0xFF);
}

// Draws one wave out of shared buffers. The device adds baseVertex to each index, so the indices
// of a wave are relative to its own first vertex. The fans flag has to agree with how the indices
// were built, since it decides between a triangle list and a strip.
bool CShape::DrawWaves(gfx::Device& d, YDXVB& vb, YDXIB& ib, int baseVertex, int vertexCount,
                       int startIndex, int indexCount, float opacity, bool fans) {
    // Less than two points cannot form even a line; an empty wave is a success.
    if (indexCount < 2 || vertexCount < 2) return true;
    const bool fill = Addon->bFillInside == 1;
    const bool smooth = Addon->bSmoothLine == 1;
    if (gfx::Failed(d.BeginScene())) return true;
    SetRenderStates(d, opacity);
    std::shared_ptr<gfx::Texture> mask;
    if (smooth && !fans)
        mask = Services().FindViewTexture(fill ? "51w-b.bmp" : "51b-w-b.bmp", ViewIndex).texture;
    d.SetTexture(0, mask);
    // Must come after SetRenderStates, which turns culling on; here both sides of the wave have to
    // show, whichever way its triangles wind.
    d.SetRenderState(RenderState::CullMode, Cull::None);
    d.SetRenderState(RenderState::ZEnable, 0u);
    d.SetStreamSource(0, vb.Get(), 0, sizeof(ElementVertex));
    d.SetFVF(kFvfElement);
    d.SetIndices(ib.Get());
    const auto vertices = static_cast<uint32_t>(vertexCount);
    const auto start = static_cast<uint32_t>(startIndex);
    // The primitive count depends on the topology: 12 indices make 4 listed triangles, 10 strip
    // triangles or 11 line segments.
    if (fans) {
        d.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
        d.SetTextureStageState(0, TextureStageState::ColorArg1, gfx::kTaTexture);
        d.SetTextureStageState(0, TextureStageState::ColorArg2, gfx::kTaDiffuse);
        d.DrawIndexedPrimitive(PrimitiveType::TriangleList, baseVertex, 0, vertices, start,
                               static_cast<uint32_t>(indexCount / 3));
    } else if (fill || smooth) {
        d.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
        d.SetTextureStageState(0, TextureStageState::ColorArg1, gfx::kTaTexture);
        d.SetTextureStageState(0, TextureStageState::ColorArg2, gfx::kTaDiffuse);
        d.DrawIndexedPrimitive(PrimitiveType::TriangleStrip, baseVertex, 0, vertices, start,
                               static_cast<uint32_t>(indexCount - 2));
    } else {
        d.SetRenderState(RenderState::AntialiasedLineEnable, 1u);
        // No mask is bound for the plain line, so the colour is taken from the vertices alone.
        d.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
        d.SetTextureStageState(0, TextureStageState::ColorArg1, gfx::kTaDiffuse);
        d.DrawIndexedPrimitive(PrimitiveType::LineStrip, baseVertex, 0, vertices, start,
                               static_cast<uint32_t>(indexCount - 1));
        d.SetRenderState(RenderState::AntialiasedLineEnable, 0u);
    }
    d.SetTexture(0, nullptr);
    d.EndScene();
    return true;
}

// Managed buffers survive a device reset, so their contents need not be refilled afterwards.
bool CShape::CreateVB(uint32_t bytes, uint32_t fvf, YDXVB& out) {
    return out.Create(m_device, bytes, gfx::kUsageWriteOnly, fvf, gfx::Pool::Managed);
}

// Writes the index pattern once for any number of quads whose vertices are stored four by four.
// Indices are 16 bits wide, so 16384 quads is the limit: the last one ends at vertex 65535.
bool CShape::CreateQuadIB(int quads, YDXIB& out) {
    const uint32_t bytes = static_cast<uint32_t>(quads * 6 * sizeof(uint16_t));
    if (!out.Create(m_device, bytes, gfx::kUsageWriteOnly, gfx::Format::Index16,
                    gfx::Pool::Managed)) {
        return false;
    }
    void* p = nullptr;
    if (!out.Lock(&p) || p == nullptr) return false;
    auto* index = static_cast<uint16_t*>(p);
    // Quad 1 gets 4, 5, 6, 6, 5, 7.
    for (int q = 0; q < quads; ++q) {
        for (int k = 0; k < 6; ++k)
            index[q * 6 + k] = static_cast<uint16_t>(q * 4 + kQuadIndices[k]);
    }
    out.Unlock();
    return true;
}

bool CShape::CreateBackgroundObjects() {
    // The order matters: BuildBackground locks both buffers, so they must exist first. The chain
    // stops at the first failure and keeps what was already created; ReleaseBaseObjects frees it.
    return CreateVB(4 * sizeof(BackgroundVertex), kFvfBackground, m_backgroundVB) &&
           CreateQuadIB(1, m_backgroundIB) && BuildBackground(m_backgroundVB, m_backgroundIB);
}

bool CShape::CreateTarget(uint32_t width, uint32_t height, uint32_t levels, YDXTexture& out) {
    gfx::Format format = gfx::Format::X8R8G8B8;
    std::shared_ptr<gfx::Surface> back;
    // The target takes the back buffer's format where it can be read, and X8R8G8B8 otherwise.
    if (gfx::Succeeded(m_device->GetBackBuffer(&back)) && back) format = back->GetDesc().format;
    // Render targets must live in the default pool, so unlike the managed buffers they have to be
    // released before a device reset and created again after it.
    return out.Create(m_device, width, height, levels, gfx::kUsageRenderTarget, format,
                      gfx::Pool::Default);
}

void CShape::ReadBlendCaps() {
    gfx::Caps caps;
    // Runs ahead of drawing, because SetRenderStates and OpacityStateKey both branch on the flag.
    // A failed query or a missing capability leaves the flag at its earlier value.
    if (gfx::Succeeded(m_device->GetDeviceCaps(&caps)) &&
        (caps.srcBlendCaps & gfx::kBlendCapsBlendFactor) != 0) {
        BlendFactorSupported = 1;
    }
}

// Covers the two background buffers alone; targets made by CreateTarget belong to whoever passed
// them in.
void CShape::ReleaseBaseObjects() {
    m_backgroundVB.Release();
    m_backgroundIB.Release();
}

}  // namespace vtn::visual
