/*
 * Places each peak on a fixed radar of rings and directions, where the octave picks the ring and
 * the quarter tone the angle. The constructor computes the points once, Update looks them up and
 * sizes the elements, and AgeElement fades them where they stand.
 */
#include "visual/shapes/ShapeSonicRadar.h"

#include <cmath>

#include "tintara/Tintara.h"

namespace vtn::visual {

namespace {
uint8_t g_sonicRadarGroup = 0;
// Radii are in thousandths, so 800 becomes 0.8. The index is the octave minus 2, which puts octave
// 3 on the outermost ring and octave 10 on the innermost.
constexpr float kRingRadius[9] = {0, 800, 700, 600, 420, 320, 225, 160, 105};
constexpr int kRadarOctaveWeight[11] = {0, 0, 0, 40, 40, 30, 25, 15, 10, 8, 6};
}  // namespace

uint8_t& CShapeSonicRadar::GroupCounter() {
    return g_sonicRadarGroup;
}

CShapeSonicRadar::CShapeSonicRadar() {
    for (int ring = 0; ring < 9; ++ring) {
        for (int d = 0; d < 24; ++d) {
            const float a = 15.0f * d * 0.017453292f;
            m_radarX[ring][d] = kRingRadius[ring] * std::cos(a) * 0.001f;
            m_radarY[ring][d] = kRingRadius[ring] * std::sin(a) * 0.001f;
        }
    }
}

int* CShapeSonicRadar::GetUIFlags(int* flags, const PresetRecord&) {
    return SetFlagRanges(flags, {{0, 0, 0},
                                 {1, 1, 1},
                                 {2, 2, 0},
                                 {3, 6, 1},
                                 {7, 14, 0},
                                 {15, 15, 1},
                                 {16, 23, 0},
                                 {25, 25, 0},
                                 {26, 27, 1},
                                 {30, 30, 1}});
}

void CShapeSonicRadar::Update() {
    ElementCount = 0;
    const int records = ColorAnalysis->ShapeRecordCount();
    for (int i = 0; i < records && ElementCount < kFrameElements; ++i) {
        SonicRadarElement& e = m_frame[ElementCount];
        if (!BeginElement(i, e, 1.0f)) continue;
        e.pan = PanAtBin(e.bin);
        int octave = 0, q = 0;
        CTintara::GetFreqToNote(e.frequency, &octave, &q, 24);
        // Octaves outside 3 to 10 have no ring. Skipping before ElementCount advances frees the
        // slot for the next record.
        if (octave < 3 || octave > 10) continue;
        // Quarter tone 0 points to direction 6, which is 90 degrees, and rising tones lower the
        // angle: tone 7 gives -1, which wraps to 23, or 345 degrees.
        int direction = 6 - q;
        if (direction < 0) direction += 24;
        direction %= 24;
        e.imageChoice = octave;
        e.direction = direction;
        e.x = RadarX(octave - 2, direction);
        e.y = RadarY(octave - 2, direction);
        // Weights shrink towards the inner rings, where points lie closer together. A levelSize of
        // 100 in octave 3 gives 100 * 0.4 * 0.014814815, about 0.59.
        e.size = e.levelSize > 2.0f
                     ? e.levelSize * (kRadarOctaveWeight[octave] * 0.01f) * 0.014814815f
                     : 0.0f;
        e.size *= Record->nShapeSize * 0.02f * FftSizeBoost();
        MixRecordColour(i, e);
        FillWave(i, 32767.0, e.wave);
        ++ElementCount;
    }
}

bool CShapeSonicRadar::AgeElement(const SonicRadarElement& e, double now, AgedElement& out) const {
    float t = 0, d = 0, fadeOut = 0;
    if (!FadeTimes(e, now, &t, &d, &fadeOut)) return false;
    KeepPlace(e, out);
    out.opacity = FadeRamp(t, d, fadeOut);
    ApplyOpacity(e, out);
    return true;
}

}  // namespace vtn::visual
