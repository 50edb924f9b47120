// What the user sees while the program starts on a slow machine: the program pinned to one core
// that a busy loop also wants, the screen looked at all along. The skinned frame comes first,
// the intro movie plays in the picture area while the start goes on, then the help page.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "tests/e2e/RoadFixture.h"

using namespace vtn::e2e;

namespace {

class StartPicture : public RoadFixture {
protected:
    explicit StartPicture(bool windowManager = false)
        : RoadFixture({.tools = {"Xvfb", "taskset"}, .windowManager = windowManager}) {}
    void WatchTheStart();

    // The last core this test may run on: the program and the busy loop share it.
    static std::string SharedCore() {
        cpu_set_t set;
        CPU_ZERO(&set);
        int last = 0;
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &set)) last = c;
        return std::to_string(last);
    }
};

// On a desktop: the window manager maps the window a little after the program shows it.
class StartPictureOnADesktop : public StartPicture {
protected:
    StartPictureOnADesktop() : StartPicture(true) {}
};

TEST_F(StartPicture, TheFrameComesAtOnceAndTheMoviePlaysUntilTheHelpPage) {
    WatchTheStart();
}

TEST_F(StartPictureOnADesktop, TheFrameComesAtOnceAndTheMoviePlaysUntilTheHelpPage) {
    WatchTheStart();
}

void StartPicture::WatchTheStart() {
    Picture back, help;
    int bits = 0;
    std::string error;
    ASSERT_TRUE(VoiceFrameBackground(copy, &back));
    ASSERT_TRUE(DecodeBmp(copy.SkinEntry("Voice_info01.bmp"), &help, &bits, &error)) << error;
    ASSERT_TRUE(copy.LayoutRect("Main", "RenderSurface", &preview));
    const std::string core = SharedCore();
    // Two busy loops: the program has a third of the core.
    Process busy[2];
    for (Process& loop : busy)
        ASSERT_TRUE(loop.Start({"taskset", "-c", core, "sh", "-c", "while :; do :; done"}, {},
                               copy.Dir() + "/busy.log"));
    const double started = NowMs();
    StartProgram({"taskset", "-c", core, copy.Program()});
    ASSERT_TRUE(server->WaitForWindow(kTitle, 30000, &window, &windowId, 2, 2))
        << "no main window" << Log();
    MovePointerOff();
    // The frame: its background where the window is.
    double frameAt = -1;
    while (frameAt < 0 && NowMs() - started < 60000)
        if (FindVoiceFrame([&] { return server->Grab(window); }, copy, 0, &frameX, &frameY, 0))
            frameAt = NowMs() - started;
    ASSERT_GE(frameAt, 0) << "the skinned frame never showed" << Log();
    // Then the picture area until the help page: the movie's pictures are coloured, each other
    // than the one before. The movie comes up from black, its first lights a few pixels only.
    const Rect area = Offset(preview, window.left + frameX, window.top + frameY);
    std::vector<Picture> movie;
    double helpAt = -1;
    int looks = 0;
    while (helpAt < 0 && NowMs() - started < 90000) {
        Picture seen = server->Grab(area);
        ++looks;
        if (DifferingShare(seen, help, 8) < 0.02) {
            helpAt = NowMs() - started;
        } else if (SummariseHues(seen).colouredShare >= 0.001 &&
                   (movie.empty() || DifferingShare(seen, movie.back(), 8) >= 0.002)) {
            movie.push_back(std::move(seen));
        }
    }
    ASSERT_GE(helpAt, 0) << "the help page never showed" << Log();
    std::printf("frame at %.0f ms, help page at %.0f ms, %zu movie pictures in %d looks\n", frameAt,
                helpAt, movie.size(), looks);
    // A lower limit, which a slow machine only widens: 3.7 and 4.2 s between the two on two
    // cores beside stress-ng --cpu 16 (load 45). A frame drawn with the help page would come
    // within one look of it (not measured).
    EXPECT_GE(helpAt - frameAt, 500) << "the frame came with the help page, not before it";
    EXPECT_GE(movie.size(), 2u) << "the intro movie did not play during the start";
    // Once the help page is there, nothing of the movie is left over it (nor comes back).
    SleepMs(300);
    EXPECT_LT(DifferingShare(server->Grab(area), help, 8), 0.02) << "the movie stayed on screen";
}

}  // namespace
