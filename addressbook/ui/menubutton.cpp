#include "menubutton.h"

#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <functional>

#include "ulvhlps/resource.h"

namespace bxbookui {

namespace {
QString q(const std::u16string& s) { return QString::fromStdU16String(s); }
}  // namespace

CMenuButton::CMenuButton(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] {
        if (!passClick_) ShowMenu();
    });
}

int CMenuButton::ShowMenu(std::optional<QPoint> at) {
    if (menu_ < 0) return 0;
    auto module = ulvhlps::res::find(module_);
    if (!module) return 0;
    auto found = module->menus.find(static_cast<std::uint16_t>(menu_));
    if (found == module->menus.end()) return 0;
    int position = 0;
    const ulvhlps::res::menuitem* popup = nullptr;
    for (const auto& item : found->second.items) {
        if (position++ == submenu_) {
            popup = &item;
            break;
        }
    }
    if (!popup || popup->type != ulvhlps::res::menuitem::kind::popup) return 0;
    emit aboutToDrop();
    QMenu menu(this);
    std::function<void(QMenu*, const std::vector<ulvhlps::res::menuitem>&)> fill =
        [&](QMenu* target, const std::vector<ulvhlps::res::menuitem>& items) {
            for (const auto& it : items) {
                using K = ulvhlps::res::menuitem::kind;
                if (it.type == K::separator) {
                    target->addSeparator();
                } else if (it.type == K::popup) {
                    fill(target->addMenu(q(it.text)), it.children);
                } else {
                    QString text = q(it.text);
                    QString shortcut = text.section('\t', 1);
                    auto* action = target->addAction(text.section('\t', 0, 0));
                    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
                    const int id = it.id;
                    action->setData(id);
                    action->setObjectName(QStringLiteral("cmd%1").arg(id));
                    bool grayed = it.flags & (ulvhlps::res::menu_grayed | ulvhlps::res::menu_disabled);
                    if (auto s = itemStates_.find(id); s != itemStates_.end() && s->second) grayed = true;
                    action->setEnabled(!grayed);
                    if (id == defaultItem_) target->setDefaultAction(action);
                }
            }
        };
    fill(&menu, popup->children);
    last_ = &menu;
    const QPoint where = at ? *at : mapToGlobal(rect().bottomLeft());
    QAction* chosen = menu.exec(where);
    last_ = nullptr;
    if (chosen && chosen->data().isValid()) emit command(chosen->data().toInt());
    return 1;
}

QSize CMenuButton::sizeHint() const {
    QSize s = QPushButton::sizeHint();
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
