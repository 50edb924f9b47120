#pragma once
// Drawing into a texture: binds level 0 of the texture (and a depth surface) as the target and
// puts the previous target back at the end of the scope.
#include <memory>

#include "platform/gfx/Device.h"

namespace vtn::visual {

class RenderTargetScope {
public:
    RenderTargetScope(gfx::Device& device, const std::shared_ptr<gfx::Texture>& texture,
                      const std::shared_ptr<gfx::Surface>& depth)
        : m_device(device) {
        if (!texture) return;
        device.GetRenderTarget(0, &m_savedTarget);
        device.GetDepthStencilSurface(&m_savedDepth);
        std::shared_ptr<gfx::Surface> surface;
        if (gfx::Failed(texture->GetSurfaceLevel(0, &surface))) return;
        device.SetDepthStencilSurface(depth);
        m_ok = gfx::Succeeded(device.SetRenderTarget(0, surface));
    }
    ~RenderTargetScope() {
        if (m_savedTarget) m_device.SetRenderTarget(0, m_savedTarget);
        m_device.SetDepthStencilSurface(m_savedDepth);
    }
    RenderTargetScope(const RenderTargetScope&) = delete;
    RenderTargetScope& operator=(const RenderTargetScope&) = delete;
    bool Ok() const { return m_ok; }

private:
    gfx::Device& m_device;
    std::shared_ptr<gfx::Surface> m_savedTarget;
    std::shared_ptr<gfx::Surface> m_savedDepth;
    bool m_ok{};
};

}  // namespace vtn::visual
