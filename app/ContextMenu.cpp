// The main window's context menu: MIDI input channels, the player, the information window, saving
// the live preset into the preset list and the Environment dialog.
#include "app/MainWindow.h"
#include "audio/MidiInput.h"
#include "platform/ui/Application.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"

using namespace vtn;

namespace {
constexpr int kKeyboardMenuInset = 24;
}  // namespace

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
    // The preset list is hidden: its Save As is reached from here.
    menu.AppendItem(UIPresetListWnd::kCmdSaveAs, "Save As (Add Preset)");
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
        case UIPresetListWnd::kCmdSaveAs:
            if (m_setFrame.IsCreated()) m_setFrame.PresetList().SaveAsAndAdd();
            return true;
        default:
            return false;
    }
}

// The keyboard opens the same menu with the menu key and with Shift+F10, whichever window of the
// program has the keyboard.
bool CVTN::OpenContextMenuByKey(uint32_t message) {
    if (message != ui::WM_KEYDOWN && message != ui::WM_SYSKEYDOWN) return false;
    const bool shiftF10 = (ui::GetAsyncKeyState(ui::VK_F1 + 9) & 0x8000) != 0 &&
                          (ui::GetAsyncKeyState(ui::VK_SHIFT) & 0x8000) != 0;
    const bool menuKey = (ui::GetAsyncKeyState(ui::VK_APPS) & 0x8000) != 0;
    if (!shiftF10 && !menuKey) return false;
    // At the top left of the voice frame, as a menu opened without the mouse is.
    const ui::Rect frame =
        ui::GetWindowRect(m_mainFrame.IsCreated() ? m_mainFrame.Handle() : Handle());
    const ui::Point at{frame.left + kKeyboardMenuInset, frame.top + kKeyboardMenuInset};
    // The menu runs its own loop: not inside the key handler of whichever window had the key.
    ui::PostToUiThread([this, at] { ShowContextMenu(at); });
    return true;
}
