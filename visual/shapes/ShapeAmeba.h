#pragma once
// Kind "Ameba": every peak lights the cell of its note (column) and octave (row) of a
// honeycomb grid, fading in and out between the preset's end and start opacities.
#include "visual/shapes/ElementList.h"

namespace vtn::visual {

using AmebaElement = ShapeElement;

class CShapeAmeba : public ElementListShape<AmebaElement> {
public:
    static constexpr int kLowestOctave = 3;
    static constexpr int kOctaveRows = 7;

    CShapeAmeba();
    int* GetUIFlags(int* flags, const PresetRecord& record) override;
    void Update() override;
    const char* KindName() const override { return "Ameba"; }
    bool AgeElement(const AmebaElement& e, double now, AgedElement& out) const override;

    float GridX(int octave, int note) const { return m_gridX[octave - kLowestOctave][note]; }
    float GridY(int octave, int note) const { return m_gridY[octave - kLowestOctave][note]; }

protected:
    uint8_t& GroupCounter() override;

private:
    std::array<std::array<float, 12>, kOctaveRows> m_gridX{};
    std::array<std::array<float, 12>, kOctaveRows> m_gridY{};
};

}  // namespace vtn::visual
