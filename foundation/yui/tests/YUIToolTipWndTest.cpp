/*
 * Checks how a tooltip window is created, wraps and measures its text, paints itself, filters
 * messages and is shown by an owner's timer. Tip creates one for a given panel, and Width measures
 * strings so that line breaks can be compared with the room available. The expected sizes rest on
 * 13 pixels a line plus 9 in height, and on the text plus 6 in width with a minimum of 75. The
 * keyboard filter is static and outlives a single tooltip, so the test class removes it after each
 * test.
 */
#include "foundation/yui/YUIToolTipWnd.h"
#include "foundation/yui/tests/YUITestSupport.h"
#include "platform/dib/Text.h"

using namespace vtn;
using namespace yuitest;
using dib::Rect;

namespace {

// The comparisons below hold only while this font matches the one the tooltip measures with.
int Width(const std::string& text) {
    return dib::MeasureText(text, dib::MakeFont({"MS sans serif", 500, 10})).cx;
}

struct Tip {
    YUIToolTipWnd tip;
    // The default of 75 is also the smallest width a tip takes, so such a tip keeps that width
    // whatever its text.
    explicit Tip(const Panel& owner, int maxWidth = 75) {
        EXPECT_TRUE(tip.Create(owner.Handle()));
        tip.m_fillColor = 0xE1FFFF;
        tip.SetMaxWidth(maxWidth);
    }
    Rect Size() const { return ui::GetWindowRect(tip.Handle()); }
    // Joins the lines with nothing in between. If the result equals the source text, wrapping has
    // neither dropped nor added a character, not even the space at a break.
    std::string Joined() const {
        std::string all;
        for (const auto& l : tip.Lines()) all += l;
        return all;
    }
};

}  // namespace

class YUIToolTipWndTest : public YUITest {
protected:
    void TearDown() override {
        // The filter used below captures a test's local variables by reference, so it must not
        // stay installed once that test has ended.
        YUIToolTipWnd::SetKeyboardFilter(nullptr);
        YUITest::TearDown();
    }
};

TEST_F(YUIToolTipWndTest, IsAHiddenTopLevelPopupOwnedByItsOwner) {
    Panel panel;
    Tip t(panel);
    EXPECT_EQ(ui::GetWindowText(t.tip.Handle()), "YUIToolTipWnd");
    EXPECT_EQ(ui::GetClassName(t.tip.Handle()), "YUIToolTip Class");
    EXPECT_FALSE(ui::IsWindowVisible(t.tip.Handle()));
    EXPECT_EQ(ui::GetOwner(t.tip.Handle()), panel.Handle());
}

TEST_F(YUIToolTipWndTest, AShortWordGivesTheSmallestTip) {
    Panel panel;
    Tip t(panel);
    t.tip.SetText("Ameba");
    ASSERT_EQ(t.tip.Lines().size(), 1u);
    EXPECT_EQ(t.Size().Width(), 75);
    // A line of 10 and four gaps of 3 make 22, the same as 1 * 13 + 9 in the wrapped case.
    EXPECT_EQ(t.Size().Height(), 10 + 3 + 3 + 3 + 3);
}

TEST_F(YUIToolTipWndTest, LongTextWrapsAtWordEndsWithinTheRoom) {
    Panel panel;
    Tip t(panel, 108);
    const std::string text = "Spread shapes drift outwards in slow colour waves";
    t.tip.SetText(text);
    ASSERT_GT(t.tip.Lines().size(), 1u);
    EXPECT_EQ(t.Joined(), text);
    for (const auto& line : t.tip.Lines()) {
        EXPECT_LT(Width(line), 108 - 6) << line;
        // Each line but the last ends with the space it was broken at. The last is recognised by
        // its address, since another line could hold the same text.
        EXPECT_TRUE(line.back() == ' ' || &line == &t.tip.Lines().back()) << line;
    }
    // Wrapped text takes the full maximum width, even where its longest line is shorter.
    EXPECT_EQ(t.Size().Width(), 108);
    EXPECT_EQ(t.Size().Height(), static_cast<int>(t.tip.Lines().size()) * 13 + 9);
}

TEST_F(YUIToolTipWndTest, AWordWiderThanTheRoomIsSplitButNeverInsideACharacter) {
    Panel panel;
    Tip t(panel);
    const std::string word = "Supercalifragilisticexpialidocious";
    t.tip.SetText(word);
    ASSERT_GT(t.tip.Lines().size(), 1u);
    EXPECT_EQ(t.Joined(), word);
    const std::string hangul = "가나다라마바사아자차카타파하가나다라마바사";
    t.tip.SetText(hangul);
    EXPECT_EQ(t.Joined(), hangul);
    // Each of these syllables takes three bytes in UTF-8, so a length that is not a multiple of
    // three would mean a character cut in two.
    for (const auto& line : t.tip.Lines()) EXPECT_EQ(line.size() % 3, 0u) << line;
}

TEST_F(YUIToolTipWndTest, OneLineWiderThanTheMinimumTakesItsOwnWidth) {
    Panel panel;
    Tip t(panel, 300);
    t.tip.SetText("Colour stove with ten flames");
    ASSERT_EQ(t.tip.Lines().size(), 1u);
    EXPECT_EQ(t.Size().Width(), std::max(75, Width("Colour stove with ten flames") + 6));
    // Setting an empty text shrinks the tip back to the minimum, so no width is left over from the
    // longer text.
    t.tip.SetText("");
    EXPECT_EQ(t.Size().Width(), 75);
}

TEST_F(YUIToolTipWndTest, DrawsAFramedFill) {
    Panel panel;
    Tip t(panel);
    t.tip.SetText("Cosmos");
    t.tip.Redraw();
    EXPECT_EQ(t.tip.ComposedImage().Width(), 75);
    EXPECT_EQ(PixelOf(t.tip, 0, 0), 0u);
    // The last pixel of a 75 x 22 tip: the frame reaches the far corner, and (2, 2) is already
    // inside it.
    EXPECT_EQ(PixelOf(t.tip, 74, 21), 0u);
    EXPECT_EQ(PixelOf(t.tip, 2, 2), static_cast<ColorRef>(0xE1FFFF));
}

TEST_F(YUIToolTipWndTest, TheKeyboardFilterSeesEveryMessageFirst) {
    Panel panel;
    Tip t(panel);
    t.tip.SetEventHandler(&Record);
    std::vector<std::uint32_t> seen;
    YUIToolTipWnd::SetKeyboardFilter([&](std::uint32_t m, ui::WParam, ui::LParam) {
        seen.push_back(m);
        // Zero swallows the message and any other result lets it through to the window.
        return m == ui::WM_KILLFOCUS ? 0 : 1;
    });
    ui::SendMessage(t.tip.Handle(), ui::WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(Of(YUIEVT_KILLFOCUS).empty());  // taken by the filter
    ui::SendMessage(t.tip.Handle(), ui::WM_SETFOCUS, 0, 0);
    EXPECT_EQ(Of(YUIEVT_SETFOCUS).size(), 1u);
    // The swallowed message is in the list as well, in the order of sending.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{ui::WM_KILLFOCUS, ui::WM_SETFOCUS}));
}

TEST_F(YUIToolTipWndTest, AnOwnerShowsTheTipWhenItsTimerFires) {
    // The way the list panels use it: hover starts a one-shot timer, the timer shows the tip.
    class Owner : public Panel {
    public:
        YUIToolTipWnd* tip{};
        int fired = 0;

    protected:
        ui::LResult WindowProc(std::uint32_t m, ui::WParam w, ui::LParam l) override {
            // 7 is the id passed to SetTimer below. Other messages, including other timers, go on
            // to the base class.
            if (m == ui::WM_TIMER && w == 7) {
                ++fired;
                tip->SetText("Laser");
                // SWP_NOSIZE makes the two zeros for the size ignored, so the tip keeps the size
                // that SetText gave it.
                ui::SetWindowPos(tip->Handle(), ui::HWND_TOPMOST, 150, 150, 0, 0,
                                 ui::SWP_NOSIZE | ui::SWP_SHOWWINDOW);
                tip->m_visible = 1;
                return 0;
            }
            return Panel::WindowProc(m, w, l);
        }
    } owner;
    Tip t(owner);
    // The tip needs its owner's window to be created, so this link can be made only afterwards. It
    // has to be in place before the timer message is handled.
    owner.tip = &t.tip;
    ASSERT_TRUE(ui::SetTimer(owner.Handle(), 7, 30, ui::TimerKind::OneShot));
    // Well short of the 30 the timer needs, so the tip must still be hidden.
    ui::PumpMessages(5);
    EXPECT_FALSE(ui::IsWindowVisible(t.tip.Handle()));
    EXPECT_TRUE(ui::PumpUntil([&] { return owner.fired > 0; }, 2000));
    EXPECT_TRUE(ui::IsWindowVisible(t.tip.Handle()));
    EXPECT_EQ(ui::GetWindowRect(t.tip.Handle()), (Rect{150, 150, 225, 172}));
    // Twice the timer's interval: a repeating timer would have fired again by now.
    ui::PumpMessages(60);
    EXPECT_EQ(owner.fired, 1);  // one shot
}
