/*
 * Reads start options from text whose lines alternate between key and value, and turns the values
 * into settings the program can apply. ForEachOptionPair splits the text; RefuseOptionValue looks
 * a key up in OptionTable and answers with a reason, or with an empty string when the value is
 * accepted. A refused value still stays in the map. Whole numbers go through ScanInt, strictly by
 * way of WholeNumber and leniently by way of LeadingInt. The planning functions only return what
 * is to be done; applying it is the caller's part.
 */
#include "app/StartOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/profile/NumberText.h"
#include "panels/AutoPresetMode.h"
#include "platform/sys/SafeFile.h"
#include "platform/sys/Trace.h"

namespace vtn::app {

namespace {
std::string CutAtLastCr(std::string line) {
    const auto cr = line.rfind('\r');
    if (cr != std::string::npos) line.erase(cr);
    return line;
}
}  // namespace

namespace {
// Every complete pair with the number of its key line, counted from 1.
template <typename Take>
void ForEachOptionPair(const std::string& text, Take take) {
    // Text after the last '\n' still counts as a line, while a final '\n' adds no empty one.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        take(CutAtLastCr(lines[i]), CutAtLastCr(lines[i + 1]), i + 1);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The one reading of a whole number: blanks, a sign, decimal digits held at the ends of int.
struct IntScan {
    int value{};
    bool digits{};  // at least one digit
    bool whole{};   // digits, then nothing but blanks, and within int
};

IntScan ScanInt(const std::string& text) {
    IntScan scan;
    const char* s = text.c_str();
    while (IsBlank(*s)) ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    long long v = 0;
    bool beyond = false;
    for (; *s >= '0' && *s <= '9'; ++s) {
        scan.digits = true;
        v = v * 10 + (*s - '0');
        // INT_MAX + 1 may pass because it is the magnitude of INT_MIN. Holding v there keeps v *
        // 10 inside long long however many digits follow, and beyond remembers the overflow.
        if (v > static_cast<long long>(INT_MAX) + 1) {
            v = static_cast<long long>(INT_MAX) + 1;
            beyond = true;
        }
    }
    if (negative) v = -v;
    // Only a minus sign makes that magnitude fit: "-2147483648" is whole, while "2147483648" gives
    // INT_MAX with whole false.
    beyond = beyond || v > INT_MAX;
    scan.value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    while (IsBlank(*s)) ++s;
    scan.whole = scan.digits && *s == '\0' && !beyond;
    return scan;
}

std::string RefuseInt(const std::string& value, std::optional<NumberRange> range = {}) {
    const std::optional<int> v = WholeNumber(value);
    if (!v) return "not a whole number";
    if (range && (*v < range->low || *v > range->high))
        return "out of the range " + std::to_string(range->low) + " to " +
               std::to_string(range->high);
    return {};
}

// The comparison is exact, so case and blanks count: "true" is refused where the choice is "TRUE".
std::string RefuseChoice(const std::string& value, const std::vector<const char*>& choices) {
    for (const char* c : choices)
        if (value == c) return {};
    std::string list;
    for (const char* c : choices) list += (list.empty() ? "" : ", ") + std::string(c);
    return "not one of " + list;
}

// Two whole numbers around `separator`, each in its range when one is given.
std::string RefusePair(const std::string& value, char separator,
                       std::optional<NumberRange> firstRange,
                       std::optional<NumberRange> secondRange) {
    // Splits at the first separator, and only the first problem found is named. With '*',
    // "800*600*2" leaves "600*2" as the second part, which is no whole number.
    const auto at = value.find(separator);
    if (at == std::string::npos) return std::string("no \"") + separator + "\"";
    const std::string firstWhy = RefuseInt(value.substr(0, at), firstRange);
    if (!firstWhy.empty()) return "first part " + firstWhy;
    const std::string secondWhy = RefuseInt(value.substr(at + 1), secondRange);
    return secondWhy.empty() ? std::string() : "second part " + secondWhy;
}
}  // namespace

// A range listed here makes RefuseOptionValue refuse a number only where startRefusesRange is set.
// The table is built at the first call and never changes afterwards, so the pointers FindOption
// gives out stay valid until the program ends.
const std::vector<OptionSpec>& OptionTable() {
    using K = OptionKind;
    using R = OptionRanges;
    static const std::vector<OptionSpec> table = {
        {.name = "AUTOPLAY", .kind = K::kChoice, .choices = {"SEQUENCE", "RANDOM", "BYSONG"}},
        {.name = "BGINCLUDE", .kind = K::kChoice, .choices = {"TRUE", "FALSE"}},
        {.name = "BGTYPE", .kind = K::kChoice, .choices = {"SAME", "ENLARGED", "MULTY"}},
        {.name = "BYTIME", .kind = K::kByTime, .separator = ':', .takesOff = true},
        {.name = "BYVOLUME", .kind = K::kWhole, .range = R::kByVolume, .takesOff = true},
        {.name = "FFT", .kind = K::kChoice, .choices = {"512", "1024", "2048", "4096"}},
        {.name = "FPS", .kind = K::kWhole, .range = R::kFps},
        {.name = "INFOPAGE", .kind = K::kText, .inDialog = false},
        {.name = "MIDIINPORT", .kind = K::kWhole},
        {.name = "MODE", .kind = K::kChoice, .choices = {"PREVIEW", "VOUT", "BOTH", "FULL"}},
        {.name = "PLAYLIST", .kind = K::kText},
        {.name = "PLAYMODE", .kind = K::kChoice, .choices = {"FILE", "LINE", "MIC", "MIDI"}},
        // The dialog's words; the start also takes a bracketed list of preset numbers.
        {.name = "PRESET", .kind = K::kText, .choices = {"ALL", "ONLYADDED", "BYLIST"}},
        {.name = "PRESETLIST", .kind = K::kText},
        // A quit time that is no clock time powers nothing off.
        {.name = "QUITTIME",
         .kind = K::kPair,
         .separator = ':',
         .range = R::kQuitHour,
         .secondRange = R::kQuitMinute,
         .startRefusesRange = true},
        {.name = "REPEAT", .kind = K::kChoice, .choices = {"OFF", "ALL", "1"}},
        {.name = "RES", .kind = K::kPair, .separator = '*'},
        {.name = "SHAPEINCLUDE", .kind = K::kChoice, .choices = {"TRUE", "FALSE"}},
        // Any finite time is cut to 0 to 9.9 when it is applied.
        {.name = "TRANSITION", .kind = K::kSeconds},
        {.name = "VOLUME", .kind = K::kWhole, .range = R::kVolume},
        {.name = "WEBSITE", .kind = K::kText, .inDialog = false},
    };
    return table;
}

const OptionSpec* FindOption(const std::string& name) {
    for (const OptionSpec& o : OptionTable())
        if (name == o.name) return &o;
    return nullptr;
}

std::optional<int> WholeNumber(const std::string& text) {
    const IntScan scan = ScanInt(text);
    return scan.whole ? std::optional<int>(scan.value) : std::nullopt;
}

// Never fails: "12x" gives 12, "x" gives 0 and a number too large gives INT_MAX.
int LeadingInt(const std::string& text) {
    return ScanInt(text).value;
}

// Stricter than SplitIntPair: the separator must be there and both parts must be whole numbers.
// "640*480" gives {640, 480}; "640*" gives nothing, because the empty part has no digits.
std::optional<IntPair> ParsePair(const std::string& text, char separator) {
    const auto at = text.find(separator);
    if (at == std::string::npos) return std::nullopt;
    const std::optional<int> first = WholeNumber(text.substr(0, at));
    const std::optional<int> second = WholeNumber(text.substr(at + 1));
    if (!first || !second) return std::nullopt;
    return IntPair{*first, *second};
}

std::optional<double> ParseSeconds(const std::string& text) {
    const char* s = text.c_str();
    const char* end = nullptr;
    const double t = foundation::ParseDecimal(s, &end);
    while (IsBlank(*end)) ++end;
    if (end == s || *end != '\0' || !std::isfinite(t)) return std::nullopt;
    return t;
}

std::string FormatPair(const OptionSpec& option, int first, int second) {
    return std::to_string(first) + option.separator + std::to_string(second);
}

std::string FormatSeconds(float seconds) {
    return foundation::FormatFixed(seconds, 6);
}

OptionMap ParseOptionText(const std::string& text) {
    OptionMap options;
    ForEachOptionPair(text, [&](std::string key, std::string value, size_t) {
        options[std::move(key)] = std::move(value);
    });
    return options;
}

OptionMap ParseCheckedOptionText(const std::string& text, std::vector<std::string>* notApplied) {
    OptionMap options;
    ForEachOptionPair(text, [&](std::string key, std::string value, size_t line) {
        // Must come before key and value are moved into the map below. A refused value is stored
        // all the same, so FormatOptionText can write it back; when a key comes twice, the later
        // value stays.
        const std::string why = RefuseOptionValue(key, value);
        if (!why.empty() && notApplied != nullptr)
            notApplied->push_back("line " + std::to_string(line) + ": " + key + " \"" + value +
                                  "\" kept but not applied (" + why + ")");
        options[std::move(key)] = std::move(value);
    });
    return options;
}

std::string RefuseOptionValue(const std::string& key, const std::string& value) {
    const OptionSpec* option = FindOption(key);
    if (option == nullptr) return "not an option of this program";
    if (option->takesOff && value == "OFF") return {};
    // Without the flag a number outside the range passes here and is left to functions such as
    // ByVolumeOptionLevel, which clamps it.
    const bool refuseRange = option->startRefusesRange;
    switch (option->kind) {
        case OptionKind::kChoice:
            return RefuseChoice(value, option->choices);
        case OptionKind::kWhole:
            return RefuseInt(value, refuseRange ? option->range : std::nullopt);
        case OptionKind::kPair:
            return RefusePair(value, option->separator, refuseRange ? option->range : std::nullopt,
                              refuseRange ? option->secondRange : std::nullopt);
        case OptionKind::kByTime:
            return ParseByTime(value) ? std::string() : "not minutes:seconds";
        case OptionKind::kSeconds:
            return ParseSeconds(value) ? std::string() : "not a number of seconds";
        case OptionKind::kText:
            return {};
    }
    return "not an option of this program";
}

// Text without a colon is seconds alone: "90" gives 0 minutes and 90 seconds, "1:30" gives 1 and
// 30. ":30" fails, because its empty minutes part is no whole number. Sizes are not checked here;
// SliderSeconds does the clamping.
std::optional<ByTime> ParseByTime(const std::string& value) {
    const auto colon = value.find(':');
    const std::optional<int> minutes =
        colon == std::string::npos ? std::optional<int>(0) : WholeNumber(value.substr(0, colon));
    const std::optional<int> seconds =
        WholeNumber(colon == std::string::npos ? value : value.substr(colon + 1));
    if (!minutes || !seconds) return std::nullopt;
    return ByTime{*minutes, *seconds};
}

int ByTime::SliderSeconds() const {
    return static_cast<int>(std::clamp<long long>(TotalSeconds(), OptionRanges::kByTimeSeconds.low,
                                                  OptionRanges::kByTimeSeconds.high));
}

std::optional<int> ByVolumeOptionLevel(const std::string& value) {
    const std::optional<int> v = WholeNumber(value);
    if (!v) return std::nullopt;
    return std::clamp(*v, OptionRanges::kByVolume.low, OptionRanges::kByVolume.high);
}

std::string FormatOptionText(const OptionMap& options) {
    std::string text;
    // The layout ForEachOptionPair reads back. A '\n' inside a key or value would become an extra
    // line and shift the pairs after it, so the texts must hold none.
    for (const auto& [key, value] : options) text += key + "\r\n" + value + "\r\n";
    return text;
}

bool HoldsLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

OptionFileRead ReadOptionFile(const std::string& path, OptionMap* options) {
    // Cleared first, so the map is empty after any result other than kRead.
    options->clear();
    const sys::ReadResult file = sys::ReadFileSafely(path, {.maxBytes = kMaxOptionFileBytes});
    if (!file) {
        // A missing file counts the same as an empty one and leaves no trace line. Other errors
        // are traced and get a result of their own, so the caller can tell them apart.
        if (file.error == ENOENT) return OptionFileRead::kMissingOrEmpty;
        sys::DebugTrace("%s not read: %s\n", path.c_str(), file.Describe().c_str());
        return OptionFileRead::kUnreadable;
    }
    if (file.bytes.empty()) return OptionFileRead::kMissingOrEmpty;
    std::vector<std::string> notApplied;
    *options = ParseCheckedOptionText(file.bytes, &notApplied);
    for (const std::string& why : notApplied) sys::DebugTrace("%s %s\n", path.c_str(), why.c_str());
    return OptionFileRead::kRead;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string* error) {
    const sys::WriteResult result = sys::WriteFileSafely(path, bytes);
    if (error != nullptr) *error = result.Describe();
    return result.Ok();
}

// Bad text gives numbers instead of a failure: with ':', "7:05" gives {7, 5}, "45" gives {0, 45}
// and "x:10" gives {0, 10}.
IntPair SplitIntPair(const std::string& text, char separator) {
    const auto at = text.find(separator);
    if (at == std::string::npos) return {0, LeadingInt(text)};
    return {LeadingInt(text.substr(0, at)), LeadingInt(text.substr(at + 1))};
}

int FftOptionAction(const std::string& value) {
    if (value == "512") return 1;
    if (value == "1024") return 2;
    if (value == "2048") return 3;
    if (value == "4096") return 4;
    return 0;
}

int FpsOptionRow(const std::string& value) {
    const int v = WholeNumber(value).value_or(0);
    // Goes up to the next rate of FpsOfRow: 30 gives row 1, 31 gives row 2, and 61 or more gives
    // row 3. Text that is no whole number counts as 0 and gives row 0.
    return v > 60 ? 3 : v > 30 ? 2 : v > 15 ? 1 : 0;
}

int FpsOfRow(int row) {
    static constexpr int kRates[] = {15, 30, 60, 120};
    // The clamp keeps the index inside the table: row -1 reads 15 and row 9 reads 120.
    return kRates[std::clamp(row, 0, 3)];
}

float TransitionOptionSeconds(const std::string& value) {
    // Held in double, so a time beyond any float still ends at the top.
    const double t = ParseSeconds(value).value_or(0.0);
    return static_cast<float>(std::clamp(t, 0.0, double{OptionRanges::kMaxTransitionSeconds}));
}

int ChooseResolutionRow(const std::vector<Resolution>& items, const std::string& value) {
    const IntPair wanted = ParsePair(value, '*').value_or(IntPair{});
    const long long area = static_cast<long long>(wanted.first) * wanted.second;
    long long best = 10'000'000;
    int row = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const Resolution& r = items[i];
        if (r.width == wanted.first && r.height == wanted.second) return static_cast<int>(i);
        // Without an exact match the pixel count decides. For "1280*720" (921600 pixels), 1024 by
        // 768 is 135168 away and 1920 by 1080 is 1152000 away, so the first of these is nearer.
        const long long distance = std::llabs(static_cast<long long>(r.width) * r.height - area);
        // Strictly less, so of two rows equally far away the earlier one stays. An empty list also
        // gives row 0, so the caller must check before using it as an index.
        if (distance < best) {
            best = distance;
            row = static_cast<int>(i);
        }
    }
    return row;
}

PresetOptionPlan PlanPresetOption(const std::string& value, int listCount) {
    constexpr int kBuiltInPresets = 20;
    PresetOptionPlan plan;
    if (value == "ONLYADDED") {
        // With no more than the built-in presets there is nothing added to select, and the plan
        // goes back as constructed.
        if (listCount <= kBuiltInPresets) return plan;
        plan.clearSelection = true;
        for (int i = kBuiltInPresets; i < listCount; ++i) plan.select.push_back(i);
        plan.applyPosition = kBuiltInPresets;
        return plan;
    }
    const auto open = value.find('(');
    if (open == std::string::npos) return plan;
    // Set before the numbers are read, so a list with no usable number, such as "()", still clears
    // the selection.
    plan.clearSelection = true;
    std::string numbers = value.substr(open + 1);
    if (const auto close = numbers.find(')'); close != std::string::npos) numbers.erase(close);
    std::istringstream in(numbers);
    for (std::string n; std::getline(in, n, ',');) {
        // Numbers count from 1, positions from 0. "(3,x,99)" with 40 presets selects position 2
        // alone: x reads as 0 and becomes -1, 99 becomes 98, and both fail the range test.
        const int item = LeadingInt(n) - 1;
        if (item >= 0 && item < listCount) plan.select.push_back(item);
    }
    return plan;
}

AutoPresetPlan PlanAutoPreset(const OptionMap& options) {
    AutoPresetPlan plan;
    // One of the three keys being there is enough to set apply, even when its value is OFF or
    // unreadable and adds nothing to the mode.
    bool present = false;
    if (const auto it = options.find("AUTOPLAY"); it != options.end()) {
        present = true;
        if (it->second == "SEQUENCE") plan.mode = kAutoBase | kAutoSequence;
        if (it->second == "RANDOM") plan.mode = kAutoBase | kAutoRandom;
        if (it->second == "BYSONG") plan.mode = kAutoBase | kAutoBySong;
    }
    if (const auto it = options.find("BYTIME"); it != options.end()) {
        present = true;
        const std::optional<ByTime> t = ParseByTime(it->second);
        if (it->second != "OFF" && t) {
            // Added with |= to what AUTOPLAY chose, so AUTOPLAY has to be handled first: its plain
            // assignment would wipe this bit.
            plan.mode |= kAutoByTime;
            plan.setByTime = true;
            plan.byTimeSeconds = t->SliderSeconds();
        }
    }
    if (const auto it = options.find("BYVOLUME"); it != options.end()) {
        present = true;
        const std::optional<int> level = ByVolumeOptionLevel(it->second);
        if (it->second != "OFF" && level) {
            plan.mode |= kAutoByVolume;
            plan.setByVolume = true;
            plan.byVolumeLevel = *level;
        }
    }
    plan.apply = present;
    return plan;
}

// A missing MODE and an unknown text both end in the preview, and PREVIEW itself gets there by
// matching none of the tests.
StartDisplayMode PlanDisplayMode(const OptionMap& options) {
    const auto it = options.find("MODE");
    if (it == options.end()) return StartDisplayMode::kPreview;
    if (it->second == "FULL") return StartDisplayMode::kFullScreen;
    if (it->second == "VOUT") return StartDisplayMode::kVideoOut;
    if (it->second == "BOTH") return StartDisplayMode::kBoth;
    return StartDisplayMode::kPreview;
}

}  // namespace vtn::app
