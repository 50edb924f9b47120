/*
 * Drives the render windows with hand-sent messages and checks what reaches a recording host, the
 * cursor counter and the painted picture. The fixture puts a 400 x 300 preview in a popup frame
 * and fixes the two range handles, so mouse positions in the tests map to known handles and
 * frequencies. Messages build on one another within a test, so the order of press, move and
 * release matters. Later tests cover the full-screen and second-display windows, their fit to a
 * screen and a widget that outlives its window.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "platform/ui/Application.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Shell.h"
#include "platform/ui/ToolTip.h"
#include "platform/ui/tests/UiEnvironment.h"
#include "visual/d3d/RenderWindow.h"
#include "visual/d3d/YDXDevice.h"

using namespace vtn;
using ui::MakeLParam;

namespace {

// Stands in for the application behind the windows: setters store their value and calls are
// counted or listed, so a test can read back what a message caused.
class FakeHost : public RenderWindowHost {
public:
    bool RangeHandlesActive() const override { return active; }
    float RespFreqMin() const override { return minHz; }
    float RespFreqMax() const override { return maxHz; }
    void SetRespFreqMin(float hz) override { minHz = hz; }
    void SetRespFreqMax(float hz) override { maxHz = hz; }
    void SetStatusCode(int c) override { status = c; }
    void CloseDropDowns() override { ++dropDownsClosed; }
    ui::LResult HandleShortcutKeys(uint32_t message, ui::WParam w, ui::LParam) override {
        // A key press is recorded and answered with 0; other messages get 1 and leave no trace.
        if (message == ui::WM_KEYDOWN) keys.push_back(int(w));
        return message == ui::WM_KEYDOWN ? 0 : 1;
    }
    bool active{true};
    float minHz{100}, maxHz{8000};
    int status{-1};
    int dropDownsClosed{};
    std::vector<int> keys;
};

class RenderWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host is registered before the windows exist, so messages sent during their creation
        // already find it.
        SetRenderWindowHost(&host);
        ASSERT_TRUE(frame.Create({.name = "Main",
                                  .style = ui::WS_POPUP | ui::WS_VISIBLE,
                                  .rect = {100, 100, 500, 500}}));
        ASSERT_TRUE(preview.Create("RenderSurface", ui::WS_CHILD | ui::WS_VISIBLE,
                                   {10, 10, 410, 310}, frame.Handle(), 0));
        // The handles are placed by hand, the maximum above the minimum because high frequencies
        // lie at the top. The points 370,50 and 370,250 used below fall inside them.
        preview.m_maxHandle = {361, 40, 401, 62};
        preview.m_minHandle = {361, 240, 401, 262};
    }
    void TearDown() override {
        // The host dies with the fixture, so its registration is withdrawn first.
        SetRenderWindowHost(nullptr);
        ui::ToolTip::Hide();
    }
    ui::LResult Send(ui::Window& w, uint32_t m, int x, int y, ui::WParam wp = 0) {
        return ui::SendMessage(w.Handle(), m, wp, MakeLParam(x, y));
    }
    FakeHost host;
    ui::Window frame;
    CRenderSurface preview;
};

TEST_F(RenderWindowTest, PresentShowsTheFrameInThePreview) {
    gfx::SetScreens({gfx::Screen{"fake", 0, 0, 1024, 768, 60, {}}});
    YDXEnum e;
    ASSERT_TRUE(e.Enumerate(true));
    YDXDevice device;
    ASSERT_EQ(device.Create(&e, &preview, true, 0), 1);
    // The back buffer takes the preview's size: 410 - 10 = 400 wide and 310 - 10 = 300 high.
    EXPECT_EQ(device.GetBackBufferDesc().width, 400u);
    EXPECT_EQ(device.GetBackBufferDesc().height, 300u);
    device.GetDevice()->Clear(0, nullptr, gfx::kClearTarget, 0xFF2040C0, 1.0f, 0);
    ASSERT_EQ(device.Present(), 1);
    const QImage shown = preview.LastImage();
    ASSERT_EQ(shown.width(), 400);
    EXPECT_EQ(shown.pixel(200, 150), 0xFF2040C0u);
    ui::PumpMessages(0);
    // The window paints the picture.
    const QImage painted = preview.Widget()->grab().toImage();
    // Checks the paint path as well: LastImage could be right while the widget drew something
    // else.
    EXPECT_EQ(painted.pixel(200, 150), 0xFF2040C0u);
}

TEST_F(RenderWindowTest, FrequencyAxisIsLogarithmicFromTopToBottom) {
    EXPECT_NEAR(preview.FrequencyAt(0), 22050.0f, 0.5f);
    EXPECT_NEAR(preview.FrequencyAt(300), 40.0f, 0.01f);
    // A position above the window is held at the top edge.
    EXPECT_NEAR(preview.FrequencyAt(-20), 22050.0f, 0.5f);
    // On a logarithmic axis the middle is the geometric mean, sqrt(22050 * 40), about 939 Hz, not
    // the arithmetic mean of 11045 Hz.
    EXPECT_NEAR(preview.FrequencyAt(150), std::sqrt(22050.0f * 40.0f), 0.5f);
    // A handle's frequency is read one pixel beyond the edge that faces the other handle: 240 - 1
    // = 239 for the minimum, 62 + 1 = 63 for the maximum.
    EXPECT_NEAR(preview.GetMinHandleFrequency(), preview.FrequencyAt(239), 0.01f);
    EXPECT_NEAR(preview.GetMaxHandleFrequency(), preview.FrequencyAt(63), 0.01f);
}

TEST_F(RenderWindowTest, DraggingTheMaximumStopsAboveTheMinimumHandle) {
    Send(preview, ui::WM_LBUTTONDOWN, 370, 50, ui::MK_LBUTTON);
    EXPECT_EQ(preview.m_draggingMax, 1);
    EXPECT_EQ(host.dropDownsClosed, 1);
    // x = 200 is off the handle, yet the drag goes on: after the press the height alone sets the
    // frequency. Status 50 belongs to the maximum, 51 to the minimum.
    Send(preview, ui::WM_MOUSEMOVE, 200, 100, ui::MK_LBUTTON);
    EXPECT_EQ(host.status, 50);
    EXPECT_NEAR(host.maxHz, preview.FrequencyAt(100), 0.5f);
    Send(preview, ui::WM_MOUSEMOVE, 200, 290, ui::MK_LBUTTON);  // below the minimum handle
    EXPECT_NEAR(host.maxHz, preview.GetMinHandleFrequency(), 0.5f);
    Send(preview, ui::WM_LBUTTONUP, 200, 290);
    EXPECT_EQ(host.status, 0);  // the status text clears at once
    EXPECT_EQ(preview.m_draggingMax, 0);
}

TEST_F(RenderWindowTest, DraggingTheMinimumBelowTheWindowStopsAtFortyHertz) {
    Send(preview, ui::WM_LBUTTONDOWN, 370, 250, ui::MK_LBUTTON);
    EXPECT_EQ(preview.m_draggingMin, 1);
    // y = 900 is far below the 300-pixel window and is held at the bottom edge, which is 40 Hz.
    Send(preview, ui::WM_MOUSEMOVE, 200, 900, ui::MK_LBUTTON);
    EXPECT_EQ(host.status, 51);
    EXPECT_FLOAT_EQ(host.minHz, 40.0f);
    Send(preview, ui::WM_MOUSEMOVE, 200, -30, ui::MK_LBUTTON);  // above the maximum handle
    EXPECT_NEAR(host.minHz, preview.GetMaxHandleFrequency(), 0.5f);
    Send(preview, ui::WM_LBUTTONUP, 200, 0);
}

TEST_F(RenderWindowTest, NothingIsDraggedWithOneShapeImage) {
    // With the range handles inactive, a press on the handle starts no drag and the host keeps its
    // 8000 Hz.
    host.active = false;
    Send(preview, ui::WM_LBUTTONDOWN, 370, 50, ui::MK_LBUTTON);
    Send(preview, ui::WM_MOUSEMOVE, 200, 100, ui::MK_LBUTTON);
    EXPECT_FLOAT_EQ(host.maxHz, 8000.0f);
    Send(preview, ui::WM_LBUTTONUP, 200, 100);
}

// Handles are numbered 0 for the maximum and 1 for the minimum; -1 means none.
TEST_F(RenderWindowTest, TipWaitsOnFirstHoverAndFollowsAtOnce) {
    Send(preview, ui::WM_MOUSEMOVE, 370, 50);
    EXPECT_EQ(preview.m_hoverHandle, 0);
    EXPECT_FALSE(preview.m_tipVisible);  // shows after a second
    // The timer message is sent by hand, so the test need not wait out the delay.
    Send(preview, ui::WM_TIMER, 0, 0);
    EXPECT_TRUE(preview.m_tipVisible);
    EXPECT_EQ(preview.m_tipHandle, 0);
    Send(preview, ui::WM_MOUSEMOVE, 370, 250);  // straight to the other handle
    EXPECT_TRUE(preview.m_tipVisible);
    EXPECT_EQ(preview.m_tipHandle, 1);
    Send(preview, ui::WM_MOUSEMOVE, 100, 150);  // off both handles
    EXPECT_FALSE(preview.m_tipVisible);
    EXPECT_EQ(preview.m_tipHandle, -1);
}

TEST_F(RenderWindowTest, FullScreenHidesTheCursorAndPassesKeys) {
    CRenderFullScreen full;
    ASSERT_TRUE(
        full.Create("FullScreen", ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 320, 240}, nullptr, 0));
    // ShowCursor returns the counter after changing it, so a true call followed by a false one
    // reads it and leaves it unchanged. shown is therefore one more than the resting count.
    const int shown = ui::ShowCursor(true);
    ui::ShowCursor(false);
    Send(full, ui::WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(full.m_cursorVisible, 0);
    EXPECT_EQ(ui::ShowCursor(true), shown - 1);  // hidden once: one below where it was
    ui::ShowCursor(false);
    // A second hide here would lower the counter twice, and the single leave below could not bring
    // it back to shown.
    Send(full, ui::WM_MOUSEMOVE, 12, 10);  // tracks the leave instead
    EXPECT_EQ(full.m_cursorVisible, 0);
    ui::SendMessage(full.Handle(), ui::WM_MOUSELEAVE);
    EXPECT_EQ(full.m_cursorVisible, 1);
    EXPECT_EQ(ui::ShowCursor(true), shown);
    ui::ShowCursor(false);
    // With hiding switched off, a move must leave the cursor visible.
    full.m_hidingEnabled = 0;
    Send(full, ui::WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(full.m_cursorVisible, 1);
    ui::SendMessage(full.Handle(), ui::WM_KEYDOWN, 'R', 0);
    EXPECT_EQ(host.keys, std::vector<int>{'R'});
}

TEST_F(RenderWindowTest, SecondWindowIgnoresButtonsAndHidesTheCursor) {
    CRenderSurfaceSecond second;
    ASSERT_TRUE(
        second.Create("RenderSurfaceSecond", ui::WS_POPUP | ui::WS_VISIBLE, {}, nullptr, 0));
    EXPECT_EQ(Send(second, ui::WM_LBUTTONDOWN, 5, 5), 0);
    Send(second, ui::WM_MOUSEMOVE, 5, 5);
    EXPECT_EQ(second.m_cursorVisible, 0);
    ui::SendMessage(second.Handle(), ui::WM_MOUSELEAVE);
    EXPECT_EQ(second.m_cursorVisible, 1);
}

TEST_F(RenderWindowTest, CoverScreenSizesTheWindowToItsScreen) {
    CRenderFullScreen full;
    ASSERT_TRUE(
        full.Create("FullScreen", ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 10, 10}, nullptr, 0));
    ASSERT_TRUE(CoverScreen(full.Handle(), 0));
    const auto screen = ui::GetScreens().at(0).geometry;
    const auto r = ui::GetWindowRect(full.Handle());
    EXPECT_EQ(r.right - r.left, screen.right - screen.left);
    EXPECT_EQ(r.bottom - r.top, screen.bottom - screen.top);
    // There is no screen with index 9, so the call reports failure.
    EXPECT_FALSE(CoverScreen(full.Handle(), 9));
}

TEST_F(RenderWindowTest, WidgetLeftBehindNeverCallsTheDestroyedWindow) {
    // The widget is deleted later than its window; whatever still reaches the widget (the queued
    // look after a show, a new native window) must not reach the window object.
    auto second = std::make_unique<CRenderSurfaceSecond>();
    ASSERT_TRUE(
        second->Create("RenderSurfaceSecond", ui::WS_POPUP | ui::WS_VISIBLE, {}, nullptr, 0));
    // QPointer turns null by itself when the widget is deleted, which lets the test see both that
    // it outlives the window and that it goes in the end.
    const QPointer<QWidget> widget = second->Widget();
    ASSERT_TRUE(widget);
    second.reset();
    ASSERT_TRUE(widget);
    QEvent changed(QEvent::WinIdChange);
    QCoreApplication::sendEvent(widget, &changed);
    QEvent shown(QEvent::Show);
    QCoreApplication::sendEvent(widget, &shown);
    // The deferred deletion runs while messages are pumped, so the widget is gone only after this.
    ui::PumpMessages(50);
    EXPECT_FALSE(widget);
}

}  // namespace
