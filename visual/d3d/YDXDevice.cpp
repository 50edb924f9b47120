/*
 * Creates one view's Direct3D device from the enumeration's current choice, shows its frames and
 * points drawing at a texture and back. Create replaces an earlier device, then reads the new
 * one's capabilities and back buffer description into the members that the getters return. The
 * render-to-texture functions are free functions that work on any device: Begin notes the bound
 * target in the caller's state record, and End binds that target again, so both calls need the
 * same record.
 */
#include "visual/d3d/YDXDevice.h"

#include "platform/gfx/DrawingPass.h"

using namespace vtn::gfx;

YDXDevice::~YDXDevice() {
    Release();
}

// With no enumeration or no adapters it returns 0 and leaves an existing device alone; past that
// check the old device is gone even if creation then fails.
int YDXDevice::Create(YDXEnum* enumeration, PresentWindow* window, bool windowed, int) {
    if (!enumeration || enumeration->GetAdapterCount() == 0) return 0;
    const uint32_t adapterIndex = enumeration->GetCurrentAdapterIndex();
    const YDXAdapterRecord& adapter = enumeration->GetCurrentAdapter();
    const YDXDeviceRecord& device = enumeration->GetCurrentDevice();
    const YDXModeRecord& mode = enumeration->GetCurrentMode();
    Release();
    m_d3d = Direct3D::Create();
    if (!m_d3d) return 0;

    PresentParameters pp;
    pp.backBufferCount = 1;
    pp.windowed = windowed;
    pp.window = window;
    pp.enableAutoDepthStencil = enumeration->UsesDepthBuffer();
    pp.autoDepthStencilFormat = mode.depthFormat;
    pp.flags = 1;  // lockable back buffer
    // A window's back buffer takes the client size and the desktop's format, while full screen
    // takes the three values from the selected mode.
    if (windowed) {
        pp.backBufferWidth = window ? window->ClientWidth() : adapter.desktopMode.width;
        pp.backBufferHeight = window ? window->ClientHeight() : adapter.desktopMode.height;
        pp.backBufferFormat = adapter.desktopMode.format;
    } else {
        pp.backBufferWidth = mode.width;
        pp.backBufferHeight = mode.height;
        pp.backBufferFormat = mode.format;
    }
    if (Failed(
            m_d3d->CreateDevice(adapterIndex, device.type, mode.behaviorFlags, &pp, &m_device))) {
        // Dropped so that a failed Create leaves both pointers null, as Release does.
        m_d3d.reset();
        return 0;
    }
    m_windowed = windowed;
    m_device->GetDeviceCaps(&m_caps);
    std::shared_ptr<Surface> backBuffer;
    m_device->GetBackBuffer(&backBuffer);
    m_backBufferDesc = backBuffer->GetDesc();
    // The size comes from the buffer actually created, not from the request.
    m_device->SetViewport({0, 0, m_backBufferDesc.width, m_backBufferDesc.height, 0.0f, 1.0f});
    return 1;
}

void YDXDevice::Release() {
    // The device goes before the Direct3D object that created it.
    m_device.reset();
    m_d3d.reset();
}

int YDXDevice::Present() {
    if (!m_device) return 0;
    const Result level = m_device->TestCooperativeLevel();
    if (Failed(level)) {
        // The frame's drawing pass still holds the graphics lock; a lost frame ends it here, so
        // the user-interface thread can rebuild the device.
        vtn::gfx::EndThreadDrawingPass();
        return level == kDeviceNotReset ? -2 : 0;
    }
    // A present that fails is reported, not taken for a shown frame.
    return Succeeded(m_device->Present()) ? 1 : 0;
}

int BeginRenderToTexture(Device* device, YDXTexture* texture, YDXDepthSurface* depth,
                         RenderTargetState* state) {
    return BeginRenderToTextureLevel(device, texture, 0, depth, state);
}

int BeginRenderToTextureLevel(Device* device, YDXTexture* texture, uint32_t level,
                              YDXDepthSurface* depth, RenderTargetState* state) {
    // The inner test catches a wrapper that holds no texture yet.
    if (!device || !state || !texture || !*texture) return 0;
    device->GetRenderTarget(0, &state->previousTarget);
    device->GetDepthStencilSurface(&state->previousDepth);
    if (Failed((*texture)->GetSurfaceLevel(level, &state->textureSurface))) return 0;
    // A null depth unbinds the depth buffer for the pass. Nothing on the device has changed before
    // this line, so a failed surface lookup above needs no undoing.
    device->SetDepthStencilSurface(depth ? depth->Get() : nullptr);
    device->SetRenderTarget(0, state->textureSurface);
    return 1;
}

int EndRenderToTexture(Device* device, RenderTargetState* state) {
    if (!device || !state) return 0;
    if (state->previousTarget) device->SetRenderTarget(0, state->previousTarget);
    state->previousTarget.reset();
    state->previousDepth.reset();
    state->textureSurface.reset();
    return 1;
}

// Asks about adapter 0 and the HAL device, whatever the enumeration has selected; a null d3d gives
// false.
bool CheckRenderTargetFormat(Direct3D* d3d, Format format, Format adapterFormat) {
    return d3d &&
           Succeeded(d3d->CheckDeviceFormat(0, DeviceType::Hal, adapterFormat, kUsageRenderTarget,
                                            ResourceType::Surface, format));
}
