/*
 * Creates the process's one GL context on first use and passes it between threads. A ContextScope
 * calls Acquire, which takes the recursive lock, binds the context to the thread and deletes
 * queued GL names; Release undoes that. A drawing pass is one extra lock level kept after Release,
 * so the thread keeps both lock and context until EndPass. Owners of GL names may die on any
 * thread: their destructors only queue the name.
 */
#include "platform/gfx/GlContext.h"

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/gfx/DrawingPass.h"
#include "platform/sys/Trace.h"

namespace vtn::gfx {

namespace {
void* g_nativeDisplay = nullptr;
// Nesting depth of Acquire on this thread; the context is bound or given up only at the outermost
// level.
thread_local int t_depth = 0;
// The context this thread made current, so that the many calls of a pass do not ask EGL.
thread_local const void* t_current = nullptr;
enum PendingKind { kTexture = 0, kRenderbuffer = 1, kBuffer = 2 };

// The thread that makes the context ahead of its first use; joined at exit at the latest.
struct ContextPreparation {
    std::thread thread;
    // Destroying a std::thread that is still joinable terminates the process, hence the join.
    ~ContextPreparation() {
        if (thread.joinable()) thread.join();
    }
};
ContextPreparation g_preparation;
}  // namespace

void SetNativeDisplay(void* x11Display) {
    g_nativeDisplay = x11Display;
}

void ApplyRendererThreadsDefault() {
    setenv("LP_NUM_THREADS", kRendererThreadsDefault, 0);  // 0: a value of the user's stays
}

void PrepareContext() {
    // Here rather than in the other thread: the environment is not safe to change while the
    // caller's thread goes on.
    ApplyRendererThreadsDefault();
    // The thread is not joined before exit, so it stays joinable and a second call stops here;
    // assigning over a joinable std::thread would terminate the process.
    if (g_preparation.thread.joinable()) return;
    g_preparation.thread = std::thread([] { detail::GlContext::Get(); });
}

namespace detail {

void* NativeDisplay() {
    return g_nativeDisplay;
}

GlTexture::~GlTexture() {
    if (id)
        if (auto* c = GlContext::Get()) c->DeferDelete(kTexture, id);
}
GlRenderbuffer::~GlRenderbuffer() {
    if (id)
        if (auto* c = GlContext::Get()) c->DeferDelete(kRenderbuffer, id);
}
GlBuffer::~GlBuffer() {
    if (id)
        if (auto* c = GlContext::Get()) c->DeferDelete(kBuffer, id);
}

GlContext* GlContext::Get() {
    // Initialising a static local runs once, and other callers block until it is done; that is how
    // they wait for the preparing thread. A failure is kept as null and not tried again. The
    // instance is not destroyed at exit, so late destructors of GL objects can still reach it.
    static GlContext* instance = [] {
        auto* c = new GlContext;
        if (!c->Init()) {
            delete c;
            return static_cast<GlContext*>(nullptr);
        }
        return c;
    }();
    return instance;
}

bool GlContext::Init() {
    // Must come before the display is initialised, and covers callers that never used
    // PrepareContext. After PrepareContext the variable exists already and stays untouched.
    ApplyRendererThreadsDefault();
    if (g_nativeDisplay) {
        m_display = eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_KHR, g_nativeDisplay, nullptr);
        m_x11 = m_display != EGL_NO_DISPLAY;
    }
    if (m_display == EGL_NO_DISPLAY)
        m_display =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor)) {
        sys::DebugTrace("gfx: no EGL display (0x%x)\n", eglGetError());
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        sys::DebugTrace("gfx: EGL has no desktop OpenGL\n");
        return false;
    }
    // EGL_SURFACE_TYPE has to be given even when surfaceless, because its default asks for window
    // support; 0 accepts any config.
    const EGLint configAttribs[] = {EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_SURFACE_TYPE,
                                    m_x11 ? EGL_WINDOW_BIT : 0,
                                    EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(m_display, configAttribs, &m_config, 1, &count) || count < 1) {
        sys::DebugTrace("gfx: no EGL config\n");
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, contextAttribs);
    if (m_context == EGL_NO_CONTEXT) {
        sys::DebugTrace("gfx: no OpenGL 3.3 core context (0x%x)\n", eglGetError());
        return false;
    }
    if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
        sys::DebugTrace("gfx: context cannot be made current (0x%x)\n", eglGetError());
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    m_maxTextureSize = uint32_t(maxSize);
    if (const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) m_renderer = r;
    // A context can be current on only one thread at a time. Left bound here, it could not be
    // bound by another thread when the preparing thread made it.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return true;
}

void GlContext::Acquire(bool startPass) {
    m_lock.lock();
    // Within a pass the context is still bound from an earlier call, so the EGL call is skipped.
    if (t_depth++ == 0 && t_current != this) {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
        t_current = this;
    }
    // The second lock makes the pass outlive this call: the count goes to 2 here, Release brings
    // it to 1, and other threads wait until EndPass brings it to 0. Later calls of the same pass
    // find themselves the owner and do not lock again.
    if (startPass && m_passOwner != std::this_thread::get_id()) {
        m_lock.lock();  // held until EndPass
        m_passOwner = std::this_thread::get_id();
    }
    // Done last because deleting GL names needs the context to be current.
    DeletePending();
}

void GlContext::Release() {
    // The owner of a pass keeps the context bound between its calls; any other thread gives it up
    // before unlocking, so that the next one can bind it.
    if (--t_depth == 0 && m_passOwner != std::this_thread::get_id()) {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t_current = nullptr;
    }
    m_lock.unlock();
}

void GlContext::EndPass() {
    if (m_passOwner != std::this_thread::get_id()) return;
    // Cleared while the lock is still held; after the unlock another thread may already have
    // stored its own id here.
    m_passOwner = std::thread::id();
    m_lock.unlock();
}

void GlContext::UseSurface(EGLSurface surface) {
    // The context stays the same and only the surface changes, so t_current remains right.
    eglMakeCurrent(m_display, surface, surface, m_context);
}

void GlContext::DeferDelete(int kind, GLuint id) {
    // A lock of its own, so that a destructor does not wait for a pass held by another thread.
    std::lock_guard<std::mutex> g(m_pendingLock);
    m_pending.emplace_back(kind, id);
}

void GlContext::DeletePending() {
    std::vector<std::pair<int, GLuint>> pending;
    {
        std::lock_guard<std::mutex> g(m_pendingLock);
        // Taking the whole list at once keeps the GL calls below outside the lock.
        pending.swap(m_pending);
    }
    for (auto [kind, id] : pending) {
        if (kind == kTexture) glDeleteTextures(1, &id);
        if (kind == kRenderbuffer) glDeleteRenderbuffers(1, &id);
        if (kind == kBuffer) glDeleteBuffers(1, &id);
    }
}

// The type must match the bit layout of the format: with GL_BGRA, the _REV type puts blue in the
// low four bits and alpha in the high four, as A4R4G4B4 has them. Other formats return all zeros.
GlFormat GlFormatOf(Format f) {
    switch (f) {
        case Format::A8R8G8B8:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
        case Format::X8R8G8B8:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true};
        case Format::A4R4G4B4:
            return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
        case Format::R5G6B5:
            return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true};
        default:
            return {};
    }
}

}  // namespace detail

bool EndThreadDrawingPass() {
    auto* gl = detail::GlContext::Get();
    if (gl == nullptr || !gl->ThisThreadHoldsPass()) return false;
    // Ended inside a scope, so that leaving the scope also gives up the current context.
    detail::ContextScope scope;
    // The pass's lock level goes here and the scope's own goes on return, when Release finds no
    // owner and unbinds the context.
    gl->EndPass();
    return true;
}

}  // namespace vtn::gfx
