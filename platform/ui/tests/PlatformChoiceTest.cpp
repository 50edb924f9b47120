#include <gtest/gtest.h>

#include "platform/ui/PlatformChoice.h"

namespace {

TEST(PlatformChoice, TakesXWhereAServerIsNamedUnlessTheUserChose) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* platform;
        const char* chosen;
    };
    const Case cases[] = {
        {":0", "wayland-0", nullptr, "xcb"},         // a Wayland session with XWayland
        {":0", nullptr, nullptr, "xcb"},             // an X desktop
        {nullptr, "wayland-0", nullptr, "wayland"},  // Wayland alone
        {nullptr, nullptr, nullptr, ""},             // no display: the start says so
        {":0", "wayland-0", "wayland", ""},          // the user's choice stands
        {":0", nullptr, "offscreen", ""},
        {nullptr, "wayland-0", "xcb", ""},
        {nullptr, nullptr, "offscreen", ""},
        {"", "", "", ""},  // set but empty names nothing
        {":0", "", "", "xcb"},
        {"", "wayland-0", "", "wayland"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vtn::ui::ChoosePlatform(c.display, c.wayland, c.platform), c.chosen)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.platform ? c.platform : "-");
}

}  // namespace
