// The player panel and its list on a desktop: openbox on the private X server raises, minimises
// and restores the main window as a taskbar or alt-tab does, and the panel and the list stay
// above it, go with it and come back with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/RoadFixture.h"

namespace vtn::e2e {
namespace {

// How long openbox may take to act on a request (activate, minimise) and the program to follow:
// a fault that leaves a window where it is reaches it, the program never came near it (below).
constexpr int kWindowManagerMs = 10000;
// The share of the panel's or the list's pixels that may change while they stay on top.
constexpr double kCovered = 0.05;

class OwnedWindows : public RoadFixture {
protected:
    OwnedWindows()
        : RoadFixture({.tools = {"Xvfb", "xdotool", "sox", "xprop"}, .windowManager = true}) {}

    // The program started hearing silence, Start pressed, the player opened and its list shown
    // under the panel.
    void OpenPanelAndList() {
        MakeWav("silence.wav", 2, {"trim", "0", "1"}, &wav);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(program.Start({copy.Program()}, Env(), copy.Dir() + "/log"));
        FindMainWindow(false, {"Voice_StartStop_Btn"});
        if (HasFatalFailure()) return;
        PressStart();
        if (HasFatalFailure()) return;
        OpenPlayer(&panel);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(server->WaitForWindow("UIPlayerFrame", 2000, &panel, &panelId));
        Rect combo;
        ASSERT_TRUE(copy.LayoutRect("Player", "PlayList_ComboBtn", &combo));
        ClickCentre(Offset(combo, panel.left, panel.top), "the song box's button");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(server->WaitForWindow("PlayListWnd", 5000, &list, &listId)) << Log();
        MovePointerOff();
    }

    // The output of xprop, empty when it failed.
    std::string Xprop(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xprop", "-display", server->Name()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        return RunTool(argv, {}, kToolMs, &out) == 0 ? out : std::string();
    }
    // The window ids after "#" in an xprop line ("NAME(WINDOW): window id # 0x..., 0x...").
    static std::vector<unsigned long> Ids(const std::string& line) {
        std::vector<unsigned long> ids;
        const size_t hash = line.find('#');
        if (hash == std::string::npos) return ids;
        std::istringstream in(line.substr(hash + 1));
        for (std::string word; in >> word;)
            if (word.rfind("0x", 0) == 0) ids.push_back(std::stoul(word, nullptr, 16));
        return ids;
    }
    // The window manager's stacking of its clients, bottom to top.
    std::vector<unsigned long> Stacking() {
        return Ids(Xprop({"-root", "_NET_CLIENT_LIST_STACKING"}));
    }
    // Window ids as xprop writes them.
    static std::string Names(const std::vector<unsigned long>& ids) {
        std::ostringstream out;
        for (unsigned long id : ids) out << " 0x" << std::hex << id;
        return out.str();
    }
    static std::string Hex(unsigned long id) { return Names({id}); }
    // Whether the main window lies under the panel, and the panel under its list, in the window
    // manager's stacking.
    ::testing::AssertionResult StackedAbove() {
        const auto order = Stacking();
        const auto at = [&](unsigned long id) {
            return std::find(order.begin(), order.end(), id) - order.begin();
        };
        const long n = static_cast<long>(order.size());
        if (at(windowId) == n || at(panelId) == n || at(listId) == n)
            return ::testing::AssertionFailure()
                   << "a window is not in the stacking:" << Names(order);
        if (at(windowId) < at(panelId) && at(panelId) < at(listId))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "bottom to top" << Names(order) << "; the main window" << Hex(windowId)
               << ", the panel" << Hex(panelId) << ", the list" << Hex(listId);
    }
    // How much of the panel and of the list the screen shows otherwise than in `before`: the
    // larger share.
    double Changed(const std::vector<Picture>& before, std::vector<Picture>* now) {
        *now = {server->Grab(panel), server->Grab(list)};
        return std::max(DifferingShare(before[0], (*now)[0], 40),
                        DifferingShare(before[1], (*now)[1], 40));
    }
    // The panel and the list shown, and stacked by the window manager, over the main window
    // again within the time, their pictures as `before`. With the fault they never were: the
    // main window stayed over them until a click on it. With the program they were on top
    // within 150 ms, on two cores shared with a second run and stress-ng --cpu 2.
    ::testing::AssertionResult OnTop(const std::vector<Picture>& before, const std::string& when) {
        const double start = NowMs();
        std::vector<Picture> now;
        double changed = 1;
        const bool back = WaitUntil(
            [&] {
                if (!server->Viewable(panelId) || !server->Viewable(listId) || !StackedAbove())
                    return false;
                return (changed = Changed(before, &now)) < kCovered;
            },
            kWindowManagerMs);
        std::printf("%s: on top after %.0f ms\n", when.c_str(), NowMs() - start);
        if (back) return ::testing::AssertionSuccess();
        if (!now.empty()) {
            WritePpm(now[0], copy.Dir() + "/" + when + "-panel.ppm");
            WritePpm(now[1], copy.Dir() + "/" + when + "-list.ppm");
        }
        return ::testing::AssertionFailure()
               << when << ": " << StackedAbove().message() << "; " << changed
               << " of the panel's or the list's pixels changed";
    }

    Rect panel, list;
    unsigned long panelId{}, listId{};
};

TEST_F(OwnedWindows, PanelAndListStayAboveTheMainWindowThroughAMinimiseAndARestore) {
    OpenPanelAndList();
    if (HasFatalFailure()) return;
    // Both lie over the main window, where it would hide them.
    for (const Rect& r : {panel, list})
        ASSERT_TRUE(r.left >= window.left && r.right <= window.right && r.top >= window.top &&
                    r.bottom <= window.bottom);

    // The window manager knows whose they are.
    EXPECT_EQ(server->TransientFor(panelId), windowId)
        << "the panel is no transient for the main window";
    EXPECT_EQ(server->TransientFor(listId), panelId) << "the list is no transient for the panel";
    ASSERT_TRUE(WaitUntil([&] { return bool(StackedAbove()); }, kWindowManagerMs))
        << StackedAbove().message();
    const std::vector<Picture> before{server->Grab(panel), server->Grab(list)};
    const auto xdotool = [&](const char* command) {
        return RunTool({"xdotool", command, "--sync", std::to_string(windowId)},
                       {server->DisplayEnv()}, kToolMs);
    };

    // A click on the main window's picture, which the program and the window manager both
    // raise, and its activation by the window manager alone, as alt-tab does: the main window
    // stays under them.
    const Rect picture = Offset(preview, frameX, frameY);
    const int x = picture.right - 10, y = picture.bottom - 10;
    for (const Rect& r : {panel, list})
        ASSERT_FALSE(x >= r.left && x < r.right && y >= r.top && y < r.bottom);
    for (const char* raise : {"click", "activation"}) {
        SCOPED_TRACE(raise);
        if (raise == std::string("click")) {
            ASSERT_TRUE(server->Click(x, y));
            MovePointerOff();
        } else {
            ASSERT_EQ(xdotool("windowactivate"), 0);
        }
        EXPECT_TRUE(OnTop(before, raise));
    }

    // Minimised, it takes them along.
    const double minimised = NowMs();
    ASSERT_EQ(xdotool("windowminimize"), 0);
    EXPECT_TRUE(WaitUntil([&] { return !server->Viewable(panelId) && !server->Viewable(listId); },
                          kWindowManagerMs))
        << "the panel or the list stays on the screen while the main window is minimised";
    std::printf("minimised: gone after %.0f ms\n", NowMs() - minimised);

    // Restored as a taskbar does it, it brings them back above it.
    ASSERT_EQ(xdotool("windowactivate"), 0);
    ASSERT_TRUE(WaitUntil([&] { return server->Viewable(windowId); }, kWindowManagerMs));
    EXPECT_TRUE(OnTop(before, "restored")) << Log();
}

}  // namespace
}  // namespace vtn::e2e
