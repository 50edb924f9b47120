/*
 * Colours a frame's peaks, reduces them to shape records and feeds them as tones to wave
 * generators. A frame runs Reset, SetPeaks and Analyze in that order, because Reset also drops the
 * input and the main-tone path appends to the shape and wave counts. Analyze fills m_peaks and
 * then takes one of two paths: main-tone analysis groups the peaks by pan axis and harmonic
 * relation, otherwise they are copied one to one or mixed into a single record. Results stay in
 * the members until the next frame overwrites them.
 */
#include "audio/ColorAnalyzer.h"

#include <algorithm>
#include <cmath>

#include "tintara/Tintara.h"

namespace {

// Lies below every real axis, which stays within -250 to 250, so peaks out of range sort to the
// front and form one group of their own.
constexpr float kOutOfRangeAxis = -9999.0f;

// Stable insertion sort: 100 records at most, and no allocation on the engine thread.
template <typename T, typename Less>
void InsertionSort(T* items, int count, Less less) {
    for (int i = 1; i < count; ++i) {
        T item = items[i];
        int j = i - 1;
        // The strict test stops at an equal item, so ties keep their input order. AnalyzeMainTone
        // needs this: the first peak of an axis is then the earliest one in m_peaks.
        while (j >= 0 && less(item, items[j])) {
            items[j + 1] = items[j];
            --j;
        }
        items[j + 1] = item;
    }
}

// Accepts a ratio within 0.02 of an even whole number. With base 220, 443 gives 2.014 and 438
// gives 1.991, both taken as 2 and accepted; 660 gives 3 and is refused. A ratio near 0 would also
// count as even, so the caller passes only frequencies at or above a positive base.
bool IsEvenHarmonic(float frequency, float base) {
    const float r = frequency / base;
    const int whole = static_cast<int>(r);
    const float fraction = r - static_cast<float>(whole);
    const int nearest = fraction >= 0.98f ? whole + 1 : whole;
    return nearest % 2 == 0 && (fraction <= 0.02f || fraction >= 0.98f);
}

}  // namespace

CColorAnalyzer::CColorAnalyzer() : m_sineValues(new float[kSineLength]) {
    // One period is 441 steps, so the last of the 442 entries repeats the first, up to rounding.
    for (int i = 0; i < kSineLength; ++i)
        m_sineValues[i] = std::sin(6.2831855f * static_cast<float>(i) / 441.0f);
    m_sine = {m_sineValues.get(), kSineLength};
}

CColorAnalyzer::~CColorAnalyzer() = default;

// Only the counts go to zero: settings survive, and the arrays keep old records that readers must
// not reach past the counts.
void CColorAnalyzer::Reset() {
    m_inputCount = 0;
    m_peakCount = 0;
    m_wavesUsed = 0;
    m_shapeCount = 0;
}

int CColorAnalyzer::SetMainTone(int flag) {
    m_mainTone = flag;
    return 1;
}

int CColorAnalyzer::SetMainAxisNumber(uint8_t n) {
    // At least 1, so the limit pass keeps the first peak of each axis.
    m_mainAxisNumber = n == 0 ? 1 : n;
    return 1;
}

int CColorAnalyzer::SetTotalShapeNumber(uint8_t n) {
    // The cap keeps the count within the record arrays. Zero is allowed and makes main-tone
    // analysis produce no shapes.
    m_totalShapeNumber = std::min<uint8_t>(n, kMaxRecords);
    return 1;
}

int CColorAnalyzer::SetAxisInterval(float v) {
    m_axisStep = v * 0.1f;
    return 1;
}

void CColorAnalyzer::SetHzPerBin(uint16_t rate, uint16_t n) {
    // A zero would give a useless width or a division by zero, so the previous value stays.
    if (rate == 0 || n == 0) return;
    m_hzPerBin = static_cast<float>(rate) / static_cast<float>(n);
}

void CColorAnalyzer::SetPeaks(const PeakPanRecord* records, uint8_t count) {
    const int n = std::min<int>(count, kMaxRecords);
    std::copy(records, records + n, m_input.begin());
    m_inputCount = static_cast<uint8_t>(n);
}

// The output needs room for as many records as SetPeaks took, at most 100. Skipped peaks leave no
// gaps, so an output index need not match the input index.
uint8_t CColorAnalyzer::MakeColorPeaks(ColorPeak* out) {
    int count = 0;
    for (int i = 0; i < m_inputCount; ++i) {
        const PeakPanRecord& in = m_input[i];
        // The cast truncates, so a level of 0.9 is dropped and 1.2 is kept. Every peak that passes
        // therefore has a level of at least 1, also after the later cast for AddTone.
        if (static_cast<int>(in.level) <= 0) continue;
        ColorPeak& p = out[count++];
        p.bin = in.bin;
        p.frequency = static_cast<float>(in.bin * m_hzPerBin);
        p.level = std::min(in.level, 100.0f);
        p.pan = in.pan;
        // Peaks stay black when no colour library is set.
        p.red = p.green = p.blue = 0;
        if (m_colour != nullptr) m_colour->GetRGB(p.frequency, &p.red, &p.green, &p.blue);
    }
    return static_cast<uint8_t>(count);
}

// Averages the colours weighted by level; the constant factor is the same in each weight and
// cancels out. Levels 30 and 10 with reds 200 and 101 give 7010 / 40 = 175.25, stored as 175. On
// an empty list or a zero sum it returns 0 and leaves the outputs untouched.
int CColorAnalyzer::MeanColor(uint8_t* r, uint8_t* g, uint8_t* b, const ColorPeak* list,
                              uint8_t count) {
    if (count == 0) return 0;
    double sum = 0.0, sr = 0.0, sg = 0.0, sb = 0.0;
    for (int i = 0; i < count; ++i) {
        const double w = list[i].level * 0.012592593f;
        sum += w;
        sr += w * list[i].red;
        sg += w * list[i].green;
        sb += w * list[i].blue;
    }
    if (sum == 0.0) return 0;
    *r = static_cast<uint8_t>(sr / sum);
    *g = static_cast<uint8_t>(sg / sum);
    *b = static_cast<uint8_t>(sb / sum);
    return 1;
}

int CColorAnalyzer::Analyze() {
    m_peakCount = MakeColorPeaks(m_peaks.data());
    // An empty frame leaves the shape and wave counts as they are, so it is the earlier Reset that
    // makes them zero.
    if (m_peakCount == 0) return 1;
    if (m_mainTone) {
        AnalyzeMainTone();
        return 1;
    }
    if (m_mixColor) {
        // The mixed record keeps the first peak's bin, level, pan and frequency; only its colour
        // is replaced.
        ColorPeak mixed = m_peaks[0];
        if (MeanColor(&mixed.red, &mixed.green, &mixed.blue, m_peaks.data(), m_peakCount)) {
            m_shapes[0] = mixed;
            m_shapeCount = 1;
        }
    } else {
        std::copy(m_peaks.begin(), m_peaks.begin() + m_peakCount, m_shapes.begin());
        m_shapeCount = m_peakCount;
    }
    if (m_waveOn) {
        // On this path one generator takes all peaks as tones, the first included.
        CWaveGenerator& wave = m_waves[0];
        wave.SetSineTable(&m_sine);
        wave.Init(m_peaks[0].frequency);
        for (int i = 0; i < m_peakCount; ++i)
            wave.AddTone(m_peaks[i].frequency, static_cast<uint16_t>(m_peaks[i].level));
        m_wavesUsed = 1;
    }
    return 1;
}

// Rounds the pan to the nearest multiple of the step and puts the sign back. With step 10, -14
// fits 10 plus or minus 5 and gives -10. Both ends of a range count, so 15 meets axis 10 before 20
// and stays there.
float CColorAnalyzer::AxisOf(float pan) const {
    // A step of 0 would keep the loop below at axis 0 for good.
    const float step = m_axisStep > 0.0f ? m_axisStep : 0.0001f;
    const float x = std::fabs(pan);
    // Start just below the first axis that can fit instead of walking from 0 with a tiny step.
    int k = std::max(0, static_cast<int>((x - step / 2) / step) - 1);
    for (;; ++k) {
        const float c = static_cast<float>(k) * step;
        // Ends the search: an axis counts only if its whole range fits within 250. With step 10
        // the last one is 240, so a pan of 246 is out of range.
        if (c + step / 2 > 250.0f) return kOutOfRangeAxis;
        if (c - step / 2 <= x && x <= c + step / 2) {
            const float axis = static_cast<float>(k) * step;
            // A small negative pan gives -0.0, which compares equal to 0.0, so both sides of the
            // centre share one axis.
            return pan < 0.0f ? -axis : axis;
        }
    }
}

// Splits the peaks into bases and others, then lets every base emit one group. Each peak sits in
// exactly one of the two lists once the cap is applied, so their sizes add up to m_peakCount and
// no array can overflow.
void CColorAnalyzer::AnalyzeMainTone() {
    struct Placed {
        float axis;
        ColorPeak peak;
    };
    std::array<Placed, kMaxRecords> placed;
    const int count = m_peakCount;
    for (int i = 0; i < count; ++i) placed[i] = {AxisOf(m_peaks[i].pan), m_peaks[i]};
    InsertionSort(placed.data(), count,
                  [](const Placed& a, const Placed& b) { return a.axis < b.axis; });

    std::array<ColorPeak, kMaxRecords> others;
    int otherCount = 0;
    std::array<ColorPeak, kMaxRecords> kept;
    int keptCount = 0;

    for (int start = 0; start < count;) {
        int end = start;
        while (end < count && placed[end].axis == placed[start].axis) ++end;
        const float axis = placed[start].axis;
        // Harmonic pass: even multiples of the axis's first peak leave the axis.
        std::array<ColorPeak, kMaxRecords> onAxis;
        int onAxisCount = 0;
        // With 220, 440 and 660 on one axis, 440 is twice the first and leaves, while 660 is three
        // times and stays.
        const float f0 = placed[start].peak.frequency;
        onAxis[onAxisCount++] = placed[start].peak;
        for (int i = start + 1; i < end; ++i) {
            const ColorPeak& p = placed[i].peak;
            if (f0 > 0.0f && p.frequency >= f0 && IsEvenHarmonic(p.frequency, f0))
                others[otherCount++] = p;
            else
                onAxis[onAxisCount++] = p;
        }
        // Limit pass: the centre keeps more peaks than a side axis.
        const int limit = axis == 0.0f ? m_mainAxisNumber : std::min<int>(2, m_mainAxisNumber);
        // A setting of 5 keeps five peaks in the centre and two on a side axis; a setting of 1
        // keeps one on each. Input order decides which stay, not level.
        for (int i = 0; i < onAxisCount; ++i) {
            if (i < limit)
                kept[keptCount++] = onAxis[i];
            else
                others[otherCount++] = onAxis[i];
        }
        start = end;
    }

    InsertionSort(kept.data(), keptCount,
                  [](const ColorPeak& a, const ColorPeak& b) { return a.level > b.level; });
    // After the sort the first baseCount entries of kept are the loudest and serve as bases; the
    // rest move to the others and still reach a group.
    const int baseCount = std::min<int>(keptCount, m_totalShapeNumber);
    for (int i = baseCount; i < keptCount; ++i) others[otherCount++] = kept[i];
    if (baseCount == 0) return;

    // Each other peak joins the base nearest in pan.
    std::array<int, kMaxRecords> joined;
    for (int i = 0; i < otherCount; ++i) {
        const ColorPeak& p = others[i];
        int best = 0;
        float bestDistance = std::fabs(p.pan - kept[0].pan);
        for (int j = 1; j < baseCount; ++j) {
            const float d = std::fabs(p.pan - kept[j].pan);
            if (d < bestDistance) {
                best = j;
                bestDistance = d;
            } else if (d == bestDistance) {
                // At equal pan distance the later base wins only if it lies on the same side of
                // the peak in frequency and closer. For a peak at 500, a base at 450 replaces one
                // at 300, but one at 520 does not.
                const float was = p.frequency - kept[best].frequency;
                const float now = p.frequency - kept[j].frequency;
                if ((was < 0.0f) == (now < 0.0f) && std::fabs(now) < std::fabs(was)) best = j;
            }
        }
        joined[i] = best;
    }

    std::array<ColorPeak, kMaxRecords> group;
    for (int j = 0; j < baseCount; ++j) {
        int members = 0;
        for (int i = 0; i < otherCount; ++i)
            if (joined[i] == j) group[members++] = others[i];
        // The base joins its own group, so a group is never empty and its colour and tones count
        // in the mix.
        group[members++] = kept[j];
        EmitGroup(kept[j], group.data(), members);
    }
}

// With waves on, each call adds one wave and one shape, so after a Reset both have the same index
// for the same group. Mixing changes only the colour; position and frequency stay those of the
// base.
void CColorAnalyzer::EmitGroup(const ColorPeak& base, const ColorPeak* members, int memberCount) {
    if (m_waveOn && m_wavesUsed < kMaxRecords) {
        CWaveGenerator& wave = m_waves[m_wavesUsed];
        wave.SetSineTable(&m_sine);
        wave.Init(base.frequency);
        for (int i = 0; i < memberCount; ++i)
            wave.AddTone(members[i].frequency, static_cast<uint16_t>(members[i].level));
        ++m_wavesUsed;
    }
    if (m_mixColor) {
        ColorPeak mixed = base;
        if (MeanColor(&mixed.red, &mixed.green, &mixed.blue, members,
                      static_cast<uint8_t>(memberCount)))
            m_shapes[m_shapeCount++] = mixed;
    } else {
        m_shapes[m_shapeCount++] = base;
    }
}

void CColorAnalyzer::GenerateWave(uint8_t index, double* out, float scale, uint16_t mode) const {
    // The bound is the array's size, not m_wavesUsed. Callers that want this frame's waves stay
    // below waveGeneratorsUsed().
    if (index >= kMaxRecords) return;
    m_waves[index].Generate(out, scale, mode);
}

uint16_t CColorAnalyzer::GetWaveLength(uint8_t index) const {
    return index < kMaxRecords ? m_waves[index].GetLength() : 0;
}
