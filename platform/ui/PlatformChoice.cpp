#include "platform/ui/PlatformChoice.h"

namespace vtn::ui {

namespace {
bool Named(const char* value) {
    return value != nullptr && *value != '\0';
}
}  // namespace

std::string ChoosePlatform(const char* display, const char* waylandDisplay, const char* platform) {
    if (Named(platform)) return {};
    if (Named(display)) return "xcb";
    if (Named(waylandDisplay)) return "wayland";
    return {};
}

}  // namespace vtn::ui
