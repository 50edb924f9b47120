/*
 * Drives a slider by direct calls, mouse messages and wheel turns, then checks its value, thumb
 * position, texts, pixels and reported events. Fixture bundles the slider with its skin images and
 * a clock the tests set by hand, so wheel speed does not depend on real time. Events go to the
 * shared Record callback, whose answer decides whether a change that asks the owner goes through.
 * The drawn thumb is 10 wide, so its centre travels from 5 to length - 5, and the mouse positions
 * used below follow from that.
 */
#include <memory>

#include "foundation/yui/YUISliderWnd.h"
#include "foundation/yui/tests/YUITestSupport.h"
#include "tests/LocaleScope.h"

using namespace vtn;
using namespace yuitest;
using dib::Point;

namespace {

// Three distinct colours, so that one pixel tells channel, enabled thumb and disabled thumb apart.
constexpr ColorRef kChannel = Rgb(0, 90, 0);
constexpr ColorRef kThumb = Rgb(200, 0, 0);
constexpr ColorRef kThumbOff = Rgb(90, 90, 90);

// A slider whose skin pieces are small solid blocks: channel pieces 2 x 4, thumb pieces 2 x 2,
// so a requested 6 x 6 thumb is drawn 10 x 10 (half width 5).
struct Fixture {
    // Owns the images whose raw pointers the slider is given. It is declared before the slider so
    // that it is destroyed after it, and unique_ptr keeps the addresses stable while the vector
    // grows.
    std::vector<std::unique_ptr<YDibDC>> pieces;
    YUISliderWnd slider;
    // The time the slider's clock returns. Tests change it between wheel turns to make them look
    // fast or slow.
    double now = 0;

    Fixture(const Panel& panel, int length, float minimum, float maximum) {
        EXPECT_TRUE(slider.Create("Slider", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, length, 20},
                                  panel.Handle(), 0));
        slider.SetEventHandler(&Record);
        slider.SetRange(minimum, maximum);
        slider.SetThumbSize(6, 6);
        slider.SetLength(length);
        slider.m_channelOriginX = 0;
        slider.m_channelOriginY = 14;
        slider.m_step = 1.0f;
        // The lambda captures this, so a fixture has to stay where it was constructed.
        slider.SetClock([this] { return now; });
        for (int i = 0; i < YUISliderWnd::kPieceCount; ++i) {
            auto p = std::make_unique<YDibDC>();
            const bool channel = i < 3;
            p->Create(2, channel ? 4 : 2, 32);
            // Pieces 0 to 2 are the channel, those from 3 up to kThumbNormal are the disabled
            // thumb, and the rest are the enabled thumb.
            p->Fill(channel ? kChannel : i < YUISliderWnd::kThumbNormal ? kThumbOff : kThumb);
            slider.SetImage(i, p.get());
            pieces.push_back(std::move(p));
        }
    }
    // Switches snapping on and adds unlabelled ticks, passing the same number for both numeric
    // arguments of AddTick.
    void Ticks(std::initializer_list<float> values) {
        slider.SetSnapToTicks(true);
        for (float v : values) slider.AddTick(v, v, "");
    }
    void Wheel(int delta) {
        // A wheel message carries screen coordinates, unlike the button messages sent below, which
        // carry client ones. The turn itself goes in the high word of the WParam.
        const Point s = Screen(slider, 5, 5);
        ui::SendMessage(slider.Handle(), ui::WM_MOUSEWHEEL, ui::MakeWParam(0, delta),
                        ui::MakeLParam(s.x, s.y));
    }
};

}  // namespace

class YUISliderWndTest : public YUITest {};

TEST_F(YUISliderWndTest, SetPosClampsAndPlacesTheThumbAtTheEnd) {
    Panel panel;
    Fixture f(panel, 100, 1, 100);
    // The second argument asks the owner and the third applies the value. 150 is clamped to the
    // maximum of 100, which puts the thumb centre at 95.
    f.slider.SetPos(150, true, true);
    EXPECT_EQ(f.slider.Value(), 100.0f);
    EXPECT_EQ(f.slider.ThumbCentre(), 100 - 5);
    ASSERT_EQ(Of(YUIEVT_SLIDERCHANGING).size(), 1u);
    EXPECT_EQ(Of(YUIEVT_SLIDERCHANGING)[0].a, 150.0f);  // the requested value
    // The lower clamp goes to the range's minimum of 1 rather than to zero, and the centre stops
    // half a thumb from the left edge.
    f.slider.SetPos(-3, false, true);
    EXPECT_EQ(f.slider.Value(), 1.0f);
    EXPECT_EQ(f.slider.ThumbCentre(), 5);
}

TEST_F(YUISliderWndTest, ValuesAreRoundedToTheDecimals) {
    Panel panel;
    Fixture f(panel, 100, 0, 100);
    struct Case {
        int decimals;
        // Rounding depends on the decimals set at the time: 7.4 becomes 7 with none but stays 7.4
        // with one.
        float in, out;
    } cases[] = {{0, 7.4f, 7.0f}, {1, 7.4f, 7.4f}, {0, 7.5f, 8.0f}, {2, 3.14159f, 3.14f}};
    for (const Case& c : cases) {
        f.slider.SetDecimals(c.decimals);
        f.slider.SetPos(c.in, true, true);
        EXPECT_FLOAT_EQ(f.slider.Value(), c.out) << c.decimals << " decimals, " << c.in;
    }
}

TEST_F(YUISliderWndTest, TheOwnerMayRefuseAChange) {
    Panel panel;
    Fixture f(panel, 100, 0, 100);
    // Set without asking the owner, so this starting value does not depend on g_answer.
    f.slider.SetPos(10, false, true);
    // Record returns this to the slider. Zero refuses the change, so the value stays at 10
    // although applying was requested.
    g_answer = 0;
    f.slider.SetPos(50, true, true);
    EXPECT_EQ(f.slider.Value(), 10.0f);
    g_answer = 7;  // any non-zero accepts
    f.slider.SetPos(50, true, true);
    EXPECT_EQ(f.slider.Value(), 50.0f);
    // Without an owner nothing changes when asked to notify.
    f.slider.SetEventHandler(nullptr);
    f.slider.SetPos(60, true, true);
    EXPECT_EQ(f.slider.Value(), 50.0f);
    // Neither notify nor apply: nothing.
    f.slider.SetPos(60, false, false);
    EXPECT_EQ(f.slider.Value(), 50.0f);
}

TEST_F(YUISliderWndTest, AReleaseSnapsToTheNearestTickEarlierTickWinningATie) {
    Panel panel;
    Fixture f(panel, 210, 0, 100);  // 200 pixels of travel: 2 pixels a unit
    f.Ticks({0, 25, 50, 75, 100});
    struct Case {
        // A click at x stands for (x - 5) / 2. So 79 gives 37, which is 12 from tick 25 and 13
        // from tick 50, while 81 gives 38 and goes to 50. 30 gives 12.5, a tie that goes to 0. An
        // x of 0 lies left of the travel and counts as its start.
        int x;
        float value;
    } cases[] = {{5 + 74, 25}, {5 + 25, 0}, {5 + 76, 50}, {205, 100}, {0, 0}};
    for (const Case& c : cases) {
        // Emptied for each case, because the full list of events is compared below.
        g_log.clear();
        ui::SendMessage(f.slider.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON,
                        ui::MakeLParam(c.x, 5));
        ui::SendMessage(f.slider.Handle(), ui::WM_LBUTTONUP, 0, ui::MakeLParam(c.x, 5));
        EXPECT_EQ(f.slider.Value(), c.value) << "x " << c.x;
        // A press and release without a move reports exactly these two events: the jump to the
        // tick comes with the release and sends no separate changing event.
        const std::vector<const YUIEventId*> expected{&YUIEVT_LBUTTONDOWN, &YUIEVT_SLIDERRELEASE};
        EXPECT_EQ(Kinds(), expected);
        ASSERT_EQ(Of(YUIEVT_SLIDERRELEASE).size(), 1u);
        EXPECT_EQ(Of(YUIEVT_SLIDERRELEASE)[0].a, c.value);
        EXPECT_EQ(Of(YUIEVT_SLIDERRELEASE)[0].b, c.value);
    }
}

TEST_F(YUISliderWndTest, DraggingReportsEachMoveWithTheValue) {
    Panel panel;
    // 110 pixels less the thumb's 10 leave 100 of travel, so one pixel is one unit and x 45 means
    // 40.
    Fixture f(panel, 110, 0, 100);
    Press(f.slider, 5, 5);
    EXPECT_TRUE(f.slider.IsDragging());
    EXPECT_EQ(f.slider.Value(), 0.0f);  // the press changes nothing
    ui::SendMessage(f.slider.Handle(), ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(45, 5));
    // Far beyond the right end. The drag still reports, with the value held at the maximum.
    ui::SendMessage(f.slider.Handle(), ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(500, 5));
    ASSERT_EQ(Of(YUIEVT_SLIDERDRAG).size(), 2u);
    EXPECT_EQ(Of(YUIEVT_SLIDERDRAG)[0].a, 40.0f);
    EXPECT_EQ(Of(YUIEVT_SLIDERDRAG)[1].a, 100.0f);
    // The release takes its value from its own position, 55 - 5 = 50, and not from the last drag,
    // which had reached 100.
    Release(f.slider, 55, 5);
    EXPECT_FALSE(f.slider.IsDragging());
    EXPECT_EQ(f.slider.Value(), 50.0f);
    EXPECT_EQ(ui::GetCapture(), nullptr);
}

TEST_F(YUISliderWndTest, TicksStepWithinTheirList) {
    Panel panel;
    Fixture f(panel, 110, 0, 100);
    f.slider.SetSnapToTicks(true);
    f.slider.AddTick(0, 0, "512");
    f.slider.AddTick(33, 33, "1024");
    f.slider.AddTick(66, 66, "2048");
    f.slider.AddTick(100, 100, "4096");
    // 40 is 7 away from tick 33 and 26 away from tick 66, so a value set by code snaps just as a
    // released thumb does.
    f.slider.SetPos(40, false, true);
    EXPECT_EQ(f.slider.Value(), 33.0f);
    EXPECT_EQ(f.slider.ThumbText(), "1024");
    // Moves the slider and returns the new value, so repeated calls walk up the list.
    EXPECT_EQ(f.slider.NextTick(), 66.0f);
    EXPECT_EQ(f.slider.NextTick(), 100.0f);
    EXPECT_EQ(f.slider.NextTick(), 100.0f);  // the last tick stays
    EXPECT_EQ(f.slider.ThumbText(), "4096");
    f.slider.SetPos(0, false, true);
    // The same holds at the lower end: from the first tick there is no step back and no wrapping
    // round to the last.
    EXPECT_EQ(f.slider.PrevTick(), 0.0f);
    EXPECT_EQ(f.slider.Value(), 0.0f);
}

TEST_F(YUISliderWndTest, FastWheelTurnsMakeMoreStepsAndReversingStartsAgain) {
    Panel panel;
    Fixture f(panel, 110, 0, 100);
    f.slider.SetPos(50, false, true);
    // Sends one wheel turn at the given time and returns the number of steps, counted as changing
    // events. However many steps it makes, a turn is reported by a single wheel event.
    auto stepsOf = [&](int delta, double at) {
        f.now = at;
        g_log.clear();
        f.Wheel(delta);
        EXPECT_EQ(Of(YUIEVT_SLIDERWHEEL).size(), 1u);
        return static_cast<int>(Of(YUIEVT_SLIDERCHANGING).size());
    };
    EXPECT_EQ(stepsOf(120, 1000), 1);
    EXPECT_EQ(stepsOf(120, 1010), 2);
    // One step and then two, each of m_step = 1: 50 + 1 + 2.
    EXPECT_EQ(f.slider.Value(), 53.0f);
    EXPECT_EQ(stepsOf(120, 1500), 1);  // after a pause
    EXPECT_EQ(stepsOf(120, 1510), 2);
    EXPECT_EQ(stepsOf(-120, 1520), 1);  // the other way
    // The slow turn and the fast one after it brought 53 to 56, and the reversed turn takes off a
    // single step although it follows quickly.
    EXPECT_EQ(f.slider.Value(), 55.0f);
    // A long fast spin stops at the end of the range.
    f.slider.SetPos(98, false, true);
    double t = 3000;
    // The comma keeps both the clock change and the wheel turn inside the loop body. Turns 5 apart
    // count as fast.
    for (int i = 0; i < 20; ++i) f.now = (t += 5), f.Wheel(120);
    EXPECT_EQ(f.slider.Value(), 100.0f);
    f.slider.SetWheelEnabled(false);
    g_log.clear();
    f.Wheel(-120);
    // A disabled wheel is silent altogether: neither a step nor the wheel event itself is
    // reported.
    EXPECT_TRUE(g_log.empty());
}

TEST_F(YUISliderWndTest, TheWheelStepsTicksWhenSnapping) {
    Panel panel;
    Fixture f(panel, 110, 0, 100);
    f.Ticks({0, 25, 50, 75, 100});
    f.slider.SetPos(50, false, true);
    f.now = 10000;
    // With snapping on, a turn moves by one tick, from 50 to 25, and not by m_step.
    f.Wheel(-120);
    EXPECT_EQ(f.slider.Value(), 25.0f);
    EXPECT_EQ(f.slider.TickValue(), 25.0f);
}

TEST_F(YUISliderWndTest, TimeTextKeepsCountingMinutesPastTheHour) {
    Panel panel;
    // The range has to reach past 3725, or the largest case would be clamped before its text is
    // made.
    Fixture f(panel, 110, 0, 10000);
    f.slider.SetTextMode(1);
    struct Case {
        // 3725 seconds are 62 * 60 + 5, shown as 62:05 with no hours part. Seconds are padded to
        // two digits and minutes are not.
        float value;
        const char* text;
    } cases[] = {{3725, "62:05"}, {59, "0:59"}, {60, "1:00"}, {0, "0:00"}};
    for (const Case& c : cases) {
        f.slider.SetPos(c.value, false, true);
        EXPECT_EQ(f.slider.ThumbText(), c.text);
    }
    f.slider.SetTextMode(0);
    f.slider.SetDecimals(1);
    // 12.25 is exact in binary and lies halfway between 12.2 and 12.3. The expected 12.2, like 7.5
    // giving 8 above, fits ties going to the even digit.
    f.slider.SetPos(12.25f, false, true);
    EXPECT_EQ(f.slider.ThumbText(), "12.2");
}

TEST_F(YUISliderWndTest, DecimalsShowAPointInEveryLocale) {
    Panel panel;
    Fixture f(panel, 110, 0, 100);
    f.slider.SetDecimals(1);
    for (const std::string& name : vtn::testsupport::TestLocales()) {
        vtn::testsupport::LocaleScope locale(name);
        ASSERT_TRUE(locale.Ok()) << name;
        f.slider.SetPos(7.44f, false, true);
        // An exact comparison: the rounded value must be the very float nearest to 7.4, not merely
        // close to it.
        EXPECT_EQ(f.slider.Value(), 7.4f) << name;
        EXPECT_EQ(f.slider.ThumbText(), "7.4") << name;
    }
}

TEST_F(YUISliderWndTest, ASliderWithoutTravelStaysAtItsMinimum) {
    Panel panel;
    Fixture f(panel, 8, 0, 100);  // shorter than the thumb
    f.slider.SetLength(8);
    f.slider.SetPos(70, false, true);
    // The travel would be 8 - 10, below zero, so the centre stays at half a thumb instead of
    // moving left of it.
    EXPECT_EQ(f.slider.ThumbCentre(), 5);
    ui::SendMessage(f.slider.Handle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(6, 5));
    ui::SendMessage(f.slider.Handle(), ui::WM_LBUTTONUP, 0, ui::MakeLParam(6, 5));
    // With no travel there is nothing to convert x into a value, so the click gives the minimum.
    EXPECT_EQ(f.slider.Value(), 0.0f);
    // An empty range keeps the thumb at the start.
    f.slider.SetRange(5, 5);
    // Maximum less minimum is zero here, so no fraction of the travel can be worked out from the
    // value.
    EXPECT_EQ(f.slider.ThumbCentre(), 5);
}

TEST_F(YUISliderWndTest, DrawsTheChannelAndTheThumbAtItsValue) {
    Panel panel;
    Fixture f(panel, 110, 0, 100);
    f.slider.SetPos(50, false, true);
    f.slider.Redraw();
    // Thumb 10 x 10 centred on x = 55, from y = 2.
    EXPECT_EQ(PixelOf(f.slider, 50, 3), kThumb);
    EXPECT_EQ(PixelOf(f.slider, 59, 3), kThumb);
    // Columns 49 and 60 lie just outside the thumb, which covers 50 to 59, so an error of one
    // pixel in place or width shows up.
    EXPECT_EQ(PixelOf(f.slider, 49, 3), f.slider.m_backgroundColor);
    EXPECT_EQ(PixelOf(f.slider, 60, 3), f.slider.m_backgroundColor);
    // The channel starts at y 14 and its pieces are 4 high, so row 15 crosses it below the thumb.
    EXPECT_EQ(PixelOf(f.slider, 0, 15), kChannel);
    EXPECT_EQ(PixelOf(f.slider, 108, 15), kChannel);
    EXPECT_EQ(ShownPixel(f.slider, 52, 3), kThumb);
    f.slider.Enable(false);
    // Enable repaints by itself: no Redraw is called before the disabled pieces are looked for.
    EXPECT_EQ(PixelOf(f.slider, 50, 3), kThumbOff);
}

TEST_F(YUISliderWndTest, HighlightNeedsItsPermission) {
    Panel panel;
    Fixture f(panel, 110, 0, 100);
    f.slider.Highlight(true);
    // Highlight is ignored as long as m_highlightAllowed has not been set.
    EXPECT_EQ(f.slider.State(), 0);
    f.slider.m_highlightAllowed = 1;
    f.slider.Highlight(true);
    EXPECT_EQ(f.slider.State(), 1);
    f.slider.Highlight(false);
    EXPECT_EQ(f.slider.State(), 0);
    // Takes effect through the disable and enable below: afterwards highlighting is refused again,
    // although m_highlightAllowed was set to 1 earlier.
    f.slider.m_highlightConfigured = 0;
    f.slider.Enable(false);
    f.slider.Enable(true);
    f.slider.Highlight(true);
    EXPECT_EQ(f.slider.State(), 0);
}

TEST_F(YUISliderWndTest, SetImageRefusesIndexesOutsideThePieces) {
    Panel panel;
    Fixture f(panel, 110, 0, 100);
    // The image is a valid one, so the refusal comes from the index alone.
    EXPECT_FALSE(f.slider.SetImage(29, f.pieces[0].get()));
    EXPECT_FALSE(f.slider.SetImage(-1, f.pieces[0].get()));
}
