/*
 * Picks a Qt platform from environment values the caller passes in, and probes displays before the
 * toolkit opens them. DisplaysToTry turns the user's platform list, or else ChoosePlatform's pick,
 * into targets, and WhyUnreachable tests one target by really connecting and closing again. The
 * probes return a reason as text, so an empty string is the success value throughout.
 */
#include "platform/ui/PlatformChoice.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace vtn::ui {

namespace {
bool Named(const char* value) {
    return value != nullptr && *value != '\0';
}

// Searching backwards from position 0 can only match at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A platform entry without its arguments ("xcb:option=..."), in lower case as Qt reads it.
std::string PlatformName(const std::string& entry) {
    // Without a colon find gives npos, and substr then keeps the whole entry.
    std::string name = entry.substr(0, entry.find(':'));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string WhyXUnreachable(const std::string& name) {
    if (name.empty()) return "not set";
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.c_str(), &screen);
    // The error is read before the disconnect, which frees the connection object and is due even
    // when connecting failed.
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    switch (error) {
        case 0:
            return {};
        case XCB_CONN_CLOSED_PARSE_ERR:
            return "this is no display name";
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "the X server there has no such screen";
        default:
            return "no X server answers there, or it refuses this session";
    }
}

std::string WhyWaylandUnreachable(const std::string& name, const char* runtimeDir) {
    std::string path = name;
    // A name that is a path stands alone; otherwise "wayland-0" in "/run/user/1000" becomes
    // "/run/user/1000/wayland-0".
    if (!StartsWith(name, "/")) {
        if (!Named(runtimeDir)) return "XDG_RUNTIME_DIR is not set, so its socket cannot be found";
        path = std::string(runtimeDir) + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal length is refused too, because the copy below includes the terminating zero.
    if (path.size() >= sizeof address.sun_path) return "the path of its socket is too long";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Not blocking: a compositor whose queue of connections is full is there all the same.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::string("no socket could be made: ") + std::strerror(errno);
    const bool reached =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    close(fd);
    if (reached || error == EAGAIN || error == EINPROGRESS) return {};
    // Either there is no socket file, or one is left that nobody listens on.
    if (error == ENOENT || error == ECONNREFUSED) return "no Wayland compositor listens at " + path;
    return path + ": " + std::strerror(error);
}
}  // namespace

std::string ChoosePlatform(const char* display, const char* waylandDisplay, const char* platform) {
    if (Named(platform)) return {};
    if (Named(display)) return "xcb";
    if (Named(waylandDisplay)) return "wayland";
    return {};
}

std::vector<DisplayTarget> DisplaysToTry(const char* display, const char* waylandDisplay,
                                         const char* platform) {
    const std::string x = Named(display) ? display : "";
    const DisplayTarget wayland =
        Named(waylandDisplay) ? DisplayTarget{DisplayTarget::Kind::kWayland, waylandDisplay}
                              : DisplayTarget{DisplayTarget::Kind::kWayland, "wayland-0", false};
    const std::string chosen = ChoosePlatform(display, waylandDisplay, platform);
    const std::string list = Named(platform) ? platform : chosen;
    std::vector<DisplayTarget> targets;
    // The <= is harmless: at moves past the end after the last entry. "wayland;xcb" has 11
    // characters, so at goes 0, 8, 12 and the loop stops. An empty list makes one pass, whose
    // empty name is skipped, and gives no targets.
    for (size_t at = 0; at <= list.size();) {
        const size_t end = std::min(list.find(';', at), list.size());
        const std::string name = PlatformName(list.substr(at, end - at));
        at = end + 1;
        if (name.empty()) continue;
        // Only the prefix counts, so variants such as "wayland-egl" fall under their display
        // system.
        if (StartsWith(name, "xcb"))
            targets.push_back({DisplayTarget::Kind::kX11, x});
        else if (StartsWith(name, "wayland"))
            targets.push_back(wayland);
        else
            return {};  // a platform that needs no display (offscreen, minimal, vnc ...)
    }
    return targets;
}

std::string WhyUnreachable(const DisplayTarget& target, const char* runtimeDir,
                           const char* waylandSocket) {
    if (target.kind == DisplayTarget::Kind::kX11) return WhyXUnreachable(target.name);
    // With a connection handed down there is no socket path to probe, so neither the name nor
    // runtimeDir is looked at.
    if (Named(waylandSocket)) return {};
    return WhyWaylandUnreachable(target.name, runtimeDir);
}

}  // namespace vtn::ui
