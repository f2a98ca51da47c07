/*
 * Lists the stamps of the library with a preview and lets the user add, change, delete or choose
 * one. records_ mirrors the library by record index and each list item carries the same index, so
 * the map and the list have to change together. Library access opens and closes the file around
 * each task, so no handle is held here while the properties dialog opens the library for itself.
 * After an add or a change the record is read back from the library, which makes the list show
 * what was really stored.
 */
#include "stamplibrary.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cstring>

#include "qqlibs/binding.h"
#include "stampadd.h"

namespace viewerui {

CStampDlg::CStampDlg(const LibraryContext& context, int pageWidth, int pageHeight, QWidget* parent)
    : CResourceDialog(uikit::findDialogTemplate(context.module, 1537).get(), parent), context_(context),
      pageWidth_(pageWidth), pageHeight_(pageHeight) {
    list_ = get<QListWidget>(2025);
    if (auto* ok = get<QPushButton>(1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = get<QPushButton>(2)) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (auto* b = get<QPushButton>(2030)) connect(b, &QPushButton::clicked, this, [this] { add(); });
    if (auto* b = get<QPushButton>(2032)) connect(b, &QPushButton::clicked, this, [this] { change(); });
    if (auto* b = get<QPushButton>(2031)) connect(b, &QPushButton::clicked, this, [this] { remove(); });
    if (list_) {
        connect(list_, &QListWidget::currentRowChanged, this, [this] { showSelection(); });
        connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    }
    // Has to come before list(), which selects the first row and so already loads an image into
    // the preview.
    preview_.create(control(2026));
    list();
}

// Covers change, delete and OK. Add (2030) is left out, so a stamp can still be added to an empty
// library.
void CStampDlg::setChoosable(bool on) {
    for (int id : {2032, 2031, 1})
        if (QWidget* w = control(id)) w->setEnabled(on);
}

// Replaces the map entry for the index but always appends a row, so a caller refreshing a stamp
// must take its old row out, as change() does.
void CStampDlg::insert(const _stamp_record_struct& r) {
    records_[r.index] = r;
    if (!list_) return;
    auto* item = new QListWidgetItem(recordText(r.description, sizeof r.description));
    item->setData(Qt::UserRole, int(r.index));
    list_->addItem(item);
}

void CStampDlg::list() {
    const std::string path = context_.path(viewer::LibraryFile::Stamp);
    std::int16_t library = qq_StampOpenLibrary(path.c_str());
    if (library < 0) library = qq_StampCreateLibrary(path.c_str());
    if (library < 0) {
        setChoosable(false);
        return;
    }
    _stamp_record_struct r{};
    // An empty library is not an error; the buttons that need a stamp go off until add() turns
    // them on again.
    if (qq_StampGetFirst(library, &r) < 0) {
        setChoosable(false);
        qq_StampCloseLibrary(library);
        return;
    }
    do insert(r);
    while (qq_StampGetNext(library, &r) >= 0);
    if (list_ && list_->count()) list_->setCurrentRow(0);
    qq_StampCloseLibrary(library);
    showSelection();
}

std::optional<std::int16_t> CStampDlg::selected() const {
    if (!list_ || !list_->currentItem()) return std::nullopt;
    return static_cast<std::int16_t>(list_->currentItem()->data(Qt::UserRole).toInt());
}

const _stamp_record_struct* CStampDlg::record(std::int16_t index) const {
    auto it = records_.find(index);
    return it == records_.end() ? nullptr : &it->second;
}

bool CStampDlg::readStamp(std::int16_t index, _stamp_record_struct& r) const {
    const std::string path = context_.path(viewer::LibraryFile::Stamp);
    const std::int16_t library = qq_StampOpenLibrary(path.c_str());
    if (library < 0) return false;
    // The read counts as good only when the library answers with the very index asked for.
    const bool ok = qq_StampGetIndex(library, index, &r) == index;
    qq_StampCloseLibrary(library);
    return ok;
}

void CStampDlg::showSelection() {
    if (!list_ || list_->count() == 0) return;
    const auto index = selected();
    const _stamp_record_struct* r = index ? record(*index) : nullptr;
    if (!r) return;
    if (auto* l = get<QLabel>(2027)) l->setText(QString::fromStdString(viewer::inchesText(r->height)));
    if (auto* l = get<QLabel>(2028)) l->setText(QString::fromStdString(viewer::inchesText(r->width)));
    // Cleared before the search, so a stamp whose image file is missing does not keep showing the
    // previous one's picture.
    preview_.clear();
    const std::string image =
        viewer::findStampImage(std::string(r->path, strnlen(r->path, sizeof r->path)), context_.programFolder);
    if (!image.empty()) preview_.show(image);
}

void CStampDlg::add() {
    CStampAddDlg dialog(context_, CStampAddDlg::Add, -1, pageWidth_, pageHeight_, this);
    if (prepareProperties) prepareProperties(dialog);
    const int result = dialog.exec();
    // 0 is a cancelled dialog and -1 a library that could not be opened; a positive result is the
    // new stamp's index.
    if (result <= 0) return;
    setChoosable(true);
    _stamp_record_struct r{};
    if (!readStamp(static_cast<std::int16_t>(result), r)) return;
    insert(r);
    if (list_) list_->setCurrentRow(list_->count() - 1);
    showSelection();
}

void CStampDlg::change() {
    const auto index = selected();
    if (!index) return;
    CStampAddDlg dialog(context_, CStampAddDlg::Change, *index, pageWidth_, pageHeight_, this);
    if (prepareProperties) prepareProperties(dialog);
    // Only 0 stops here. Any other result, a failed one included, leads to a fresh read of the
    // record.
    if (dialog.exec() == 0) return;
    _stamp_record_struct r{};
    if (!readStamp(*index, r)) return;
    if (auto* l = get<QLabel>(2027)) l->setText(QString::fromStdString(viewer::inchesText(r.height)));
    if (auto* l = get<QLabel>(2028)) l->setText(QString::fromStdString(viewer::inchesText(r.width)));
    // takeItem hands the item over to the caller, hence the delete. The stamp is then appended, so
    // a changed stamp moves to the end of the list and is selected there.
    delete list_->takeItem(list_->currentRow());
    insert(r);
    list_->setCurrentRow(list_->count() - 1);
}

void CStampDlg::remove() {
    const auto index = selected();
    if (!index || !list_) return;
    // The item goes only when the library deleted the stamp, so that the list
    // never hides a stamp that is still there.
    const std::string path = context_.path(viewer::LibraryFile::Stamp);
    const std::int16_t library = qq_StampOpenLibrary(path.c_str());
    if (library < 0) return;
    const bool deleted = qq_StampDelete(library, *index) >= 0;
    qq_StampCloseLibrary(library);
    if (!deleted) return;
    // The index was copied by selected(), so it stays valid while the item and its map entry go.
    records_.erase(*index);
    delete list_->takeItem(list_->currentRow());
    if (list_->count()) {
        // Selects the item at the top of the visible part, which keeps the list from jumping after
        // a delete; the first item serves when nothing lies at that point.
        QListWidgetItem* top = list_->itemAt(0, 0);
        list_->setCurrentItem(top ? top : list_->item(0));
    } else {
        // showSelection() returns early on an empty list, so the preview has to be cleared here.
        setChoosable(false);
        preview_.clear();
    }
    showSelection();
}

// OK and a double click both arrive here. A stamp can be chosen only while its image file can be
// found; otherwise, or with no row selected, the dialog beeps and stays open.
void CStampDlg::accept() {
    const auto index = selected();
    const _stamp_record_struct* r = index ? record(*index) : nullptr;
    if (!r ||
        viewer::findStampImage(std::string(r->path, strnlen(r->path, sizeof r->path)), context_.programFolder).empty()) {
        QApplication::beep();
        return;
    }
    choice_ = index;
    done(*index);
}

// Emptying choice_ tells a cancel from a chosen stamp, even one with index 0.
void CStampDlg::reject() {
    choice_.reset();
    done(0);
}

}  // namespace viewerui
