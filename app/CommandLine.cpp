#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>

namespace vtn::app {

namespace {
const char* const kExtensions[] = {".PS2", ".PSL", ".MP3", ".MP2", ".MP1",
                                   ".M3U", ".WAV", ".MID", ".CDA", ".PS"};

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}
}  // namespace

int FindQuotedPathEnd(const std::string& text) {
    const std::string upper = Upper(text);
    size_t best = std::string::npos;
    int bestEnd = -1;
    for (const char* extension : kExtensions) {
        const std::string needle = std::string(extension) + '"';
        const size_t at = upper.find(needle);
        if (at != std::string::npos && at < best) {
            best = at;
            bestEnd = static_cast<int>(at + needle.size() - 2);
        }
    }
    return bestEnd;
}

std::vector<std::string> SplitCommandLine(const std::string& text) {
    std::vector<std::string> paths;
    std::string rest = text;
    for (;;) {
        const size_t quote = rest.find('"');
        const int end = FindQuotedPathEnd(rest);
        if (end < 0 || quote == std::string::npos) break;
        const size_t n = static_cast<size_t>(end);
        // An extension before the opening quote belongs to no quoted path.
        if (n > quote) paths.push_back(rest.substr(quote + 1, n - quote));
        // Past the closing quote and the blank: the next path's opening quote.
        if (rest.size() <= n + 3) break;
        rest.erase(0, n + 3);
    }
    return paths;
}

std::string UpperExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return {};
    return Upper(path.substr(dot + 1));
}

bool IsPresetListPath(const std::string& path) {
    const std::string e = UpperExtension(path);
    return e == "PS" || e == "PS2" || e == "PSL";
}

bool IsPresetFilePath(const std::string& path) {
    const std::string e = UpperExtension(path);
    return e == "PS" || e == "PS2";
}

}  // namespace vtn::app
