/*
 * Edits one stamp in three uses: a new library record, an existing one, or a stamp already placed
 * on a page. start() wires the controls and loads the data, size_ then holds the numbers behind
 * the two size boxes, and accept() writes the outcome to the library or back into the caller's
 * block. guard_ is raised while code fills a size box, so that the box's change handler ignores
 * it. The block is read and written through the caller's pointer and must outlive the dialog.
 */
#include "stampadd.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

#include "qqlibs/binding.h"
#include "ulvimaging/imaging.h"
#include "w32/text.h"

namespace viewerui {

namespace {
// Counted in QString characters when the box is cut. accept() also passes this plus one as the
// size for the library record's description.
constexpr int kMaxDescription = 78;
// The rotation and fit-mode buttons and their values.
constexpr std::pair<int, int> kRotations[] = {{2043, 0}, {2044, 270}, {2045, 180}, {2046, 90}};
constexpr std::pair<int, int> kFitModes[] = {{2047, 2}, {2048, 4}, {2049, 8}, {2050, 1}};
}  // namespace

// Any mode other than Add is taken as Change and will modify the record at index.
CStampAddDlg::CStampAddDlg(const LibraryContext& context, int mode, std::int16_t index, int widthLimit,
                           int heightLimit, QWidget* parent)
    : CResourceDialog(uikit::findDialogTemplate(context.module, 1538).get(), parent), context_(context),
      mode_(mode == Add ? Add : Change), index_(index) {
    size_.widthLimit = widthLimit;
    size_.heightLimit = heightLimit;
    start();
}

// Mode 0 is neither Add nor Change; start(), exec() and accept() recognise this use by block_.
CStampAddDlg::CStampAddDlg(const LibraryContext& context, PlacedStampBlock* block, QWidget* parent)
    : CResourceDialog(uikit::findDialogTemplate(context.module, 1538).get(), parent), context_(context), mode_(0),
      block_(block) {
    start();
}

// Covers the size boxes, the aspect check box, the description and OK. Browse (2034) is left out,
// so that when adding, another file can still be picked while the rest is off.
void CStampAddDlg::setEditable(bool on) {
    for (int id : {2028, 2027, 2036, 2035, 1})
        if (QWidget* w = control(id)) w->setEnabled(on);
}

// When the preview cannot show the file, the natural size keeps its earlier value. Otherwise it is
// worked out from the image's pixels and DPI, and browse() uses it as the starting size.
void CStampAddDlg::showImage(const std::string& kitPath) {
    if (!preview_.show(kitPath)) return;
    const std::int16_t image = preview_.image();
    size_.naturalWidth = viewer::naturalHundredths(qq_GetTrueImgWidth(image), qq_GetHzDPI(image), 204);
    size_.naturalHeight = viewer::naturalHundredths(qq_GetTrueImgHeight(image), qq_GetVertDPI(image), 196);
}

// The handlers are connected before the boxes are filled, which is why the loading code below
// fills the size boxes under the guard. The radio buttons use their control ids as group ids;
// rotation() and fitMode() rely on that.
void CStampAddDlg::start() {
    for (const auto& [id, value] : kRotations)
        if (auto* b = get<QRadioButton>(id)) rotations_.addButton(b, id);
    for (const auto& [id, value] : kFitModes)
        if (auto* b = get<QRadioButton>(id)) fitModes_.addButton(b, id);
    if (auto* ok = get<QPushButton>(1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = get<QPushButton>(2)) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (auto* b = get<QPushButton>(2034)) connect(b, &QPushButton::clicked, this, [this] { browse(); });
    for (int id : {2028, 2027}) {
        auto* box = get<QLineEdit>(id);
        if (!box) continue;
        const bool width = id == 2028;
        connect(box, &QLineEdit::textChanged, this, [this, width] { sizeChanged(width); });
        connect(box, &QLineEdit::editingFinished, this, [this, width] { sizeLeft(width); });
    }
    if (auto* d = get<QLineEdit>(2035)) connect(d, &QLineEdit::editingFinished, this, [this] { cutDescription(); });
    if (auto* keep = get<QCheckBox>(2036)) {
        // Ticked before the handler is connected, so this does not write size_.keepAspect, which
        // starts from StampSize's own default.
        keep->setChecked(true);
        connect(keep, &QCheckBox::toggled, this, [this](bool on) { size_.keepAspect = on; });
    }
    // These defaults, rotation 0 and fit mode 2, equal what rotation() and fitMode() return when
    // no button is checked. They also stay when a block holds a value outside the tables.
    if (auto* b = get<QRadioButton>(2043)) b->setChecked(true);
    if (auto* b = get<QRadioButton>(2047)) b->setChecked(true);
    preview_.create(control(2026));

    auto* pathBox = get<QLineEdit>(2008);
    auto* descriptionBox = get<QLineEdit>(2035);
    if (block_) {
        setWindowTitle(QStringLiteral("Stamp Properties"));
        for (auto* b : rotations_.buttons()) b->setEnabled(true);
        for (auto* b : fitModes_.buttons()) b->setEnabled(true);
        for (const auto& [id, value] : kRotations)
            if (value == block_->rotation) rotations_.button(id)->setChecked(true);
        for (const auto& [id, value] : kFitModes)
            if (value == block_->fitMode) fitModes_.button(id)->setChecked(true);
        // For a placed stamp the image and the size are fixed; description, rotation and fit mode
        // stay open to change.
        for (int id : {2036, 2034})
            if (QWidget* w = control(id)) w->setEnabled(false);
        // strnlen bounds the read, so a reference filling all 256 bytes without a terminator is
        // still read correctly.
        const std::string reference(block_->reference, strnlen(block_->reference, sizeof block_->reference));
        path_ = reference;
        description_ = recordText(block_->description, sizeof block_->description);
        size_.width = block_->width;
        size_.height = block_->height;
        const std::string plain = viewer::referencePath(reference);
        if (pathBox) pathBox->setText(QString::fromStdString(w32::text::ansiToUtf8(plain)));
        setBox(get<QLineEdit>(2027), size_.height, true);
        setBox(get<QLineEdit>(2028), size_.width, true);
        for (int id : {2027, 2028})
            if (QWidget* w = control(id)) w->setEnabled(false);
        if (descriptionBox) descriptionBox->setText(description_);
        const std::string found = viewer::findStampImage(plain, context_.programFolder);
        // The search uses the path without its page number. If the file is found at that very
        // path, the preview gets the full reference, so a page after ';' is kept; if it is found
        // elsewhere, the preview gets the found path alone.
        if (!found.empty()) showImage(found == plain ? reference : found);
        if (found.empty()) setEditable(false);
        return;
    }
    if (mode_ == Add) {
        // Editing stays off until browse() has loaded an image. The library is created now if it
        // cannot be opened, because accept() only opens it and does not create one.
        setEditable(false);
        const std::string path = context_.path(viewer::LibraryFile::Stamp);
        std::int16_t library = qq_StampOpenLibrary(path.c_str());
        if (library < 0) library = qq_StampCreateLibrary(path.c_str());
        if (library >= 0) qq_StampCloseLibrary(library);
        return;  // Browse runs when the dialog opens
    }
    setWindowTitle(viewerText(context_.module, 7));
    if (QWidget* w = control(2034)) w->setEnabled(false);
    _stamp_record_struct r{};
    const std::string path = context_.path(viewer::LibraryFile::Stamp);
    const std::int16_t library = qq_StampOpenLibrary(path.c_str());
    if (library >= 0) {
        qq_StampGetIndex(library, index_, &r);
        qq_StampCloseLibrary(library);
        path_ = std::string(r.path, strnlen(r.path, sizeof r.path));
        description_ = recordText(r.description, sizeof r.description);
        size_.width = r.width;
        size_.height = r.height;
        if (pathBox) pathBox->setText(QString::fromStdString(w32::text::ansiToUtf8(path_)));
        setBox(get<QLineEdit>(2027), size_.height, true);
        setBox(get<QLineEdit>(2028), size_.width, true);
        if (descriptionBox) descriptionBox->setText(description_);
    }
    const std::string found = viewer::findStampImage(path_, context_.programFolder);
    if (!found.empty()) showImage(found);
    // Covers both a file that was not found and one the preview could not load. OK goes off as
    // well, so the record cannot be changed from the button.
    if (preview_.image() < 0) setEditable(false);
}

// Adding starts with the file chooser, before the dialog is shown. Cancelling there returns 0 at
// once, and started_ keeps a second exec() from asking again.
int CStampAddDlg::exec() {
    if (block_ == nullptr && mode_ == Add && !started_) {
        started_ = true;
        if (!browse()) return 0;
    }
    return CResourceDialog::exec();
}

bool CStampAddDlg::browse() {
    for (;;) {
        const QString file = chooseFile(this);
        if (file.isEmpty()) return false;
        // The old preview goes first, so that the image() test below speaks for the newly chosen
        // file.
        preview_.clear();
        const std::string kitPath = narrowText(file);
        showImage(kitPath);
        if (preview_.image() < 0) {
            setEditable(false);
            continue;
        }
        setEditable(true);
        if (auto* p = get<QLineEdit>(2008)) p->setText(file);
        // The file path serves as the first description. setText does not emit editingFinished, so
        // a long path is cut only when the box is left or on OK.
        if (auto* d = get<QLineEdit>(2035)) d->setText(file);
        size_.width = size_.naturalWidth;
        size_.height = size_.naturalHeight;
        setBox(get<QLineEdit>(2028), size_.width, true);
        setBox(get<QLineEdit>(2027), size_.height, true);
        path_ = kitPath;
        description_ = file;
        chosen_ = true;
        return true;
    }
}

// The earlier guard state is restored rather than cleared, so a call made while the guard is
// already up does not lower it. With guarded false, sizeChanged() runs for the new text unless the
// guard was up before.
void CStampAddDlg::setBox(QLineEdit* box, int value, bool guarded) {
    if (!box) return;
    const bool before = guard_;
    if (guarded) guard_ = true;
    box->setText(QString::number(value));
    guard_ = before;
}

// Runs on each change of a size box's text: strips non-digits, stores the value and, with the
// aspect kept, recomputes the other side. Typing "12a" puts "12" back under the guard, so the
// rewrite does not start a second pass.
void CStampAddDlg::sizeChanged(bool width) {
    if (guard_) return;
    auto* box = get<QLineEdit>(width ? 2028 : 2027);
    if (!box) return;
    const std::string text = box->text().toStdString();
    const std::string digits = viewer::digitsOnly(text);
    if (digits != text) {
        const int caret = box->cursorPosition();
        guard_ = true;
        box->setText(QString::fromStdString(digits));
        guard_ = false;
        if (width) box->setCursorPosition(std::min<int>(caret, int(digits.size())));
    }
    // Nine digits at most are read, so the value, up to 999999999, fits an int; "1234567890" gives
    // 123456789. An empty box counts as 0.
    const int value = digits.empty() ? 0 : QString::fromStdString(digits.substr(0, 9)).toInt();
    // Tells accept() which side to settle last.
    lastEdited_ = width ? 1 : 2;
    if (width) size_.width = value;
    else size_.height = value;
    if (!size_.keepAspect) return;
    if (width) {
        size_.height = viewer::heightForWidth(size_, value);
        // Set under the guard; otherwise the other box's handler would compute this side again
        // from the rounded result.
        setBox(get<QLineEdit>(2027), size_.height, true);
    } else {
        size_.width = viewer::widthForHeight(size_, value);
        setBox(get<QLineEdit>(2028), size_.width, true);
    }
}

// Settles the sizes once a box is left. The rule works on size_, and comparing the copies taken
// before and after shows which boxes need new text.
void CStampAddDlg::sizeLeft(bool width) {
    if (guard_) return;
    const viewer::StampSize before = size_;
    if (width) viewer::leaveWidth(size_);
    else viewer::leaveHeight(size_);
    const viewer::StampSize after = size_;
    // The box that was left is set under the guard, the other one outside it
    // so that its own change rule runs.
    QLineEdit* own = get<QLineEdit>(width ? 2028 : 2027);
    QLineEdit* other = get<QLineEdit>(width ? 2027 : 2028);
    const int ownBefore = width ? before.width : before.height, ownAfter = width ? after.width : after.height;
    const int otherBefore = width ? before.height : before.width, otherAfter = width ? after.height : after.width;
    if (ownAfter != ownBefore) setBox(own, ownAfter, true);
    if (otherAfter != otherBefore) setBox(other, otherAfter, false);
    // Setting the other box unguarded may have run sizeChanged(), which with the aspect kept
    // recomputes this side. The settled value is put back over it.
    if (width) size_.width = after.width;
    else size_.height = after.height;
}

// description_ is taken from the box after the cut, so it holds at most 78 characters.
void CStampAddDlg::cutDescription() {
    auto* d = get<QLineEdit>(2035);
    if (!d) return;
    if (d->text().size() > kMaxDescription) d->setText(d->text().left(kMaxDescription));
    description_ = d->text();
}

// checkedId() gives the control id, for example 2044 for 270, or -1 when nothing is checked, which
// falls through to 0.
int CStampAddDlg::rotation() const {
    for (const auto& [id, value] : kRotations)
        if (rotations_.checkedId() == id) return value;
    return 0;
}

int CStampAddDlg::fitMode() const {
    for (const auto& [id, value] : kFitModes)
        if (fitModes_.checkedId() == id) return value;
    return 2;
}

void CStampAddDlg::accept() {
    cutDescription();
    // Repeats the work of leaving a box, so that the result does not depend on the edited box
    // having lost focus. lastEdited_ 0 means neither size was edited and there is nothing to
    // settle.
    if (lastEdited_) sizeLeft(lastEdited_ == 1);
    const QString description = description_.isEmpty() ? viewerText(context_.module, 9) : description_;
    // The block's reference, width and height are left as they were; a library record, in turn,
    // gets no rotation or fit mode from here.
    if (block_) {
        viewer::copyField(block_->description, sizeof block_->description, narrowText(description));
        block_->rotation = static_cast<std::uint16_t>(rotation());
        block_->fitMode = static_cast<std::uint16_t>(fitMode());
        done(1);
        return;
    }
    _stamp_record_struct r{};
    r.width = static_cast<std::int16_t>(size_.width);
    r.height = static_cast<std::int16_t>(size_.height);
    viewer::copyField(r.description, kMaxDescription + 1, narrowText(description));
    viewer::copyField(r.path, sizeof r.path, path_);
    const std::string path = context_.path(viewer::LibraryFile::Stamp);
    const std::int16_t library = qq_StampOpenLibrary(path.c_str());
    if (library < 0) {
        // -1 keeps a library that cannot be opened apart from 0, which stands for cancel.
        done(-1);
        return;
    }
    const std::int16_t result = mode_ == Add ? qq_StampAdd(library, &r) : qq_StampModify(library, index_, &r);
    qq_StampCloseLibrary(library);
    done(result);
}

}  // namespace viewerui
