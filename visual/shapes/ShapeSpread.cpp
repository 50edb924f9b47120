/*
 * Scatters the peaks by sound, at random or on a grid, then lets each element grow or shrink while
 * it fades. Update chooses place and start size, and AgeElement derives the current size and
 * opacity from the element's age.
 */
#include "visual/shapes/ShapeSpread.h"

#include <cmath>
#include <cstdlib>

namespace vtn::visual {

namespace {
uint8_t g_spreadGroup = 0;
constexpr int kPositionBySound = 0;
constexpr int kPositionRandom = 1;
constexpr int kPositionGrid = 2;
}  // namespace

uint8_t& CShapeSpread::GroupCounter() {
    return g_spreadGroup;
}

int* CShapeSpread::GetUIFlags(int* flags, const PresetRecord&) {
    return SetFlagRanges(
        flags, {{0, 11, 1}, {12, 12, 0}, {13, 15, 1}, {16, 23, 0}, {25, 27, 1}, {30, 30, 1}});
}

// Maps r from 0..256 to -1..1 and rounds it to the nearest multiple of the spacing s. With percent
// 10, s is 0.21: r = 200 gives 0.5625, which lies in the cell around 3 * 0.21 and returns 0.63,
// and r = 56 returns -0.63.
float CShapeSpread::SnapToGrid(int r, int percent) {
    float s = percent * 0.021f;
    if (!(s > 0.0f)) s = 0.0001f;
    const float m = r * 0.0078125f - 1.0f;
    const float am = std::fabs(m);
    for (int n = 0; n <= 250; ++n) {
        if (n * s - s / 2.0f <= am && am < n * s + s / 2.0f) return m < 0.0f ? -(n * s) : n * s;
    }
    return am;
}

void CShapeSpread::Update() {
    ElementCount = 0;
    const int records = ColorAnalysis->ShapeRecordCount();
    for (int i = 0; i < records && ElementCount < kFrameElements; ++i) {
        SpreadElement& e = m_frame[ElementCount];
        if (!BeginElement(i, e, 1.7f)) continue;
        e.pan = PanAtBin(e.bin);
        if (Addon->bSizeFreeze == 1) {
            e.size = Record->nShapeSize * 0.012f;
        } else {
            e.size =
                e.levelSize * 0.7f * 0.012592593f * (Record->nShapeSize * 0.01f) * FftSizeBoost();
        }
        const int position = Addon->nPosition;
        if (position == kPositionBySound) {
            e.x = e.pan * 0.06666667f * (Record->nWidth * 0.01f);
            e.y = -(FrequencyToPosition(e.frequency) * Record->nHeight * 0.02f);
        } else if (position == kPositionRandom) {
            // A draw of 192 gives 0.5, which a width of 50 leaves unchanged.
            e.x = (Draw() * 0.0078125f - 1.0f) * (Record->nWidth * 0.02f);
            e.y = (Draw() * 0.0078125f - 1.0f) * (Record->nHeight * 0.02f);
        } else if (position == kPositionGrid) {
            e.x = SnapToGrid(Draw(), Record->nWidth);
            e.y = SnapToGrid(Draw(), Record->nHeight);
        }
        if ((position == kPositionRandom || position == kPositionGrid) &&
            Addon->bSameFrequency == 1) {
            // A peak within one bin of an element still in the list takes over its place, so a
            // held tone stays put instead of jumping. The first match wins.
            for (const SpreadElement& living : m_list) {
                if (std::abs(living.bin - e.bin) <= 1) {
                    e.x = living.x;
                    e.y = living.y;
                    break;
                }
            }
        }
        MixRecordColour(i, e);
        FillWave(i, 11140.78, e.wave);
        ++ElementCount;
    }
}

bool CShapeSpread::AgeElement(const SpreadElement& e, double now, AgedElement& out) const {
    float t = 0, d = 0, fadeOut = 0;
    if (!FadeTimes(e, now, &t, &d, &fadeOut)) return false;
    // Read as a signed byte, so negative values shrink the element.
    const int k = static_cast<int8_t>(Addon->nScaleOut);
    KeepPlace(e, out);
    float r = 0.0f;
    if (t <= d) {
        r = d != 0.0f ? t / d : 1.0f;
        out.size = d != 0.0f ? (r * k * 0.02f + 1.0f) * e.size : e.size;
    } else {
        r = fadeOut != 0.0f ? 1.0f - (t - d) / fadeOut : 0.0f;
        // The size keeps changing in the same direction while r falls back to 0. With k = 25 the
        // factor goes from 1 to 1.5 at t = d and on to 2 at the end.
        out.size = fadeOut != 0.0f ? ((2.0f - r) * k * 0.02f + 1.0f) * e.size : 0.0f;
    }
    // A strong shrink crosses zero early: k = -50 reaches size 0 at t = d and would turn negative
    // after that.
    if (out.size < 0.0f) out.size = 0.0f;
    AgeWithOpacityRange(e, r, out);
    return true;
}

}  // namespace vtn::visual
