#pragma once
// The way six kinds keep what they show: each frame's elements are stamped and appended to a
// persistent list, and each draw walks the list, ages every element through the kind's own
// rule, drops those whose life is over and hands the rest, group by group, to the drawing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "visual/shapes/PictureBounds.h"
#include "visual/shapes/SafeMath.h"
#include "visual/shapes/Shape.h"
#include "visual/shapes/ShapeColor.h"

namespace vtn::visual {

struct ShapeElement : ShapeElementHeader {
    float x{};
    float y{};
    float depth{};
    float size{};
    std::vector<double> wave;  // owned samples of the element's wave ring
    int32_t imageChoice{-1};
};

// What the ageing rule gives for drawing one element now.
struct AgedElement {
    float x{};
    float y{};
    float depth{};
    float size{};
    uint8_t red{};
    uint8_t green{};
    uint8_t blue{};
    float opacity{1.0f};
};

// The fade ramp of a life of fade-in `d` then fade-out `e` ms at age `t`: 0..1..0.
inline float FadeRamp(float t, float d, float e) {
    if (t > d) return e != 0.0f ? 1.0f - (t - d) / e : 0.0f;
    return d != 0.0f ? t / d : 1.0f;
}

// Each channel times the opacity, truncated to its low byte.
inline void ScaleColour(AgedElement& out, const ShapeElementHeader& e, float opacity) {
    out.red = static_cast<uint8_t>(TruncToInt(e.red * opacity));
    out.green = static_cast<uint8_t>(TruncToInt(e.green * opacity));
    out.blue = static_cast<uint8_t>(TruncToInt(e.blue * opacity));
}

inline uint8_t NextGroup(uint8_t group) {
    return static_cast<uint8_t>((group + 1) % 64);
}

template <typename Element>
class ElementListShape : public CShape {
public:
    static constexpr int kFrameElements = 256;
    // Lifetimes bound the list; this cap keeps a long fade at a high frame rate from growing
    // it without end.
    static constexpr size_t kMaxListElements = 4096;
    // Rings drawn at once; their vertices stay below the 16-bit indices' ring break.
    static constexpr int kWaveBatchRings = 64;
    // A ring's indices: a band's vertices and its break, or a filled fan's triangles.
    static constexpr int kWaveRingIndices = std::max(kWaveBandVertices + 1, kWaveFillIndices);

    const ShapeElementHeader* ElementHeaderAt(int index) const override { return &m_frame[index]; }
    float ElementSizeAt(int index) const override { return m_frame[index].size; }
    const Element* GetVertexBuffer() const { return m_frame.data(); }
    const std::list<Element>& List() const { return m_list; }
    void ClearList() { m_list.clear(); }

    // Stamps the frame's new elements and appends them to the list.
    virtual bool Animate(Element* elements, int count) {
        const double now = Services().NowMs();
        const bool perElement = ColorAnalysis != nullptr && ColorAnalysis->MainTone();
        uint8_t& group = GroupCounter();
        for (int i = 0; i < count; ++i) {
            Stamp(elements[i], now, group);
            elements[i].imageChoice = -1;
            Append(elements[i], false);
            if (perElement) group = NextGroup(group);
        }
        if (!perElement) group = NextGroup(group);
        return true;
    }

    // Ages every node at `now`; dropped nodes leave the list, the others are handed to
    // visit(node, aged, startsGroup) in list order.
    template <typename Visit>
    void Walk(double now, Visit&& visit) {
        int lastGroup = 255;
        for (auto it = m_list.begin(); it != m_list.end();) {
            AgedElement aged;
            if (!AgeElement(*it, now, aged)) {
                it = m_list.erase(it);
                continue;
            }
            const bool startsGroup = it->group != lastGroup;
            lastGroup = it->group;
            visit(*it, aged, startsGroup);
            ++it;
        }
    }

    // The kind's ageing rule: false when the element's life is over.
    virtual bool AgeElement(const Element& e, double now, AgedElement& out) const = 0;

    bool CreateDeviceObjects(gfx::Device* device) override {
        ReleaseDeviceObjects();
        m_device = device;
        if (!CreateListObjects(1)) return false;
        ReadBlendCaps();
        return true;
    }

    void ReleaseDeviceObjects() override {
        m_list.clear();
        m_quadVB.Release();
        m_quadIB.Release();
        m_waveVB.Release();
        m_waveIB.Release();
        m_reference.Release();
        ReleaseBaseObjects();
        m_device = nullptr;
    }

    bool Render() override {
        if (!m_device) return false;
        gfx::Device& d = *m_device;
        SetupTransforms(d);
        const bool background = DrawBackground(d, m_backgroundVB, m_backgroundIB);
        return DrawElementList(d) && background;
    }

protected:
    // The group texture and its x and y scales.
    struct GroupTexture {
        std::shared_ptr<gfx::Texture> texture;
        float scaleX{1.0f};
        float scaleY{1.0f};
    };

    virtual int BatchQuads() const { return 100; }
    // The view of plain elements and batch flushes.
    virtual void SetupView(gfx::Device& d) { SetupTransforms(d); }

    // Image shapes: the preset's selected image, or with animation the image the group's first
    // node chose when it was first drawn.
    virtual void ChooseGroupTexture(Element& first, GroupTexture& out) {
        out = GroupTexture{};
        if (Record->bAnimateShape != 0) {
            // Without shape images there is nothing to choose from.
            if (Record->nShapeCnt <= 0) return;
            if (first.imageChoice == -1) {
                const int64_t index = int64_t{GetAnimateSteps()} + Record->nShapeIndex;
                first.imageChoice = static_cast<int32_t>(index % Record->nShapeCnt);
            }
            Record->nShapeIndex = first.imageChoice;
        }
        SetGroupImage(Record->nShapeIndex, out);
    }

    void SetGroupImage(int index, GroupTexture& out) const {
        if (index < 0 || index >= kPresetNameSlots) return;
        const ViewTexture image = Services().FindViewTexture(Record->aStrShape[index], ViewIndex);
        out.texture = image.texture;
        if (!out.texture || image.imageWidth <= 0.0f || image.imageHeight <= 0.0f) return;
        if (image.imageWidth >= image.imageHeight) {
            out.scaleY = image.imageHeight / image.imageWidth;
        } else {
            out.scaleX = image.imageWidth / image.imageHeight;
        }
    }

    bool CreateListObjects(uint32_t referenceLevels) {
        const int quads = BatchQuads();
        m_waveVertexAt = 0;
        m_waveIndexAt = 0;
        m_staging.assign(static_cast<size_t>(quads) * 4, ElementVertex{});
        return CreateVB(static_cast<uint32_t>(quads * 4 * sizeof(ElementVertex)), kFvfElement,
                        m_quadVB) &&
               CreateQuadIB(quads, m_quadIB) && CreateBackgroundObjects() &&
               CreateVB(kWaveBatchRings * kWaveBandVertices * sizeof(ElementVertex), kFvfElement,
                        m_waveVB) &&
               m_waveIB.Create(m_device, kWaveBatchRings * kWaveRingIndices * sizeof(uint16_t),
                               gfx::kUsageWriteOnly, gfx::Format::Index16, gfx::Pool::Managed) &&
               CreateTarget(512, 512, referenceLevels, m_reference);
    }

    // Rings waiting to be drawn together: they share the device's state.
    struct WaveBatch {
        int rings{};
        int vertices{};
        int indices{};
        int key{};
        float opacity{1.0f};
        bool fans{};  // filled fans' triangles rather than strips
    };

    // Each batch goes into the wave buffers after the last one; only a batch that no longer
    // fits starts them over and gives up their storage, so a frame of many small batches does
    // not hand the device a new buffer for each.
    bool FlushWaves(gfx::Device& d, WaveBatch& batch) {
        if (batch.rings == 0) return true;
        const WaveBatch b = batch;
        batch = WaveBatch{};
        constexpr int kVertexRoom = kWaveBatchRings * kWaveBandVertices;
        constexpr int kIndexRoom = kWaveBatchRings * kWaveRingIndices;
        uint32_t flags = gfx::kLockNoOverwrite;
        if (m_waveVertexAt + b.vertices > kVertexRoom || m_waveIndexAt + b.indices > kIndexRoom) {
            flags = gfx::kLockDiscard;
            m_waveVertexAt = 0;
            m_waveIndexAt = 0;
        }
        void* p = nullptr;
        const auto vertexAt = static_cast<uint32_t>(m_waveVertexAt * sizeof(ElementVertex));
        const auto vertexBytes = static_cast<uint32_t>(b.vertices * sizeof(ElementVertex));
        const auto indexAt = static_cast<uint32_t>(m_waveIndexAt * sizeof(uint16_t));
        const auto indexBytes = static_cast<uint32_t>(b.indices * sizeof(uint16_t));
        if (!m_waveVB || gfx::Failed(m_waveVB->Lock(vertexAt, vertexBytes, &p, flags)) ||
            p == nullptr) {
            return false;
        }
        std::memcpy(p, m_waveVertices.data(), vertexBytes);
        if (!m_waveIB || gfx::Failed(m_waveIB->Lock(indexAt, indexBytes, &p, flags)) ||
            p == nullptr) {
            return false;
        }
        std::memcpy(p, m_waveIndices.data(), indexBytes);
        SetupView(d);
        const int baseVertex = m_waveVertexAt;
        const int startIndex = m_waveIndexAt;
        m_waveVertexAt += b.vertices;
        m_waveIndexAt += b.indices;
        return DrawWaves(d, m_waveVB, m_waveIB, baseVertex, b.vertices, startIndex, b.indices,
                         b.opacity, b.fans);
    }

    // Adds an element's ring to the batch, drawing the batch first when the ring's state differs
    // or the batch is full. Drawn in list order, overlapping rings blend as they did one by one.
    bool AddWave(gfx::Device& d, WaveBatch& batch, const Element& node, const AgedElement& a) {
        const int key = OpacityStateKey(a.opacity);
        const bool fans = WavesAreFilledFans();
        if (batch.rings > 0 &&
            (batch.key != key || batch.fans != fans || batch.rings == kWaveBatchRings)) {
            if (!FlushWaves(d, batch)) return false;
        }
        const size_t vertexRoom = static_cast<size_t>(kWaveBatchRings) * kWaveBandVertices;
        if (m_waveVertices.size() < vertexRoom) {
            m_waveVertices.resize(vertexRoom);
            m_waveIndices.resize(static_cast<size_t>(kWaveBatchRings) * kWaveRingIndices);
        }
        ElementVertex* vertices = &m_waveVertices[static_cast<size_t>(batch.vertices)];
        const auto* wave = node.wave.data();
        const auto samples = static_cast<uint16_t>(node.wave.size());
        int n = 0;
        if (fans) {
            int written = 0;
            n = BuildWaveFill(a.x, a.y, a.depth, a.size, a.red, a.green, a.blue, wave, samples,
                              vertices, static_cast<uint16_t>(batch.vertices),
                              &m_waveIndices[static_cast<size_t>(batch.indices)], &written);
            batch.indices += written;
        } else {
            n = BuildWave(a.x, a.y, a.depth, a.size, a.red, a.green, a.blue, wave, samples,
                          vertices);
            if (batch.indices > 0) m_waveIndices[static_cast<size_t>(batch.indices++)] = kRingBreak;
            for (int i = 0; i < n; ++i)
                m_waveIndices[static_cast<size_t>(batch.indices++)] =
                    static_cast<uint16_t>(batch.vertices + i);
        }
        batch.vertices += n;
        batch.key = key;
        batch.fans = fans;
        batch.opacity = a.opacity;
        ++batch.rings;
        return true;
    }

    bool FlushQuads(gfx::Device& d, int n, const GroupTexture& group, float opacity) {
        VertexCount = 4 * n;
        IndexCount = 6 * n;
        TriangleCount = 2 * n;
        if (!Fill(m_quadVB, m_staging.data(), static_cast<size_t>(n) * 4 * sizeof(ElementVertex))) {
            return false;
        }
        SetupView(d);
        // Only the pixels over the pictures' figures can change. Quads that cannot show a
        // picture smaller than it is read its first level alone, unless the sampler reads more.
        const bool shrink = MayShrink(n, group.texture);
        uint32_t mips = 1;
        d.GetSamplerState(0, gfx::SamplerState::MipFilter, &mips);
        const bool firstLevel = !shrink && mips == uint32_t(gfx::TextureFilter::None);
        gfx::Rect figure;
        bool none = false;
        const bool narrowed =
            group.texture &&
            QuadsPixelBounds(d, m_staging.data(), n, PictureBounds(group.texture, firstLevel),
                             &figure, &none);
        if (narrowed) {
            d.SetScissorRect(none ? gfx::Rect{} : figure);
            d.SetRenderState(gfx::RenderState::ScissorTestEnable, 1u);
        }
        const bool drawn = DrawElementQuads(d, m_quadVB, m_quadIB, group.texture, opacity, shrink);
        if (narrowed) d.SetRenderState(gfx::RenderState::ScissorTestEnable, 0u);
        return drawn;
    }

    // Whether one of the n staged quads may show the texture smaller than it is. A quad at least
    // as many pixels across and high as the texture's larger side can sample only the first
    // level, whichever way the view is turned.
    bool MayShrink(int n, const std::shared_ptr<gfx::Texture>& texture) const {
        gfx::SurfaceDesc desc;
        if (!texture || texture->GetLevelCount() < 2 || !ViewIsFlat() ||
            gfx::Failed(texture->GetLevelDesc(0, &desc))) {
            return true;
        }
        const float texels = static_cast<float>(std::max(desc.width, desc.height));
        const float pixelsPerUnit = std::min(TargetWidth, TargetHeight) / 2.0f;
        for (int q = 0; q < n; ++q) {
            const ElementVertex* v = &m_staging[static_cast<size_t>(q) * 4];
            const float across = std::min(std::fabs(v[1].x - v[0].x), std::fabs(v[0].y - v[2].y));
            if (!(across * pixelsPerUnit >= texels)) return true;
        }
        return false;
    }

    // Appends the frame, then walks the list and draws what stays, batched by group.
    bool DrawElementList(gfx::Device& d) {
        const double now = Services().NowMs();
        Animate(m_frame.data(), ElementCount);
        const bool image = Record->bImageShape != 0;
        const int limit = BatchQuads();
        int n = 0;
        bool first = true;
        bool ok = true;
        float lastOpacity = 1.0f;
        GroupTexture group;
        WaveBatch waves;
        Walk(now, [&](Element& node, const AgedElement& a, bool startsGroup) {
            if (!ok) return;
            if (startsGroup) {
                if (image && n > 0 && !first) ok = FlushQuads(d, n, group, lastOpacity);
                if (image) ChooseGroupTexture(node, group);
                n = 0;
            }
            first = false;
            lastOpacity = a.opacity;
            if (!image) {
                ok = AddWave(d, waves, node, a);
            } else if (n < limit) {
                BuildElementQuad(a.x, a.y, a.depth, a.size, a.red, a.green, a.blue, group.scaleX,
                                 group.scaleY, &m_staging[static_cast<size_t>(n) * 4]);
                ++n;
            }
        });
        if (ok && image && n > 0) ok = FlushQuads(d, n, group, lastOpacity);
        if (ok) ok = FlushWaves(d, waves);
        return ok;
    }

    virtual uint8_t& GroupCounter() = 0;

    // Every element its own group; the image choice stays as the kind set it.
    bool AppendEachInOwnGroup(Element* elements, int count) {
        const double now = Services().NowMs();
        uint8_t& group = GroupCounter();
        for (int i = 0; i < count; ++i) {
            Stamp(elements[i], now, group);
            group = NextGroup(group);
            Append(elements[i], false);
        }
        return true;
    }

    static void Stamp(Element& e, double now, uint8_t group) {
        e.birth = static_cast<float>(now);
        e.group = group;
    }

    void Append(const Element& e, bool atFront) {
        if (atFront) {
            m_list.push_front(e);
            if (m_list.size() > kMaxListElements) m_list.pop_back();
        } else {
            m_list.push_back(e);
            if (m_list.size() > kMaxListElements) m_list.pop_front();
        }
    }

    // Starts a frame's element; false when the record is too quiet to draw.
    bool BeginElement(int index, Element& e, float levelFactor) {
        const ShapeRecord r = ColorAnalysis->ShapeRecordAt(index);
        if (static_cast<int>(r.level) <= 0) return false;
        e = Element{};
        e.bin = r.bin;
        e.frequency = static_cast<float>(r.bin) * HzPerBin;
        e.levelSize = r.level * levelFactor;
        return true;
    }

    // The record's colour after the add-on mix of the shape's own block.
    void MixRecordColour(int index, ShapeElementHeader& e) const {
        const ShapeRecord r = ColorAnalysis->ShapeRecordAt(index);
        const Rgb8 c =
            MixAddonColor(Rgb8{r.red, r.green, r.blue}, Addon->nColorHue, Addon->nColorPercent);
        e.red = c.red;
        e.green = c.green;
        e.blue = c.blue;
    }

    // Opacity between the start and end values over the fade ramp, colour scaled where the
    // device cannot blend by a constant factor.
    void AgeWithOpacityRange(const Element& e, float ramp, AgedElement& out) const {
        const float start = static_cast<float>(Record->nFoStartValue);
        const float end = static_cast<float>(Record->nFoEndValue);
        out.opacity = (start + (end - start) * (1.0f - ramp)) * 0.01f;
        ApplyOpacity(e, out);
    }

    void ApplyOpacity(const Element& e, AgedElement& out) const {
        if (Record->bAlphaBlend != 0 || BlendFactorSupported == 0) {
            ScaleColour(out, e, out.opacity);
        } else {
            out.red = e.red;
            out.green = e.green;
            out.blue = e.blue;
        }
    }

    static void KeepPlace(const Element& e, AgedElement& out) {
        out.x = e.x;
        out.y = e.y;
        out.depth = e.depth;
        out.size = e.size;
    }

    // Age in ms and the two fade lengths; false when the life is over.
    bool FadeTimes(const Element& e, double now, float* t, float* d, float* fadeOut) const {
        *d = Addon->fFadeInTime * 1000.0f;
        *fadeOut = Record->fFoTime * 1000.0f;
        *t = static_cast<float>(now - e.birth);
        return !(*t > *d + *fadeOut);
    }

    std::array<Element, kFrameElements> m_frame{};
    std::list<Element> m_list;
    std::vector<ElementVertex> m_staging;
    YDXVB m_quadVB;
    YDXIB m_quadIB;
    YDXVB m_waveVB;
    YDXIB m_waveIB;
    std::vector<ElementVertex> m_waveVertices;
    std::vector<uint16_t> m_waveIndices;
    // Where the next batch goes in m_waveVB and m_waveIB.
    int m_waveVertexAt{};
    int m_waveIndexAt{};
    YDXTexture m_reference;  // kept with the other objects, not drawn with
};

}  // namespace vtn::visual
