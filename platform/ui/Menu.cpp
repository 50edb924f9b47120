/*
 * Keeps a menu as a plain tree of items and builds a Qt menu from it only while it is being shown.
 * Changes by id go through Find, which searches the tree; Track copies the tree with Fill, waits
 * for the choice and reports the command id. A chooser, when set, replaces the Qt menu altogether.
 */
#include "platform/ui/Menu.h"

#include <QAction>
#include <QMenu>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace vtn::ui {
namespace {

Menu::Chooser g_chooser;

void Fill(QMenu& q, const Menu& m) {
    for (const auto& item : m.Items()) {
        if (item.separator) {
            q.addSeparator();
        } else if (item.submenu) {
            QMenu* sub = q.addMenu(QString::fromStdString(item.text));
            sub->setEnabled(!item.grayed);
            Fill(*sub, *item.submenu);
        } else {
            QAction* a = q.addAction(QString::fromStdString(item.text));
            a->setData(item.id);
            a->setEnabled(!item.grayed);
            // Only an item that is checked now is made checkable, so the others are plain
            // commands.
            a->setCheckable(item.checked);
            a->setChecked(item.checked);
        }
    }
}

// Searches depth first and returns the first match. Separators and submenu headings are never
// matched themselves, as both carry id 0. The pointer holds only until items are next added to
// that menu.
Menu::Item* Find(std::vector<Menu::Item>& items, unsigned id) {
    for (auto& item : items) {
        if (item.submenu) {
            if (auto* found = Find(const_cast<std::vector<Menu::Item>&>(item.submenu->Items()), id))
                return found;
        } else if (!item.separator && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

void Menu::AppendItem(unsigned id, const std::string& text, unsigned flags) {
    m_items.push_back(
        {id, text, (flags & MF_GRAYED) != 0, (flags & MF_CHECKED) != 0, false, nullptr});
}

void Menu::AppendSeparator() {
    m_items.push_back({0, {}, false, false, true, nullptr});
}

Menu& Menu::AppendSubmenu(const std::string& text) {
    m_items.push_back({0, text, false, false, false, std::make_unique<Menu>()});
    // The submenu lives on the heap, so the reference stays good when m_items grows and moves its
    // items.
    return *m_items.back().submenu;
}

bool Menu::CheckItem(unsigned id, bool checked) {
    Item* item = Find(m_items, id);
    if (item) item->checked = checked;
    return item != nullptr;
}

bool Menu::EnableItem(unsigned id, bool enabled) {
    Item* item = Find(m_items, id);
    if (item) item->grayed = !enabled;
    return item != nullptr;
}

const Menu::Item* Menu::FindItem(unsigned id) const {
    return Find(const_cast<std::vector<Item>&>(m_items), id);
}

unsigned Menu::Track(WindowHandle owner, Point screen, bool returnCommand) const {
    unsigned chosen = 0;
    if (g_chooser) {
        chosen = g_chooser(*this);
        const Item* item = FindItem(chosen);
        // An unknown or greyed choice counts as none, as a user could not have picked it either.
        if (!item || item->grayed) chosen = 0;
    } else {
        Window* w = Window::FromHandle(owner);
        QMenu q(w ? w->Widget() : nullptr);
        Fill(q, *this);
        if (QAction* a = q.exec(QPoint(screen.x, screen.y))) chosen = a->data().toUInt();
    }
    // The owner is checked after the menu's own loop, during which it may have been destroyed. The
    // command is handled before Track returns.
    if (chosen && !returnCommand && IsWindow(owner)) SendMessage(owner, WM_COMMAND, chosen, 0);
    return chosen;
}

void Menu::SetChooser(Chooser chooser) {
    g_chooser = std::move(chooser);
}

}  // namespace vtn::ui
