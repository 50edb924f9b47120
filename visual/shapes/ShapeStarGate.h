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

class CShapeStarGate : public ElementListShape<StarGateElement> {
public:
    int* GetUIFlags(int* flags, const PresetRecord&) override { return StarGateUIFlags(flags); }
    void Update() override;
    const char* KindName() const override { return "StarGate"; }
    bool Animate(StarGateElement* elements, int count) override;
    bool AgeElement(const StarGateElement& e, double now, AgedElement& out) const override;

protected:
    uint8_t& GroupCounter() override;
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

protected:
    uint8_t& GroupCounter() override;
};

}  // namespace vtn::visual
