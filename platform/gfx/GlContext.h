#pragma once
// The one OpenGL 3.3 core context every device draws with, made through EGL (surfaceless, or on
// the X11 display when the window layer gave one), and the lock that goes with it.

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/Types.h"

namespace vtn::gfx {

// Called by the window layer before the first device when it runs on an X11 display, so that
// devices can present through EGL window surfaces. Without it every device renders surfaceless.
void SetNativeDisplay(void* x11Display);

// Mesa's software renderer starts a raster thread a processor; beyond two they add CPU time more
// than speed to these frames, so two unless the user's LP_NUM_THREADS says otherwise. Read when
// the first context is made; called by then.
inline constexpr const char* kRendererThreadsDefault = "2";
void ApplyRendererThreadsDefault();

// Starts making the context on another thread, so that loading the renderer overlaps the
// caller's other start-up work; the first user of the context waits for it. Call after
// SetNativeDisplay.
void PrepareContext();

namespace detail {

// The X11 display given by SetNativeDisplay; null without one.
void* NativeDisplay();

struct GlTexture {
    GLuint id{};
    uint32_t width{}, height{}, levels{};
    Format format{};
    bool allocated{};
    ~GlTexture();
};

struct GlRenderbuffer {
    GLuint id{};
    ~GlRenderbuffer();
};

struct GlBuffer {
    GLuint id{};
    ~GlBuffer();
};

class GlContext {
public:
    // Null when no context can be made; the reason goes to the debug trace.
    static GlContext* Get();

    EGLDisplay Display() const { return m_display; }
    EGLConfig Config() const { return m_config; }
    EGLContext Context() const { return m_context; }
    bool OnX11() const { return m_x11; }
    uint32_t MaxTextureSize() const { return m_maxTextureSize; }
    const std::string& Renderer() const { return m_renderer; }

    void Acquire(bool startPass);
    void Release();
    void EndPass();
    // Any thread may ask while another one starts or ends its pass.
    bool ThisThreadHoldsPass() const { return m_passOwner.load() == std::this_thread::get_id(); }
    // Draws into the given EGL surface from now until the context is released (no surface:
    // back to surfaceless).
    void UseSurface(EGLSurface surface);

    // GL names whose owner died while the context was not current; deleted at the next Acquire.
    void DeferDelete(int kind, GLuint id);

private:
    GlContext() = default;
    bool Init();
    void DeletePending();

    EGLDisplay m_display{EGL_NO_DISPLAY};
    EGLConfig m_config{};
    EGLContext m_context{EGL_NO_CONTEXT};
    bool m_x11{};
    uint32_t m_maxTextureSize{};
    std::string m_renderer;
    std::recursive_mutex m_lock;
    std::atomic<std::thread::id> m_passOwner;
    std::mutex m_pendingLock;
    std::vector<std::pair<int, GLuint>> m_pending;
};

// Holds the lock and the current context for one call.
class ContextScope {
public:
    explicit ContextScope(bool startPass = false) : m_ctx(GlContext::Get()) {
        if (m_ctx) m_ctx->Acquire(startPass);
    }
    ~ContextScope() {
        if (m_ctx) m_ctx->Release();
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
    bool Ok() const { return m_ctx != nullptr; }
    GlContext* Get() const { return m_ctx; }

private:
    GlContext* m_ctx;
};

// GL upload formats of a colour format.
struct GlFormat {
    GLenum internal{}, format{}, type{};
    bool alphaOne{};  // X formats read alpha as 1
};
GlFormat GlFormatOf(Format f);

}  // namespace detail
}  // namespace vtn::gfx
