/*
 * Turns each frame's spectrum peaks into flat coloured shapes, triangular frames in one class and
 * wedges from the centre in the other, and draws them in batches. Both classes follow one path:
 * Update fills m_frame from the analysis records and sets ElementCount, then Render draws the
 * background, passes those elements to Animate and lets DrawColouredList walk the list, stage
 * vertices and call Flush. CreateDeviceObjects has to succeed before Render can draw. The staging
 * arrays hold two batches but the vertex buffers only one, because Flush copies just the waiting
 * groups to the buffer's start.
 */
#include "visual/shapes/ShapeStarGate.h"

#include <cmath>
#include <cstring>

#include "tintara/Tintara.h"

namespace vtn::visual {

namespace {

// One counter for each kind, shared by all of its instances; as a uint8_t it wraps from 255 to 0.
uint8_t g_starGateGroup = 0;
uint8_t g_laserGroup = 0;

// Lengths are in units of 1/600: Update multiplies by 0.0016666667, so an outer radius of 550
// becomes about 0.917 before the aspect correction.
struct OctaveFrame {
    float outer;  // R
    float width;  // T
    float panFactor;
};

// Higher octaves get smaller, thinner frames that turn further with the balance. Octaves below 5,
// negative ones included, share the largest frame, and those from 8 up share the smallest. The
// width has to stay below the outer radius, or the inner corners would cross the centre.
OctaveFrame FrameOfOctave(int octave) {
    if (octave < 5) return {550, 140, 2};
    switch (octave) {
        case 5:
            return {320, 100, 3};
        case 6:
            return {145, 50, 4};
        case 7:
            return {60, 20, 5};
        default:
            return {25, 10, 6};
    }
}

}  // namespace

int* StarGateUIFlags(int* flags) {
    // Each triple is first flag, last flag and value. No range names 24, 28 or 29, so this table
    // does not set them.
    return CShape::SetFlagRanges(flags, {{0, 0, 0},
                                         {1, 1, 1},
                                         {2, 3, 0},
                                         {4, 6, 1},
                                         {7, 12, 0},
                                         {13, 15, 1},
                                         {16, 23, 0},
                                         {25, 25, 0},
                                         {26, 27, 1},
                                         {30, 30, 1}});
}

uint8_t& CShapeStarGate::GroupCounter() {
    return g_starGateGroup;
}
uint8_t& CShapeLaser::GroupCounter() {
    return g_laserGroup;
}

void CShapeStarGate::Update() {
    ElementCount = 0;
    const AddonSettings& live = Services().LiveAddon();
    const int records = ColorAnalysis->ShapeRecordCount();
    for (int i = 0; i < records && ElementCount < kFrameElements; ++i) {
        // The slot is claimed only by the increment at the end of the loop, so a record that
        // BeginElement refuses leaves no gap: the next record overwrites the same slot.
        StarGateElement& e = m_frame[ElementCount];
        if (!BeginElement(i, e, 1.4f)) continue;
        e.pan = PanAtBin(e.bin);
        int octave = 0, p = 0;
        CTintara::GetFreqToNote(e.frequency, &octave, &p, 12);
        // Note 0 points to 90 degrees and each later note to 30 degrees less. For p = 4, k is -1
        // and wraps to 11, which gives 330 degrees.
        int k = 3 - p;
        if (k < 0) k += 12;
        const OctaveFrame frame = FrameOfOctave(octave);
        // The cast drops the fraction, so the balance turns a frame by whole degrees only: a pan
        // of 0.4 with factor 2 gives no turn at all.
        const int turn = static_cast<int>(e.pan * frame.panFactor);
        // Three corners 120 degrees apart; k = 3 without a turn gives 90, -30 and 210.
        const int angles[3] = {30 * k - turn, 30 * k - 120 - turn, 30 * k + 120 - turn};
        float rx = 0, ry = 0, tx = 0, ty = 0;
        GetAspectSize(frame.outer, &rx, &ry, 0);
        GetAspectSize(frame.width, &tx, &ty, 0);
        for (int c = 0; c < 3; ++c) {
            const float a = angles[c] * kDegree;
            const float cs = std::cos(a), sn = std::sin(a);
            e.points[c * 2] = rx * cs * 0.0016666666666666668f;
            e.points[c * 2 + 1] = ry * sn * 0.0016666666666666668f;
            // The inner corner uses the same angle as its outer one with the width taken off the
            // radius, which keeps the band's edges parallel.
            e.points[6 + c * 2] = (rx - tx) * cs * 0.0016666666666666668f;
            e.points[6 + c * 2 + 1] = (ry - ty) * sn * 0.0016666666666666668f;
        }
        // The brightness factor may push a channel past 255; it wraps (the look of the kind).
        float b = e.levelSize * 0.025f;
        // A negative level would give negative channels, so the record's colour goes to black
        // before the mix. A levelSize of 40 gives factor 1, and larger ones brighten.
        if (b < 0.0f) b = 0.0f;
        const ShapeRecord r = ColorAnalysis->ShapeRecordAt(i);
        const ColorTriple mixed = MixAddonColor(ColorTriple{r.red * b, r.green * b, r.blue * b},
                                                live.nColorHue, live.nColorPercent);
        const Rgb8 c = WrapToBytes(mixed);
        e.red = c.red;
        e.green = c.green;
        e.blue = c.blue;
        ++ElementCount;
    }
}

bool CShapeStarGate::Animate(StarGateElement* elements, int count) {
    return AppendEachInOwnGroup(elements, count);
}

bool CShapeStarGate::AgeElement(const StarGateElement& e, double now, AgedElement& out) const {
    float t = 0, d = 0, fadeOut = 0;
    // When FadeTimes returns false, out has not been written and must not be used.
    if (!FadeTimes(e, now, &t, &d, &fadeOut)) return false;
    out.opacity = FadeRamp(t, d, fadeOut);
    ApplyOpacity(e, out);
    return true;
}

void CShapeLaser::Update() {
    ElementCount = 0;
    const int records = ColorAnalysis->ShapeRecordCount();
    for (int i = 0; i < records && ElementCount < kFrameElements; ++i) {
        LaserElement& e = m_frame[ElementCount];
        if (!BeginElement(i, e, 2.0f)) continue;
        e.pan = PanAtBin(e.bin);
        int octave = 0, p = 0;
        CTintara::GetFreqToNote(e.frequency, &octave, &p, 12);
        // Half the wedge's angle in whole degrees: a levelSize of 50 gives 11.1, cut to 11, so the
        // wedge spans 22 degrees. Below 10 both edges fall on the same angle and the wedge has no
        // area.
        const int halfWidth =
            e.levelSize >= 10.0f ? static_cast<int>(e.levelSize * 0.022222223f * 10.0f) : 0;
        int k = 3 - p;
        if (p >= 4) k += 12;
        const int turn = static_cast<int>(e.pan * 5.0f);
        const float a1 = (30 * k - turn + halfWidth) * kDegree;
        const float a2 = (30 * k - turn - halfWidth) * kDegree;
        const float x1 = 4.0f * std::cos(a1), y1 = 4.0f * std::sin(a1);
        const float x2 = 4.0f * std::cos(a2), y2 = 4.0f * std::sin(a2);
        // The middle point is halfway along the straight line between the edge points, so it lies
        // slightly nearer the centre than their radius of 4.
        e.points = {x1, (x1 + x2) / 2.0f, x2, y1, (y1 + y2) / 2.0f, y2};
        MixRecordColour(i, e);
        ++ElementCount;
    }
}

bool CShapeLaser::Animate(LaserElement* elements, int count) {
    return AppendEachInOwnGroup(elements, count);
}

bool CShapeLaser::AgeElement(const LaserElement& e, double now, AgedElement& out) const {
    float t = 0, d = 0, fadeOut = 0;
    if (!FadeTimes(e, now, &t, &d, &fadeOut)) return false;
    AgeWithOpacityRange(e, FadeRamp(t, d, fadeOut), out);
    return true;
}

namespace {

// The buffers are sized by this and DrawColouredList gets it as its limit, so no Flush receives
// more elements than a buffer holds.
constexpr int kBatch = 100;
// A beam's two triangles as a quad's indices; a group's strip runs over its beams' quads.
constexpr uint16_t kQuadPattern[6] = {0, 1, 2, 2, 1, 3};
// A beam's share of a strip's indices: a one-beam group's four and the break after it.
constexpr int kBeamIndicesAtMost = 5;
// Corners 0 to 2 are outer and 3 to 5 inner. Each side of the triangle is a band of two triangles,
// such as 0 1 3 and 1 4 3, and the middle stays open.
constexpr uint16_t kFramePattern[18] = {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4, 0, 5, 2, 0, 3, 5};

// The vertex alpha is fixed at full; the group's opacity reaches Flush as a separate argument.
uint32_t Opaque(const AgedElement& a) {
    return Argb(0xFF, a.red, a.green, a.blue);
}

}  // namespace

bool CShapeStarGate::CreateDeviceObjects(gfx::Device* device) {
    ReleaseDeviceObjects();
    m_device = device;
    m_frameStaging.assign(2 * kBatch * 6, ColourVertex{});
    if (!CreateVB(kBatch * 6 * sizeof(ColourVertex), kFvfColour, m_frameVB)) return false;
    if (!m_frameIB.Create(device, kBatch * 18 * sizeof(uint16_t), gfx::kUsageWriteOnly,
                          gfx::Format::Index16, gfx::Pool::Managed)) {
        return false;
    }
    void* p = nullptr;
    if (!m_frameIB.Lock(&p) || p == nullptr) return false;
    auto* index = static_cast<uint16_t*>(p);
    // Frame f always uses vertices 6f to 6f + 5, so the indices are written once and serve every
    // batch. The highest is 599, well within 16 bits.
    for (int f = 0; f < kBatch; ++f) {
        for (int k = 0; k < 18; ++k)
            index[f * 18 + k] = static_cast<uint16_t>(f * 6 + kFramePattern[k]);
    }
    m_frameIB.Unlock();
    if (!CreateBackgroundObjects()) return false;
    ReadBlendCaps();
    return true;
}

bool CShapeStarGate::Flush(gfx::Device& d, int first, int frames, float opacity) {
    VertexCount = 6 * frames;
    IndexCount = 18 * frames;
    TriangleCount = 6 * frames;
    // The staged frames go to the start of the vertex buffer whatever their place in the staging,
    // which is why the fixed indices fit.
    if (!Fill(m_frameVB, m_frameStaging.data() + static_cast<size_t>(first) * 6,
              static_cast<size_t>(frames) * 6 * sizeof(ColourVertex))) {
        return false;
    }
    SetupTransforms(d);
    return DrawListElements(d, m_frameVB, m_frameIB, nullptr, opacity);
}

bool CShapeStarGate::Render() {
    if (!m_device) return false;
    gfx::Device& d = *m_device;
    SetupTransforms(d);
    const bool background = DrawBackground(d, m_backgroundVB, m_backgroundIB);
    // Animate comes before the walk so that this frame's new elements are already in the list. A
    // failed background does not stop the frames from being drawn, but it still makes the result
    // false.
    if (!Animate(m_frame.data(), ElementCount)) return false;
    const bool frames = DrawColouredList(
        *this, kBatch,
        [&](const StarGateElement& e, const AgedElement& a, int n) {
            for (int c = 0; c < 6; ++c) {
                m_frameStaging[n * 6 + c] = {e.points[c * 2], e.points[c * 2 + 1], 0.0f, Opaque(a)};
            }
        },
        [&](int first, int n, float opacity, const std::vector<int>&) {
            return Flush(d, first, n, opacity);
        });
    return background && frames;
}

bool CShapeLaser::CreateDeviceObjects(gfx::Device* device) {
    ReleaseDeviceObjects();
    m_device = device;
    m_beamStaging.assign(2 * kBatch * 4, ColourVertex{});
    m_beamIndices.reserve(kBatch * kBeamIndicesAtMost);
    if (!CreateVB(kBatch * 4 * sizeof(ColourVertex), kFvfColour, m_beamVB) ||
        !m_beamIB.Create(device, kBatch * kBeamIndicesAtMost * sizeof(uint16_t),
                         gfx::kUsageWriteOnly, gfx::Format::Index16, gfx::Pool::Managed) ||
        !CreateBackgroundObjects()) {
        return false;
    }
    ReadBlendCaps();
    return true;
}

// A group of n beams is one strip over the first 2n + 2 indices of its beams' quads; the groups
// drawn together are split by the strip break, so each stays the strip it was on its own.
bool CShapeLaser::Flush(gfx::Device& d, int first, int beams, float opacity,
                        const std::vector<int>& groups) {
    // The index list depends on how the beams are grouped, so unlike the frames' fixed indices it
    // is rebuilt for each draw. Groups {1, 1} give 0 1 2 2, the break, then 4 5 6 6: nine indices.
    m_beamIndices.clear();
    int beam = 0;
    for (const int n : groups) {
        if (!m_beamIndices.empty()) m_beamIndices.push_back(kRingBreak);
        for (int k = 0; k < 2 * n + 2; ++k)
            m_beamIndices.push_back(
                static_cast<uint16_t>(4 * (beam + k / 6) + kQuadPattern[k % 6]));
        beam += n;
    }
    // Even a one-beam group gives four indices, so this only catches an empty group list, which
    // counts as success.
    if (m_beamIndices.size() < 3) return true;
    VertexCount = 4 * beams;
    IndexCount = static_cast<int>(m_beamIndices.size());
    // A strip of N indices is counted as N - 2 triangles, with the breaks included in N.
    TriangleCount = IndexCount - 2;
    if (!Fill(m_beamVB, m_beamStaging.data() + static_cast<size_t>(first) * 4,
              static_cast<size_t>(beams) * 4 * sizeof(ColourVertex))) {
        return false;
    }
    void* p = nullptr;
    const auto bytes = static_cast<uint32_t>(m_beamIndices.size() * sizeof(uint16_t));
    if (!m_beamIB || gfx::Failed(m_beamIB->Lock(0, bytes, &p, gfx::kLockDiscard)) || p == nullptr)
        return false;
    std::memcpy(p, m_beamIndices.data(), bytes);
    m_beamIB->Unlock();
    return DrawStripElements(d, m_beamVB, m_beamIB, nullptr, opacity);
}

bool CShapeLaser::Render() {
    if (!m_device) return false;
    gfx::Device& d = *m_device;
    SetupTransforms(d);
    const bool background = DrawBackground(d, m_backgroundVB, m_backgroundIB);
    if (!Animate(m_frame.data(), ElementCount)) return false;
    // Each beam group is one strip, so beams of different groups are never joined.
    const bool beams = DrawColouredList(
        *this, kBatch,
        [&](const LaserElement& e, const AgedElement& a, int n) {
            // Black at the centre to the full colour at the edge points.
            const uint32_t c = Opaque(a);
            m_beamStaging[n * 4 + 0] = {0.0f, 0.0f, 0.0f, 0xFF000000u};
            // points keeps the three x values first and the three y values after them, hence the
            // offset of 3.
            m_beamStaging[n * 4 + 1] = {e.points[0], e.points[3], 0.0f, c};
            m_beamStaging[n * 4 + 2] = {e.points[1], e.points[4], 0.0f, c};
            m_beamStaging[n * 4 + 3] = {e.points[2], e.points[5], 0.0f, c};
        },
        [&](int first, int n, float opacity, const std::vector<int>& groups) {
            return Flush(d, first, n, opacity, groups);
        });
    return background && beams;
}

}  // namespace vtn::visual
