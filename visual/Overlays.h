#pragma once
// What the composer writes and where over the picture: status texts, frequency labels, the
// voice information lines, the crossfade factor and the geometry of the response-range bar.
// Plain functions of the values shown, so they are the same on every device.
#include <cstdint>
#include <string>

#include "visual/preset/PresetRecord.h"
#include "visual/shapes/ShapeVertices.h"

class CTintara;
class CVoiceStatistics;

namespace vtn::visual {

// Values of the status texts that live outside the preset.
struct StatusValues {
    int fftSize{};
    float changeTimeSeconds{};     // preset change by time
    float volumeTriggerPercent{};  // preset change by volume
    std::string lastCaptureFile;
    int videoMemoryFree{};
    int videoMemoryNeeded{};
    int videoMemoryAtStart{};
    int typedPresetNumber{-1};
    std::string recordedInput;  // the recording source a switch of the input left recorded
};

// A switch of the recording input that found no such input or was refused; shown with the
// on-screen display off as well, as the two after it.
constexpr int kInputNotChangedStatus = 80;
// A switch of the recording input that made it record another source, and one that found the
// source it switched to recorded already: both name the source.
constexpr int kInputChangedStatus = 81;
constexpr int kInputKeptStatus = 82;
// Whether the status text of the code shows with the on-screen display off.
bool StatusShownWithoutOsd(int code);

// The on-screen text of a status code (empty for codes without text).
std::string StatusText(int code, const PresetRecord& live, const AddonSettings& addon,
                       const StatusValues& values);
// The colour a hue setting stands for in the "Color" status text.
void HueStatusColour(int hueSetting, int* red, int* green, int* blue);

// "15k", "2.5k", "800", and the label's x beside the range handles.
std::string FrequencyLabel(float frequency);
int FrequencyLabelX(const std::string& label);

// The voice information's place over the picture: three lines of the status font from x 42,
// beside the average colour's square.
constexpr float kVoiceInfoLeft = 42;
constexpr float kVoiceInfoLineY[3] = {8, 22, 36};
constexpr float kVoiceSwatchLeft = 14, kVoiceSwatchTop = 24, kVoiceSwatchRight = 38,
                kVoiceSwatchBottom = 48;

struct TextPlace {
    float x{}, y{};
};
// Where the status text starts: the top left corner, or below the voice information while that
// shows, so that neither covers the other; the Move texts (16, 17) beside the moved picture's
// centre, kept below the voice information as well.
TextPlace StatusTextPlace(int code, const PresetRecord& live, float width, float height,
                          bool voiceInfoShown);

// Voice lines: range, average pitch and average colour.
struct VoiceInfo {
    int lowest{10000};
    int highest{};
    int average{};
    uint8_t red{}, green{}, blue{};
};
// Brings the voice statistics up to date for a frame and reads what the overlay shows; the
// average colour is kept between frames and changes when a new average is measured.
class VoiceInfoReader {
public:
    VoiceInfoReader(CVoiceStatistics& statistics, CTintara& colour)
        : m_statistics(statistics), m_colour(colour) {}
    VoiceInfo Read();

private:
    CVoiceStatistics& m_statistics;
    CTintara& m_colour;
    uint8_t m_record[4]{};
};

std::string WithThousandsCommas(int value);
std::string NoteName(double frequency);
void VoiceInfoLines(const VoiceInfo& info, std::string lines[3]);

// Crossfade factor of the picture: 0 the outgoing preset, 1 the new one. `ended` says the
// crossfade is over (no time set, or its time has run out).
float CrossfadeFactor(double nowMs, double startMs, float transitionSeconds, bool* ended);
// Six vertices covering a window, alpha in every diffuse colour.
void BuildComposeQuad(float width, float height, float alpha, ComposeVertex out[6]);

struct HandleRect {
    int left{}, top{}, right{}, bottom{};
    bool operator==(const HandleRect&) const = default;
};

// The response-range bar: frequencies on a log axis, 22050 Hz at the top and 40 at the bottom.
class ResponseRangeBar {
public:
    static float FrequencyToY(float frequency, float height);
    // Updates the handle rectangles for the range and the status code; the handle being
    // dragged (code 50: maximum, 51: minimum) keeps clear of the other one.
    void Update(float respMin, float respMax, float height, int statusCode);
    HandleRect maxHandle;
    HandleRect minHandle;
    int activeHandle{-1};  // -1 none yet, 0 maximum, 1 minimum
    float yMax{};
    float yMin{};
};

}  // namespace vtn::visual
