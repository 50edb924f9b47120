#pragma once
// Which of Qt's window-system platforms the program asks for before the toolkit starts, and
// whether the display it would open answers.
#include <string>
#include <vector>

namespace vtn::ui {

// The platform to ask Qt for, given DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM (null or empty
// when unset): "xcb" wherever an X server is named and the user chose nothing, XWayland included,
// since shaped and placed windows need X11; "wayland" where only a Wayland display is there;
// empty to leave the user's choice, or the lack of any display, as it is.
std::string ChoosePlatform(const char* display, const char* waylandDisplay, const char* platform);

// A display the toolkit connects to.
struct DisplayTarget {
    enum class Kind { kX11, kWayland };
    Kind kind{};
    // DISPLAY or WAYLAND_DISPLAY; empty where an X display is asked for and DISPLAY is not set.
    // A Wayland display nobody names is Qt's default, "wayland-0", with `named` false.
    std::string name;
    bool named{true};
};

// The displays Qt tries, in its order, on the platform ChoosePlatform picks or the user's
// QT_QPA_PLATFORM names (a list such as "wayland;xcb" is tried in turn). Empty where one of them
// needs no display (offscreen, for instance) or where nothing names a platform.
std::vector<DisplayTarget> DisplaysToTry(const char* display, const char* waylandDisplay,
                                         const char* platform);

// Why a display cannot be reached, in a few words; empty when it answers. An X server is
// connected to, as the toolkit will (its address and the session's authorisation included); a
// Wayland compositor's socket is connected to, in `runtimeDir` (XDG_RUNTIME_DIR) unless its
// name is a path. A Wayland connection handed down in WAYLAND_SOCKET (`waylandSocket`) is taken
// as it is.
std::string WhyUnreachable(const DisplayTarget& target, const char* runtimeDir,
                           const char* waylandSocket);

}  // namespace vtn::ui
