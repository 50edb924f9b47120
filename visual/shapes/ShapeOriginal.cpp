/*
 * Turns the frame's colour peaks into elements and draws them flat, through a zoom camera or as
 * fading trails. Update fills m_frame, Animate stamps elements and puts them into the list, and
 * Render draws that list. In the zoom modes the list survives between frames and AgeElement moves
 * each element by its age; in the other modes it is emptied after drawing. Stay and flow keep the
 * past as a picture instead: RenderTrails draws into one target, shows it, swaps the pair and
 * prepares the next frame from a shifted, dimmed copy.
 */
#include "visual/shapes/ShapeOriginal.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "visual/d3d/RenderTarget.h"
#include "visual/shapes/SafeMath.h"

namespace vtn::visual {

namespace {
// Shared by all instances of this shape, so group numbers run on when one object replaces another.
uint8_t g_originalGroup = 0;
}

uint8_t& CShapeOriginal::GroupCounter() {
    return g_originalGroup;
}

int* CShapeOriginal::GetUIFlags(int* flags, const PresetRecord& record) {
    const int image = record.bImageShape != 0;
    const int mode = record.eDelayMode;
    // Each triple is a first index, a last index and the value for that range. Mode 4, for
    // example, turns on 14, 16 to 19 and 23 and turns off 13 and 15.
    return SetFlagRanges(flags, {{0, 7, 1},
                                 {8, 9, image},
                                 {10, 11, image && record.bAnimateShape != 0},
                                 {12, 12, 1},
                                 {13, 13, mode != 0 && mode != 4},
                                 {14, 14, mode < 0 || mode > 3},
                                 {15, 15, mode == 1},
                                 {16, 19, mode == 4},
                                 {20, 22, 1},
                                 {23, 23, mode == 2 || mode == 3 || mode == 4},
                                 {25, 25, image},
                                 {26, 27, 1},
                                 {30, 30, 1}});
}

bool CShapeOriginal::IsZoomMode() const {
    return Record->eDelayMode == kDelayZoomIn || Record->eDelayMode == kDelayZoomOut;
}

bool CShapeOriginal::ListLivesOneFrame() const {
    return !IsZoomMode();
}

void CShapeOriginal::Update() {
    const int mode = Record->eDelayMode;
    // The start depth leaves room for the flight in AgeElement: zoom-in starts at 0.5 and comes
    // towards the camera at -4.2, zoom-out starts at -0.5 and moves away from it.
    const float z0 = mode == kDelayZoomIn ? 0.5f : (mode == kDelayZoomOut ? -0.5f : 0.0f);
    const float levelFactor = IsZoomMode() ? 2.55f : 1.7f;
    ElementCount = 0;
    const int records = ColorAnalysis->ShapeRecordCount();
    for (int i = 0; i < records && ElementCount < kFrameElements; ++i) {
        OriginalElement& e = m_frame[ElementCount];
        // A rejected record does not advance ElementCount, so the next record reuses the slot and
        // the accepted elements stay without gaps.
        if (!BeginElement(i, e, levelFactor)) continue;
        e.pan = PanAtBin(e.bin);
        // A pan of 15 at a width of 100 gives x = 1; a width of 50 halves that.
        e.x = e.pan * 0.06666667f * (Record->nWidth * 0.01f);
        e.y = -(FrequencyToPosition(e.frequency) * Record->nHeight * 0.02f);
        e.depth = z0;
        if (Addon->bSizeFreeze == 1) {
            e.size = Record->nShapeSize * 0.012f;
        } else {
            // A levelSize of 100 with a shape size of 50 gives 100 * 0.8 * 0.012592593 * 0.5,
            // about 0.5, before the FFT boost. The frozen size above ignores the level and would
            // be 0.6.
            e.size =
                (e.levelSize * 0.8f * 0.012592593f) * (Record->nShapeSize * 0.01f) * FftSizeBoost();
        }
        MixRecordColour(i, e);
        FillWave(i, 32767.0, e.wave);
        ++ElementCount;
    }
}

bool CShapeOriginal::Animate(OriginalElement* elements, int count) {
    const int mode = Record->eDelayMode;
    const bool atEnd = mode == kDelayStay || mode == kDelayZoomOut || mode == kDelayFlow;
    const double now = Services().NowMs();
    // With a main tone each element gets a group number of its own; otherwise all elements of this
    // call share one, and the counter moves on once after the loops.
    const bool perElement = ColorAnalysis != nullptr && ColorAnalysis->MainTone();
    uint8_t& group = GroupCounter();
    if (atEnd) {
        for (int i = 0; i < count; ++i) {
            Stamp(elements[i], now, group);
            elements[i].imageChoice = -1;
            Append(elements[i], false);
            if (perElement) group = NextGroup(group);
        }
    } else {
        // Walking backwards while inserting at the front keeps the array order: A, B, C go in as
        // C, B, A and end up as A, B, C ahead of the older elements.
        for (int i = count - 1; i >= 0; --i) {
            Stamp(elements[i], now, group);
            elements[i].imageChoice = -1;
            Append(elements[i], true);
            if (perElement) group = NextGroup(group);
        }
    }
    if (!perElement) group = NextGroup(group);
    return true;
}

bool CShapeOriginal::AgeElement(const OriginalElement& e, double now, AgedElement& out) const {
    KeepPlace(e, out);
    out.red = e.red;
    out.green = e.green;
    out.blue = e.blue;
    out.opacity = 1.0f;
    if (!IsZoomMode()) return true;
    // The age in milliseconds becomes a progress value: at speed 5, one second gives f = 1. Depth
    // and opacity both derive from it, so they stay in step whatever the frame rate.
    const float f = static_cast<float>(now - e.birth) * (Record->nFoSpeed * 0.2f) * 0.001f;
    out.depth = Record->eDelayMode == kDelayZoomIn ? e.depth - f * 3.5f : e.depth + f * 11.0f;
    // These limits are the near and far planes of the camera in SetupView. Zoom-in reaches -3 at f
    // = 1, zoom-out reaches 8 at about f = 0.77, and returning false reports the element as
    // finished.
    if (out.depth < -3.0f || out.depth > 8.0f) return false;
    const float start = static_cast<float>(Record->nFoStartValue);
    const float end = static_cast<float>(Record->nFoEndValue);
    // The factor 0.7 means the end value is not reached within the flight: from 100 to 0, a
    // zoom-in element still has opacity 0.3 when it meets the near plane.
    out.opacity = (start + (end - start) * f * 0.7f) * 0.01f;
    if (out.opacity < 0.0f) return false;
    ApplyOpacity(e, out);
    return true;
}

// Spreads a drop from one brightness to another over a number of ticks using whole-number
// subtractions, because the targets hold integer channels. The fraction of a step left over is
// carried in m_fadeAccumulator between calls.
uint32_t CShapeOriginal::FadeStep(int from, int to, float ticks) {
    const int c = TruncToInt(ticks);
    if (c == 0 || from == 0) return 0xFFFFFFFFu;  // wipe the old picture at once
    const int d = from - to;
    int step = 0;
    double f = 0.0;
    double previous = 0.0;
    // Looks for the smallest subtraction i whose number of steps, d / i rounded up, fits into c
    // ticks. For 255 to 0 in 60 ticks, 4 needs 64 steps and is too slow, while 5 needs 51 and is
    // taken. If the target value is not below the start value, the loop does not run and nothing
    // fades.
    for (int i = 1; d >= i; ++i) {
        const double fi = std::ceil(static_cast<double>(d) / i);
        if (fi != previous && fi <= c) {
            step = i;
            f = fi;
            break;
        }
        previous = fi;
    }
    // In that example each call adds 51 / 60 = 0.85: the first call returns 0, the second reaches
    // 1.7, returns 5 in every byte and keeps 0.7.
    m_fadeAccumulator += static_cast<float>(f / c);
    if (m_fadeAccumulator < 1.0f) return 0;
    const int m = TruncToInt(m_fadeAccumulator);
    m_fadeAccumulator -= static_cast<float>(m);
    const uint32_t b = static_cast<uint32_t>(step * m) & 0xFF;
    return b * 0x01010101u;
}

FeedbackQuad CShapeOriginal::ComputeFeedbackQuad() {
    const float w = TargetWidth, h = TargetHeight;
    FeedbackQuad q;
    q.right = w - 0.5f;
    q.bottom = h - 0.5f;
    const float fps = Services().MeasuredFps();
    // Ticks tie the motion to the target rate instead of the real one. At 30 measured and 60
    // wanted frames each call adds 2 ticks and the shift doubles; at 120 measured it adds 0.5 and
    // the picture moves on every second frame. Without a measurement no ticks are added.
    if (fps != 0.0f) m_tickAccumulator += Services().TargetFps() / fps;
    // Before a full tick is due, the quad is unshifted with fade 0, so the old picture is copied
    // as it is.
    if (m_tickAccumulator < 1.0f) return q;
    const int k = TruncToInt(m_tickAccumulator);
    m_tickAccumulator -= static_cast<float>(k);
    const float t = static_cast<float>(k) * static_cast<float>(Record->nFoSpeed);
    const float px = Record->nPanningx * 0.02f, py = Record->nPanningy * 0.02f;
    const float vw = WindowWidth, vh = WindowHeight;
    if (Record->eDelayMode == kDelayStay) {
        // Stay does not move the picture; it only fades it from full to black, with the time
        // turned into ticks by the measured rate.
        q.fade = FadeStep(255, 0, fps * Record->fFoTime);
        return q;
    }
    // A flow speed of 0 moves nothing and fades nothing.
    if (Record->eDelayMode != kDelayFlow || t == 0.0f) return q;
    // The percentages become channel values for FadeStep, so 100 becomes 255.
    const int s = TruncToInt(Record->nFoStartValue * 0.01f * 255.0f);
    const int e = TruncToInt(Record->nFoEndValue * 0.01f * 255.0f);
    switch (Record->eFoFlow) {
        case kFlowLeft:
            q.clearStrip = true;
            q.clearX0 = TruncToInt(w - t - 1.0f), q.clearY0 = 0;
            q.clearX1 = static_cast<int>(w), q.clearY1 = static_cast<int>(h);
            // The tick count is the distance from the panned centre to the edge the flow runs to,
            // divided by the shift. For a window 1000 wide, no panning and a shift of 5 it is 500
            // / 5 = 100, so the fade is spread over the way to that edge. The other directions
            // measure to their own edge.
            q.fade = FadeStep(s, e, (px + 1.0f) * vw * 0.5f / t);
            q.left = -t - 0.5f;
            q.right -= t;
            break;
        case kFlowRight:
            q.clearStrip = true;
            q.clearX0 = 0, q.clearY0 = 0;
            q.clearX1 = TruncToInt(t), q.clearY1 = static_cast<int>(h);
            q.fade = FadeStep(s, e, (1.0f - px) * vw * 0.5f / t);
            q.left = t - 0.5f;
            q.right += t;
            break;
        case kFlowUp:
            q.clearStrip = true;
            q.clearX0 = 0, q.clearY0 = TruncToInt(h - t - 1.0f);
            q.clearX1 = static_cast<int>(w), q.clearY1 = static_cast<int>(h);
            q.fade = FadeStep(s, e, (1.0f - py) * vh * 0.5f / t);
            q.top = -t - 0.5f;
            q.bottom -= t;
            break;
        case kFlowDown:
            q.clearStrip = true;
            q.clearX0 = 0, q.clearY0 = 0;
            q.clearX1 = static_cast<int>(w), q.clearY1 = TruncToInt(t);
            q.fade = FadeStep(s, e, (py + 1.0f) * vh * 0.5f / t);
            q.top = t - 0.5f;
            q.bottom += t;
            break;
        default:
            break;
    }
    return q;
}

void CShapeOriginal::SetupView(gfx::Device& d) {
    if (!IsZoomMode()) {
        SetupTransforms(d);
        return;
    }
    // A perspective camera that the elements fly towards or away from.
    const float a = WindowHeight / WindowWidth;
    // Moving the eye and its target together shifts the picture without turning the camera.
    const float ex = -Record->nPanningx * 0.04f / a, ey = -Record->nPanningy * 0.04f / a;
    d.SetTransform(gfx::TransformType::View,
                   gfx::MatrixLookAtLH({ex, ey, -4.2f}, {ex, ey, 0.0f}, {0.0f, 1.0f, 0.0f}));
    d.SetTransform(gfx::TransformType::World,
                   gfx::MatrixRotationZ(Record->nRotateScr * 0.5f * -3.1415927f));
    // With the eye at -4.2, the near distance 1.2 and the far distance 12.2 put the planes at
    // depths -3 and 8. Change these together with the limits in AgeElement, or elements are
    // clipped before they end or linger unseen.
    d.SetTransform(gfx::TransformType::Projection,
                   gfx::MatrixPerspectiveFovLH(0.7853982f, 1.0f, 1.2f, 12.2f));
}

bool CShapeOriginal::CreateDeviceObjects(gfx::Device* device) {
    // Releasing first lets a repeated call, for instance after a size change, replace the old
    // objects.
    ReleaseDeviceObjects();
    m_device = device;
    if (!CreateListObjects(1)) return false;
    const float w = TargetWidth, h = TargetHeight;
    const uint32_t clearWhite = 0x00FFFFFF;
    // The corners sit half a pixel up and left so that, under Direct3D 9 rules, each texel falls
    // on exactly one pixel.
    const ComposeVertex quad[6] = {
        {-0.5f, -0.5f, 0, 1, clearWhite, 0, 0},    {w - 0.5f, -0.5f, 0, 1, clearWhite, 1, 0},
        {-0.5f, h - 0.5f, 0, 1, clearWhite, 0, 1}, {-0.5f, h - 0.5f, 0, 1, clearWhite, 0, 1},
        {w - 0.5f, -0.5f, 0, 1, clearWhite, 1, 0}, {w - 0.5f, h - 0.5f, 0, 1, clearWhite, 1, 1}};
    for (auto& vb : m_fullViewVB) {
        if (!CreateVB(sizeof quad, kFvfCompose, vb) || !Fill(vb, quad, sizeof quad)) return false;
    }
    if (!CreateVB(4 * sizeof(ComposeVertex), kFvfCompose, m_feedbackVB) ||
        !CreateQuadIB(1, m_feedbackIB) ||
        !CreateTarget(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, m_frontTarget) ||
        !CreateTarget(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, m_backTarget)) {
        return false;
    }
    // New render targets have undefined contents, and the first trail frame draws over whatever
    // the front target holds.
    OnTransitionEnd();
    ReadBlendCaps();
    return true;
}

void CShapeOriginal::ReleaseDeviceObjects() {
    for (auto& vb : m_fullViewVB) vb.Release();
    m_feedbackVB.Release();
    m_feedbackIB.Release();
    m_frontTarget.Release();
    m_backTarget.Release();
    ElementListShape::ReleaseDeviceObjects();
}

void CShapeOriginal::OnTransitionEnd() {
    if (!m_device) return;
    for (YDXTexture* target : {&m_frontTarget, &m_backTarget}) {
        RenderTargetScope scope(*m_device, *target, nullptr);
        if (scope.Ok()) m_device->Clear(0, nullptr, gfx::kClearTarget, 0, 1.0f, 0);
    }
}

bool CShapeOriginal::Render() {
    if (!m_device) return false;
    gfx::Device& d = *m_device;
    SetupTransforms(d);
    // The background clears the whole target first.
    DrawBackground(d, m_backgroundVB, m_backgroundIB);
    const int mode = Record->eDelayMode;
    // These modes draw straight to the view and need no trail targets.
    if (mode == kDelayNone || IsZoomMode()) {
        const bool ok = DrawElementList(d);
        // Without motion the elements never age out: they live one frame.
        if (ListLivesOneFrame()) m_list.clear();
        return ok;
    }
    return RenderTrails(d);
}

void CShapeOriginal::DrawFrontOverView(gfx::Device& d) {
    using gfx::RenderState;
    using gfx::TextureOp;
    using gfx::TextureStageState;
    if (gfx::Failed(d.BeginScene())) return;
    d.SetRenderState(RenderState::CullMode, gfx::Cull::CCW);
    d.SetRenderState(RenderState::DitherEnable, 0u);
    d.SetRenderState(RenderState::Lighting, 0u);
    d.SetRenderState(RenderState::ZEnable, 0u);
    const bool additive = Record->bAlphaBlend != 0;
    if (additive) {
        d.SetRenderState(RenderState::AlphaBlendEnable, 1u);
        d.SetRenderState(RenderState::SrcBlend, gfx::Blend::One);
        d.SetRenderState(RenderState::DestBlend, gfx::Blend::One);
        d.SetRenderState(RenderState::AlphaTestEnable, 0u);
    } else {
        // Without blending, the alpha test decides what covers the background. The trail copy
        // lowers alpha along with colour, so a faded pixel drops below 8 and the background shows
        // again.
        d.SetRenderState(RenderState::AlphaBlendEnable, 0u);
        d.SetRenderState(RenderState::AlphaTestEnable, 1u);
        d.SetRenderState(RenderState::AlphaRef, 8u);
        d.SetRenderState(RenderState::AlphaFunc, gfx::Cmp::GreaterEqual);
    }
    d.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    d.SetTextureStageState(0, TextureStageState::ColorArg1, gfx::kTaTexture);
    d.SetTextureStageState(0, TextureStageState::ColorArg2,
                           additive ? gfx::kTaDiffuse : gfx::kTaCurrent);
    // The quad's vertex alpha is 0, so the alpha-tested path has to take the texture's alpha
    // alone; multiplying would make every pixel fail the test. The additive path blends One with
    // One, where alpha has no effect on colour.
    d.SetTextureStageState(0, TextureStageState::AlphaOp,
                           additive ? TextureOp::Modulate : TextureOp::SelectArg1);
    d.SetTextureStageState(0, TextureStageState::AlphaArg1, gfx::kTaTexture);
    d.SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::kTaDiffuse);
    d.SetTexture(0, m_frontTarget.Get());
    d.SetStreamSource(0, m_fullViewVB[0].Get(), 0, sizeof(ComposeVertex));
    d.SetFVF(kFvfCompose);
    d.SetPixelShader(nullptr);
    d.DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, 2);
    d.SetRenderState(RenderState::AlphaBlendEnable, 0u);
    d.SetRenderState(RenderState::AlphaTestEnable, 0u);
    d.SetRenderState(RenderState::ZEnable, 0u);
    d.SetTexture(0, nullptr);
    d.EndScene();
}

int CShapeOriginal::UncoveredBands(const FeedbackQuad& q, gfx::Rect out[4]) const {
    const int w = static_cast<int>(TargetWidth), h = static_cast<int>(TargetHeight);
    // Pixel x lies inside the quad when left < x < right (the edges sit half a pixel off).
    const auto first = [](float edge, int size) {
        return static_cast<int>(std::clamp(std::floor(edge) + 1.0f, 0.0f, float(size)));
    };
    const auto end = [](float edge, int size) {
        return static_cast<int>(std::clamp(std::ceil(edge), 0.0f, float(size)));
    };
    // For a target 800 wide and a quad from -5.5 to 794.5, x0 is 0 and x1 is 795, leaving columns
    // 795 to 799 to clear.
    const int x0 = first(q.left, w), x1 = end(q.right, w);
    const int y0 = first(q.top, h), y1 = end(q.bottom, h);
    if (x0 >= x1 || y0 >= y1) {
        out[0] = {0, 0, w, h};
        return 1;
    }
    int n = 0;
    // The upper and lower bands take the full width and the side bands only the rows between them,
    // so no pixel is cleared twice.
    if (y0 > 0) out[n++] = {0, 0, w, y0};
    if (y1 < h) out[n++] = {0, y1, w, h};
    if (x0 > 0) out[n++] = {0, y0, x0, y1};
    if (x1 < w) out[n++] = {x1, y0, w, y1};
    return n;
}

bool CShapeOriginal::RenderTrails(gfx::Device& d) {
    using gfx::TextureOp;
    using gfx::TextureStageState;
    {
        // The front target already holds the faded past from the previous frame, so the new
        // elements are drawn on top of it. The inner block ends the scope before the picture is
        // drawn over the view.
        RenderTargetScope front(d, m_frontTarget, nullptr);
        if (front.Ok() && !DrawElementList(d)) {
            m_list.clear();
            return false;
        }
    }
    // The elements now live on in the picture; keeping them in the list would redraw them at full
    // strength next frame and stop the trail from fading.
    m_list.clear();
    DrawFrontOverView(d);
    // The picture just shown is the old picture of the next frame: it becomes the back target
    // instead of being copied there, and the old back target is drawn into next.
    std::swap(m_frontTarget, m_backTarget);
    RenderTargetScope front(d, m_frontTarget, nullptr);
    // The view is already complete here, so failing to prepare the next frame does not count as a
    // failed render.
    if (!front.Ok()) return true;
    const FeedbackQuad q = ComputeFeedbackQuad();
    if (q.clearStrip) {
        const gfx::Rect strip{q.clearX0, q.clearY0, q.clearX1, q.clearY1};
        d.Clear(1, &strip, gfx::kClearTarget, 0, 1.0f, 0);
    }
    // The faded copy overwrites every pixel it covers; only the rest is cleared.
    gfx::Rect uncovered[4];
    const int bands = UncoveredBands(q, uncovered);
    // An unshifted quad leaves no bands, and a Direct3D clear with a count of zero is meant for
    // the whole target.
    if (bands > 0) d.Clear(static_cast<uint32_t>(bands), uncovered, gfx::kClearTarget, 0, 1.0f, 0);
    const ComposeVertex quad[4] = {{q.left, q.top, 0, 1, q.fade, 0, 0},
                                   {q.right, q.top, 0, 1, q.fade, 1, 0},
                                   {q.left, q.bottom, 0, 1, q.fade, 0, 1},
                                   {q.right, q.bottom, 0, 1, q.fade, 1, 1}};
    // After the swap this target still holds an older picture, so the failure paths clear it to
    // keep that picture from reappearing.
    if (!Fill(m_feedbackVB, quad, sizeof quad)) {
        d.Clear(0, nullptr, gfx::kClearTarget, 0, 1.0f, 0);
        return false;
    }
    if (gfx::Failed(d.BeginScene())) {
        d.Clear(0, nullptr, gfx::kClearTarget, 0, 1.0f, 0);
        return true;
    }
    // Every channel of the old picture drops by the fade value.
    d.SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::TextureFilter::Point);
    // Point sampling keeps the copy sharp; a filtered copy repeated every frame could blur the
    // trails more and more.
    d.SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::TextureFilter::Point);
    d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0u);
    d.SetRenderState(gfx::RenderState::AlphaTestEnable, 0u);
    // Subtraction stops at 0, so a fade of 0xFFFFFFFF blackens the copy and 0x05050505 takes 5
    // from each channel, alpha included.
    d.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Subtract);
    d.SetTextureStageState(0, TextureStageState::ColorArg1, gfx::kTaTexture);
    d.SetTextureStageState(0, TextureStageState::ColorArg2, gfx::kTaDiffuse);
    d.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Subtract);
    d.SetTextureStageState(0, TextureStageState::AlphaArg1, gfx::kTaTexture);
    d.SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::kTaDiffuse);
    d.SetTexture(0, m_backTarget.Get());
    d.SetStreamSource(0, m_feedbackVB.Get(), 0, sizeof(ComposeVertex));
    d.SetFVF(kFvfCompose);
    d.SetIndices(m_feedbackIB.Get());
    d.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
    // After the next swap this texture is a render target, and Direct3D does not allow it to be
    // sampled at the same time.
    d.SetTexture(0, nullptr);
    d.SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::TextureFilter::None);
    d.SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::TextureFilter::None);
    d.EndScene();
    return true;
}

}  // namespace vtn::visual
