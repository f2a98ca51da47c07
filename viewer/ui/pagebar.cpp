#include "pagebar.h"

#include <QAction>

#include "viewer/pagebar.h"

namespace viewerui {

CPageBar::CPageBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {
    setObjectName(QStringLiteral("bar32772"));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void CPageBar::clearPages() {
    const auto old = actions();
    clear();
    qDeleteAll(old);
}

void CPageBar::fill(int pageCount, int first, int currentPage) {
    clearPages();
    const viewer::PageBarFill f = viewer::fillPageBar(pageCount, first, 0);
    for (const viewer::PageBarButton& b : f.buttons) {
        QString label = b.page ? QString::number(b.page)
                               : (b.command == viewer::pagebar::kBack ? QStringLiteral("<<") : QStringLiteral(">>"));
        QAction* a = addAction(label);
        a->setData(b.command);
        if (b.page) {
            a->setCheckable(true);
            a->setChecked(b.page == currentPage);
        }
        const int command = b.command;
        connect(a, &QAction::triggered, this, [this, command] {
            if (handler_) handler_(command);
        });
    }
}

QList<int> CPageBar::commands() const {
    QList<int> out;
    for (QAction* a : actions()) out << a->data().toInt();
    return out;
}

void CPageBar::updateStates(const std::function<std::pair<bool, bool>(int)>& state) {
    for (QAction* a : actions()) {
        auto [enabled, checked] = state(a->data().toInt());
        a->setEnabled(enabled);
        if (a->isCheckable()) a->setChecked(checked);
    }
}

}  // namespace viewerui
