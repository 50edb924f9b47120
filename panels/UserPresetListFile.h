#pragma once
// userpresetlist.dat: the names of the preset list, one a line after the line
// "#UserPresetList#", CR LF endings. Read at start, written at close.
#include <optional>
#include <string>
#include <vector>

namespace vtn::panels {

constexpr const char* kUserPresetListHeader = "#UserPresetList#";
constexpr const char* kUserPresetListFile = "userpresetlist.dat";
constexpr std::size_t kUserPresetLineLimit = 1021;
// Far above any real list; a larger file is refused unread, so it cannot hold the start.
constexpr std::size_t kUserPresetListMaxBytes = std::size_t{16} << 20;

// The names after the header, each with rootPrefix in front; nothing when the file cannot be
// read, is empty or starts with another line, with the reason in `why` (empty for an empty
// file). Reading stops before an over-long line.
std::optional<std::vector<std::string>> ReadUserPresetList(const std::string& path,
                                                           const std::string& rootPrefix,
                                                           std::string* why = nullptr);
// The file's text for these names.
std::string UserPresetListText(const std::vector<std::string>& names);

}  // namespace vtn::panels
