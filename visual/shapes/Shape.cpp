/*
 * Turns frame inputs into vertices for the shape kinds: aspect-corrected element quads, a
 * background rectangle with its texture share, and wave rings drawn as a line, a band or filled
 * triangles. The ring builders all run WalkWaveRing, which has NormaliseWave reduce the samples to
 * a table of radius factors and then emits one point per degree through GetAspectSize. The fill
 * reuses the line's points and passes them to TriangulateRingFan. The services pointer, view
 * sizes, preset record and add-on block must be set before the methods that read them, which
 * mostly do not check.
 */
#include "visual/shapes/Shape.h"

#include <algorithm>
#include <cmath>

#include "visual/d3d/TextureCache.h"
#include "visual/shapes/RingFan.h"

namespace vtn::visual {

namespace {

// Held without ownership: SetShapeServices only stores the pointer and Services() dereferences it
// unchecked, so it must be installed first and outlive its use.
ShapeServices* g_shapeServices = nullptr;

struct RingTables {
    std::array<double, 3601> sine{};
    std::array<double, 3601> cosine{};
    RingTables() {
        // The step uses 3.14, not pi: entry 3600 is 359.817 degrees.
        for (int i = 0; i <= 3600; ++i) {
            sine[i] = std::sin(i * 3.14 / 1800.0);
            cosine[i] = std::cos(i * 3.14 / 1800.0);
        }
    }
};

// Built on the first call and shared from then on; a function-local static is initialised once
// even if threads race to it.
const RingTables& Tables() {
    static const RingTables tables;
    return tables;
}

// One table per wave builder; the worker thread is the only user.
double g_lineWaveTable[CShape::kWaveTableSize];
double g_bandWaveTable[CShape::kWaveTableSize];

constexpr double kWaveCloseTolerance = 100.0;
// Rounded slightly up on purpose of indexing: 3590 times this is 1.00000003, so the last angle of
// a closed ring truncates to entry n - 1. A value rounded down would stop at n - 2.
constexpr double kWaveAngleStep = 0.00027855154;  // 1 / 3590

}  // namespace

const std::array<double, 3601>& RingSineTable() {
    return Tables().sine;
}
const std::array<double, 3601>& RingCosineTable() {
    return Tables().cosine;
}

// A missing entry and an entry without a texture both give a default ViewTexture, so callers have
// one case to test.
ViewTexture FindCachedViewTexture(const ::TextureCache& cache, const std::string& name, int view) {
    const YDXTexture* texture = cache.GetViewTexture(name, view);
    if (texture == nullptr || !*texture) return {};
    return {texture->Get(), static_cast<float>(texture->GetWidth()),
            static_cast<float>(texture->GetHeight())};
}

void SetShapeServices(ShapeServices* services) {
    g_shapeServices = services;
}
ShapeServices& Services() {
    return *g_shapeServices;
}

void CShape::SetFormat(uint16_t channels, uint16_t rate) {
    Channels = channels;
    Rate = rate;
    if (rate == 0) return;
    LogSpan = std::log(40.0f / static_cast<float>(rate / 2));
    const int fft = Services().FftSize();
    if (Services().MidiInputActive()) {
        HzPerBin = static_cast<float>(rate) / 44100.0f;
    } else if (fft != 0) {
        HzPerBin = static_cast<float>(rate) / static_cast<float>(fft);
    }
}

// All four start at zero and later serve as divisors, the window sizes in GetAspectSize and the
// target sizes in ComputeBackgroundMapping, so this comes before either.
void CShape::SetViewParams(float windowWidth, float windowHeight, float targetWidth,
                           float targetHeight) {
    WindowWidth = windowWidth;
    WindowHeight = windowHeight;
    TargetWidth = targetWidth;
    TargetHeight = targetHeight;
}

void CShape::GetAspectSize(float size, float* sx, float* sy, int noCorrection) const {
    if (noCorrection == 1) {
        *sx = size;
        *sy = size;
        return;
    }
    float x = 1.0f, y = 1.0f;
    // The target height cancels out of the comparison: a < b just means the window is wider than
    // high. A 1600 x 900 window gives x = 0.5625 and y = 1, so size 0.5 becomes 0.28125 by 0.5.
    const float a = TargetHeight / WindowWidth;
    const float b = TargetHeight / WindowHeight;
    if (a < b) {
        x = WindowHeight / WindowWidth;
    } else {
        y = WindowWidth / WindowHeight;
    }
    // A quarter turn swaps the window's axes, so the correction moves to the other extent: the
    // same 1600 x 900 window then gives 0.5 by 0.28125.
    switch (Record->nRotateScr) {
        case 0:
        case 2:
            *sx = x * size;
            *sy = y * size;
            break;
        case 1:
        case 3:
            *sx = y * size;
            *sy = x * size;
            break;
        default:
            break;  // other rotations leave the outputs as they were
    }
}

// The logarithm runs from LogSpan at 40 Hz to 0 at half the rate, and the last step maps that
// share from 1..0 to +1..-1. At 44100 Hz the middle, 0, falls near 939 Hz, the geometric mean of
// 40 and 22050. LogSpan is also zero at a rate of 80, where the division would fail.
float CShape::FrequencyToPosition(float hz) const {
    // Bin 0 and an unset format have no place on the log axis: they sit at the bottom.
    if (LogSpan == 0.0f || Rate < 2) return 1.0f;
    if (hz <= 0.0f) hz = MinFrequency;
    return (std::log(hz / static_cast<float>(Rate / 2)) / LogSpan - 0.5f) * 2.0f;
}

// An empty run gives 0. NaN samples are passed over, because std::max keeps its first argument
// when the comparison is false.
double CShape::MaxAbsSample(const double* samples, uint16_t count) {
    double peak = 0.0;
    for (uint16_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// A sensitivity of 30 asks for an element size of at least 0.7. Without a matching element the
// accumulator stays untouched, so a partly earned step waits for the next match.
int CShape::GetAnimateSteps() {
    const float threshold = 1.0f - Record->nRespSensitivity * 0.01f;
    bool found = false;
    for (int i = 0; i < ElementCount && !found; ++i) {
        const ShapeElementHeader* e = ElementHeaderAt(i);
        found = e->frequency >= Record->fRespFreqMin && e->frequency <= Record->fRespFreqMax &&
                ElementSizeAt(i) >= threshold;
    }
    if (!found) return 0;
    const float fps = Services().MeasuredFps();
    // Dividing by the frame rate makes the speed steps per second: 30 at 60 fps adds 0.5, giving
    // one step every second frame. A rate of 0 adds nothing.
    if (fps != 0.0f) AnimateAccumulator += Record->nShapeChangeSpeed / fps;
    if (AnimateAccumulator < 1.0f) return 0;
    const int steps = static_cast<int>(AnimateAccumulator);
    // Only whole steps are taken off; the fraction carries over, so 1.75 yields one step now and
    // leaves 0.75.
    AnimateAccumulator -= static_cast<float>(steps);
    return steps;
}

// The size is a half extent, so the quad spans twice the corrected size. The corner order, texture
// 0,0 1,0 0,1 1,1, is the one QuadsPixelBounds expects. Under a rotation outside 0..3 the extents
// keep their initial zero and the quad collapses to a point.
bool CShape::BuildElementQuad(float x, float y, float z, float size, int red, int green, int blue,
                              float scaleX, float scaleY, ElementVertex* out) const {
    const uint32_t colour = Argb(0xFF, red, green, blue);
    float sx = 0.0f, sy = 0.0f;
    GetAspectSize(size, &sx, &sy, 0);
    const float hx = sx * scaleX, hy = sy * scaleY;
    out[0] = {x - hx, y + hy, z, colour, 0.0f, 0.0f};
    out[1] = {x + hx, y + hy, z, colour, 1.0f, 0.0f};
    out[2] = {x - hx, y - hy, z, colour, 0.0f, 1.0f};
    out[3] = {x + hx, y - hy, z, colour, 1.0f, 1.0f};
    return true;
}

BackgroundMapping CShape::ComputeBackgroundMapping(float imageWidth, float imageHeight) const {
    BackgroundMapping m;
    m.uMax = imageWidth / TargetWidth;
    m.vMax = imageHeight / TargetHeight;
    m.x1 = TargetWidth;
    m.y1 = TargetHeight;
    const std::string option = Services().BackgroundOption();
    if (option == "MULTY") {
        // Above 1 the coordinates repeat the image under wrapping addresses: a 512-wide image on a
        // 2048-wide target gets uMax 4, four copies across.
        m.uMax = TargetWidth / imageWidth;
        m.vMax = TargetHeight / imageHeight;
        return m;
    }
    // The image's share of its power-of-two texture.
    auto fold = [](float& v) {
        // Zero would be doubled and infinity halved without end, so values that cannot reach the
        // 0.5..1 range are left alone.
        if (!(v > 0.0f) || !std::isfinite(v)) return;
        while (v <= 0.5f) v *= 2.0f;
        while (v > 1.0f) v /= 2.0f;
    };
    // With a power-of-two target, folding swaps the target's size for that of the smallest power
    // of two holding the image: 640 / 2048 = 0.3125 becomes 0.625, which is 640 / 1024.
    fold(m.uMax);
    fold(m.vMax);
    if (option == "ENLARGED") return m;
    // Fits the whole image inside the window's proportions and centres it. An image aspect of 2 in
    // a window aspect of 1.5 on a 1000-high target gives h = 750, so y runs from 125 to 875.
    const float e = imageWidth / imageHeight;
    const float c = WindowWidth / WindowHeight;
    if (e > c) {
        const float h = (c / e) * TargetHeight;
        m.y0 = (TargetHeight - h) / 2.0f;
        m.y1 = m.y0 + h;
    } else {
        const float w = (e / c) * TargetWidth;
        m.x0 = (TargetWidth - w) / 2.0f;
        m.x1 = m.x0 + w;
    }
    return m;
}

int CShape::NormaliseWave(const double* samples, uint16_t count, double* table,
                          bool* closed) const {
    *closed = false;
    // Looks in the second half of the run for a sample near the first one and moving the same way;
    // the samples before it then make whole periods and the ring meets itself. Without one, n
    // stays at half the run and the ring is reported open.
    int n = count / 2;
    if (count >= 2) {
        const bool rising = samples[1] > samples[0];
        for (int i = n; i < count - 1; ++i) {
            const bool stepRises = samples[i + 1] > samples[i];
            if (stepRises == rising && std::fabs(samples[0] - samples[i]) <= kWaveCloseTolerance) {
                n = i;
                *closed = true;
                break;
            }
        }
    }
    // Long runs keep only what the table holds; an empty run counts as one silent sample.
    n = std::min(n, kWaveTableSize);
    // Mode 1 scales by the run's own peak and drops negative values: with a peak of 20000, 10000
    // gives 0.4. Otherwise the level counts and silence sits at 0.5: 16384 gives 0.75, or 0.9 with
    // the main tone factor.
    const bool xp = Addon->nWaveMode == 1;
    if (n < 1) {
        table[0] = xp ? 0.0 : 0.5;
        return 1;
    }
    const double peak = MaxAbsSample(samples, static_cast<uint16_t>(n));
    const double k = Addon->bMainTone == 1 ? 1.2 : 1.0;
    for (int j = 0; j < n; ++j) {
        if (peak == 0.0) {
            table[j] = xp ? 0.0 : 0.5;
        } else if (xp) {
            table[j] = std::max(0.0, samples[j] / peak * 0.8);
        } else {
            table[j] = std::max(0.0, k * (samples[j] / 65536.0 + 0.5));
        }
    }
    return n;
}

template <typename EmitPoint>
void CShape::WalkWaveRing(float cx, float cy, float radius, const double* samples, uint16_t count,
                          double* table, EmitPoint emitPoint) const {
    bool closed = false;
    const int n = NormaliseWave(samples, count, table, &closed);
    // A single sample makes the step zero, so every angle reads entry 0 and the ring is an even
    // ellipse.
    const double step = (n - 1) * kWaveAngleStep;
    const auto& sine = RingSineTable();
    const auto& cosine = RingCosineTable();
    for (int a = 0; a < 3600; a += 10) {
        // The open ring's quarters meet on equal entries: 890, 900 and 910 read 890, 900 and 890,
        // and 3590 reads 10 beside the 0 at the start. No index passes 900, hence about a quarter
        // of the table.
        int mirrored = a;
        if (!closed) {
            // Four mirrored quarters of the run's first quarter keep an open ring closed.
            if (a < 900) {
                mirrored = a;
            } else if (a < 1800) {
                mirrored = 1800 - a;
            } else if (a < 2700) {
                mirrored = a - 1800;
            } else {
                mirrored = 3600 - a;
            }
        }
        const float r = radius * static_cast<float>(table[static_cast<int>(mirrored * step)]);
        float rx = 0.0f, ry = 0.0f;
        GetAspectSize(r, &rx, &ry, 0);
        emitPoint(cx, cy, rx, ry, cosine[a], sine[a]);
    }
}

// Writes 360 points and a copy of the first, which closes the strip over the slightly wider gap
// the 3.14 tables leave at the end.
int CShape::BuildWaveLine(float cx, float cy, float z, float radius, uint32_t colour,
                          const double* samples, uint16_t count, ElementVertex* out) const {
    int v = 0;
    WalkWaveRing(cx, cy, radius, samples, count, g_lineWaveTable,
                 [&](float x0, float y0, float rx, float ry, double c, double s) {
                     out[v++] = {static_cast<float>(x0 + rx * c),
                                 static_cast<float>(y0 + ry * s),
                                 z,
                                 colour,
                                 0.0f,
                                 0.0f};
                 });
    out[v++] = out[0];
    return v;
}

int CShape::BuildWaveBand(float cx, float cy, float z, float radius, uint32_t colour, float inner,
                          const double* samples, uint16_t count, ElementVertex* out) const {
    int v = 0;
    int pair = 0;
    WalkWaveRing(cx, cy, radius, samples, count, g_bandWaveTable,
                 [&](float x0, float y0, float rx, float ry, double c, double s) {
                     // The texture's v flips between 0 and 1 with each pair. Pair 359 ends on 1,
                     // so the closing copies, which carry 0, keep the alternation.
                     const float tv = (pair % 2 == 1) ? 1.0f : 0.0f;
                     out[v++] = {static_cast<float>(x0 + rx * c),
                                 static_cast<float>(y0 + ry * s),
                                 z,
                                 colour,
                                 1.0f,
                                 tv};
                     out[v++] = {static_cast<float>(x0 + inner * rx * c),
                                 static_cast<float>(y0 + inner * ry * s),
                                 z,
                                 colour,
                                 0.0f,
                                 tv};
                     ++pair;
                 });
    out[v++] = out[0];
    out[v++] = out[1];
    return v;
}

// The line builder writes 361 vertices after the centre, so `out` needs 362 although 361 are
// reported. Indices are 16 bits wide and reach `base` + 360, so `base` may be at most 65175.
int CShape::BuildWaveFill(float cx, float cy, float z, float radius, int red, int green, int blue,
                          const double* samples, uint16_t count, ElementVertex* out, uint16_t base,
                          uint16_t* indices, int* indexCount) const {
    const uint32_t colour = Argb(0xFF, red, green, blue);
    out[0] = {cx, cy, z, colour, 0.0f, 0.0f};
    // The rim points as the line ring has them; its closing copy of the first is not drawn.
    const int rim = BuildWaveLine(cx, cy, z, radius, colour, samples, count, out + 1) - 1;
    RingFanInput ring;
    ring.x = &out[1].x;
    ring.y = &out[1].y;
    // The rim coordinates are read in place from the interleaved vertices, so the stride is a
    // whole vertex counted in floats.
    ring.stride = sizeof(ElementVertex) / sizeof(float);
    ring.count = rim;
    ring.cx = cx;
    ring.cy = cy;
    ring.pixelsX = TargetWidth / 2.0f;
    ring.pixelsY = TargetHeight / 2.0f;
    *indexCount = TriangulateRingFan(ring, base, indices);
    return 1 + rim;
}

// Positive when the right channel is stronger. The bin is not checked against the spectrum's
// length; that is up to the caller.
float CShape::PanAtBin(int bin) const {
    if (Channels != 2 || LeftSpectrum == nullptr || RightSpectrum == nullptr) return 0.0f;
    return static_cast<float>(RightSpectrum[bin] - LeftSpectrum[bin]);
}

void CShape::FillWave(int index, double scale, std::vector<double>& wave) const {
    if (ColorAnalysis->MainTone()) {
        wave.resize(ColorAnalysis->WaveLength(index));
        // An empty wave skips the generator, as its data pointer may be null; NormaliseWave later
        // treats the zero count as one silent sample.
        if (!wave.empty()) {
            ColorAnalysis->GenerateWave(index, wave.data(), static_cast<float>(scale),
                                        static_cast<uint16_t>(Addon->nWaveMode));
        }
        return;
    }
    // Here `index` and `scale` play no part, and the services must supply at least 512 samples.
    const double* left = Services().LeftSamples();
    wave.assign(left, left + 512);
}

float CShape::FftSizeBoost() {
    return Services().FftSize() == 4096 ? 1.7f : 1.0f;
}

}  // namespace vtn::visual
