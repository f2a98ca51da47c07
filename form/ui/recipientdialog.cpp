/*
 * Fills a template dialog from the rules' starting record, and on OK gathers the edits into a new
 * record for the rules to judge. One table links control numbers, record members and length
 * limits, and drives both directions. The rules' answer decides whether a message appears, whether
 * the list counts as changed and whether the dialog closes.
 */
#include "recipientdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace bxformui {

namespace {
QString q(const std::u16string& s) { return QString::fromStdU16String(s); }

// The edits and their longest texts: one less than the record's fields.
struct Field {
    int id;
    // A pointer to member lets the same loop body read or write whichever field the row names.
    std::u16string bxform::CRecipData::*member;
    int limit;
};
constexpr Field kFields[] = {
    {1025, &bxform::CRecipData::firstName, 63},  {1026, &bxform::CRecipData::lastName, 63},
    {1031, &bxform::CRecipData::company, 255},   {1027, &bxform::CRecipData::department, 63},
    {1028, &bxform::CRecipData::email, 63},      {1029, &bxform::CRecipData::faxNumber, 63},
    {1030, &bxform::CRecipData::voiceNumber, 63},
};
}  // namespace

CRecipInfo::CRecipInfo(bxform::CRecipientDialogRules& rules, bxform::CSharedFuncs& shared, w32::HMODULE module,
                       QWidget* parent)
    : uikit::CResourceDialog(uikit::findDialogTemplate(module, 108).get(), parent), rules_(rules), shared_(shared) {
    setWindowTitle(q(rules_.caption()));
    const bxform::CRecipData start = rules_.initialFields();
    for (const auto& f : kFields) {
        if (auto* e = get<QLineEdit>(f.id)) {
            e->setMaxLength(f.limit);
            // Text beyond the limit is cut: a first name of 70 characters shows as 63.
            e->setText(q(start.*f.member));
        }
    }
    if (auto* label = get<QLabel>(1056); label && !rules_.numberLabel().empty()) label->setText(q(rules_.numberLabel()));
    auto* ok = get<QPushButton>(1033);
    auto* number = get<QLineEdit>(1029);
    if (ok && number) {
        // The handler below reacts to later changes only, so the button's state for the starting
        // number is set here.
        ok->setEnabled(bxform::CRecipientDialogRules::okEnabled(number->text().toStdU16String()));
        connect(number, &QLineEdit::textChanged, ok, [ok](const QString& t) {
            ok->setEnabled(bxform::CRecipientDialogRules::okEnabled(t.toStdU16String()));
        });
    }
    if (ok) connect(ok, &QPushButton::clicked, this, &CRecipInfo::OnOK);
    if (auto* close = get<QPushButton>(1032)) connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// A control absent from the template leaves its member at the default. A message does not by
// itself keep the dialog open; out.close alone decides that.
void CRecipInfo::OnOK() {
    bxform::CRecipData fields;
    for (const auto& f : kFields)
        if (auto* e = get<QLineEdit>(f.id)) fields.*f.member = e->text().toStdU16String();
    const auto out = rules_.OnOK(fields);
    if (!out.message.empty())
        shared_.MessageBoxText(out.message, 0, bxform::MB_ICONWARNING, 0, nullptr, nullptr);
    // Once true it stays true, so a later OK that saves nothing does not hide an earlier change.
    saved_ = saved_ || out.saved;
    if (out.close) accept();
}

}  // namespace bxformui
