#include <gtest/gtest.h>

#include "app/DisplayCheck.h"

namespace {

TEST(DisplayCheck, AsksForADisplayOnlyWhereTheWindowsNeedOneAndThereIsNone) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* platform;
        bool told;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true},    // a server reached over ssh
        {"", "", "", true},                   // set but empty names nothing
        {nullptr, nullptr, "xcb", true},      // the X platform asked for by name
        {nullptr, nullptr, "wayland", true},  //
        {":0", nullptr, nullptr, false},      // an X desktop
        {nullptr, "wayland-0", nullptr, false},
        {nullptr, nullptr, "offscreen", false},  // tests draw without a screen
    };
    for (const Case& c : cases) {
        const std::string text =
            vtn::app::NoDisplayMessage(c.display, c.wayland, c.platform, "build/bin/vtn_voice");
        EXPECT_EQ(!text.empty(), c.told)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.platform ? c.platform : "-");
        if (c.told) {
            EXPECT_NE(text.find("needs a graphical display"), std::string::npos);
            EXPECT_NE(text.find("xvfb-run -a -s \"-screen 0 1280x1024x24\" build/bin/vtn_voice"),
                      std::string::npos);
        }
    }
}

}  // namespace
