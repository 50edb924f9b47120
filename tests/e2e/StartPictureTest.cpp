// What the user sees while the program starts: the program pinned to one core that two busy
// loops also want, the screen looked at all along. The skinned frame comes first, the intro
// movie plays in the picture area while the start goes on, then the help page. A fast machine's
// start may be over before the movie shows a picture, so the order is read from the program's
// trace beside the screen; a start held on purpose, as a slow machine's is, shows the movie.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

// How long a held start waits once the window shows: the movie plays that long at least.
constexpr int kHeldStartMs = 2000;

// When the trace says the start took `step` (on the clock NowMs reads), -1 when it has not.
double StepAt(const std::string& log, const std::string& step) {
    const std::string mark = "start: " + step + " at ";
    const size_t at = log.find(mark);
    return at == std::string::npos ? -1 : std::strtod(log.c_str() + at + mark.size(), nullptr);
}

class StartPicture : public RoadFixture {
protected:
    explicit StartPicture(bool windowManager = false)
        : RoadFixture({.tools = {"Xvfb", "taskset"}, .windowManager = windowManager}) {}
    // With `heldMs`, the start waits that long once the window shows.
    void WatchTheStart(int heldMs);
};

// On a desktop: the window manager maps the window a little after the program shows it.
class StartPictureOnADesktop : public StartPicture {
protected:
    StartPictureOnADesktop() : StartPicture(true) {}
};

TEST_F(StartPicture, TheFrameComesAtOnceAndTheMoviePlaysUntilTheHelpPage) {
    WatchTheStart(kHeldStartMs);
}

TEST_F(StartPictureOnADesktop, TheFrameComesAtOnceAndTheMoviePlaysUntilTheHelpPage) {
    WatchTheStart(kHeldStartMs);
}

TEST_F(StartPicture, AQuickStartStillShowsTheFrameBeforeTheHelpPage) {
    WatchTheStart(0);
}

void StartPicture::WatchTheStart(int heldMs) {
    Picture back, help;
    int bits = 0;
    std::string error;
    ASSERT_TRUE(VoiceFrameBackground(copy, &back));
    ASSERT_TRUE(DecodeBmp(copy.SkinEntry("Voice_info01.bmp"), &help, &bits, &error)) << error;
    ASSERT_TRUE(copy.LayoutRect("Main", "RenderSurface", &preview));
    // The program and the busy loops share the last core.
    const std::string core = LastCore();
    // Two busy loops: the program has a third of the core.
    Process busy[2];
    for (Process& loop : busy)
        ASSERT_TRUE(loop.Start({"taskset", "-c", core, "sh", "-c", "while :; do :; done"}, {},
                               copy.Dir() + "/busy.log"));
    std::vector<std::string> env = Env();
    if (heldMs > 0) env.push_back("VTN_START_PAUSE_MS=" + std::to_string(heldMs));
    const double started = NowMs();
    ASSERT_TRUE(program.Start({"taskset", "-c", core, copy.Program()}, env, copy.Dir() + "/log"));
    ASSERT_TRUE(server->WaitForWindow(kTitle, 30000, &window, &windowId, 2, 2))
        << "no main window" << Log();
    MovePointerOff();
    // The frame: its background where the window is. Its time is when the grab that showed it
    // had returned, so that the frame was on the screen by then.
    double frameAt = -1, grabbed = 0;
    const auto grab = [&] {
        Picture p = server->Grab(window);
        grabbed = NowMs();
        return p;
    };
    while (frameAt < 0 && NowMs() - started < 60000)
        if (FindVoiceFrame(grab, copy, 0, &frameX, &frameY, 0)) frameAt = grabbed;
    ASSERT_GE(frameAt, 0) << "the skinned frame never showed" << Log();
    // Then the picture area until the help page: the movie's pictures are coloured, each other
    // than the one before. The movie comes up from black, its first lights a few pixels only.
    // The help page's time is when the grab that showed it began: it was not there before.
    const Rect area = Offset(preview, window.left + frameX, window.top + frameY);
    std::vector<Picture> movie;
    double helpAt = -1;
    int looks = 0;
    while (helpAt < 0 && NowMs() - started < 90000) {
        const double look = NowMs();
        Picture seen = server->Grab(area);
        ++looks;
        if (DifferingShare(seen, help, 8) < 0.02) {
            helpAt = look;
        } else if (SummariseHues(seen).colouredShare >= 0.001 &&
                   (movie.empty() || DifferingShare(seen, movie.back(), 8) >= 0.002)) {
            movie.push_back(std::move(seen));
        }
    }
    ASSERT_GE(helpAt, 0) << "the help page never showed" << Log();
    const std::string log = ReadFile(copy.Dir() + "/log");
    const double framed = StepAt(log, "skinned frame on screen");
    const double firstMovie = StepAt(log, "first movie picture");
    const double introEnded = StepAt(log, "renderer warmed up");
    std::printf(
        "frame at %.0f ms, help page at %.0f ms, %zu movie pictures in %d looks; trace: "
        "frame %.0f, first movie picture %.0f, intro ended %.0f ms\n",
        frameAt - started, helpAt - started, movie.size(), looks, framed - started,
        firstMovie < 0 ? -1 : firstMovie - started, introEnded - started);
    // On any machine: the frame painted during the start and seen before the start had ended;
    // the movie, where it showed a picture, showed it in between; the help page only after.
    // A frame drawn with the help page was seen 150-275 ms after the start's end.
    ASSERT_GE(framed, 0) << "the frame was not painted during the start" << Log();
    ASSERT_GE(introEnded, 0) << Log();
    EXPECT_LT(framed, introEnded) << "the frame was painted only after the start" << Log();
    // A start held long enough for the screen to be looked at: the frame seen there too. A start
    // not held may be over (about 250 ms on a fast machine) before a grab of the window returns
    // on the busy core, so there the order is the trace's alone.
    if (heldMs > 0)
        EXPECT_LT(frameAt, introEnded) << "the frame was seen only after the start" << Log();
    if (firstMovie >= 0) {
        EXPECT_GT(firstMovie, framed) << "the movie came before the frame";
        EXPECT_LT(firstMovie, introEnded) << "the movie came after the start";
    }
    EXPECT_GT(helpAt, introEnded) << "the help page showed during the start";
    if (heldMs > 0) {
        // A start held as a slow machine's: at least the hold between the two (3.8-8.1 s here at
        // a load of 9-14; 3.7 and 4.2 s unheld on two cores beside stress-ng --cpu 16, load 45).
        // A frame drawn with the help page came 2-3 ms, one look, before it. A start not held
        // may end before the movie shows a picture: 293-341 ms on a fast machine.
        EXPECT_GE(helpAt - frameAt, 500) << "the frame came with the help page, not before it";
        EXPECT_GE(movie.size(), 2u) << "the intro movie did not play during the start";
    }
    // Once the help page is there, nothing of the movie is left over it (nor comes back).
    SleepMs(300);
    EXPECT_LT(DifferingShare(server->Grab(area), help, 8), 0.02) << "the movie stayed on screen";
}

}  // namespace
