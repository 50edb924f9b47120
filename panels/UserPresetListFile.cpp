/*
 * Converts the saved preset list between file text and names. Reading loads the file under a size
 * limit, splits it into lines, checks the header and puts the prefix before each remaining line.
 * Writing only builds the text; storing it is left to the caller.
 */
#include "panels/UserPresetListFile.h"

#include "platform/sys/SafeFile.h"

namespace vtn::panels {

std::optional<std::vector<std::string>> ReadUserPresetList(const std::string& path,
                                                           const std::string& rootPrefix,
                                                           std::string* why) {
    const sys::ReadResult file = sys::ReadFileSafely(path, {.maxBytes = kUserPresetListMaxBytes});
    const auto refuse = [&](std::string reason) -> std::optional<std::vector<std::string>> {
        if (why != nullptr) *why = std::move(reason);
        return std::nullopt;
    };
    if (!file)
        return refuse(file.failedStep == "too large"
                          ? "too large (more than " +
                                std::to_string(kUserPresetListMaxBytes >> 20) + " MB)"
                          : file.Describe());
    // An empty file also gives no list, but the empty reason lets a caller tell it from an error.
    if (file.bytes.empty()) return refuse({});
    const std::string& text = file.bytes;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // The limit counts the CR, so 1020 characters of text still fit before CR LF. The lines
        // already read are kept.
        if (line.size() > kUserPresetLineLimit) break;
        if (const auto cr = line.rfind('\r'); cr != std::string::npos) line.resize(cr);
        lines.push_back(std::move(line));
        start = end + 1;
    }
    if (lines.empty() || lines.front() != kUserPresetListHeader)
        return refuse(std::string("its first line is not ") + kUserPresetListHeader);
    std::vector<std::string> names;
    for (std::size_t i = 1; i < lines.size(); ++i) names.push_back(rootPrefix + lines[i]);
    return names;
}

// Names go in as given: one that was read with a prefix must lose it first, or the next read puts
// it on twice.
std::string UserPresetListText(const std::vector<std::string>& names) {
    std::string text = std::string(kUserPresetListHeader) + "\r\n";
    for (const std::string& name : names) text += name + "\r\n";
    return text;
}

}  // namespace vtn::panels
