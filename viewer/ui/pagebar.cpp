#include "pagebar.h"

#include <QAction>
#include <QLayout>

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
    // The view's first page is the fill rule's already: shown as it is.
    const viewer::PageBarFill f = viewer::pageBarButtons(pageCount, first);
    QList<int> wanted;
    for (const viewer::PageBarButton& b : f.buttons) wanted << b.command;
    if (!wanted.isEmpty() && wanted == commands()) {
        // The same buttons (a page turn within the bar): only the current
        // page's check moves, and nothing is laid out again.
        const QList<QAction*> shown = actions();
        for (int i = 0; i < shown.size(); ++i)
            if (const int page = f.buttons[static_cast<std::size_t>(i)].page) shown[i]->setChecked(page == currentPage);
        return;
    }
    clearPages();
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
    // Laid out at once: the frame's layout gives the bar the width of its
    // new buttons and the bar places them in it (else it could keep the
    // extension for buttons that now fit).
    if (QLayout* l = layout()) l->invalidate();
    updateGeometry();
    if (QWidget* frame = parentWidget(); frame && frame->layout()) frame->layout()->activate();
    update();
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
