/*
 * Turns a pitch into a colour: its place within the octave picks the hue, its distance above 40 Hz
 * the brightness. The note overload computes a frequency and hands it to the frequency overload,
 * which keeps the intermediate values in the object and has RgbCalculation fill the colour fields.
 * The output bytes are copied from those fields, so the getters describe the last colour computed.
 * The conversions between notes and frequencies touch no object.
 */
#include "tintara/Tintara.h"

#include <cmath>
#include <initializer_list>

namespace {

// Moves the start of the wheel so that 2^n x 1.02148437 Hz (C, 261.5 Hz at n = 8) has hue 0.
const double kWheelOffset = std::log2(0.9789675);

constexpr double kC1 = 16.351597831287414;        // C of octave 1, Hz
constexpr float kTwelfth = 0.0833333358f;         // 1/12 in single precision
constexpr float kOctaveStartScale = 0.12584373f;  // 1 / (half of 15.8927 Hz)
constexpr double kElevenTwelfths = 0.9166666666666666;
constexpr double kBrightnessFloorHz = 40.0;

// Wheel breakpoints in twelfths of an octave.
constexpr double kYellow = 1.8389;
constexpr double kGreen = 4.0656;
constexpr double kCyan = 4.7582;
constexpr double kBlue = 6.6215;
constexpr double kMagenta = 10.3012;

double BaseFreq(int octave) {
    return std::pow(2.0, octave - 1) * kC1;
}

double ToByteRange(double percent) {
    // The percentage loses its fraction before scaling, so 44.1 becomes 44, then 112.2, then 112.
    double c = std::trunc(std::fabs(std::trunc(percent)) * 255.0 * 0.01);
    return c > 255.0 ? 255.0 : c;
}

}  // namespace

CTintara::CTintara() = default;
CTintara::CTintara(const CTintara& other) = default;
CTintara& CTintara::operator=(const CTintara& other) = default;
CTintara::~CTintara() = default;

float CTintara::GetBaseFreqFmOctave(int octave) {
    return static_cast<float>(BaseFreq(octave));
}

void CTintara::GetNoteToFreq(unsigned char octave, unsigned char pitchClass, double* frequency) {
    *frequency = std::pow(2.0, pitchClass * static_cast<double>(kTwelfth)) *
                 std::pow(2.0, static_cast<int>(octave) - 1) * kC1;
}

void CTintara::GetFreqToNote(float frequency, int* octave, int* position, int resolution) {
    double f = frequency;
    int oct = static_cast<int>(std::log2(f * static_cast<double>(kOctaveStartScale)));
    // The lower edge of the octave lies midway between its C and the B below. For 440 Hz the
    // octave is 5 and the edge (261.63 + 246.94) / 2 = 254.28 Hz; log2(440 / 254.28) x 12 = 9.49,
    // so the position is 9.
    double mid = (BaseFreq(oct) + BaseFreq(oct - 1) * std::pow(2.0, kElevenTwelfths)) * 0.5;
    *octave = oct;
    *position = static_cast<int>(std::log2(f / mid) * resolution);
}

void CTintara::GetRGB(double frequency, unsigned char* r, unsigned char* g, unsigned char* b) {
    m_octavePosition = std::log2(frequency) + kWheelOffset;
    m_fraction = m_octavePosition - std::trunc(m_octavePosition);
    // Ten steps per octave above 40 Hz: 80 Hz gives 10 and 1280 Hz gives 50. Lower frequencies
    // would come out negative, so they are held at 0, which is black.
    m_brightness = frequency < kBrightnessFloorHz
                       ? 0
                       : static_cast<int32_t>(10.0 * std::log2(frequency * 0.025));
    m_hue = m_fraction * 12.0;
    RgbCalculation(m_hue, m_brightness, &m_red, &m_green, &m_blue);
    *r = static_cast<unsigned char>(m_red);
    *g = static_cast<unsigned char>(m_green);
    *b = static_cast<unsigned char>(m_blue);
}

void CTintara::GetRGB(unsigned char octave, unsigned char pitchClass, unsigned char* r,
                      unsigned char* g, unsigned char* b) {
    double frequency = 0.0;
    GetNoteToFreq(octave, pitchClass, &frequency);
    GetRGB(frequency, r, g, b);
}

void CTintara::RgbCalculation(double h, int brightness, double* r, double* g, double* b) {
    double R, G, B;
    if (h <= kYellow)
        R = 100.0;
    else if (h < kGreen)
        R = 182.5877 - 44.9101 * h;
    else if (h <= kBlue)
        R = 0.0;
    else if (h < kMagenta)
        R = 27.1759 * h - 179.9471;
    else
        R = 100.0;

    if (h < kYellow)
        G = 54.3787 * h;
    else if (h <= kCyan)
        G = 100.0;
    else if (h < kBlue)
        G = 355.3593 - 53.6671 * h;
    else
        G = 0.0;

    if (h <= kGreen)
        B = 0.0;
    else if (h < kCyan)
        B = 144.3864 * h - 587.0206;
    else if (h <= kMagenta)
        B = 100.0;
    else
        B = 706.4102 - 58.8675 * h;

    // Below 50 the colour fades towards black, from 50 up it blends towards white, which it
    // reaches at 100. Both formulas leave it unchanged at 50, so there is no jump.
    const double d = brightness * 0.02;
    for (double* c : {&R, &G, &B}) {
        if (brightness < 50)
            *c = *c * d;
        else
            *c = *c + (100.0 - *c) * (d - 1.0);
    }
    *r = ToByteRange(R);
    *g = ToByteRange(G);
    *b = ToByteRange(B);
}
