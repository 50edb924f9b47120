#pragma once
// Kind "Spread": peaks scattered by sound, at random or on a random grid; shapes grow or
// shrink over their life by the add-on scale-out.
#include <random>

#include "visual/shapes/ElementList.h"

namespace vtn::visual {

using SpreadElement = ShapeElement;

class CShapeSpread : public ElementListShape<SpreadElement> {
public:
    static constexpr int kBatchQuads = 500;

    int* GetUIFlags(int* flags, const PresetRecord& record) override;
    void Update() override;
    const char* KindName() const override { return "Spread"; }
    bool AgeElement(const SpreadElement& e, double now, AgedElement& out) const override;

    bool CreateDeviceObjects(gfx::Device* device) override {
        ReleaseDeviceObjects();
        m_device = device;
        if (!CreateListObjects(5)) return false;
        ReadBlendCaps();
        return true;
    }

    // The grid value of a random draw r (0..256) for a grid step derived from `percent`.
    static float SnapToGrid(int r, int percent);
    void SeedRandom(unsigned seed) { m_random.seed(seed); }

protected:
    uint8_t& GroupCounter() override;
    int BatchQuads() const override { return kBatchQuads; }

private:
    int Draw() { return std::uniform_int_distribution<int>(0, 256)(m_random); }

    std::mt19937 m_random{0x5EED};
};

}  // namespace vtn::visual
