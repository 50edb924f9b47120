/*
 * Draws projectM frames into an offscreen EGL pbuffer so that they can be timed beside the
 * program's own. Create runs Init, which sets up display, surface and context, picks a preset and
 * only then builds the library object, since that needs a current context. A failed step yields
 * null and a reason. Frame and LitShare each bind the peer's context and leave the thread with
 * none current, so a caller with its own context must bind it again.
 */
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <filesystem>
#include <libprojectM/projectM.hpp>
#include <vector>

#include "bench/PeerRenderer.h"

namespace vtn::bench {

namespace {

constexpr const char* kPresetFolder = "/usr/share/projectM/presets/presets_stock";

// The first preset of the stock folder by name, so every run draws the same one.
std::string FirstPreset() {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a missing folder gives an empty loop instead of an exception; the empty
    // string returned then makes Init fail with a reason.
    for (const auto& entry : std::filesystem::directory_iterator(kPresetFolder, ec)) {
        if (entry.path().extension() == ".milk") names.push_back(entry.path().string());
    }
    // Directory iteration has no specified order, so the sort is what makes the choice repeatable.
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

class ProjectmPeer final : public PeerRenderer {
public:
    ~ProjectmPeer() override {
        if (m_context == EGL_NO_CONTEXT) return;
        MakeCurrent();
        // The library's GL objects must be deleted while their context is current. Left to the
        // member's own destruction, this would happen after the context is gone.
        m_peer.reset();
        // EGL defers destroying a context that is still current, so it is unbound first.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        eglDestroySurface(m_display, m_surface);
    }

    bool Init(int width, int height, std::string* why) {
        m_width = width;
        m_height = height;
        // The surfaceless platform needs no window system or display server.
        m_display =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        // The API must be bound before the context is created, because EGL otherwise defaults to
        // OpenGL ES.
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor) ||
            !eglBindAPI(EGL_OPENGL_API)) {
            *why = "no EGL display for the peer";
            return false;
        }
        // Renderable and surface type are spelled out because EGL's defaults ask for OpenGL ES and
        // window surfaces.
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
                                        EGL_PBUFFER_BIT,
                                        EGL_NONE};
        EGLConfig config{};
        EGLint count = 0;
        if (!eglChooseConfig(m_display, configAttribs, &config, 1, &count) || count < 1) {
            *why = "no EGL pbuffer config for the peer";
            return false;
        }
        const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        m_surface = eglCreatePbufferSurface(m_display, config, surfaceAttribs);
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                         3,
                                         EGL_CONTEXT_MINOR_VERSION,
                                         3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttribs);
        // MakeCurrent is reached only when both handles exist, and it leaves the context bound for
        // the library calls below.
        if (m_surface == EGL_NO_SURFACE || m_context == EGL_NO_CONTEXT || !MakeCurrent()) {
            *why = "no OpenGL 3.3 context for the peer";
            return false;
        }
        m_preset = FirstPreset();
        if (m_preset.empty()) {
            *why = std::string("no preset in ") + kPresetFolder + " (Debian's projectm-data)";
            return false;
        }
        projectM::Settings s;
        s.windowWidth = width;
        s.windowHeight = height;
        s.fps = 60;
        s.presetURL = kPresetFolder;
        s.datadir = "/usr/share/projectM";
        // In seconds, so over 27 hours: no timed preset change falls within a run.
        s.presetDuration = 100000;
        s.smoothPresetDuration = 0;
        s.shuffleEnabled = false;
        // A copy: make_unique forwards by reference, and the library defines no storage for
        // its flag constants (an unoptimised build then fails to link).
        const int flags = projectM::FLAG_DISABLE_PLAYLIST_LOAD;
        m_peer = std::make_unique<projectM>(s, flags);
        // The flag above keeps the library from loading a playlist, so this preset is entry 0, the
        // one selected next. It must be added before it is selected, and the lock then holds it
        // there.
        m_peer->addPresetURL(m_preset, "bench", RatingList{1, 1});
        m_peer->selectPreset(0, true);
        m_peer->setPresetLock(true);
        m_peer->projectM_resetGL(width, height);
        return true;
    }

    std::string Name() const override {
        // The stem drops folder and extension: "/a/b/Foo.milk" shows as "Foo".
        return "projectM 3.1 (" + std::filesystem::path(m_preset).stem().string() + ")";
    }

    void Frame(const float* samples, int count) override {
        MakeCurrent();
        m_peer->pcm()->addPCMfloat(samples, count);
        // Framebuffer 0 is the pbuffer bound by MakeCurrent.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_peer->renderFrame();
        // GL calls may only queue work; waiting here makes the caller's timer cover the drawing
        // itself.
        glFinish();
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    double LitShare() override {
        MakeCurrent();
        // Four bytes a pixel match GL_RGBA with GL_UNSIGNED_BYTE, and the rows need no padding.
        // The pixels are those the last Frame left in the pbuffer, so call Frame first.
        std::vector<uint32_t> px(static_cast<size_t>(m_width) * m_height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        size_t lit = 0;
        for (uint32_t p : px) lit += (p & 0xFFFFFF) > 0x080808 ? 1 : 0;
        // An image without pixels gives 0 instead of dividing by zero.
        return px.empty() ? 0.0 : double(lit) / double(px.size());
    }

private:
    // The same surface serves for drawing and reading, so glReadPixels sees what was rendered.
    bool MakeCurrent() { return eglMakeCurrent(m_display, m_surface, m_surface, m_context); }

    EGLDisplay m_display{EGL_NO_DISPLAY};
    EGLSurface m_surface{EGL_NO_SURFACE};
    EGLContext m_context{EGL_NO_CONTEXT};
    int m_width{}, m_height{};
    std::string m_preset;
    std::unique_ptr<projectM> m_peer;
};

}  // namespace

std::unique_ptr<PeerRenderer> PeerRenderer::Create(int width, int height, std::string* why) {
    auto peer = std::make_unique<ProjectmPeer>();
    // On failure the unique_ptr destroys the half-built peer, so its destructor must cope with an
    // Init that stopped early.
    if (!peer->Init(width, height, why)) return nullptr;
    return peer;
}

}  // namespace vtn::bench
