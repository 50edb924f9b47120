/*
 * Finds the program's folder through /proc and the user's folders through the XDG user-dirs.dirs
 * file. Each of the three user folder calls gives UserDir a key and a fallback name; an entry that
 * yields an absolute path is used, and otherwise the fallback is put under the home folder. The
 * file is read anew on each such call, so an edit to it shows at the next one.
 */
#include "platform/sys/Folders.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/sys/SafeFile.h"

namespace vtn::sys {

std::string ProgramFolder() {
    std::vector<char> buf(4096);
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string path(buf.data(), static_cast<size_t>(n));
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

namespace {

std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

std::string ConfigHome() {
    const char* c = std::getenv("XDG_CONFIG_HOME");
    return c && *c ? c : Home() + "/.config";
}

std::string UserDir(const std::string& key, const std::string& fallbackName) {
    // A few lines in any real one; a huge file is passed over like a missing one.
    const ReadResult file = ReadFileSafely(ConfigHome() + "/user-dirs.dirs", {.maxBytes = 1 << 20});
    if (file) {
        std::string dir = ParseUserDirsEntry(file.bytes, key, Home());
        if (!dir.empty()) return dir;
    }
    return Home() + "/" + fallbackName;
}

}  // namespace

std::string ParseUserDirsEntry(const std::string& text, const std::string& key,
                               const std::string& home) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The key must start the line with = right behind it, so lines commented out do not match;
        // the first match decides.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // With home as /home/u, $HOME/Music becomes /home/u/Music.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // A relative or empty value counts as no entry, which sends UserDir to its fallback.
        if (value.empty() || value.front() != '/') return {};
        return value;
    }
    return {};
}

std::string PicturesFolder() {
    return UserDir("XDG_PICTURES_DIR", "Pictures");
}
std::string DocumentsFolder() {
    return UserDir("XDG_DOCUMENTS_DIR", "Documents");
}
std::string MusicFolder() {
    return UserDir("XDG_MUSIC_DIR", "Music");
}

}  // namespace vtn::sys
