#pragma once
// The start options: the option map of option.dat and what each option asks of the program at
// start. option.dat holds pairs of lines, key then value, in ascending byte order of the keys,
// each line ended by CR LF; nothing is escaped, so no key or value may hold a line break.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vtn::app {

using OptionMap = std::map<std::string, std::string>;

// The pairs of the file's text; every line is cut at its last CR, a last key line without its
// value line is dropped, and a later pair with the same key wins.
OptionMap ParseOptionText(const std::string& text);
// The same, keeping only the options this program knows with a value in their range; each pair
// left out adds one line to `refused` that names the file's line and says why.
OptionMap ParseCheckedOptionText(const std::string& text, std::vector<std::string>* refused);
// Why the value cannot stand for the option, or empty when it can.
std::string RefuseOptionValue(const std::string& key, const std::string& value);
// The file's text: key line, value line, CR LF endings, in key order.
std::string FormatOptionText(const OptionMap& options);
// True when a key or value holds a line break and so cannot be written.
bool HoldsLineBreak(const std::string& text);

// Reads option.dat; false when it cannot be read or holds no line (the map is then empty).
// Unknown options and values out of their range are left out (the option keeps its default)
// and traced with their line.
bool ReadOptionFile(const std::string& path, OptionMap* options);
// Writes through a temporary file in the same folder and a rename, so a failed or interrupted
// write keeps the old file whole. False with the reason in `error`.
bool WriteFileReplacing(const std::string& path, const std::string& bytes,
                        std::string* error = nullptr);

// Leading decimal digits (with sign) as an int; 0 when there are none.
int LeadingInt(const std::string& text);
// The two integers around the first `separator` ("3:20", "800*600"); without it the first is 0
// and the second the whole text.
struct IntPair {
    int first{};
    int second{};
};
IntPair SplitIntPair(const std::string& text, char separator);

// "BYTIME": minutes and seconds ("%d:%d"; a value without ":" is seconds alone), 1 to 600
// seconds in all, as the by-time slider takes them. The one reader of the option's value.
struct ByTime {
    int minutes{};
    int seconds{};
    int TotalSeconds() const { return minutes * 60 + seconds; }
};
std::optional<ByTime> ParseByTime(const std::string& value);

// "FFT": the preference panel's action 1 to 4 for 512 to 4096, 0 for any other value.
int FftOptionAction(const std::string& value);
// "FPS": the frame-rate list's row (0: 15, 1: 30, 2: 60, 3: 120) for the value, and its rate.
int FpsOptionRow(const std::string& value);
int FpsOfRow(int row);
// "TRANSITION": seconds, 0 to 9.9.
float TransitionOptionSeconds(const std::string& value);

struct Resolution {
    int width{};
    int height{};
};
// "RES": the row of the resolution list: the exact size, else the first nearest pixel count.
int ChooseResolutionRow(const std::vector<Resolution>& items, const std::string& value);

// "PRESET": what to do with the preset list of `listCount` items.
struct PresetOptionPlan {
    bool clearSelection{};
    std::vector<int> select;  // list positions, in order
    int applyPosition{-1};    // -1: nothing is applied
};
PresetOptionPlan PlanPresetOption(const std::string& value, int listCount);

// "AUTOPLAY", "BYTIME", "BYVOLUME": the automatic preset change's mode word and sliders.
struct AutoPresetPlan {
    bool apply{};  // false: the saved mode stays as it is
    uint32_t mode{1};
    bool setByTime{};
    int byTimeSeconds{};
    bool setByVolume{};
    int byVolumeLevel{};
};
AutoPresetPlan PlanAutoPreset(const OptionMap& options);

// "MODE": the display mode the program switches to after start.
enum class StartDisplayMode {
    kPreview,    // stays in the preview
    kVideoOut,   // the preference panel's video-out action
    kBoth,       // the preference panel's both action
    kFullScreen  // full screen, or the recovery when it fails
};
StartDisplayMode PlanDisplayMode(const OptionMap& options);

}  // namespace vtn::app
