#pragma once
// The voice-mode main frame: the control bar over the picture, with ten skinned buttons. The
// first Start starts the voice capture and puts the voice background behind the shapes; Stop
// freezes the picture, which Save writes as a 32-bit BMP and Print prints; Start resumes.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/dib/YDibDC.h"
#include "platform/ui/Window.h"

// A skinned push button: a normal picture per index and a hover picture; acts on the press.
class VoiceButton : public vtn::ui::Window {
public:
    ~VoiceButton() override;
    bool Create(const std::string& name, const vtn::ui::Rect& rect, vtn::ui::WindowHandle parent);
    void AddNormalImage(const YDibDC* source, const vtn::ui::Rect& rect);
    void SetHoverImage(const YDibDC* source, const vtn::ui::Rect& rect);
    void ShowNormal(int index);
    int NormalIndex() const { return m_index; }
    std::function<void()> onPress;

    vtn::ui::LResult WindowProc(uint32_t message, vtn::ui::WParam w, vtn::ui::LParam l) override;

private:
    std::vector<std::unique_ptr<YDibDC>> m_normal;
    std::unique_ptr<YDibDC> m_hover;
    int m_index{};
    bool m_over{};
};

class UIMainFrame : public vtn::ui::Window {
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
    vtn::ui::LResult WindowProc(uint32_t message, vtn::ui::WParam w, vtn::ui::LParam l) override;

    void ToggleHelp();
    void InputChange();
    void ModeChange();
    void StartStop();
    void SaveSound();
    void Print();
    void ApplyVoiceBackground();
    void ClearVoiceBackground();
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

    VoiceButton& button(Button b) { return m_buttons[b]; }
    YDibDC& background() { return m_background; }

    int m_running{};
    int m_inputIndex{};
    int m_modeIndex{};
    int m_helpShown{};

private:
    int OnCreate();
    void OnPress(Button b);

    std::array<VoiceButton, kButtonCount> m_buttons;
    YDibDC m_background;
    bool m_dragging{};
    vtn::ui::Point m_dragStart{};
    vtn::ui::Rect m_dragWindow{};
};
