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

// Walks a list of flat coloured elements and draws them in batches of one group, staging at
// most `limit` of a group; `stage` writes one element, `flush` draws n staged ones.
template <typename Shape, typename Stage, typename Flush>
bool DrawColouredList(Shape& shape, int limit, Stage stage, Flush flush) {
    int n = 0;
    bool first = true;
    bool ok = true;
    float lastOpacity = 1.0f;
    shape.Walk(Services().NowMs(), [&](auto& node, const AgedElement& a, bool startsGroup) {
        if (!ok) return;
        if (startsGroup) {
            if (!first && n > 0) ok = flush(n, lastOpacity);
            n = 0;
        }
        first = false;
        lastOpacity = a.opacity;
        if (n < limit) stage(node, a, n++);
    });
    if (ok && n > 0) ok = flush(n, lastOpacity);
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
    bool Flush(gfx::Device& d, int frames, float opacity);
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
    bool Flush(gfx::Device& d, int beams, float opacity);
    std::vector<ColourVertex> m_beamStaging;
    YDXVB m_beamVB;
    YDXIB m_beamIB;
};

}  // namespace vtn::visual
