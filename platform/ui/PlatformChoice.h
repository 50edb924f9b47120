#pragma once
// Which of Qt's window-system platforms the program asks for before the toolkit starts.
#include <string>

namespace vtn::ui {

// The platform to ask Qt for, given DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM (null or empty
// when unset): "xcb" wherever an X server is named and the user chose nothing, XWayland included,
// since shaped and placed windows need X11; "wayland" where only a Wayland display is there;
// empty to leave the user's choice, or the lack of any display, as it is.
std::string ChoosePlatform(const char* display, const char* waylandDisplay, const char* platform);

}  // namespace vtn::ui
