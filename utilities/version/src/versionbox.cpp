/*
 * Lays out a report's three texts and an OK button in one column; OK ends the dialog through
 * accept(), which lets exec() return.
 */
#include "versionbox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace ulvver {

namespace {
QLabel* addLabel(QVBoxLayout* layout, const char* name, const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);  // read out or copied for support
    // The label has no parent until now; the layout makes it a child of the dialog, which deletes
    // it.
    layout->addWidget(label);
    return label;
}
}  // namespace

VersionBox::VersionBox(const VersionReport& report, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ulv_ver " ULV_SUITE_VERSION));
    auto* layout = new QVBoxLayout(this);
    QFont bold = font();
    bold.setBold(true);
    addLabel(layout, "productName", report.productName)->setFont(bold);
    addLabel(layout, "versionText", report.versionText);
    addLabel(layout, "reportText", report.reportText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Ties the window to the size its texts need; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace ulvver
