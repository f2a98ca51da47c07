/*
 * Edits a signature held by the caller through a reference, which must outlive the dialog. The
 * stored text uses CR LF and the edit uses LF, so loading and saving convert in opposite
 * directions.
 */
#include "signaturedialog.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "bxform/formtext.h"
#include "editfont.h"

namespace bxformui {

CSignature::CSignature(std::u16string& pageSignature, w32::HMODULE module, QWidget* parent)
    : uikit::CResourceDialog(uikit::findDialogTemplate(module, 154).get(), parent), page_(pageSignature) {
    if (auto* edit = get<QPlainTextEdit>(1052)) {
        edit->setFont(applicationEditFont());
        edit->setPlainText(QString::fromStdU16String(page_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    if (auto* save = get<QPushButton>(1054)) connect(save, &QPushButton::clicked, this, &CSignature::OnSave);
    if (auto* close = get<QPushButton>(1048)) connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// "A\nB" in the edit becomes "A\r\nB" before saveSignature compares and stores it. The dialog
// closes with accept even when nothing changed.
void CSignature::OnSave() {
    if (auto* edit = get<QPlainTextEdit>(1052)) {
        const std::u16string text = edit->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdU16String();
        if (bxform::saveSignature(page_, text)) changed_ = true;
    }
    accept();
}

}  // namespace bxformui
