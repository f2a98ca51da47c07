/*
 * Shows or edits one field record, either a bitmap or a text field, in a dialog built from a
 * resource template. Both constructors end in start(), which wires the controls, gets the record
 * and lets fill() put it into them. Without a target record the dialog reads one from the library
 * and is read-only; with one, accept() builds a new record from the controls and copies it over
 * the target. Changes in the required boxes run updateOk(), which keeps the OK button in step with
 * canConfirm().
 */
#include "rezefield.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

#include "qqlibs/binding.h"

namespace viewerui {

namespace {

// The letters of the radio buttons; the first entry is the one checked for
// any other letter and the one read when none is checked.
const std::vector<std::pair<int, char>>& bitmapLetters() {
    static const std::vector<std::pair<int, char>> t = {{2056, 'L'}, {2049, 'N'}, {2050, 'W'}, {2051, 'H'}, {2052, 'F'},
                                                        {2053, 'S'}, {2057, 'R'}, {2058, 'C'}};
    return t;
}
const std::vector<std::pair<int, char>>& textLetters() {
    static const std::vector<std::pair<int, char>> t = {{2056, 'L'}, {2057, 'R'}, {2058, 'C'}, {2059, 'F'}};
    return t;
}

// The font size box keeps its digits only.
void keepDigits(QLineEdit* box) {
    // Setting the text emits textChanged and so calls this function again; the comparison ends
    // that, since a text of digits only is left alone.
    const std::string text = box->text().toStdString();
    const std::string digits = viewer::digitsOnly(text);
    if (digits != text) box->setText(QString::fromStdString(digits));
}

}  // namespace

// Opens the library's record at `index` for viewing; target_ stays null, which is what makes the
// dialog read-only.
CRezeFieldDlg::CRezeFieldDlg(int templateId, bool bitmap, const LibraryContext& context, std::int16_t index,
                             QWidget* parent)
    : CResourceDialog(uikit::findDialogTemplate(context.module, templateId).get(), parent), bitmap_(bitmap),
      context_(context), index_(index) {
    start();
}

// Edits the caller's record. Only the pointer is kept, so the record must stay valid until the
// dialog has been confirmed or dropped.
CRezeFieldDlg::CRezeFieldDlg(int templateId, bool bitmap, const LibraryContext& context, _reze_record_struct* record,
                             QWidget* parent)
    : CResourceDialog(uikit::findDialogTemplate(context.module, templateId).get(), parent), bitmap_(bitmap),
      context_(context), target_(record) {
    start();
}

void CRezeFieldDlg::start() {
    letterButtons_ = bitmap_ ? bitmapLetters() : textLetters();
    for (const auto& [id, letter] : letterButtons_)
        if (auto* b = get<QRadioButton>(id)) letters_.addButton(b, id);
    if (auto* ok = get<QPushButton>(1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = get<QPushButton>(2)) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (auto* browseButton = get<QPushButton>(2034)) connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    // Connected before fill(), so the values it sets already update the OK button.
    for (int id : {2047, 2044, 2028, 2027, 2055})
        if (auto* box = get<QLineEdit>(id)) connect(box, &QLineEdit::textChanged, this, [this] { updateOk(); });
    // Runs after updateOk() for the same change. If "a" is typed into an empty size box, the
    // filter empties it again, and that second change switches OK off.
    if (auto* size = get<QLineEdit>(2055)) connect(size, &QLineEdit::textChanged, this, [size] { keepDigits(size); });
    if (auto* face = get<QComboBox>(2054)) {
        face->setEditable(false);
        for (const QString& family : QFontDatabase::families())
            if (QFontDatabase::isSmoothlyScalable(family)) face->addItem(family);
    }

    const bool readOnly = !target_;
    if (readOnly) {
        setWindowTitle(viewerText(context_.module, 69));
        const std::string path = context_.path(viewer::LibraryFile::Field);
        const std::int16_t library = qq_RezeOpenLibrary(path.c_str());
        // Without a library there is no record to show: the title stays at text 69 and fill() is
        // skipped.
        if (library < 0) {
            updateOk();
            return;
        }
        qq_RezeGetIndex(library, index_, &record_);
        qq_RezeCloseLibrary(library);
    } else {
        // The dialog works on a copy, so cancelling leaves the caller's record untouched.
        record_ = *target_;
    }
    fill();
    // Text 64 replaces the title set before the library was opened.
    if (readOnly) {
        setWindowTitle(viewerText(context_.module, 64));
        for (auto* b : letters_.buttons()) b->setEnabled(false);
        for (int id : {2047, 2008, 2048, 2054, 2055, 2028, 2027, 2044})
            if (QWidget* w = control(id)) w->setEnabled(false);
        if (bitmap_)
            if (QWidget* w = control(2034)) w->hide();
    } else {
        setWindowTitle(viewerText(context_.module, 70));
        // Number, height and width are shown but cannot be edited here; accept() still reads them
        // back from these boxes.
        for (int id : {2044, 2028, 2027})
            if (QWidget* w = control(id)) w->setEnabled(false);
    }
}

void CRezeFieldDlg::fill() {
    const char letter = static_cast<char>(record_.letter);
    // Starts with the first button, which remains for a letter not in the list: 'W' checks 2050 in
    // a bitmap field, but 2056 in a text field.
    int checked = letterButtons_.front().first;
    for (const auto& [id, l] : letterButtons_)
        if (l == letter) checked = id;
    if (auto* b = letters_.button(checked)) b->setChecked(true);
    if (auto* name = get<QLineEdit>(2047)) name->setText(recordText(record_.name, sizeof record_.name));
    if (auto* w = get<QLineEdit>(2028)) w->setText(numberText(record_.width));
    if (auto* h = get<QLineEdit>(2027)) h->setText(numberText(record_.height));
    if (auto* n = get<QLineEdit>(2044)) n->setText(numberText(record_.number));
    if (bitmap_) {
        if (auto* path = get<QLineEdit>(2008))
            path->setText(recordText(record_.bitmapField.path, sizeof record_.bitmapField.path));
    } else {
        if (auto* text = get<QPlainTextEdit>(2048))
            text->setPlainText(recordText(record_.textField.text, sizeof record_.textField.text));
        if (auto* face = get<QComboBox>(2054)) {
            const QString name = recordText(record_.textField.faceName, sizeof record_.textField.faceName);
            int at = face->findText(name);
            // A font missing from the list is appended and selected. Otherwise confirming the
            // dialog would replace the record's font with another one from the list.
            if (at < 0) {
                face->addItem(name);
                at = face->count() - 1;
            }
            face->setCurrentIndex(at);
        }
        if (auto* size = get<QLineEdit>(2055)) size->setText(numberText(record_.textField.pointSize));
    }
    updateOk();
}

// Name, number, width and height must be given, and for a text field the size too. The number must
// also differ from 0: "5" passes, while "0" and "abc" do not, because toInt() gives 0 for text it
// cannot read. A box absent from the template counts as not given.
bool CRezeFieldDlg::canConfirm() const {
    auto given = [this](int id) {
        auto* box = get<QLineEdit>(id);
        return box && !box->text().isEmpty();
    };
    auto* number = get<QLineEdit>(2044);
    const bool numberGiven = number && !number->text().isEmpty() && number->text().toInt() != 0;
    return given(2047) && numberGiven && given(2028) && given(2027) && (bitmap_ || given(2055));
}

void CRezeFieldDlg::updateOk() {
    if (auto* ok = get<QPushButton>(1)) ok->setEnabled(canConfirm());
}

void CRezeFieldDlg::browse() {
    const QString file = chooseFile(this);
    // An empty answer keeps the path already in the box.
    if (file.isEmpty()) return;
    if (auto* path = get<QLineEdit>(2008)) path->setText(file);
}

std::uint16_t CRezeFieldDlg::checkedLetter() const {
    // checkedId() is -1 when no button is checked; that matches no entry and ends in 'L'.
    const int id = letters_.checkedId();
    for (const auto& [button, letter] : letterButtons_)
        if (button == id) return static_cast<std::uint16_t>(letter);
    return 'L';
}

void CRezeFieldDlg::accept() {
    // A read-only dialog closes with 0 even on OK, so the caller sees 1 only when the target was
    // written.
    if (!target_) {
        done(0);
        return;
    }
    // Tested again because accept() can be called without going through the OK button.
    if (!canConfirm()) return;
    auto boxText = [this](int id) {
        auto* box = get<QLineEdit>(id);
        return box ? box->text() : QString();
    };
    // Starts from zeros and not from record_, so whatever is not set below becomes zero in the
    // target as well.
    _reze_record_struct r{};
    r.kind = bitmap_ ? 1 : 0;
    r.width = static_cast<std::int16_t>(boxText(2028).toInt());
    r.height = static_cast<std::int16_t>(boxText(2027).toInt());
    r.number = static_cast<std::int16_t>(boxText(2044).toInt());
    QString name = boxText(2047);
    if (name.isEmpty()) name = viewerText(context_.module, 9);
    viewer::copyField(r.name, sizeof r.name, narrowText(name));
    r.letter = checkedLetter();
    if (bitmap_) {
        viewer::copyField(r.bitmapField.path, sizeof r.bitmapField.path, narrowText(boxText(2008)));
    } else {
        auto* text = get<QPlainTextEdit>(2048);
        viewer::copyField(r.textField.text, sizeof r.textField.text, narrowText(text ? text->toPlainText() : QString()));
        r.textField.pointSize = viewer::boxNumber(boxText(2055).toStdString());
        auto* face = get<QComboBox>(2054);
        // The face name is cut to 31 characters before the conversion, so a name of 40 loses its
        // last 9.
        viewer::copyField(r.textField.faceName, sizeof r.textField.faceName,
                          narrowText(face ? face->currentText().left(31) : QString()));
    }
    // The target is written in one step at the very end, after every control has been read; until
    // then it holds its old content.
    std::memcpy(target_, &r, sizeof r);
    done(1);
}

}  // namespace viewerui
