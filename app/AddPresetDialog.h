#pragma once
// The save-preset dialog: the save-file dialog with a panel below it that asks for the preset's
// description, whether its shape and background images go into the file, and which input the
// preset selects by itself when it is applied. It only collects the values; the caller writes.
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/dialogs/YFileDialog.h"

class CAddPresetWnd : public YFileDialog {
public:
    // Control ids of the panel.
    enum : int {
        kIncludeShape = 1000,
        kDescription = 1001,
        kIncludeBG = 1002,
        kAutoInputFile = 1011,
        kAutoInputLineIn = 1012,
        kAutoInputMicIn = 1013,
        kAutoInputMidiIn = 1014,
        kAutoInputNone = 1015,
    };
    // The most the description holds, in characters; the preset file keeps at most
    // kDescriptionBytes bytes of it, so the edit refuses text that would not fit there.
    static constexpr int kDescriptionChars = 100;
    static constexpr int kDescriptionBytes = 99;

    CAddPresetWnd(bool open, const char* defaultExtension, const char* fileName,
                  std::uint32_t flags, const char* filter, vtn::ui::WindowHandle parent);
    ~CAddPresetWnd() override;

    // Puts the members into the controls (save false) or takes them back (save true); false when
    // the description is too long to take back.
    bool DoDataExchange(bool save);

    void OnIncludeBG() { m_bIncludeBG = !m_bIncludeBG; }
    void OnIncludeShape() { m_bIncludeShape = !m_bIncludeShape; }
    void OnKillFocusDescription() { DoDataExchange(true); }
    void OnAutoInputNone() { m_nAutoInput = 0; }
    void OnAutoInputFile() { m_nAutoInput = 1; }
    void OnAutoInputLineIn() { m_nAutoInput = 2; }
    void OnAutoInputMicIn() { m_nAutoInput = 3; }
    void OnAutoInputMidiIn() { m_nAutoInput = 4; }

    // The panel and its controls by id (null for an unknown id).
    QWidget& Panel();
    QWidget* Control(int id) const;

    // 0 none, 1 file, 2 line in, 3 microphone, 4 MIDI in.
    int m_nAutoInput{};
    std::string m_strDescription;
    int m_bIncludeBG{};
    int m_bIncludeShape{};

protected:
    QWidget* TemplatePanel() override { return &Panel(); }
    void OnInitPanel() override;
    void OnFileConfirmed() override { DoDataExchange(true); }

private:
    struct Controls;
    void Build();

    std::unique_ptr<Controls> m_controls;
};
