/*
 * Fixes one screen position for each note and octave at construction, then turns the analysed
 * peaks into elements sitting on those positions. Update rebuilds the frame list from nothing, and
 * AgeElement later works out how far an element has faded, leaving its place alone. The grid is
 * not rewritten after the constructor, so both lookups depend on octave and note being clamped
 * first.
 */
#include "visual/shapes/ShapeAmeba.h"

#include <algorithm>

#include "tintara/Tintara.h"

namespace vtn::visual {

namespace {
uint8_t g_amebaGroup = 0;
constexpr int kAmebaOctaveWeight[CShapeAmeba::kOctaveRows] = {115, 110, 105, 100, 95, 90, 90};
}  // namespace

uint8_t& CShapeAmeba::GroupCounter() {
    return g_amebaGroup;
}

CShapeAmeba::CShapeAmeba() {
    // Octave 3 lies at y = 0.8 - 0.25 * 6 = -0.7 and octave 9 at 0.8; odd rows run from x = -0.6
    // to 0.94.
    for (int row = 0; row < kOctaveRows; ++row) {
        const int octave = row + kLowestOctave;
        const float start = octave % 2 == 1 ? -0.6f : -0.77f;  // odd rows shifted like a comb
        for (int note = 0; note < 12; ++note) {
            m_gridX[row][note] = start + 0.14f * note;
            m_gridY[row][note] = 0.8f - 0.25f * (9 - octave);
        }
    }
}

int* CShapeAmeba::GetUIFlags(int* flags, const PresetRecord&) {
    return SetFlagRanges(flags, {{0, 0, 0},
                                 {1, 1, 1},
                                 {2, 2, 0},
                                 {3, 7, 1},
                                 {8, 12, 0},
                                 {13, 15, 1},
                                 {16, 23, 0},
                                 {25, 27, 1},
                                 {30, 30, 1}});
}

void CShapeAmeba::Update() {
    ElementCount = 0;
    const int records = ColorAnalysis->ShapeRecordCount();
    for (int i = 0; i < records && ElementCount < kFrameElements; ++i) {
        AmebaElement& e = m_frame[ElementCount];
        // A refused record leaves ElementCount alone, so the next record reuses this slot.
        if (!BeginElement(i, e, 2.5f)) continue;
        int octave = 0, note = 0;
        CTintara::GetFreqToNote(e.frequency, &octave, &note, 12);
        if (note < 0) note += 12;
        note = std::clamp(note, 0, 11);
        octave = std::clamp(octave, kLowestOctave, kLowestOctave + kOctaveRows - 1);
        e.x = GridX(octave, note);
        e.y = GridY(octave, note);
        if (Addon->bSizeFreeze == 1) {
            e.size = Record->nShapeSize * 0.013999999999999999f;
        } else {
            // With weight 90, nShapeSize 50 and levelSize 90 this gives 0.3 * 1 * 1, before
            // FftSizeBoost.
            e.size = kAmebaOctaveWeight[octave - kLowestOctave] * 0.0033333334f *
                     (Record->nShapeSize * 0.02f) * e.levelSize * 0.011111111f * FftSizeBoost();
        }
        MixRecordColour(i, e);
        FillWave(i, 32767.0, e.wave);
        ++ElementCount;
    }
}

bool CShapeAmeba::AgeElement(const AmebaElement& e, double now, AgedElement& out) const {
    float t = 0, d = 0, fadeOut = 0;
    if (!FadeTimes(e, now, &t, &d, &fadeOut)) return false;
    KeepPlace(e, out);
    AgeWithOpacityRange(e, FadeRamp(t, d, fadeOut), out);
    return true;
}

}  // namespace vtn::visual
