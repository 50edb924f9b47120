/*
 * Renders a frame for up to two views and presents it. RenderFrame and RenderIdleFrame both go
 * through RenderViews, which draws the shapes into each view's textures, composes those onto the
 * window, adds the overlays and then presents. The range bar, status text and voice information go
 * to view 0 alone, the logo to the views its display mode selects. Settings and resources come
 * from the shared SceneState, and ComposeView writes to it too, since it ends a crossfade there.
 * An idle frame is skipped when its key equals that of the last idle frame drawn.
 */
#include "visual/SceneComposer.h"

#include <cstdio>

#include "visual/d3d/RenderTarget.h"

namespace vtn::visual {

namespace {

using gfx::Blend;
using gfx::PrimitiveType;
using gfx::RenderState;
using gfx::TextureOp;
using gfx::TextureStageState;

// Colours are packed as alpha, red, green, blue from the high byte down, so 0xFF00FFDE is opaque
// with red 0, green 255 and blue 222.
constexpr uint32_t kStatusColour = 0xFF00FFDE;
constexpr uint32_t kVoiceColour = 0xFFA0A0A0;
// A dark rim around the grey letters keeps them readable on a bright or inverted picture.
constexpr uint32_t kVoiceOutline = 0xFF000000;
constexpr uint32_t kRangeOutline = 0xFF325CB2;
constexpr uint32_t kShapeArea = 0xFFFF5CB2;
constexpr uint32_t kLabelColour = 0xFF000000;
constexpr int kRecoveryDelayMs = 100;

// Sets up stage 0 for the two ways of drawing used here. Modulate multiplies the texture by the
// vertex colour; SelectArg1 takes the first argument alone, so with kTaDiffuse as colourArg1 the
// colour comes from the vertices and no texture is needed. The state stays on the device until the
// next call.
void SetStage(gfx::Device& d, TextureOp colourOp, uint32_t colourArg1, TextureOp alphaOp) {
    d.SetTextureStageState(0, TextureStageState::ColorOp, colourOp);
    d.SetTextureStageState(0, TextureStageState::ColorArg1, colourArg1);
    d.SetTextureStageState(0, TextureStageState::ColorArg2, gfx::kTaDiffuse);
    d.SetTextureStageState(0, TextureStageState::AlphaOp, alphaOp);
    d.SetTextureStageState(0, TextureStageState::AlphaArg1, gfx::kTaTexture);
    d.SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::kTaDiffuse);
}

// Positions are in window pixels: z is fixed at 0 and the fourth coordinate at 1. Lines and other
// untextured drawing can leave u and v at 0.
ComposeVertex Point(float x, float y, uint32_t colour, float u = 0, float v = 0) {
    return {x, y, 0.0f, 1.0f, colour, u, v};
}

// A filled rectangle as a triangle list of six vertices.
void Rectangle(float l, float t, float r, float b, uint32_t colour, ComposeVertex out[6]) {
    // Two triangles share the diagonal from the top right to the bottom left corner, so those two
    // corners appear twice. u and v run from 0 to 1 across the rectangle, which stretches the
    // whole texture over it.
    out[0] = Point(l, t, colour, 0, 0);
    out[1] = Point(r, t, colour, 1, 0);
    out[2] = Point(l, b, colour, 0, 1);
    out[3] = Point(l, b, colour, 0, 1);
    out[4] = Point(r, t, colour, 1, 0);
    out[5] = Point(r, b, colour, 1, 1);
}

// A closed outline as a line strip of five vertices.
void Outline(float l, float t, float r, float b, uint32_t colour, ComposeVertex out[5]) {
    // The fifth vertex repeats the first; without it the strip would have three lines and the left
    // side would stay open. Five vertices make four line primitives.
    out[0] = Point(l, t, colour);
    out[1] = Point(r, t, colour);
    out[2] = Point(r, b, colour);
    out[3] = Point(l, b, colour);
    out[4] = Point(l, t, colour);
}

}  // namespace

// Returns false at the first resource that fails, leaving the ones before it in place and the
// later ones empty. The device must be set up already.
bool CreateViewResources(YDXDevice* device, uint32_t width, uint32_t height, ViewResources& out,
                         gfx::Format targetFormat) {
    // Starting from an empty record releases what the view held. That includes the handle and logo
    // textures, which are not created here and have to be set again afterwards.
    out = ViewResources{};
    out.device = device;
    gfx::Device* d = device != nullptr ? device->GetDevice() : nullptr;
    if (d == nullptr) return false;
    auto target = [&](YDXTexture& t) {
        // One mip level is enough, as the target is drawn over the window as a flat quad. Direct3D
        // 9 allows render targets only in the default pool, whose contents do not survive a device
        // reset, so the targets must be created anew after one.
        return t.Create(d, width, height, 1, gfx::kUsageRenderTarget, targetFormat,
                        gfx::Pool::Default);
    };
    // Each buffer holds six vertices, the two triangles of a quad. The overlay buffer has the same
    // size, which limits what DrawOverlayPrimitive can be given.
    auto quad = [&](YDXVB& vb) {
        return vb.Create(d, 6 * sizeof(ComposeVertex), gfx::kUsageWriteOnly, kFvfCompose,
                         gfx::Pool::Managed);
    };
    return target(out.previousTarget) && target(out.currentTarget) &&
           out.depth.Create(d, width, height, gfx::Format::D16) && quad(out.previousQuad) &&
           quad(out.currentQuad) && quad(out.logoQuad) && quad(out.overlay);
}

CSceneComposer::CSceneComposer(SceneState& scene) : m_scene(scene) {
    RingSineTable();  // the wave rings read these tables every frame
}

// Forgetting the idle key makes the next idle frame draw, even if its key equals the one from
// before this frame, because the window now shows an analysed picture.
int CSceneComposer::RenderFrame() {
    m_presentedIdleKey.clear();
    return RenderViews(true);
}

// Draws only when something in the key has changed. An empty key stands for a picture that changes
// by itself, so it is drawn on each call and never matches.
int CSceneComposer::RenderIdleFrame() {
    std::string key = IdleFrameKey();
    if (!key.empty() && key == m_presentedIdleKey) return 1;
    const int result = RenderViews(false);
    // The key was built before drawing, so a setting that changes during the drawing gives a
    // different key at the next call and is drawn then.
    m_presentedIdleKey = std::move(key);
    return result;
}

namespace {

// Adds the raw bytes of a value, so a pointer counts by its address and not by what it points to.
// Use it only for types whose bytes are their value; the overload below handles strings.
template <typename T>
void Append(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The length goes first so that neighbouring texts cannot run together: "ab" then "c" and "a" then
// "bc" give different keys.
void Append(std::string& key, const std::string& text) {
    Append(key, text.size());
    key += text;
}

}  // namespace

// Collects the state an idle picture depends on into one byte string that is compared as a whole.
// A setting newly used in idle drawing has to be added here, or its change stays invisible until
// something else in the key changes.
std::string CSceneComposer::IdleFrameKey() const {
    // A crossfade moves with the clock.
    if (m_scene.transitionActive.load() != 0) return {};
    std::string key;
    const int code = m_scene.statusCode.load();
    for (int value :
         {m_scene.outputCount.load(), m_scene.secondViewActive.load(), m_scene.displayMode.load(),
          code, m_scene.osdOn.load(), m_scene.multiShapeImages.load(),
          m_scene.controlPanelState.load(), m_scene.logoOn.load()})
        Append(key, value);
    Append(key, m_scene.font);
    if (const PresetRecord* live = m_scene.currentPreset) {
        Append(key, live->bInvertColor);
        Append(key, live->fRespFreqMin);
        Append(key, live->fRespFreqMax);
        Append(key, live->nWidth);
        Append(key, live->nHeight);
        Append(key, live->nPanningx);
        Append(key, live->nPanningy);
        if (m_scene.currentAddon != nullptr) {
            const StatusValues values = m_scene.GetStatusValues();
            Append(key, values.typedPresetNumber);
            // The finished text is added rather than its inputs, so a change in a value counts
            // only if it alters the text for the current code. The typed number is added
            // separately because DrawStatusText draws it as a line of its own.
            Append(key, StatusText(code, *live, *m_scene.currentAddon, values));
        }
    }
    for (int i = 0; i < 2; ++i) {
        const ViewResources& v = m_scene.views[i];
        Append(key, v.device);
        Append(key, m_scene.viewWindowWidth[i]);
        Append(key, m_scene.viewWindowHeight[i]);
        // The address of the texture, like that of the device, changes the key when the view's
        // resources are replaced by others.
        Append(key, v.currentTarget.Get().get());
        const gfx::Device* d = v.device != nullptr ? v.device->GetDevice() : nullptr;
        Append(key, d);
        if (d != nullptr && d->GetPresentParameters().window != nullptr) {
            const gfx::PresentWindow& w = *d->GetPresentParameters().window;
            // The exposure count and client size belong to the window itself, so a change in them
            // forces a redraw although no setting changed.
            Append(key, w.exposures.load());
            Append(key, w.ClientWidth());
            Append(key, w.ClientHeight());
        }
        const CShape* shape = m_scene.currentShapes[i];
        Append(key, shape);
        Append(key, m_scene.previousShapes[i]);
        // The background is read from the shape's own record, not from currentPreset: idle drawing
        // does not hand the shape a new record, so this is the one it still holds.
        if (shape != nullptr && shape->GetPresetRecord() != nullptr) {
            const PresetRecord& r = *shape->GetPresetRecord();
            for (int32_t value : {r.nBgType, r.nBgRed, r.nBgGreen, r.nBgBlue, r.nBgCnt})
                Append(key, value);
            // Making a std::string selects the overload that adds length and text, so the path
            // counts by its characters.
            Append(key, std::string(r.aStrBg[0]));
        }
    }
    return key;
}

// The order within a view matters: the shapes fill the textures, ComposeView puts them on the
// window, and the overlays are drawn over that before presenting. With analysed false only
// backgrounds are drawn into the textures, and the voice information is left out.
int CSceneComposer::RenderViews(bool analysed) {
    const int views = std::min(m_scene.outputCount.load(), 2);
    for (int i = 0; i < views; ++i) {
        // The second view is passed over, not ended, while it is inactive; a view without a device
        // is treated the same way.
        if (i > 0 && m_scene.secondViewActive.load() != 1) continue;
        ViewResources& v = m_scene.views[i];
        if (v.device == nullptr || v.device->GetDevice() == nullptr) continue;
        gfx::Device& d = *v.device->GetDevice();
        // The outgoing shape is needed only during a crossfade, when ComposeView mixes both
        // textures.
        if (m_scene.transitionActive.load() != 0) RenderShape(i, true, analysed);
        RenderShape(i, false, analysed);
        ComposeView(d, i);
        if (i == 0) {
            DrawResponseRange(d);
            const int code = m_scene.statusCode.load();
            if (m_scene.osdOn.load() == 1 || StatusShownWithoutOsd(code)) DrawStatusText(d);
            if (analysed && m_scene.voiceStatsOn.load() != 0) DrawVoiceInfo(d);
        }
        const int mode = m_scene.displayMode.load();
        // Modes 6 and 8 put the logo on each view drawn, mode 7 on the second view only.
        if (m_scene.logoOn.load() == 1 && (mode == 6 || mode == 8 || (mode == 7 && i == 1))) {
            DrawOverlayImage(d, i);
        }
        PresentView(i);
    }
    return 1;
}

// Draws one shape into its own texture. A missing shape or texture leaves the target as it was.
void CSceneComposer::RenderShape(int view, bool previous, bool analysed) {
    ViewResources& v = m_scene.views[view];
    CShape* shape = previous ? m_scene.previousShapes[view] : m_scene.currentShapes[view];
    YDXTexture& target = previous ? v.previousTarget : v.currentTarget;
    if (shape == nullptr || !target) return;
    gfx::Device& d = *v.device->GetDevice();
    // Both views' shapes and both textures of a view share this pattern: the scope binds the
    // texture with the view's depth surface and restores the earlier target on every return below,
    // so that ComposeView draws to the window again.
    RenderTargetScope scope(d, target, &v.depth);
    if (!scope.Ok()) return;
    // An idle frame needs only the transforms and the background; it neither changes the shape's
    // preset and settings nor calls Render.
    if (!analysed) {
        shape->SetupTransforms(d);
        shape->DrawBackground(d, *shape->GetBackgroundVB(), *shape->GetBackgroundIB());
        return;
    }
    // The outgoing shape must be given the outgoing preset and settings, otherwise both pictures
    // of a crossfade would follow the new preset.
    shape->SetPresetRecord(previous ? m_scene.previousPreset : m_scene.currentPreset);
    shape->SetAddonSettings(previous ? m_scene.previousAddon : m_scene.currentAddon);
    shape->Render();
}

void CSceneComposer::PresentView(int view) {
    // A result of 1 means the frame was presented; any other value is handled as a lost device.
    if (m_scene.views[view].device->Present() == 1) return;
    // The recovery is asked for once; it clears the flag when it has run.
    if (m_scene.deviceLost.exchange(1) == 0 && m_scene.scheduleDisplayRecovery) {
        m_scene.scheduleDisplayRecovery(kRecoveryDelayMs);
    }
}

// On a failed lock the buffer keeps its earlier vertices and false is returned.
bool CSceneComposer::FillQuad(YDXVB& vb, float w, float h, float alpha) {
    void* p = nullptr;
    if (!vb.Lock(&p) || p == nullptr) return false;
    BuildComposeQuad(w, h, alpha, static_cast<ComposeVertex*>(p));
    vb.Unlock();
    return true;
}

// Tells whether the clear of the colour target can be saved. A window of 800 by 600 covers a back
// buffer of 800 by 600, but not one of 1024 by 768, whose remaining pixels still need clearing.
bool CSceneComposer::QuadCoversBackBuffer(gfx::Device& d, float w, float h) const {
    // Without a crossfade the current picture is drawn opaque over the whole window: it writes
    // every pixel of a back buffer no larger than the window, unless alpha testing drops some.
    if (m_scene.transitionActive.load() != 0) return false;
    // Starts at 1 so that a failed query counts as alpha testing being on, which leads to the
    // clear.
    uint32_t alphaTest = 1;
    std::shared_ptr<gfx::Surface> target;
    if (gfx::Failed(d.GetRenderState(RenderState::AlphaTestEnable, &alphaTest)) || alphaTest != 0 ||
        gfx::Failed(d.GetRenderTarget(0, &target)) || !target)
        return false;
    const gfx::SurfaceDesc desc = target->GetDesc();
    return w >= static_cast<float>(desc.width) && h >= static_cast<float>(desc.height);
}

// Mixes the view's textures onto the window. During a crossfade currentPreset must be set, as its
// transition time drives the factor.
void CSceneComposer::ComposeView(gfx::Device& d, int view) {
    ViewResources& v = m_scene.views[view];
    const float w = m_scene.viewWindowWidth[view], h = m_scene.viewWindowHeight[view];
    float c = 0.0f;
    if (m_scene.transitionActive.load() != 0) {
        bool ended = false;
        c = CrossfadeFactor(Services().NowMs(), m_scene.transitionStartMs,
                            m_scene.currentPreset->fTransitionTime, &ended);
        // Ending the crossfade here, before the clear and the drawing, makes this same frame take
        // the opaque path with the current picture alone.
        if (ended) {
            if (c >= 1.0f && m_scene.previousShapes[view] != nullptr) {
                m_scene.previousShapes[view]->OnTransitionEnd();
            }
            m_scene.transitionActive.store(0);
        }
    }
    std::shared_ptr<gfx::Surface> depth;
    d.GetDepthStencilSurface(&depth);
    // The depth and stencil flags are added only with a depth surface bound, since Direct3D 9
    // refuses such a clear without one.
    uint32_t clearFlags =
        gfx::kClearTarget | (depth ? gfx::kClearZBuffer | gfx::kClearStencil : 0u);
    if (QuadCoversBackBuffer(d, w, h)) clearFlags &= ~gfx::kClearTarget;
    if (clearFlags != 0) d.Clear(0, nullptr, clearFlags, 0xFF000000u, 0.0f, 0);
    if (gfx::Failed(d.BeginScene())) return;
    const auto invert = [](const PresetRecord* r) {
        return r != nullptr && r->bInvertColor != 0 ? gfx::kTaTexture | gfx::kTaComplement
                                                    : gfx::kTaTexture;
    };
    // Both pictures are added onto black, each weighted by its alpha. At c = 0.25 the outgoing
    // quad has alpha 0.75 and the new one 0.25, so the weights sum to 1. Additive blending needs
    // the cleared target, which QuadCoversBackBuffer ensures by returning false during a
    // crossfade.
    if (m_scene.transitionActive.load() != 0) {
        d.SetRenderState(RenderState::AlphaBlendEnable, 1u);
        d.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        d.SetRenderState(RenderState::DestBlend, Blend::One);
        FillQuad(v.previousQuad, w, h, 1.0f - c);
        SetStage(d, TextureOp::Modulate, invert(m_scene.previousPreset), TextureOp::Modulate);
        d.SetTexture(0, v.previousTarget.Get());
        d.SetStreamSource(0, v.previousQuad.Get(), 0, sizeof(ComposeVertex));
        d.SetFVF(kFvfCompose);
        d.SetPixelShader(nullptr);
        d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
        d.SetTexture(0, nullptr);
        FillQuad(v.currentQuad, w, h, c);
    } else {
        FillQuad(v.currentQuad, w, h, 1.0f);
        d.SetRenderState(RenderState::AlphaBlendEnable, 0u);
    }
    // Each picture is inverted by its own preset's setting, through the complement of the texture
    // argument, so an inverted and a normal picture can fade into each other.
    SetStage(d, TextureOp::Modulate, invert(m_scene.currentPreset), TextureOp::Modulate);
    d.SetTexture(0, v.currentTarget.Get());
    d.SetStreamSource(0, v.currentQuad.Get(), 0, sizeof(ComposeVertex));
    d.SetFVF(kFvfCompose);
    d.SetPixelShader(nullptr);
    d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    d.SetTexture(0, nullptr);
    d.SetRenderState(RenderState::AlphaBlendEnable, 0u);
    d.EndScene();
}

// Copies the vertices into view 0's overlay buffer and draws them, so d must be view 0's device
// and count at most 6. The number of primitives has to fit the type: 5 vertices give 4 strip
// lines, 6 give 2 triangles, 4 give 2 separate lines. Texture and stage state are the caller's.
void CSceneComposer::DrawOverlayPrimitive(gfx::Device& d, PrimitiveType type,
                                          const ComposeVertex* vertices, int count,
                                          int primitives) {
    ViewResources& v = m_scene.views[0];
    void* p = nullptr;
    if (!v.overlay.Lock(&p) || p == nullptr) return;
    std::copy(vertices, vertices + count, static_cast<ComposeVertex*>(p));
    v.overlay.Unlock();
    d.SetStreamSource(0, v.overlay.Get(), 0, sizeof(ComposeVertex));
    d.SetFVF(kFvfCompose);
    d.SetPixelShader(nullptr);
    d.DrawPrimitive(type, 0, static_cast<uint32_t>(primitives));
}

void CSceneComposer::DrawFrequencyLabel(gfx::Device& d, float frequency, float y) {
    if (m_scene.font == nullptr) return;
    const std::string label = FrequencyLabel(frequency);
    // The text starts 6 above the given y. Callers pass the handle's top plus 11, so for a handle
    // at 100 the label starts at 105.
    m_scene.font->DrawText(d, static_cast<float>(FrequencyLabelX(label)), y - 6.0f, kLabelColour,
                           label);
}

// Draws the range bar and, with the on-screen display on, the guides for the size and move codes.
// The two are independent, so a guide can show without the bar. currentPreset must be set.
void CSceneComposer::DrawResponseRange(gfx::Device& d) {
    if (gfx::Failed(d.BeginScene())) return;
    const PresetRecord& live = *m_scene.currentPreset;
    const float w = m_scene.viewWindowWidth[0], h = m_scene.viewWindowHeight[0];
    const int mode = m_scene.displayMode.load();
    const int code = m_scene.statusCode.load();
    // Both bits of the mask 6 have to be set: a panel state of 7 shows the bar, a state of 2 or 4
    // does not.
    const bool barShown = m_scene.multiShapeImages.load() == 1 && mode != 6 && mode != 8 &&
                          (m_scene.controlPanelState.load() & 6) == 6;
    d.SetTexture(0, nullptr);
    SetStage(d, TextureOp::SelectArg1, gfx::kTaDiffuse, TextureOp::SelectArg1);
    if (barShown) {
        d.SetRenderState(RenderState::AlphaBlendEnable, 0u);
        d.SetRenderState(RenderState::ZEnable, 0u);
        const float yMax = ResponseRangeBar::FrequencyToY(live.fRespFreqMax, h);
        const float yMin = ResponseRangeBar::FrequencyToY(live.fRespFreqMin, h);
        ComposeVertex outline[5];
        // High frequencies lie at the top, so the maximum gives the upper edge and the smaller y.
        Outline(0, yMax, w - 1, yMin - 1, kRangeOutline, outline);
        DrawOverlayPrimitive(d, PrimitiveType::LineStrip, outline, 5, 4);
        // The handles must be updated before the callback, the quads and the labels, which all use
        // the new rectangles.
        m_rangeBar.Update(live.fRespFreqMin, live.fRespFreqMax, h, code);
        if (m_scene.handlesChanged)
            m_scene.handlesChanged(m_rangeBar.maxHandle, m_rangeBar.minHandle);
        d.SetTexture(0, m_scene.views[0].handleTexture.Get());
        SetStage(d, TextureOp::Modulate, gfx::kTaTexture, TextureOp::Modulate);
        for (const HandleRect* r : {&m_rangeBar.maxHandle, &m_rangeBar.minHandle}) {
            ComposeVertex quad[6];
            // Direct3D 9 puts pixel centres at whole coordinates, so the shift by half a pixel
            // lines the texels up with the pixels and keeps the handles sharp.
            Rectangle(r->left - 0.5f, r->top - 0.5f, r->right - 0.5f, r->bottom - 0.5f, 0xFFFFFFFF,
                      quad);
            DrawOverlayPrimitive(d, PrimitiveType::TriangleList, quad, 6, 2);
        }
        d.SetTexture(0, nullptr);
        SetStage(d, TextureOp::SelectArg1, gfx::kTaDiffuse, TextureOp::SelectArg1);
        DrawFrequencyLabel(d, live.fRespFreqMax, m_rangeBar.maxHandle.top + 11.0f);
        DrawFrequencyLabel(d, live.fRespFreqMin, m_rangeBar.minHandle.top + 11.0f);
    }
    if (m_scene.osdOn.load() == 1) {
        if (code == 14 || code == 15) {
            // nWidth and nHeight are percentages of the window, halved to measure from its centre.
            // With w = 1001 and nWidth = 50, hw is 250 and the outline runs from x 250.5 to 750.5.
            const float hw = live.nWidth * 0.01f * (w - 1) / 2.0f;
            const float hh = live.nHeight * 0.01f * (h - 1) / 2.0f;
            ComposeVertex area[5];
            Outline(w / 2 - hw, h / 2 - hh, w / 2 + hw, h / 2 + hh, kShapeArea, area);
            DrawOverlayPrimitive(d, PrimitiveType::LineStrip, area, 5, 4);
        } else if (code == 16 || code == 17) {
            // Panning runs from -50 at one edge to 50 at the other, with 0 in the middle: for w =
            // 800, a value of 25 gives (0.5 + 1) * 400 = 600. The vertical value is negated
            // because y grows downwards, so positive panning moves the cross up.
            const float x = (live.nPanningx * 0.02f + 1.0f) * w / 2.0f;
            const float y = (-live.nPanningy * 0.02f + 1.0f) * h / 2.0f;
            const ComposeVertex cross[4] = {
                Point(x - 10, y, kStatusColour), Point(x + 10, y, kStatusColour),
                Point(x, y - 10, kStatusColour), Point(x, y + 10, kStatusColour)};
            DrawOverlayPrimitive(d, PrimitiveType::LineList, cross, 4, 2);
        }
    }
    d.EndScene();
}

void CSceneComposer::DrawStatusText(gfx::Device& d) {
    if (gfx::Failed(d.BeginScene())) return;
    const StatusValues values = m_scene.GetStatusValues();
    if (m_scene.font != nullptr) {
        const int code = m_scene.statusCode.load();
        const PresetRecord& live = *m_scene.currentPreset;
        const bool voiceInfoShown = m_scene.voiceStatsOn.load() != 0;
        // Zero is a valid typed number; the default of -1 means none is being typed.
        if (values.typedPresetNumber >= 0) {
            // Code 0 in place of the current code keeps the typed number at the usual start of
            // status texts, even while a Move text stands beside the picture's centre.
            const TextPlace at = StatusTextPlace(0, live, 0, 0, voiceInfoShown);
            char text[64];
            std::snprintf(text, sizeof text, "Input Preset Number - %d", values.typedPresetNumber);
            m_scene.font->DrawText(d, at.x, at.y, kStatusColour, text);
        }
        const TextPlace at = StatusTextPlace(code, live, m_scene.viewWindowWidth[0],
                                             m_scene.viewWindowHeight[0], voiceInfoShown);
        m_scene.font->DrawText(d, at.x, at.y, kStatusColour,
                               StatusText(code, live, *m_scene.currentAddon, values));
    }
    d.EndScene();
}

void CSceneComposer::DrawVoiceInfo(gfx::Device& d) {
    if (gfx::Failed(d.BeginScene())) return;
    // Without a source the default VoiceInfo is shown, whose average colour is black.
    const VoiceInfo info = m_scene.voiceInfo ? m_scene.voiceInfo() : VoiceInfo{};
    std::string lines[3];
    VoiceInfoLines(info, lines);
    if (m_scene.font != nullptr) {
        for (int line = 0; line < 3; ++line) {
            const float y = kVoiceInfoLineY[line];
            // The rim comes from drawing the line eight times, shifted by one pixel in each
            // direction, and then once in grey on top. The grey text must come last or the rim
            // would cover it.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx != 0 || dy != 0)
                        m_scene.font->DrawText(d, kVoiceInfoLeft + dx, y + dy, kVoiceOutline,
                                               lines[line]);
            m_scene.font->DrawText(d, kVoiceInfoLeft, y, kVoiceColour, lines[line]);
        }
    }
    // The square has to show the average colour exactly, so texture and blending are switched off
    // and the colour is taken from the vertices alone.
    d.SetTexture(0, nullptr);
    d.SetRenderState(RenderState::AlphaBlendEnable, 0u);
    SetStage(d, TextureOp::SelectArg1, gfx::kTaDiffuse, TextureOp::SelectArg1);
    ComposeVertex swatch[6];
    Rectangle(kVoiceSwatchLeft, kVoiceSwatchTop, kVoiceSwatchRight, kVoiceSwatchBottom,
              Argb(0xFF, info.red, info.green, info.blue), swatch);
    DrawOverlayPrimitive(d, PrimitiveType::TriangleList, swatch, 6, 2);
    ComposeVertex outline[5];
    Outline(kVoiceSwatchLeft, kVoiceSwatchTop, kVoiceSwatchRight, kVoiceSwatchBottom,
            Argb(0xFF, 128, 128, 128), outline);
    DrawOverlayPrimitive(d, PrimitiveType::LineStrip, outline, 5, 4);
    d.EndScene();
}

void CSceneComposer::DrawOverlayImage(gfx::Device& d, int view) {
    if (m_scene.logoOn.load() != 1) return;
    ViewResources& v = m_scene.views[view];
    if (gfx::Failed(d.BeginScene())) return;
    // Blending stays off and the alpha test cuts the logo out: pixels with an alpha below 8 of 255
    // are dropped, the others replace the picture.
    d.SetRenderState(RenderState::AlphaBlendEnable, 0u);
    d.SetRenderState(RenderState::SrcBlend, Blend::One);
    d.SetRenderState(RenderState::DestBlend, Blend::One);
    d.SetRenderState(RenderState::AlphaTestEnable, 1u);
    d.SetRenderState(RenderState::AlphaRef, 8u);
    d.SetRenderState(RenderState::AlphaFunc, gfx::Cmp::GreaterEqual);
    d.SetRenderState(RenderState::ZEnable, 0u);
    const float w = m_scene.viewWindowWidth[view], h = m_scene.viewWindowHeight[view];
    const float s = w * 0.00078125f;  // the logo is laid out for a 1280-pixel width
    ComposeVertex quad[6];
    // Places the logo in the bottom left corner. At a width of 1280 it is 300 by 47 pixels; at
    // 1920 s is 1.5 and it becomes 450 by 70.5. The height follows the width, so the proportions
    // hold in any window.
    Rectangle(0, h - 47 * s, 300 * s, h, 0xFFFFFFFF, quad);
    void* p = nullptr;
    if (v.logoQuad.Lock(&p) && p != nullptr) {
        std::copy(quad, quad + 6, static_cast<ComposeVertex*>(p));
        v.logoQuad.Unlock();
        const PresetRecord* live = m_scene.currentPreset;
        // The logo is inverted along with the current picture.
        SetStage(d, TextureOp::Modulate,
                 live != nullptr && live->bInvertColor != 0 ? gfx::kTaTexture | gfx::kTaComplement
                                                            : gfx::kTaTexture,
                 TextureOp::Modulate);
        d.SetTexture(0, v.logoTexture.Get());
        d.SetStreamSource(0, v.logoQuad.Get(), 0, sizeof(ComposeVertex));
        d.SetFVF(kFvfCompose);
        d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
        d.SetTexture(0, nullptr);
    }
    // Alpha testing must be off again for the next frame: left on, it would make
    // QuadCoversBackBuffer ask for a clear and could drop pixels of the composed picture.
    d.SetRenderState(RenderState::AlphaTestEnable, 0u);
    d.EndScene();
}

}  // namespace vtn::visual
