#pragma once
// Kind "SonicRadar": eight octave rings and 24 quarter-tone directions; every peak lights the
// point of its ring and direction. Image shapes take the image of their direction.
#include "visual/shapes/ElementList.h"

namespace vtn::visual {

// The header's image choice holds the octave.
struct SonicRadarElement : ShapeElement {
    int32_t direction{};
};

class CShapeSonicRadar : public ElementListShape<SonicRadarElement> {
public:
    CShapeSonicRadar();
    int* GetUIFlags(int* flags, const PresetRecord& record) override;
    void Update() override;
    const char* KindName() const override { return "SonicRadar"; }
    bool Animate(SonicRadarElement* elements, int count) override {
        return AppendEachInOwnGroup(elements, count);
    }
    bool AgeElement(const SonicRadarElement& e, double now, AgedElement& out) const override;

    float RadarX(int ring, int direction) const { return m_radarX[ring][direction]; }
    float RadarY(int ring, int direction) const { return m_radarY[ring][direction]; }

protected:
    uint8_t& GroupCounter() override;
    // Each direction carries its own image.
    void ChooseGroupTexture(SonicRadarElement& first, GroupTexture& out) override {
        out = GroupTexture{};
        SetGroupImage(first.direction, out);
    }

private:
    std::array<std::array<float, 24>, 9> m_radarX{};
    std::array<std::array<float, 24>, 9> m_radarY{};
};

}  // namespace vtn::visual
