#pragma once
// The add-on panel: the add-on values of the preset now shown (main tone, axis and shape
// numbers, same frequency, position mode, added colour, size freeze, wave, fill and smooth
// outline). Built, kept in step with every preset and driven by its option actions (the Ctrl
// shortcuts), locked and hidden for the whole run.
// Threads: the user-interface thread; the analysis worker reads the values it writes.
#include <array>
#include <set>

#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIPicWnd.h"
#include "foundation/yui/YUIRegionWnd.h"
#include "foundation/yui/YUISliderWnd.h"
#include "foundation/yui/YUIWnd.h"
#include "panels/cColorSliderWnd.h"

class UIAddonFrame : public YUIWnd {
public:
    enum Group { kMainAxis, kTotalShape, kAxisInternal, kGroupCount };
    enum Button {
        kSound,
        kRandom,
        kGrid,
        kWave17,
        kWaveXP,
        kMainTone,
        kSameFrq,
        kSizeFreeze,
        kFill,
        kSmooth,
        kButtonCount
    };

    UIAddonFrame();
    ~UIAddonFrame() override;

    bool Create(vtn::ui::WindowHandle parent);
    bool CreateControls();
    static int32_t OnControlEvent(void* args, const YUIEventId* event);
    int ApplyOption(int kind);
    void EnableForShape();
    int Attach(int show);

    YUIRegionWnd& region(Group g) { return m_regions[g]; }
    YUISliderWnd& slider(Group g) { return m_sliders[g]; }
    YUIBtnWnd& button(Button b) { return m_buttons[b]; }
    cColorSliderWnd& colour1() { return m_addColor1; }
    YUISliderWnd& colour2() { return m_addColor2; }
    const std::set<int>& savedShapeSelection() const { return m_savedShapeSelection; }

protected:
    vtn::ui::LResult OnCreate() override;
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;

private:
    void OnSlider(const YUIWnd* sender, float value);
    void OnButton(Button b);
    // One step of the wave mode; wasOn: a wave mode was on before the action.
    void WaveStep(bool wasOn);
    void ShowPosition();
    void Lock();

    std::array<YUIRegionWnd, kGroupCount> m_regions;
    std::array<YUISliderWnd, kGroupCount> m_sliders;
    std::array<YUIPicWnd, kGroupCount> m_labels;
    std::array<YUIBtnWnd, kButtonCount> m_buttons;
    cColorSliderWnd m_addColor1;
    YUISliderWnd m_addColor2;
    std::set<int> m_savedShapeSelection;
};
