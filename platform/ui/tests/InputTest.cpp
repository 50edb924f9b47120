/*
 * Exercises three kinds of input state: keys, cursors and focus. A key enters through
 * NoteKeyState, through test::Key or as a Qt event sent to a widget, and is read back with
 * GetAsyncKeyState or IsKeyDown or from the messages a Recorder logged. The key state outlives a
 * single test, so each KeyState test begins with ClearKeyState. Reading with GetAsyncKeyState
 * changes the state it reports, so the order of the expectations matters. The cursor tests put
 * back the shared cursor and display count they change.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/ui/Application.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Input.h"
#include "platform/ui/TestInput.h"
#include "platform/ui/Window.h"
#include "platform/ui/tests/Recorder.h"
#include "platform/ui/tests/UiEnvironment.h"
#include "tests/ProcessTempFolder.h"

using namespace vtn::ui;
using vtn::ui::testing::Recorder;

TEST(KeyState, PressedSinceBitIsClearedByTheQuery) {
    ClearKeyState();
    // Down and up again before any query: the key is no longer held, so the top bit is clear, but
    // bit 0 still tells of the press. The first read gives 1 and clears it, the second gives 0.
    NoteKeyState('H', true);
    NoteKeyState('H', false);
    EXPECT_EQ(GetAsyncKeyState('H'), 1);
    EXPECT_EQ(GetAsyncKeyState('H'), 0);
    NoteKeyState(VK_MENU, true);
    // Masked because this first read may carry bit 0 as well. The read takes that bit away, so the
    // next one must be exactly 0x8000, which is negative as a 16-bit value and hence the cast.
    EXPECT_EQ(GetAsyncKeyState(VK_MENU) & 0x8000, 0x8000);
    EXPECT_EQ(GetAsyncKeyState(VK_MENU), static_cast<std::int16_t>(0x8000));
    NoteKeyState(VK_MENU, false);
    EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
    // Codes outside the range of virtual keys, below it and above it, answer 0 like a key that is
    // up.
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(300), 0);
}

TEST(KeyState, KeysReachTheFocusWindowAndTheState) {
    ClearKeyState();
    Recorder w;
    ASSERT_TRUE(w.Create({.name = "keys", .style = WS_POPUP | WS_VISIBLE, .rect = {0, 0, 50, 50}}));
    SetFocus(w.Handle());
    PumpMessages(10);
    ASSERT_TRUE(test::Key(VK_SPACE, true));
    ASSERT_TRUE(test::Key(VK_SPACE, false));
    ASSERT_FALSE(w.Of(WM_KEYDOWN).empty());
    EXPECT_EQ(w.Of(WM_KEYDOWN)[0].w, static_cast<WParam>(VK_SPACE));
    // Exactly 1: the release has cleared the top bit, and delivering the messages has not used up
    // the press.
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 1);
    // Alt makes the system variants.
    test::Key(VK_MENU, true);
    // Return goes down while Alt is held and comes up before it; in the other order it would be an
    // ordinary key.
    test::Key(VK_RETURN, true);
    EXPECT_TRUE(IsKeyDown(VK_RETURN));
    test::Key(VK_RETURN, false);
    test::Key(VK_MENU, false);
    bool sysReturn = false;
    for (auto& e : w.Of(WM_SYSKEYDOWN)) sysReturn |= e.w == static_cast<WParam>(VK_RETURN);
    EXPECT_TRUE(sysReturn);
}

TEST(KeyState, KeysTypedIntoADialogOrAMenuAreNotPressedForTheShortcuts) {
    ClearKeyState();
    // Sends the events straight to the given widget, whatever has the focus, and has them handled
    // before it returns.
    auto type = [](QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    };
    {
        // A file name with a "p" and Enter to accept it.
        QDialog dialog;
        dialog.setModal(true);
        dialog.show();
        PumpMessages(10);
        // Without an active modal widget the zeros below would prove nothing about dialogs.
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        type(&dialog, Qt::Key_P);
        type(&dialog, Qt::Key_Return);
    }
    PumpMessages(10);
    EXPECT_EQ(GetAsyncKeyState('P'), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
    {
        // Down and Return choose a menu item.
        QMenu menu;
        menu.addAction("item");
        bool typed = false;
        // exec blocks in a loop of its own, so the keys have to come from a timer that fires
        // inside it. Closing the menu ends that loop, and typed shows that the keys were really
        // sent.
        QTimer::singleShot(50, [&] {
            type(&menu, Qt::Key_Down);
            type(&menu, Qt::Key_Return);
            typed = true;
            menu.close();
        });
        menu.exec(QPoint(0, 0));
        EXPECT_TRUE(typed);
    }
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_DOWN), 0);
    // A window of ours hears them again.
    Recorder w;
    // The counterpart to the zeros above: the same P that the dialog swallowed is recorded once a
    // Window has the focus.
    ASSERT_TRUE(w.Create({.name = "keys", .style = WS_POPUP | WS_VISIBLE, .rect = {0, 0, 50, 50}}));
    SetFocus(w.Handle());
    PumpMessages(10);
    ASSERT_TRUE(test::Key('P', true));
    ASSERT_TRUE(test::Key('P', false));
    EXPECT_EQ(GetAsyncKeyState('P'), 1);
}

// A shortcut reads a key where it first arrives; the same event handed on to the parents must not
// make it pressed again for the next key.
TEST(KeyState, AKeyHandedOnToTheParentsIsPressedOnce) {
    ClearKeyState();
    class Reader : public QWidget {
    public:
        using QWidget::QWidget;
        std::int16_t seen = 0;

    protected:
        void keyPressEvent(QKeyEvent* e) override {
            // This read clears bit 0. Ignoring the event then makes Qt offer it to the parent,
            // which is where a second recording would set the bit again.
            seen = GetAsyncKeyState(VK_RETURN);
            e->ignore();
        }
    };
    QWidget parent;
    Reader child(&parent);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
    QApplication::sendEvent(&child, &press);
    EXPECT_EQ(child.seen & 1, 1);
    // Only bit 0 is looked at, since Return has not been released yet and the top bit may be set.
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN) & 1, 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&child, &release);
    // The next press is a new one.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&child, &again);
    EXPECT_EQ(child.seen & 1, 1);
}

// Alt+Enter hides the main window for the full-screen picture while Enter is down, and its
// release never comes: a window losing the focus forgets the keys, so the next key does not
// find Enter still down.
TEST(KeyState, AWindowLosingTheFocusForgetsTheKeysDown) {
    ClearKeyState();
    Recorder w;
    ASSERT_TRUE(w.Create({.name = "keys", .style = WS_POPUP | WS_VISIBLE, .rect = {0, 0, 50, 50}}));
    SetFocus(w.Handle());
    PumpMessages(10);
    ASSERT_TRUE(test::Key(VK_MENU, true));
    ASSERT_TRUE(test::Key(VK_RETURN, true));
    ASSERT_TRUE(IsKeyDown(VK_RETURN));
    // Every child hears it with its window; only the window's own forgets.
    QWidget parent;
    QWidget child(&parent);
    // Sent to a widget that is not a top-level window, so Return must stay down.
    QEvent childDeactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&child, &childDeactivate);
    EXPECT_TRUE(IsKeyDown(VK_RETURN));
    QWidget* top = QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr;
    ASSERT_NE(top, nullptr);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(top, &deactivate);
    EXPECT_FALSE(IsKeyDown(VK_RETURN));
    // Fully 0, not just without the top bit: the press itself, which no GetAsyncKeyState call here
    // had read, is forgotten too.
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
}

TEST(Cursors, CursorFileKeepsItsHotSpot) {
    // A 2 x 2 cursor, 32 bits, hot spot (1, 1).
    std::vector<std::uint8_t> cur = {0, 0, 2, 0, 1, 0, 2, 2,  0, 0, 1,
                                     0, 1, 0, 0, 0, 0, 0, 22, 0, 0, 0};
    const std::uint8_t header[] = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0};
    cur.insert(cur.end(), std::begin(header), std::end(header));
    cur.resize(cur.size() + 24, 0);  // rest of the header
    for (int i = 0; i < 4; ++i) cur.insert(cur.end(), {0, 0, 255, 255});
    cur.resize(cur.size() + 8, 0);  // and-mask rows
    // Only now is the length known: 22 + 40 + 16 + 8 = 86 bytes in all, so 64 follow the first 22.
    // It fills the four bytes left zero at offset 14.
    const std::uint32_t size = static_cast<std::uint32_t>(cur.size() - 22);
    std::memcpy(cur.data() + 14, &size, 4);
    Cursor c = Cursor::FromMemory(cur.data(), cur.size());
    ASSERT_FALSE(c.IsEmpty());
    EXPECT_EQ(c.Get()->hotSpot(), QPoint(1, 1));
    // Unusable data and a missing file both give an empty cursor.
    EXPECT_TRUE(Cursor::FromMemory("junk", 4).IsEmpty());
    EXPECT_TRUE(Cursor::FromFile("/nonexistent/x.cur").IsEmpty());
}

TEST(Cursors, PictureCursorsTakeTheHotSpotGiven) {
    const auto path =
        std::filesystem::path(vtn::testsupport::ProcessTempFolder()) / "cursor107.png";
    QImage hand(32, 32, QImage::Format_ARGB32);
    hand.fill(Qt::white);
    ASSERT_TRUE(hand.save(QString::fromStdString(path.string())));
    // A PNG carries no hot spot, so the caller supplies it. Unequal coordinates would show x and y
    // swapped.
    Cursor c = Cursor::FromFile(path.string(), {5, 0});
    ASSERT_FALSE(c.IsEmpty());
    EXPECT_EQ(c.Get()->hotSpot(), QPoint(5, 0));
}

TEST(Cursors, DisplayCountHidesBelowZero) {
    // ShowCursor returns the count after the change: from 0 down to -1, then back to 0, which
    // leaves it balanced for later tests.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(true), 0);
    Cursor hand = Cursor::Stock(StockCursor::Hand);
    Cursor before = SetCursor(hand);
    EXPECT_EQ(GetCursor(), hand);
    SetCursor(before);
}

TEST(Focus, MovingFocusTellsBothWindowsAboutTheOther) {
    // top is declared first and so destroyed last, after both of its children.
    Recorder top, a, b;
    ASSERT_TRUE(
        top.Create({.name = "top", .style = WS_POPUP | WS_VISIBLE, .rect = {0, 0, 100, 100}}));
    ASSERT_TRUE(a.Create({.name = "a",
                          .style = WS_CHILD | WS_VISIBLE,
                          .rect = {0, 0, 10, 10},
                          .parent = top.Handle()}));
    ASSERT_TRUE(b.Create({.name = "b",
                          .style = WS_CHILD | WS_VISIBLE,
                          .rect = {20, 0, 30, 10},
                          .parent = top.Handle()}));
    SetFocus(a.Handle());
    PumpMessages(10);
    ASSERT_EQ(GetFocus(), a.Handle());
    EXPECT_EQ(SetFocus(b.Handle()), a.Handle());
    PumpMessages(10);
    EXPECT_EQ(GetFocus(), b.Handle());
    ASSERT_FALSE(a.Of(WM_KILLFOCUS).empty());
    // The last entry is the one for this move. Each message names the other side: a hears that b
    // gains the focus, b hears that a lost it.
    EXPECT_EQ(HandleFromWParam(a.Of(WM_KILLFOCUS).back().w), b.Handle());
    ASSERT_FALSE(b.Of(WM_SETFOCUS).empty());
    EXPECT_EQ(HandleFromWParam(b.Of(WM_SETFOCUS).back().w), a.Handle());
}
