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
constexpr int kToggleHelpAction = 26;
}  // namespace

int FilterShortcutKeys(KeyActions& a, uint32_t message, bool appStarted, int displayMode) {
    if (!appStarted || (message != ui::WM_KEYDOWN && message != ui::WM_SYSKEYDOWN)) return 1;
    if (Pressed('H')) {
        a.ToggleVoiceInfo();
        return 0;
    }
    if (Pressed('Z')) a.InputChange();
    if (Pressed('X')) a.NextMode();
    const bool alt = Held(ui::VK_MENU);
    const bool enterHeld = Held(ui::VK_RETURN);
    if (alt && enterHeld && displayMode != kFullScreen) {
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
    if (Held(ui::VK_F1 + 2)) {
        a.ControlShortcut(kToggleHelpAction);
        return 0;
    }
    if (Held(ui::VK_F1)) {
        a.ToggleHelp();
        return 0;
    }
    return 1;
}

}  // namespace vtn::app
