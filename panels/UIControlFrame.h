#pragma once
// The display control panel: the live display parameters of the preset now shown (shape size
// and number, width and height, position, opacity, fade and zoom/flow times, animation), the
// colour, rotation, full-screen and zoom/flow toggles, the contrast table and the threshold
// table. Built, refreshed with every preset and driven by its shortcut actions; its value
// controls stay locked, and the program keeps the panel hidden.
// Threads: the user-interface thread; the analysis worker reads the live values it writes.
#include <array>

#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIPicWnd.h"
#include "foundation/yui/YUIRegionWnd.h"
#include "foundation/yui/YUISliderWnd.h"
#include "foundation/yui/YUIWnd.h"

class UIControlFrame : public YUIWnd {
public:
    // The control groups in member order.
    enum Group {
        kShapeSize,
        kShapeNumber,
        kWidth,
        kHMove,
        kFOStartRate,
        kFITime,
        kFadeSize,
        kAniShapeSpeed,
        kAniResponseSens,
        kColor,
        kScreen,
        kSizeContrast,
        kHeight,
        kVMove,
        kFOTime,
        kZoomFlowSpeed,
        kZoomORFlow,
        kGroupCount
    };
    enum Button {
        kMixColor,
        kInvertColor,
        kOpacColor,
        kRotateScreen,
        kFullScreen,
        kZoomIn,
        kZoomOut,
        kFlowLeft,
        kFlowRight,
        kFlowTop,
        kFlowBottom,
        kButtonCount
    };
    static constexpr int kOpenOffset = 346;
    static constexpr int kSlideStep = 300;
    static constexpr int kTop = 17;

    UIControlFrame();
    ~UIControlFrame() override;

    bool Create(vtn::ui::WindowHandle parent);
    bool CreateControls();
    static int32_t OnControlEvent(void* args, const YUIEventId* event);

    int TogglePanel();
    bool SlideStep(int step, int closedX, int y);
    // The left edge of the closed panel in the main window.
    int ClosedX() const;
    int DoShortcut(int action);

    // Toggles and the preset refresh.
    int OnPresetApplied(const int* flags, void* record);
    int ToggleMixColor();
    int ToggleInvertColor();
    int ToggleOpacColor();
    int RotateScreen();
    int ToggleFullScreen();
    int ToggleZoomIn();
    int ToggleZoomOut();
    int ToggleFlowLeft();
    int ToggleFlowRight();
    int ToggleFlowUp();
    int ToggleFlowDown();
    int ResetZoomFlowButtons();
    void UpdateContrastRange();
    int ShowFadeInGroup();
    int ShowZoomFlowGroup();
    int ShowSpeedGroup();
    int ShowScaleOutGroup();

    YUIRegionWnd& region(Group g) { return m_regions[g]; }
    YUISliderWnd& slider(Group g) { return m_sliders[g]; }
    YUIPicWnd& label(Group g) { return m_labels[g]; }
    YUIBtnWnd& button(Button b) { return m_buttons[b]; }
    YUIBtnWnd& scrollButton() { return m_scroll; }
    int slideOffset() const { return m_slideOffset; }
    int slideDirection() const { return m_slideDirection; }
    // A group with its slider and label.
    void EnableGroup(Group g, bool on) { m_regions[g].Enable(on); }

protected:
    vtn::ui::LResult OnCreate() override;
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;

private:
    bool CreateScrollButton();
    bool CreateSliderGroup(Group g);
    bool CreateButtonGroup(Group g);
    // A slider value reached the panel: the live value, the status text.
    void ApplySlider(Group g, float value, float tickValue);
    int ToggleZoom(Button b, int mode, int status);
    int ToggleFlow(Button b, int direction, int status);
    // Which group of each shared place shows after a zoom or flow toggle.
    void AfterZoomFlowToggle();
    void Lock();

    YUIBtnWnd m_scroll;
    std::array<YUIRegionWnd, kGroupCount> m_regions;
    std::array<YUISliderWnd, kGroupCount> m_sliders;
    std::array<YUIPicWnd, kGroupCount> m_labels;
    std::array<YUIBtnWnd, kButtonCount> m_buttons;
    int m_slideDirection{-1};
    int m_slideOffset{};
};
