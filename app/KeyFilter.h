#pragma once
// The keyboard shortcuts of every window of the program. Keys are read from the tracked key
// state, not from the message, so a held key counts whichever key the message is about.
#include <cstdint>

namespace vtn::app {

// What the shortcuts do; the main window carries them out.
class KeyActions {
public:
    virtual ~KeyActions() = default;
    virtual void ToggleVoiceInfo() = 0;            // H
    virtual void InputChange() = 0;                // Z
    virtual void NextMode() = 0;                   // X
    virtual void ToggleFullScreen() = 0;           // Alt+Enter, Esc in full screen
    virtual void SaveSound() = 0;                  // Enter
    virtual void StartStop() = 0;                  // Space
    virtual void Print() = 0;                      // P
    virtual void ControlShortcut(int action) = 0;  // F3: display control action 26
    virtual void ToggleHelp() = 0;                 // F1
    virtual void AddonOption(int kind) = 0;        // Ctrl with a digit (and arrows): add-on
};

// Runs the key table for a key message: 0 when a shortcut consumed it, 1 otherwise. Inert
// (1) before the start sequence has finished and for every other message.
int FilterShortcutKeys(KeyActions& actions, uint32_t message, bool appStarted, int displayMode);

}  // namespace vtn::app
