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

// A whole decimal integer (sign allowed, blanks around it), or nothing.
std::optional<long long> WholeInt(const std::string& text) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    if (*s == '\0') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s || errno == ERANGE) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return std::nullopt;
    return v;
}

// A whole number that fits an int, as the dialog writes one.
std::optional<int> WholeIntValue(const std::string& text) {
    const std::optional<long long> v = WholeInt(text);
    if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
    return static_cast<int>(*v);
}

std::string RefuseInt(const std::string& value) {
    return WholeIntValue(value) ? std::string() : "not a whole number";
}

std::string RefuseInt(const std::string& value, NumberRange range) {
    const std::optional<int> v = WholeIntValue(value);
    if (!v) return "not a whole number";
    if (*v < range.low || *v > range.high)
        return "out of the range " + std::to_string(range.low) + " to " +
               std::to_string(range.high);
    return {};
}

std::string RefuseChoice(const std::string& value, std::initializer_list<const char*> choices) {
    for (const char* c : choices)
        if (value == c) return {};
    std::string list;
    for (const char* c : choices) list += (list.empty() ? "" : ", ") + std::string(c);
    return "not one of " + list;
}

// Two whole numbers around `separator`, each in its range when one is given.
std::string RefusePair(const std::string& value, char separator,
                       std::optional<NumberRange> firstRange = {},
                       std::optional<NumberRange> secondRange = {}) {
    const auto at = value.find(separator);
    if (at == std::string::npos) return std::string("no \"") + separator + "\"";
    const std::string first = value.substr(0, at), second = value.substr(at + 1);
    const std::string firstWhy = firstRange ? RefuseInt(first, *firstRange) : RefuseInt(first);
    if (!firstWhy.empty()) return "first part " + firstWhy;
    const std::string secondWhy = secondRange ? RefuseInt(second, *secondRange) : RefuseInt(second);
    return secondWhy.empty() ? std::string() : "second part " + secondWhy;
}
}  // namespace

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
        const std::string why = RefuseOptionValue(key, value);
        if (!why.empty() && notApplied != nullptr)
            notApplied->push_back("line " + std::to_string(line) + ": " + key + " \"" + value +
                                  "\" kept but not applied (" + why + ")");
        options[std::move(key)] = std::move(value);
    });
    return options;
}

std::string RefuseOptionValue(const std::string& key, const std::string& value) {
    if (key == "AUTOPLAY") return RefuseChoice(value, {"SEQUENCE", "RANDOM", "BYSONG"});
    if (key == "BGINCLUDE" || key == "SHAPEINCLUDE") return RefuseChoice(value, {"TRUE", "FALSE"});
    if (key == "BGTYPE") return RefuseChoice(value, {"SAME", "ENLARGED", "MULTY"});
    if (key == "BYTIME")
        return value == "OFF" || ParseByTime(value) ? std::string() : "not minutes:seconds";
    if (key == "BYVOLUME") return value == "OFF" ? std::string() : RefuseInt(value);
    if (key == "FFT") return RefuseChoice(value, {"512", "1024", "2048", "4096"});
    if (key == "FPS" || key == "MIDIINPORT" || key == "VOLUME") return RefuseInt(value);
    if (key == "MODE") return RefuseChoice(value, {"PREVIEW", "VOUT", "BOTH", "FULL"});
    if (key == "PLAYMODE") return RefuseChoice(value, {"FILE", "LINE", "MIC", "MIDI"});
    if (key == "PLAYLIST" || key == "PRESET" || key == "PRESETLIST" || key == "INFOPAGE" ||
        key == "WEBSITE")
        return {};
    // A quit time that is no clock time powers nothing off.
    if (key == "QUITTIME")
        return RefusePair(value, ':', OptionRanges::kQuitHour, OptionRanges::kQuitMinute);
    if (key == "REPEAT") return RefuseChoice(value, {"OFF", "ALL", "1"});
    if (key == "RES") return RefusePair(value, '*');
    if (key == "TRANSITION") {
        const char* s = value.c_str();
        char* end = nullptr;
        const double t = std::strtod(s, &end);
        while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
        if (end == s || *end != '\0' || !std::isfinite(t)) return "not a number of seconds";
        return {};  // any finite time is cut to 0 to 9.9 when it is applied
    }
    return "not an option of this program";
}

std::optional<ByTime> ParseByTime(const std::string& value) {
    const auto colon = value.find(':');
    const std::optional<int> minutes =
        colon == std::string::npos ? std::optional<int>(0) : WholeIntValue(value.substr(0, colon));
    const std::optional<int> seconds =
        WholeIntValue(colon == std::string::npos ? value : value.substr(colon + 1));
    if (!minutes || !seconds) return std::nullopt;
    return ByTime{*minutes, *seconds};
}

int ByTime::SliderSeconds() const {
    return static_cast<int>(std::clamp<long long>(TotalSeconds(), OptionRanges::kByTimeSeconds.low,
                                                  OptionRanges::kByTimeSeconds.high));
}

std::optional<int> ByVolumeOptionLevel(const std::string& value) {
    const std::optional<int> v = WholeIntValue(value);
    if (!v) return std::nullopt;
    return std::clamp(*v, OptionRanges::kByVolume.low, OptionRanges::kByVolume.high);
}

std::string FormatOptionText(const OptionMap& options) {
    std::string text;
    for (const auto& [key, value] : options) text += key + "\r\n" + value + "\r\n";
    return text;
}

bool HoldsLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

OptionFileRead ReadOptionFile(const std::string& path, OptionMap* options) {
    options->clear();
    const sys::ReadResult file = sys::ReadFileSafely(path, {.maxBytes = kMaxOptionFileBytes});
    if (!file) {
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

int LeadingInt(const std::string& text) {
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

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
    const int v = LeadingInt(value);
    return v > 60 ? 3 : v > 30 ? 2 : v > 15 ? 1 : 0;
}

int FpsOfRow(int row) {
    static constexpr int kRates[] = {15, 30, 60, 120};
    return kRates[std::clamp(row, 0, 3)];
}

float TransitionOptionSeconds(const std::string& value) {
    const float t = std::strtof(value.c_str(), nullptr);
    // NaN would pass the clamp and reach every whole-number use of the time.
    return std::isfinite(t) ? std::clamp(t, 0.0f, 9.9f) : 0.0f;
}

int ChooseResolutionRow(const std::vector<Resolution>& items, const std::string& value) {
    const IntPair wanted = SplitIntPair(value, '*');
    const long long area = static_cast<long long>(wanted.first) * wanted.second;
    long long best = 10'000'000;
    int row = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const Resolution& r = items[i];
        if (r.width == wanted.first && r.height == wanted.second) return static_cast<int>(i);
        const long long distance = std::llabs(static_cast<long long>(r.width) * r.height - area);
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
        if (listCount <= kBuiltInPresets) return plan;
        plan.clearSelection = true;
        for (int i = kBuiltInPresets; i < listCount; ++i) plan.select.push_back(i);
        plan.applyPosition = kBuiltInPresets;
        return plan;
    }
    const auto open = value.find('(');
    if (open == std::string::npos) return plan;
    plan.clearSelection = true;
    std::string numbers = value.substr(open + 1);
    if (const auto close = numbers.find(')'); close != std::string::npos) numbers.erase(close);
    std::istringstream in(numbers);
    for (std::string n; std::getline(in, n, ',');) {
        const int item = LeadingInt(n) - 1;
        if (item >= 0 && item < listCount) plan.select.push_back(item);
    }
    return plan;
}

AutoPresetPlan PlanAutoPreset(const OptionMap& options) {
    AutoPresetPlan plan;
    bool present = false;
    if (const auto it = options.find("AUTOPLAY"); it != options.end()) {
        present = true;
        if (it->second == "SEQUENCE") plan.mode = 3;
        if (it->second == "RANDOM") plan.mode = 5;
        if (it->second == "BYSONG") plan.mode = 9;
    }
    if (const auto it = options.find("BYTIME"); it != options.end()) {
        present = true;
        const std::optional<ByTime> t = ParseByTime(it->second);
        if (it->second != "OFF" && t) {
            plan.mode |= 16;
            plan.setByTime = true;
            plan.byTimeSeconds = t->SliderSeconds();
        }
    }
    if (const auto it = options.find("BYVOLUME"); it != options.end()) {
        present = true;
        const std::optional<int> level = ByVolumeOptionLevel(it->second);
        if (it->second != "OFF" && level) {
            plan.mode |= 32;
            plan.setByVolume = true;
            plan.byVolumeLevel = *level;
        }
    }
    plan.apply = present;
    return plan;
}

StartDisplayMode PlanDisplayMode(const OptionMap& options) {
    const auto it = options.find("MODE");
    if (it == options.end()) return StartDisplayMode::kPreview;
    if (it->second == "FULL") return StartDisplayMode::kFullScreen;
    if (it->second == "VOUT") return StartDisplayMode::kVideoOut;
    if (it->second == "BOTH") return StartDisplayMode::kBoth;
    return StartDisplayMode::kPreview;
}

}  // namespace vtn::app
