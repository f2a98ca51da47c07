/*
 * Fills the labels of a resource dialog with texts built from the page's facts and the module's
 * texts 35 to 37, and shows it modally.
 */
#include "pageinfo.h"

#include <QLabel>
#include <QPushButton>

#include "dialogsupport.h"

namespace viewerui {

CPageInfo::CPageInfo(w32::HMODULE module, const viewer::PageFacts& facts, QWidget* parent)
    : CResourceDialog(uikit::findDialogTemplate(module, 132).get(), parent) {
    const auto texts = viewer::pageInfoTexts(facts, viewerText(module, 35).toStdString(),
                                             viewerText(module, 36).toStdString(), viewerText(module, 37).toStdString());
    // Each text comes with the id of its control; one whose label the template lacks is skipped.
    for (const auto& [id, text] : texts)
        if (auto* label = get<QLabel>(id)) label->setText(QString::fromStdString(text));
    if (auto* ok = get<QPushButton>(1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void showPageInfo(QWidget* parent, w32::HMODULE module, const viewer::PageFacts& facts) {
    CPageInfo dialog(module, facts, parent);
    dialog.exec();
}

}  // namespace viewerui
