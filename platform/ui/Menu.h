#pragma once
// Context menus: items with command ids, greyed and checked states, separators and submenus.
// Track shows the menu at a screen point; the chosen command reaches the owner as WM_COMMAND
// (wParam = command id). UI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Types.h"

namespace vtn::ui {

constexpr unsigned MF_GRAYED = 0x0001;
constexpr unsigned MF_CHECKED = 0x0008;

class Menu {
public:
    struct Item {
        unsigned id{};
        std::string text;
        bool grayed{};
        bool checked{};
        bool separator{};
        std::unique_ptr<Menu> submenu;
    };

    void AppendItem(unsigned id, const std::string& text, unsigned flags = 0);
    void AppendSeparator();
    Menu& AppendSubmenu(const std::string& text);

    // By command id, in submenus too; false when no item carries the id.
    bool CheckItem(unsigned id, bool checked);
    bool EnableItem(unsigned id, bool enabled);
    const Item* FindItem(unsigned id) const;
    const std::vector<Item>& Items() const { return m_items; }

    // Shows the menu; returns the chosen command (0 when none). Unless returnCommand, the
    // command is also sent to the owner as WM_COMMAND.
    unsigned Track(WindowHandle owner, Point screen, bool returnCommand = false) const;

    // Tests: chooses in place of the user (empty: show menus again).
    using Chooser = std::function<unsigned(const Menu& menu)>;
    static void SetChooser(Chooser chooser);

private:
    std::vector<Item> m_items;
};

}  // namespace vtn::ui
