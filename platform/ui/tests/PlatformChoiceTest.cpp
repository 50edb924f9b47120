#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/PlatformChoice.h"
#include "tests/ProcessTempFolder.h"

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

using vtn::ui::DisplayTarget;
using vtn::ui::WhyUnreachable;

// A Unix socket at `path`, listening until the object goes; `listening` false leaves only the
// file, as a compositor that ended without removing it does.
struct SocketAt {
    int fd{-1};
    SocketAt(const std::string& path, bool listening, int backlog = 8) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        if (listening) {
            EXPECT_EQ(listen(fd, backlog), 0);
        } else {
            close(fd);
            fd = -1;
        }
    }
    ~SocketAt() {
        if (fd >= 0) close(fd);
    }
};

TEST(PlatformChoice, AWaylandDisplayAnswersOnlyWhereACompositorListens) {
    const std::string dir = vtn::testsupport::ProcessTempFolder();
    ASSERT_FALSE(dir.empty());
    const SocketAt live(dir + "/live", true);
    const SocketAt stale(dir + "/stale", false);
    // A compositor that takes no new client for now: its queue of connections is full.
    const SocketAt busy(dir + "/busy", true, 0);
    std::vector<int> waiting;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (dir + "/busy").c_str());
    for (int i = 0; i < 64; ++i) {
        waiting.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (connect(waiting.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0)
            break;
    }
    ASSERT_EQ(errno, EAGAIN) << "the queue did not fill";
    const auto wayland = [](const char* name) {
        return DisplayTarget{DisplayTarget::Kind::kWayland, name};
    };
    struct Case {
        std::string name;
        const char* runtimeDir;
        const char* waylandSocket;
        const char* why;  // the start of the reason; empty when it answers
    };
    const Case cases[] = {
        {"live", dir.c_str(), nullptr, ""},
        {dir + "/live", nullptr, nullptr, ""},  // a path needs no runtime folder
        {"stale", dir.c_str(), nullptr, "no Wayland compositor listens at "},
        {"missing", dir.c_str(), nullptr, "no Wayland compositor listens at "},
        {"live", nullptr, nullptr, "XDG_RUNTIME_DIR is not set"},
        {"live", "", nullptr, "XDG_RUNTIME_DIR is not set"},
        {std::string(200, 'w'), dir.c_str(), nullptr, "the path of its socket is too long"},
        // A connection handed down is the toolkit's to take.
        {"missing", dir.c_str(), "7", ""},
        {"busy", dir.c_str(), nullptr, ""},  // never waited on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why =
            WhyUnreachable(wayland(c.name.c_str()), c.runtimeDir, c.waylandSocket);
        if (*c.why == '\0')
            EXPECT_EQ(why, "");
        else
            EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }
    for (int fd : waiting) close(fd);
}

TEST(PlatformChoice, AnXDisplayWithoutAServerOrWithoutANameIsTold) {
    // No server ever has display 65000, and "unix:" keeps the try to the local socket.
    for (const auto& [name, why] : {std::pair{"unix:65000", "no X server answers there"},
                                    {"not a display", "this is no display name"},
                                    {"", "not set"}}) {
        SCOPED_TRACE(name);
        const std::string said =
            WhyUnreachable({DisplayTarget::Kind::kX11, name}, nullptr, nullptr);
        EXPECT_EQ(said.rfind(why, 0), 0u) << said;
    }
}

}  // namespace
