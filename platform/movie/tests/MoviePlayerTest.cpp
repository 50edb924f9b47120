/*
 * Plays short generated movies in a real player whose parent window records the messages it
 * receives. The player reports from a thread of its own, so each test pumps the message loop until
 * a condition holds or a time in milliseconds runs out. The tests cover a full play and a replay,
 * files that do not open, and destruction in the middle of a movie.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <fstream>

#include "platform/movie/CMciAviPlayer.h"
#include "platform/movie/tests/MovieFixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/tests/Recorder.h"
#include "platform/ui/tests/UiEnvironment.h"
#include "tests/ProcessTempFolder.h"

using namespace vtn;
using vtn::ui::testing::Recorder;

namespace {

struct Parent : Recorder {
    Parent() {
        EXPECT_TRUE(Create(
            {.name = "Intro", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = {0, 0, 200, 150}}));
    }
};

}  // namespace

TEST(MoviePlayer, PlaysTheMovieIntoItsWindowAndTellsTheEnd) {
    const std::string path = moviefixture::MakeMovie("red.avi", "red", 0.3);
    if (path.empty()) GTEST_SKIP() << "no ffmpeg tool";
    Parent parent;
    CMciAviPlayer player(10, 20, 64, 48, path, parent.Handle());
    // The movie's thread opens the file.
    ASSERT_TRUE(ui::PumpUntil([&] { return player.IsOpen(); }, 10000));
    // The rectangle holds edges, not sizes: 10 + 64 = 74 and 20 + 48 = 68, with the parent at 0,0.
    EXPECT_EQ(ui::GetWindowRect(player.MovieWindow()), (ui::Rect{10, 20, 74, 68}));
    EXPECT_EQ(player.Play(), 1);
    EXPECT_TRUE(ui::PumpUntil([&] { return !parent.Of(MM_MCINOTIFY).empty(); }, 5000));
    // 0.3 s at 25 pictures a second is about 7; asking for 5 leaves room for dropped ones.
    EXPECT_GE(player.FramesShown(), 5);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(parent.Of(MM_MCINOTIFY)[0].w, MCI_NOTIFY_SUCCESSFUL);
    const QImage shown = ui::Window::FromHandle(player.MovieWindow())->Widget()->grab().toImage();
    // A point well inside the 64x48 picture; the loose colour limits allow for lossy encoding.
    const QRgb c = shown.pixel(30, 20);
    EXPECT_GT(qRed(c), 200);
    EXPECT_LT(qGreen(c), 60);
    // Playing again starts from the beginning.
    const int before = player.FramesShown();
    player.Play();
    // The recorder still holds the first notification, so the second end makes two.
    EXPECT_TRUE(ui::PumpUntil([&] { return parent.Of(MM_MCINOTIFY).size() == 2; }, 5000));
    EXPECT_GE(player.FramesShown() - before, 5);
}

TEST(MoviePlayer, AMissingOrBrokenFileIsNoError) {
    Parent parent;
    CMciAviPlayer missing(0, 0, 50, 50, "/nonexistent/intro_com.dll", parent.Handle());
    ui::PumpMessages(200);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Play(), 1);
    EXPECT_EQ(missing.MovieWindow(), nullptr);
    const auto path = std::filesystem::path(vtn::testsupport::ProcessTempFolder()) / "broken.avi";
    std::ofstream(path) << "RIFF this is not a movie at all";
    CMciAviPlayer broken(0, 0, 50, 50, path.string(), parent.Handle());
    // Play comes before the movie's thread can be expected to have reported on the file.
    EXPECT_EQ(broken.Play(), 1);
    ui::PumpMessages(200);
    EXPECT_FALSE(broken.IsOpen());
    EXPECT_TRUE(parent.Of(MM_MCINOTIFY).empty());
}

TEST(MoviePlayer, DestroyingThePlayerMidMovieStopsIt) {
    const std::string path = moviefixture::MakeMovie("blue.avi", "blue", 2.0);
    if (path.empty()) GTEST_SKIP() << "no ffmpeg tool";
    Parent parent;
    {
        CMciAviPlayer player(0, 0, 32, 24, path, parent.Handle());
        // Play without waiting for IsOpen: the request has to last until the file is open.
        player.Play();
        ASSERT_TRUE(ui::PumpUntil([&] { return player.FramesShown() > 0; }, 10000));
        EXPECT_TRUE(player.IsPlaying());
    }
    // Gives a late notification the chance to arrive before the test says there was none.
    ui::PumpMessages(100);
    EXPECT_TRUE(parent.Of(MM_MCINOTIFY).empty());
    EXPECT_TRUE(ui::GetChildren(parent.Handle()).empty());
}
