#pragma once
// YUISliderWnd: the skinned horizontal slider. Its value is a float in a range with a number of
// decimals; it may snap to labelled ticks; it draws a three-piece channel and a nine-slice thumb
// with the value (a tick label, or minutes:seconds) inside, and reports drags, releases and
// wheel steps. Its skin pieces belong to the owner. UI thread only.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundation/yui/YUISkinPieces.h"
#include "foundation/yui/YUIWnd.h"

class YUISliderWnd : public YUIWnd {
public:
    static constexpr int kPieceCount = 29;
    // First piece of each thumb set (nine-slice order); the highlighted set lacks its last piece.
    static constexpr int kThumbDisabled = 3;
    static constexpr int kThumbNormal = 12;
    static constexpr int kThumbLit = 21;

    struct Tick {
        float position;   // the slider value the tick sits at
        float tickValue;  // reported with every event
        std::string label;
    };

    YUISliderWnd();

    bool Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                WindowHandle parent, int id);

    // The value is not clamped into a new range.
    void SetRange(float minimum, float maximum);
    // notify: ask the owner first (YUIEVT_SLIDERCHANGING; no owner or 0 refuses); without
    // notify, apply says whether to change at all.
    void SetPos(float value, bool notify, bool apply);
    void SetDecimals(int decimals);
    using YUIWnd::SetImage;
    bool SetImage(int index, const YDibDC* piece);
    void SetLength(int pixels) { m_length = pixels; }
    void SetThumbSize(int width, int height) {
        m_thumbWidth = width;
        m_thumbHeight = height;
    }
    void SetFontName(const std::string& face) { m_fontFace = face; }
    void SetSnapToTicks(bool on) { m_snap = on ? 1 : 0; }
    // 1: horizontal thumb on the channel (every panel); 0: the vertical placement.
    void SetAlignMode(int mode);
    void AddTick(float position, float tickValue, const std::string& label);
    float NextTick();
    float PrevTick();
    float StepUp();
    float StepDown();
    // 0: the value as a number, 1: as minutes:seconds.
    void SetTextMode(int mode) { m_textMode = mode; }
    void SetWheelEnabled(bool on) { m_wheelEnabled = on ? 1 : 0; }
    // Milliseconds of the clock the wheel acceleration reads (the application clock).
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }

    void Enable(bool enable) override;
    void Highlight(bool on) override;
    void CancelHover() override;
    bool DrawContent(YDibDC* image, int left, int top, int right, int bottom) override;

    float Value() const { return m_value; }
    float TickValue() const { return m_tickValue; }
    const std::string& TickLabel() const { return m_tickLabel; }
    int ThumbCentre() const { return m_thumbCentre; }
    int Length() const { return m_length; }
    int State() const { return m_state; }
    bool IsDragging() const { return m_dragging != 0; }
    float Minimum() const { return m_minimum; }
    float Maximum() const { return m_maximum; }
    // The text the thumb shows.
    std::string ThumbText() const;
    // Half the drawn thumb width.
    int HalfThumb() const;

    // Written directly by the panels.
    int m_channelOriginX{};
    int m_channelOriginY{};
    int m_highlightAllowed{};
    int m_highlightConfigured{};
    float m_step{};
    vtn::dib::ColorRef m_backgroundColor{0x827D79};
    std::array<vtn::dib::ColorRef, 3> m_textColors{0x010101, 0x010101, 0x010101};

protected:
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;
    void OnLButtonUp(vtn::ui::WParam flags, Point p) override;
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;
    void OnMouseLeave() override;
    vtn::ui::LResult OnMouseWheel(vtn::ui::WParam flags, int delta, Point screen) override;

    // The drawing state a slider that draws its own content reads.
    const YDibDC* Piece(int index) const { return m_pieces.Get(index); }
    const YUISkinPieces<kPieceCount>& Pieces() const { return m_pieces; }
    int ThumbWidth() const { return m_thumbWidth; }
    int ThumbHeight() const { return m_thumbHeight; }
    int LayoutMode() const { return m_layoutMode; }
    void RaiseLength(int pixels) { m_length = std::max(m_length, pixels); }

private:
    void RecomputeCentre();
    // Value and thumb from a mouse x.
    void ValueFromX(int x);
    float Round(float v) const;
    // Takes the nearest tick, measured by tick value or by position.
    void Snap(bool byPosition);
    void TakeTick(const Tick& t);
    void ReportValue(const YUIEventId& event);

    YUISkinPieces<kPieceCount> m_pieces;
    int m_thumbWidth{};
    int m_thumbHeight{};
    int m_length{};
    int m_layoutMode{1};
    int m_textMode{};
    int m_decimals{};
    int m_snap{};
    float m_tickValue{};
    std::string m_tickLabel;
    std::string m_fontFace;
    float m_value{};
    int m_thumbCentre{};
    int m_dragging{};
    int m_wheelEnabled{1};
    float m_minimum{};
    float m_maximum{};
    int m_state{};
    int m_lastWheelDirection{};
    std::vector<Tick> m_ticks;
    double m_wheelMultiplier{1.0};
    double m_lastWheelTime{};
    bool m_wheelSeen{};
    std::function<double()> m_clock;
};
