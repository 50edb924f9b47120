#pragma once
// A render-to-texture pass as a scope: the texture is the target until the scope ends.
#include "visual/d3d/YDXDevice.h"
#include "visual/d3d/YDXResource.h"

namespace vtn::visual {

class RenderTargetScope {
public:
    RenderTargetScope(gfx::Device& device, YDXTexture& texture, YDXDepthSurface* depth)
        : m_device(device) {
        m_ok = BeginRenderToTexture(&device, &texture, depth, &m_state) == 1;
    }
    ~RenderTargetScope() {
        if (m_ok) EndRenderToTexture(&m_device, &m_state);
    }
    RenderTargetScope(const RenderTargetScope&) = delete;
    RenderTargetScope& operator=(const RenderTargetScope&) = delete;
    bool Ok() const { return m_ok; }

private:
    gfx::Device& m_device;
    RenderTargetState m_state;
    bool m_ok{};
};

}  // namespace vtn::visual
