#include "app/StartOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vtn::app {

namespace {
std::string CutAtLastCr(std::string line) {
    const auto cr = line.rfind('\r');
    if (cr != std::string::npos) line.erase(cr);
    return line;
}

std::string Reason(const std::string& what) {
    return std::string(what) + ": " + std::strerror(errno);
}
}  // namespace

OptionMap ParseOptionText(const std::string& text) {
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
    OptionMap options;
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        options[CutAtLastCr(lines[i])] = CutAtLastCr(lines[i + 1]);
    return options;
}

std::string FormatOptionText(const OptionMap& options) {
    std::string text;
    for (const auto& [key, value] : options) text += key + "\r\n" + value + "\r\n";
    return text;
}

bool HoldsLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

bool ReadOptionFile(const std::string& path, OptionMap* options) {
    options->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (bytes.str().empty()) return false;
    *options = ParseOptionText(bytes.str());
    return true;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string* error) {
    std::string why;
    const std::string temp = path + ".tmp-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        why = Reason("cannot create a temporary file beside " + path);
    } else {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done != bytes.size())
            why = Reason("write");
        else if (fsync(fd) != 0)
            why = Reason("fsync");
        // The file keeps the permissions it had (readable by others as a plain create gives).
        struct stat old {};
        fchmod(fd, stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
        if (close(fd) != 0 && why.empty()) why = Reason("close");
        if (why.empty() && rename(name.data(), path.c_str()) != 0) why = Reason("rename");
        if (!why.empty()) unlink(name.data());
    }
    if (error != nullptr) *error = why;
    return why.empty();
}

int LeadingInt(const std::string& text) {
    return std::atoi(text.c_str());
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
    return std::clamp(t, 0.0f, 9.9f);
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
        if (it->second != "OFF") {
            plan.mode |= 16;
            const IntPair t = SplitIntPair(it->second, ':');
            plan.setByTime = true;
            plan.byTimeSeconds = t.first * 60 + t.second;
        }
    }
    if (const auto it = options.find("BYVOLUME"); it != options.end()) {
        present = true;
        if (it->second != "OFF") {
            plan.mode |= 32;
            plan.setByVolume = true;
            plan.byVolumeLevel = LeadingInt(it->second);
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
