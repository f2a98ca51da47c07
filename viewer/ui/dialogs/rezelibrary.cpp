/*
 * Reads the field library once into a list and a map, shows the size, kind and number of the
 * highlighted record, and hands back the index of the one picked. The constructor wires the
 * controls and then calls list(); from there a lookup goes from the current row, through the index
 * stored in its item, to records_. Details come from that copy, so moving through the list does
 * not reopen the library file here.
 */
#include "rezelibrary.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "qqlibs/binding.h"
#include "rezefield.h"

namespace viewerui {

CRezeDlg::CRezeDlg(const LibraryContext& context, QWidget* parent)
    : CResourceDialog(uikit::findDialogTemplate(context.module, 2038).get(), parent), context_(context) {
    list_ = get<QListWidget>(2025);
    if (auto* ok = get<QPushButton>(1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = get<QPushButton>(2)) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (auto* field = get<QPushButton>(2032)) connect(field, &QPushButton::clicked, this, [this] { openField(); });
    if (list_) {
        connect(list_, &QListWidget::currentRowChanged, this, [this] { showDetails(); });
        connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    }
    list();
    for (int id : {2031, 2039, 2040})
        if (QWidget* w = control(id)) w->hide();
    if (auto* field = get<QPushButton>(2032)) field->setText(viewerText(context_.module, 63));
}

void CRezeDlg::list() {
    auto disable = [this] {
        for (int id : {2031, 2032, 1})
            if (QWidget* w = control(id)) w->setEnabled(false);
    };
    const std::string path = context_.path(viewer::LibraryFile::Field);
    // A negative handle means failure. When the library cannot be opened, creating it is tried
    // before the dialog gives up and disables its buttons.
    std::int16_t library = qq_RezeOpenLibrary(path.c_str());
    if (library < 0) library = qq_RezeCreateLibrary(path.c_str());
    if (library < 0) {
        disable();
        return;
    }
    _reze_record_struct r{};
    // With no first record there is nothing to pick. This early return has to close the library
    // itself.
    if (qq_RezeGetFirst(library, &r) < 0) {
        disable();
        qq_RezeCloseLibrary(library);
        return;
    }
    do {
        auto* item = new QListWidgetItem(recordText(r.name, sizeof r.name));
        // The item carries the record's own index, since a row number need not match it.
        // selected() reads it back.
        item->setData(Qt::UserRole, int(r.index));
        if (list_) list_->addItem(item);
        records_[r.index] = r;
    } while (qq_RezeGetNext(library, &r) >= 0);
    if (list_ && list_->count()) list_->setCurrentRow(0);
    showDetails();
    qq_RezeCloseLibrary(library);
}

std::optional<std::int16_t> CRezeDlg::selected() const {
    if (!list_ || !list_->currentItem()) return std::nullopt;
    return static_cast<std::int16_t>(list_->currentItem()->data(Qt::UserRole).toInt());
}

const _reze_record_struct* CRezeDlg::record(std::int16_t index) const {
    auto it = records_.find(index);
    return it == records_.end() ? nullptr : &it->second;
}

void CRezeDlg::showDetails() {
    const auto index = selected();
    if (!index) return;
    const _reze_record_struct* r = record(*index);
    if (!r) return;
    if (auto* l = get<QLabel>(2027)) l->setText(QString::fromStdString(viewer::inchesText(r->height)));
    if (auto* l = get<QLabel>(2028)) l->setText(QString::fromStdString(viewer::inchesText(r->width)));
    if (auto* l = get<QLabel>(2042)) l->setText(viewerText(context_.module, r->kind ? 59 : 60));
    if (auto* l = get<QLabel>(2044)) l->setText(numberText(r->number));
}

void CRezeDlg::openField() {
    const auto index = selected();
    if (!index) return;
    const _reze_record_struct* r = record(*index);
    if (!r) return;
    // Kind 0 opens the text dialog and any other kind the bitmap one, the same split showDetails()
    // uses for its caption.
    if (r->kind == 0) {
        CRezeAddTextDlg dialog(context_, *index, this);
        dialog.exec();
    } else {
        CRezeAddStampDlg dialog(context_, *index, this);
        dialog.exec();
    }
}

// OK and a double click both end here. Without a current row the dialog simply stays open.
void CRezeDlg::accept() {
    const auto index = selected();
    if (!index) return;
    choice_ = index;
    done(*index);
}

// Escape and closing the window also arrive here through QDialog, so choice_ is emptied for them
// too.
void CRezeDlg::reject() {
    choice_.reset();
    done(0);
}

}  // namespace viewerui
