#pragma once
// Kind "StarGate": every peak becomes a triangular frame around the view centre, turned by its
// note and stereo balance, sized by its octave, fading in and out.
#include "visual/shapes/ElementList.h"

namespace vtn::visual {

struct StarGateElement : ShapeElement {
    // Outer corners 0..2 then inner corners 0..2, each x then y.
    std::array<float, 12> points{};
};

// The flags block shared with "Laser".
int* StarGateUIFlags(int* flags);

// Walks a list of flat coloured elements and draws them group by group, staging at most `limit`
// of a group; `stage` writes one element at a staging place, `flush(first, n, opacity, groups)`
// draws n staged ones from place `first`, `groups` holding how many of them each group has.
// Groups that follow each other and share the device's state are drawn together (at most
// `limit` at once). The staging holds 2 * limit.
template <typename Shape, typename Stage, typename Flush>
bool DrawColouredList(Shape& shape, int limit, Stage stage, Flush flush) {
    int start = 0;    // first staged place of the groups waiting to be drawn
    int pending = 0;  // how many are waiting
    std::vector<int> pendingGroups;
    int pendingKey = 0;
    float pendingOpacity = 1.0f;
    int n = 0;  // the current group's staged elements, after the waiting ones
    bool first = true;
    bool ok = true;
    float lastOpacity = 1.0f;
    auto drawPending = [&] {
        if (pending > 0) ok = flush(start, pending, pendingOpacity, pendingGroups);
        start += pending;
        pending = 0;
        pendingGroups.clear();
    };
    // A group is drawn with its last element's opacity.
    auto endGroup = [&] {
        if (n == 0) return;
        const int key = shape.OpacityStateKey(lastOpacity);
        if (key != pendingKey || pending + n > limit) drawPending();
        pending += n;
        pendingGroups.push_back(n);
        pendingKey = key;
        pendingOpacity = lastOpacity;
        n = 0;
    };
    shape.Walk(Services().NowMs(), [&](auto& node, const AgedElement& a, bool startsGroup) {
        if (!ok) return;
        if (startsGroup) {
            if (!first) endGroup();
            if (start + pending + limit > 2 * limit) {
                drawPending();
                start = 0;
            }
        }
        first = false;
        lastOpacity = a.opacity;
        if (n < limit) stage(node, a, start + pending + n++);
    });
    if (ok) endGroup();
    if (ok) drawPending();
    return ok;
}

class CShapeStarGate : public ElementListShape<StarGateElement> {
public:
    int* GetUIFlags(int* flags, const PresetRecord&) override { return StarGateUIFlags(flags); }
    void Update() override;
    const char* KindName() const override { return "StarGate"; }
    bool Animate(StarGateElement* elements, int count) override;
    bool AgeElement(const StarGateElement& e, double now, AgedElement& out) const override;
    bool CreateDeviceObjects(gfx::Device* device) override;
    bool Render() override;

protected:
    uint8_t& GroupCounter() override;

private:
    bool Flush(gfx::Device& d, int first, int frames, float opacity);
    std::vector<ColourVertex> m_frameStaging;
    YDXVB m_frameVB;
    YDXIB m_frameIB;
};

// Kind "Laser": every peak fires a thin wedge from the centre in its note's direction.
struct LaserElement : ShapeElement {
    // First edge x, middle x, second edge x, first edge y, middle y, second edge y.
    std::array<float, 6> points{};
};

class CShapeLaser : public ElementListShape<LaserElement> {
public:
    int* GetUIFlags(int* flags, const PresetRecord&) override { return StarGateUIFlags(flags); }
    void Update() override;
    const char* KindName() const override { return "Laser"; }
    bool Animate(LaserElement* elements, int count) override;
    bool AgeElement(const LaserElement& e, double now, AgedElement& out) const override;
    bool CreateDeviceObjects(gfx::Device* device) override;
    bool Render() override;

protected:
    uint8_t& GroupCounter() override;

private:
    bool Flush(gfx::Device& d, int first, int beams, float opacity, const std::vector<int>& groups);
    std::vector<ColourVertex> m_beamStaging;
    std::vector<uint16_t> m_beamIndices;
    YDXVB m_beamVB;
    YDXIB m_beamIB;
};

}  // namespace vtn::visual
