/*
 * Launches one spark per accepted peak and computes its flight from elapsed time instead of
 * stepping it. Update prepares the elements, Animate gives each its group and its direction from
 * the ring, and AgeElement asks Fly where the spark is now. The second kind inherits this whole
 * sequence and replaces the ring, the launch values and the flight formula. Ring state outlives a
 * single shape because it sits in function statics.
 */
#include "visual/shapes/ShapeColorStove.h"

#include <cmath>

#include "tintara/Tintara.h"

namespace vtn::visual {

SparkRing& CShapeColorStove::Ring() {
    static SparkRing ring;
    return ring;
}

// A separate static from the base kind's ring. The inherited Animate reaches it through the
// virtual SharedRing, since a static Ring cannot be overridden.
SparkRing& CShapeCosmos::Ring() {
    static SparkRing ring;
    return ring;
}

int* CShapeColorStove::GetUIFlags(int* flags, const PresetRecord&) {
    return SetFlagRanges(flags, {{0, 1, 1},
                                 {2, 2, 0},
                                 {3, 11, 1},
                                 {12, 12, 0},
                                 {13, 15, 1},
                                 {16, 23, 0},
                                 {25, 27, 1},
                                 {30, 30, 1}});
}

float CShapeColorStove::SizeOf(const ColorStoveElement& e, float) const {
    if (Addon->bSizeFreeze == 1) return Record->nShapeSize * 0.01f;
    return e.levelSize * 0.5f * 0.012592593f * (Record->nShapeSize * 0.01f) * FftSizeBoost();
}

// Scales the raw record level, where the base kind scales e.levelSize.
float CShapeCosmos::SizeOf(const ColorStoveElement&, float level) const {
    if (Addon->bSizeFreeze == 1) return Record->nShapeSize * 0.012f;
    return level * 1.5f * 0.012592593f * (Record->nShapeSize * 0.01f) * FftSizeBoost();
}

void CShapeColorStove::Update() {
    ElementCount = 0;
    const int records = ColorAnalysis->ShapeRecordCount();
    for (int i = 0; i < records && ElementCount < kFrameElements; ++i) {
        ColorStoveElement& e = m_frame[ElementCount];
        if (!BeginElement(i, e, 2.5f)) continue;
        int octave = 0, angle = 0;
        CTintara::GetFreqToNote(e.frequency, &octave, &angle, 360);
        e.noteAngle = angle;
        // Provisional: Animate replaces it with the angle relative to the turned ring.
        e.direction = angle;
        e.launchAngle = LaunchAngle();
        e.pan = PanAtBin(e.bin);
        // This is the centre of the ring; Fly adds the offset towards the burner.
        e.x = 0.0f;
        e.y = StartY();
        e.depth = 0.0f;
        e.size = SizeOf(e, ColorAnalysis->ShapeRecordAt(i).level);
        MixRecordColour(i, e);
        FillWave(i, 32767.0, e.wave);
        ++ElementCount;
    }
}

void CShapeColorStove::TurnRing(SparkRing& ring, const ColorStoveElement&) {
    // Tested before Animate counts the spark, so the first 3000 sparks share the starting angle
    // and spark 3001 is the first on the next one.
    if (ring.launches == 3000) {
        ring.launches = 0;
        ring.spinAngle = ring.spinAngle == 360 ? 0 : static_cast<uint16_t>(ring.spinAngle + 30);
    }
}

void CShapeCosmos::TurnRing(SparkRing& ring, const ColorStoveElement& e) {
    // The step is truncated towards zero: a pan of 0.5 turns the ring by -2 degrees, and a pan
    // smaller than 0.2 in size leaves it still.
    if (ring.launches == 10) {
        ring.launches = 0;
        // A u16: a step below 0 wraps high, and the next turn resets it.
        ring.spinAngle =
            ring.spinAngle > 360
                ? 0
                : static_cast<uint16_t>(ring.spinAngle + static_cast<int>(-5.0f * e.pan));
    }
}

bool CShapeColorStove::Animate(ColorStoveElement* elements, int count) {
    const double now = Services().NowMs();
    const bool perElement = ColorAnalysis != nullptr && ColorAnalysis->MainTone();
    SparkRing& ring = SharedRing();
    for (int i = 0; i < count; ++i) {
        ColorStoveElement& e = elements[i];
        // Stamp must read the group before it is advanced below. With MainTone on, each spark gets
        // its own group; otherwise the whole batch shares one.
        Stamp(e, now, ring.group);
        e.imageChoice = -1;
        TurnRing(ring, e);
        ++ring.launches;
        // Spin 3 and note angle 90 give -87, which becomes 273.
        e.direction = ring.spinAngle - e.noteAngle;
        if (e.direction < 0) e.direction += 360;
        Append(e, false);
        if (perElement) ring.group = NextGroup(ring.group);
    }
    if (!perElement) ring.group = NextGroup(ring.group);
    return true;
}

bool CShapeColorStove::Fly(const ColorStoveElement& e, float t, AgedElement& out) const {
    const float L = e.levelSize;
    const float a1 = e.launchAngle * kDegree, a2 = e.direction * kDegree;
    const float A = static_cast<float>(m_elevation), B = 180.0f - A;
    // Both f and u grow in proportion to L, so for any nonzero level the launch angle of 90
    // reaches the cutoff at the same t, about 574. A stronger level makes the spark rise higher,
    // not fly longer.
    const float f = L * 0.044444446f * t * 0.004f;
    const float v = L * 0.6666667f;
    const float u = std::sin(a1) * v;
    if (f > u * 0.1530612244897959f) return false;  // three quarters of the flight, coming down
    const float h = (u * f - 4.9f * f * f) * 0.01f;
    const float Z = v * f * std::sin(a2) * std::cos(a1) * 0.01f * 0.6666667f + e.depth;
    const float X = v * f * std::cos(a2) * std::cos(a1) * 0.01f;
    out.x = (std::cos(a2) + X) * 0.6666666666666666f + e.x;
    // With elevation 150, B is 30, so the ring is flattened to a third of its width while height
    // counts 1.33 times. Z stays near zero because cos(90 degrees) does.
    out.y =
        (std::sin(a2) * B * 0.011111111f + h * (A - 90.0f) * 0.022222223f + B * Z * 0.011111111f) *
            0.6666666666666666f +
        e.y - 0.15f;
    out.depth = 0.0f;
    out.size = (L * 0.006666667f + e.size - Z * 0.25f) * (Record->nShapeSize * 0.02f) * 0.25f;
    return true;
}

bool CShapeCosmos::Fly(const ColorStoveElement& e, float t, AgedElement& out) const {
    const float L = e.levelSize;
    const float a1 = e.launchAngle * kDegree, a2 = e.direction * kDegree;
    const float A = static_cast<float>(m_elevation), B = 180.0f - A;
    const float f = L * 0.005f * t * 0.004f;
    const float v = L * 0.5f;
    const float u = std::sin(a1) * v;
    // At launch angle 135 the cutoff comes at t of about 11785, far later than in the base kind.
    if (f > u * 0.6666666666666666f) return false;
    const float h = (u * f - 4.9f * f * f) * 0.01f;
    const float Z = (v * f * std::sin(a2) * std::cos(a1) * 0.01f + e.depth) * 2.0f;
    // The cosine of 135 degrees is negative, so the spark starts on the small ring and crosses to
    // the opposite side.
    out.x =
        (v * f * std::cos(a2) * std::cos(a1) * 0.01f + e.x + std::cos(a2) * 0.06666666666666667f) *
        2.0f;
    // Elevation 90 makes the h term zero and B equal to 90, so gravity does not bend the path seen
    // on screen.
    out.y = (std::sin(a2) * B * 0.011111111f * 0.06666666666666667f +
             h * (A - 90.0f) * 0.022222223f + B * Z * 0.011111111f) *
                1.3333333333333333f +
            e.y;
    out.depth = 0.0f;
    out.size = (L * 0.0055555557f + e.size - Z * 0.25f) * (Record->nShapeSize * 0.02f) * 0.25f;
    return true;
}

bool CShapeColorStove::AgeElement(const ColorStoveElement& e, double now, AgedElement& out) const {
    float t = 0, d = 0, fadeOut = 0;
    // A spark ends at whichever comes first, its fade times or its flight.
    if (!FadeTimes(e, now, &t, &d, &fadeOut)) return false;
    if (!Fly(e, t, out)) return false;
    AgeWithOpacityRange(e, FadeRamp(t, d, fadeOut), out);
    return true;
}

}  // namespace vtn::visual
