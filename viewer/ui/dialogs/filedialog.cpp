/*
 * Extends Qt's file dialog with a check box and with filters given in the Windows form. The
 * constructor converts the filters and keeps the list, by which the 1-based filter index is later
 * translated both ways. The check box is loaded from flag in exec() and written back in accept().
 */
#include "filedialog.h"

#include <QGridLayout>

namespace viewerui {

// For example "Fax|*.fax;*.tif|All (*.*)|*.*||" gives "Fax (*.fax *.tif)" and "All (*)"; the empty
// name after the last pair ends the loop.
QStringList qtFilters(const QString& windowsFilter) {
    QStringList parts = windowsFilter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        QString name = parts[i];
        // A name that already shows its patterns keeps them once.
        if (const int open = name.indexOf(u'('); open > 0) name = name.left(open).trimmed();
        out << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return out;
}

CMyFileDialog::CMyFileDialog(bool open, const QString& defaultExtension, const QString& fileName,
                             const QString& filter, QWidget* parent)
    : QFileDialog(parent), check_(new QCheckBox(this)) {
    // Only Qt's own dialog has a widget layout, which the check box is added to below.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!open) setOption(QFileDialog::DontConfirmOverwrite, false);
    setDefaultSuffix(defaultExtension);
    filters_ = qtFilters(filter);
    if (!filters_.isEmpty()) setNameFilters(filters_);
    if (!fileName.isEmpty()) selectFile(fileName);
    check_->setObjectName(QStringLiteral("c2024"));
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(check_, grid->rowCount(), 0, 1, -1);
}

void CMyFileDialog::setTemplate(const ulvhlps::res::dialog* tpl) {
    if (!tpl) return;
    for (const auto& c : tpl->controls)
        if (c.id == 2024) check_->setText(QString::fromStdU16String(c.text));
}

void CMyFileDialog::setFilterIndex(int index) {
    // An index outside 1 to the number of filters leaves the selection as it is.
    if (index >= 1 && index <= filters_.size()) selectNameFilter(filters_[index - 1]);
}

int CMyFileDialog::filterIndex() const {
    const int i = filters_.indexOf(selectedNameFilter());
    return i < 0 ? 1 : i + 1;
}

int CMyFileDialog::exec() {
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    check_->setChecked(flag);
    return QFileDialog::exec();
}

void CMyFileDialog::accept() {
    // Cancelling does not pass through here, so flag then keeps its former value.
    flag = check_->isChecked();
    QFileDialog::accept();
}

}  // namespace viewerui
