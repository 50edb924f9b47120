#pragma once
// The preference panel: the FFT size, the display-mode buttons, the output resolution and frame
// rate, the transition delay, and the automatic preset change (sequence, random, by song, by
// time and by volume). Built, refreshed with every preset and driven by the start options and
// the preset sequencer; the program keeps it hidden.
// Threads: the user-interface thread. The analysis worker reads the FFT size, the frame rate
// and the volume trigger, and sends the change-by-volume message, which arrives here.
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIComboBtnWnd.h"
#include "foundation/yui/YUIPicWnd.h"
#include "foundation/yui/YUIRegionWnd.h"
#include "foundation/yui/YUISliderWnd.h"
#include "foundation/yui/YUIWnd.h"
#include "panels/AutoPresetMode.h"

class UIPreferFrame : public YUIWnd {
public:
    static constexpr uintptr_t TIMER_BY_TIME = 0;
    static constexpr int kOpenOffset = -183;
    static constexpr int kTop = 17;

    UIPreferFrame();
    ~UIPreferFrame() override;

    bool Create(vtn::ui::WindowHandle parent);
    bool CreateControls();
    static int32_t OnControlEvent(void* args, const YUIEventId* event);
    int CloseDropDowns(int which);
    int SetFftSize(int value);
    int SetPreviewMode();
    int SetVideoOutMode();
    int SetBothMode();
    int ApplyResolution(int unused);
    // The resolution the list shows as a pair; false when its value is no pair.
    bool ChosenResolution(int* width, int* height) const;
    // The Preview, VOut, Both and Full Screen buttons as a display mode (5, 6 or 7) shows them
    // once it is entered or fallen back to.
    void ShowOutputButtons(int displayMode);
    int TogglePanel();
    bool SlideStep(int step, int base, int y);
    int OnPresetApplied(const int* flags, void* record);
    int ApplyOptions(int action);

    // Automatic preset change.
    int SetAutoPresetSequence(int force);
    int SetAutoPresetRandom(int force);
    int SetAutoPresetBySong(int force);
    int SetAutoPresetOff();
    int ToggleChangeByTime();
    int ToggleChangeByVolume();
    void RestartByTimeTimer();
    void EnableAutoPreset(int enable);
    void OnTimer(uintptr_t id);
    void FireTimer(uintptr_t id) { OnTimer(id); }
    int OnSongEnd();
    void SetByTimeGroupEnabled(bool on);
    void SetByVolumeGroupEnabled(bool on);

    // The resolution row shown at start: the saved one (row 0 when out of range), or on a first
    // start the screen's own size, else the listed size nearest to it (a view of the screen's
    // size until the user chooses).
    static int ChooseResolutionRow(const std::vector<std::pair<int, int>>& sizes, int saved,
                                   bool firstStart, std::pair<int, int> screen);

    // The values the settings save and the preset lists read.
    int ByTimeSeconds() const { return static_cast<int>(m_byTimeSlider.Value()); }
    int ByVolumeValue() const { return static_cast<int>(m_byMuteSlider.Value()); }
    // The by-time period now running, 0 while the timer is killed.
    int byTimePeriodMs() const { return m_byTimePeriodMs; }

    int32_t m_autoPresetMode{kAutoBase};
    int32_t m_savedAutoPresetMode{};
    int32_t m_slideOpening{};
    int32_t m_slideOffset{};
    YUIBtnWnd m_leftScroll;
    YUIRegionWnd m_fftRgn;
    YUISliderWnd m_fftSlider;
    YUIPicWnd m_fftPic;
    YUIRegionWnd m_queRgn;
    YUIPicWnd m_quePic;
    YUIBtnWnd m_previewBtn;
    YUIBtnWnd m_voutBtn;
    YUIBtnWnd m_bothBtn;
    YUIRegionWnd m_screenRgn;
    YUIComboBtnWnd m_resolutionCombo;
    YUIComboBtnWnd m_fpsCombo;
    YUIPicWnd m_screenPic;
    YUIBtnWnd m_sequenceBtn;
    YUIBtnWnd m_randomBtn;
    YUIBtnWnd m_bySongBtn;
    YUIRegionWnd m_byTimeRgn;
    YUISliderWnd m_byTimeSlider;
    YUIBtnWnd m_byTimeBtn;
    YUIRegionWnd m_byMuteRgn;
    YUISliderWnd m_byMuteSlider;
    YUIBtnWnd m_byMuteBtn;
    YUIRegionWnd m_transitionRgn;
    YUISliderWnd m_transitionSlider;
    YUIPicWnd m_transitionPic;
    int32_t m_outputIndex{};

protected:
    vtn::ui::LResult WindowProc(uint32_t message, vtn::ui::WParam w, vtn::ui::LParam l) override;
    vtn::ui::LResult OnCreate() override;
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;

private:
    bool CreateFftGroup();
    bool CreateModeGroup();
    bool CreateScreenGroup();
    bool CreateTransitionGroup();
    bool CreateAutoPresetControls();
    void BuildResolutionList();
    void OnButton(const YUIWnd* sender);
    void OnSlider(const YUIWnd* sender, const YUIEventId* event, float value);
    // The FFT size, the by-time seconds and the threshold the status texts show.
    void PublishStatusValues();
    void ShowStatus(int code);
    void StepTransition(bool up);
    int SetAutoPresetMode(YUIBtnWnd& on, int bit, int status, int force);
    void KillByTimeTimer();

    int m_byTimePeriodMs{};
};
