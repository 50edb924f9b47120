/*
 * Draws text as textured quads cut from an atlas that holds characters 32 to 126.
 * InitDeviceObjects sizes and paints the atlas through PaintAlphabet, which also notes each
 * glyph's texture coordinates. RestoreDeviceObjects, called after it, makes the vertex buffer and
 * two state blocks. DrawText needs both steps done; it fills the buffer in batches and puts the
 * recorded states back at the end. InvalidateDeviceObjects drops what RestoreDeviceObjects made,
 * and DeleteDeviceObjects drops the atlas and the device pointer.
 */
#include "visual/d3d/YDXFont.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "foundation/dib/YDibDC.h"
#include "platform/dib/Text.h"
#include "platform/sys/MulDiv.h"

using namespace vtn::gfx;

namespace {
constexpr int kLogPixelsY = 96;
constexpr uint32_t kGlyphFvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;
// Room for 342 vertices of 28 bytes. A batch is drawn once it passes 294 vertices, which with 6
// per glyph happens at 300, or 50 glyphs, so the buffer is not overrun.
constexpr uint32_t kVertexBytes = 9600;
constexpr uint32_t kTriangleLimit = 294;  // vertices of a batch before it is drawn

// The field order must follow kGlyphFvf: position with rhw (16 bytes), colour (4), one texture
// coordinate pair (8).
struct GlyphVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(GlyphVertex) == 28);
}  // namespace

YDXFont::YDXFont(const char* faceName, int height, uint32_t flags)
    : m_height(height), m_flags(flags) {
    // A longer name is cut. The array's last byte is not written here and has to be zero already,
    // as it then ends the string.
    std::strncpy(m_faceName, faceName ? faceName : "", sizeof m_faceName - 1);
}

YDXFont::~YDXFont() {
    Cleanup();
}

namespace {
QFont MakeGlyphFont(const char* face, int height, float scale, uint32_t flags) {
    // Points to pixels at 96 per inch: height 12 gives 16 pixels at scale 1 and 8 at scale 0.5.
    const int pixels = vtn::sys::MulDiv(height, int(kLogPixelsY * scale), 72);
    QFont font = vtn::dib::MakeFont({face, (flags & YDXFont::kBold) ? 700 : 400, -pixels});
    font.setItalic((flags & YDXFont::kItalic) != 0);
    return font;
}
}  // namespace

// With a null target it only measures, and kMoreData says that the alphabet does not fit the
// present atlas size. With a target it runs the same layout, paints it and fills m_glyphs, so a
// size that passed the measuring also passes here.
Result YDXFont::PaintAlphabet(YDibDC* target) {
    const QFont font = MakeGlyphFont(m_faceName, m_height, m_textScale, m_flags);
    const QFontMetrics metrics(font);
    // Margin on either side of a glyph, for strokes that reach beyond its advance width: a height
    // of 20 gives 6.
    m_spacing = int(std::ceil(0.3 * metrics.height()));
    QPainter painter;
    if (target) {
        if (!target->BeginPainter(painter)) return kFail;
        painter.setFont(font);
        painter.setPen(Qt::white);
    }
    const float w = float(m_atlasWidth), h = float(m_atlasHeight);
    int x = m_spacing, y = 0;
    for (int c = 32; c < 127; ++c) {
        const QString s{QChar(char16_t(c))};
        const int cx = metrics.horizontalAdvance(s), cy = metrics.height();
        // The right margin must fit too. The extra pixel between rows keeps neighbouring rows
        // apart.
        if (x + cx + m_spacing > int(m_atlasWidth)) {
            x = m_spacing;
            y += cy + 1;
        }
        if (y + cy > int(m_atlasHeight)) return kMoreData;
        if (target) {
            painter.fillRect(x, y, cx, cy, Qt::black);
            painter.drawText(QRect(x, y, cx, cy), Qt::AlignLeft | Qt::AlignTop, s);
            // The stored rectangle includes both margins, so DrawText has to take them off again
            // when it advances.
            m_glyphs[c - 32] = {float(x - m_spacing) / w, float(y) / h,
                                float(x + cx + m_spacing) / w, float(y + cy) / h};
        }
        // With a margin of 6, a glyph 10 wide at x = 6 fills 0 to 22 and the next starts at 28,
        // its own margin beginning at 22: cells touch but do not overlap.
        x += cx + 2 * m_spacing;
    }
    return kOk;
}

Result YDXFont::InitDeviceObjects(Device* device) {
    if (!device) return kInvalidCall;
    // Must come before m_device is set, because it clears that pointer.
    DeleteDeviceObjects();
    m_device = device;
    m_textScale = 1.0f;
    m_atlasWidth = m_atlasHeight = 128;
    // Tries 128, 256, 512 and so on, square, until the alphabet fits.
    while (PaintAlphabet(nullptr) == kMoreData) {
        m_atlasWidth *= 2;
        m_atlasHeight *= 2;
    }
    Caps caps;
    device->GetDeviceCaps(&caps);
    // Too large for the card: the font shrinks instead. If 4096 is needed and 2048 allowed, the
    // scale starts at 0.5 and drops by a tenth (0.45, 0.405) until the text fits. DrawText divides
    // glyph sizes by this scale to enlarge them again.
    if (m_atlasWidth > caps.maxTextureWidth) {
        m_textScale = float(caps.maxTextureWidth) / float(m_atlasWidth);
        m_atlasWidth = m_atlasHeight = caps.maxTextureWidth;
        while (PaintAlphabet(nullptr) == kMoreData) m_textScale *= 0.9f;
    }
    // A managed texture outlives a device reset, which is why InvalidateDeviceObjects leaves the
    // atlas alone.
    Result r = device->CreateTexture(m_atlasWidth, m_atlasHeight, 1, 0, Format::A4R4G4B4,
                                     Pool::Managed, &m_atlas);
    if (Failed(r)) return r;
    YDibDC dib;
    if (!dib.Create(int(m_atlasWidth), int(m_atlasHeight), 32)) {
        m_atlas.reset();
        return kOutOfMemory;
    }
    // Pixels outside the painted cells must be zero to end up transparent.
    dib.Fill(0);
    r = PaintAlphabet(&dib);
    LockedRect lr;
    if (Succeeded(r)) r = m_atlas->LockRect(0, &lr, nullptr, 0);
    if (Failed(r)) {
        m_atlas.reset();
        return r;
    }
    // White texels whose alpha is the glyph's coverage; the background fully transparent.
    for (uint32_t y = 0; y < m_atlasHeight; ++y) {
        // Rows are found through each side's own pitch, which may be larger than the visible row.
        const auto* src = reinterpret_cast<const uint32_t*>(dib.Bits() + size_t(y) * dib.Pitch());
        auto* dst = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
        for (uint32_t x = 0; x < m_atlasWidth; ++x) {
            // White on black makes any channel the coverage, so the low byte will do. 0xFF becomes
            // 0xFFFF, 0x80 becomes 0x8FFF, and values below 16 become 0.
            const uint16_t a = uint16_t((src[x] & 0xFF) >> 4);
            dst[x] = a > 0 ? uint16_t((a << 12) | 0x0FFF) : 0;
        }
    }
    m_atlas->UnlockRect(0);
    return kOk;
}

// The vertex buffer is in the default pool, so it has to be released before a device reset and
// made again here afterwards. The state blocks record the atlas, so InitDeviceObjects must have
// run first.
Result YDXFont::RestoreDeviceObjects() {
    if (!m_device) return kInvalidCall;
    Result r = m_device->CreateVertexBuffer(kVertexBytes, kUsageWriteOnly | kUsageDynamic, 0,
                                            Pool::Default, &m_vertices);
    if (Failed(r)) return r;
    // Asks whether the format of the render target bound now can blend. If not, or if there is no
    // target, the alpha test alone cuts out the glyphs.
    bool blending = false;
    if (auto d3d = Direct3D::Create()) {
        DisplayMode mode;
        m_device->GetDisplayMode(&mode);
        std::shared_ptr<Surface> target;
        m_device->GetRenderTarget(0, &target);
        blending = target && Succeeded(d3d->CheckDeviceFormat(
                                 m_device->GetAdapter(), DeviceType::Hal, mode.format,
                                 kUsageRenderTarget | kUsageQueryPostPixelShaderBlending,
                                 ResourceType::Surface, target->GetDesc().format));
    }
    // Both blocks record the same list of states. DrawText captures the caller's values into
    // m_savedState and applies m_drawState, so a state added for drawing must be in both or it
    // would not be put back.
    for (auto* block : {&m_savedState, &m_drawState}) {
        Device& d = *m_device;
        d.BeginStateBlock();
        d.SetTexture(0, m_atlas);
        d.SetRenderState(RenderState::ZEnable, (m_flags & kZEnable) ? 1u : 0u);
        d.SetRenderState(RenderState::AlphaBlendEnable, blending ? 1u : 0u);
        if (blending) {
            d.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
            d.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        }
        d.SetRenderState(RenderState::AlphaTestEnable, 1u);
        // Drops the atlas background at alpha 0; the faintest glyph texel, 1 of 15 or 17 of 255,
        // still passes with an opaque colour.
        d.SetRenderState(RenderState::AlphaRef, 8u);
        d.SetRenderState(RenderState::AlphaFunc, Cmp::GreaterEqual);
        d.SetRenderState(RenderState::FillMode, FillMode::Solid);
        d.SetRenderState(RenderState::CullMode, Cull::CCW);
        d.SetRenderState(RenderState::StencilEnable, 0u);
        d.SetRenderState(RenderState::Clipping, 1u);
        d.SetRenderState(RenderState::ClipPlaneEnable, 0u);
        d.SetRenderState(RenderState::VertexBlend, 0u);
        d.SetRenderState(RenderState::IndexedVertexBlendEnable, 0u);
        d.SetRenderState(RenderState::FogEnable, 0u);
        d.SetRenderState(RenderState::ColorWriteEnable, 0x0Fu);
        // White texels times the vertex colour give the text colour, and coverage times the
        // colour's alpha gives the opacity.
        d.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
        d.SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
        d.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
        d.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
        d.SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
        d.SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
        d.SetTextureStageState(0, TextureStageState::TexCoordIndex, 0u);
        d.SetTextureStageState(0, TextureStageState::TextureTransformFlags, 0u);
        d.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
        d.SetTextureStageState(1, TextureStageState::AlphaOp, TextureOp::Disable);
        d.SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
        d.SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
        d.SetSamplerState(0, SamplerState::MipFilter, TextureFilter::None);
        r = d.EndStateBlock(block);
        if (Failed(r)) return r;
    }
    return kOk;
}

Result YDXFont::InvalidateDeviceObjects() {
    m_vertices.reset();
    m_savedState.reset();
    m_drawState.reset();
    return kOk;
}

Result YDXFont::DeleteDeviceObjects() {
    m_atlas.reset();
    m_device = nullptr;
    return kOk;
}

void YDXFont::Cleanup() {
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
}

Result YDXFont::DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags) {
    if (!m_device || !m_vertices || !m_drawState || !text) return kFail;
    Device& d = *m_device;
    // Capture has to precede Apply, or the font's own states would be saved as the caller's. The
    // vertex format, pixel shader and stream source set below are not in the blocks and stay as
    // set here.
    m_savedState->Capture();
    m_drawState->Apply();
    d.SetFVF(kGlyphFvf);
    d.SetPixelShader(nullptr);
    d.SetStreamSource(0, m_vertices, 0, sizeof(GlyphVertex));
    if (flags & kFiltered) {
        d.SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
        d.SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
    }
    const float aw = float(m_atlasWidth), ah = float(m_atlasHeight);
    const auto& space = m_glyphs[0];
    const float lineHeight = (space[3] - space[1]) * ah;
    Viewport vp;
    d.GetViewport(&vp);
    // Measures up to the first line break; later lines start at the same x instead of being
    // centred by their own width.
    if (flags & kCenteredX) {
        float sum = 0.0f;
        for (const char* p = text; *p && *p != '\n'; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 32 || c > 127) continue;
            const auto& g = m_glyphs[c - 32];
            // A cell 22 wide with margins of 6 advances by 10 at scale 1.
            sum += (g[2] - g[0]) * aw / m_textScale - 2.0f * float(m_spacing);
        }
        x = (float(vp.width) - sum) / 2.0f;
    }
    if (flags & kCenteredY) y = (float(vp.height) - lineHeight) / 2.0f;
    // The quad begins with the left margin, so x = 100 with a margin of 6 puts the quad at 94 and
    // the glyph itself at 100.
    x -= float(m_spacing);
    const float lineStart = x;

    void* data = nullptr;
    // Discarding hands out fresh memory, so the card can still read an earlier batch while this
    // one is written.
    if (Failed(m_vertices->Lock(0, 0, &data, kLockDiscard))) {
        m_savedState->Apply();
        return kFail;
    }
    auto* v = static_cast<GlyphVertex*>(data);
    uint32_t triangles = 0;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // The newline itself is below 32, so the next test skips it after the move.
        if (c == '\n') {
            x = lineStart;
            y += lineHeight;
        }
        if (c < 32 || c > 127) continue;
        const auto& g = m_glyphs[c - 32];
        const float w = (g[2] - g[0]) * aw / m_textScale;
        const float h = (g[3] - g[1]) * ah / m_textScale;
        if (c != ' ') {
            // In Direct3D 9 pixel centres lie on whole coordinates, so half a pixel is taken off
            // to line texels up with pixels. Both triangles below run clockwise on screen; the
            // recorded culling mode removes counter-clockwise ones.
            const float l = x - 0.5f, t = y - 0.5f, r = x + w - 0.5f, b = y + h - 0.5f;
            *v++ = {l, b, 0.9f, 1.0f, colour, g[0], g[3]};
            *v++ = {l, t, 0.9f, 1.0f, colour, g[0], g[1]};
            *v++ = {r, b, 0.9f, 1.0f, colour, g[2], g[3]};
            *v++ = {r, t, 0.9f, 1.0f, colour, g[2], g[1]};
            *v++ = {r, b, 0.9f, 1.0f, colour, g[2], g[3]};
            *v++ = {l, t, 0.9f, 1.0f, colour, g[0], g[1]};
            triangles += 2;
            if (triangles * 3 > kTriangleLimit) {
                // The buffer must be unlocked before it is drawn, then locked again for the next
                // batch; a failed lock still restores the caller's states.
                m_vertices->Unlock();
                d.DrawPrimitive(PrimitiveType::TriangleList, 0, triangles);
                triangles = 0;
                if (Failed(m_vertices->Lock(0, 0, &data, kLockDiscard))) {
                    m_savedState->Apply();
                    return kFail;
                }
                v = static_cast<GlyphVertex*>(data);
            }
        }
        // Takes off both margins, so neighbouring quads overlap in their margins. A space takes
        // part here too, though it has no quad.
        x += w - 2.0f * float(m_spacing);
    }
    m_vertices->Unlock();
    // Draws the remainder; the count is zero for text without visible glyphs or when the last
    // glyph just completed a batch.
    if (triangles > 0) d.DrawPrimitive(PrimitiveType::TriangleList, 0, triangles);
    m_savedState->Apply();
    return kOk;
}
