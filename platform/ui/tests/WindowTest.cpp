/*
 * Exercises the window layer with real windows: creation and destruction, coordinates, stacking
 * order, mouse routing, painting, closing and file drops. Most tests create recorder windows from
 * the Popup and Child parameters, let pending events run with Settle, act through window calls or
 * simulated input, and then compare the recorded messages. A popup's rectangle and the simulated
 * mouse points are in screen coordinates, a child's rectangle in its parent's client area. The
 * logs grow through a whole test, so later counts include earlier messages unless the log is
 * cleared.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "platform/ui/Application.h"
#include "platform/ui/TestInput.h"
#include "platform/ui/Window.h"
#include "platform/ui/tests/Recorder.h"
#include "platform/ui/tests/UiEnvironment.h"

using namespace vtn::ui;
using vtn::ui::testing::Logged;
using vtn::ui::testing::Recorder;
namespace input = vtn::ui::test;

namespace {

// For a popup, `parent` names its owner: the rectangle stays in screen coordinates, and the owner
// affects stacking and lifetime.
CreateParams Popup(Rect r, std::uint32_t exStyle = 0, WindowHandle owner = nullptr) {
    return {.name = "popup",
            .style = WS_POPUP | WS_VISIBLE,
            .exStyle = exStyle,
            .rect = r,
            .parent = owner};
}

CreateParams Child(WindowHandle parent, Rect r) {
    return {.name = "child", .style = WS_CHILD | WS_VISIBLE, .rect = r, .parent = parent};
}

// Runs the message pump so that what showing, moving or destroying a window has queued is handled
// before the next step.
void Settle() {
    PumpMessages(20);
}

}  // namespace

TEST(Windows, CreateAndDestroyReachParentBeforeChildren) {
    // One log shared by both windows gives the order between them, which their separate logs could
    // not. It is declared first because the recorders may write to it until they are destroyed.
    std::vector<Logged> all;
    Recorder parent(&all), child(&all);
    ASSERT_TRUE(parent.Create(Popup({10, 10, 110, 60})));
    ASSERT_TRUE(child.Create(Child(parent.Handle(), {5, 5, 25, 25})));
    EXPECT_EQ(all.front().message, WM_CREATE);
    EXPECT_EQ(GetParent(child.Handle()), parent.Handle());
    EXPECT_EQ(GetChildren(parent.Handle()), std::vector<WindowHandle>{child.Handle()});
    // The handles are kept because the checks after the destruction still need their values.
    const WindowHandle c = child.Handle(), p = parent.Handle();
    all.clear();
    parent.Destroy();
    std::vector<std::pair<WindowHandle, std::uint32_t>> destroys;
    for (auto& e : all)
        if (e.message == WM_DESTROY) destroys.emplace_back(e.window, e.message);
    ASSERT_EQ(destroys.size(), 2u);
    EXPECT_EQ(destroys[0].first, p);
    EXPECT_EQ(destroys[1].first, c);
    EXPECT_FALSE(IsWindow(c));
    // The child's C++ object is still alive here; it is its window that went with the parent.
    EXPECT_FALSE(child.IsCreated());
    Settle();
}

TEST(Windows, ChildWithoutVisibleStyleStaysHiddenWhenItsParentIsShown) {
    Recorder parent, hidden, shown;
    ASSERT_TRUE(parent.Create({.name = "parent", .style = WS_POPUP, .rect = {0, 0, 100, 100}}));
    ASSERT_TRUE(hidden.Create(
        {.name = "hidden", .style = WS_CHILD, .rect = {0, 0, 50, 50}, .parent = parent.Handle()}));
    ASSERT_TRUE(shown.Create(Child(parent.Handle(), {50, 50, 90, 90})));
    // Qt shows the children of a widget along with it unless they were hidden explicitly, so the
    // layer has to keep `hidden` out of this.
    ShowWindow(parent.Handle(), SW_SHOW);
    Settle();
    EXPECT_FALSE(IsWindowVisible(hidden.Handle()));
    EXPECT_TRUE(IsWindowVisible(shown.Handle()));
    ShowWindow(hidden.Handle(), SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(hidden.Handle()));
}

TEST(Windows, CreateRefusedByItsHandlerFails) {
    Recorder r;
    r.onMessage = [](std::uint32_t m, WParam, LParam) -> LResult {
        // The -1 is returned straight from the recorder and refuses the creation; 0 lets the other
        // messages go on to the default processing.
        return m == WM_CREATE ? -1 : 0;
    };
    EXPECT_FALSE(r.Create(Popup({0, 0, 10, 10})));
    EXPECT_FALSE(r.IsCreated());
}

TEST(Windows, ChildRectanglesAreInParentClientCoordinates) {
    Recorder parent, child;
    ASSERT_TRUE(parent.Create(Popup({100, 50, 300, 150})));
    ASSERT_TRUE(child.Create(Child(parent.Handle(), {10, 20, 40, 30})));
    Settle();
    EXPECT_EQ(GetWindowRect(parent.Handle()), (Rect{100, 50, 300, 150}));
    // The parent's corner (100, 50) is added to the child's {10, 20, 40, 30}, which gives {110,
    // 70, 140, 80} and a client area of 30 by 10.
    EXPECT_EQ(GetWindowRect(child.Handle()), (Rect{110, 70, 140, 80}));
    EXPECT_EQ(GetClientRect(child.Handle()), (Rect{0, 0, 30, 10}));
    EXPECT_EQ(ClientToScreen(child.Handle(), {1, 2}), (Point{111, 72}));
    // SWP_NOSIZE makes the two zeros for width and height count for nothing, so the window stays
    // 200 by 100.
    ASSERT_TRUE(SetWindowPos(parent.Handle(), HWND_TOP, 120, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(GetWindowRect(parent.Handle()), (Rect{120, 60, 320, 160}));
    // The child moved along with its parent, from (110, 70) to (130, 80), without a call of its
    // own.
    EXPECT_EQ(ScreenToClient(child.Handle(), {130, 80}), (Point{0, 0}));
}

TEST(Windows, MouseGoesToTheFrontWindowExceptThroughItsRegionsHoles) {
    Recorder back, front;
    ASSERT_TRUE(back.Create(Popup({0, 0, 200, 200})));
    ASSERT_TRUE(front.Create(Popup({50, 50, 150, 150})));
    // The front window keeps its left half only.
    ASSERT_TRUE(SetWindowRegion(front.Handle(), vtn::dib::Region(Rect{0, 0, 50, 100}), true));
    Settle();
    EXPECT_EQ(WindowFromPoint({60, 60}), front.Handle());
    // This is (90, 10) inside the front window, past the 50 columns its region keeps, so the
    // window behind is found.
    EXPECT_EQ(WindowFromPoint({140, 60}), back.Handle());
    // The order of the clicks matters: the second one raises the back window, which would then
    // cover (60, 60) as well.
    ASSERT_TRUE(input::Click({60, 60}));
    ASSERT_TRUE(input::Click({140, 60}));
    ASSERT_EQ(front.Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(PointFromLParam(front.Of(WM_LBUTTONDOWN)[0].l), (Point{10, 10}));
    ASSERT_EQ(back.Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(PointFromLParam(back.Of(WM_LBUTTONDOWN)[0].l), (Point{140, 60}));
    EXPECT_TRUE(GetWindowRegion(front.Handle()).has_value());
    // The click raised the back window; brought forward again without its region, the front
    // window takes the whole rectangle.
    EXPECT_EQ(WindowFromPoint({60, 60}), back.Handle());
    SetWindowRegion(front.Handle(), std::nullopt, false);
    BringWindowToTop(front.Handle());
    EXPECT_EQ(WindowFromPoint({140, 60}), front.Handle());
}

TEST(Windows, OwnedPopupStaysInFrontAndDiesWithItsOwner) {
    Recorder owner, other;
    ASSERT_TRUE(owner.Create(Popup({0, 0, 100, 100})));
    // Made with new to show that the owner's end destroys the popup's window but not its C++
    // object, which the test deletes itself.
    auto* popup = new Recorder;
    ASSERT_TRUE(popup->Create(Popup({10, 10, 50, 50}, WS_EX_TOPMOST, owner.Handle())));
    // Created last and covering the same area, it would be in front if the popup were not topmost.
    ASSERT_TRUE(other.Create(Popup({0, 0, 100, 100})));
    EXPECT_EQ(GetOwner(popup->Handle()), owner.Handle());
    EXPECT_EQ(GetTopLevelWindows().front(), popup->Handle());
    BringWindowToTop(owner.Handle());
    auto order = GetTopLevelWindows();
    EXPECT_EQ(order[0], popup->Handle());
    EXPECT_EQ(order[1], owner.Handle());
    const WindowHandle p = popup->Handle();
    owner.Destroy();
    EXPECT_FALSE(IsWindow(p));
    delete popup;
    Settle();
}

// The player owns its list and the main window owns the player: raising the main window brings
// both back above it, the list still over the player.
TEST(Windows, WindowsOwnedAtAnyDepthComeAboveTheirRaisedOwnerInTheirOrder) {
    Recorder owner, other;
    ASSERT_TRUE(owner.Create(Popup({0, 0, 100, 100})));
    Recorder owned, ownedByOwned;
    ASSERT_TRUE(owned.Create(Popup({10, 10, 80, 80}, 0, owner.Handle())));
    ASSERT_TRUE(ownedByOwned.Create(Popup({20, 20, 60, 60}, 0, owned.Handle())));
    ASSERT_TRUE(other.Create(Popup({0, 0, 100, 100})));
    // Raising the unrelated window first gives the owner something to pass, so an order left over
    // from creation cannot meet the checks.
    BringWindowToTop(other.Handle());
    BringWindowToTop(owner.Handle());
    const auto order = GetTopLevelWindows();
    // Other top-level windows may exist, so the list is checked for at least four entries and by
    // its front ones.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], ownedByOwned.Handle());
    EXPECT_EQ(order[1], owned.Handle());
    EXPECT_EQ(order[2], owner.Handle());
    EXPECT_EQ(order[3], other.Handle());
    Settle();
}

TEST(Windows, CaptureTakesEveryMouseMessageUntilReleased) {
    Recorder parent, child;
    ASSERT_TRUE(parent.Create(Popup({0, 0, 200, 100})));
    ASSERT_TRUE(child.Create(Child(parent.Handle(), {10, 10, 30, 30})));
    Settle();
    // The handler returns 0 even when it takes or releases the capture, so the default processing
    // still follows.
    child.onMessage = [&](std::uint32_t m, WParam, LParam) -> LResult {
        if (m == WM_LBUTTONDOWN) SetCapture(child.Handle());
        if (m == WM_LBUTTONUP) ReleaseCapture();
        return 0;
    };
    ASSERT_TRUE(input::Mouse(input::MouseAction::Press, {15, 15}));
    EXPECT_EQ(GetCapture(), child.Handle());
    // This point lies over the parent and outside the child. The child still gets it, as (140,
    // 40), measured from its corner at (10, 10).
    ASSERT_TRUE(input::Mouse(input::MouseAction::Move, {150, 50}));
    EXPECT_EQ(GetCursorPos(), (Point{150, 50}));
    ASSERT_FALSE(child.Of(WM_MOUSEMOVE).empty());
    EXPECT_EQ(PointFromLParam(child.Of(WM_MOUSEMOVE).back().l), (Point{140, 40}));
    EXPECT_TRUE(parent.Of(WM_MOUSEMOVE).empty());
    ASSERT_TRUE(input::Mouse(input::MouseAction::Release, {150, 50}));
    EXPECT_EQ(child.Of(WM_LBUTTONUP).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(child.Of(WM_CAPTURECHANGED).size(), 1u);
    // The capture has ended, so a move over the same part of the parent now reaches the parent.
    input::Mouse(input::MouseAction::Move, {151, 50});
    EXPECT_FALSE(parent.Of(WM_MOUSEMOVE).empty());
}

// Two buttons side by side on a frame; the first is the one the window system reports the
// pointer to.
struct TwoButtons {
    // Members are destroyed in reverse order, so both buttons go before the frame that holds them.
    Recorder frame, held, other;
    bool Create() {
        // The && chain keeps the order: the buttons need the frame's handle, and nothing more is
        // created after a failure.
        return frame.Create(Popup({0, 0, 200, 100})) &&
               held.Create(Child(frame.Handle(), {10, 10, 30, 30})) &&
               other.Create(Child(frame.Handle(), {100, 10, 130, 30}));
    }
    // A press and its release, both reported to `held`.
    bool ClickReportedToHeld(Point press, Point release) {
        return input::MouseReportedTo(held.Handle(), input::MouseAction::Press, press) &&
               input::MouseReportedTo(held.Handle(), input::MouseAction::Release, release);
    }
};

// A busy program reads a press late: the window system may have reported it to a button that
// still held the pointer then (its hover capture), though the press was over another button.
// Read after that capture ended, the press and its release belong to the window under them.
TEST(Windows, APressReportedToAWindowThatLetThePointerGoReachesTheWindowUnderIt) {
    TwoButtons w;
    ASSERT_TRUE(w.Create());
    Settle();
    // The case depends on this: if a window held the capture, the press would rightly stay with
    // it.
    ASSERT_EQ(GetCapture(), nullptr);
    // The press is reported to `held`, but (115, 15) lies in `other`, which spans {100, 10, 130,
    // 30}; it must arrive there as (15, 5).
    ASSERT_TRUE(w.ClickReportedToHeld({115, 15}, {115, 15}));
    EXPECT_TRUE(w.held.Of(WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(w.held.Of(WM_LBUTTONUP).empty());
    ASSERT_EQ(w.other.Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(PointFromLParam(w.other.Of(WM_LBUTTONDOWN)[0].l), (Point{15, 5}));
    EXPECT_EQ(w.other.Of(WM_LBUTTONUP).size(), 1u);
    EXPECT_TRUE(w.frame.Of(WM_LBUTTONDOWN).empty());

    // Over none of the program's windows: no window of it takes the click.
    ASSERT_TRUE(w.ClickReportedToHeld({500, 400}, {500, 400}));
    EXPECT_TRUE(w.held.Of(WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(w.held.Of(WM_LBUTTONUP).empty());
    // Still the one press from the first click, as the log was not cleared.
    EXPECT_EQ(w.other.Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_TRUE(w.frame.Of(WM_LBUTTONDOWN).empty());

    // Over a window that is disabled, as a click made there would not, it acts on nothing.
    EnableWindow(w.other.Handle(), false);
    ASSERT_TRUE(w.ClickReportedToHeld({115, 15}, {115, 15}));
    EXPECT_EQ(w.other.Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_TRUE(w.held.Of(WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(w.frame.Of(WM_LBUTTONDOWN).empty());
}

// What stays with the window it is reported to: every press while it holds the capture, and the
// release, away from it, of a press made on it.
TEST(Windows, ThePressesOfAWindowHoldingThePointerAndItsOwnReleasesStayWithIt) {
    TwoButtons w;
    ASSERT_TRUE(w.Create());
    Settle();
    SetCapture(w.held.Handle());
    // With the capture, the press stays with `held` although `other` lies under it. Its position
    // is then outside `held`: (115, 15) less (10, 10) is (105, 5).
    ASSERT_TRUE(input::MouseReportedTo(w.held.Handle(), input::MouseAction::Press, {115, 15}));
    // Released between press and release, so what keeps the coming release with `held` is the
    // press it took, not the capture.
    ReleaseCapture();
    ASSERT_TRUE(input::MouseReportedTo(w.held.Handle(), input::MouseAction::Release, {115, 15}));
    ASSERT_EQ(w.held.Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(PointFromLParam(w.held.Of(WM_LBUTTONDOWN)[0].l), (Point{105, 5}));
    EXPECT_EQ(w.held.Of(WM_LBUTTONUP).size(), 1u);

    // No capture at all this time: the press is on `held` itself and the release over `other`, yet
    // both belong to `held`.
    ASSERT_TRUE(w.ClickReportedToHeld({15, 15}, {115, 15}));
    EXPECT_EQ(w.held.Of(WM_LBUTTONDOWN).size(), 2u);
    EXPECT_EQ(w.held.Of(WM_LBUTTONUP).size(), 2u);
    EXPECT_TRUE(w.other.Of(WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(w.other.Of(WM_LBUTTONUP).empty());
}

TEST(Windows, MouseLeaveComesOnceAfterTracking) {
    Recorder parent, child;
    ASSERT_TRUE(parent.Create(Popup({0, 0, 200, 100})));
    ASSERT_TRUE(child.Create(Child(parent.Handle(), {10, 10, 30, 30})));
    Settle();
    input::Mouse(input::MouseAction::Move, {15, 15});
    // Makes sure the mouse really entered the child, or the leaving below would prove nothing.
    ASSERT_FALSE(child.Of(WM_SETCURSOR).empty());
    // One request brings one leave message: the next move outside the child must not add a second.
    ASSERT_TRUE(TrackMouseLeave(child.Handle()));
    input::Mouse(input::MouseAction::Move, {100, 50});
    // The leave message is looked for after pumping, since it need not arrive during the move
    // itself.
    PumpMessages(10);
    EXPECT_EQ(child.Of(WM_MOUSELEAVE).size(), 1u);
    input::Mouse(input::MouseAction::Move, {110, 50});
    PumpMessages(10);
    EXPECT_EQ(child.Of(WM_MOUSELEAVE).size(), 1u);
    // Asked while the mouse is elsewhere: at once.
    TrackMouseLeave(child.Handle());
    PumpMessages(10);
    EXPECT_EQ(child.Of(WM_MOUSELEAVE).size(), 2u);
}

TEST(Windows, WheelCarriesStepsOf120AndAChildPassesItToItsParent) {
    Recorder parent, child;
    ASSERT_TRUE(parent.Create(Popup({0, 0, 200, 100})));
    ASSERT_TRUE(child.Create(Child(parent.Handle(), {10, 10, 30, 30})));
    Settle();
    ASSERT_TRUE(input::Wheel({15, 15}, -WHEEL_DELTA));
    ASSERT_EQ(child.Of(WM_MOUSEWHEEL).size(), 1u);
    EXPECT_EQ(WheelDelta(child.Of(WM_MOUSEWHEEL)[0].w), -120);
    // Unlike the button messages, the wheel carries screen coordinates; in the child's own they
    // would be (5, 5).
    EXPECT_EQ(PointFromLParam(child.Of(WM_MOUSEWHEEL)[0].l), (Point{15, 15}));
    // The child's recorder has no handler, so the message falls to the default processing, which
    // hands it up.
    EXPECT_EQ(parent.Of(WM_MOUSEWHEEL).size(), 1u);
}

TEST(Windows, DisabledFlagIsTheWindowsOwn) {
    Recorder parent, child;
    ASSERT_TRUE(parent.Create(Popup({0, 0, 50, 50})));
    ASSERT_TRUE(child.Create(Child(parent.Handle(), {0, 0, 10, 10})));
    // False tells that the window was not disabled before, not that the call failed.
    EXPECT_FALSE(EnableWindow(child.Handle(), false));
    EXPECT_FALSE(IsWindowEnabled(child.Handle()));
    EXPECT_TRUE(GetWindowStyle(child.Handle()) & WS_DISABLED);
    EXPECT_EQ(child.Of(WM_ENABLE).size(), 1u);
    EnableWindow(parent.Handle(), false);
    EnableWindow(child.Handle(), true);
    // The parent is still disabled. A Qt widget below a disabled parent reports itself disabled
    // too, so the layer has to answer from the child's own flag.
    EXPECT_TRUE(IsWindowEnabled(child.Handle()));
}

TEST(Windows, PaintShowsWhatTheHandlerBlits) {
    vtn::dib::Surface image;
    ASSERT_TRUE(image.Create(40, 20, 32));
    image.Image().fill(0xFF336699);
    Recorder w;
    // Set before Create so that the very first paint already goes through it.
    w.onMessage = [&](std::uint32_t m, WParam, LParam) -> LResult {
        if (m == WM_PAINT) {
            // The paint context may be null, so it is tested before it is used.
            if (PaintContext* dc = w.PaintDC()) dc->Blit(image, {0, 0, 40, 20}, {0, 0});
        }
        return 0;
    };
    ASSERT_TRUE(w.Create(Popup({0, 0, 40, 20})));
    Settle();
    UpdateWindow(w.Handle());
    EXPECT_FALSE(w.Of(WM_PAINT).empty());
    const QImage shown = w.Widget()->grab().toImage();
    // The mask drops the alpha byte, leaving the colour filled in above to compare.
    EXPECT_EQ(shown.pixel(20, 10) & 0xFFFFFF, 0x336699u);
}

TEST(Windows, ARestoredWindowIsPaintedAgainWithItsChildren) {
    // What a child left undrawn while its window was minimised must not stay on screen.
    Recorder parent, child;
    ASSERT_TRUE(parent.Create(Popup({10, 10, 110, 60})));
    ASSERT_TRUE(child.Create(Child(parent.Handle(), {5, 5, 25, 25})));
    ShowWindow(parent.Handle(), SW_SHOW);
    Settle();
    ShowWindow(parent.Handle(), SW_MINIMIZE);
    Settle();
    ASSERT_TRUE(IsIconic(parent.Handle()));
    // Forgets the paints from the first showing, so that any paint found below came after this
    // point.
    child.Clear();
    ShowWindow(parent.Handle(), SW_RESTORE);
    Settle();
    ASSERT_FALSE(IsIconic(parent.Handle()));
    EXPECT_FALSE(child.Of(WM_PAINT).empty());
}

TEST(Windows, CloseDestroysUnlessTheHandlerKeepsIt) {
    Recorder keep, go;
    keep.onMessage = [](std::uint32_t m, WParam, LParam) -> LResult {
        // A nonzero answer stops the recorder before the default processing, which is what
        // destroys the window on WM_CLOSE.
        return m == WM_CLOSE ? 1 : 0;
    };
    ASSERT_TRUE(keep.Create(Popup({0, 0, 10, 10})));
    ASSERT_TRUE(go.Create(Popup({0, 0, 10, 10})));
    SendMessage(keep.Handle(), WM_CLOSE);
    SendMessage(go.Handle(), WM_CLOSE);
    EXPECT_TRUE(keep.IsCreated());
    EXPECT_FALSE(go.IsCreated());
}

TEST(Windows, FindWindowByClassAndTitle) {
    Recorder w;
    ASSERT_TRUE(w.Create(
        {.className = "VtnMain", .name = "Main", .style = WS_POPUP, .rect = {0, 0, 5, 5}}));
    EXPECT_EQ(FindWindow("VtnMain", "Main"), w.Handle());
    // An empty title matches whatever title the window has; the class still has to agree.
    EXPECT_EQ(FindWindow("VtnMain", ""), w.Handle());
    EXPECT_EQ(FindWindow("Other", ""), nullptr);
}

TEST(Windows, DroppedFilesArriveAsOneMessageWithTheirPaths) {
    Recorder w;
    std::vector<std::string> paths;
    Point at;
    w.onMessage = [&](std::uint32_t m, WParam wp, LParam) -> LResult {
        if (m == WM_DROPFILES) {
            // The message parameter carries a pointer to the dropped files, so the handler copies
            // the paths and the point for the checks made after it returns.
            const auto* files = reinterpret_cast<const DroppedFiles*>(wp);
            paths = files->paths;
            at = files->point;
        }
        return 0;
    };
    ASSERT_TRUE(w.Create({.name = "drop",
                          .style = WS_POPUP | WS_VISIBLE,
                          .exStyle = WS_EX_ACCEPTFILES,
                          .rect = {0, 0, 50, 50}}));
    QMimeData data;
    // The web address is to be left out, and the path with a space has to arrive as a plain path,
    // not in its URL form.
    data.setUrls({QUrl::fromLocalFile("/music/a.wav"), QUrl("http://example.invalid/x.mp3"),
                  QUrl::fromLocalFile("/music/b list.m3u")});
    // As a drag from the desktop arrives: it enters, then drops.
    QDragEnterEvent enter(QPoint(5, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.Widget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.Widget(), &drop);
    EXPECT_EQ(paths, (std::vector<std::string>{"/music/a.wav", "/music/b list.m3u"}));
    EXPECT_EQ(at, (Point{5, 6}));
}

TEST(Windows, DestroyFromItsOwnDestroyHandlerIsHarmless) {
    Recorder w;
    w.onMessage = [&](std::uint32_t m, WParam, LParam) -> LResult {
        // The handler runs inside the first Destroy. If the nested call sent WM_DESTROY again, it
        // would call itself without end; one logged message shows that it does not.
        if (m == WM_DESTROY) w.Destroy();
        return 0;
    };
    ASSERT_TRUE(w.Create({.name = "x", .style = WS_POPUP, .rect = {0, 0, 5, 5}}));
    w.Destroy();
    EXPECT_EQ(w.Of(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(w.IsCreated());
}
