/*
 * Pins the colour and note arithmetic to fixed numbers, since truncation at several steps makes
 * the results sensitive to small changes in a formula. The cases cover both overloads, the
 * conversions in each direction and copying.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tintara/Tintara.h"

namespace {

struct ColourCase {
    double frequency;
    int brightness;
    int r, g, b;
};

}  // namespace

TEST(Tintara, ColourOfFrequency) {
    // At 440 Hz red is 64.86 percent on the wheel; brightness 34 scales it by 0.68 to 44.1, which
    // gives 112. At 2560 Hz blue is 48 and not 51, because 1.2 - 1.0 falls just short of 0.2 and
    // 19.99 percent is cut to 19.
    const ColourCase cases[] = {
        {440.0, 34, 112, 0, 173}, {261.5, 27, 137, 0, 0},   {1000.0, 46, 234, 0, 107},
        {80.0, 10, 12, 51, 0},    {1280.0, 50, 63, 255, 0}, {2560.0, 60, 102, 255, 48},
        {40.0, 0, 0, 0, 0},       {39.0, 0, 0, 0, 0},       {20.0, 0, 0, 0, 0},
    };
    for (const ColourCase& c : cases) {
        CTintara t;
        // Starting at 1 shows that the black cases really write their zeros.
        unsigned char r = 1, g = 1, b = 1;
        t.GetRGB(c.frequency, &r, &g, &b);
        EXPECT_EQ(t.brightness(), c.brightness) << c.frequency;
        EXPECT_EQ(int(r), c.r) << c.frequency;
        EXPECT_EQ(int(g), c.g) << c.frequency;
        EXPECT_EQ(int(b), c.b) << c.frequency;
    }
}

TEST(Tintara, HueOfA440AndC) {
    CTintara t;
    unsigned char r, g, b;
    t.GetRGB(440.0, &r, &g, &b);
    EXPECT_NEAR(t.hue(), 9.0083, 1e-4);
    // The field holds the final byte value, not the percentage.
    EXPECT_DOUBLE_EQ(t.red(), 112.0);
    t.GetRGB(261.5, &r, &g, &b);
    // 261.5 Hz sits on the wheel's seam: either side of it is red.
    EXPECT_NEAR(std::fmod(t.hue() + 0.5, 12.0) - 0.5, 0.0, 1e-4);
}

TEST(Tintara, NoteToFrequency) {
    struct Case {
        unsigned char octave, pitchClass;
        double frequency;
    };
    const Case cases[] = {
        {9, 0, 4186.009}, {8, 11, 3951.066}, {5, 9, 440.0000068},
        {5, 0, 261.6256}, {1, 0, 16.3516},   {0, 0, 8.1758},
    };
    for (const Case& c : cases) {
        double f = 0;
        CTintara::GetNoteToFreq(c.octave, c.pitchClass, &f);
        EXPECT_NEAR(f, c.frequency, 1e-3) << int(c.octave) << "/" << int(c.pitchClass);
    }
}

TEST(Tintara, FrequencyToNote) {
    struct Case {
        float frequency;
        int resolution, octave, position;
    };
    // 15 Hz gives 10.999 steps and is cut to 10, so this case catches rounding in place of
    // truncation.
    const Case cases[] = {
        {440.0f, 12, 5, 9},    {261.63f, 12, 5, 0}, {15.0f, 12, 0, 10},
        {440.0f, 360, 5, 284}, {16.0f, 12, 1, 0},
    };
    for (const Case& c : cases) {
        int octave = -1, position = -1;
        CTintara::GetFreqToNote(c.frequency, &octave, &position, c.resolution);
        EXPECT_EQ(octave, c.octave) << c.frequency;
        EXPECT_EQ(position, c.position) << c.frequency;
    }
}

TEST(Tintara, NoteOverloadMatchesFrequency) {
    CTintara byNote, byFreq;
    unsigned char r1, g1, b1, r2, g2, b2;
    byNote.GetRGB(static_cast<unsigned char>(5), static_cast<unsigned char>(9), &r1, &g1, &b1);
    double f;
    CTintara::GetNoteToFreq(5, 9, &f);
    byFreq.GetRGB(f, &r2, &g2, &b2);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(g1, g2);
    EXPECT_EQ(b1, b2);
}

// Copies must carry the computed fields as well, here those of 1000 Hz.
TEST(Tintara, CopiesCarryTheLastColour) {
    CTintara a;
    unsigned char r, g, b;
    a.GetRGB(1000.0, &r, &g, &b);
    CTintara copy(a);
    CTintara assigned;
    assigned = a;
    for (const CTintara* t : {&copy, &assigned}) {
        EXPECT_DOUBLE_EQ(t->hue(), a.hue());
        EXPECT_EQ(t->brightness(), 46);
        EXPECT_DOUBLE_EQ(t->blue(), 107.0);
    }
}
