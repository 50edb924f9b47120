#include "platform/gfx/Device.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/gfx/GlContext.h"
#include "platform/gfx/Shader.h"
#include "platform/gfx/ShmPresenter.h"
#include "platform/gfx/VideoMemory.h"
#include "platform/sys/Trace.h"

namespace vtn::gfx {

namespace detail {

// GL objects of one device; they live in the one shared context.
struct DeviceGl {
    // The vertex array and framebuffer are generated by the first BindTarget; zero means not
    // generated yet, which the destructor checks as well.
    GLuint vao{};
    GLuint fbo{};
    // One sampler object serves the whole device. PrepareDraw generates it at the first textured
    // draw and writes its parameters again for every textured draw.
    GLuint sampler{};
    // Belongs to the native window in `windowId`. Present drops it as soon as the window reports
    // another native handle.
    EGLSurface windowSurface{EGL_NO_SURFACE};
    uintptr_t windowId{};
    // Set when EGL refuses a surface for this window, so that later frames go straight to
    // read-back. Cleared when the native handle changes.
    bool windowSurfaceFailed{};
    // Kept between frames so the read-back path need not allocate a picture each time.
    std::vector<uint32_t> readBack;
    // What the framebuffer has attached: attaching again ends the renderer's batch of work, so
    // an unchanged target is left as it is. Held, so that their names cannot be reused meanwhile.
    std::shared_ptr<GlTexture> attachedColour;
    // Part of the comparison in AttachTarget: the same texture at another mip level counts as a
    // different target.
    uint32_t attachedLevel{};
    // Null means no depth attached. Like the colour entry it must follow what the framebuffer
    // really holds, or AttachTarget skips a change that is needed.
    std::shared_ptr<GlRenderbuffer> attachedDepth;
    // Software renderers present through shared memory; a scaled frame is read from `scaled`.
    std::unique_ptr<ShmPresenter> shm;
    // Framebuffer and renderbuffer for the scaled copy, made by ReadBackBuffer the first time the
    // window and back buffer differ in size. The stored width and height tell when the storage
    // must be allocated anew.
    GLuint scaledFbo{};
    GLuint scaledColour{};
    uint32_t scaledWidth{}, scaledHeight{};
    // What trial draws go to instead of the device's targets, by format and size: the renderer
    // builds a draw's code only when some of it lands inside the target. A texture holds its
    // level only weakly: the stand-in's texture is kept, or it has no storage to draw into.
    // The stand-ins are smaller than their targets (kTrialShrink), the draws scaled to them.
    using TrialKey = std::tuple<uint32_t, uint32_t, uint32_t>;
    // The key holds the format and the full size of the real target, not the shrunk size. EndTrial
    // empties both maps.
    std::map<TrialKey, std::pair<std::shared_ptr<Texture>, std::shared_ptr<Surface>>> trialTargets;
    std::map<TrialKey, std::shared_ptr<Surface>> trialDepths;
};

namespace {
// Maps a stored blend factor to GL. `usesConstant` is set to true for the two constant factors and
// otherwise left alone, so the caller starts it at false and can pass the same flag for source and
// destination. An unknown value becomes GL_ONE.
GLenum GlBlend(uint32_t b, bool* usesConstant) {
    switch (Blend(b)) {
        case Blend::Zero:
            return GL_ZERO;
        case Blend::One:
            return GL_ONE;
        case Blend::SrcColor:
            return GL_SRC_COLOR;
        case Blend::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha:
            return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha:
            return GL_DST_ALPHA;
        case Blend::InvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor:
            return GL_DST_COLOR;
        case Blend::InvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat:
            return GL_SRC_ALPHA_SATURATE;
        case Blend::BlendFactor:
            *usesConstant = true;
            return GL_CONSTANT_COLOR;
        case Blend::InvBlendFactor:
            *usesConstant = true;
            return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

// An unknown comparison falls back to less-or-equal, the same test ResetState chooses for ZFunc.
GLenum GlCompare(uint32_t c) {
    switch (Cmp(c)) {
        case Cmp::Never:
            return GL_NEVER;
        case Cmp::Less:
            return GL_LESS;
        case Cmp::Equal:
            return GL_EQUAL;
        case Cmp::LessEqual:
            return GL_LEQUAL;
        case Cmp::Greater:
            return GL_GREATER;
        case Cmp::NotEqual:
            return GL_NOTEQUAL;
        case Cmp::GreaterEqual:
            return GL_GEQUAL;
        case Cmp::Always:
            return GL_ALWAYS;
    }
    return GL_LEQUAL;
}

// Splits a packed ARGB value into red, green, blue, alpha floats from 0 to 1. For example
// 0x80FF0000 gives 1, 0, 0 and 128/255, about 0.502.
void ColourOf(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// The fallback for an unknown type draws nothing in practice, because VertexCount answers 0 for
// it.
GLenum GlPrimitive(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::PointList:
            return GL_POINTS;
        case PrimitiveType::LineList:
            return GL_LINES;
        case PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::TriangleList:
            return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan:
            return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// Vertices or indices needed for a number of primitives: 4 primitives take 8 in a line list, 5 in
// a line strip, 12 in a triangle list and 6 in a triangle strip or fan. Strips and fans would give
// 1 or 2 even for zero primitives, so the draw methods return before asking.
uint32_t VertexCount(PrimitiveType t, uint32_t primitives) {
    switch (t) {
        case PrimitiveType::PointList:
            return primitives;
        case PrimitiveType::LineList:
            return primitives * 2;
        case PrimitiveType::LineStrip:
            return primitives + 1;
        case PrimitiveType::TriangleList:
            return primitives * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan:
            return primitives + 2;
    }
    return 0;
}
}  // namespace
}  // namespace detail

using detail::ContextScope;

namespace {
// Far above anything drawn here; a larger request is a fault, answered without trying.
constexpr uint32_t kMaxBufferBytes = 256u << 20;

// The variants the one context has drawn; every device draws with that context.
struct DrawnVariantSet {
    // Guards `seen`. The counter is atomic so that it can be read without taking the lock.
    std::mutex lock;
    std::set<DrawVariant> seen;
    std::atomic<uint64_t> count{};
};
// A function-local static is built on first use, and the language makes that initialisation
// thread-safe.
DrawnVariantSet& Drawn() {
    static DrawnVariantSet drawn;
    return drawn;
}

// The steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so just differences between two readings mean something.
double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Trial draws go to stand-ins this many times smaller each way, with the viewport and scissor
// scaled alike: the renderer's code does not depend on the target's size, the pixel work does.
constexpr uint32_t kTrialShrink = 4;
// At least 1, since a target or viewport of size zero could not be drawn into: 1280 becomes 320,
// while 3 would divide to 0 and becomes 1.
uint32_t Shrunk(uint32_t n) {
    return std::max(1u, n / kTrialShrink);
}

// A first draw builds the renderer's code for its variant: the trace says what that cost.
void TraceFirstDraw(const DrawVariant& v, double sinceMs) {
    // Leaves before formatting anything when tracing is off.
    if (!sys::TraceEnabled()) return;
    sys::DebugTrace(
        "gfx: first draw of a variant in %.1f ms (primitive %u, target %u, depth %u, texture %u, "
        "blend %u/%u, alpha test %u, colour op %u)\n",
        NowMs() - sinceMs, v.primitive, uint32_t(v.targetFormat), uint32_t(v.depthFormat),
        uint32_t(v.textureFormat), v.srcBlend, v.destBlend, v.shader.alphaFunc, v.shader.colorOp);
}
}  // namespace

// Counts distinct variants over all devices, without the lock, so it is cheap enough to poll.
uint64_t Device::FirstDrawnVariants() {
    return Drawn().count.load();
}

// Returns a copy made under the lock, in the set's sort order; draws may add to the set meanwhile
// without disturbing the caller.
std::vector<DrawVariant> Device::DrawnVariants() {
    auto& drawn = Drawn();
    std::lock_guard guard(drawn.lock);
    return {drawn.seen.begin(), drawn.seen.end()};
}

DrawVariant Device::CurrentVariant(PrimitiveType type) const {
    if (!m_renderTarget) return {};
    return VariantOf(m_state, *m_renderTarget, m_depthSurface.get(), type);
}

// Returns true just for the call that adds the variant, whichever device makes it. The insert and
// the count happen under one lock, so two threads drawing the same new variant cannot both be
// first.
bool Device::NoteVariant(PrimitiveType type) const {
    auto& drawn = Drawn();
    const DrawVariant v = CurrentVariant(type);
    std::lock_guard guard(drawn.lock);
    if (!drawn.seen.insert(v).second) return false;
    drawn.count.fetch_add(1);
    return true;
}

// The back buffer comes before the state, because CreateBackBuffer fills in a missing size and
// ResetState sizes the viewport from it.
Device::Device(uint32_t adapter, uint32_t behaviourFlags, const PresentParameters& params,
               const Caps& caps, const DisplayMode& displayMode)
    : m_adapter(adapter),
      m_behaviour(behaviourFlags),
      m_params(params),
      m_caps(caps),
      m_displayMode(displayMode),
      m_gl(std::make_unique<detail::DeviceGl>()) {
    CreateBackBuffer();
    ResetState();
}

Device::~Device() {
    // Deleting GL names needs the context current, so the scope is held for the whole body.
    ContextScope scope;
    if (!scope.Ok()) return;
    if (m_gl->vao) glDeleteVertexArrays(1, &m_gl->vao);
    if (m_gl->fbo) glDeleteFramebuffers(1, &m_gl->fbo);
    if (m_gl->scaledFbo) glDeleteFramebuffers(1, &m_gl->scaledFbo);
    if (m_gl->scaledColour) glDeleteRenderbuffers(1, &m_gl->scaledColour);
    // Dropped here while the scope is still held; left to the members' own destruction, they would
    // go after the body and its scope had ended.
    m_gl->attachedColour.reset();
    m_gl->attachedDepth.reset();
    if (m_gl->sampler) glDeleteSamplers(1, &m_gl->sampler);
    if (m_gl->windowSurface != EGL_NO_SURFACE) {
        // The surface is let go before it is destroyed: EGL puts off destroying a surface that is
        // still current.
        scope.Get()->UseSurface(EGL_NO_SURFACE);
        eglDestroySurface(scope.Get()->Display(), m_gl->windowSurface);
    }
    scope.Get()->EndPass();
}

// Settles the size and format that were left open, makes the back buffer and the optional depth
// surface, and selects both as current targets. The constructor and Reset share it, and the
// settled values stay in m_params.
void Device::CreateBackBuffer() {
    // One missing dimension makes the window replace both: 800 by 0 with a 640 by 480 client area
    // gives 640 by 480. Without a window just the missing one is taken from the display mode, as
    // it is when the client area itself reports zero.
    if (m_params.backBufferWidth == 0 || m_params.backBufferHeight == 0) {
        if (m_params.window) {
            m_params.backBufferWidth = m_params.window->ClientWidth();
            m_params.backBufferHeight = m_params.window->ClientHeight();
        }
        if (m_params.backBufferWidth == 0) m_params.backBufferWidth = m_displayMode.width;
        if (m_params.backBufferHeight == 0) m_params.backBufferHeight = m_displayMode.height;
    }
    if (m_params.backBufferFormat == Format::Unknown) m_params.backBufferFormat = Format::X8R8G8B8;
    auto tex = Texture::Make(m_params.backBufferWidth, m_params.backBufferHeight, 1,
                             kUsageRenderTarget, m_params.backBufferFormat, Pool::Default);
    // The surface is level 0 of a texture, which lets Present and ReadBackBuffer attach it by
    // texture name. The texture is kept too, as Present calls Prepare on it.
    if (tex) tex->GetSurfaceLevel(0, &m_backBuffer);
    m_backBufferTexture = tex;
    // The old depth surface is dropped even when the new parameters ask for none, so none of the
    // old size remains selected.
    m_autoDepth.reset();
    if (m_params.enableAutoDepthStencil)
        CreateDepthStencilSurface(m_params.backBufferWidth, m_params.backBufferHeight,
                                  m_params.autoDepthStencilFormat, &m_autoDepth);
    m_renderTarget = m_backBuffer;
    m_depthSurface = m_autoDepth;
}

// Builds a fresh DeviceState with the defaults and then replaces the live one in a single move.
// Textures, buffers and whatever else is not set here fall back to what DeviceState starts with.
// Must run after CreateBackBuffer, whose size the viewport takes.
void Device::ResetState() {
    DeviceState s;
    auto& rs = s.renderStates;
    // Shorthand that indexes the render states by the enum's number.
    auto set = [&rs](RenderState st, uint32_t v) { rs[uint32_t(st)] = v; };
    set(RenderState::ZEnable, m_params.enableAutoDepthStencil ? 1 : 0);
    set(RenderState::FillMode, uint32_t(FillMode::Solid));
    set(RenderState::ZWriteEnable, 1);
    set(RenderState::SrcBlend, uint32_t(Blend::One));
    set(RenderState::DestBlend, uint32_t(Blend::Zero));
    set(RenderState::CullMode, uint32_t(Cull::CCW));
    set(RenderState::ZFunc, uint32_t(Cmp::LessEqual));
    set(RenderState::AlphaFunc, uint32_t(Cmp::Always));
    set(RenderState::TextureFactor, 0xFFFFFFFF);
    set(RenderState::Clipping, 1);
    set(RenderState::Lighting, 1);
    set(RenderState::ColorWriteEnable, 0xF);
    set(RenderState::BlendOp, 1);
    set(RenderState::BlendFactor, 0xFFFFFFFF);
    // Stage 0 starts by modulating texture and current colour and taking alpha from the texture;
    // later stages start disabled. Each stage reads the texture coordinate set with its own
    // number.
    for (uint32_t st = 0; st < kStageCount; ++st) {
        auto& ts = s.stageStates[st];
        ts[uint32_t(TextureStageState::ColorOp)] =
            uint32_t(st == 0 ? TextureOp::Modulate : TextureOp::Disable);
        ts[uint32_t(TextureStageState::ColorArg1)] = kTaTexture;
        ts[uint32_t(TextureStageState::ColorArg2)] = kTaCurrent;
        ts[uint32_t(TextureStageState::AlphaOp)] =
            uint32_t(st == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
        ts[uint32_t(TextureStageState::AlphaArg1)] = kTaTexture;
        ts[uint32_t(TextureStageState::AlphaArg2)] = kTaCurrent;
        ts[uint32_t(TextureStageState::TexCoordIndex)] = st;
    }
    s.samplerStates[uint32_t(SamplerState::AddressU)] = uint32_t(TextureAddress::Wrap);
    s.samplerStates[uint32_t(SamplerState::AddressV)] = uint32_t(TextureAddress::Wrap);
    s.samplerStates[uint32_t(SamplerState::MagFilter)] = uint32_t(TextureFilter::Point);
    s.samplerStates[uint32_t(SamplerState::MinFilter)] = uint32_t(TextureFilter::Point);
    s.samplerStates[uint32_t(SamplerState::MipFilter)] = uint32_t(TextureFilter::None);
    // Covers the whole back buffer with the full depth range.
    s.viewport = {0, 0, m_params.backBufferWidth, m_params.backBufferHeight, 0.0f, 1.0f};
    m_state = std::move(s);
}

// Presenting ---------------------------------------------------------------------------------

Result Device::TestCooperativeLevel() const {
    // 0 is a working device, 1 is lost with no reset possible yet, 2 is lost but ready for Reset.
    // Read once, so both tests below judge the same value.
    const int lost = m_lost.load();
    if (lost == 1) return kDeviceLost;
    if (lost == 2) return kDeviceNotReset;
    return kOk;
}

// With `resettable` false Reset keeps answering kDeviceLost; a later call with true opens the way
// to recover.
void Device::SimulateDeviceLoss(bool resettable) {
    m_lost = resettable ? 2 : 1;
}

// Adds up frames and writes one line when at least a second has passed, then starts a new span. A
// negative start time means that no span has begun. The frame that closes a span is counted in it.
void Device::TracePresentRate() {
    if (!sys::TraceEnabled()) return;
    const double now = NowMs();
    if (m_presentedSinceMs < 0) m_presentedSinceMs = now;
    ++m_presented;
    if (now - m_presentedSinceMs < 1000.0) return;
    sys::DebugTrace("gfx: %u frames presented in %.0f ms\n", m_presented, now - m_presentedSinceMs);
    m_presented = 0;
    m_presentedSinceMs = now;
}

Result Device::Present() {
    ContextScope scope;
    if (!scope.Ok()) return kFail;
    auto* ctx = scope.Get();
    // Ends the pass on every way out of Present. It is declared after `scope` and so destroyed
    // before it, while the context is still held.
    struct PassEnd {
        detail::GlContext* c;
        ~PassEnd() { c->EndPass(); }
    } passEnd{ctx};
    // Both kinds of loss give the same answer here; TestCooperativeLevel tells them apart.
    if (m_lost) return kDeviceLost;
    // Trial draws never reached the back buffer, so there is nothing new to show. This comes
    // before the rate trace, which would otherwise count trial frames.
    if (m_trial) return kOk;
    TracePresentRate();
    PresentWindow* window = m_params.window;
    // A device without a window still presents successfully; its picture can be fetched from the
    // back buffer.
    if (!window || !m_backBuffer) return kOk;
    const uint32_t w = m_params.backBufferWidth, h = m_params.backBufferHeight;
    // Both the blit and the read-back use the texture's GL name further down, so it has to be
    // prepared first.
    m_backBufferTexture->Prepare();
    const uintptr_t native = window->NativeWindow();
    if (m_gl->windowId != native) {
        // The window got a new native window (or lost it): the old surface belongs to a window
        // that may be gone already.
        if (m_gl->windowSurface != EGL_NO_SURFACE)
            eglDestroySurface(ctx->Display(), m_gl->windowSurface);
        m_gl->windowSurface = EGL_NO_SURFACE;
        m_gl->windowSurfaceFailed = false;
        m_gl->windowId = native;
    }
    // First choice for software renderers on X11. When the presenter turns out unusable but its
    // display is still there, control falls through to the window surface below.
    if (native && ctx->OnX11() && IsSoftwareRenderer(ctx->Renderer()) &&
        detail::SharedMemoryPresentingAllowed()) {
        if (!m_gl->shm) m_gl->shm = std::make_unique<detail::ShmPresenter>();
        // Asked again after Begin fails, because that failure can mean either a window with
        // nothing to show or a presenter that no longer works. The first ends the frame quietly,
        // the second tries another way.
        if (m_gl->shm->Usable()) {
            uint32_t sw = 0, sh = 0;
            uint32_t* pixels = m_gl->shm->Begin(native, &sw, &sh);
            if (pixels != nullptr) {
                // Written straight into the presenter's memory at the size Begin reported, which
                // saves the extra copy through `readBack`.
                ReadBackBuffer(sw, sh, pixels);
                return m_gl->shm->End() ? kOk : kFail;
            }
            // A window that is gone or has no size shows nothing this time.
            if (m_gl->shm->Usable()) return kOk;
        }
        // The window surface would go through the same dead display, where the EGL library
        // crashes; the program ends on its own once the window system notices.
        if (m_gl->shm->DisplayGone()) return kOk;
    }
    // Second choice: copy to an EGL window surface. After one failure this is skipped until the
    // native window changes.
    if (native && ctx->OnX11() && !m_gl->windowSurfaceFailed) {
        if (m_gl->windowSurface == EGL_NO_SURFACE) {
            m_gl->windowSurface = eglCreateWindowSurface(
                ctx->Display(), ctx->Config(), static_cast<EGLNativeWindowType>(native), nullptr);
            if (m_gl->windowSurface == EGL_NO_SURFACE) {
                sys::DebugTrace("gfx: no window surface (0x%x); presenting by read-back\n",
                                eglGetError());
                m_gl->windowSurfaceFailed = true;
            }
        }
        if (m_gl->windowSurface != EGL_NO_SURFACE) {
            // Framebuffer 0 stands for the surface that is current, so the window's must be in use
            // before the blit and the swap.
            ctx->UseSurface(m_gl->windowSurface);
            EGLint sw = 0, sh = 0;
            eglQuerySurface(ctx->Display(), m_gl->windowSurface, EGL_WIDTH, &sw);
            eglQuerySurface(ctx->Display(), m_gl->windowSurface, EGL_HEIGHT, &sh);
            // Binds the device's framebuffer for reading and drawing; the next line then moves the
            // drawing side to the window.
            BindTarget();
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // A blit obeys the scissor test, so a rectangle left from the last draw would cut the
            // picture.
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // The application may have selected another render target, so the back buffer is
            // attached explicitly rather than assumed.
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   m_backBuffer->GlTex()->id, 0);
            // Records the attachment just made. Without this, AttachTarget would still believe the
            // former target is attached and the next draw could land in the back buffer.
            m_gl->attachedColour = m_backBuffer->GlTex();
            m_gl->attachedLevel = 0;
            // Our rows are top first; the window's are bottom first.
            glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, sh, sw, 0, GL_COLOR_BUFFER_BIT,
                              GL_LINEAR);
            const bool swapped = eglSwapBuffers(ctx->Display(), m_gl->windowSurface);
            // Released after the swap, so the window's surface is not left in use between frames,
            // when the window may go away.
            ctx->UseSurface(EGL_NO_SURFACE);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return swapped ? kOk : kFail;
        }
    }
    // Last resort: fetch the pixels at back buffer size and give them to the window as an image.
    auto& px = m_gl->readBack;
    px.resize(size_t(w) * h);
    ReadBackBuffer(w, h, px.data());
    // Forces every pixel opaque, since the alpha left by drawing has no meaning for the window:
    // 0x00123456 becomes 0xFF123456.
    for (auto& p : px) p |= 0xFF000000u;
    window->ShowImage(px.data(), w, h);
    return kOk;
}

// Fills `out` with width times height 32-bit pixels, top row first, scaling the frame when the
// size differs from the back buffer's. The caller provides the memory and holds the context.
// Leaves framebuffer 0 bound, and the back buffer attached to the device's framebuffer.
void Device::ReadBackBuffer(uint32_t width, uint32_t height, uint32_t* out) {
    const uint32_t w = m_params.backBufferWidth, h = m_params.backBufferHeight;
    BindTarget();
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           m_backBuffer->GlTex()->id, 0);
    // The attachment record must change along with the framebuffer, as AttachTarget relies on it
    // to decide what can be skipped.
    m_gl->attachedColour = m_backBuffer->GlTex();
    m_gl->attachedLevel = 0;
    if (width != w || height != h) {
        // Scaled as a window surface would have been: linear, whole frame to whole window.
        if (!m_gl->scaledFbo) glGenFramebuffers(1, &m_gl->scaledFbo);
        if (!m_gl->scaledColour) glGenRenderbuffers(1, &m_gl->scaledColour);
        // Storage is allocated again just when the wanted size changes, so a window of constant
        // size costs one allocation.
        if (m_gl->scaledWidth != width || m_gl->scaledHeight != height) {
            glBindRenderbuffer(GL_RENDERBUFFER, m_gl->scaledColour);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            m_gl->scaledWidth = width;
            m_gl->scaledHeight = height;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_gl->scaledFbo);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  m_gl->scaledColour);
        // The scissor would clip this blit too.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Unlike the blit to a window, this one keeps the row order: the rows are top first
        // already, and so is the memory they are read into.
        glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(width), GLint(height),
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // The read below takes its pixels from the scaled copy. When the sizes match, the read
        // side is still the device's framebuffer with the back buffer.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_gl->scaledFbo);
    }
    // Rows of 4-byte pixels are always a multiple of 4 long, so this alignment packs them without
    // gaps at any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Blue, green, red, alpha bytes form 0xAARRGGBB words on a little-endian machine, the layout
    // Present's alpha mask expects.
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_BYTE, out);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Takes new parameters, builds new targets, restores the default state and clears the loss.
// `params` is also an output: it receives the size and format that CreateBackBuffer settled on.
// Refused while the loss is of the kind that cannot be reset yet.
Result Device::Reset(PresentParameters* params) {
    if (!params) return kInvalidCall;
    if (m_lost == 1) return kDeviceLost;
    ContextScope scope;
    // Work in progress is closed before the targets it draws to are replaced.
    if (scope.Get()) scope.Get()->EndPass();
    m_params = *params;
    m_params.backBufferWidth = params->backBufferWidth;
    m_params.backBufferHeight = params->backBufferHeight;
    CreateBackBuffer();
    *params = m_params;
    // Comes after CreateBackBuffer because the viewport takes the new size.
    ResetState();
    m_inScene = false;
    m_lost = 0;
    return kOk;
}

Result Device::GetDeviceCaps(Caps* out) const {
    if (!out) return kInvalidCall;
    *out = m_caps;
    return kOk;
}

Result Device::GetDisplayMode(DisplayMode* out) const {
    if (!out) return kInvalidCall;
    *out = m_displayMode;
    return kOk;
}

// Shares ownership, so the caller's surface stays alive across a later Reset, though it is then no
// longer the one presented.
Result Device::GetBackBuffer(std::shared_ptr<Surface>* out) {
    if (!out || !m_backBuffer) return kInvalidCall;
    *out = m_backBuffer;
    return kOk;
}

// Scenes and clears --------------------------------------------------------------------------

Result Device::BeginScene() {
    ContextScope scope(true);
    // Scenes do not nest; a second begin without an end is an error and leaves the open scene as
    // it is.
    if (m_inScene) return kInvalidCall;
    m_inScene = true;
    return kOk;
}

Result Device::EndScene() {
    ContextScope scope(true);
    if (!m_inScene) return kInvalidCall;
    m_inScene = false;
    // No flush: the renderer batches a frame's scenes until Present hands the picture out.
    return kOk;
}

// Generates the two GL objects on first use and binds them. The caller must hold the context.
// Attachments stay with the framebuffer object, so binding it again brings back what AttachTarget
// recorded.
void Device::BindTarget() {
    if (!m_gl->vao) glGenVertexArrays(1, &m_gl->vao);
    if (!m_gl->fbo) glGenFramebuffers(1, &m_gl->fbo);
    glBindVertexArray(m_gl->vao);
    glBindFramebuffer(GL_FRAMEBUFFER, m_gl->fbo);
}

namespace {
// Makes sure a render target has GL storage and attaches it with the depth surface to the bound
// framebuffer, unless they are attached already.
void AttachTarget(detail::DeviceGl& gl, Surface& target, Surface* depth) {
    // A surface that is a texture level has a container, which is prepared here so that the
    // texture has a GL name to attach.
    if (auto container = target.GetContainer()) container->Prepare();
    const auto& colour = target.GlTex();
    // Compares shared pointers, not GL names; `attachedColour` keeps the old texture alive, so a
    // new one cannot be mistaken for it.
    if (gl.attachedColour != colour || gl.attachedLevel != target.Level()) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour->id,
                               GLint(target.Level()));
        gl.attachedColour = colour;
        gl.attachedLevel = target.Level();
    }
    std::shared_ptr<detail::GlRenderbuffer> rb;
    GLenum attachment = GL_DEPTH_ATTACHMENT;
    if (depth) {
        rb = depth->GlDepth();
        // D24S8 fills the depth and stencil points together; other depth formats are attached to
        // the depth point alone.
        if (depth->GetDesc().format == Format::D24S8) attachment = GL_DEPTH_STENCIL_ATTACHMENT;
    }
    // Also covers the case of no depth before and none now, where both pointers are null.
    if (gl.attachedDepth == rb) return;
    // Clears both points first. Going from D24S8 to a depth-only format would otherwise leave the
    // old buffer on the stencil point.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (rb) glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, rb->id);
    // Stored after the GL calls, so the former renderbuffer stays alive until it has been
    // detached.
    gl.attachedDepth = rb;
}
}  // namespace

// Clears the chosen buffers inside the given rectangles, or over the whole target when there are
// none, clipped to the viewport in either case. Asking for depth without a depth surface is an
// error, while a stencil request without a D24S8 surface is left out silently.
Result Device::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t colour,
                     float z, uint32_t stencil) {
    ContextScope scope(true);
    if (!scope.Ok() || !m_renderTarget) return kFail;
    if ((flags & kClearZBuffer) && !m_depthSurface) return kInvalidCall;
    // The parameters are still checked in a trial, but the real targets must keep their contents.
    if (m_trial) return kOk;
    BindTarget();
    AttachTarget(*m_gl, *m_renderTarget, m_depthSurface.get());
    const auto desc = m_renderTarget->GetDesc();
    glViewport(0, 0, GLsizei(desc.width), GLsizei(desc.height));
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        float c[4];
        detail::ColourOf(colour, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // glClear obeys the colour mask, so channels switched off by the last draw would stay
        // uncleared.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kClearZBuffer) && m_depthSurface) {
        glClearDepth(z);
        // The depth mask likewise limits glClear; a draw with depth writes off would make this
        // clear do nothing.
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kClearStencil) && m_depthSurface &&
        m_depthSurface->GetDesc().format == Format::D24S8) {
        glClearStencil(GLint(stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    const Viewport& vp = m_state.viewport;
    // glClear has no rectangle of its own and ignores the GL viewport, so the scissor does the
    // limiting.
    glEnable(GL_SCISSOR_TEST);
    // Intersects one rectangle with the viewport. With a viewport at 100, 50 of 200 by 100, the
    // rectangle 0, 0, 640, 480 shrinks to 100, 50, 300, 150 and becomes glScissor(100, 50, 200,
    // 100).
    auto clearRect = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        l = std::max<int32_t>(l, int32_t(vp.x));
        t = std::max<int32_t>(t, int32_t(vp.y));
        r = std::min<int32_t>(r, int32_t(vp.x + vp.width));
        b = std::min<int32_t>(b, int32_t(vp.y + vp.height));
        // An empty intersection is skipped; glScissor would reject a negative size and keep the
        // former rectangle, which glClear would then use.
        if (r <= l || b <= t) return;
        glScissor(l, t, r - l, b - t);
        glClear(mask);
    };
    if (rectCount == 0 || !rects)
        clearRect(0, 0, int32_t(desc.width), int32_t(desc.height));
    else
        for (uint32_t i = 0; i < rectCount; ++i)
            clearRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    // Other GL work does not expect a scissor; PrepareDraw enables it again when the state asks
    // for it.
    glDisable(GL_SCISSOR_TEST);
    m_renderTarget->MarkGpuWritten();
    return kOk;
}

// While a block is being recorded the value goes to the block and its mask, and the live state
// stays as it is. The other recording setters follow the same pattern.
Result Device::SetViewport(const Viewport& vp) {
    ContextScope scope;
    if (vp.width == 0 || vp.height == 0) return kInvalidCall;
    if (m_recording) {
        m_recorded.viewport = vp;
        m_recordMask.viewport = true;
        return kOk;
    }
    m_state.viewport = vp;
    return kOk;
}

// Reads the live viewport, also during recording, so a value just recorded is not seen here. The
// other getters of recordable state do the same.
Result Device::GetViewport(Viewport* out) const {
    if (!out) return kInvalidCall;
    *out = m_state.viewport;
    return kOk;
}

Result Device::SetScissorRect(const Rect& rect) {
    // An inverted rectangle is refused, while an empty one, with equal edges, is accepted.
    if (rect.right < rect.left || rect.bottom < rect.top) return kInvalidCall;
    ContextScope scope;
    if (m_recording) {
        m_recorded.scissor = rect;
        m_recordMask.scissor = true;
        return kOk;
    }
    m_state.scissor = rect;
    return kOk;
}

Result Device::GetScissorRect(Rect* out) const {
    if (!out) return kInvalidCall;
    *out = m_state.scissor;
    return kOk;
}

// States -------------------------------------------------------------------------------------

Result Device::SetRenderState(RenderState state, uint32_t value) {
    const auto i = uint32_t(state);
    // The state number is used directly as an array index, so the range check has to come before
    // anything else.
    if (i >= kRenderStateCount) return kInvalidCall;
    ContextScope scope;
    if (m_recording) {
        m_recorded.renderStates[i] = value;
        m_recordMask.renderStates.set(i);
    } else {
        m_state.renderStates[i] = value;
    }
    return kOk;
}

Result Device::GetRenderState(RenderState state, uint32_t* out) const {
    const auto i = uint32_t(state);
    if (!out || i >= kRenderStateCount) return kInvalidCall;
    *out = m_state.renderStates[i];
    return kOk;
}

Result Device::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    const auto i = uint32_t(state);
    if (stage >= kStageCount || i >= kTextureStageStateCount) return kInvalidCall;
    ContextScope scope;
    if (m_recording) {
        m_recorded.stageStates[stage][i] = value;
        m_recordMask.stageStates[stage].set(i);
    } else {
        m_state.stageStates[stage][i] = value;
    }
    return kOk;
}

Result Device::GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t* out) const {
    const auto i = uint32_t(state);
    if (!out || stage >= kStageCount || i >= kTextureStageStateCount) return kInvalidCall;
    *out = m_state.stageStates[stage][i];
    return kOk;
}

Result Device::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
    const auto i = uint32_t(state);
    if (i >= kSamplerStateCount) return kInvalidCall;
    // Other samplers are accepted so that callers setting them up carry on, but nothing is stored;
    // GetSamplerState refuses them.
    if (sampler != 0) return kOk;  // only sampler 0 is ever read
    ContextScope scope;
    if (m_recording) {
        m_recorded.samplerStates[i] = value;
        m_recordMask.samplerStates.set(i);
    } else {
        m_state.samplerStates[i] = value;
    }
    return kOk;
}

Result Device::GetSamplerState(uint32_t sampler, SamplerState state, uint32_t* out) const {
    const auto i = uint32_t(state);
    if (!out || sampler != 0 || i >= kSamplerStateCount) return kInvalidCall;
    *out = m_state.samplerStates[i];
    return kOk;
}

// A null texture is valid and clears the stage. The device shares ownership, so a texture that is
// set stays alive until it is replaced.
Result Device::SetTexture(uint32_t stage, std::shared_ptr<Texture> texture) {
    if (stage >= kStageCount) return kInvalidCall;
    ContextScope scope;
    if (m_recording) {
        m_recorded.textures[stage] = std::move(texture);
        m_recordMask.textures[stage] = true;
    } else {
        m_state.textures[stage] = std::move(texture);
    }
    return kOk;
}

Result Device::GetTexture(uint32_t stage, std::shared_ptr<Texture>* out) const {
    if (!out || stage >= kStageCount) return kInvalidCall;
    *out = m_state.textures[stage];
    return kOk;
}

Result Device::SetTransform(TransformType type, const Matrix& m) {
    ContextScope scope;
    // Chosen once; the mask is then marked in each case, so an unknown transform leaves both the
    // values and the mask untouched.
    DeviceState& s = m_recording ? m_recorded : m_state;
    switch (type) {
        case TransformType::World:
            s.world = m;
            if (m_recording) m_recordMask.world = true;
            break;
        case TransformType::View:
            s.view = m;
            if (m_recording) m_recordMask.view = true;
            break;
        case TransformType::Projection:
            s.projection = m;
            if (m_recording) m_recordMask.projection = true;
            break;
        default:
            return kInvalidCall;
    }
    return kOk;
}

Result Device::GetTransform(TransformType type, Matrix* out) const {
    if (!out) return kInvalidCall;
    switch (type) {
        case TransformType::World:
            *out = m_state.world;
            return kOk;
        case TransformType::View:
            *out = m_state.view;
            return kOk;
        case TransformType::Projection:
            *out = m_state.projection;
            return kOk;
    }
    return kInvalidCall;
}

Result Device::SetFVF(uint32_t fvf) {
    // A vertex format with no computable stride is refused here, and PrepareDraw tests again
    // because a fresh state may hold none.
    if (FvfStride(fvf) == 0) return kInvalidCall;
    ContextScope scope;
    (m_recording ? m_recorded : m_state).fvf = fvf;
    if (m_recording) m_recordMask.fvf = true;
    return kOk;
}

// There is a single stream. Offset and stride are stored unchecked: PrepareDraw rejects a zero
// stride, and DrawPrimitive checks that the vertices fit in the buffer.
Result Device::SetStreamSource(uint32_t stream, std::shared_ptr<VertexBuffer> vb, uint32_t offset,
                               uint32_t stride) {
    if (stream != 0) return kInvalidCall;
    ContextScope scope;
    DeviceState& s = m_recording ? m_recorded : m_state;
    s.stream = std::move(vb);
    s.streamOffset = offset;
    s.streamStride = stride;
    // One mask bit stands for buffer, offset and stride, so a block restores the three together.
    if (m_recording) m_recordMask.stream = true;
    return kOk;
}

Result Device::SetIndices(std::shared_ptr<IndexBuffer> ib) {
    ContextScope scope;
    (m_recording ? m_recorded : m_state).indices = std::move(ib);
    if (m_recording) m_recordMask.indices = true;
    return kOk;
}

// Copies just the fields named by the mask into the live state. It does so during recording as
// well: values applied here do not enter the block being recorded.
void Device::ApplyState(const DeviceState& s, const StateMask& mask) {
    ContextScope scope;
    CopyMasked(m_state, s, mask);
}

// Drawing ------------------------------------------------------------------------------------

Result Device::PrepareDraw(PrimitiveType type) {
    // Checks what the draw needs, then sets GL up from the live state. The context must be held.
    // Errors the caller can cause are answered before any binding changes, and on success the draw
    // methods have just their range checks and the GL draw left to do.
    const DeviceState& s = m_state;
    if (!m_renderTarget) return kFail;
    if (!s.stream || s.streamStride == 0 || !FvfStride(s.fvf)) return kInvalidCall;
    const auto& tex = s.textures[0];
    if (tex && m_renderTarget->GetContainer() == tex) return kInvalidCall;  // sampling the target
    const auto& rs = s.renderStates;
    auto R = [&rs](RenderState st) { return rs[uint32_t(st)]; };
    // Vertices of this kind are already in screen space: four floats for the position, and no
    // matrix.
    const bool rhw = (s.fvf & kFvfXyzRhw) != 0;
    const detail::ShaderKey key = detail::ShaderKeyOf(s);
    const detail::ShaderProgram* program = detail::ProgramFor(key);
    if (!program) return kFail;
    Surface* target = DrawTarget();
    if (!target) return kFail;
    BindTarget();
    AttachTarget(*m_gl, *target, DrawDepth());
    const Viewport& vp = s.viewport;
    // In a trial the viewport shrinks like the target: 640 by 480 becomes 160 by 120. The viewport
    // uniform set further down keeps the full size, in whose coordinates screen-space vertices are
    // given.
    if (m_trial)
        glViewport(GLint(vp.x / kTrialShrink), GLint(vp.y / kTrialShrink),
                   GLsizei(Shrunk(vp.width)), GLsizei(Shrunk(vp.height)));
    else
        glViewport(GLint(vp.x), GLint(vp.y), GLsizei(vp.width), GLsizei(vp.height));
    glDepthRange(vp.minZ, vp.maxZ);
    glUseProgram(program->program);

    // Vertex layout.
    glBindBuffer(GL_ARRAY_BUFFER, s.stream->Prepare(GL_ARRAY_BUFFER));
    const GLsizei stride = GLsizei(s.streamStride);
    // Walks through the vertex in its fixed order of position, colour, texture coordinates. With a
    // plain position, colour and one coordinate pair they lie at 0, 12 and 16; with a screen-space
    // position at 0, 16 and 20, plus the stream offset.
    uintptr_t off = s.streamOffset;
    glEnableVertexAttribArray(detail::kAttrPosition);
    glVertexAttribPointer(detail::kAttrPosition, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(off));
    off += rhw ? 16 : 12;
    if (s.fvf & kFvfDiffuse) {
        glEnableVertexAttribArray(detail::kAttrColour);
        // GL_BGRA matches the byte order of a packed ARGB colour in memory, and normalising turns
        // 255 into 1.0.
        glVertexAttribPointer(detail::kAttrColour, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(off));
        off += 4;
    } else {
        // The arrays belong to the one shared vertex array, so an attribute the last draw enabled
        // must be switched off. The shader then reads the constant set below, opaque white.
        glDisableVertexAttribArray(detail::kAttrColour);
        glVertexAttrib4f(detail::kAttrColour, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (s.fvf & kFvfTex1) {
        glEnableVertexAttribArray(detail::kAttrTexCoord);
        glVertexAttribPointer(detail::kAttrTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(off));
    } else {
        // As with the colour: no array, and a constant coordinate of 0, 0 for each vertex.
        glDisableVertexAttribArray(detail::kAttrTexCoord);
        glVertexAttrib4f(detail::kAttrTexCoord, 0.0f, 0.0f, 0.0f, 1.0f);
    }

    // Transforms.
    glUniform4f(program->viewport, float(vp.x), float(vp.y), float(vp.width), float(vp.height));
    if (!rhw) {
        // World, then view, then projection; computed for each draw, as nothing keeps track of
        // whether a matrix has changed.
        const Matrix wvp = MatrixMultiply(MatrixMultiply(s.world, s.view), s.projection);
        glUniformMatrix4fv(program->wvp, 1, GL_FALSE, &wvp.m[0][0]);
    }

    // Texture stage 0.
    float tf[4];
    detail::ColourOf(R(RenderState::TextureFactor), tf);
    glUniform4fv(program->tfactor, 1, tf);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(program->sampler, 0);
    if (tex) {
        // Uploading comes before the GL name is used at the bind below.
        tex->Prepare();
        if (!m_gl->sampler) glGenSamplers(1, &m_gl->sampler);
        const auto& ss = s.samplerStates;
        const bool magLinear = ss[uint32_t(SamplerState::MagFilter)] == 2;
        const bool minLinear = ss[uint32_t(SamplerState::MinFilter)] == 2;
        // A texture with one level ignores the mip filter, because it has no further levels to
        // choose from.
        const uint32_t mip = tex->GetLevelCount() > 1 ? ss[uint32_t(SamplerState::MipFilter)] : 0;
        GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        // The min filter chooses within a level and the mip filter between levels. MinFilter 2
        // with MipFilter 1 on a texture of several levels gives GL_LINEAR_MIPMAP_NEAREST; with
        // MipFilter 0 the plain GL_LINEAR stays.
        if (mip == 1) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (mip == 2) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        // 3 clamps to the edge, 2 mirrors, and any other value repeats.
        auto wrap = [](uint32_t a) {
            return a == 3 ? GL_CLAMP_TO_EDGE : a == 2 ? GL_MIRRORED_REPEAT : GL_REPEAT;
        };
        glSamplerParameteri(m_gl->sampler, GL_TEXTURE_MAG_FILTER,
                            magLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(m_gl->sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
        glSamplerParameteri(m_gl->sampler, GL_TEXTURE_WRAP_S,
                            wrap(ss[uint32_t(SamplerState::AddressU)]));
        glSamplerParameteri(m_gl->sampler, GL_TEXTURE_WRAP_T,
                            wrap(ss[uint32_t(SamplerState::AddressV)]));
        // A bound sampler object overrides the parameters stored in the texture, so the textures
        // need none of their own.
        glBindSampler(0, m_gl->sampler);
        glBindTexture(GL_TEXTURE_2D, tex->GlTex()->id);
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Alpha test.
    glUniform1f(program->alphaRef, float(R(RenderState::AlphaRef) & 0xFF));

    // Output merger.
    if (R(RenderState::AlphaBlendEnable)) {
        // Shared by both factors; the constant colour is sent to GL just when one of them reads
        // it.
        bool constant = false;
        glEnable(GL_BLEND);
        glBlendFunc(detail::GlBlend(R(RenderState::SrcBlend), &constant),
                    detail::GlBlend(R(RenderState::DestBlend), &constant));
        if (constant) {
            float bf[4];
            detail::ColourOf(R(RenderState::BlendFactor), bf);
            glBlendColor(bf[0], bf[1], bf[2], bf[3]);
        }
    } else {
        glDisable(GL_BLEND);
    }
    const uint32_t cwe = R(RenderState::ColorWriteEnable);
    // Bits: red 1, green 2, blue 4, alpha 8.
    glColorMask((cwe & 1) != 0, (cwe & 2) != 0, (cwe & 4) != 0, (cwe & 8) != 0);
    // Tests the device's own depth surface, so a trial sets the same depth state as the real draw.
    // Disabling the depth test in GL stops depth writes too, which is why the other branch leaves
    // the mask alone.
    if (R(RenderState::ZEnable) && m_depthSurface) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(detail::GlCompare(R(RenderState::ZFunc)));
        glDepthMask(R(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    const uint32_t cull = R(RenderState::CullMode);
    // Rows stay top first, so a triangle that turns clockwise on screen is counter-clockwise to GL.
    if (cull == uint32_t(Cull::None) || type == PrimitiveType::LineList ||
        type == PrimitiveType::LineStrip || type == PrimitiveType::PointList) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        // With this front face, triangles that look counter-clockwise on screen are back faces to
        // GL. Cull::CCW therefore removes GL_BACK, and any other culling mode removes GL_FRONT.
        glFrontFace(GL_CCW);
        glCullFace(cull == uint32_t(Cull::CCW) ? GL_BACK : GL_FRONT);
    }
    if (R(RenderState::AntialiasedLineEnable) &&
        (type == PrimitiveType::LineList || type == PrimitiveType::LineStrip))
        glEnable(GL_LINE_SMOOTH);
    else
        glDisable(GL_LINE_SMOOTH);
    // GL starts with dithering on, which could alter colours in targets of low precision.
    glDisable(GL_DITHER);
    if (R(RenderState::ScissorTestEnable)) {
        // Target rows are top first in GL as well.
        const Rect& sc = s.scissor;
        // Scaled like the viewport in a trial: edges 10 to 30 become a start of 2 and a width of
        // 5. The width and height stay at least 1, so the draw still has a pixel to land on and
        // its code is built.
        glEnable(GL_SCISSOR_TEST);
        if (m_trial)
            glScissor(sc.left / int32_t(kTrialShrink), sc.top / int32_t(kTrialShrink),
                      std::max(1, (sc.right - sc.left) / int32_t(kTrialShrink)),
                      std::max(1, (sc.bottom - sc.top) / int32_t(kTrialShrink)));
        else
            glScissor(sc.left, sc.top, sc.right - sc.left, sc.bottom - sc.top);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glPolygonMode(GL_FRONT_AND_BACK,
                  R(RenderState::FillMode) == uint32_t(FillMode::Wireframe) ? GL_LINE : GL_FILL);
    return kOk;
}

// Tells whether a draw with the present state would leave colour and depth exactly as they are, so
// the draw methods can skip it. It is asked after validation, so that a faulty draw still reports
// its error.
bool Device::BlendKeepsTarget() const {
    const auto& rs = m_state.renderStates;
    auto R = [&rs](RenderState st) { return rs[uint32_t(st)]; };
    // Depth writes count as a change even if no colour is written, so this test must come first.
    if (R(RenderState::ZEnable) && R(RenderState::ZWriteEnable) && m_depthSurface) return false;
    if (R(RenderState::ColorWriteEnable) == 0) return true;
    // Without blending the source replaces the target, and for another blend operation the
    // zero-and-one reasoning below does not hold.
    if (!R(RenderState::AlphaBlendEnable) || R(RenderState::BlendOp) != 1) return false;
    // Source times zero plus the target times one, with a constant factor of zero counted in.
    const bool noFactor = R(RenderState::BlendFactor) == 0;
    const auto src = Blend(R(RenderState::SrcBlend));
    const auto dest = Blend(R(RenderState::DestBlend));
    // With a blend factor of 0, BlendFactor as source and InvBlendFactor as destination give
    // source times 0 plus target times 1, which is the target unchanged.
    const bool srcZero = src == Blend::Zero || (src == Blend::BlendFactor && noFactor);
    const bool destOne = dest == Blend::One || (dest == Blend::InvBlendFactor && noFactor);
    return srcZero && destOne;
}

Result Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    ContextScope scope(true);
    if (!scope.Ok()) return kFail;
    // Nothing to draw counts as success, whatever the state, since this comes before PrepareDraw.
    if (primitiveCount == 0) return kOk;
    const Result r = PrepareDraw(type);
    if (Failed(r)) return r;
    const uint32_t count = detail::VertexCount(type, primitiveCount);
    // First byte after the last vertex. Starting at vertex 4 with 2 listed triangles and a stride
    // of 24 this is (4 + 6) * 24 = 240 bytes past the stream offset; a buffer of exactly that size
    // passes.
    const uint64_t end =
        uint64_t(m_state.streamOffset) + uint64_t(startVertex + count) * m_state.streamStride;
    if (end > m_state.stream->GetDesc().size) return kInvalidCall;
    // Returns before NoteVariant, so a variant is not recorded as drawn when GL never saw it.
    if (BlendKeepsTarget()) return kOk;
    const bool first = NoteVariant(type);
    // The clock is read just for a variant's first draw; repeated draws skip the cost.
    const double began = first ? NowMs() : 0.0;
    glDrawArrays(detail::GlPrimitive(type), GLint(startVertex), GLsizei(count));
    if (first) TraceFirstDraw(CurrentVariant(type), began);
    if (m_trial) return kOk;
    m_drawCalls.fetch_add(1, std::memory_order_relaxed);
    m_renderTarget->MarkGpuWritten();
    return kOk;
}

// The two unnamed parameters, the vertex range hints, are not used. An index buffer is required
// even for zero primitives, as that check comes first.
Result Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t, uint32_t,
                                    uint32_t startIndex, uint32_t primitiveCount) {
    ContextScope scope(true);
    if (!scope.Ok()) return kFail;
    if (!m_state.indices) return kInvalidCall;
    if (primitiveCount == 0) return kOk;
    const Result r = PrepareDraw(type);
    if (Failed(r)) return r;
    const uint32_t count = detail::VertexCount(type, primitiveCount);
    const auto desc = m_state.indices->GetDesc();
    // CreateIndexBuffer admits just 16-bit and 32-bit indices, so what is not Index32 takes 2
    // bytes.
    const uint32_t size = desc.format == Format::Index32 ? 4 : 2;
    // Checks that the index range fits: start 6 with 2 listed triangles needs (6 + 6) * 2 = 24
    // bytes of 16-bit indices.
    if (uint64_t(startIndex + count) * size > desc.size) return kInvalidCall;
    if (BlendKeepsTarget()) return kOk;
    // The element buffer binding is part of the vertex array object, so this must follow
    // PrepareDraw, which binds it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_state.indices->Prepare(GL_ELEMENT_ARRAY_BUFFER));
    // An index with all bits set ends the current strip or fan and starts a new one. The marker
    // depends on the index size, so it is set for each indexed draw.
    glEnable(GL_PRIMITIVE_RESTART);
    glPrimitiveRestartIndex(size == 4 ? 0xFFFFFFFFu : 0xFFFFu);
    const bool first = NoteVariant(type);
    const double began = first ? NowMs() : 0.0;
    // With a buffer bound, the pointer argument is a byte offset into it: start index 6 with
    // 16-bit indices is 12. The base vertex is added to each index by GL.
    glDrawElementsBaseVertex(
        detail::GlPrimitive(type), GLsizei(count), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(uintptr_t(startIndex) * size), GLint(baseVertex));
    if (first) TraceFirstDraw(CurrentVariant(type), began);
    if (m_trial) return kOk;
    m_drawCalls.fetch_add(1, std::memory_order_relaxed);
    m_renderTarget->MarkGpuWritten();
    return kOk;
}

// Trial drawing ------------------------------------------------------------------------------

Result Device::Upload(const std::shared_ptr<Texture>& texture) {
    if (!texture) return kInvalidCall;
    ContextScope scope;
    if (!scope.Ok()) return kFail;
    texture->Prepare();
    return kOk;
}

void Device::BeginTrial() {
    ContextScope scope;
    if (m_trial) return;
    m_trial = true;
    m_trialKept = std::make_unique<TrialKept>(TrialKept{m_state, m_renderTarget, m_depthSurface});
}

void Device::EndTrial() {
    ContextScope scope;
    if (!m_trial) return;
    m_trial = false;
    // The next frame draws from the states it would have met without the trial.
    m_state = std::move(m_trialKept->state);
    m_renderTarget = std::move(m_trialKept->target);
    m_depthSurface = std::move(m_trialKept->depth);
    m_trialKept.reset();
    if (!scope.Ok()) return;
    // The renderer builds what is left of a draw's work when it runs: run it now.
    glFinish();
    BindTarget();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_gl->attachedColour.reset();
    m_gl->attachedDepth.reset();
    m_gl->trialTargets.clear();
    m_gl->trialDepths.clear();
}

Surface* Device::DrawTarget() {
    if (!m_trial) return m_renderTarget.get();
    const SurfaceDesc desc = m_renderTarget->GetDesc();
    const Format format = desc.format;
    // Looking up a missing key adds an empty entry, which is then filled through these references.
    // If creation fails the entry stays empty and the next draw tries again.
    auto& [texture, t] = m_gl->trialTargets[{uint32_t(format), desc.width, desc.height}];
    if (!t) {
        // Keeps the real format, on which the variant depends, at a quarter of each side: 1024 by
        // 768 becomes 256 by 192.
        texture = Texture::Make(Shrunk(desc.width), Shrunk(desc.height), 1, kUsageRenderTarget,
                                format, Pool::Default);
        if (texture) texture->GetSurfaceLevel(0, &t);
        if (!t) return nullptr;
    }
    return t.get();
}

Surface* Device::DrawDepth() {
    if (!m_trial || !m_depthSurface) return m_depthSurface.get();
    const SurfaceDesc desc = m_depthSurface->GetDesc();
    const Format format = desc.format;
    auto& d = m_gl->trialDepths[{uint32_t(format), desc.width, desc.height}];
    if (!d &&
        Failed(CreateDepthStencilSurface(Shrunk(desc.width), Shrunk(desc.height), format, &d)))
        return nullptr;
    return d.get();
}

// Render targets -----------------------------------------------------------------------------

Result Device::SetRenderTarget(uint32_t index, std::shared_ptr<Surface> surface) {
    // There is a single render target and it cannot be taken away: a null surface, or one made
    // without render target usage, is refused and the old one stays.
    if (index != 0 || !surface || !(surface->GetDesc().usage & kUsageRenderTarget))
        return kInvalidCall;
    ContextScope scope(true);
    m_renderTarget = std::move(surface);
    const auto d = m_renderTarget->GetDesc();
    // Selecting a target resets the viewport to cover it, so a caller wanting another viewport
    // must set it afterwards. This goes to the live state even while a block is recorded, and the
    // depth surface is not changed.
    m_state.viewport = {0, 0, d.width, d.height, 0.0f, 1.0f};
    return kOk;
}

// The output is written even when nothing is set; it is then null and the result is kNotAvailable.
Result Device::GetRenderTarget(uint32_t index, std::shared_ptr<Surface>* out) const {
    if (index != 0 || !out) return kInvalidCall;
    *out = m_renderTarget;
    return m_renderTarget ? kOk : kNotAvailable;
}

Result Device::SetDepthStencilSurface(std::shared_ptr<Surface> surface) {
    // Null is allowed and switches depth off for later draws; a surface of another kind of format
    // is refused.
    if (surface && !IsDepthFormat(surface->GetDesc().format)) return kInvalidCall;
    ContextScope scope;
    m_depthSurface = std::move(surface);
    return kOk;
}

Result Device::GetDepthStencilSurface(std::shared_ptr<Surface>* out) const {
    if (!out) return kInvalidCall;
    *out = m_depthSurface;
    return m_depthSurface ? kOk : kNotAvailable;
}

// Copies a render target's pixels into a surface of the same size and format; nothing is converted
// or scaled.
Result Device::GetRenderTargetData(const std::shared_ptr<Surface>& renderTarget,
                                   const std::shared_ptr<Surface>& dest) {
    if (!renderTarget || !dest) return kInvalidCall;
    const auto a = renderTarget->GetDesc(), b = dest->GetDesc();
    if (a.width != b.width || a.height != b.height || a.format != b.format) return kInvalidCall;
    ContextScope scope;
    if (!scope.Ok()) return kFail;
    // The context is held because getting a render target's pixels may need GL.
    const auto& src = renderTarget->Pixels();
    auto& dst = dest->Pixels();
    std::memcpy(dst.data(), src.data(), std::min(src.size(), dst.size()));
    // Tells the destination that its pixels were changed from the CPU side, after the copy is
    // complete.
    dest->MarkCpuWritten();
    return kOk;
}

// Resource creation --------------------------------------------------------------------------

Result Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                             Format format, Pool pool, std::shared_ptr<Texture>* out) {
    if (!out) return kInvalidCall;
    // Emptied first, so the caller is left with null after any later refusal instead of an old
    // texture.
    out->reset();
    if (width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight) return kInvalidCall;
    if (!detail::GlFormatOf(format).internal) return kInvalidCall;
    // Render targets must be in the default pool. They also get at least one level below, while
    // for other textures a level count of 0 is passed on as it is.
    if ((usage & kUsageRenderTarget) && pool != Pool::Default) return kInvalidCall;
    *out =
        Texture::Make(width, height, (usage & kUsageRenderTarget) ? std::max(levels, 1u) : levels,
                      usage, format, pool);
    return *out ? kOk : kInvalidCall;
}

Result Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                  std::shared_ptr<VertexBuffer>* out) {
    if (!out || length == 0) return kInvalidCall;
    // Exactly 256 MiB, 268435456 bytes, still passes. The check precedes the allocation, so a huge
    // request is answered with an error code.
    if (length > kMaxBufferBytes) return kOutOfMemory;
    *out = std::make_shared<VertexBuffer>(length, usage, fvf, pool);
    return kOk;
}

Result Device::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                 std::shared_ptr<IndexBuffer>* out) {
    // Just these two index formats exist for the draw code, which derives the index size and the
    // restart marker from them.
    if (!out || length == 0 || (format != Format::Index16 && format != Format::Index32))
        return kInvalidCall;
    if (length > kMaxBufferBytes) return kOutOfMemory;
    *out = std::make_shared<IndexBuffer>(length, usage, format, pool);
    return kOk;
}

Result Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                         std::shared_ptr<Surface>* out) {
    if (!out || !width || !height || !IsDepthFormat(format)) return kInvalidCall;
    // These two are turned down whatever IsDepthFormat says about them.
    if (format == Format::D15S1 || format == Format::D24X4S4) return kInvalidCall;
    // The surface stands alone, with no container texture; AttachTarget reaches it through GlDepth
    // instead.
    SurfaceDesc d{format, ResourceType::Surface, kUsageDepthStencil, Pool::Default, width, height};
    *out = std::make_shared<Surface>(d, nullptr, 0);
    return kOk;
}

Result Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format,
                                           Pool pool, std::shared_ptr<Surface>* out) {
    if (!out || !width || !height || !BytesPerPixel(format)) return kInvalidCall;
    // Usage 0 means that SetRenderTarget will refuse this surface; it can serve as the destination
    // of GetRenderTargetData.
    SurfaceDesc d{format, ResourceType::Surface, 0, pool, width, height};
    *out = std::make_shared<Surface>(d, nullptr, 0);
    return kOk;
}

// State blocks -------------------------------------------------------------------------------

Result Device::CreateStateBlock(StateBlockType, std::shared_ptr<StateBlock>* out) {
    if (!out) return kInvalidCall;
    // The block type is not looked at: the whole live state is captured, with each part marked in
    // the mask.
    StateMask all;
    all.SetAll();
    *out = std::make_shared<StateBlock>(weak_from_this(), m_state, all);
    return kOk;
}

// Starts from a copy of the live state with an empty mask. Setters then change the copy and mark
// what they touched, so unmarked fields carry no meaning for the block.
Result Device::BeginStateBlock() {
    if (m_recording) return kInvalidCall;
    m_recording = true;
    m_recorded = m_state;
    m_recordMask = {};
    return kOk;
}

// Turns recording off and wraps the values and mask in a block; the live state has not changed.
// The block gets a weak reference, so it does not keep the device alive, and the device must
// itself be owned by a shared_ptr for that reference to lead anywhere.
Result Device::EndStateBlock(std::shared_ptr<StateBlock>* out) {
    if (!out || !m_recording) return kInvalidCall;
    m_recording = false;
    *out = std::make_shared<StateBlock>(weak_from_this(), m_recorded, m_recordMask);
    return kOk;
}

}  // namespace vtn::gfx
