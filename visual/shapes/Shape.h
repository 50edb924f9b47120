#pragma once
// The abstract shape engine: what the eight kinds share. The inputs of a frame (format,
// spectra, colour analysis, preset record and add-on block), the log-frequency and size
// conversions, the background fit, the animation steps and the wave ring.
// Owned by the application shell; used only on the analysis worker thread, or on the
// user-interface thread while the worker is parked.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "visual/d3d/YDXResource.h"
#include "visual/preset/PresetRecord.h"
#include "visual/shapes/ColorAnalysisFeed.h"
#include "visual/shapes/ShapeInputs.h"
#include "visual/shapes/ShapeVertices.h"

namespace vtn::visual {

// Radians in a degree: the engines turn their elements by whole degrees.
constexpr float kDegree = 0.017453292f;

// Fields every element of every kind begins with.
struct ShapeElementHeader {
    float levelSize{};
    int32_t bin{};
    float frequency{};
    float pan{};
    uint8_t group{};
    float birth{};
    uint8_t red{};
    uint8_t green{};
    uint8_t blue{};
};

struct BackgroundMapping {
    float uMax{};
    float vMax{};
    float x0{}, y0{}, x1{}, y1{};
};

// Sine and cosine of tenths of a degree (the angle step is 3.14 / 1800), 3601 entries each.
const std::array<double, 3601>& RingSineTable();
const std::array<double, 3601>& RingCosineTable();

class CShape {
public:
    static constexpr int kUIFlagCount = 32;

    // Flags first..last of a UI flags block set to one value.
    struct FlagRange {
        int first;
        int last;
        int value;
    };
    static int* SetFlagRanges(int* flags, std::initializer_list<FlagRange> ranges) {
        for (const FlagRange& r : ranges) {
            for (int i = r.first; i <= r.last; ++i) flags[i] = r.value;
        }
        return flags;
    }
    static constexpr int kWaveTableSize = 1024;
    static constexpr int kWaveLineVertices = 361;
    static constexpr int kWaveBandVertices = 722;
    static constexpr int kWaveFillVertices = 361;  // the centre and 360 rim points
    static constexpr int kWaveFillIndices = 3 * 360;

    CShape() = default;
    CShape(const CShape&) = delete;
    CShape& operator=(const CShape&) = delete;
    virtual ~CShape() = default;

    // Which display-panel controls apply to this kind; fills and returns the 32-int block.
    virtual int* GetUIFlags(int* flags, const PresetRecord& record) = 0;
    // Builds the frame's element array from the inputs.
    virtual void Update() = 0;
    // Creates the kind's buffers and textures on the view's device; false on failure.
    virtual bool CreateDeviceObjects(gfx::Device* device) = 0;
    // Releases them and empties the kind's element list.
    virtual void ReleaseDeviceObjects() = 0;
    // Draws background and elements into the bound target.
    virtual bool Render() = 0;
    // Called on the outgoing shape when a crossfade ends.
    virtual void OnTransitionEnd() {}
    YDXVB* GetBackgroundVB() { return &m_backgroundVB; }
    YDXIB* GetBackgroundIB() { return &m_backgroundIB; }
    gfx::Device* GetDevice() const { return m_device; }
    // The kind's name ("Original", "StarGate", ...).
    virtual const char* KindName() const = 0;

    void SetFormat(uint16_t channels, uint16_t rate);
    void SetSpectrum(const double* left, const double* right) {
        LeftSpectrum = left;
        RightSpectrum = right;
    }
    void SetFftSize(int n) { FftSize = n; }
    void SetColorAnalysis(const ShapeAnalysis* analysis) { ColorAnalysis = analysis; }
    // The analysis engine's colour analyser of the frame.
    void SetColorAnalysis(const CColorAnalyzer* analyzer) {
        m_analyzerFeed.Bind(analyzer);
        ColorAnalysis = &m_analyzerFeed;
    }
    void SetPresetRecord(PresetRecord* record) { Record = record; }
    void SetAddonSettings(AddonSettings* block) { Addon = block; }
    void SetViewParams(float windowWidth, float windowHeight, float targetWidth,
                       float targetHeight);
    void SetViewIndex(int view) { ViewIndex = view; }

    // x and y extents of `size` so that it looks circular on the window.
    void GetAspectSize(float size, float* sx, float* sy, int noCorrection) const;
    // +1 at 40 Hz, -1 at half the sample rate.
    float FrequencyToPosition(float hz) const;
    static float PanToPosition(float pan) { return pan * 0.06666667f; }
    static float LevelToSize(float level) { return level * 0.012592593f; }
    static double MaxAbsSample(const double* samples, uint16_t count);

    // Whole animation steps due this frame: the first element of the array whose frequency is
    // in the response range and whose size passes the sensitivity drives the accumulator.
    int GetAnimateSteps();
    // Number of valid elements and the header and size of element i (the kind's own layout).
    int GetElementCount() const { return ElementCount; }
    virtual const ShapeElementHeader* ElementHeaderAt(int index) const = 0;
    virtual float ElementSizeAt(int index) const = 0;

    bool BuildElementQuad(float x, float y, float z, float size, int red, int green, int blue,
                          float scaleX, float scaleY, ElementVertex* out) const;
    BackgroundMapping ComputeBackgroundMapping(float imageWidth, float imageHeight) const;

    // The wave ring of a run of samples: 361 line vertices, or 722 band vertices with the inner
    // edge at `inner` of the radius. Returns the vertex count.
    int BuildWaveLine(float cx, float cy, float z, float radius, uint32_t colour,
                      const double* samples, uint16_t count, ElementVertex* out) const;
    int BuildWaveBand(float cx, float cy, float z, float radius, uint32_t colour, float inner,
                      const double* samples, uint16_t count, ElementVertex* out) const;

    // Device passes shared by the kinds.
    void SetRenderStates(gfx::Device& device, float opacity);
    void SetupTransforms(gfx::Device& device);
    // Image quads; `shrunk` when a quad may show its image smaller than the image, so that the
    // mip levels are sampled (by point). Otherwise only the first level can be chosen, and the
    // sampler is spared the choice.
    bool DrawElementQuads(gfx::Device& device, YDXVB& vb, YDXIB& ib,
                          const std::shared_ptr<gfx::Texture>& texture, float opacity, bool shrunk);
    bool DrawStripElements(gfx::Device& device, YDXVB& vb, YDXIB& ib,
                           const std::shared_ptr<gfx::Texture>& texture, float opacity);
    bool DrawListElements(gfx::Device& device, YDXVB& vb, YDXIB& ib,
                          const std::shared_ptr<gfx::Texture>& texture, float opacity);
    bool BuildBackground(YDXVB& vb, YDXIB& ib);
    bool DrawBackground(gfx::Device& device, YDXVB& vb, YDXIB& ib);
    // The element's wave ring as the add-on block draws it (filled, smooth band or plain line);
    // returns the vertex count (at most kWaveBandVertices).
    int BuildWave(float cx, float cy, float z, float radius, int red, int green, int blue,
                  const double* samples, uint16_t count, ElementVertex* out) const;
    // A filled ring without a smooth edge, as triangles: the centre and the rim points go to
    // `out` (room for kWaveFillVertices + 1), the triangles to `indices` counting vertices from
    // `base`. Returns the vertex count (kWaveFillVertices) and sets *indexCount (at most
    // kWaveFillIndices).
    int BuildWaveFill(float cx, float cy, float z, float radius, int red, int green, int blue,
                      const double* samples, uint16_t count, ElementVertex* out, uint16_t base,
                      uint16_t* indices, int* indexCount) const;
    // Filled rings without a smooth edge are drawn from BuildWaveFill's triangles, where the
    // view is flat.
    bool WavesAreFilledFans() const;
    // Whether elements are drawn through the flat view, a unit being half the target across.
    virtual bool ViewIsFlat() const { return true; }
    // Draws `indexCount` indices from `startIndex` of rings built by BuildWave, each ended by
    // kRingBreak (with `fans`, BuildWaveFill's triangles), counting vertices from `baseVertex`,
    // in one draw with the states of an element of `opacity`.
    bool DrawWaves(gfx::Device& device, YDXVB& vb, YDXIB& ib, int baseVertex, int vertexCount,
                   int startIndex, int indexCount, float opacity, bool fans);
    // Elements whose opacities give the same key share the device's state and can be drawn
    // together.
    int OpacityStateKey(float opacity) const;
    static constexpr uint16_t kRingBreak = 0xFFFF;
    const gfx::Matrix& GetWorldViewProjection() const { return WorldViewProjection; }

    const PresetRecord* GetPresetRecord() const { return Record; }
    const AddonSettings* GetAddonSettings() const { return Addon; }
    float GetHzPerBin() const { return HzPerBin; }
    float GetLogSpan() const { return LogSpan; }
    uint16_t GetRate() const { return Rate; }
    int GetViewIndex() const { return ViewIndex; }
    bool GetBlendFactorSupported() const { return BlendFactorSupported != 0; }
    void SetBlendFactorSupported(bool on) { BlendFactorSupported = on ? 1 : 0; }

protected:
    // Stereo difference at a bin (right minus left) for stereo input, else 0.
    float PanAtBin(int bin) const;
    // Wave of shape record `index`: the generator's wave with main tone, else the first 512
    // samples of the frame's left channel.
    void FillWave(int index, double scale, std::vector<double>& wave) const;
    // The shape-size factor 1.7 the kinds apply at the largest FFT size.
    static float FftSizeBoost();

    // Creation steps shared by the kinds; each releases what it replaces.
    bool CreateVB(uint32_t bytes, uint32_t fvf, YDXVB& out);
    bool CreateQuadIB(int quads, YDXIB& out);
    bool CreateBackgroundObjects();
    bool CreateTarget(uint32_t width, uint32_t height, uint32_t levels, YDXTexture& out);
    void ReadBlendCaps();
    void ReleaseBaseObjects();
    // Copies vertices into a buffer; false when it cannot be locked.
    static bool Fill(YDXVB& vb, const void* data, size_t bytes);

    gfx::Device* m_device{};  // the view's device while the instance is bound to it
    YDXVB m_backgroundVB;
    YDXIB m_backgroundIB;

    float HzPerBin{};
    float LogSpan{};
    float MinFrequency{40.0f};
    uint16_t Channels{};
    uint16_t Rate{};
    const double* LeftSpectrum{};
    const double* RightSpectrum{};
    int FftSize{};
    int VertexCount{};
    int IndexCount{};
    int TriangleCount{};
    AddonSettings* Addon{};
    PresetRecord* Record{};
    float WindowWidth{};
    float WindowHeight{};
    float TargetWidth{};
    float TargetHeight{};
    int ViewIndex{};
    int ElementCount{};
    const ShapeAnalysis* ColorAnalysis{};
    float AnimateAccumulator{};
    uint8_t BlendFactorSupported{};
    gfx::Matrix WorldViewProjection{gfx::MatrixIdentity()};

private:
    struct ElementPass {
        gfx::PrimitiveType type;
        uint32_t stride;
        uint32_t fvf;
        bool pointMips;  // image quads sample their mip levels by point
    };
    bool DrawIndexedElements(gfx::Device& device, YDXVB& vb, YDXIB& ib,
                             const std::shared_ptr<gfx::Texture>& texture, float opacity,
                             const ElementPass& pass);

    ColorAnalysisFeed m_analyzerFeed;

    // Fills the wave table from the run; returns the samples used and whether the ring closes.
    int NormaliseWave(const double* samples, uint16_t count, double* table, bool* closed) const;
    template <typename EmitPoint>
    void WalkWaveRing(float cx, float cy, float radius, const double* samples, uint16_t count,
                      double* table, EmitPoint emitPoint) const;
};

}  // namespace vtn::visual
