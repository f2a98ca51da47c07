/*
 * Runs two modal dialogs that each ask for one number. OK leads to the dialog's accept(), which
 * hands the typed text to a check function; a refused entry is reported through the replaceable
 * tell callback and selected again, and an accepted one is stored before the dialog closes.
 */
#include "numberdialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "dialogsupport.h"
#include "viewer/dialogrules.h"

namespace viewerui {

namespace {

std::function<void(const QString&)> warningBox(QWidget* owner) {
    return [owner](const QString& text) { QMessageBox::warning(owner, owner->windowTitle(), text); };
}

// Controls 1 and 2 are wired to accept and reject. Because accept() is virtual, a click on control
// 1 runs the derived dialog's check first.
void connectButtons(uikit::CResourceDialog* dialog) {
    if (auto* ok = dialog->get<QPushButton>(1)) QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    if (auto* cancel = dialog->get<QPushButton>(2))
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void focusEntry(QLineEdit* entry) {
    if (!entry) return;
    entry->setFocus();
    entry->selectAll();
}

// Replaces the "%u" formats of a text in order.
QString withNumbers(QString text, std::initializer_list<unsigned> values) {
    // With the values 1 and 12, "from %u to %u" becomes "from 1 to 12". Each replacement removes
    // one format, so searching from the start finds the next; surplus values are ignored.
    for (unsigned v : values) {
        const int at = text.indexOf(QStringLiteral("%u"));
        if (at < 0) break;
        text.replace(at, 2, QString::number(v));
    }
    return text;
}

}  // namespace

CGotoPage::CGotoPage(w32::HMODULE module, unsigned current, unsigned count, QWidget* parent)
    : CResourceDialog(uikit::findDialogTemplate(module, 130).get(), parent), module_(module), page_(current),
      count_(count) {
    tell = warningBox(this);
    if (auto* entry = get<QLineEdit>(2000)) entry->setText(QString::number(current));
    if (auto* label = get<QLabel>(2001)) label->setText(QString::number(count));
    connectButtons(this);
}

void CGotoPage::showEvent(QShowEvent* e) {
    CResourceDialog::showEvent(e);
    focusEntry(get<QLineEdit>(2000));
}

void CGotoPage::accept() {
    auto* entry = get<QLineEdit>(2000);
    // A template without the entry is treated like an empty input.
    const auto page = viewer::checkGotoPage(entry ? entry->text().toStdString() : std::string(), count_);
    if (!page) {
        // The built-in English text stands in when the module has no text 13.
        QString text = viewerText(module_, 13);
        if (text.isEmpty()) text = QStringLiteral("Please enter a page number from %u to %u.");
        tell(withNumbers(text, {1u, count_}));
        focusEntry(entry);
        return;
    }
    // Written only after the check succeeded, so page() still gives the starting page after a
    // refusal or a cancel.
    page_ = *page;
    QDialog::accept();
}

CInitSnapValDlg::CInitSnapValDlg(w32::HMODULE module, QWidget* parent)
    : CResourceDialog(uikit::findDialogTemplate(module, 156).get(), parent) {
    tell = warningBox(this);
    connectButtons(this);
}

int CInitSnapValDlg::exec() {
    // Filled here and not in the constructor, because the caller sets step between construction
    // and exec().
    if (auto* entry = get<QLineEdit>(157)) entry->setText(QString::number(step));
    return CResourceDialog::exec();
}

void CInitSnapValDlg::showEvent(QShowEvent* e) {
    CResourceDialog::showEvent(e);
    focusEntry(get<QLineEdit>(157));
}

void CInitSnapValDlg::accept() {
    auto* entry = get<QLineEdit>(157);
    const auto value = viewer::checkSnapStep(entry ? entry->text().toStdString() : std::string());
    if (!value) {
        tell(QStringLiteral("Please enter an integer between 10 and 500."));
        focusEntry(entry);
        return;
    }
    step = *value;
    QDialog::accept();
}

int askGotoPage(QWidget* parent, w32::HMODULE module, int count, int current) {
    // Negative values are raised to 0 before the cast, which would turn -1 into a huge unsigned
    // number.
    CGotoPage dialog(module, static_cast<unsigned>(std::max(current, 0)), static_cast<unsigned>(std::max(count, 0)),
                     parent);
    return dialog.exec() == QDialog::Accepted ? static_cast<int>(dialog.page()) : 0;
}

}  // namespace viewerui
