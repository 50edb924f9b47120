#pragma once
// Kind "ColorStove": sparks thrown up from a slanted ring of note burners, rising by their
// level and falling back under gravity; the ring turns after every 3,000 sparks.
// Kind "Cosmos" is the same engine facing the viewer, throwing through the centre.
#include "visual/shapes/ElementList.h"

namespace vtn::visual {

struct ColorStoveElement : ShapeElement {
    int32_t noteAngle{};
    int32_t direction{};
    int32_t launchAngle{};
};

// The ring state shared by every instance of one kind.
struct SparkRing {
    uint8_t group{};
    uint16_t launches{};
    uint16_t spinAngle{3};
};

class CShapeColorStove : public ElementListShape<ColorStoveElement> {
public:
    int* GetUIFlags(int* flags, const PresetRecord& record) override;
    void Update() override;
    const char* KindName() const override { return "ColorStove"; }
    bool Animate(ColorStoveElement* elements, int count) override;
    bool AgeElement(const ColorStoveElement& e, double now, AgedElement& out) const override;

    static SparkRing& Ring();

protected:
    uint8_t& GroupCounter() override { return SharedRing().group; }
    virtual SparkRing& SharedRing() { return Ring(); }
    // Turns the ring before a spark is launched.
    virtual void TurnRing(SparkRing& ring, const ColorStoveElement& e);
    virtual float StartY() const { return -0.5f; }
    virtual int LaunchAngle() const { return 90; }
    virtual float SizeOf(const ColorStoveElement& e, float level) const;
    // Position and size of a spark in flight; false when it has come down.
    virtual bool Fly(const ColorStoveElement& e, float t, AgedElement& out) const;

    int m_elevation{150};
};

class CShapeCosmos : public CShapeColorStove {
public:
    CShapeCosmos() { m_elevation = 90; }
    const char* KindName() const override { return "Cosmos"; }
    static SparkRing& Ring();

protected:
    SparkRing& SharedRing() override { return Ring(); }
    void TurnRing(SparkRing& ring, const ColorStoveElement& e) override;
    float StartY() const override { return 0.0f; }
    int LaunchAngle() const override { return 135; }
    float SizeOf(const ColorStoveElement& e, float level) const override;
    bool Fly(const ColorStoveElement& e, float t, AgedElement& out) const override;
};

}  // namespace vtn::visual
