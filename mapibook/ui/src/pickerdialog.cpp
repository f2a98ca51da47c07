#include "mapibook/pickerdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "mapibook/log.h"
#include "mapibook/pickermodel.h"
#include "w32/text.h"

namespace mapibook {

PickerDialog::PickerDialog(const QString& caption, PickerModel* model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle(caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(model->searchesRemotely() ? QStringLiteral("Search (Enter asks the directory)")
                                                          : QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);

    view_ = new QTableView(this);
    view_->setModel(model);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    view_->horizontalHeader()->setStretchLastSection(true);
    // Columns sized to the first rows' texts, not to every row's (the
    // measure of 10,000 rows held up the opening).
    view_->horizontalHeader()->setResizeContentsPrecision(100);
    view_->setWordWrap(false);
    layout->addWidget(view_, 1);

    status_ = new QLabel(this);
    layout->addWidget(status_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(view_, &QTableView::doubleClicked, this, &QDialog::accept);
    // Filtering as the user types; a directory is asked only on Enter.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!model_->searchesRemotely()) model_->setFilter(text);
    });
    connect(search_, &QLineEdit::returnPressed, this, &PickerDialog::runSearch);

    auto count = [this] { status_->setText(QStringLiteral("%1 contacts").arg(model_->rowCount())); };
    connect(model, &QAbstractItemModel::modelReset, this, count);
    count();
    view_->resizeColumnsToContents();
    resize(640, 420);
}

void PickerDialog::keyPressEvent(QKeyEvent* event) {
    // Enter in the search line searches; it does not close the picker.
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && search_->hasFocus()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PickerDialog::runSearch() {
    if (!model_->searchesRemotely()) return;
    if (!model_->search(search_->text())) status_->setText(QStringLiteral("The directory could not be searched"));
}

std::vector<std::size_t> PickerDialog::chosen() const {
    std::vector<int> rows;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::size_t> result;
    for (int r : rows) result.push_back(model_->contactAt(r));
    return result;
}

namespace {

// Whether Qt can be given a display here: a platform named for it, or an X
// or Wayland display. Without one, making an application would end the
// host process.
bool displayAvailable() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

Picker::Result DialogPicker::pick(const std::string& caption, PickerModel& model, std::vector<std::size_t>& chosen) {
    // A host without a Qt application (a program without windows of its
    // own) gets one made for this call only.
    std::unique_ptr<QApplication> own;
    if (!QCoreApplication::instance()) {
        if (!displayAvailable()) {
            logText("FAILED: no display to show the address book on");
            return Failed;
        }
        static int argc = 1;
        static char name[] = "bxaddrbk";
        static char* argv[] = {name, nullptr};
        own = std::make_unique<QApplication>(argc, argv);
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        logText("FAILED: no widget application to show the address book in");
        return Failed;
    }
    std::u16string title = w32::text::toWide(caption);
    Result result = Cancelled;
    {
        PickerDialog dialog(QString::fromStdU16String(title), &model, QApplication::activeWindow());
        if (dialog.exec() == QDialog::Accepted) {
            chosen = dialog.chosen();
            result = Chosen;
        }
    }
    return result;
}

}  // namespace mapibook
