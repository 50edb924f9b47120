// The program on a Wayland desktop: a private weston, with XWayland beside it as desktops have it
// or alone. The pointer reaches weston's seat through the X server weston draws into, and weston
// is asked where its seat has it before each click; what the user sees is read back from weston.
#include <algorithm>
#include <map>

#include "tests/e2e/RoadFixture.h"
#include "tintara/Tintara.h"

namespace vtn::e2e {
namespace {

// Tries to bring weston's seat to the pointer, and the steps of the way there on a retry.
constexpr int kPointerTries = 4, kSteps = 8;
// How long weston may take to pass a move of the pointer or a press on to a client. A seat left
// elsewhere never follows; weston told the client within 392 ms of the move and 7 ms of the press
// alone, 263 and 7 ms on two cores beside stress-ng --cpu 2.
constexpr int kSeatFollowsMs = 3000, kPressPassedMs = 3000;

int ToneHue() {
    CTintara tintara;
    unsigned char r = 0, g = 0, b = 0;
    tintara.GetRGB(440.0, &r, &g, &b);
    return HueOf(uint32_t{r} << 16 | uint32_t{g} << 8 | b);
}

class WaylandRoad : public RoadFixture {
protected:
    WaylandRoad()
        : RoadFixture(Road{.tools = {"Xvfb", "xdotool", "sox", "weston", "weston-screenshooter"},
                           .toneFile = "tone.wav"}) {}

    void StartWeston(bool xwayland) {
        if (xwayland && !Available("Xwayland"))
            GTEST_SKIP() << "needs xwayland (deps/debian-packages.txt)";
        // The program's runtime folder is the compositor's, as in a desktop session.
        weston = std::make_unique<Weston>(*server, copy.Dir() + "/runtime", kScreenW, kScreenH,
                                          xwayland);
        ASSERT_TRUE(weston->Ok()) << "weston did not start" << weston->Log();
    }

    // Started as from the desktop: the session's environment names the displays and the session
    // type, which Qt alone would follow to Wayland, and no platform.
    void StartOnDesktop(const std::string& display) {
        std::vector<std::string> env = copy.Env(wav);
        env.insert(env.end(),
                   {display, "QT_QPA_PLATFORM", weston->SocketEnv(), "XDG_SESSION_TYPE=wayland"});
        ASSERT_TRUE(program.Start({copy.Program()}, env, copy.Dir() + "/log"));
    }

    // A session without X11: no DISPLAY at all.
    void StartOnWaylandAlone() {
        StartWeston(false);
        if (HasFatalFailure() || IsSkipped()) return;
        StartOnDesktop("DISPLAY");
        if (HasFatalFailure() || IsSkipped()) return;
        FindVoiceFrameOnScreen();
    }

    // The voice frame where the compositor shows it, and where its buttons are.
    void FindVoiceFrameOnScreen() {
        PointerOff();
        if (HasFatalFailure() || IsSkipped()) return;
        if (!FindVoiceFrame([this] { return weston->Screenshot(); }, copy, 30000, &frameX,
                            &frameY)) {
            weston->Screenshot(copy.Dir() + "/screen.png");
            FAIL() << "the voice frame is not on the screen" << Log() << weston->Log();
        }
        ASSERT_TRUE(copy.LayoutRect("Main", "RenderSurface", &preview));
        for (const char* key : {"Voice_StartStop_Btn", "Voice_Exit_Btn"})
            ASSERT_TRUE(copy.LayoutRect("Main", key, &buttons[key])) << key;
    }

    void StartVoice() {
        PressOnWeston("Voice_StartStop_Btn");
        if (HasFatalFailure() || IsSkipped()) return;
        const Rect area = Offset(preview, frameX, frameY);
        HueSummary s;
        for (const double end = NowMs() + 20000; NowMs() < end; SleepMs(250)) {
            const Picture shot = weston->Screenshot();
            if (shot.pixels.empty()) continue;
            Picture part{area.Width(), area.Height(), {}};
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x) part.pixels.push_back(shot.At(x, y));
            s = SummariseHues(part);
            if (s.colouredShare >= 0.01 && HueDistance(s.hue, ToneHue()) <= 20) break;
        }
        // Kept beside the copy's log for a look (VTN_E2E_KEEP).
        weston->Screenshot(copy.Dir() + "/started.png");
        EXPECT_LE(HueDistance(s.hue, ToneHue()), 20)
            << "no tone colour after Start (hue " << s.hue << ")" << Log();
    }

    // weston's x11 backend moves its seat's pointer by the steps between the X pointer's places
    // as it hears of them, so a jump can leave it elsewhere than the X pointer, and a click then
    // goes where weston has the pointer or nowhere. weston is asked where its seat has the
    // pointer until it is at the point; else the pointer goes again, in steps through the
    // screen's corner, where weston's pointer stops at the edge as the X pointer does. When
    // weston cannot be brought there, the program never had the pointer: the test says so and
    // ends. A seat it cannot read at all is the test's own fault.
    void PointerToWeston(int x, int y, const std::string& what) {
        int atX = -1, atY = -1;
        bool read = false;
        auto there = [&] {
            if (!weston->PointerAt(&atX, &atY)) return false;
            read = true;
            return atX == x && atY == y;
        };
        auto walk = [this](int fromX, int fromY, int toX, int toY) {
            for (int step = 1; step <= kSteps; ++step)
                server->MovePointer(fromX + (toX - fromX) * step / kSteps,
                                    fromY + (toY - fromY) * step / kSteps);
        };
        for (int attempt = 0; attempt < kPointerTries; ++attempt) {
            if (attempt == 0) {
                server->MovePointer(x, y);
            } else {
                int fromX = 0, fromY = 0;
                server->PointerAt(&fromX, &fromY);
                walk(fromX, fromY, 0, 0);
                walk(0, 0, x, y);
            }
            if (WaitUntil(there, kSeatFollowsMs, 100)) return;
        }
        if (!read)
            FAIL() << "weston's seat cannot be read: no pointer in its protocol dump or no view of "
                   << "it in its scene graph" << weston->Log();
        GTEST_SKIP() << "weston did not take the pointer to " << what << " at " << x << "," << y
                     << " (its seat has it at " << atX << "," << atY << ")" << weston->Log();
    }

    // A click where weston's seat has the pointer, which weston passes on to a client.
    void ClickThroughWeston(int x, int y, int button, const std::string& what) {
        PointerToWeston(x, y, what);
        if (HasFatalFailure() || IsSkipped()) return;
        const int before = weston->PressesSent();
        ASSERT_TRUE(button == 3 ? server->RightClick(x, y) : server->Click(x, y)) << what;
        if (!WaitUntil([&] { return weston->PressesSent() > before; }, kPressPassedMs))
            GTEST_SKIP() << "weston passed the click on " << what << " at " << x << "," << y
                         << " to no client" << weston->Log();
    }

    // The pointer in the screen's corner, off the buttons (no hover image or tool tip).
    void PointerOff() { PointerToWeston(kScreenW - 1, kScreenH - 1, "the screen's corner"); }

    void PressOnWeston(const std::string& button) {
        const Rect r = OnScreen(button);
        ClickThroughWeston((r.left + r.right) / 2, (r.top + r.bottom) / 2, 1, button);
        if (HasFatalFailure() || IsSkipped()) return;
        PointerOff();
    }

    // A nested weston sometimes keeps its pointer off XWayland's windows after its start: the
    // pointer moves on weston's output, yet XWayland never hears of it, so no click would reach
    // the program. A move through the output's corner sets it right; XWayland is asked where it
    // has the pointer until it follows.
    bool PointerReachesXWayland(XServer& xwayland, const Rect& window) {
        const int x = window.left + 8, y = window.top + 8;
        for (int attempt = 0; attempt < 5; ++attempt) {
            server->MovePointer(0, 0);
            SleepMs(150);
            server->MovePointer(x, y);
            for (const double end = NowMs() + 1000; NowMs() < end; SleepMs(50)) {
                int atX = -1, atY = -1;
                if (xwayland.PointerAt(&atX, &atY) && atX == x && atY == y) return true;
            }
        }
        return false;
    }

    // The context menu over the picture: "Midi Channel Setting", then "Player"; open once the
    // screen differs both from `before` and from the screen with the menu (so a menu the keys
    // missed does not count). A menu that opened too late for the keys is asked for again.
    void OpenPlayer(const Picture& before) {
        const Rect p = Offset(preview, frameX, frameY);
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            ClickThroughWeston((p.left + p.right) / 2, (p.top + p.bottom) / 2, 3, "the picture");
            if (HasFatalFailure() || IsSkipped()) return;
            SleepMs(800);
            const Picture withMenu = weston->Screenshot();
            ASSERT_TRUE(server->Keys({"Down", "Down", "Return"}));
            PointerOff();
            if (HasFatalFailure() || IsSkipped()) return;
            for (const double end = NowMs() + 5000; !opened && NowMs() < end; SleepMs(250)) {
                const Picture now = weston->Screenshot();
                opened = !now.pixels.empty() && DifferingShare(before, now, 16) >= 0.01 &&
                         DifferingShare(withMenu, now, 16) >= 0.005;
            }
            if (!opened) server->Keys({"Escape"});
        }
        ASSERT_TRUE(opened) << "no player panel" << Log();
        SleepMs(500);
    }

    // The close button ends the program cleanly.
    void Close() {
        PressOnWeston("Voice_Exit_Btn");
        if (HasFatalFailure() || IsSkipped()) return;
        EXPECT_EQ(program.WaitExit(20000), 0) << "the program did not end cleanly" << Log();
    }

    std::unique_ptr<Weston> weston;
};

TEST_F(WaylandRoad, RunsOnXWaylandWhereAnXServerIsThere) {
    StartWeston(true);
    if (HasFatalFailure() || IsSkipped()) return;
    StartOnDesktop("DISPLAY=" + weston->XDisplay());
    if (HasFatalFailure() || IsSkipped()) return;
    XServer xwayland(weston->XDisplay());
    ASSERT_TRUE(xwayland.Ok()) << "no XWayland at " << weston->XDisplay() << weston->Log();
    Rect main;
    ASSERT_TRUE(xwayland.WaitForWindow(kTitle, 30000, &main, &windowId, 2, 2))
        << "the main window is no X client" << Log() << weston->Log();
    EXPECT_EQ(main.Width(), 1124);
    EXPECT_EQ(main.Height(), 768);
    ASSERT_TRUE(PointerReachesXWayland(xwayland, main))
        << "XWayland never saw the pointer" << weston->Log();
    FindVoiceFrameOnScreen();
    if (HasFatalFailure() || IsSkipped()) return;
    StartVoice();
    if (HasFatalFailure() || IsSkipped()) return;
    Close();
}

TEST_F(WaylandRoad, DrawsTheSkinSeeThroughWhereOnlyWaylandIsThere) {
    StartOnWaylandAlone();
    if (HasFatalFailure() || IsSkipped()) return;
    // Around the skinned frame and through its see-through parts the desktop shows: no box of
    // the main window's rectangle, grey or black. The pointer rests in the corner.
    Picture back;
    ASSERT_TRUE(VoiceFrameBackground(copy, &back));
    const Picture shot = weston->Screenshot(copy.Dir() + "/wayland.png");
    ASSERT_FALSE(shot.pixels.empty()) << "no screenshot" << weston->Log();
    const Rect frame{frameX, frameY, frameX + back.width, frameY + back.height};
    const Rect pointer{kScreenW - 48, kScreenH - 48, kScreenW, kScreenH};
    auto inside = [](const Rect& r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    // The desktop's colour as the compositor shows it: its renderer may round the configured
    // one by a step, so it is read from the screen, from the pixels the main window's whole
    // rectangle leaves free.
    std::map<uint32_t, size_t> outside;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (!inside(pointer, x, y) && !inside(frame, x, y)) ++outside[shot.At(x, y)];
    ASSERT_FALSE(outside.empty()) << "the frame covers the screen";
    const uint32_t desktop =
        std::max_element(outside.begin(), outside.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    const auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2) return false;
        return true;
    };
    EXPECT_TRUE(near(desktop, Weston::kBackground))
        << "the desktop shows " << std::hex << desktop << Log();
    size_t checked = 0, wrong = 0, seeThrough = 0;
    std::string first;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (inside(pointer, x, y)) continue;
            if (inside(frame, x, y)) {
                if (back.At(x - frameX, y - frameY) != kSeeThrough) continue;
                ++seeThrough;
            }
            ++checked;
            if (shot.At(x, y) == desktop) continue;
            if (wrong++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + " shows " +
                        std::to_string(shot.At(x, y));
        }
    EXPECT_GT(seeThrough, 0u) << "the frame has no see-through part to look at";
    EXPECT_EQ(wrong, 0u) << "of " << checked << " pixels around the frame, " << wrong
                         << " hide the desktop, first at " << first << Log();
    StartVoice();
    if (HasFatalFailure() || IsSkipped()) return;
    Close();
}

// A panel is a skinned window of its own, placed by the compositor (over the main window's close
// button at times, so this program is not closed by it).
TEST_F(WaylandRoad, PanelsShowNoColourKeyWhereOnlyWaylandIsThere) {
    StartOnWaylandAlone();
    if (HasFatalFailure() || IsSkipped()) return;
    OpenPlayer(weston->Screenshot());
    if (HasFatalFailure() || IsSkipped()) return;
    const Picture shot = weston->Screenshot(copy.Dir() + "/player.png");
    EXPECT_EQ(std::count(shot.pixels.begin(), shot.pixels.end(), kSeeThrough), 0)
        << "the player panel shows its colour key" << Log();
    EXPECT_TRUE(program.Running()) << Log();
}

}  // namespace
}  // namespace vtn::e2e
