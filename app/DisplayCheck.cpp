#include "app/DisplayCheck.h"

namespace vtn::app {

namespace {
bool Named(const char* value) {
    return value != nullptr && *value != '\0';
}
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}
}  // namespace

std::string NoDisplayMessage(const char* display, const char* waylandDisplay, const char* platform,
                             const std::string& program) {
    if (Named(display) || Named(waylandDisplay)) return {};
    // A platform without windows on a screen (offscreen, for instance) needs no display.
    if (Named(platform) && !StartsWith(platform, "xcb") && !StartsWith(platform, "wayland"))
        return {};
    return "vtn_voice needs a graphical display to show its windows, and there is none here\n"
           "(neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
           "Start it from a desktop session, or on a virtual display:\n"
           "    xvfb-run -a -s \"-screen 0 1280x1024x24\" " +
           program + "\n";
}

}  // namespace vtn::app
