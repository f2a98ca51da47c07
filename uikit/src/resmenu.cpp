/*
 * Turns the menu templates of a resource module into Qt menus: subMenu picks a top-level pop-up,
 * whose children fillMenu then adds to a menu, calling itself for nested pop-ups.
 */
#include "uikit/resmenu.h"

namespace uikit {

namespace {
QString q(const std::u16string& s) { return QString::fromStdU16String(s); }
}  // namespace

// The result points into the module's own items and does not keep them alive, so use it only while
// the module stays loaded.
const ulvhlps::res::menuitem* subMenu(w32::HMODULE module, int id, int position) {
    auto loaded = ulvhlps::res::find(module);
    if (!loaded || id < 0 || position < 0) return nullptr;
    auto found = loaded->menus.find(static_cast<std::uint16_t>(id));
    if (found == loaded->menus.end()) return nullptr;
    const auto& items = found->second.items;
    if (static_cast<std::size_t>(position) >= items.size()) return nullptr;
    const ulvhlps::res::menuitem& popup = items[static_cast<std::size_t>(position)];
    return popup.type == ulvhlps::res::menuitem::kind::popup ? &popup : nullptr;
}

void fillMenu(QMenu* target, const std::vector<ulvhlps::res::menuitem>& items, const MenuItemAdded& added) {
    using K = ulvhlps::res::menuitem::kind;
    for (const auto& it : items) {
        if (it.type == K::separator) {
            target->addSeparator();
        } else if (it.type == K::popup) {
            fillMenu(target->addMenu(q(it.text)), it.children, added);
        } else {
            const int command = int(it.id);
            // "&New\tCtrl+N" gives "&New"; a text without a tab is kept whole.
            QAction* action = target->addAction(q(it.text).section('\t', 0, 0));
            action->setData(command);
            action->setObjectName(QStringLiteral("cmd%1").arg(command));
            // Called last, so the callback can already read the action's data and object name. An
            // empty callback is allowed.
            if (added) added(target, action, it);
        }
    }
}

}  // namespace uikit
