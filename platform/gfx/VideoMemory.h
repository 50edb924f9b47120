#pragma once
// How much memory the renderer has for textures, as the driver reports it.

#include <cstdint>
#include <string>

namespace vtn::gfx {

struct VideoMemory {
    uint64_t total{};  // bytes; 0 when nothing answered
    uint64_t free{};   // bytes; the total where the driver tells no free figure
    std::string source;
};

// Asks the driver: the GPU memory extensions of NVIDIA (GL_NVX_gpu_memory_info) and AMD
// (GL_ATI_meminfo), then the renderer query of the X display (GLX_MESA_query_renderer); a
// software renderer draws from system memory. Any thread.
VideoMemory QueryVideoMemory();

// The figure a software renderer has: the machine's memory.
VideoMemory SystemMemory();

// True for renderer names of Mesa's software rasterizers.
bool IsSoftwareRenderer(const std::string& renderer);

}  // namespace vtn::gfx
