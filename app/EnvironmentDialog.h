#pragma once
// The Environment dialog: the one place where the user edits the start options. It shows the
// option map when it opens; OK checks every number and then replaces the whole map with what the
// dialog shows; Cancel changes nothing. The options take effect at the next start.
// UI thread only.
#include <map>
#include <memory>
#include <string>

#include "app/StartOptions.h"
#include "platform/ui/Types.h"

class QDialog;
class QWidget;

class CEnvironmentDlg {
public:
    // Control ids of the dialog (check boxes, radio buttons, fields and buttons).
    enum : int {
        kIncludeShape = 1000,
        kPlayListText = 1001,
        kIncludeBg = 1002,
        kFile = 1016,
        kLine,
        kMic,
        kMidi,
        kPreview = 1020,
        kVOut,
        kBoth,
        kFullScreen,
        kRepeatOff = 1024,
        kRepeatAll,
        kRepeatOne,
        kSequence = 1028,
        kRandom,
        kBySong,
        kFft512 = 1031,
        kFft1024,
        kFft2048,
        kFft4096,
        kByTimeMinutes = 1035,
        kByTimeSeconds,
        kByVolumeValue,
        kVolumeValue,
        kPresetFull = 1039,
        kPresetOnlyAdded,
        kPresetByList = 1042,
        kPresetListText,
        kFpsValue,
        kResWidth,
        kResHeight,
        kTransitionValue = 1048,
        kQuitHour = 1050,
        kQuitMinute,
        kReset,
        kFftCheck = 1055,
        kResCheck,
        kPlayModeCheck,
        kFpsCheck,
        kCueCheck,
        kPlayListCheck,
        kVolumeCheck,
        kRepeatCheck,
        kAutoPlayCheck,
        kByTimeCheck,
        kPresetListCheck,
        kTransitionCheck,
        kPresetCheck,
        kQuitTimeCheck,
        kByVolumeCheck,
        kMidiInPort,
        kMidiInfo,
        kOriginalSize = 1073,
        kExtended,
        kTiled,
        kOk = 1,
        kCancel = 2,
    };

    // The dialog over `options`; nothing is shown until DoModal.
    CEnvironmentDlg(vtn::ui::WindowHandle parent, vtn::app::OptionMap& options);
    ~CEnvironmentDlg();
    CEnvironmentDlg(const CEnvironmentDlg&) = delete;
    CEnvironmentDlg& operator=(const CEnvironmentDlg&) = delete;

    // Runs the dialog modally: IDOK after OK wrote the options, IDCANCEL otherwise.
    int DoModal();

    // OK: false, with the warning shown and the focus on the field, when a field does not hold
    // a number of its kind or lies outside its range; the options are then untouched.
    bool OnOK();
    void OnReset();

    QDialog& Widget();
    // The control of an id (check box, radio button, field, button), or null.
    QWidget* Control(int id) const;

private:
    struct Controls;
    void Build();
    void FillFromOptions();

    vtn::app::OptionMap& m_options;
    std::unique_ptr<Controls> m_controls;
};
