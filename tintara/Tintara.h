#pragma once
// The tone colour class: note and octave to frequency, frequency to note, and frequency to a
// colour on a twelve-step wheel whose brightness grows with the octave. Objects live inside
// their users' objects, so this layout is shared across the library border.
#include <cstdint>

#define TINTARA_API __attribute__((visibility("default")))

class TINTARA_API CTintara {
public:
    CTintara();
    CTintara(const CTintara& other);
    CTintara& operator=(const CTintara& other);
    virtual ~CTintara();

    // Colour of a frequency (Hz > 0); refreshes every field below.
    void GetRGB(double frequency, unsigned char* r, unsigned char* g, unsigned char* b);
    // Colour of a note: octave and pitch class 0..11 (MIDI note / 12 and MIDI note % 12).
    void GetRGB(unsigned char octave, unsigned char pitchClass, unsigned char* r, unsigned char* g,
                unsigned char* b);
    static void GetNoteToFreq(unsigned char octave, unsigned char pitchClass, double* frequency);
    // Octave (starting a quarter tone below C) and position in steps of 1/resolution octave.
    static void GetFreqToNote(float frequency, int* octave, int* position, int resolution);

    double octavePosition() const { return m_octavePosition; }
    double fraction() const { return m_fraction; }
    double hue() const { return m_hue; }
    int32_t brightness() const { return m_brightness; }
    double red() const { return m_red; }
    double green() const { return m_green; }
    double blue() const { return m_blue; }

protected:
    static float GetBaseFreqFmOctave(int octave);
    void RgbCalculation(double hue, int brightness, double* r, double* g, double* b);

private:
    double m_octavePosition{};
    double m_fraction{};
    double m_hue{};
    int32_t m_brightness{};
    double m_red{};
    double m_green{};
    double m_blue{};
};
