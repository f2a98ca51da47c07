/*
 * Builds three modal dialogs in code, with texts looked up in a resource module's dialog
 * templates, and lets rule objects outside the widgets decide when OK may be pressed. A
 * constructor fills the widgets, text changes re-evaluate the OK button, and accept checks once
 * more before it closes the dialog. The contact and phone book dialogs write into a form the
 * caller owns, which must outlive them and holds typed text even after Cancel, so the caller has
 * to go by the result of exec. The group dialog keeps its answer itself and sets it only on an
 * accepted OK.
 */
#include "bookdialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include "bxbook/bookids.h"
#include "ulvhlps/resource.h"
#include "w32/error.h"
#include "w32/format.h"
#include "w32/text.h"

namespace bxbookui {

namespace {

QString q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string u(const QString& s) { return s.toStdU16String(); }

// The result points into the module's resource data and is not the caller's to free. Null stands
// for an unknown module as well as an unknown template; the callers turn both into empty texts.
const ulvhlps::res::dialog* findDialog(w32::HMODULE module, int id) {
    auto m = ulvhlps::res::find(module);
    if (!m) return nullptr;
    auto d = m->dialogs.find(static_cast<std::uint16_t>(id));
    return d == m->dialogs.end() ? nullptr : &d->second;
}

// Needs the template's controls 1 and 2 for OK and Cancel. A missing or empty text there leaves
// Qt's standard caption in place. The button handed back through ok belongs to the box, and the
// box to the dialog.
QDialogButtonBox* okCancel(QDialog* dialog, w32::HMODULE module, int id, QPushButton*& ok) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    ok = box->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("c1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("c2"));
    if (QString t = controlText(module, id, 1); !t.isEmpty()) ok->setText(t);
    if (QString t = controlText(module, id, 2); !t.isEmpty()) box->button(QDialogButtonBox::Cancel)->setText(t);
    // accept is virtual, so this connection reaches the override of the dialog's own class and
    // with it the final check.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

}  // namespace

QString dialogCaption(w32::HMODULE module, int dialog) {
    auto d = findDialog(module, dialog);
    return d ? q(d->caption) : QString();
}

QString controlText(w32::HMODULE module, int dialog, int control) {
    auto d = findDialog(module, dialog);
    if (!d) return {};
    for (const auto& c : d->controls)
        if (c.id == control) return q(c.text);
    return {};
}

// Relies on the template's order, in which a label comes directly before the control it describes.
QString labelBefore(w32::HMODULE module, int dialog, int control) {
    auto d = findDialog(module, dialog);
    if (!d) return {};
    QString label;
    for (const auto& c : d->controls) {
        if (c.id == control) return label;
        // Any other control clears the label again: in the order label, edit, edit the first edit
        // gets the label and the second an empty text.
        label = c.kind == ulvhlps::res::controlkind::label ? q(c.text) : QString();
    }
    return {};
}

QString resourceString(w32::HMODULE module, w32::UINT id) {
    w32::WCHAR buffer[1024];
    // Without a module the buffer stays unfilled, and the length 0 keeps it from being read.
    int n = module ? ulvhlps::res::loadstringw(module, id, buffer, 1024) : 0;
    // A negative length would make fromUtf16 search for a terminating zero, hence the floor at 0.
    return QString::fromUtf16(buffer, n > 0 ? n : 0);
}

namespace {

// Room for this many average characters in each field of the edit dialog.
constexpr int kEditFieldCharacters = 30;

// The width a line edit needs to show `characters` average characters: the
// text, its margins (and the 2-pixel inner margin a line edit keeps on each
// side) within the style's frame.
int textWidthFor(const QLineEdit* edit, int characters) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    // initFrom sets only the general widget state; the style reads the frame width from the option
    // when it adds the frame to the text size.
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins m = edit->textMargins();
    // With an average character of 7 pixels and no text margins, 30 characters give 30 * 7 + 4 =
    // 214 pixels before the frame.
    const QSize text(edit->fontMetrics().averageCharWidth() * characters + m.left() + m.right() + 2 * 2,
                     edit->sizeHint().height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width();
}

}  // namespace

CEditDlg::CEditDlg(w32::HMODULE module, bxbook::EditContactForm& form, QWidget* parent)
    : QDialog(parent), form_(form) {
    using namespace bxbook::ctl;
    setWindowTitle(dialogCaption(module, bxbook::ids::kEditDialog));
    auto* layout = new QFormLayout;
    // Creates one labelled row. The order of the calls below is the order of the rows and, as Qt
    // chains focus by creation, of the Tab key too.
    auto add = [&](int id, const std::u16string& value) {
        auto* edit = new QLineEdit(q(value), this);
        edit->setObjectName(QStringLiteral("c%1").arg(id));
        edit->setMinimumWidth(textWidthFor(edit, kEditFieldCharacters));
        layout->addRow(labelBefore(module, bxbook::ids::kEditDialog, id), edit);
        return edit;
    };
    first_ = add(kFirstName, form.firstName);
    last_ = add(kLastName, form.lastName);
    company_ = add(kCompany, form.company);
    department_ = add(kDepartment, form.department);
    email_ = add(kEmail, form.email);
    fax_ = add(kFax, form.faxNumber);
    voice_ = add(kVoice, form.voiceNumber);
    // The filter sees the fax field's key presses before the field does.
    fax_->installEventFilter(this);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(layout);
    outer->addWidget(okCancel(this, module, bxbook::ids::kEditDialog, ok_));
    // Company, department and voice do not trigger a check; their text reaches the form with the
    // next readBack, at the latest in accept.
    for (QLineEdit* e : {fax_, first_, last_, email_}) connect(e, &QLineEdit::textChanged, this, &CEditDlg::check);
    // Must come after the fields and ok_ are set, since it uses each of them; it gives the button
    // its first state.
    check();
}

// Finds the field by the object name the constructor gave it; null for a number that has no line
// edit here.
QLineEdit* CEditDlg::field(int control) const { return findChild<QLineEdit*>(QStringLiteral("c%1").arg(control)); }

void CEditDlg::readBack() {
    form_.firstName = u(first_->text());
    form_.lastName = u(last_->text());
    form_.company = u(company_->text());
    form_.department = u(department_->text());
    form_.email = u(email_->text());
    form_.faxNumber = u(fax_->text());
    form_.voiceNumber = u(voice_->text());
}

void CEditDlg::check() {
    readBack();
    ok_->setEnabled(form_.canConfirm());
}

void CEditDlg::accept() {
    readBack();
    // accept can also be called by code, without the OK button, so the rule is applied here again
    // and not left to the button's state.
    if (!form_.canConfirm()) return;
    QDialog::accept();
}

bool CEditDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fax_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text, such as the arrows, pass, and so do Ctrl combinations, so that
        // shortcuts keep working. A refused character is swallowed by returning true.
        if (text.size() == 1 && !bxbook::EditContactForm::acceptFaxCharacter(text[0].unicode()) &&
            !(key->modifiers() & Qt::ControlModifier))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

CGroups::CGroups(w32::HMODULE module, const bxbook::GroupChooser& chooser, QWidget* parent) : QDialog(parent) {
    setWindowTitle(dialogCaption(module, bxbook::ids::kGroupsDialog));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(labelBefore(module, bxbook::ids::kGroupsDialog, bxbook::ctl::kGroupCombo), this));
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("c1014"));
    combo_->setEditable(true);
    // Typed text must not become a list entry, or the line numbers would no longer match those of
    // the chooser.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& line : chooser.lines()) combo_->addItem(q(line));
    // The first item added to an empty combo box becomes current; undoing that makes the dialog
    // open with nothing chosen, which fits the disabled OK.
    combo_->setCurrentIndex(-1);
    combo_->setEditText(QString());
    layout->addWidget(combo_);
    layout->addWidget(okCancel(this, module, bxbook::ids::kGroupsDialog, ok_));
    ok_->setEnabled(false);
    connect(combo_, &QComboBox::editTextChanged, this,
            [this](const QString& t) { ok_->setEnabled(bxbook::GroupChooser::canConfirm(u(t))); });
    // Picking a line changes the text first and then sends activated, so this enables OK even when
    // canConfirm has just refused the line's text.
    connect(combo_, qOverload<int>(&QComboBox::activated), this, [this](int) { ok_->setEnabled(true); });
}

void CGroups::accept() {
    const QString text = combo_->currentText();
    int line = combo_->findText(text, Qt::MatchExactly);
    if (line != 0 && !bxbook::GroupChooser::canConfirm(u(text))) return;
    group_ = bxbook::GroupChooser::result(u(text), line);
    QDialog::accept();
}

CNewPhonebook::CNewPhonebook(w32::HMODULE module, bxbook::NewPhoneBookForm& form, bxbook::PhoneBookFile& store,
                             QWidget* parent)
    : QDialog(parent), module_(module), form_(form), store_(store) {
    using bxbook::ids::kNewBookDialog;
    setWindowTitle(dialogCaption(module, kNewBookDialog));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QFormLayout;
    name_ = new QLineEdit(q(form.name), this);
    name_->setObjectName(QStringLiteral("c1029"));
    row->addRow(labelBefore(module, kNewBookDialog, bxbook::ctl::kBookName), name_);
    layout->addLayout(row);
    QString folderCaption;
    // The group box is found by its kind, not by a number; if a template had several, the last
    // one's text would be used.
    if (auto d = findDialog(module, kNewBookDialog))
        for (const auto& c : d->controls)
            if (c.kind == ulvhlps::res::controlkind::groupbox) folderCaption = q(c.text);
    // Both radio buttons get this box as their parent, which is what makes them exclude each
    // other.
    auto* group = new QGroupBox(folderCaption, this);
    auto* radios = new QVBoxLayout(group);
    personal_ = new QRadioButton(controlText(module, kNewBookDialog, bxbook::ctl::kPersonalRadio), group);
    personal_->setObjectName(QStringLiteral("c1030"));
    global_ = new QRadioButton(controlText(module, kNewBookDialog, bxbook::ctl::kGlobalRadio), group);
    global_->setObjectName(QStringLiteral("c1031"));
    radios->addWidget(personal_);
    radios->addWidget(global_);
    (form.folderChoice == 1 ? global_ : personal_)->setChecked(true);
    // Comes after the form's choice is applied and overrides it: without the right to global books
    // personal is checked and fixed, so accept stores folder choice 0 even if the form came in
    // with 1.
    if (!form.globalAllowed) {
        personal_->setChecked(true);
        personal_->setEnabled(false);
        global_->setEnabled(false);
    }
    layout->addWidget(group);
    layout->addWidget(okCancel(this, module, kNewBookDialog, ok_));
    ok_->setEnabled(form.canConfirm());
    // The name goes to the form with each change, as canConfirm needs it; the folder choice is
    // read only in accept.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) {
        form_.name = u(t);
        ok_->setEnabled(form_.canConfirm());
    });
}

// Works in steps that each leave the dialog open on failure: the general rule, a usable file name,
// then the creation itself. The dialog closes only once the book exists in the store.
void CNewPhonebook::accept() {
    form_.name = u(name_->text());
    form_.folderChoice = global_->isChecked() ? 1 : 0;
    if (!form_.canConfirm()) return;
    // A name can pass canConfirm and still yield no file name, which gets its own message.
    if (form_.fileNamePart().empty()) {
        if (showError) showError(u(resourceString(module_, bxbook::ids::kErrorBookName)));
        return;
    }
    if (!form_.create(store_)) {
        if (showError) {
            const std::u16string pattern = u(resourceString(module_, bxbook::ids::kErrorCreateBook));
            // The reason may be null and becomes an empty text. Its final dots are cut, so "Access
            // is denied." is inserted as "Access is denied" and the pattern decides how the
            // sentence ends.
            const char* reason = w32::ErrorText(form_.error());
            std::string because = reason ? reason : "";
            while (!because.empty() && because.back() == '.') because.pop_back();
            const std::u16string why = w32::text::utf8ToUtf16(because);
            // The pattern comes from the resource module and has to take the book's name first and
            // the reason second.
            showError(w32::fmt::format(pattern.c_str(), form_.name.c_str(), why.c_str()));
        }
        return;
    }
    QDialog::accept();
}

}  // namespace bxbookui
