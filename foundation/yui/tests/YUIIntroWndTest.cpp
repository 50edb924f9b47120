/*
 * Drives one window class through three behaviours, which follow the name passed to Create: pages
 * turned by clicks, pages that ignore clicks, and a movie. Real mouse messages go in, and the
 * results are read back as page index, pixel colour and logged events. A hand-over callback,
 * shared by the whole class and not held per window, decides what happens to a press on the last
 * help page.
 */
#include "foundation/yui/YUIIntroWnd.h"
#include "foundation/yui/tests/YUITestSupport.h"

using namespace vtn;
using namespace yuitest;

namespace {

std::unique_ptr<YDibDC> Page(ColorRef c) {
    auto d = std::make_unique<YDibDC>();
    d->Create(40, 30, 32);
    d->Fill(c);
    return d;
}

constexpr ColorRef kPage[] = {Rgb(200, 0, 0), Rgb(0, 200, 0), Rgb(0, 0, 200)};

struct HelpFixture {
    YUIIntroWnd help;
    int handOvers = 0;
    bool locked = false;
    explicit HelpFixture(const Panel& panel) {
        EXPECT_TRUE(help.Create("HelpWnd", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 40, 30},
                                panel.Handle(), 0));
        for (ColorRef c : kPage) help.AddPage(Page(c));
        help.SetEventHandler(&Record);
        // The callback is static but captures this fixture, so it must not outlive it; the
        // destructor puts nullptr back for that reason. Returning false refuses the hand-over.
        YUIIntroWnd::SetHelpHandOver([this] {
            if (locked) return false;
            ++handOvers;
            return true;
        });
    }
    ~HelpFixture() { YUIIntroWnd::SetHelpHandOver(nullptr); }
    void Press() {
        ui::SendMessage(help.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(5, 5));
    }
};

}  // namespace

class YUIIntroWndTest : public YUITest {};

TEST_F(YUIIntroWndTest, HelpPagesAreClickedThroughThenHandedBack) {
    Panel panel;
    HelpFixture f(panel);
    EXPECT_EQ(f.help.GetMode(), YUIIntroWnd::kHelpPages);
    EXPECT_FALSE(ui::IsWindowVisible(f.help.Handle()));
    EXPECT_EQ(ui::GetClassName(f.help.Handle()), "HelpWnd");
    ASSERT_TRUE(f.help.Start());
    EXPECT_EQ(PixelOf(f.help, 5, 5), kPage[0]);
    f.Press();
    EXPECT_EQ(f.help.CurrentPage(), 1);
    EXPECT_EQ(PixelOf(f.help, 5, 5), kPage[1]);
    f.Press();
    EXPECT_EQ(PixelOf(f.help, 5, 5), kPage[2]);
    EXPECT_EQ(f.handOvers, 0);
    // Two presses walk from page 0 to page 2. The third has no page left to turn to, so it calls
    // the hand-over and the index stays at 2.
    f.Press();
    EXPECT_EQ(f.handOvers, 1);
    EXPECT_EQ(f.help.CurrentPage(), 2);
    EXPECT_EQ(Of(YUIEVT_LBUTTONDOWN).size(), 3u);
}

TEST_F(YUIIntroWndTest, WhileTheHelpLockHoldsTheThirdPressIsIgnored) {
    Panel panel;
    HelpFixture f(panel);
    f.locked = true;
    f.help.Start();
    f.Press();
    f.Press();
    // The first two presses log events of their own, so the log is emptied to show that the
    // refused third press adds none.
    g_log.clear();
    f.Press();
    EXPECT_EQ(f.handOvers, 0);
    EXPECT_TRUE(g_log.empty());
    // Start begins again at the first page.
    f.help.Start();
    EXPECT_EQ(f.help.ClickCount(), 0);
    EXPECT_EQ(f.help.CurrentPage(), 0);
}

TEST_F(YUIIntroWndTest, CachePagesIgnoreClicks) {
    Panel panel;
    YUIIntroWnd cache;
    ASSERT_TRUE(
        cache.Create("CacheWnd", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 40, 30}, panel.Handle(), 0));
    EXPECT_EQ(cache.GetMode(), YUIIntroWnd::kCachePages);
    EXPECT_FALSE(cache.Start());  // no pages
    EXPECT_FALSE(cache.AddPage(nullptr));
    // A YDibDC on which Create was not called has no image to show, so it is refused like nullptr.
    EXPECT_FALSE(cache.AddPage(std::make_unique<YDibDC>()));
    // The 13 bytes begin with the BM signature but are shorter than the 14-byte BMP file header.
    EXPECT_FALSE(cache.AddPageBitmap("BM not really", 13));
    auto bmp = Page(kPage[1])->ToBmpBlob();
    ASSERT_TRUE(cache.AddPageBitmap(bmp->data(), bmp->size()));
    cache.AddPage(Page(kPage[2]));
    ASSERT_TRUE(cache.Start());
    EXPECT_EQ(PixelOf(cache, 1, 1), kPage[1]);
    ui::SendMessage(cache.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(5, 5));
    EXPECT_EQ(cache.CurrentPage(), 0);
}

TEST_F(YUIIntroWndTest, TheIntroWithoutItsMovieFileIsNoError) {
    Panel panel;
    YUIIntroWnd intro;
    ASSERT_TRUE(intro.Create("IntroWnd", ui::WS_CHILD | ui::WS_VISIBLE, {20, 30, 120, 100},
                             panel.Handle(), 0));
    EXPECT_EQ(intro.GetMode(), YUIIntroWnd::kIntroMovie);
    ASSERT_NE(intro.MoviePlayer(), nullptr);
    // The suffix "/intro_com.dll" is 14 characters long, so this compares just the end of the path
    // and leaves the directory open.
    EXPECT_EQ(YUIIntroWnd::MoviePath().substr(YUIIntroWnd::MoviePath().size() - 14),
              "/intro_com.dll");
    EXPECT_FALSE(intro.MoviePlayer()->IsOpen());
    EXPECT_TRUE(intro.Start());
    ui::PumpMessages(10);
}
