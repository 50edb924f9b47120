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

// Displays that answer, by the name the probe is asked about: ":0" and "wayland-1".
std::string Answers(const vtn::ui::DisplayTarget& target) {
    return target.name == ":0" || target.name == "wayland-1" ? "" : "gone";
}

TEST(DisplayCheck, TellsADisplayThatCannotBeReachedByItsNameAndHowToStart) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* platform;
        const char* told;  // the line naming the display that was tried; null when nothing is told
    };
    const Case cases[] = {
        {":77", nullptr, nullptr, "    DISPLAY=:77: gone\n"},  // a stale DISPLAY
        {":0", nullptr, nullptr, nullptr},
        {nullptr, "wayland-9", nullptr, "    WAYLAND_DISPLAY=wayland-9: gone\n"},
        {nullptr, "wayland-1", nullptr, nullptr},
        // X is taken where both are named: a Wayland session with a stale DISPLAY is told.
        {":77", "wayland-1", nullptr, "    DISPLAY=:77: gone\n"},
        {":0", "wayland-9", nullptr, nullptr},
        // The user's platform decides which display is tried.
        {":77", "wayland-1", "wayland", nullptr},
        {":0", "wayland-9", "wayland", "    WAYLAND_DISPLAY=wayland-9: gone\n"},
        {":77", nullptr, "wayland", "    WAYLAND_DISPLAY (not set, so wayland-0): gone\n"},
        {nullptr, "wayland-1", "xcb", "    DISPLAY: gone\n"},
        {":77", nullptr, "XCB:option=1", "    DISPLAY=:77: gone\n"},
        // A list is tried in turn: told only when none answers, each named.
        {":0", "wayland-9", "wayland;xcb", nullptr},
        {":77", "wayland-9", "wayland;xcb",
         "    WAYLAND_DISPLAY=wayland-9: gone\n    DISPLAY=:77: gone\n"},
        // Platforms that need no display.
        {":77", "wayland-9", "offscreen", nullptr},
        {":77", nullptr, "xcb;offscreen", nullptr},
        {nullptr, nullptr, nullptr, nullptr},  // told as missing instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "-") + " " +
                     (c.wayland ? c.wayland : "-") + " " + (c.platform ? c.platform : "-"));
        const std::string text = vtn::app::UnreachableDisplayMessage(
            c.display, c.wayland, c.platform, "./vtn_voice", Answers);
        if (c.told == nullptr) {
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_NE(text.find("vtn_voice cannot show its windows"), std::string::npos) << text;
        EXPECT_NE(text.find(c.told), std::string::npos) << text;
        EXPECT_NE(text.find("xvfb-run -a -s \"-screen 0 1280x1024x24\" ./vtn_voice\n"),
                  std::string::npos)
            << text;
    }
}

}  // namespace
