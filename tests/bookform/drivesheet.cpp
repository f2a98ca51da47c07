// Test hook linked beside bxbook's own main into a test build of the
// program: it plays the user at the phone book sheet. With BXBOOK_TEST_STATE
// naming a folder, once the sheet shows it writes "shown" there (the list's
// rows, one line each, cells joined by '|'), then waits for "go": the
// first-column texts of the contacts to choose, one a line, or "cancel".
// It selects those rows and presses OK (Cancel after 30 s without "go").
// "ended" is written when the program exits, after any hand-over.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "pagewidget.h"
#include "sendsheet.h"

namespace {

QString stateFolder() { return qEnvironmentVariable("BXBOOK_TEST_STATE"); }

void writeState(const QString& name, const QByteArray& bytes) {
    QSaveFile file(stateFolder() + u'/' + name);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
}

QByteArray rows(QAbstractItemView* list) {
    const QAbstractItemModel* model = list->model();
    QByteArray out;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) cells << model->index(r, c).data().toString();
        out += cells.join(u'|').toUtf8() + '\n';
    }
    return out;
}

void drive() {
    if (stateFolder().isEmpty()) return;
    std::atexit([] {
        const std::string path = std::string(std::getenv("BXBOOK_TEST_STATE")) + "/ended";
        if (std::FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
    });
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    auto sheet = std::make_shared<QPointer<bxbookui::CSendSheet>>();
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (!*sheet) {
            *sheet = qobject_cast<bxbookui::CSendSheet*>(QApplication::activeModalWidget());
            if (!*sheet) return;
            writeState(QStringLiteral("shown"), rows((*sheet)->page()->list()));
        }
        QFile go(stateFolder() + QStringLiteral("/go"));
        if (!go.open(QIODevice::ReadOnly)) {
            if (++*ticks > 1500) {
                timer->stop();
                (*sheet)->cancelButton()->click();
            }
            return;
        }
        timer->stop();
        const QStringList chosen = QString::fromUtf8(go.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (chosen == QStringList{QStringLiteral("cancel")}) {
            (*sheet)->cancelButton()->click();
            return;
        }
        QAbstractItemView* list = (*sheet)->page()->list();
        const QAbstractItemModel* model = list->model();
        list->clearSelection();
        for (int r = 0; r < model->rowCount(); ++r)
            if (chosen.contains(model->index(r, 0).data().toString()))
                list->selectionModel()->select(model->index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        (*sheet)->okButton()->click();
    });
    timer->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
