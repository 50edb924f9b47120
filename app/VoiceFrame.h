#pragma once
// The voice-mode main frame: the control bar over the picture, with ten skinned buttons. The
// first Start starts the voice capture and puts the voice background behind the shapes; Stop
// freezes the picture, which Save writes as a 32-bit BMP and Print prints; Start resumes.
#include <array>
#include <memory>
#include <string>

#include "foundation/dib/YDibDC.h"
#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIWnd.h"

class UIMainFrame : public YUIWnd {
public:
    enum Button {
        kTitle,
        kHelp,
        kMin,
        kExit,
        kInputChange,
        kModeChange,
        kStartStop,
        kSave,
        kPrint,
        kMax,
        kButtonCount
    };

    UIMainFrame();
    ~UIMainFrame() override;
    bool Create(vtn::ui::WindowHandle parent);
    // What every button of the frame reports to; always 1.
    static int32_t OnControlEvent(void* args, const YUIEventId* event);

    void ToggleHelp();
    void InputChange();
    void ModeChange();
    void StartStop();
    void SaveSound();
    void Print();
    void ApplyVoiceBackground();
    void ClearVoiceBackground();
    // The voice background's image, read from the skin into the current folder of the texture
    // cache; false when the skin has none.
    static bool AddVoiceBackgroundImage();
    static constexpr const char* kVoiceBackground = "Voice-BG43.bmp";
    void Capture();
    void PrintPicture();
    bool FreezePicture();
    void ShowFrozenPicture();
    void CloseFrozenPicture();
    void ShowCaptureNotice();

    // The file name a capture at that local time is proposed under.
    static std::string CaptureFileName(int year, int month, int day, int hour, int minute);
    // The folder captures go to (created when missing).
    static std::string CaptureFolder();
    // Tests: where Save writes without asking (empty: the save dialog asks).
    static std::string s_saveWithoutDialog;

    YUIBtnWnd& button(Button b) { return m_buttons[b]; }
    YDibDC& background() { return ComposedImage(); }

    int m_running{};
    int m_inputIndex{};
    int m_modeIndex{};
    int m_helpShown{};

protected:
    vtn::ui::LResult OnCreate() override;
    // A press on the background closes the preference panel's open list, then drags.
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;

private:
    void OnPress(Button b);
    // Shows normal face `index` of a button.
    void ShowNormal(Button b, int index);

    std::array<YUIBtnWnd, kButtonCount> m_buttons;
};

// What view `view` shows now, read from its back buffer between two frames; null without one.
std::unique_ptr<YDibDC> ReadViewPicture(int view);
