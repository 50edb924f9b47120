// What the window system brings while a save holds the windows (a click, a key, the window
// manager's close, a file dropped from a file manager) reaches the window only once the save is
// done, on an X server of the test's own: the offscreen platform hands input over at once, so
// only a display shows what waits in its queue.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/e2e/Desktop.h"

using namespace vtn::ui;

namespace {

// Records the messages the test looks for, and the files dropped.
class Target : public Window {
public:
    std::vector<std::uint32_t> log;
    std::vector<std::string> dropped;

    LResult WindowProc(std::uint32_t m, WParam w, LParam l) override {
        if (m == WM_LBUTTONDOWN || m == WM_KEYDOWN || m == WM_CLOSE) log.push_back(m);
        if (m == WM_DROPFILES) {
            log.push_back(m);
            dropped = reinterpret_cast<const DroppedFiles*>(w)->paths;
        }
        return DefWindowProc(m, w, l);
    }
    int Count(std::uint32_t m) const {
        int n = 0;
        for (std::uint32_t seen : log) n += seen == m;
        return n;
    }
};

constexpr Rect kPlace{100, 100, 300, 300};

std::unique_ptr<vtn::e2e::XServer> g_server;

class OnADisplay : public ::testing::Environment {
public:
    void SetUp() override {
        g_server = std::make_unique<vtn::e2e::XServer>(640, 480);
        ASSERT_TRUE(g_server->Ok()) << "no X server (Xvfb)";
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DISPLAY", g_server->Name().c_str(), 1);
        EnsureApplication();
    }
};

[[maybe_unused]] auto* const g_display = ::testing::AddGlobalTestEnvironment(new OnADisplay);

}  // namespace

// Each done while the window's thread waits for a save without input (from another thread, as
// the display brings it), then looked for until 300 ms after it was done: none may reach the
// window before the save ends, and each comes once after it.
TEST(HeldInput, WhatTheWindowSystemBringsDuringASaveComesAfterIt) {
    const std::string song = "/tmp/held/song.wav";
    // A compositor's close: Qt hands it over while input waits (on X it waits with the input).
    const auto closeInTheSave = [](Target& target, unsigned long) {
        QTimer::singleShot(20, target.Widget(), [&target] { target.Widget()->close(); });
        return true;
    };
    const auto click = [](Target&, unsigned long) {
        return g_server->Click(kPlace.left + 50, kPlace.top + 50);
    };
    const struct {
        const char* name;
        std::uint32_t message;
        std::function<bool(Target&, unsigned long window)> act;
        bool onTheWindowsThread;
    } cases[] = {
        {"a click", WM_LBUTTONDOWN, click, false},
        {"a key", WM_KEYDOWN,
         [](Target&, unsigned long window) { return g_server->Key(window, "a"); }, false},
        {"the window manager's close", WM_CLOSE,
         [](Target&, unsigned long window) { return g_server->AskToClose(window); }, false},
        {"a compositor's close", WM_CLOSE, closeInTheSave, true},
        {"a dropped file", WM_DROPFILES,
         [&song](Target&, unsigned long window) {
             return g_server->DropFiles(window, kPlace.left + 50, kPlace.top + 50, {song});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Target target;
        ASSERT_TRUE(target.Create({.name = "held",
                                   .style = WS_POPUP | WS_VISIBLE,
                                   .exStyle = WS_EX_ACCEPTFILES,
                                   .rect = kPlace}));
        const unsigned long id = target.Widget()->winId();
        EXPECT_TRUE(PumpUntil([&] { return g_server->Viewable(id); }, 5000));
        PumpMessages(200);
        SetFocus(target.Handle());
        PumpMessages(100);
        target.log.clear();

        std::atomic<bool> done{false}, acted{false};
        std::thread other;
        if (c.onTheWindowsThread) {
            acted = c.act(target, id);
            done = true;
        } else {
            other = std::thread([&] {
                acted = c.act(target, id);
                done = true;
            });
        }
        double doneAt = 0;
        PumpUntilWithoutInput(
            [&] {
                if (done && doneAt == 0) doneAt = vtn::e2e::NowMs();
                return doneAt > 0 && vtn::e2e::NowMs() > doneAt + 300;
            },
            30000);
        if (other.joinable()) other.join();
        EXPECT_TRUE(acted);
        EXPECT_EQ(target.log, std::vector<std::uint32_t>{}) << "reached the window in the save";
        // Qt looks at the input it kept aside with the display's next event (on a desktop one
        // comes soon), which this brings.
        if (target.Widget() != nullptr) target.Widget()->setWindowTitle("after the save");
        EXPECT_TRUE(PumpUntil([&] { return target.Count(c.message) > 0; }, 5000))
            << "never came after the save";
        PumpMessages(100);
        EXPECT_EQ(target.Count(c.message), 1);
        if (c.message == WM_DROPFILES) EXPECT_EQ(target.dropped, std::vector<std::string>{song});
    }
}
