#include "platform/gfx/VideoMemory.h"

#include <unistd.h>

#include "platform/gfx/GlContext.h"
// Last: Xlib's macros would clash with the names above.
#include <epoxy/glx.h>

namespace vtn::gfx {

namespace {

constexpr GLenum kNvxTotalKiB = 0x9048;        // GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX
constexpr GLenum kNvxAvailableKiB = 0x9049;    // GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_MEMORY_NVX
constexpr GLenum kAtiTextureFreeKiB = 0x87FC;  // GL_TEXTURE_FREE_MEMORY_ATI
constexpr uint64_t kKiB = 1024, kMiB = 1024 * 1024;

VideoMemory FromGlExtensions() {
    VideoMemory m;
    detail::ContextScope scope;
    if (!scope.Ok()) return m;
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
        GLint total = 0, available = 0;
        glGetIntegerv(kNvxTotalKiB, &total);
        glGetIntegerv(kNvxAvailableKiB, &available);
        if (total > 0) {
            m.total = uint64_t(total) * kKiB;
            m.free = available > 0 ? uint64_t(available) * kKiB : m.total;
            m.source = "GL_NVX_gpu_memory_info";
        }
    } else if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
        // Only the free memory is told; it stands for the total too.
        GLint free[4] = {};
        glGetIntegerv(kAtiTextureFreeKiB, free);
        if (free[0] > 0) {
            m.total = m.free = uint64_t(free[0]) * kKiB;
            m.source = "GL_ATI_meminfo";
        }
    }
    return m;
}

VideoMemory FromGlxRenderer() {
    VideoMemory m;
    auto* display = static_cast<Display*>(detail::NativeDisplay());
    if (display == nullptr) return m;
    const int screen = DefaultScreen(display);
    if (!epoxy_has_glx_extension(display, screen, "GLX_MESA_query_renderer")) return m;
    unsigned int mib = 0;
    if (glXQueryRendererIntegerMESA(display, screen, 0, GLX_RENDERER_VIDEO_MEMORY_MESA, &mib) &&
        mib > 0) {
        m.total = m.free = uint64_t(mib) * kMiB;
        m.source = "GLX_MESA_query_renderer";
    }
    return m;
}

}  // namespace

bool IsSoftwareRenderer(const std::string& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(name) != std::string::npos) return true;
    return false;
}

VideoMemory SystemMemory() {
    VideoMemory m;
    const long pages = sysconf(_SC_PHYS_PAGES), available = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        m.total = uint64_t(pages) * uint64_t(pageSize);
        m.free = available > 0 ? uint64_t(available) * uint64_t(pageSize) : m.total;
        m.source = "system memory";
    }
    return m;
}

VideoMemory QueryVideoMemory() {
    auto* ctx = detail::GlContext::Get();
    if (ctx == nullptr) return {};
    VideoMemory m = FromGlExtensions();
    if (m.total == 0 && IsSoftwareRenderer(ctx->Renderer())) {
        // A software renderer draws in the machine's memory and tells all of it as its own and
        // free; asking it through GLX would load a second OpenGL stack at start for that figure.
        m = SystemMemory();
        m.free = m.total;
    }
    if (m.total == 0) m = FromGlxRenderer();
    return m;
}

}  // namespace vtn::gfx
