#pragma once
// The start options: the option map of option.dat and what each option asks of the program at
// start. option.dat holds pairs of lines, key then value, in ascending byte order of the keys,
// each line ended by CR LF; nothing is escaped, so no key or value may hold a line break.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "panels/AutoPresetMode.h"

namespace vtn::app {

using OptionMap = std::map<std::string, std::string>;

// The ranges of the options' numbers. The Environment dialog refuses a field outside its range;
// the start applies a value outside it at the nearest end where the program's own control stops
// there, and not at all where the value would be no clock time.
struct NumberRange {
    int low;
    int high;
};
struct OptionRanges {
    static constexpr NumberRange kVolume{0, 100};
    static constexpr NumberRange kByVolume{0, 1000};  // the by-volume slider's
    static constexpr NumberRange kFps{0, 120};
    static constexpr NumberRange kQuitHour{0, 23};
    static constexpr NumberRange kQuitMinute{0, 59};
    static constexpr NumberRange kByTimeSeconds{1, 600};  // the by-time slider's
    static constexpr float kMaxTransitionSeconds = 9.9f;
};

// What an option's value is, and so how it is read, checked and written.
enum class OptionKind {
    kChoice,   // one of `choices`
    kWhole,    // a whole number, "%d"
    kPair,     // two whole numbers around `separator`, "%d*%d" or "%d:%d"
    kByTime,   // minutes and seconds around ':', or seconds alone
    kSeconds,  // a decimal number of seconds, "%f" (six decimals, a point in every locale)
    kText,     // any text of one line; `choices`, when there are some, are what the dialog offers
};

// One option of option.dat: the one table the reader, the start, the dialog and its writer share.
struct OptionSpec {
    const char* name;
    OptionKind kind;
    std::vector<const char*> choices{};  // in the order of the dialog's buttons
    char separator{};                    // kPair
    std::optional<NumberRange> range{};  // kWhole, and a pair's first number: what the dialog takes
    std::optional<NumberRange> secondRange{};  // a pair's second number
    bool takesOff{};                           // "OFF" is a value too: the feature stays off
    bool startRefusesRange{};  // the start does not apply a number outside the ranges
    bool inDialog{true};       // the dialog shows it, and OK replaces it
};

// Every option this program knows, in the file's order (ascending byte order of the names).
const std::vector<OptionSpec>& OptionTable();
// The option of that name, or null.
const OptionSpec* FindOption(const std::string& name);

// The pairs of the file's text; every line is cut at its last CR, a last key line without its
// value line is dropped, and a later pair with the same key wins.
OptionMap ParseOptionText(const std::string& text);
// The same; each pair whose value the start will not apply (or whose key this program does not
// know) adds one line to `notApplied` that names the file's line and says why. Every pair is
// kept: what the user saved is written back at close.
OptionMap ParseCheckedOptionText(const std::string& text, std::vector<std::string>* notApplied);
// Why the start cannot apply the value (not a number, a number beyond any int, a choice the
// program does not know, a key it does not know), or empty when it can.
std::string RefuseOptionValue(const std::string& key, const std::string& value);
// The file's text: key line, value line, CR LF endings, in key order.
std::string FormatOptionText(const OptionMap& options);
// True when a key or value holds a line break and so cannot be written.
bool HoldsLineBreak(const std::string& text);

// option.dat is a few short lines; a larger file is no option file and is not read.
inline constexpr size_t kMaxOptionFileBytes = 1 << 20;

enum class OptionFileRead {
    kRead,
    kMissingOrEmpty,  // nothing to keep: the close writes the map
    kUnreadable,      // there but not read: the close must leave it as it is
};
// Reads option.dat into `options` (empty unless read). Every pair is kept; the values the start
// will not apply are traced with their line.
OptionFileRead ReadOptionFile(const std::string& path, OptionMap* options);
// Writes through a temporary file in the same folder and a rename, so a failed or interrupted
// write keeps the old file whole. False with the reason in `error`.
bool WriteFileReplacing(const std::string& path, const std::string& bytes,
                        std::string* error = nullptr);

// The two readings of a whole number, over one scanner: blanks, a sign, decimal digits.
// The start reads a value whole (blanks around it allowed) and within int, or not at all.
std::optional<int> WholeNumber(const std::string& text);
// What the dialog shows of a saved value: its leading digits (with sign) as an int, held at the
// ends of int; 0 when there are none.
int LeadingInt(const std::string& text);
struct IntPair {
    int first{};
    int second{};
};
// The two whole numbers around the first `separator`, or nothing.
std::optional<IntPair> ParsePair(const std::string& text, char separator);
// The leading integers around the first `separator` ("3:20", "800*600"); without it the first
// is 0 and the second the whole text.
IntPair SplitIntPair(const std::string& text, char separator);
// A decimal number of seconds, the whole text (blanks around it allowed), finite; read with a
// point in every locale.
std::optional<double> ParseSeconds(const std::string& text);

// The value texts the dialog writes.
std::string FormatPair(const OptionSpec& option, int first, int second);
std::string FormatSeconds(float seconds);

// "BYTIME": minutes and seconds ("%d:%d"; a value without ":" is seconds alone), each a whole
// int. The one reader of the option's value; nothing when a part is not such a number.
struct ByTime {
    int minutes{};
    int seconds{};
    long long TotalSeconds() const { return minutes * 60LL + seconds; }
    // What the by-time slider takes: the total held at its ends.
    int SliderSeconds() const;
};
std::optional<ByTime> ParseByTime(const std::string& value);

// "FFT": the preference panel's action 1 to 4 for 512 to 4096, 0 for any other value.
int FftOptionAction(const std::string& value);
// "BYVOLUME": the by-volume slider's level, held at its ends; nothing when not a number.
std::optional<int> ByVolumeOptionLevel(const std::string& value);
// "FPS": the frame-rate list's row (0: 15, 1: 30, 2: 60, 3: 120) for the value, and its rate.
int FpsOptionRow(const std::string& value);
int FpsOfRow(int row);
// "TRANSITION": seconds, 0 to 9.9; 0 when not a number.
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
    uint32_t mode{kAutoBase};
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
