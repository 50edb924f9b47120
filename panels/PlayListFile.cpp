#include "panels/PlayListFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "panels/SongFiles.h"
#include "platform/sys/SafeFile.h"

namespace vtn::panels {

namespace {
constexpr const char* kHeader = "#EXTM3U";
constexpr const char* kInfoTag = "#EXTINF";
constexpr const char* kLineEnd = "\r\n";
// Lists saved by many Windows and web tools start with it; it is read as no mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Longest line the list reader takes; longer ones are skipped.
constexpr std::size_t kMaxLine = 1021;

// Leading blanks skipped, reading stops at the first non-digit.
int LeadingNumber(const std::string& text, std::size_t from, std::size_t to) {
    std::size_t i = from;
    while (i < to && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < to && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < to && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < 100000000) value = value * 10 + (text[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

std::string FormatDuration(int seconds, bool padded) {
    if (seconds < 0) seconds = 0;
    const int h = seconds / 3600 % 60;
    const int m = seconds / 60 % 60;
    const int s = seconds % 60;
    char text[32];
    if (h != 0)
        std::snprintf(text, sizeof text, padded ? "%2d:%02d:%02d" : "%d:%02d:%02d", h, m, s);
    else
        std::snprintf(text, sizeof text, padded ? "%2d:%02d" : "%d:%02d", m, s);
    return text;
}

std::string ListFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

struct Line {
    std::string text;  // up to its CR
    bool tooLong{};
};

// "#EXTINF:" seconds "," title: where its colon and first comma are.
bool IsInfoLine(const Line& line, std::size_t* colon = nullptr, std::size_t* comma = nullptr) {
    if (line.tooLong) return false;
    const std::size_t c = line.text.find(',');
    if (c == std::string::npos) return false;
    const std::size_t k = line.text.substr(0, c).find(':');
    if (k == std::string::npos || line.text.substr(0, k) != kInfoTag) return false;
    if (colon != nullptr) *colon = k;
    if (comma != nullptr) *comma = c;
    return true;
}

constexpr const char* kBlanks = " \t";

// A line that names a song: not blank, not a "#" line, no control characters (a file that is
// not text has them).
bool IsPathLine(const Line& line) {
    if (line.tooLong || line.text.find_first_not_of(kBlanks) == std::string::npos ||
        line.text[0] == '#')
        return false;
    for (const char c : line.text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

// The song a path line names, beside the list when relative. Blanks around it are mostly left
// by an editor: the name as written wins when it is there, else it is taken without them (a look
// at the disk for such lines only).
std::string ListedPath(const std::string& folder, const std::string& text) {
    const auto beside = [&](const std::string& p) { return p[0] == '/' ? p : folder + "/" + p; };
    const std::size_t first = text.find_first_not_of(kBlanks);
    const std::size_t last = text.find_last_not_of(kBlanks);
    if (first == 0 && last + 1 == text.size()) return beside(text);
    struct stat st {};
    if (const std::string written = beside(text); ::stat(written.c_str(), &st) == 0) return written;
    return beside(text.substr(first, last - first + 1));
}

std::vector<Line> SplitLines(std::string_view data, std::atomic<std::uint64_t>* progress) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        if (progress != nullptr) progress->fetch_add(1, std::memory_order_relaxed);
        std::size_t end = data.find('\n', start);
        if (end == std::string_view::npos) end = data.size();
        std::string line(data.substr(start, end - start));
        const std::size_t cr = line.find('\r');
        if (cr != std::string::npos) line.resize(cr);
        const bool tooLong = end - start > kMaxLine + 1;
        lines.push_back({tooLong ? std::string() : std::move(line), tooLong});
        start = end + 1;
    }
    return lines;
}
}  // namespace

int DurationTextSeconds(const std::string& text) {
    const std::size_t last = text.rfind(':');
    if (last == std::string::npos) return LeadingNumber(text, 0, text.size());
    const int s = LeadingNumber(text, last + 1, text.size());
    const std::size_t second = last == 0 ? std::string::npos : text.rfind(':', last - 1);
    const std::size_t mFrom = second == std::string::npos ? 0 : second + 1;
    const int m = LeadingNumber(text, mFrom, last);
    int h = 0;
    if (second != std::string::npos) {
        const std::size_t third = second == 0 ? std::string::npos : text.rfind(':', second - 1);
        h = LeadingNumber(text, third == std::string::npos ? 0 : third + 1, second);
    }
    return (h * 60 + m) * 60 + s;
}

std::string MidiDurationText(int seconds) {
    return FormatDuration(seconds, false);
}

std::string ModuleDurationText(int seconds) {
    return FormatDuration(seconds, true);
}

std::string PlayListText(const std::vector<PlayListEntry>& entries) {
    std::string text = std::string(kHeader) + kLineEnd;
    for (const PlayListEntry& e : entries) {
        if (!e.songKey.empty()) continue;
        // A song not measured yet has no seconds to write: its path alone has it measured when
        // the list is read again.
        if (!e.duration.empty())
            text += std::string(kInfoTag) + ":" + std::to_string(DurationTextSeconds(e.duration)) +
                    "," + e.title + kLineEnd;
        text += e.path + kLineEnd;
    }
    return text;
}

bool WritePlayListFile(const std::string& path, const std::vector<PlayListEntry>& entries,
                       std::string* error) {
    const sys::WriteResult result = sys::WriteFileSafely(path, PlayListText(entries));
    if (!result && error != nullptr) *error = path + ": " + result.Describe();
    return result.Ok();
}

PlayListRead ReadPlayListFile(const std::string& path, std::vector<PlayListEntry>& entries,
                              std::string* why, std::atomic<std::uint64_t>* progress) {
    const sys::ReadResult file =
        sys::ReadFileSafely(path, {.maxBytes = kPlayListMaxBytes, .progress = progress});
    if (!file) {
        if (why != nullptr)
            *why = file.failedStep == "too large"
                       ? "too large (more than " + std::to_string(kPlayListMaxBytes >> 20) + " MB)"
                       : file.Describe();
        return PlayListRead::Unreadable;
    }
    const std::size_t marked = file.bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const std::vector<Line> lines =
        SplitLines(std::string_view(file.bytes).substr(marked), progress);
    const bool header = !lines.empty() && !lines[0].tooLong && lines[0].text == kHeader;
    const std::string folder = ListFolderOf(path);
    bool named = false;
    // A damaged line costs its own part only: an info line that is not followed by its path is
    // passed over, and a path whose info line was damaged is still a song.
    for (std::size_t i = header ? 1 : 0; i < lines.size(); ++i) {
        if (progress != nullptr) progress->fetch_add(1, std::memory_order_relaxed);
        if (!IsPathLine(lines[i])) continue;
        PlayListEntry entry;
        std::size_t colon = 0, comma = 0;
        if (i > 0 && IsInfoLine(lines[i - 1], &colon, &comma)) {
            const std::string& info = lines[i - 1].text;
            entry.title = info.substr(comma + 1);
            entry.duration = MidiDurationText(LeadingNumber(info, colon + 1, comma));
        }
        // Taken without a look at the disk, which can be slow (but for a path with blanks around
        // it): a song that is not there is found out when it is measured or played.
        entry.path = ListedPath(folder, lines[i].text);
        if (entry.duration.empty()) entry.title = SongTitle(entry.path);
        entries.push_back(std::move(entry));
        named = true;
    }
    return header || named ? PlayListRead::Read : PlayListRead::NotAList;
}

}  // namespace vtn::panels
