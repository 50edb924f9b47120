// The shell in this process on a private X server of two screens: video-out and both-views
// modes put the picture on the second screen and give the preview back when left. Qt must know
// both screens from its start, so the server is started before the application exists.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "app/tests/InProcessShell.h"
#include "app/tests/XSession.h"
#include "audio/AudioStartup.h"
#include "audio/engine/EngineServices.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "tests/TestPaths.h"
#include "tintara/Tintara.h"

namespace {

const std::string kFixtures = std::string(VTN_BIN_DIR) + "/../fixtures";

// The Qt screen the window layer numbers as index (the primary first).
QScreen* ScreenAt(size_t index) {
    std::vector<QScreen*> ordered;
    for (QScreen* qs : QGuiApplication::screens())
        if (qs == QGuiApplication::primaryScreen())
            ordered.insert(ordered.begin(), qs);
        else
            ordered.push_back(qs);
    return index < ordered.size() ? ordered[index] : nullptr;
}

// The hue a whole screen leans to, as read off the X server.
int ScreenHue(size_t index) {
    QScreen* screen = ScreenAt(index);
    if (screen == nullptr) return -1;
    const QImage image = screen->grabWindow(0).toImage();
    vtn::test::Picture p;
    p.width = image.width();
    p.height = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) p.pixels.push_back(image.pixel(x, y) & 0xFFFFFF);
    return vtn::test::DominantHue(p);
}

int HueDistance(int a, int b) {
    const int d = std::abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
}

// Pumps until the window has shown a read-back frame of that size, at most about timeoutMs.
bool WindowGetsFrames(const RenderWindow& window, int width, int height, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 200) {
        vtn::ui::PumpMessages(200);
        const QImage image = window.LastImage();
        if (image.width() == width && image.height() == height) return true;
    }
    return false;
}

void ExpectRect(const vtn::ui::Rect& got, const vtn::ui::Rect& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.Width(), want.Width());
    EXPECT_EQ(got.Height(), want.Height());
}

void ExpectPreviewBack() {
    EXPECT_EQ(g_scene.displayMode.load(), kModePreview);
    EXPECT_FALSE(vtn::ui::IsWindowVisible(g_mainWnd.m_fullScreen.Handle()));
    EXPECT_TRUE(vtn::ui::IsWindowVisible(g_mainWnd.Handle()));
    EXPECT_EQ(vtn::ui::GetWindowRect(g_mainWnd.Handle()).Width(), 1124);
    EXPECT_EQ(vtn::ui::GetWindowRect(g_mainWnd.Handle()).Height(), 768);
}

// The look of the Preview, VOut, Both and Full Screen buttons: faces shown (0 plain, 1 selected)
// and whether each can be pressed.
struct ModeButtons {
    int previewFace, voutFace, bothFace;
    bool vout, both, fullScreen;
    bool operator==(const ModeButtons&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ModeButtons& b) {
    return out << "faces " << b.previewFace << b.voutFace << b.bothFace << " enabled " << b.vout
               << b.both << b.fullScreen;
}

ModeButtons ShownModeButtons() {
    UIPreferFrame& prefer = g_mainWnd.m_preferFrame;
    return {prefer.m_previewBtn.Index(),
            prefer.m_voutBtn.Index(),
            prefer.m_bothBtn.Index(),
            prefer.m_voutBtn.IsEnabled(),
            prefer.m_bothBtn.IsEnabled(),
            g_mainWnd.m_controlFrame.button(UIControlFrame::kFullScreen).IsEnabled()};
}

}  // namespace

TEST(DisplayModes, VideoOutAndBothViewsUseTheSecondScreen) {
    vtn::test::ProgramFolderCopy folder("vtn_modes");
    setenv("VTN_SOUND", "file", 1);
    setenv("VTN_CAPTURE_FILE", (kFixtures + "/tone440_7s.wav").c_str(), 1);
    setenv("VTN_PLAYBACK_FILE", (folder.dir + "/playback.wav").c_str(), 1);
    setenv("VTN_MESSAGE_BOX", "log", 1);
    setenv("VTN_POWER", "record", 1);
    setenv("VTN_POWER_RECORD", (folder.dir + "/power").c_str(), 1);
    ASSERT_TRUE(vtn::test::CreateMainWindow(folder));
    const auto screens = vtn::ui::GetScreens();
    ASSERT_EQ(screens.size(), 2u);
    ASSERT_EQ(screens[1].geometry.Width(), 800);
    ASSERT_EQ(screens[1].geometry.Height(), 600);
    EXPECT_GE(g_adapterCount, 2);
    EXPECT_EQ(g_scene.displayMode.load(), kModePreview);

    CTintara tone;
    unsigned char r, g, b;
    tone.GetRGB(440.0, &r, &g, &b);
    const int toneHue = vtn::test::HueOf(r, g, b);
    vtn::ui::PumpMessages(300);
    g_mainWnd.StartStop();
    ASSERT_EQ(g_voiceStarted, 1);
    vtn::ui::PumpMessages(1000);
    // Nothing of the picture is on the second screen yet.
    const int before = ScreenHue(1);
    EXPECT_TRUE(before < 0 || HueDistance(before, toneHue) > 25) << before;

    // Video out: the full-screen window covers the second screen and the frames go there.
    ASSERT_EQ(g_mainWnd.EnterVideoOutMode(0), 1);
    EXPECT_EQ(g_scene.displayMode.load(), kModeVideoOut);
    EXPECT_TRUE(vtn::ui::IsWindowVisible(g_mainWnd.m_fullScreen.Handle()));
    ExpectRect(vtn::ui::GetWindowRect(g_mainWnd.m_fullScreen.Handle()), screens[1].geometry);
    ASSERT_NE(g_mainWnd.m_fullScreen.Widget(), nullptr);
    EXPECT_EQ(g_mainWnd.m_fullScreen.Widget()->screen(), ScreenAt(1));
    EXPECT_EQ(g_mainWnd.m_fullScreen.ClientWidth(), 800u);
    EXPECT_EQ(g_mainWnd.m_fullScreen.ClientHeight(), 600u);
    // The window on the second screen is drawn by read-back: frames of its size arrive.
    EXPECT_TRUE(WindowGetsFrames(g_mainWnd.m_fullScreen, 800, 600, 4000));

    // Leaving gives the preview back in the 1124 x 768 window; the second screen is left.
    ASSERT_EQ(g_mainWnd.LeaveVideoOutMode(), 1);
    ExpectPreviewBack();
    vtn::ui::PumpMessages(300);
    const int after = ScreenHue(1);
    EXPECT_TRUE(after < 0 || HueDistance(after, toneHue) > 25) << after;

    // Both views: the preview stays and a second picture covers the second screen.
    ASSERT_EQ(g_mainWnd.EnterBothMode(0), 1);
    EXPECT_EQ(g_scene.displayMode.load(), kModeBoth);
    EXPECT_EQ(g_scene.secondViewActive.load(), 1);
    EXPECT_EQ(g_outputCount.load(), 2);
    EXPECT_EQ(g_scene.viewWindowWidth[1], 800.0f);
    EXPECT_EQ(g_scene.viewWindowHeight[1], 600.0f);
    EXPECT_TRUE(vtn::ui::IsWindowVisible(g_mainWnd.Handle()));
    vtn::ui::PumpMessages(500);
    ASSERT_EQ(g_mainWnd.LeaveBothMode(), 1);
    ExpectPreviewBack();
    EXPECT_EQ(g_scene.secondViewActive.load(), 0);
    EXPECT_EQ(g_outputCount.load(), 1);
    vtn::ui::PumpMessages(300);
    const int afterBoth = ScreenHue(1);
    EXPECT_TRUE(afterBoth < 0 || HueDistance(afterBoth, toneHue) > 25) << afterBoth;

    // The chosen resolution (the first screen's own size on a first start) is beyond the second
    // screen: the user is asked, and No leaves the preview as it was.
    std::vector<std::string> asked;
    int answer = vtn::ui::IDNO;
    vtn::ui::SetMessageBoxAnswerer([&](const std::string& text, const std::string&, unsigned) {
        asked.push_back(text);
        return answer;
    });
    const std::string question =
        "Current screen resolution is out of the range supporting your pc video output device. "
        "It will be output at 800 * 600 resolution. Do you want to continue?";
    const ModeButtons preview{1, 0, 0, true, true, true};
    EXPECT_EQ(g_mainWnd.EnterVideoOutMode(1), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], question + " ");
    EXPECT_EQ(g_scene.displayMode.load(), kModePreview);
    // The fallback the VOut button takes gives the buttons back their preview look.
    EXPECT_EQ(g_mainWnd.EnterPreviewMode(), 1);
    EXPECT_EQ(ShownModeButtons(), preview);

    // Yes: the video out at the second screen's size, its button selected, the others shut.
    answer = vtn::ui::IDYES;
    ASSERT_EQ(g_mainWnd.EnterVideoOutMode(1), 1);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(g_scene.viewWindowWidth[0], 800.0f);
    EXPECT_EQ(ShownModeButtons(), (ModeButtons{0, 1, 0, true, false, false}));
    ASSERT_EQ(g_mainWnd.LeaveVideoOutMode(), 1);
    EXPECT_EQ(g_mainWnd.EnterPreviewMode(), 1);
    EXPECT_EQ(ShownModeButtons(), preview);

    ASSERT_EQ(g_mainWnd.EnterBothMode(1), 1);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2], question);
    EXPECT_EQ(ShownModeButtons(), (ModeButtons{0, 0, 1, false, true, false}));
    ASSERT_EQ(g_mainWnd.LeaveBothMode(), 1);
    ExpectPreviewBack();
    EXPECT_EQ(g_mainWnd.EnterPreviewMode(), 1);

    // Started in video out or both views by the options: the panel takes the mode through its
    // own buttons, so it knows its output (a second press of the same button changes nothing).
    const struct {
        const char* mode;
        int displayMode;
        int outputIndex;
        ModeButtons shown;
    } starts[] = {{"VOUT", kModeVideoOut, 1, {0, 1, 0, true, false, false}},
                  {"BOTH", kModeBoth, 2, {0, 0, 1, false, true, false}}};
    for (const auto& start : starts) {
        g_mainWnd.m_options = {{"MODE", start.mode}};
        g_mainWnd.ApplyStartOptions();
        EXPECT_EQ(g_scene.displayMode.load(), start.displayMode) << start.mode;
        EXPECT_EQ(g_mainWnd.m_preferFrame.m_outputIndex, start.outputIndex) << start.mode;
        EXPECT_EQ(ShownModeButtons(), start.shown) << start.mode;
        ASSERT_EQ(start.displayMode == kModeVideoOut ? g_mainWnd.LeaveVideoOutMode()
                                                     : g_mainWnd.LeaveBothMode(),
                  1)
            << start.mode;
        EXPECT_EQ(g_mainWnd.EnterPreviewMode(), 1);
        EXPECT_EQ(g_mainWnd.m_preferFrame.m_outputIndex, 0);
    }
    g_mainWnd.m_options.clear();
    vtn::ui::SetMessageBoxAnswerer({});

    vtn::ui::SendMessage(g_mainWnd.Handle(), vtn::ui::WM_CLOSE);
    vtn::audio::DestroyAudioModules();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    auto x = std::make_unique<vtn::test::XSession>(1280, 1024, true);
    if (!x->Ok()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    setenv("DISPLAY", x->DisplayName().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const int result = RUN_ALL_TESTS();
    vtn::ui::ShutdownApplication();
    x.reset();
    return result;
}
