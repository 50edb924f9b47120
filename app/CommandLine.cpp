#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <string>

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

namespace {
// The end (index of the last letter of the extension) of the first quoted path at or after
// `from`: the first quote that closes one of the extensions, or -1. Each extension ends in a
// letter no other one ends in after the same letters, so one quote closes at most one of them.
long long QuotedPathEndFrom(const std::string& text, size_t from) {
    for (size_t quote = text.find('"', from); quote != std::string::npos;
         quote = text.find('"', quote + 1)) {
        for (const char* extension : kExtensions) {
            const size_t length = std::char_traits<char>::length(extension);
            if (quote < from + length) continue;
            const size_t start = quote - length;
            bool same = true;
            for (size_t k = 0; k < length && same; ++k)
                same = std::toupper(static_cast<unsigned char>(text[start + k])) == extension[k];
            if (same) return static_cast<long long>(quote) - 1;
        }
    }
    return -1;
}
}  // namespace

int FindQuotedPathEnd(const std::string& text) {
    return static_cast<int>(QuotedPathEndFrom(text, 0));
}

// One pass over the text: each search starts where the last path ended, so a long hand-over
// costs no more than its length.
std::vector<std::string> SplitCommandLine(const std::string& text) {
    std::vector<std::string> paths;
    size_t from = 0;
    for (;;) {
        const size_t quote = text.find('"', from);
        const long long end = QuotedPathEndFrom(text, from);
        if (end < 0 || quote == std::string::npos) break;
        const size_t n = static_cast<size_t>(end);
        // An extension before the opening quote belongs to no quoted path.
        if (n > quote) paths.push_back(text.substr(quote + 1, n - quote));
        // Past the closing quote and the blank: the next path's opening quote.
        if (text.size() <= n + 3) break;
        from = n + 3;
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
