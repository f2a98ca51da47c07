/*
 * Draws a push button with a down arrow and, on a click, builds a menu from the resource module
 * and runs it modally. Each drop builds the menu anew, so changes to the item states or the
 * default item show the next time it opens. The choice goes out as a signal after the menu has
 * closed.
 */
#include "menubutton.h"

#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "uikit/resmenu.h"

namespace bxbookui {

CMenuButton::CMenuButton(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] {
        // With passClick_ set the click drops nothing and is left to whoever listens to clicked.
        if (!passClick_) ShowMenu();
    });
}

int CMenuButton::ShowMenu(std::optional<QPoint> at) {
    const ulvhlps::res::menuitem* popup = uikit::subMenu(module_, menu_, submenu_);
    if (!popup) return 0;
    // Must precede the building of the items: the owner sets the gray flags in this signal, and
    // they are read just below.
    emit aboutToDrop();
    QMenu menu(this);
    uikit::fillMenu(&menu, popup->children, [this](QMenu* target, QAction* action, const ulvhlps::res::menuitem& it) {
        // The shortcut follows a tab in the resource text: "Edit\tCtrl+E" gives Ctrl+E.
        const QString shortcut = QString::fromStdU16String(it.text).section('\t', 1);
        if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
        bool grayed = it.flags & (ulvhlps::res::menu_grayed | ulvhlps::res::menu_disabled);
        // A state can only add graying; an item grayed in the resource stays so with a zero flag.
        if (auto s = itemStates_.find(it.id); s != itemStates_.end() && s->second) grayed = true;
        action->setEnabled(!grayed);
        if (it.id == defaultItem_) target->setDefaultAction(action);
    });
    last_ = &menu;
    const QPoint where = at ? *at : mapToGlobal(rect().bottomLeft());
    QAction* chosen = menu.exec(where);
    // The menu is a local object, so the pointer must not outlast this call.
    last_ = nullptr;
    // Dismissing the menu gives null, and an action without a number sends nothing; the return
    // value is 1 in either case.
    if (chosen && chosen->data().isValid()) emit command(chosen->data().toInt());
    return 1;
}

QSize CMenuButton::sizeHint() const {
    QSize s = QPushButton::sizeHint();
    // Leaves room for the 16-pixel arrow strip that paintEvent cuts from the caption.
    return QSize(s.width() + 16, s.height());
}

void CMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
    QRect inside = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // With a contents rectangle ending at pixel 99 the arrow takes 84 to 99 and the caption ends
    // at 83, so the two meet without overlapping.
    QRect arrow = caption.isEmpty() ? inside : QRect(inside.right() - 15, inside.top(), 16, inside.height());
    if (!caption.isEmpty()) {
        QRect text = inside.adjusted(0, 0, -16, 0);
        if (isDown()) text.translate(1, 1);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
    QStyleOption arrowOption;
    arrowOption.initFrom(this);
    arrowOption.rect = arrow.adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrowOption, &p, this);
}

}  // namespace bxbookui
