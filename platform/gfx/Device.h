#pragma once
// The drawing device of one view: render states, one texture stage, transforms, render targets,
// buffers, state blocks and Present, over OpenGL 3.3 core.
// Threads: any thread may call. The first drawing call of a thread (Clear, BeginScene, a draw, a
// render-target change) starts a pass that holds the device lock and the GL context until that
// thread's Present; other calls hold the lock only while they run.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Direct3D.h"
#include "platform/gfx/DrawVariant.h"
#include "platform/gfx/Math.h"
#include "platform/gfx/Resources.h"
#include "platform/gfx/Types.h"

namespace vtn::gfx {

namespace detail {
struct DeviceGl;
}

class Device : public std::enable_shared_from_this<Device> {
public:
    Device(uint32_t adapter, uint32_t behaviourFlags, const PresentParameters& params,
           const Caps& caps, const DisplayMode& displayMode);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Presenting and device loss.
    Result TestCooperativeLevel() const;
    Result Present();
    Result Reset(PresentParameters* params);
    // OpenGL never loses a device; this lets a test (or a failing window surface) force the state.
    void SimulateDeviceLoss(bool resettable);

    Result GetDeviceCaps(Caps* out) const;
    Result GetDisplayMode(DisplayMode* out) const;
    uint32_t GetAdapter() const { return m_adapter; }
    const PresentParameters& GetPresentParameters() const { return m_params; }
    Result GetBackBuffer(std::shared_ptr<Surface>* out);

    // Scenes and clears.
    Result BeginScene();
    Result EndScene();
    Result Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                 uint32_t stencil);
    Result SetViewport(const Viewport& vp);
    Result GetViewport(Viewport* out) const;
    // Target pixels a draw may write while ScissorTestEnable is on.
    Result SetScissorRect(const Rect& rect);
    Result GetScissorRect(Rect* out) const;

    // States.
    Result SetRenderState(RenderState state, uint32_t value);
    template <class E>
    Result SetRenderState(RenderState state, E value) {
        return SetRenderState(state, static_cast<uint32_t>(value));
    }
    Result GetRenderState(RenderState state, uint32_t* out) const;
    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value);
    template <class E>
    Result SetTextureStageState(uint32_t stage, TextureStageState state, E value) {
        return SetTextureStageState(stage, state, static_cast<uint32_t>(value));
    }
    Result GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t* out) const;
    Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value);
    template <class E>
    Result SetSamplerState(uint32_t sampler, SamplerState state, E value) {
        return SetSamplerState(sampler, state, static_cast<uint32_t>(value));
    }
    Result GetSamplerState(uint32_t sampler, SamplerState state, uint32_t* out) const;
    Result SetTexture(uint32_t stage, std::shared_ptr<Texture> texture);
    Result GetTexture(uint32_t stage, std::shared_ptr<Texture>* out) const;
    Result SetTransform(TransformType type, const Matrix& m);
    Result GetTransform(TransformType type, Matrix* out) const;
    Result SetFVF(uint32_t fvf);
    Result SetStreamSource(uint32_t stream, std::shared_ptr<VertexBuffer> vb, uint32_t offset,
                           uint32_t stride);
    Result SetIndices(std::shared_ptr<IndexBuffer> ib);
    // Only "no pixel shader" exists: the fixed texture stage is the one shader.
    Result SetPixelShader(std::nullptr_t) { return kOk; }

    // Drawing.
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    // An index of all ones (0xFFFF, or 0xFFFFFFFF for 32-bit indices) ends a strip; the next
    // index starts a new one, so many strips go in one draw.
    Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount);
    // Draws handed to OpenGL since the device was made (benchmarks count them a frame).
    uint64_t DrawCalls() const { return m_drawCalls.load(std::memory_order_relaxed); }

    // Variants the renderer had to build code for: combinations first drawn since the program
    // started, by any device of the one context (trial draws count too).
    static uint64_t FirstDrawnVariants();
    // The variants drawn so far.
    static std::vector<DrawVariant> DrawnVariants();
    // The variant a draw of the given primitive would make with the states, target and depth
    // surface set now.
    DrawVariant CurrentVariant(PrimitiveType type) const;
    // Brings a texture's copy in the renderer up to date now rather than at its first draw.
    Result Upload(const std::shared_ptr<Texture>& texture);
    // Between these, draws go to scratch targets of the formats and sizes of the targets set,
    // clears and presents do nothing: trial frames build the renderer's code for their variants and
    // leave every picture as it was. The end brings back the states and targets of the begin.
    void BeginTrial();
    void EndTrial();

    // Render targets.
    Result SetRenderTarget(uint32_t index, std::shared_ptr<Surface> surface);
    Result GetRenderTarget(uint32_t index, std::shared_ptr<Surface>* out) const;
    Result SetDepthStencilSurface(std::shared_ptr<Surface> surface);
    Result GetDepthStencilSurface(std::shared_ptr<Surface>* out) const;
    // Copies a render target into a surface of the same size (read-back).
    Result GetRenderTargetData(const std::shared_ptr<Surface>& renderTarget,
                               const std::shared_ptr<Surface>& dest);

    // Resource creation.
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                         Format format, Pool pool, std::shared_ptr<Texture>* out);
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                              std::shared_ptr<VertexBuffer>* out);
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                             std::shared_ptr<IndexBuffer>* out);
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                     std::shared_ptr<Surface>* out);
    Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                       std::shared_ptr<Surface>* out);

    // State blocks.
    Result CreateStateBlock(StateBlockType type, std::shared_ptr<StateBlock>* out);
    Result BeginStateBlock();
    Result EndStateBlock(std::shared_ptr<StateBlock>* out);

    // Internal: used by state blocks.
    const DeviceState& State() const { return m_state; }
    void ApplyState(const DeviceState& s, const StateMask& mask);

private:
    void ResetState();
    void CreateBackBuffer();
    Result PrepareDraw(PrimitiveType type);
    // Counts the variant of the draw about to be made; true the first time it is drawn.
    bool NoteVariant(PrimitiveType type) const;
    // What a draw writes: the target and depth surface set, or their trial stand-ins.
    Surface* DrawTarget();
    Surface* DrawDepth();
    // Whether the blend keeps every pixel of the target as it is, so a draw changes nothing.
    bool BlendKeepsTarget() const;
    void BindTarget();
    // The back buffer scaled to width x height, top row first, as 32-bit BGRA.
    void ReadBackBuffer(uint32_t width, uint32_t height, uint32_t* out);
    void TracePresentRate();

    uint32_t m_adapter{};
    uint32_t m_behaviour{};
    PresentParameters m_params;
    Caps m_caps;
    DisplayMode m_displayMode;
    DeviceState m_state;
    bool m_recording{};
    DeviceState m_recorded;
    StateMask m_recordMask;
    bool m_inScene{};
    bool m_trial{};
    struct TrialKept {
        DeviceState state;
        std::shared_ptr<Surface> target, depth;
    };
    std::unique_ptr<TrialKept> m_trialKept;
    std::atomic<uint64_t> m_drawCalls{};
    // Frames presented since the trace last said how many (VTN_TRACE, once a second).
    uint32_t m_presented{};
    double m_presentedSinceMs{-1.0};
    std::atomic<int> m_lost{};  // 0 fine, 1 lost, 2 lost and resettable; set from any thread
    std::shared_ptr<Surface> m_backBuffer;
    std::shared_ptr<Texture> m_backBufferTexture;
    std::shared_ptr<Surface> m_autoDepth;
    std::shared_ptr<Surface> m_renderTarget;
    std::shared_ptr<Surface> m_depthSurface;
    std::unique_ptr<detail::DeviceGl> m_gl;
};

}  // namespace vtn::gfx
