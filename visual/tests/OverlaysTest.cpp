/*
 * Checks the texts, positions, colours and geometry that are laid over the picture, without a
 * graphics device. Most tests call a function on plain values and compare exact results, since
 * users read these texts and other code places them by pixel. ResponseRangeBar and VoiceInfoReader
 * carry state from one call to the next, so in their tests the order of the calls is part of what
 * is checked. The last two tests feed extreme numbers and other locales through the same
 * functions.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/VoiceStatistics.h"
#include "tests/LocaleScope.h"
#include "tintara/Tintara.h"
#include "visual/Overlays.h"

using namespace vtn::visual;

TEST(Overlays, FrequencyLabels) {
    struct Case {
        float f;
        const char* label;
        int x;
    };
    // From 10000 Hz down to 1000 a label keeps one decimal, so 10000 gives "10.0k", while 15000
    // and 22050 give whole thousands, the latter cut to "22k". Shorter labels start further right:
    // "5" at 378, "40" at 375, "10.0k" at 363. The three-character "800" and the four-character
    // "2.5k" share 369.
    const Case cases[] = {{15000, "15k", 369}, {2500, "2.5k", 369},   {800, "800", 369},
                          {22050, "22k", 369}, {10000, "10.0k", 363}, {40, "40", 375},
                          {5, "5", 378}};
    for (const Case& c : cases) {
        EXPECT_EQ(FrequencyLabel(c.f), c.label) << c.f;
        EXPECT_EQ(FrequencyLabelX(FrequencyLabel(c.f)), c.x) << c.f;
    }
}

TEST(Overlays, StatusTexts) {
    PresetRecord p;
    p.nShapeSize = 45;
    p.fFoTime = 1.25f;
    p.nRotateScr = 1;
    p.eDelayMode = 4;
    p.fRespFreqMin = 80.9f;
    p.fRespFreqMax = 8000.2f;
    AddonSettings a;
    a.nScaleOut = 0xCE;  // -50 as a signed byte
    a.nColorHue = 50;
    a.nWaveMode = 1;
    StatusValues v;
    v.fftSize = 2048;
    v.changeTimeSeconds = 125.7f;
    v.videoMemoryFree = 64 * 1048576;
    v.recordedInput = "Monitor of Speakers";
    struct Case {
        int code;
        const char* text;
    };
    // Numbers are cut rather than rounded in several texts: 125.7 s becomes 2 min 5 sec, and 80.9
    // Hz becomes 80. Hue 50 is half the circle, 180 degrees, hence cyan. Free video memory is
    // given in bytes and shown divided by 1048576. Trailing spaces belong to the expected text,
    // and codes 13, 19, 24 and 70 give an empty one.
    const Case cases[] = {
        {10, "ShapeSize : 45%"},
        {13, ""},
        {19, ""},
        {20, "Fade-out Time : 1.2 sec"},
        {24, ""},
        {26, "Mix Color Mode Off"},
        {29, "Rotate Screen - Rightward"},
        {30, "Zoom In Mode Off"},
        {34, "Flow Mode - Upward"},
        {43, "Preset Change By Time Mode - 2 min 5 sec"},
        {49, "FFT Resoltion - 2048"},
        {52, "Response Frequency Rate - 80 ~ 8000 "},
        {55, "ReleaseTexture - Now: 64 Need :0 First : 0 "},
        {57, "Scale-out: -50%"},
        {64, "Color : (0, 255, 255 )"},
        {67, "Wave Mode: XP"},
        {70, ""},
        {kInputNotChangedStatus, "Input could not be changed"},
        {kInputChangedStatus, "Recording from Monitor of Speakers"},
        {kInputKeptStatus, "Still recording from Monitor of Speakers"},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusText(c.code, p, a, v), c.text) << c.code;
    p.nRotateScr = 4;
    a.nPosition = 3;
    a.nWaveMode = -1;
    v.fftSize = 8192;
    // A value outside its known choices gives an empty text instead of a wrong or stale name.
    for (int code : {29, 63, 67, 49}) EXPECT_EQ(StatusText(code, p, a, v), "") << code;
}

// The status text starts below the voice information's last line (letters 13 pixels high with
// a one-pixel rim) and its colour's square while they show, whatever the picture's size; at the
// top when they do not. The Move texts follow the moved centre, kept below as well.
TEST(Overlays, StatusTextKeepsClearOfTheVoiceInformation) {
    const float voiceBottom = std::max(kVoiceInfoLineY[2] + 14, kVoiceSwatchBottom + 1);
    struct Case {
        int code;
        int panningY;
        float width, height;
        float hiddenY;  // with the voice information hidden
    };
    // The Move texts sit 5 pixels from the moved centre, which is measured on size minus one.
    // Panning 50 lifts the centre of a 410 high picture from 204.5 to 0, so y is 5; panning -50 in
    // a height of 1024 lowers it to 1023, so y is 1028.
    const Case cases[] = {
        {kInputNotChangedStatus, 0, 546, 410, 10},
        {kInputChangedStatus, 0, 1280, 1024, 10},
        {10, 0, 64, 64, 10},
        {17, 50, 546, 410, 5},              // the centre moved to the top
        {16, 0, 546, 410, 409 / 2.0f + 5},  // a centre far below the lines stays where it is
        {17, -50, 1280, 1024, 1023 + 5},
    };
    for (const Case& c : cases) {
        PresetRecord live;
        live.nPanningy = c.panningY;
        const TextPlace shown = StatusTextPlace(c.code, live, c.width, c.height, true);
        const TextPlace hidden = StatusTextPlace(c.code, live, c.width, c.height, false);
        EXPECT_GE(shown.y, voiceBottom) << c.code << " at " << c.width;
        EXPECT_FLOAT_EQ(hidden.y, c.hiddenY) << c.code << " at " << c.width;
        EXPECT_FLOAT_EQ(shown.x, hidden.x) << c.code;
        // A text that already lies below the voice information must not jump when that information
        // is switched on.
        if (c.hiddenY > voiceBottom) {
            EXPECT_FLOAT_EQ(shown.y, c.hiddenY) << c.code;
        }
    }
    // Just below, not far down the picture.
    EXPECT_LT(StatusTextPlace(80, PresetRecord{}, 546, 410, true).y, voiceBottom + 14);
}

TEST(Overlays, HueColourOfTheStatusText) {
    int r, g, b;
    HueStatusColour(0, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    HueStatusColour(100, &r, &g, &b);  // exactly 360 counts as 0
    EXPECT_EQ(r, 255);
    EXPECT_EQ(b, 0);
    // Hue runs from 0 to 100 for the full circle. Thirty degrees into a sector of 60, red has
    // fallen by half: 255 * 0.5 = 127.5, cut to 127.
    HueStatusColour(25, &r, &g, &b);  // 90 degrees: sector 1 at 30
    EXPECT_EQ(r, 127);
    EXPECT_EQ(g, 255);
}

TEST(Overlays, VoiceInformation) {
    EXPECT_EQ(WithThousandsCommas(22050), "22,050");
    EXPECT_EQ(WithThousandsCommas(999), "999");
    EXPECT_EQ(WithThousandsCommas(1234567), "1,234,567");
    std::string lines[3];
    VoiceInfo fresh;
    VoiceInfoLines(fresh, lines);
    // rfind with position 0 tests for a prefix, so the name of the upper note is left open here.
    EXPECT_EQ(lines[0].rfind("Voice Dynamic Range : 0 ~ 0Hz(1C ~ ", 0), 0u) << lines[0];
    VoiceInfo v{110, 1200, 440, 10, 20, 30};
    VoiceInfoLines(v, lines);
    EXPECT_EQ(lines[0], "Voice dynamic range : 110 ~ 1,200Hz(" + NoteName(110) + " ~ " +
                            NoteName(1200) + ")");
    EXPECT_EQ(lines[1], "Average Pitch : 440Hz(6A)");
    EXPECT_EQ(lines[2], "Voice Average Color : (R10, G20, B30)");
    // A lowest pitch of 55 Hz takes another form of the line than 110 Hz does: the note is given
    // as 1C and the upper frequency has no thousands comma.
    v.lowest = 55;
    VoiceInfoLines(v, lines);
    EXPECT_EQ(lines[0].rfind("Voice dynamic range : 55 ~ 1200Hz(1C ~ ", 0), 0u) << lines[0];
}

TEST(Overlays, CrossfadeFactor) {
    bool ended = false;
    // The arguments are the present time and the start in milliseconds, then the duration in
    // seconds. A duration of zero must not be divided by: it reports the end at once, with factor
    // 0.
    EXPECT_EQ(CrossfadeFactor(5000, 1000, 0.0f, &ended), 0.0f);
    EXPECT_TRUE(ended);
    EXPECT_FLOAT_EQ(CrossfadeFactor(2000, 1000, 2.0f, &ended), 0.5f);
    EXPECT_FALSE(ended);
    // 8000 ms of a 2000 ms fade would be factor 4; it is held at 1.
    EXPECT_EQ(CrossfadeFactor(9000, 1000, 2.0f, &ended), 1.0f);
    EXPECT_TRUE(ended);
}

TEST(Overlays, ComposeQuadCoversTheWindow) {
    ComposeVertex q[6];
    BuildComposeQuad(640, 480, 0.5f, q);
    // The factor becomes the alpha over white: 0.5 * 255 cut to 127, which is 0x7F. The corners
    // are shifted by half a pixel so that texel centres fall on pixel centres under Direct3D 9
    // rasterisation.
    EXPECT_EQ(q[0].color, 0x7FFFFFFFu);
    EXPECT_EQ(q[0].x, -0.5f);
    EXPECT_EQ(q[5].x, 639.5f);
    EXPECT_EQ(q[5].y, 479.5f);
    EXPECT_EQ(q[5].u, 1.0f);
    EXPECT_EQ(q[2].v, 1.0f);
}

TEST(Overlays, RangeHandlesFollowUntilDraggedAndNeverCross) {
    ResponseRangeBar bar;
    const float h = 600;
    // The last argument says what is being dragged: 0 nothing, 50 the maximum handle, 51 the
    // minimum handle. The axis is logarithmic, with 22050 Hz at the top and 40 Hz at the bottom.
    bar.Update(100, 8000, h, 0);
    EXPECT_NEAR(ResponseRangeBar::FrequencyToY(22050, h), 0.0f, 1e-3);
    EXPECT_NEAR(ResponseRangeBar::FrequencyToY(40, h), h, 1e-3);
    EXPECT_EQ(bar.maxHandle.left, 361);
    EXPECT_EQ(bar.maxHandle.right, 401);
    EXPECT_EQ(bar.maxHandle.top + 11, static_cast<int>(bar.yMax));
    // Dragging the maximum down onto the minimum stops at its top.
    bar.Update(100, 110, h, 50);
    // At this height 100 and 110 Hz lie about 9 pixels apart, less than the 22 pixels of a handle,
    // so without the stop the two would overlap.
    EXPECT_EQ(bar.activeHandle, 0);
    EXPECT_EQ(bar.maxHandle.bottom, bar.minHandle.top);
    EXPECT_EQ(bar.maxHandle.top, bar.minHandle.top - 22);
    // Once dragged, the rectangles change only while a handle is dragged.
    const HandleRect kept = bar.minHandle;
    bar.Update(1000, 2000, h, 0);
    EXPECT_EQ(bar.minHandle, kept);
    bar.Update(50, 2000, h, 51);
    EXPECT_EQ(bar.activeHandle, 1);
    EXPECT_GE(bar.minHandle.top, bar.maxHandle.bottom);
    // The top handle stays inside the window.
    ResponseRangeBar fresh;
    fresh.Update(40, 22050, h, 0);
    // Centred on its frequency the handle would reach from -11 to 11. Both ends are therefore held
    // 11 pixels inside the window, which puts the lower handle's bottom at 600.
    EXPECT_EQ(fresh.maxHandle.top, 0);
    EXPECT_EQ(fresh.minHandle.bottom, static_cast<int>(h - 11) + 11);
}

TEST(Overlays, VoiceReaderTakesTheStatisticsOfTheFrame) {
    CVoiceStatistics statistics;
    CTintara colour;
    VoiceInfoReader reader(statistics, colour);
    EXPECT_EQ(reader.Read().lowest, 10000);  // nothing measured yet
    VoiceInfo info;
    for (int frame = 0; frame < 3; ++frame) {  // every third voiced frame
        statistics.SetCurrentPitch(220.0);
        info = reader.Read();
    }
    // The starting value of 10000 is gone, and with a single pitch heard the lowest, highest and
    // average agree. The colour must then be exactly the tone colour of that pitch.
    EXPECT_EQ(info.lowest, 220);
    EXPECT_EQ(info.highest, 220);
    EXPECT_EQ(info.average, 220);
    unsigned char r, g, b;
    colour.GetRGB(220.0, &r, &g, &b);
    EXPECT_EQ(info.red, r);
    EXPECT_EQ(info.green, g);
    EXPECT_EQ(info.blue, b);
}

TEST(Overlays, WildPresetValuesStillGiveTexts) {
    PresetRecord p;
    p.fRespFreqMin = 1e30f;
    p.fRespFreqMax = -1e30f;
    AddonSettings a;
    a.nColorHue = 2147483647;
    StatusValues v;
    v.changeTimeSeconds = 1e20f;
    // Converting a float beyond the range of int is undefined in C++, so such values have to be
    // held at the limits of int first.
    EXPECT_EQ(StatusText(52, p, a, v), "Response Frequency Rate - 2147483647 ~ -2147483648 ");
    EXPECT_EQ(StatusText(64, p, a, v), "Color : (0, 0, 0 )");
    EXPECT_FALSE(StatusText(43, p, a, v).empty());
    ResponseRangeBar bar;
    bar.Update(0.0f, 1e30f, 600, 0);  // a zero frequency has no place on the log axis
    EXPECT_GE(bar.minHandle.top, -2000000);
}

// What the picture says has a decimal point on every desktop, as the rest of its English texts.
TEST(Overlays, DecimalsHaveAPointInEveryLocale) {
    PresetRecord p;
    p.fFoTime = 1.5f;
    p.fTransitionTime = 2.25f;
    AddonSettings a;
    a.fFadeInTime = 0.75f;
    StatusValues v;
    for (const std::string& name : vtn::testsupport::TestLocales()) {
        vtn::testsupport::LocaleScope locale(name);
        ASSERT_TRUE(locale.Ok()) << name;
        EXPECT_EQ(FrequencyLabel(2500), "2.5k") << name;
        EXPECT_EQ(StatusText(20, p, a, v), "Fade-out Time : 1.5 sec") << name;
        // 2.25 and 0.75 are exact in binary, so they are true ties and go to the even digit: 2.2
        // here and 0.8 below.
        EXPECT_EQ(StatusText(38, p, a, v), "Transition Delay Time : 2.2 sec") << name;
        EXPECT_EQ(StatusText(56, p, a, v), "Fade-in Time : 0.8 sec") << name;
    }
}
