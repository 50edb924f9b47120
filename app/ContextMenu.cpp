// The main window's context menu: MIDI input channels, the player, the information window and the
// Environment dialog.
#include "app/MainWindow.h"
#include "audio/MidiInput.h"
#include "platform/ui/Menu.h"

using namespace vtn;

void CVTN::UpdateMidiChannelMenu(ui::Menu* menu) {
    if (menu == nullptr) return;
    for (int k = 1; k <= CMidiNoteTable::kChannels; ++k)
        if (g_midiNoteTable.IsChannelIgnored(k)) menu->CheckItem(kCmdMidiChannel1 + k - 1, false);
}

void CVTN::ShowContextMenu(ui::Point screen) {
    ui::Menu menu;
    ui::Menu& channels = menu.AppendSubmenu("Midi Channel Setting");
    for (int k = 1; k <= CMidiNoteTable::kChannels; ++k)
        channels.AppendItem(kCmdMidiChannel1 + k - 1, "Ch" + std::to_string(k), ui::MF_CHECKED);
    menu.AppendSeparator();
    menu.AppendItem(kCmdPlayer, "Player");
    menu.AppendItem(kCmdInformation, "Information");
    menu.AppendSeparator();
    menu.AppendItem(kCmdEnvironmentSetting, "Environment Setting");
    UpdateMidiChannelMenu(&channels);
    menu.Track(Handle(), screen);
}

bool CVTN::OnCommand(unsigned id) {
    if (id >= kCmdMidiChannel1 && id < kCmdMidiChannel1 + CMidiNoteTable::kChannels) {
        g_midiNoteTable.ToggleChannel(static_cast<int>(id - kCmdMidiChannel1) + 1);
        return true;
    }
    switch (id) {
        case kCmdEnvironmentSetting:
            OpenEnvironmentDialog();
            return true;
        case kCmdPlayer:
            ShowPlayerPanel();
            return true;
        case kCmdInformation:
            ShowInfoWindow();
            return true;
        default:
            return false;
    }
}

// ------------------------------------------------------------------ not built yet
// Each of these moves to the file of what it opens once that exists.

void CVTN::OpenEnvironmentDialog() {}

void CVTN::ShowInfoWindow() {}
