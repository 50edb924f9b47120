#pragma once
// Paths out of a command-line text: each path stands in double quotes, followed by one blank
// before the next, and the extension of a known file type just before its closing quote marks
// where the path ends (a path may itself hold quotes and blanks).
#include <string>
#include <vector>

namespace vtn::app {

// The position of the last character of the extension that ends the first quoted path: the
// earliest place where a known extension (compared ignoring case) is followed by a quote;
// -1 when there is none.
int FindQuotedPathEnd(const std::string& text);
// Every quoted path of the text, cut from the text as given (never case-converted).
std::vector<std::string> SplitCommandLine(const std::string& text);
// The text after the path's last ".", in upper case ("" without one).
std::string UpperExtension(const std::string& path);
// Paths the preset list takes: preset files (.PS, .PS2) and preset lists (.PSL).
bool IsPresetListPath(const std::string& path);
// Preset files only.
bool IsPresetFilePath(const std::string& path);

}  // namespace vtn::app
