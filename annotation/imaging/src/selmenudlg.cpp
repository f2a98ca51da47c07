// The selection menu as a QMenu and the template field dialog as a QDialog:
// texts from the resource module, results handed back to the rules.
#include "selmenudlg.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "texts.h"

namespace vad32qq::tools {

namespace {

// Builds both widgets from resource texts and returns plain numbers to the caller.
// showselectionmenu returns the chosen command, and run returns 0 for cancel, 1 for use and 2 for
// save and use, which templatecommand acts on. Both block until the user has answered.
QString res(unsigned id) { return QString::fromStdString(text(id)); }

}  // namespace

int showselectionmenu(QWidget* owner, const std::vector<int>& commands, const QPoint& at) {
    QMenu menu(owner);
    for (int id : commands) {
        const QString t = res(menutext(id));
        // Returns before anything is shown, so one missing text suppresses the whole menu.
        if (t.isEmpty()) return 0;
        // The command travels with its action, so the result does not depend on position or text.
        menu.addAction(t)->setData(id);
    }
    if (commands.empty()) return 0;
    // exec gives null when the menu is dismissed. Without an owner the point is taken as a global
    // one.
    const QAction* chosen = menu.exec(owner ? owner->mapToGlobal(at) : at);
    return chosen ? chosen->data().toInt() : 0;
}

int templatedialog::run(const toolview&, pickentry& e) {
    QDialog d(owner_);
    d.setObjectName("dialog102");
    d.setWindowTitle(res(151));
    auto* label = new QLabel(res(152), &d);
    auto* name = new QLineEdit(&d);
    name->setObjectName("edit2005");
    // Counts UTF-16 units, whereas the UTF-8 result may have more bytes; templatecommand therefore
    // cuts the name again.
    name->setMaxLength(159);
    label->setBuddy(name);
    auto* group = new QGroupBox(res(153), &d);
    group->setObjectName("group303");
    auto* texts = new QRadioButton(res(154), group);
    texts->setObjectName("radio2013");
    auto* bitmap = new QRadioButton(res(155), group);
    bitmap->setObjectName("radio2014");
    texts->setChecked(true);
    auto* gl = new QHBoxLayout(group);
    gl->addWidget(texts);
    gl->addWidget(bitmap);
    auto* save = new QPushButton(res(156), &d);
    save->setObjectName("button2000");
    auto* use = new QPushButton(res(157), &d);
    use->setObjectName("button3");
    use->setDefault(true);
    auto* cancel = new QPushButton(res(710), &d);
    cancel->setObjectName("button2");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(use);
    buttons->addWidget(cancel);
    auto* l = new QVBoxLayout(&d);
    l->addWidget(label);
    l->addWidget(name);
    l->addWidget(group);
    l->addLayout(buttons);
    // 0 is also QDialog's Rejected, so Escape and closing the window count as cancel.
    QObject::connect(cancel, &QPushButton::clicked, &d, [&d] { d.done(0); });
    QObject::connect(use, &QPushButton::clicked, &d, [&d] { d.done(1); });
    QObject::connect(save, &QPushButton::clicked, &d, [&d] { d.done(2); });
    d.move(150, 150);
    const int r = d.exec();
    // The entry is written only on use or save. The widgets belong to d and must be read before it
    // goes out of scope.
    if (r == 1 || r == 2) {
        e.name = name->text().left(159).toStdString();
        e.type = texts->isChecked() ? 'T' : 'B';
    }
    return r;
}

void templatedialog::full(const toolview&) {
    QMessageBox::warning(owner_, res(101), res(140), QMessageBox::Ok);
}

}  // namespace vad32qq::tools
