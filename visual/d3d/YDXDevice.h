#pragma once
// The device of one view, created on the enumeration's current adapter, device and mode; and the
// switch into and out of drawing into a texture.
// Threads: created, reset and released on the UI thread while the worker is parked; presented on
// whichever thread draws.

#include <cstdint>
#include <memory>

#include "platform/gfx/Device.h"
#include "platform/gfx/Direct3D.h"
#include "visual/d3d/YDXEnum.h"
#include "visual/d3d/YDXResource.h"

class YDXDevice {
public:
    YDXDevice() = default;
    virtual ~YDXDevice();

    // window: where Present shows the picture (null: no window, the desktop size).
    int Create(YDXEnum* enumeration, vtn::gfx::PresentWindow* window, bool windowed, int spare);
    void Release();
    // 1 presented, 0 lost (or presenting failed), -2 lost but resettable.
    int Present();

    vtn::gfx::Device* GetDevice() const { return m_device.get(); }
    const std::shared_ptr<vtn::gfx::Direct3D>& GetDirect3D() const { return m_d3d; }
    const vtn::gfx::Caps& GetCaps() const { return m_caps; }
    const vtn::gfx::SurfaceDesc& GetBackBufferDesc() const { return m_backBufferDesc; }
    bool IsWindowed() const { return m_windowed; }

private:
    std::shared_ptr<vtn::gfx::Direct3D> m_d3d;
    std::shared_ptr<vtn::gfx::Device> m_device;
    vtn::gfx::Caps m_caps;
    vtn::gfx::SurfaceDesc m_backBufferDesc;
    bool m_windowed{};
};

// What a render-to-texture pass changed, to be put back by its end.
struct RenderTargetState {
    std::shared_ptr<vtn::gfx::Surface> previousTarget;
    std::shared_ptr<vtn::gfx::Surface> textureSurface;
    std::shared_ptr<vtn::gfx::Surface> previousDepth;
};

int BeginRenderToTexture(vtn::gfx::Device* device, YDXTexture* texture, YDXDepthSurface* depth,
                         RenderTargetState* state);
int BeginRenderToTextureLevel(vtn::gfx::Device* device, YDXTexture* texture, uint32_t level,
                              YDXDepthSurface* depth, RenderTargetState* state);
int EndRenderToTexture(vtn::gfx::Device* device, RenderTargetState* state);

// True when the format can be a render target over the adapter format.
bool CheckRenderTargetFormat(vtn::gfx::Direct3D* d3d, vtn::gfx::Format format,
                             vtn::gfx::Format adapterFormat);
