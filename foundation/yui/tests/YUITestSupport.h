#pragma once
// What the skinned-control tests share: an event log fed by the one owner callback, a panel to
// put controls on, skin images made of coloured blocks, and mouse input at client points.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <vector>

#include "foundation/yui/YUIWnd.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestInput.h"
#include "platform/ui/tests/UiEnvironment.h"

namespace yuitest {

using vtn::dib::ColorRef;
using vtn::dib::Rgb;

struct Logged {
    const YUIEventId* event;
    YUIWnd* sender;
    float a{};  // x or value
    float b{};  // y or tick value
};

inline std::vector<Logged> g_log;
inline std::int32_t g_answer = 1;

inline std::int32_t Record(void* args, const YUIEventId* event) {
    Logged e{event, static_cast<YUIEventArgs*>(args)->sender};
    if (event == &YUIEVT_BTNDOWN || event == &YUIEVT_BTNUP || event == &YUIEVT_BTN2UP ||
        event == &YUIEVT_BOXCLICK) {
        auto* p = static_cast<YUIPointEventArgs*>(args);
        e.a = p->x;
        e.b = p->y;
    } else if (event == &YUIEVT_SLIDERRELEASE || event == &YUIEVT_SLIDERDRAG ||
               event == &YUIEVT_SLIDERCHANGING || event == &YUIEVT_SLIDERWHEEL) {
        auto* s = static_cast<YUISliderEventArgs*>(args);
        e.a = s->value;
        e.b = s->tickValue;
    }
    g_log.push_back(e);
    return g_answer;
}

inline std::vector<Logged> Of(const YUIEventId& id) {
    std::vector<Logged> out;
    for (const auto& e : g_log)
        if (e.event == &id) out.push_back(e);
    return out;
}

inline std::vector<const YUIEventId*> Kinds(bool skipMoves = true) {
    std::vector<const YUIEventId*> out;
    for (const auto& e : g_log)
        if (!skipMoves || e.event != &YUIEVT_MOUSEMOVE) out.push_back(e.event);
    return out;
}

// A top-level skinned panel filled with one colour.
class Panel : public YUIWnd {
public:
    explicit Panel(vtn::dib::Rect rect = {100, 100, 400, 300}, ColorRef fill = Rgb(20, 20, 20)) {
        const YUIWndClassInfo info = YUIWndClassInfo::ForControl("TestPanel");
        RegisterWndClass(&info);
        EXPECT_TRUE(Create("Panel", vtn::ui::WS_POPUP | vtn::ui::WS_VISIBLE, rect, nullptr, 0));
        YDibDC bg;
        bg.Create(rect.Width(), rect.Height(), 32);
        bg.Fill(fill);
        SetImage(&bg);
        vtn::ui::PumpMessages(5);
    }
};

// A skin of coloured blocks: block i is 10 x 10 at (10 i, 0) in colour Block(i).
inline ColorRef Block(int i) {
    return Rgb(40 * (i + 1) % 256, 255 - 30 * i, 17 * i);
}
inline void MakeSkin(YDibDC& skin, int blocks = 6) {
    skin.Create(10 * blocks, 10, 32);
    for (int i = 0; i < blocks; ++i) skin.FillSolidRect({10 * i, 0, 10 * i + 10, 10}, Block(i));
}

inline ColorRef PixelOf(const YUIWnd& w, int x, int y) {
    return w.ComposedImage().GetPixel(x, y);
}

// What the window shows on screen: its widget painted offscreen.
inline ColorRef ShownPixel(const YUIWnd& w, int x, int y) {
    const QImage img = w.Widget()->grab().toImage();
    const QRgb c = img.pixel(x, y);
    return Rgb(qRed(c), qGreen(c), qBlue(c));
}

inline vtn::dib::Point Screen(const YUIWnd& w, int x, int y) {
    return vtn::ui::ClientToScreen(w.Handle(), {x, y});
}
// The desktop drops a move to where the mouse already is: step aside first.
inline void Move(const YUIWnd& w, int x, int y) {
    const vtn::dib::Point p = Screen(w, x, y);
    vtn::ui::test::Mouse(vtn::ui::test::MouseAction::Move, {p.x + 1, p.y});
    vtn::ui::test::Mouse(vtn::ui::test::MouseAction::Move, p);
    vtn::ui::PumpMessages(2);
}
inline void Press(const YUIWnd& w, int x, int y) {
    vtn::ui::test::Mouse(vtn::ui::test::MouseAction::Press, Screen(w, x, y));
    vtn::ui::PumpMessages(0);
}
inline void Release(const YUIWnd& w, int x, int y) {
    vtn::ui::test::Mouse(vtn::ui::test::MouseAction::Release, Screen(w, x, y));
    vtn::ui::PumpMessages(0);
}

// Starts each test with an empty log, an accepting owner and no capture or held keys.
class YUITest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_answer = 1;
        vtn::ui::ReleaseCapture();
    }
    void TearDown() override { vtn::ui::ReleaseCapture(); }
};

}  // namespace yuitest
