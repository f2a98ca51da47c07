// CMenuButton: a push button that drops a pop-up menu of the resource
// module under itself: the caption with a down arrow at its right end (the
// arrow alone without a caption). The owner decides before each drop which
// commands are grayed and which is the default one; the chosen command
// comes back through the command signal.
#pragma once

#include <QPushButton>

#include <map>
#include <optional>

#include "w32/types.h"

class QMenu;

namespace bxbookui {

class CMenuButton : public QPushButton {
    Q_OBJECT
public:
    explicit CMenuButton(QWidget* parent = nullptr);

    void SetResourceModule(w32::HMODULE module) { module_ = module; }
    void SetMenu(int menu, int submenu) {
        menu_ = menu;
        submenu_ = submenu;
    }
    void SetPassClick(bool pass) { passClick_ = pass; }
    // A nonzero flag grays the command each time the menu opens; zero leaves
    // it as the resource has it.
    void SetItemGrayed(int command, int grayed) { itemStates_[command] = grayed; }
    void SetDefaultItem(int command) { defaultItem_ = command; }
    // Drops the menu at the point (global), or under the button's lower left
    // corner; 1 when a menu was shown, 0 without one.
    int ShowMenu(std::optional<QPoint> at = std::nullopt);

    // The menu built for the last ShowMenu (tests look at it while it is open).
    QMenu* lastMenu() const { return last_; }

signals:
    void command(int id);
    // Emitted before the menu drops, so the owner can set the item states.
    void aboutToDrop();

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    w32::HMODULE module_ = nullptr;
    int menu_ = -1;
    int submenu_ = 0;
    bool passClick_ = false;
    std::map<int, int> itemStates_;
    int defaultItem_ = -1;
    QMenu* last_ = nullptr;
};

}  // namespace bxbookui
