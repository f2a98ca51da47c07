// Menus of a resource module as Qt menus: the menu bars, context menus and
// menu buttons of the programs are all built from the modules' menu
// templates the same way; what a command does, whether it is grayed and
// which keys reach it stay with the window that owns the menu.
#pragma once

#include <QAction>
#include <QMenu>

#include <functional>
#include <vector>

#include "ulvhlps/resource.h"

namespace uikit {

// The pop-up at `position` among the top-level items of menu `id` (counted
// over every item, as the system's GetSubMenu does); null when the module,
// the menu or a pop-up at that position is missing.
const ulvhlps::res::menuitem* subMenu(w32::HMODULE module, int id, int position);

// Called for each command added: the menu holding it, its action and the
// template item.
using MenuItemAdded = std::function<void(QMenu* menu, QAction* action, const ulvhlps::res::menuitem& item)>;

// Adds the items to `target`: separators, pop-ups as submenus (children of
// the menu above them, filled the same way) and one action per command with
// the item's text up to its tab, the command as data and "cmd<id>" as object
// name.
void fillMenu(QMenu* target, const std::vector<ulvhlps::res::menuitem>& items, const MenuItemAdded& added);

}  // namespace uikit
