/*
 * Puts keys into the ui layer's key state, runs the shortcut filter once per table row and
 * compares the actions it calls, their order and its return value with the row. A Recorder stands
 * in for the program and turns each action into a string, so a whole outcome is one list. The key
 * state is shared and outlives a row and a test, so it is cleared before each use and again at the
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/KeyFilter.h"
#include "platform/ui/Input.h"
#include "platform/ui/Types.h"

using namespace vtn;

namespace {
// The two actions with an argument append it, so a wrong number fails as surely as a wrong action:
// AddonOption(7) records "addon7".
struct Recorder : app::KeyActions {
    std::vector<std::string> calls;
    void ToggleVoiceInfo() override { calls.push_back("voice"); }
    void InputChange() override { calls.push_back("input"); }
    void NextMode() override { calls.push_back("next"); }
    void ToggleFullScreen() override { calls.push_back("full"); }
    void SaveSound() override { calls.push_back("save"); }
    void StartStop() override { calls.push_back("startstop"); }
    void Print() override { calls.push_back("print"); }
    void ControlShortcut(int a) override { calls.push_back("control" + std::to_string(a)); }
    void ToggleHelp() override { calls.push_back("help"); }
    void AddonOption(int kind) override { calls.push_back("addon" + std::to_string(kind)); }
};
}  // namespace

TEST(KeyFilter, EachRowOfTheKeyTable) {
    struct Case {
        std::vector<int> keys;
        int mode;
        std::vector<std::string> calls;
        // The filter's return value. A key that fires nothing, such as Q alone, gives 1, while H
        // gives 0 and keeps a held Space from acting in the same call.
        int result;
        std::vector<int> tapped{};  // pressed and let go since the filter's last look
    } cases[] = {
        {{'H'}, 5, {"voice"}, 0},
        {{'Z'}, 5, {"input"}, 1},
        {{'X'}, 5, {"next"}, 1},
        {{ui::VK_MENU, ui::VK_RETURN}, 5, {"full"}, 0},
        // Alt+Enter in full screen falls through to the Enter row.
        {{ui::VK_MENU, ui::VK_RETURN}, 8, {"save"}, 1},
        {{ui::VK_ESCAPE}, 8, {"full"}, 0},
        {{ui::VK_ESCAPE}, 5, {}, 1},
        {{ui::VK_RETURN}, 5, {"save"}, 1},
        {{ui::VK_SPACE}, 5, {"startstop"}, 1},
        {{'P'}, 5, {"print"}, 1},
        {{ui::VK_F1 + 2}, 5, {"control26"}, 0},
        {{ui::VK_F1}, 5, {"help"}, 0},
        {{'Q'}, 5, {}, 1},
        // The add-on panel's Ctrl keys.
        {{ui::VK_CONTROL, '2', ui::VK_UP}, 5, {"addon2"}, 0},
        {{ui::VK_CONTROL, '4', ui::VK_DOWN}, 5, {"addon7"}, 0},
        {{ui::VK_CONTROL, '6'}, 5, {"addon9"}, 0},
        {{ui::VK_CONTROL, '7', ui::VK_LEFT}, 5, {"addon12"}, 0},
        {{ui::VK_CONTROL, '7', ui::VK_RIGHT}, 5, {"addon13"}, 0},
        {{ui::VK_CONTROL, '2'}, 5, {}, 1},
        {{'6'}, 5, {}, 1},
        // The six switches, each on the key its tool tip names.
        {{ui::VK_CONTROL, '1'}, 5, {"addon1"}, 0},
        {{ui::VK_CONTROL, '5'}, 5, {"addon8"}, 0},
        {{ui::VK_CONTROL, '8'}, 5, {"addon14"}, 0},
        {{ui::VK_CONTROL, '9'}, 5, {"addon15"}, 0},
        {{ui::VK_CONTROL, '0'}, 5, {"addon16"}, 0},
        {{ui::VK_CONTROL, ui::VK_OEM_MINUS}, 5, {"addon17"}, 0},
        {{'1'}, 5, {}, 1},
        {{ui::VK_OEM_MINUS}, 5, {}, 1},
        // Holding H while another key goes down still toggles the voice display.
        {{'H', ui::VK_SPACE}, 5, {"voice"}, 0},
        {{'Z', 'X', ui::VK_SPACE}, 5, {"input", "next", "startstop"}, 1},
        // A key let go before the filter looked still acts once.
        {{ui::VK_SPACE}, 5, {"next", "startstop"}, 1, {'X'}},
        {{'Q'}, 5, {"voice"}, 0, {'H'}},
        {{'Q'}, 5, {"save"}, 1, {ui::VK_RETURN}},
    };
    for (const Case& c : cases) {
        ui::ClearKeyState();
        // Down then up leaves the key released before the filter runs, so an action for it can
        // only come from a remembered press. This happens before the held keys go down.
        for (int k : c.tapped) {
            ui::NoteKeyState(k, true);
            ui::NoteKeyState(k, false);
        }
        for (int k : c.keys) ui::NoteKeyState(k, true);
        // The index comes from the address of `c`, so the loop must bind by reference; a copy
        // would lie outside the array. Rows count from 0: Alt+Enter in mode 8 is row 4.
        const int row = static_cast<int>(&c - cases);
        Recorder r;
        EXPECT_EQ(app::FilterShortcutKeys(r, ui::WM_KEYDOWN, true, c.mode), c.result) << row;
        EXPECT_EQ(r.calls, c.calls) << row;
    }
    ui::ClearKeyState();
}

// Space stays down through all three calls. The first two return 1 and record nothing, and the
// third still finds the press and records exactly one "startstop".
TEST(KeyFilter, InertBeforeStartAndForOtherMessages) {
    ui::ClearKeyState();
    ui::NoteKeyState(ui::VK_SPACE, true);
    Recorder r;
    EXPECT_EQ(app::FilterShortcutKeys(r, ui::WM_KEYDOWN, false, 5), 1);
    EXPECT_EQ(app::FilterShortcutKeys(r, ui::WM_KEYUP, true, 5), 1);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(app::FilterShortcutKeys(r, ui::WM_SYSKEYDOWN, true, 5), 1);
    EXPECT_EQ(r.calls, std::vector<std::string>{"startstop"});
    ui::ClearKeyState();
}
