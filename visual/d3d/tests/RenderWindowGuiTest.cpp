// Render windows on a real X server: an Xvfb of two screens started for this test program, so the
// preview and the second-display window are shown through native windows and read off the screen.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gfx/Device.h"
#include "platform/gfx/ShmPresenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "tests/e2e/Desktop.h"
#include "visual/d3d/RenderWindow.h"
#include "visual/d3d/YDXDevice.h"

using namespace vtn;

namespace {

// A pixel of a screen, in that screen's own coordinates.
QRgb ScreenPixel(int screenIndex, int x, int y) {
    QScreen* screen = QGuiApplication::screens().at(screenIndex);
    return screen->grabWindow(0, x, y, 1, 1).toImage().pixel(0, 0);
}

// Shows frames until the screen shows the colour (a new window needs a moment to be mapped).
bool PresentUntilShown(YDXDevice& device, uint32_t colour, int screen, int x, int y) {
    for (int i = 0; i < 50; ++i) {
        device.GetDevice()->Clear(0, nullptr, gfx::kClearTarget, colour, 1.0f, 0);
        EXPECT_EQ(device.Present(), 1);
        ui::PumpMessages(20);
        if ((ScreenPixel(screen, x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    }
    return false;
}

// A main window with the preview surface inside it.
void ShowPreview(ui::Window& frame, CRenderSurface& preview) {
    ASSERT_TRUE(frame.Create(
        {.name = "Main", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = {0, 0, 420, 320}}));
    ASSERT_TRUE(preview.Create("RenderSurface", ui::WS_CHILD | ui::WS_VISIBLE, {10, 10, 410, 310},
                               frame.Handle(), 0));
}

// The preview shown on screen with a device presenting into it.
struct PreviewWithDevice {
    ui::Window frame;
    CRenderSurface preview;
    YDXEnum adapters;
    YDXDevice device;
};

void Open(PreviewWithDevice& p) {
    ShowPreview(p.frame, p.preview);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(p.adapters.Enumerate(true));
    ASSERT_EQ(p.device.Create(&p.adapters, &p.preview, true, 0), 1);
}

TEST(RenderWindowsOnX11, PreviewShowsARenderedFrame) {
    ASSERT_TRUE(ui::HasNativeWindows());
    PreviewWithDevice p;
    Open(p);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_NE(p.preview.NativeWindow(), 0u);
    EXPECT_TRUE(PresentUntilShown(p.device, 0xFF20C040, 0, 200, 150));
}

// Each way of presenting (shared memory, which a software renderer takes, and the window surface
// a GPU takes) shows the frame upright, whether the back buffer has the window's size or is
// scaled to it.
struct PresentWay {
    const char* name;
    bool sharedMemory;
    uint32_t backBufferWidth, backBufferHeight;  // 0: the window's size
};

class PresentWays : public ::testing::TestWithParam<PresentWay> {};

TEST_P(PresentWays, ShowTheFrameUprightAndWhole) {
    const PresentWay way = GetParam();
    gfx::detail::AllowSharedMemoryPresenting(way.sharedMemory);
    struct Restore {
        ~Restore() { gfx::detail::AllowSharedMemoryPresenting(true); }
    } restore;
    PreviewWithDevice screen;
    Open(screen);
    if (::testing::Test::HasFatalFailure()) return;
    YDXDevice& device = screen.device;
    gfx::Device& d = *device.GetDevice();
    if (way.backBufferWidth != 0) {
        gfx::PresentParameters params = d.GetPresentParameters();
        params.backBufferWidth = way.backBufferWidth;
        params.backBufferHeight = way.backBufferHeight;
        ASSERT_EQ(d.Reset(&params), gfx::kOk);
    }
    const auto& p = d.GetPresentParameters();
    const int32_t w = int32_t(p.backBufferWidth), h = int32_t(p.backBufferHeight);
    // Top half red, bottom half blue, a green column at the right edge.
    constexpr uint32_t kTop = 0xFFE02020, kBottom = 0xFF2020E0, kEdge = 0xFF20E020;
    bool shown = false;
    for (int i = 0; i < 50 && !shown; ++i) {
        const gfx::Rect top{0, 0, w, h / 2}, bottom{0, h / 2, w, h}, edge{w - w / 8, 0, w, h};
        d.Clear(1, &top, gfx::kClearTarget, kTop, 1.0f, 0);
        d.Clear(1, &bottom, gfx::kClearTarget, kBottom, 1.0f, 0);
        d.Clear(1, &edge, gfx::kClearTarget, kEdge, 1.0f, 0);
        ASSERT_EQ(device.Present(), 1);
        ui::PumpMessages(20);
        // The preview lies at 10,10 and is 400 x 300 on the screen.
        shown = (ScreenPixel(0, 110, 60) & 0xFFFFFF) == (kTop & 0xFFFFFF);
    }
    ASSERT_TRUE(shown) << way.name;
    EXPECT_EQ(ScreenPixel(0, 110, 260) & 0xFFFFFF, kBottom & 0xFFFFFF) << way.name;
    EXPECT_EQ(ScreenPixel(0, 405, 60) & 0xFFFFFF, kEdge & 0xFFFFFF) << way.name;
    EXPECT_EQ(ScreenPixel(0, 405, 260) & 0xFFFFFF, kEdge & 0xFFFFFF) << way.name;
    EXPECT_EQ(ScreenPixel(0, 12, 12) & 0xFFFFFF, kTop & 0xFFFFFF) << way.name;
    EXPECT_EQ(ScreenPixel(0, 12, 307) & 0xFFFFFF, kBottom & 0xFFFFFF) << way.name;
}

INSTANTIATE_TEST_SUITE_P(RenderWindowsOnX11, PresentWays,
                         ::testing::Values(PresentWay{"SharedMemory", true, 0, 0},
                                           PresentWay{"SharedMemoryScaled", true, 200, 150},
                                           PresentWay{"WindowSurface", false, 0, 0},
                                           PresentWay{"WindowSurfaceScaled", false, 200, 150}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderWindowsOnX11, AnExposedPreviewCountsAnExposure) {
    PreviewWithDevice p;
    Open(p);
    if (::testing::Test::HasFatalFailure()) return;
    YDXDevice& device = p.device;
    CRenderSurface& preview = p.preview;
    ui::Window& frame = p.frame;
    ASSERT_TRUE(PresentUntilShown(device, 0xFF20C040, 0, 200, 150));
    ui::PumpMessages(100);
    const uint32_t before = preview.exposures.load();
    // Presenting alone is no exposure.
    PresentUntilShown(device, 0xFF4020C0, 0, 200, 150);
    ui::PumpMessages(100);
    EXPECT_EQ(preview.exposures.load(), before);
    // Hidden and shown again (as when un-minimised), the window has lost its picture.
    ui::ShowWindow(frame.Handle(), ui::SW_HIDE);
    ui::PumpMessages(100);
    ui::ShowWindow(frame.Handle(), ui::SW_SHOW);
    for (int i = 0; i < 50 && preview.exposures.load() == before; ++i) ui::PumpMessages(20);
    EXPECT_GT(preview.exposures.load(), before);
}

TEST(RenderWindowsOnX11, SecondScreenGetsTheVideoOutWindow) {
    const auto screens = ui::GetScreens();
    ASSERT_EQ(screens.size(), 2u);
    YDXEnum e;
    BindGraphicsToWindowSystem();
    ASSERT_TRUE(e.Enumerate(true));
    ASSERT_EQ(e.GetAdapterCount(), 2u);
    CRenderSurfaceSecond second;
    ASSERT_TRUE(
        second.Create("RenderSurfaceSecond", ui::WS_POPUP | ui::WS_VISIBLE, {}, nullptr, 0));
    ASSERT_TRUE(CoverScreen(second.Handle(), 1));
    ASSERT_TRUE(e.SelectDevice(1, 0));
    YDXDevice device;
    ASSERT_EQ(device.Create(&e, &second, false, 0), 1);
    const auto& g = screens[1].geometry;
    EXPECT_TRUE(
        PresentUntilShown(device, 0xFFC02040, 1, (g.right - g.left) / 2, (g.bottom - g.top) / 2));
    // The first screen does not show it.
    EXPECT_NE(ScreenPixel(0, 320, 240) & 0xFFFFFF, 0xC02040u);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Two 640 x 480 screens side by side.
    e2e::XServer server(640, 480, 2);
    if (!server.Ok()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    setenv("DISPLAY", server.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ui::EnsureApplication();
    const int result = RUN_ALL_TESTS();
    ui::ShutdownApplication();
    return result;
}
