#pragma once
// Resources of the graphics device: textures with their level surfaces, plain and depth surfaces,
// vertex and index buffers, state blocks. Every resource keeps a CPU image; the GL copy is made
// (or refreshed) inside a drawing pass, so locking and writing never needs the GL context.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Math.h"
#include "platform/gfx/Types.h"

namespace vtn::gfx {

class Device;
class Texture;
namespace detail {
struct GlTexture;
struct GlRenderbuffer;
struct GlBuffer;
}  // namespace detail

// One image: a texture level, the back buffer, a depth surface or an off-screen plain surface.
class Surface {
public:
    SurfaceDesc GetDesc() const { return m_desc; }
    Result LockRect(LockedRect* out, const Rect* rect, uint32_t flags);
    Result UnlockRect();
    // The texture this surface is a level of (null for a standalone surface).
    std::shared_ptr<Texture> GetContainer() const { return m_container.lock(); }

    // Internal to the device.
    Surface(const SurfaceDesc& desc, std::shared_ptr<detail::GlTexture> tex, uint32_t level);
    ~Surface();
    uint32_t Pitch() const { return m_desc.width * BytesPerPixel(m_desc.format); }
    std::vector<uint8_t>& Pixels();  // the CPU image, read back first when the GPU is newer
    void MarkCpuWritten();           // the CPU image is newer than the GL copy
    void MarkGpuWritten();           // the GL copy is newer (rendered into)
    bool CpuStale() const { return m_cpuStale; }
    bool GpuStale() const { return m_gpuStale; }
    void UploadIfStale();    // needs the GL context
    void ReadBackIfStale();  // needs the GL context
    const std::shared_ptr<detail::GlTexture>& GlTex() const { return m_tex; }
    const std::shared_ptr<detail::GlRenderbuffer>& GlDepth();
    uint32_t Level() const { return m_level; }
    void SetContainer(const std::shared_ptr<Texture>& t) { m_container = t; }

private:
    SurfaceDesc m_desc;
    std::vector<uint8_t> m_cpu;
    bool m_cpuStale{false};  // GL copy holds newer pixels
    bool m_gpuStale{false};  // CPU image holds newer pixels
    bool m_locked{false};
    std::shared_ptr<detail::GlTexture> m_tex;  // colour images
    std::shared_ptr<detail::GlRenderbuffer> m_depth;
    uint32_t m_level{};
    std::weak_ptr<Texture> m_container;
};

class Texture : public std::enable_shared_from_this<Texture> {
public:
    static std::shared_ptr<Texture> Make(uint32_t width, uint32_t height, uint32_t levels,
                                         uint32_t usage, Format format, Pool pool);
    uint32_t GetLevelCount() const { return uint32_t(m_levels.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* out) const;
    Result GetSurfaceLevel(uint32_t level, std::shared_ptr<Surface>* out);
    Result LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags);
    Result UnlockRect(uint32_t level);

    // Internal: brings every level's GL copy up to date; needs the GL context.
    void Prepare();
    const std::shared_ptr<detail::GlTexture>& GlTex() const { return m_tex; }
    Format GetFormat() const { return m_format; }

private:
    Format m_format{};
    std::shared_ptr<detail::GlTexture> m_tex;
    std::vector<std::shared_ptr<Surface>> m_levels;
};

// Bytes of a vertex or index buffer; uploaded when a draw uses them after a write.
class Buffer {
public:
    BufferDesc GetDesc() const { return m_desc; }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    Result Unlock() { return kOk; }
    // Internal: uploads the CPU bytes when they changed; needs the GL context.
    uint32_t Prepare(uint32_t target);

protected:
    explicit Buffer(const BufferDesc& desc) : m_desc(desc), m_bytes(desc.size, 0) {}
    ~Buffer();

private:
    BufferDesc m_desc;
    std::vector<uint8_t> m_bytes;
    bool m_dirty{true};
    bool m_uploaded{};
    bool m_orphan{};  // the changed bytes go into new storage: the rest was given up
    // The changed bytes that Prepare sends.
    uint32_t m_uploadFrom{};
    uint32_t m_uploadTo{};
    std::shared_ptr<detail::GlBuffer> m_gl;
};

class VertexBuffer : public Buffer {
public:
    VertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
        : Buffer({Format::Unknown, usage, pool, length, fvf}) {}
};

class IndexBuffer : public Buffer {
public:
    IndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool)
        : Buffer({format, usage, pool, length, 0}) {}
};

// Everything a draw reads, as the device holds it.
struct DeviceState {
    std::array<uint32_t, kRenderStateCount> renderStates{};
    std::array<std::array<uint32_t, kTextureStageStateCount>, kStageCount> stageStates{};
    std::array<uint32_t, kSamplerStateCount> samplerStates{};
    std::array<std::shared_ptr<Texture>, kStageCount> textures;
    uint32_t fvf{};
    std::shared_ptr<VertexBuffer> stream;
    uint32_t streamOffset{}, streamStride{};
    std::shared_ptr<IndexBuffer> indices;
    Matrix world{MatrixIdentity()}, view{MatrixIdentity()}, projection{MatrixIdentity()};
    Viewport viewport;
    Rect scissor;  // target pixels, read while ScissorTestEnable is on
};

// Which parts of a DeviceState a state block holds.
struct StateMask {
    std::bitset<kRenderStateCount> renderStates;
    std::array<std::bitset<kTextureStageStateCount>, kStageCount> stageStates;
    std::bitset<kSamplerStateCount> samplerStates;
    std::array<bool, kStageCount> textures{};
    bool fvf{}, stream{}, indices{}, world{}, view{}, projection{}, viewport{}, scissor{};
    void SetAll();
};

// Copies the parts of a state that the mask names.
void CopyMasked(DeviceState& to, const DeviceState& from, const StateMask& mask);

class StateBlock {
public:
    StateBlock(std::weak_ptr<Device> device, const DeviceState& state, const StateMask& mask)
        : m_device(std::move(device)), m_state(state), m_mask(mask) {}
    // Refreshes the held values from the device's current state.
    Result Capture();
    // Sets the held values on the device.
    Result Apply();

private:
    std::weak_ptr<Device> m_device;
    DeviceState m_state;
    StateMask m_mask;
};

}  // namespace vtn::gfx
