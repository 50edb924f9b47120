/*
 * Works out the texts and geometry drawn over the picture: status messages, frequency labels,
 * voice statistics, the crossfade quad and the response range bar. Apart from the voice reader,
 * which queries the statistics, and the range bar, which keeps its handles between calls, the
 * functions depend only on their arguments. A status code ties several of them together: it
 * selects the message in StatusText, its position in StatusTextPlace and the handle that moves in
 * ResponseRangeBar::Update. Numbers with decimals go through FormatFixed, which keeps the decimal
 * point in every locale.
 */
#include "visual/Overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "audio/VoiceStatistics.h"
#include "foundation/profile/NumberText.h"
#include "visual/shapes/SafeMath.h"

namespace vtn::visual {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer results are cut to 511 characters plus the terminator. The capture message holds a
    // file name of unknown length, so this bound matters there.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A time with one decimal and a point in every locale.
std::string Seconds(float seconds) {
    return foundation::FormatFixed(seconds, 1) + " sec";
}

const char* OnOff(bool on, const char* yes, const char* no) {
    return on ? yes : no;
}

}  // namespace

// Turns a hue setting from 0 to 100 into full-strength RGB by sixths of the colour circle. Setting
// 25 is 90 degrees: sector 1 with x = 30, so red has fallen to 127, green is 255 and blue 0.
// Settings outside the range end in no sector and give black.
void HueStatusColour(int hueSetting, int* red, int* green, int* blue) {
    double h = static_cast<unsigned>(hueSetting) * 3.6;
    // Setting 100 closes the circle and must be red like 0. Without this line, 360 / 60 = 6 would
    // match no case and give black.
    if (h == 360.0) h = 0.0;
    const int x = TruncToInt(h) % 60;
    // 4.25 is 255 / 60, so a channel crosses its whole range within one sector of 60 degrees.
    const int falling = static_cast<int>(255 - x * 4.25);
    const int rising = static_cast<int>(255 - (60 - x) * 4.25);
    int r = 0, g = 0, b = 0;
    switch (TruncToInt(h / 60.0)) {
        case 0:
            r = 255, g = rising;
            break;
        case 1:
            r = falling, g = 255;
            break;
        case 2:
            g = 255, b = rising;
            break;
        case 3:
            g = falling, b = 255;
            break;
        case 4:
            r = rising, b = 255;
            break;
        case 5:
            r = 255, b = falling;
            break;
        default:
            break;
    }
    *red = r;
    *green = g;
    *blue = b;
}

// Builds the message for a status code from the preset, its add-on block or the live values. An
// unknown code, or a setting outside its named choices, gives an empty string. The on/off messages
// compare with 1, so another non-zero value reads as Off.
std::string StatusText(int code, const PresetRecord& p, const AddonSettings& a,
                       const StatusValues& v) {
    switch (code) {
        case 10:
            return Format("ShapeSize : %d%%", p.nShapeSize);
        case 11:
            return Format("ShapeNumber : %d ea", p.nShapeNumber);
        case 12:
            return Format("SizeContrast : %d%%", p.nSizeContrast);
        case 14:
            return Format("Width : %d%%", p.nWidth);
        case 15:
            return Format("Height : %d%%", p.nHeight);
        case 16:
            return Format("Move - H : %d%%", p.nPanningx);
        case 17:
            return Format("Move - V : %d%%", p.nPanningy);
        case 18:
            return Format("Shape Opacity : %d%%", p.nFoStartValue);
        case 20:
            return "Fade-out Time : " + Seconds(p.fFoTime);
        case 21:
            return Format("ZoomFlow Speed : %d%%", p.nFoSpeed);
        case 22:
            return Format("Animate Shape Speed: %d%%", p.nShapeChangeSpeed);
        case 23:
            return Format("Animate Response Sens : %d%%", p.nRespSensitivity);
        case 26:
            return OnOff(p.bMixShape == 1, "Mix Color Mode On", "Mix Color Mode Off");
        case 27:
            return OnOff(p.bInvertColor == 1, "Invert Color Mode On", "Invert Color Mode Off");
        case 28:
            return OnOff(p.bAlphaBlend == 1, "Opacity Color Mode On", "Opacity Color Mode Off");
        case 29: {
            static const char* const kRotations[] = {
                "Rotate Screen - Base", "Rotate Screen - Rightward", "Rotate Screen - Downward",
                "Rotate Screen - Leftward"};
            // The range check guards the array index; a rotation outside 0 to 3 has no name.
            return p.nRotateScr >= 0 && p.nRotateScr <= 3 ? kRotations[p.nRotateScr] : "";
        }
        case 30:
            return OnOff(p.eDelayMode == 2, "Zoom In Mode On", "Zoom In Mode Off");
        case 31:
            return OnOff(p.eDelayMode == 3, "Zoom Out Mode On", "Zoom Out Mode Off");
        // Codes 32 to 35 share one test of the delay mode. The direction shown comes from the code
        // alone, as the preset's flow direction is not consulted.
        case 32:
            return OnOff(p.eDelayMode == 4, "Flow Mode - Leftward", "Flow Mode Off");
        case 33:
            return OnOff(p.eDelayMode == 4, "Flow Mode - Rightward", "Flow Mode Off");
        case 34:
            return OnOff(p.eDelayMode == 4, "Flow Mode - Upward", "Flow Mode Off");
        case 35:
            return OnOff(p.eDelayMode == 4, "Flow Mode - Downward", "Flow Mode Off");
        case 36:
            return "Help Mode On";
        case 37:
            return "Help Mode Off";
        case 38:
            return "Transition Delay Time : " + Seconds(p.fTransitionTime);
        case 39:
            return "Preset Change By Time Mode - On";
        case 40:
            return "Preset Change By Time Mode - Off";
        case 41:
            return "Preset Change By Volume Change Mode - On";
        case 42:
            return "Preset Change By Volume Change Mode - Off";
        case 43: {
            // Fractions of a second are dropped before splitting: 125.7 becomes 125 and shows as 2
            // min 5 sec.
            const int seconds = TruncToInt(v.changeTimeSeconds);
            return Format("Preset Change By Time Mode - %d min %d sec", seconds / 60, seconds % 60);
        }
        case 44:
            return Format("Preset Change By Volume Change Mode - %d %%",
                          TruncToInt(v.volumeTriggerPercent));
        case 45:
            return "AUTO PRESET PLAY - SEQUENCE MODE";
        case 46:
            return "AUTO PRESET PLAY - RANDOM MODE";
        case 47:
            return "AUTO PRESET PLAY - BY SONG MODE";
        case 48:
            return "AUTO PRESET PLAY - BASE MODE";
        case 49:
            switch (v.fftSize) {
                case 512:
                    return "FFT Resoltion - 512";
                case 1024:
                    return "FFT Resoltion - 1024";
                case 2048:
                    return "FFT Resoltion - 2048";
                case 4096:
                    return "FFT Resoltion - 4096";
                default:
                    return "";
            }
        case 50:
        case 51:
        case 52:
            return Format("Response Frequency Rate - %d ~ %d ", TruncToInt(p.fRespFreqMin),
                          TruncToInt(p.fRespFreqMax));
        case 53:
            return Format("Now Capture the current Image\n - %s", v.lastCaptureFile.c_str());
        case 54:
            return "Invalid Number ";
        case 55:
            // Byte counts are shown in whole units of 1048576, rounded towards zero: 1572864 shows
            // as 1.
            return Format("ReleaseTexture - Now: %d Need :%d First : %d ",
                          v.videoMemoryFree / 1048576, v.videoMemoryNeeded / 1048576,
                          v.videoMemoryAtStart / 1048576);
        case 56:
            return "Fade-in Time : " + Seconds(a.fFadeInTime);
        case 57:
            // The low byte is read as a signed number, so a stored 255 shows as -1% and 200 as
            // -56%.
            return Format("Scale-out: %d%%", static_cast<int>(static_cast<int8_t>(a.nScaleOut)));
        case 58:
            return OnOff(a.bMainTone == 1, "Main Tone Mode On", "Main Tone Mode Off");
        case 59:
            return Format("Main Axis Number : %d%%", a.nMainAxisNumber);
        case 60:
            return Format("Total Shape Number : %d%%", a.nTotalShapeNumber);
        case 61:
            return Format("Axis Internal Number: %d%%", a.nAxisInternalNumber);
        case 62:
            return OnOff(a.bSameFrequency == 1, "Same Frequency Mode On",
                         "Same Frequency Mode Off");
        case 63: {
            static const char* const kPositions[] = {"Position : Sound", "Position : Random",
                                                     "Position : Grid"};
            return a.nPosition >= 0 && a.nPosition <= 2 ? kPositions[a.nPosition] : "";
        }
        case 64: {
            int r = 0, g = 0, b = 0;
            // Shows the resulting colour and not the setting, so the message and the hue
            // conversion always agree.
            HueStatusColour(a.nColorHue, &r, &g, &b);
            return Format("Color : (%d, %d, %d )", r, g, b);
        }
        case 65:
            return Format("Color Percent : %d%%", a.nColorPercent);
        case 66:
            return OnOff(a.bSizeFreeze == 1, "Size Freeze Mode On", "Size Freeze Mode Off");
        case 67:
            return a.nWaveMode == 0 ? "Wave Mode : 1.7" : (a.nWaveMode == 1 ? "Wave Mode: XP" : "");
        case 68:
            return OnOff(a.bFillInside == 1, "Fill Inside Mode On", "Fill Inside Mode Off");
        case 69:
            return OnOff(a.bSmoothLine == 1, "Smooth out line Mode On", "Smooth out line Mode Off");
        case kInputNotChangedStatus:
            return "Input could not be changed";
        case kInputChangedStatus:
            return "Recording from " + v.recordedInput;
        case kInputKeptStatus:
            return "Still recording from " + v.recordedInput;
        default:
            return "";
    }
}

bool StatusShownWithoutOsd(int code) {
    return code == 37 || code == 52 || code == kInputNotChangedStatus ||
           code == kInputChangedStatus || code == kInputKeptStatus;
}

// Messages normally sit at the left, below the voice lines if those are shown. The two move
// messages, 16 and 17, instead follow the panned centre of the picture.
TextPlace StatusTextPlace(int code, const PresetRecord& live, float width, float height,
                          bool voiceInfoShown) {
    // The last line's letters (13 pixels high with their descenders) and their one-pixel rim end
    // at 50, a gap of a line's half after them.
    const float top = voiceInfoShown ? kVoiceInfoLineY[2] + 20.0f : 10.0f;
    if (code != 16 && code != 17) return {10.0f, top};
    // Panning from -50 to 50 spans the screen: with width 801 and panning 25, x = 800 * 1.5 / 2 +
    // 5 = 605. The vertical sign is reversed because y grows downwards while positive panning
    // moves up.
    const float x = (width - 1) * (live.nPanningx * 0.02f + 1.0f) / 2.0f + 5.0f;
    const float y = (height - 1) * (-live.nPanningy * 0.02f + 1.0f) / 2.0f + 5.0f;
    // While the voice lines are shown, the message may not rise above the row beneath them.
    return {x, voiceInfoShown ? std::max(y, top) : y};
}

std::string FrequencyLabel(float f) {
    using foundation::FormatFixed;
    // The comparisons are strict, so 1000 stays "1000" and 10000 becomes "10.0k", while 1500 gives
    // "1.5k" and 12000 gives "12k".
    if (f > 10000.0f) return FormatFixed(f / 1000.0f, 0) + "k";
    if (f > 1000.0f) return FormatFixed(f / 1000.0f, 1) + "k";
    return FormatFixed(f, 0);
}

// Shorter labels start further right, which keeps them roughly centred in the same column: "10.0k"
// starts at 363, "500" at 369.
int FrequencyLabelX(const std::string& label) {
    const size_t n = label.size();
    if (n >= 5) return 363;
    if (n >= 3) return 363 + 6;
    if (n == 2) return 363 + 12;
    return 363 + 15;
}

std::string WithThousandsCommas(int value) {
    std::string text = std::to_string(value);
    const int first = value < 0 ? 1 : 0;
    // Inserting from the right leaves the positions still to come unchanged. Stopping at first
    // prevents a comma right after the sign: -123 stays as it is, while -1234567 becomes
    // -1,234,567.
    for (int i = static_cast<int>(text.size()) - 3; i > first; i -= 3) text.insert(i, 1, ',');
    return text;
}

std::string NoteName(double frequency) {
    static const char* const kNotes[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                         "F#", "G",  "G#", "A",  "A#", "B"};
    uint8_t octave = 0, note = 0;
    FreqToOctaveNote(frequency, &octave, &note);
    // Octaves are capped at 8 and shown counting from 1, so the number runs from 1 to 9. The
    // remainder below keeps the note index inside the table.
    if (octave > 8) octave = 8;
    return std::to_string(octave + 1) + kNotes[note % 12];
}

VoiceInfo VoiceInfoReader::Read() {
    // Both calls are given the same record, and its elements 1 to 3 are read only afterwards, so
    // the calls must stay ahead of the return.
    m_statistics.GetVoiceSummary(m_record);
    m_statistics.GetVoiceAverage(m_record, m_colour);
    return {m_statistics.lowestPitch(),
            m_statistics.highestPitch(),
            m_statistics.averagePitch(),
            m_record[1],
            m_record[2],
            m_record[3]};
}

// The lowest pitch decides the form of the first line. A value of 10000 is shown as 0 and 55 as
// itself, both with the fixed note 1C; otherwise the note is worked out by NoteName.
void VoiceInfoLines(const VoiceInfo& v, std::string lines[3]) {
    const std::string highest = WithThousandsCommas(v.highest);
    if (v.lowest == 10000) {
        lines[0] = Format("Voice Dynamic Range : 0 ~ %sHz(1C ~ %s)", highest.c_str(),
                          NoteName(v.highest).c_str());
    } else if (v.lowest == 55) {
        lines[0] = Format("Voice dynamic range : 55 ~ %dHz(1C ~ %s)", v.highest,
                          NoteName(v.highest).c_str());
    } else {
        lines[0] = Format("Voice dynamic range : %d ~ %sHz(%s ~ %s)", v.lowest, highest.c_str(),
                          NoteName(v.lowest).c_str(), NoteName(v.highest).c_str());
    }
    lines[1] = Format("Average Pitch : %dHz(%s)", v.average, NoteName(v.average).c_str());
    lines[2] = Format("Voice Average Color : (R%d, G%d, B%d)", v.red, v.green, v.blue);
}

float CrossfadeFactor(double nowMs, double startMs, float transitionSeconds, bool* ended) {
    *ended = false;
    // Avoids dividing by zero. The factor here is 0 although the fade has ended, whereas one that
    // runs out returns 1, so callers must look at ended and not at the factor alone.
    if (transitionSeconds == 0.0f) {
        *ended = true;
        return 0.0f;
    }
    // Seconds are scaled to milliseconds: 500 ms into a fade of 2 seconds gives 500 / 2000 = 0.25.
    // The end is reported only once the ratio passes 1, not when it equals 1.
    float c = static_cast<float>((nowMs - startMs) / (transitionSeconds * 1000.0));
    if (c > 1.0f) {
        c = 1.0f;
        *ended = true;
    }
    return c;
}

// Two triangles of the same winding cover the target, with the fade in the top byte of a white
// colour. Alpha must lie between 0 and 1: 0.5 gives 127, hence 0x7FFFFFFF.
void BuildComposeQuad(float w, float h, float alpha, ComposeVertex out[6]) {
    const uint32_t colour =
        static_cast<uint32_t>(static_cast<int>(alpha * 255.0f)) << 24 | 0xFFFFFF;
    // With pixel centres at whole coordinates, these edges enclose exactly pixels 0 to w - 1 and 0
    // to h - 1. Without the half-pixel shift, sampling would fall between texels and blur the
    // picture.
    const float l = -0.5f, t = -0.5f, r = w - 0.5f, b = h - 0.5f;
    out[0] = {l, t, 0, 1, colour, 0, 0};
    out[1] = {r, t, 0, 1, colour, 1, 0};
    out[2] = {l, b, 0, 1, colour, 0, 1};
    out[3] = {l, b, 0, 1, colour, 0, 1};
    out[4] = {r, t, 0, 1, colour, 1, 0};
    out[5] = {r, b, 0, 1, colour, 1, 1};
}

// Logarithmic scale with 22050 Hz at the top (0) and 40 Hz at the bottom (height); about 939 Hz,
// their geometric mean, lands halfway. A frequency of 0 comes out as infinity, which Update
// bounds.
float ResponseRangeBar::FrequencyToY(float f, float height) {
    return height * std::log(f / 22050.0f) / std::log(40.0f / 22050.0f);
}

void ResponseRangeBar::Update(float respMin, float respMax, float height, int statusCode) {
    yMax = FrequencyToY(respMax, height);
    yMin = FrequencyToY(respMin, height);
    // Handles are 22 pixels high and centred on these values, so a margin of 11 keeps them inside
    // the bar. High frequencies have small y, which is why the maximum is checked at the top.
    if (yMax < 11.0f) yMax = 11.0f;
    if (yMin + 11.0f > height) yMin = height - 11.0f;
    // Handle rectangles stay far inside the int range whatever the preset's range holds.
    const int top = TruncToInt(std::clamp(yMax, -1.0e6f, 1.0e6f));
    const int bottom = TruncToInt(std::clamp(yMin, -1.0e6f, 1.0e6f));
    if (statusCode == 50) {
        maxHandle = {361, top - 11, 401, top + 11};
        activeHandle = 0;
        // The moved handle stops at the other one. With minHandle.top at 200 and top at 195, the
        // handle would span 184 to 206; it is set to 178 to 200, keeping its height.
        if (maxHandle.bottom > minHandle.top) {
            maxHandle.bottom = minHandle.top;
            maxHandle.top = maxHandle.bottom - 22;
        }
    } else if (statusCode == 51) {
        minHandle = {361, bottom - 11, 401, bottom + 11};
        activeHandle = 1;
        // The same stop from below: the minimum handle rests against the maximum handle's lower
        // edge and keeps its height of 22.
        if (minHandle.top < maxHandle.bottom) {
            minHandle.top = maxHandle.bottom;
            minHandle.bottom = minHandle.top + 22;
        }
    } else if (activeHandle != 0 && activeHandle != 1) {
        // Both handles follow the range only until code 50 or 51 first marks one as active. This
        // method never clears that mark, so under other codes the handles then stay where they
        // were put.
        maxHandle = {361, top - 11, 401, top + 11};
        minHandle = {361, bottom - 11, 401, bottom + 11};
    }
}

}  // namespace vtn::visual
