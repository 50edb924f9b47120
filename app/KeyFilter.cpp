#include "app/KeyFilter.h"

#include "platform/ui/Input.h"
#include "platform/ui/Types.h"

namespace vtn::app {

namespace {
// Down now or pressed since the last look.
bool Pressed(int key) {
    return ui::GetAsyncKeyState(key) != 0;
}
bool Held(int key) {
    return (ui::GetAsyncKeyState(key) & 0x8000) != 0;
}
constexpr int kFullScreen = 8;
constexpr int kInvertColourAction = 26;

// The add-on panel's option kinds on the Ctrl keys its tool tips name: a digit held with an
// arrow steps a slider, a key alone switches a mode. Ctrl+6 is named by the three position
// buttons and Ctrl+9 by both wave buttons: each steps its mode round (sound, random, grid; off,
// 1.7, XP), so one key reaches every button that names it.
struct AddonKey {
    int key;
    int arrow;  // 0: the key alone
    int kind;
};
constexpr AddonKey kAddonKeys[] = {
    {'1', 0, 1},  // main tone
    {'2', ui::VK_UP, 2},
    {'2', ui::VK_DOWN, 3},
    {'3', ui::VK_UP, 4},
    {'3', ui::VK_DOWN, 5},
    {'4', ui::VK_UP, 6},
    {'4', ui::VK_DOWN, 7},
    {'5', 0, 8},  // same frequency
    {'6', 0, 9},  // position mode
    {'7', ui::VK_UP, 10},
    {'7', ui::VK_DOWN, 11},
    {'7', ui::VK_LEFT, 12},
    {'7', ui::VK_RIGHT, 13},
    {'8', 0, 14},               // size freeze
    {'9', 0, 15},               // wave mode
    {'0', 0, 16},               // fill inside
    {ui::VK_OEM_MINUS, 0, 17},  // smooth outline
};

// The add-on option of the keys held with Ctrl; 0 for none.
int AddonKind() {
    if (!Held(ui::VK_CONTROL)) return 0;
    for (const AddonKey& k : kAddonKeys)
        if (Held(k.key) && (k.arrow == 0 || Held(k.arrow))) return k.kind;
    return 0;
}
}  // namespace

int FilterShortcutKeys(KeyActions& a, uint32_t message, bool appStarted, int displayMode) {
    if (!appStarted || (message != ui::WM_KEYDOWN && message != ui::WM_SYSKEYDOWN)) return 1;
    if (Pressed('H')) {
        a.ToggleVoiceInfo();
        return 0;
    }
    if (Pressed('Z')) a.InputChange();
    if (Pressed('X')) a.NextMode();
    // Enter is looked at here only with Alt down: the look forgets a press of Enter let go
    // before it, which the Enter row below must still see.
    if (Held(ui::VK_MENU) && Held(ui::VK_RETURN) && displayMode != kFullScreen) {
        a.ToggleFullScreen();
        return 0;
    }
    if (Held(ui::VK_ESCAPE) && displayMode == kFullScreen) {
        a.ToggleFullScreen();
        return 0;
    }
    if (Pressed(ui::VK_RETURN)) a.SaveSound();
    if (Pressed(ui::VK_SPACE)) a.StartStop();
    if (Pressed('P')) a.Print();
    if (const int kind = AddonKind(); kind != 0) {
        a.AddonOption(kind);
        return 0;
    }
    if (Held(ui::VK_F1 + 2)) {
        a.ControlShortcut(kInvertColourAction);
        return 0;
    }
    if (Held(ui::VK_F1)) {
        a.ToggleHelp();
        return 0;
    }
    return 1;
}

}  // namespace vtn::app
