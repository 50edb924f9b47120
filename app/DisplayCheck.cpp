/*
 * Works out why the program cannot open its windows and words it for the user; an empty result
 * means the check found no obstacle. DisplayProblem reads the environment and first lets
 * NoDisplayMessage look at the variables alone. Only when that finds nothing wrong does
 * UnreachableDisplayMessage probe the displays one by one.
 */
#include "app/DisplayCheck.h"

#include <cstdlib>

namespace vtn::app {

namespace {
// A variable set to the empty string counts as not set.
bool Named(const char* value) {
    return value != nullptr && *value != '\0';
}
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}
std::string HowToStart(const std::string& program) {
    return "Start it from a desktop session, or on a virtual display:\n"
           "    xvfb-run -a -s \"-screen 0 1280x1024x24\" " +
           program + "\n";
}
std::string Variable(const ui::DisplayTarget& target) {
    // For an X11 target named :0 this gives DISPLAY=:0.
    if (target.kind == ui::DisplayTarget::Kind::kX11)
        return target.name.empty() ? "DISPLAY" : "DISPLAY=" + target.name;
    return target.named ? "WAYLAND_DISPLAY=" + target.name
                        : "WAYLAND_DISPLAY (not set, so " + target.name + ")";
}
}  // namespace

std::string NoDisplayMessage(const char* display, const char* waylandDisplay, const char* platform,
                             const std::string& program) {
    if (Named(display) || Named(waylandDisplay)) return {};
    // A platform without windows on a screen (offscreen, for instance) needs no display.
    if (Named(platform) && !StartsWith(platform, "xcb") && !StartsWith(platform, "wayland"))
        return {};
    return "vtn_voice needs a graphical display to show its windows, and there is none here\n"
           "(neither DISPLAY nor WAYLAND_DISPLAY is set).\n" +
           HowToStart(program);
}

std::string UnreachableDisplayMessage(const char* display, const char* waylandDisplay,
                                      const char* platform, const std::string& program,
                                      const DisplayProbe& probe) {
    const auto targets = ui::DisplaysToTry(display, waylandDisplay, platform);
    std::string why;
    for (const ui::DisplayTarget& target : targets) {
        const std::string reason = probe(target);
        // One display that answers is enough: the reasons gathered so far are dropped and the rest
        // are not probed.
        if (reason.empty()) return {};
        why += "    " + Variable(target) + ": " + reason + "\n";
    }
    // With nothing to try, no probe has failed and there is nothing to report.
    if (targets.empty()) return {};
    return std::string("vtn_voice cannot show its windows: ") +
           (targets.size() == 1 ? "the graphical display it was given cannot be reached.\n"
                                : "none of the graphical displays it was given can be reached.\n") +
           why + HowToStart(program);
}

std::string DisplayProblem(const std::string& program) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string none = NoDisplayMessage(display, wayland, platform, program);
    if (!none.empty()) return none;
    return UnreachableDisplayMessage(
        display, wayland, platform, program, [](const ui::DisplayTarget& target) {
            return ui::WhyUnreachable(target, std::getenv("XDG_RUNTIME_DIR"),
                                      std::getenv("WAYLAND_SOCKET"));
        });
}

}  // namespace vtn::app
