/*
 * Fills the resource wrappers from a graphics device. A create call first drops the old resource,
 * so a refused create does not leave the earlier object in place; then the device writes the new
 * one straight into m_resource. A null device counts as failure. Sizes and lengths are recorded
 * after the device has answered, for the getters to report.
 */
#include "visual/d3d/YDXResource.h"

#include "platform/gfx/ImageLoad.h"
#include "platform/sys/Trace.h"

using namespace vtn::gfx;

bool YDXDepthSurface::Create(Device* device, uint32_t width, uint32_t height, Format format) {
    Release();
    return device &&
           Succeeded(device->CreateDepthStencilSurface(width, height, format, &m_resource));
}

bool YDXIB::Create(Device* device, uint32_t length, uint32_t usage, Format format, Pool pool) {
    Release();
    // A null device becomes kInvalidCall so that it takes the same traced exit as a refused
    // create.
    const Result r =
        device ? device->CreateIndexBuffer(length, usage, format, pool, &m_resource) : kInvalidCall;
    if (Failed(r)) {
        vtn::sys::DebugTrace("Failed : YDXIB::Create (code : %x)\n", uint32_t(r));
        return false;
    }
    m_length = length;
    return true;
}

bool YDXVB::Create(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool) {
    Release();
    if (!device || Failed(device->CreateVertexBuffer(length, usage, fvf, pool, &m_resource)))
        return false;
    m_length = length;
    return true;
}

bool YDXSurface::Create(Device* device, uint32_t width, uint32_t height, Format format) {
    Release();
    if (!device || Failed(device->CreateOffscreenPlainSurface(width, height, format, Pool::Default,
                                                              &m_resource)))
        return false;
    // The size is read back from the surface itself, not copied from the arguments.
    const SurfaceDesc d = m_resource->GetDesc();
    m_width = d.width;
    m_height = d.height;
    return true;
}

bool YDXTexture::Create(Device* device, uint32_t width, uint32_t height, uint32_t levels,
                        uint32_t usage, Format format, Pool pool) {
    Release();
    if (!device ||
        Failed(device->CreateTexture(width, height, levels, usage, format, pool, &m_resource)))
        return false;
    m_width = width;
    m_height = height;
    return true;
}

bool YDXTexture::CreateFromFileInMemory(Device* device, const void* bytes, uint32_t count,
                                        uint32_t filter, uint32_t mipLevels) {
    Release();
    if (!device) return false;
    // Every decoded image is stored with alpha, so the file is decoded once, here, and not
    // first for its format. Opaque black is the colour key: it becomes transparent.
    ImageInfo info;
    // The two kDefault arguments leave the texture size to the loader, which may round up: a 3 x 1
    // image gets a 4 x 1 texture.
    const Result r = CreateTextureFromFileInMemoryEx(
        *device, bytes, count, kDefault, kDefault, mipLevels, 0, Format::A8R8G8B8, Pool::Managed,
        filter, kFilterPoint, 0xFF000000, &info, &m_resource);
    // A width of 0 means no image was described, so the stored size stays as it was; success is
    // judged by r alone.
    if (info.width != 0) {
        m_width = info.width;
        m_height = info.height;
    }
    return Succeeded(r);
}
