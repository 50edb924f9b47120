/*
 * Turns mouse, wheel and program input into a value between m_minimum and m_maximum and paints a
 * channel, a thumb and the value as text. The value and m_thumbCentre describe the same position:
 * input by mouse goes from x to value, other input from value to centre. With snapping on, either
 * path ends in TakeTick, which replaces value, tick value and label together. Dragging, release
 * and wheel are reported after the value is final, while SetPos can ask the handler beforehand.
 */
#include "foundation/yui/YUISliderWnd.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/profile/NumberText.h"
#include "foundation/thread/nTimer.h"

using namespace vtn;

namespace {

using enum YNineSlice::Slot;

// One wheel message never makes more steps than this, however fast the wheel turns.
constexpr double kMaxWheelMultiplier = 64.0;

}  // namespace

// The clock counts in milliseconds, the unit of the wheel thresholds in OnMouseWheel.
YUISliderWnd::YUISliderWnd() : m_clock([] { return g_appClock.GetElapsedMs(); }) {}

bool YUISliderWnd::Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                          WindowHandle parent, int id) {
    return CreateControl("YUISliderWnd", windowName, style, rect, parent, id);
}

// The thumb is built from whole centre tiles, so its real width can differ from m_thumbWidth: with
// caps of 5, a centre of 10 and m_thumbWidth 64, six tiles give 70 and the half is 35. Only the
// normal pieces are measured, so the lit and disabled ones need the same widths to stay centred.
int YUISliderWnd::HalfThumb() const {
    const int centre = DibWidth(Piece(kThumbNormal + C));
    const int n = centre ? m_thumbWidth / centre : 0;
    return (DibWidth(Piece(kThumbNormal + L)) + n * centre + DibWidth(Piece(kThumbNormal + R))) / 2;
}

void YUISliderWnd::RecomputeCentre() {
    const int h = HalfThumb();
    // The centre can't come closer to either end than half a thumb. With length 270 and half 35
    // the travel is 200, so value 25 of 0 to 100 puts the centre at 85.
    const int travel = m_length - 2 * h;
    if (m_maximum == m_minimum || travel <= 0) {
        m_thumbCentre = h;
        return;
    }
    m_thumbCentre = h + static_cast<int>((m_value - m_minimum) / (m_maximum - m_minimum) * travel);
}

// The inverse of RecomputeCentre: with the same numbers x 85 gives 25, and x 10 is first pulled to
// 35 and gives the minimum.
void YUISliderWnd::ValueFromX(int x) {
    const int h = HalfThumb();
    const int travel = m_length - 2 * h;
    // A slider without travel has only its minimum.
    if (travel <= 0) {
        m_thumbCentre = h;
        m_value = m_minimum;
        return;
    }
    x = std::max(h, std::min(x, m_length - h));
    m_thumbCentre = x;
    m_value = m_minimum +
              static_cast<float>(x - h) / static_cast<float>(travel) * (m_maximum - m_minimum);
}

// Going through text makes the stored value exactly the number that is displayed with m_decimals
// places; a negative count is treated as 0.
float YUISliderWnd::Round(float v) const {
    const std::string text = vtn::foundation::FormatFixed(v, std::max(0, m_decimals));
    return vtn::foundation::ParseFloatDecimal(text.c_str());
}

// A tick's position places the thumb, while its tickValue is what is shown and reported beside it.
// NextTick and PrevTick look the current tick up by exact comparison, so tick values must come
// through Round unchanged.
void YUISliderWnd::TakeTick(const Tick& t) {
    m_tickLabel = t.label;
    m_tickValue = t.tickValue;
    m_value = t.position;
    RecomputeCentre();
    m_tickValue = Round(m_tickValue);
}

// A drag yields a place on the scale and is matched against tick positions; a value set by the
// program is matched against tick values. On equal distance the tick added first wins.
void YUISliderWnd::Snap(bool byPosition) {
    if (!m_snap || m_ticks.empty()) return;
    const Tick* best = nullptr;
    int bestDistance = 0;
    for (const Tick& t : m_ticks) {
        const float target = byPosition ? t.position : t.tickValue;
        const int d = static_cast<int>(std::fabs(m_value - target));
        if (!best || d < bestDistance) {
            best = &t;
            bestDistance = d;
        }
    }
    TakeTick(*best);
}

void YUISliderWnd::SetRange(float minimum, float maximum) {
    const bool changed = minimum != m_minimum || maximum != m_maximum;
    m_minimum = minimum;
    m_maximum = maximum;
    RecomputeCentre();
    Snap(false);
    if (changed) Redraw();
}

void YUISliderWnd::SetPos(float value, bool notify, bool apply) {
    if (notify) {
        YUISliderEventArgs args{this, value, m_tickValue};
        // Without a handler, or when it answers 0, the position stays as it was. The handler sees
        // the requested value before clamping.
        if (!m_eventHandler || Report(YUIEVT_SLIDERCHANGING, &args) == 0) return;
    } else if (!apply) {
        // The apply flag matters only when notify is off; with both off the call does nothing.
        return;
    }
    float v = value;
    if (v < m_minimum) v = m_minimum;
    if (v > m_maximum) v = m_maximum;
    const bool changed = v != m_value;
    m_value = Round(v);
    RecomputeCentre();
    Snap(false);
    if (changed) Redraw();
}

void YUISliderWnd::SetDecimals(int decimals) {
    const bool changed = decimals != m_decimals;
    m_decimals = decimals;
    if (changed) Redraw();
}

bool YUISliderWnd::SetImage(int index, const YDibDC* piece) {
    if (!m_pieces.Set(index, piece)) return false;
    // Piece widths determine HalfThumb, so a new piece can shift the centre even though the value
    // is the same.
    RecomputeCentre();
    Snap(false);
    return true;
}

void YUISliderWnd::SetAlignMode(int mode) {
    const bool changed = mode != m_layoutMode;
    m_layoutMode = mode;
    if (changed) Redraw();
}

void YUISliderWnd::AddTick(float position, float tickValue, const std::string& label) {
    m_ticks.push_back({position, tickValue, label});
}

float YUISliderWnd::NextTick() {
    for (std::size_t i = 0; i < m_ticks.size(); ++i) {
        if (m_ticks[i].tickValue != m_tickValue) continue;
        // At the last tick, or when no tick matches, the current one stays. The handler isn't
        // asked here, unlike in StepUp.
        if (i + 1 < m_ticks.size()) TakeTick(m_ticks[i + 1]);
        break;
    }
    Redraw();
    return m_tickValue;
}

float YUISliderWnd::PrevTick() {
    // The decrement inside the condition lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = m_ticks.size(); i-- > 0;) {
        if (m_ticks[i].tickValue != m_tickValue) continue;
        if (i > 0) TakeTick(m_ticks[i - 1]);
        break;
    }
    Redraw();
    return m_tickValue;
}

float YUISliderWnd::StepUp() {
    // SetPos asks the handler and clamps, so the returned value may be unchanged.
    SetPos(m_value + m_step, true, true);
    return m_value;
}

float YUISliderWnd::StepDown() {
    SetPos(m_value - m_step, true, true);
    return m_value;
}

void YUISliderWnd::Enable(bool enable) {
    // While disabled, Highlight can't light the thumb; enabling brings back the configured
    // permission.
    m_highlightAllowed = enable ? m_highlightConfigured : 0;
    YUIWnd::Enable(enable);
    Redraw();
}

void YUISliderWnd::Highlight(bool on) {
    m_state = on && m_highlightAllowed == 1 ? 1 : 0;
    Redraw();
}

void YUISliderWnd::CancelHover() {
    // Outside a drag, capture doubles as the sign that the mouse is over the slider, so without it
    // there is no hover to end.
    if (!HasCapture()) return;
    vtn::ui::ReleaseCapture();
    OnHover(false);
    RestoreSavedCursor();
}

void YUISliderWnd::ReportValue(const YUIEventId& event) {
    YUISliderEventArgs args{this, m_value, m_tickValue};
    Report(event, &args);
}

void YUISliderWnd::OnLButtonDown(ui::WParam flags, Point p) {
    m_dragging = 1;
    // Capture keeps moves coming when the pointer leaves the window during a drag. The value
    // doesn't change until the first move or the release.
    if (!HasCapture()) ui::SetCapture(Handle());
    YUIWnd::OnLButtonDown(flags, p);
}

void YUISliderWnd::OnMouseMove(ui::WParam flags, Point p) {
    if (!CheckHover(p)) {
        m_dragging = 0;
        return;
    }
    if (m_dragging) {
        ValueFromX(p.x);
        // Snapping must precede rounding, since it overwrites m_value with the tick's position.
        Snap(true);
        m_value = Round(m_value);
        Redraw();
        ReportValue(YUIEVT_SLIDERDRAG);
    } else if (ClientRect().Contains(p)) {
        if (!HasCapture()) {
            ui::SetCapture(Handle());
            Redraw();
            OnHover(true);
            ui::TrackMouseLeave(Handle());
        }
    } else if (HasCapture()) {
        // Capture taken on entry delivers this first move outside, which ends the hover.
        ui::ReleaseCapture();
        OnHover(false);
    }
    YUIWnd::OnMouseMove(flags, p);
}

void YUISliderWnd::OnLButtonUp(ui::WParam flags, Point p) {
    m_dragging = 0;
    if (HasCapture()) ui::ReleaseCapture();
    // The release point sets the value too, so a plain click moves the thumb there without any
    // drag.
    ValueFromX(p.x);
    Snap(true);
    m_value = Round(m_value);
    Redraw();
    if (!ClientRect().Contains(p)) OnHover(false);
    ReportValue(YUIEVT_SLIDERRELEASE);
    YUIWnd::OnLButtonUp(flags, p);
}

void YUISliderWnd::OnMouseLeave() {
    OnHover(false);
    if (HasCapture()) ui::ReleaseCapture();
}

ui::LResult YUISliderWnd::OnMouseWheel(ui::WParam flags, int delta, Point screen) {
    if (m_wheelEnabled) {
        const double now = m_clock();
        // The first message counts as following an endless pause and so makes a single step.
        const double d = m_wheelSeen ? now - m_lastWheelTime : 1e12;
        // Quick messages multiply the step count: 10 ms apart it doubles up to the cap, 100 ms
        // apart it runs 1, 1.5, 2.25, 3.375, which makes 1, 1, 2 and 3 steps. Between 150 and 200
        // ms it holds, and beyond that it falls back to 1.
        const double factor = d < 20 ? 1.0 : d < 70 ? 0.7 : d < 150 ? 0.5 : 0.0;
        m_wheelMultiplier = std::min(m_wheelMultiplier * (1.0 + factor), kMaxWheelMultiplier);
        if (d > 200) m_wheelMultiplier = 1.0;
        m_lastWheelTime = now;
        m_wheelSeen = true;
        const int direction = delta < 0 ? -1 : 1;
        // Turning the other way starts again at one step.
        if (m_lastWheelDirection == -direction) m_wheelMultiplier = 1.0;
        m_lastWheelDirection = direction;
        const int steps = static_cast<int>(m_wheelMultiplier);
        for (int i = 0; i < steps; ++i) {
            // Steps stop once the end of the range is reached.
            if (direction < 0 && m_value <= m_minimum) break;
            if (direction > 0 && m_value >= m_maximum) break;
            const float before = m_snap ? m_tickValue : m_value;
            if (m_snap)
                direction < 0 ? PrevTick() : NextTick();
            else
                direction < 0 ? StepDown() : StepUp();
            // A step that changes nothing, because the handler refused or no further tick exists,
            // ends the loop early.
            if ((m_snap ? m_tickValue : m_value) == before) break;
        }
        // One report covers all steps of the message, even if none moved the value.
        ReportValue(YUIEVT_SLIDERWHEEL);
    }
    return YUIWnd::OnMouseWheel(flags, delta, screen);
}

std::string YUISliderWnd::ThumbText() const {
    char text[64];
    if (m_textMode == 1) {
        // Minutes keep counting past the hour: 3725 s is 62:05.
        const long s = static_cast<long>(m_value);
        // The sign is printed separately so that it survives a zero minute count: -5 s becomes
        // -0:05.
        const long a = std::labs(s);
        std::snprintf(text, sizeof text, "%s%ld:%02ld", s < 0 ? "-" : "", a / 60, a % 60);
        return text;
    }
    if (m_snap && !m_tickLabel.empty()) return m_tickLabel;
    const float shown = m_snap ? m_tickValue : m_value;
    return vtn::foundation::FormatFixed(shown, std::max(0, m_decimals));
}

bool YUISliderWnd::DrawContent(YDibDC* image, int left, int top, int right, int bottom) {
    image->FillSolidRect({left, top, right, bottom}, m_backgroundColor);
    const bool disabled = !IsEnabled();
    const int base = disabled ? kThumbDisabled : m_state == 1 ? kThumbLit : kThumbNormal;
    auto piece = [&](int i) { return Piece(base + i); };
    auto W = [&](int i) { return DibWidth(piece(i)); };
    auto H = [&](int i) { return DibHeight(piece(i)); };
    // The length is raised to at least one thumb built with a single centre tile.
    m_length = std::max(m_length, W(L) + W(C) + W(R));

    // Channel: caps and the tiled middle.
    const YDibDC* capLeft = Piece(0);
    const YDibDC* middle = Piece(1);
    const int ox = m_channelOriginX, oy = m_channelOriginY;
    DrawDib(image, capLeft, ox, oy);
    // Only whole tiles are drawn and the right cap follows the last one: length 205 with caps of
    // 10 and a middle of 20 gives 9 tiles and a channel 200 wide. A missing middle gives 0 instead
    // of a division by zero.
    const int tiles = DibWidth(middle)
                          ? (m_length - DibWidth(capLeft) - DibWidth(Piece(2))) / DibWidth(middle)
                          : 0;
    if (middle && tiles > 0) DrawDibTiled(image, middle, ox + DibWidth(capLeft), oy, tiles, 1);
    DrawDib(image, Piece(2), ox + DibWidth(capLeft) + std::max(0, tiles) * DibWidth(middle), oy);

    // Thumb.
    const int nx = W(T) ? m_thumbWidth / W(T) : 0;
    const int ny = H(L) ? m_thumbHeight / H(L) : 0;
    const int drawnW = W(L) + nx * W(C) + W(R);
    const int drawnH = H(T) + ny * H(C) + H(B);
    int thumbLeft = 0, thumbTop = 2;
    // In mode 1 m_thumbCentre is a horizontal coordinate and the top is fixed; in other modes it
    // is used vertically and the left edge stays at 0.
    if (m_layoutMode == 1) {
        thumbLeft = std::max(0, m_thumbCentre - drawnW / 2);
    } else {
        thumbTop = m_thumbCentre - drawnH / 2;
        if (thumbTop < 0) thumbTop = 2;
        thumbTop += 2;
    }
    DrawDibFrame(image, thumbLeft, thumbTop, m_thumbWidth, m_thumbHeight, m_pieces.Frame(base));

    // Text inside the thumb's centre area.
    const Rect area{thumbLeft + W(L), thumbTop + H(T), thumbLeft + drawnW - W(R),
                    thumbTop + drawnH - H(B)};
    image->SetTextColor(m_textColors[disabled ? 2 : m_state == 1 ? 1 : 0]);
    image->SetBkMode(dib::BkMode::Transparent);
    // Clipping keeps long text off the thumb's borders; it is lifted again below so that later
    // drawing into the same image isn't cut.
    image->SetClipRect(area.left, area.top, area.right, area.bottom);
    DrawDibText(image, ThumbText(), area.Offset(0, -1),
                dib::dt::kCenter | dib::dt::kVCenter | dib::dt::kSingleLine, m_fontFace, 500,
                area.Height());
    image->ResetClip();
    return true;
}
