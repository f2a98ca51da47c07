/*
 * Shows a phone book page on widgets and passes the user's actions to it. Widget signals call the
 * page object, which reports back through its changed callback; refresh then copies combos, rows,
 * selection and button states into the widgets. While it runs, refreshing_ keeps the widgets' own
 * signals from going back to the page. When the page needs an answer it asks through a forwarding
 * object, which leads to the modal dialogs here or to a replacement set with setUi. The selection
 * exists both in the view and in the page, so it is copied across before commands that act on it.
 */
#include "pagewidget.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QAbstractTableModel>
#include <QTreeView>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bookdialogs.h"
#include "bxbook/booktexts.h"
#include "bxbook/bookids.h"
#include "bxbook/storedtext.h"
#include "ulvhlps/resource.h"

namespace bxbookui {

namespace {

QString q(const std::u16string& s) { return QString::fromStdU16String(s); }

// An unknown module or icon number gives an empty icon, which shows as no picture.
QIcon resourceIcon(w32::HMODULE module, int id) {
    auto m = ulvhlps::res::find(module);
    if (!m) return {};
    auto icon = m->icons.find(static_cast<std::uint16_t>(id));
    return icon == m->icons.end() ? QIcon() : QIcon(QString::fromStdString(icon->second.path));
}

// "Text files (*.txt)|*.TXT|All files (*.*)|*.*" as a Qt filter.
QString qtFilter(const QString& pairs) {
    // Labels and patterns alternate; a last part without a partner is ignored. "Text files
    // (*.txt)|*.TXT" becomes "Text files (*.txt *.TXT)".
    QStringList parts = pairs.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        QString pattern = parts[i + 1];
        // Qt takes the patterns from the parentheses; give it the real ones
        // in both cases, since file names here are case-sensitive.
        out << QStringLiteral("%1 (%2 %3)").arg(label.section('(', 0, 0).trimmed(), pattern.toLower(), pattern);
    }
    return out.join(QStringLiteral(";;"));
}

}  // namespace

// The form is filled while the user types, so it may have changed even when the result is false.
bool QtPageUi::editContact(bxbook::EditContactForm& form) {
    CEditDlg dialog(module_, form, owner_);
    return dialog.exec() == QDialog::Accepted;
}

// On Cancel the caller's group stays as it was.
bool QtPageUi::chooseGroup(const bxbook::GroupChooser& chooser, std::u16string& group) {
    CGroups dialog(module_, chooser, owner_);
    if (dialog.exec() != QDialog::Accepted) return false;
    group = dialog.group();
    return true;
}

bool QtPageUi::newPhoneBook(bxbook::NewPhoneBookForm& form, bxbook::PhoneBookFile& store) {
    CNewPhonebook dialog(module_, form, store, owner_);
    // The dialog reports a refused name or a failed creation through this callback while it stays
    // open.
    dialog.showError = [this](const std::u16string& text) { showError(text); };
    return dialog.exec() == QDialog::Accepted;
}

bool QtPageUi::askYesNo(w32::UINT id) {
    // No is the default button, and anything but Yes counts as a refusal, so a stray Return does
    // not confirm.
    return QMessageBox::warning(owner_, resourceString(module_, bxbook::ids::kAppTitle), resourceString(module_, id),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::u16string> QtPageUi::exportFileName() {
    QFileDialog dialog(owner_, resourceString(module_, bxbook::ids::kExportTitle), QString(),
                       qtFilter(resourceString(module_, bxbook::ids::kExportFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // Cancel and an empty selection both come back as no file name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdU16String();
}

std::optional<std::u16string> QtPageUi::importFileName() {
    QFileDialog dialog(owner_, resourceString(module_, bxbook::ids::kImportTitle), QString(),
                       qtFilter(resourceString(module_, bxbook::ids::kImportFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Limits the choice to one file that exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdU16String();
}

void QtPageUi::showError(const std::u16string& text) {
    QMessageBox::warning(owner_, resourceString(module_, bxbook::ids::kAppTitle), q(text));
}

// The model keeps one IPageUi; this one forwards to the page's current one.
struct CPagePhoneBook::ForwardUi : bxbook::IPageUi {
    // Has to be set before the page makes its first request, as the calls below do not test it.
    // The constructor points it at the Qt dialogs before it builds the page, and setUi replaces
    // null by them.
    bxbook::IPageUi* target = nullptr;
    bool editContact(bxbook::EditContactForm& f) override { return target->editContact(f); }
    bool chooseGroup(const bxbook::GroupChooser& c, std::u16string& g) override { return target->chooseGroup(c, g); }
    bool newPhoneBook(bxbook::NewPhoneBookForm& f, bxbook::PhoneBookFile& s) override {
        return target->newPhoneBook(f, s);
    }
    bool askYesNo(w32::UINT id) override { return target->askYesNo(id); }
    std::optional<std::u16string> exportFileName() override { return target->exportFileName(); }
    std::optional<std::u16string> importFileName() override { return target->importFileName(); }
    void showError(const std::u16string& t) override { target->showError(t); }
};

// The page's rows as the list's model, one model row per row of the page
// in its order. The texts are made when the view asks for them, so only the
// rows on screen cost anything; sync() tells the view what changed since
// the last time (rows added at the end, rows removed, a new order, new
// texts), so that a change of one contact does not make the view lay out
// the whole list again.
class CPagePhoneBook::RowsModel : public QAbstractTableModel {
public:
    RowsModel(const bxbook::PhoneBookPage& page, QStringList titles, QIcon contact, QObject* parent)
        : QAbstractTableModel(parent), page_(page), titles_(std::move(titles)), contact_(std::move(contact)) {}

    // Counts the rows the view has been told of, not those the page holds now; the two agree again
    // after sync. A valid parent has no children, since the list is flat.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(slots_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex& index, int role) const override {
        const auto& rows = page_.rows();
        const std::size_t r = std::size_t(index.row());
        // Between a change of the page and its sync the two may differ
        // (a message box shown meanwhile paints): such a row shows nothing.
        if (!index.isValid() || r >= slots_.size() || r >= rows.size() || rows[r].index != slots_[r]) return {};
        switch (role) {
            case Qt::DisplayRole: return q(rows[r].cell(index.column()));
            case Qt::DecorationRole: return index.column() == 0 ? QVariant(contact_) : QVariant();
            case Qt::UserRole: return QVariant(rows[r].index);
            default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titles_.size())
            return {};
        return titles_[section];
    }

    // Compares the slots the view knows with those of the page and reports the smallest change
    // that explains the difference. From 4, 7, 9 the list 4, 7, 9, 12 is an insertion of row 3,
    // the list 4, 9 a removal of row 1, and 9, 4, 7 a new order; 4, 8 fits none of these and ends
    // in a reset.
    void sync() {
        const auto& rows = page_.rows();
        const std::size_t count = rows.size(), old = slots_.size();
        std::vector<std::uint32_t> now(count);
        for (std::size_t i = 0; i < count; ++i) now[i] = rows[i].index;
        const int lastColumn = columnCount() - 1;
        if (now == slots_) {
            // The same contacts in the same order: their texts may be new.
            if (count) emit dataChanged(index(0, 0), index(int(count) - 1, lastColumn));
            return;
        }
        // The larger count also keeps the comparison within now. Filling an empty list takes this
        // path too, as nothing precedes the new rows.
        if (count > old && std::equal(slots_.begin(), slots_.end(), now.begin())) {
            // Qt wants the begin call while rowCount still gives the old number, so slots_ changes
            // only between begin and end.
            beginInsertRows({}, int(old), int(count) - 1);
            slots_ = std::move(now);
            endInsertRows();
            return;
        }
        // Both attempts leave slots_ untouched when they return false, so the next step still
        // starts from what the view knows.
        if (count < old && removeLeftOut(now)) return;
        if (count == old && reorder(now)) return;
        // A reset makes the view drop its selection; refreshSelection, which runs after the rows,
        // sets it again from the page.
        beginResetModel();
        slots_ = std::move(now);
        endResetModel();
    }

private:
    // The rows that are no longer listed removed, when the others are the
    // new rows in their order; false otherwise. Scattered rows past a few
    // dozen runs are cheaper for the view as one reset.
    bool removeLeftOut(const std::vector<std::uint32_t>& now) {
        // One pass over both lists marks the rows that stay. With slots 3, 5, 8, 9 and new rows 5,
        // 9 the rows 1 and 3 are kept, and rows 0 and 2 form two runs to remove.
        std::vector<char> kept(slots_.size(), 0);
        std::size_t j = 0;
        for (std::size_t i = 0; i < slots_.size() && j < now.size(); ++i)
            if (slots_[i] == now[j]) {
                kept[i] = 1;
                ++j;
            }
        // A new row was not found, or not in the old order, so removals alone cannot explain the
        // change.
        if (j != now.size()) return false;
        std::size_t runs = 0;
        // Counts a run where a dropped row is the first one or follows a kept one.
        for (std::size_t i = 0; i < kept.size(); ++i) runs += !kept[i] && (i == 0 || kept[i - 1]);
        if (runs > 64) return false;
        // Goes from the end to the front: erasing a run shifts only the rows behind it, so the
        // positions in kept still match slots_ for the rows left to visit.
        for (std::size_t end = kept.size(); end > 0;) {
            if (kept[end - 1]) {
                --end;
                continue;
            }
            std::size_t first = end - 1;
            while (first > 0 && !kept[first - 1]) --first;
            beginRemoveRows({}, int(first), int(end) - 1);
            slots_.erase(slots_.begin() + std::ptrdiff_t(first), slots_.begin() + std::ptrdiff_t(end));
            endRemoveRows();
            end = first;
        }
        return true;
    }

    // The same rows in a new order (a sort): the view and its selection
    // follow them; false when the rows are not the same.
    bool reorder(const std::vector<std::uint32_t>& now) {
        std::unordered_map<std::uint32_t, int> rowOf;
        rowOf.reserve(now.size());
        // emplace skips a slot that is already there, so a duplicate makes the map smaller than
        // the list, which the next line refuses.
        for (std::size_t i = 0; i < now.size(); ++i) rowOf.emplace(now[i], int(i));
        if (rowOf.size() != now.size()) return false;
        for (std::uint32_t slot : slots_)
            if (!rowOf.count(slot)) return false;
        // Has to come before the persistent indexes are read, because views may create theirs in
        // answer to this signal.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        // Leads from the old row to its slot and on to the new row, so slots_ must keep the old
        // order until the loop is done. Going from 4, 7, 9 to 9, 4, 7, an index on row 0 holds
        // slot 4 and moves to row 1.
        for (const QModelIndex& i : before)
            after << index(rowOf.at(slots_[std::size_t(i.row())]), i.column());
        changePersistentIndexList(before, after);
        slots_ = now;
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        return true;
    }

    const bxbook::PhoneBookPage& page_;
    QStringList titles_;
    QIcon contact_;
    // Changed only between the matching begin and end signals; data compares it with the page to
    // spot rows that are out of step.
    std::vector<std::uint32_t> slots_;  // the slot of each row the view knows
};

// The order matters: the forwarder gets its target, then the page is built on it, then the widgets
// and their connections, and only at the end are the callback and the first refresh allowed to
// touch them.
CPagePhoneBook::CPagePhoneBook(w32::HMODULE module, GatewayBinder* gateway, bool hasParent, QWidget* parent)
    : QWidget(parent), module_(module), qtUi_(module, this), forward_(std::make_unique<ForwardUi>()) {
    using namespace bxbook;
    forward_->target = &qtUi_;
    model_ = std::make_unique<PhoneBookPage>(*forward_, textsFromModule(module), gateway, hasParent);
    const int dlg = ids::kPageDialog;
    auto* grid = new QGridLayout;
    books_ = new QComboBox(this);
    books_->setObjectName(QStringLiteral("c1000"));
    groups_ = new QComboBox(this);
    groups_->setObjectName(QStringLiteral("c1003"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("c1033"));
    searchColumn_ = new QComboBox(this);
    searchColumn_->setObjectName(QStringLiteral("c1053"));
    newBook_ = new QPushButton(controlText(module, dlg, cmd::kNewPhoneBookButton), this);
    newBook_->setObjectName(QStringLiteral("c1054"));
    menu_ = new CMenuButton(this);
    menu_->setObjectName(QStringLiteral("c1037"));
    menu_->setText(controlText(module, dlg, cmd::kMenuButton));
    menu_->SetResourceModule(module);
    menu_->SetMenu(ids::kPageMenu, 0);
    grid->addWidget(new QLabel(labelBefore(module, dlg, ctl::kBookBox), this), 0, 0);
    grid->addWidget(books_, 0, 1);
    grid->addWidget(newBook_, 0, 2);
    grid->addWidget(menu_, 0, 3);
    grid->addWidget(new QLabel(labelBefore(module, dlg, ctl::kGroupBox), this), 1, 0);
    grid->addWidget(groups_, 1, 1);
    grid->addWidget(new QLabel(labelBefore(module, dlg, ctl::kSearchText), this), 2, 0);
    grid->addWidget(search_, 2, 1);
    grid->addWidget(searchColumn_, 2, 2);
    // The titles stand in column order 0 to 3 and serve both the list's header and the search box,
    // so an index in that box is also a column number.
    QStringList titles;
    for (w32::UINT id : {ids::kColumnFirstName, ids::kColumnLastName, ids::kColumnCompany, ids::kColumnFax})
        titles << resourceString(module, id);
    rows_ = new RowsModel(*model_, titles, resourceIcon(module, ids::kContactIcon), this);
    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("c1052"));
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setAllColumnsShowFocus(true);
    list_->setUniformRowHeights(true);
    // Creates the view's columns and its selection model, so the column widths and the
    // selectionChanged connection have to follow it.
    list_->setModel(rows_);
    searchColumn_->addItems(titles);
    const int widths[] = {100, 100, 120, 100};
    for (int i = 0; i < 4; ++i) list_->setColumnWidth(i, widths[i]);
    // The header sends sectionClicked only when its sections are clickable. The view's own sorting
    // is not turned on: a click goes to the page, which sorts its rows.
    list_->header()->setSectionsClickable(true);
    list_->header()->setSectionsMovable(true);
    list_->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    // Makes a button with the template's text and ties it to its command number. The number is
    // captured by value because the connection outlives this call.
    auto button = [&](int id) {
        auto* b = new QPushButton(controlText(module, dlg, id), this);
        b->setObjectName(QStringLiteral("c%1").arg(id));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, id] { command(id); });
        return b;
    };
    newContact_ = button(cmd::kNewContactButton);
    edit_ = button(cmd::kEditButton);
    delete_ = button(cmd::kDeleteButton);
    buttons->addStretch();
    button(cmd::kSelectAll);
    button(cmd::kClearSelection);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(list_, 1);
    outer->addLayout(buttons);

    connect(newBook_, &QPushButton::clicked, this, [this] { command(cmd::kNewPhoneBookButton); });
    // Asked anew at each drop. The page says what is allowed and the menu wants to know what is
    // grayed, hence the negations.
    connect(menu_, &CMenuButton::aboutToDrop, this, [this] {
        const auto s = model_->menuStates();
        menu_->SetItemGrayed(cmd::kDeleteEntries, !s.deleteEntries);
        menu_->SetItemGrayed(cmd::kEditContact, !s.editContact);
        menu_->SetItemGrayed(cmd::kSetGroup, !s.setGroup);
        menu_->SetItemGrayed(cmd::kDeletePhoneBook, !s.deleteBook);
        menu_->SetItemGrayed(cmd::kSelectAll, !s.selectAll);
        menu_->SetItemGrayed(cmd::kGatewayAddressBook, !s.gatewayBook);
    });
    connect(menu_, &CMenuButton::command, this, [this](int id) { command(id); });
    connect(books_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (!refreshing_) model_->OnPhoneBookChanged(i);
    });
    connect(groups_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (!refreshing_) model_->OnGroupChanged(i);
    });
    // The result is the row to bring into view; a negative one leaves the list where it is.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (refreshing_) return;
        int first = model_->OnSearchChanged(t.toStdU16String(), searchColumn_->currentIndex());
        if (first >= 0) list_->scrollTo(rows_->index(first, 0));
    });
    // Another search column repeats the search with the text already typed, here without
    // scrolling.
    connect(searchColumn_, qOverload<int>(&QComboBox::activated), this, [this](int c) {
        if (!refreshing_) model_->OnSearchChanged(search_->text().toStdU16String(), c);
    });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { model_->OnColumnClick(c); });
    connect(list_->header(), &QHeaderView::sectionResized, this,
            [this](int c, int, int width) { model_->setColumnWidth(c, width); });
    // Copies a selection made by the user to the page; a selection that refresh is setting came
    // from there and is left alone.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!refreshing_) syncSelectionToModel();
    });
    connect(list_, &QTreeView::doubleClicked, this, [this] { command(cmd::kEditContact); });
    // Connected once every widget exists, since refresh uses them and OnInitDialog may already
    // report a change.
    model_->changed = [this] { refresh(); };
    model_->OnInitDialog();
    // Fills the widgets for the first time even if OnInitDialog did not call the callback.
    refresh();
}

// Cuts the callback first, so that the page cannot call refresh on a widget that is being taken
// down.
CPagePhoneBook::~CPagePhoneBook() { model_->changed = nullptr; }

// Null brings back the built-in dialogs. The object passed in stays the caller's and has to live
// as long as it is set.
void CPagePhoneBook::setUi(bxbook::IPageUi* ui) { forward_->target = ui ? ui : &qtUi_; }

void CPagePhoneBook::command(int id) {
    // These commands work on the selected contacts, and the page goes by its own flags, so they
    // are brought up to date from the view first.
    if (id == bxbook::cmd::kEditContact || id == bxbook::cmd::kEditButton || id == bxbook::cmd::kDeleteEntries ||
        id == bxbook::cmd::kDeleteButton || id == bxbook::cmd::kSetGroup)
        syncSelectionToModel();
    if (id == bxbook::cmd::kGatewayAddressBook) {
        model_->OnGatewayAddressBook(nullptr);
        return;
    }
    model_->OnCommand(id);
    // Puts the focus back on the list, where Insert can start the next contact at once.
    if (id == bxbook::cmd::kNewContact || id == bxbook::cmd::kNewContactButton) list_->setFocus();
}

void CPagePhoneBook::OnMenuButton(std::optional<QPoint> at) { menu_->ShowMenu(at); }

void CPagePhoneBook::contextMenuEvent(QContextMenuEvent* event) {
    QPoint at = event->globalPos();
    // A menu opened by key should appear at the focused row, not at the position the event
    // carries.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex focused = list_->currentIndex();
        if (focused.isValid()) {
            // Scrolls first, since the rectangle asked for next depends on where the row lies in
            // the visible area.
            list_->scrollTo(focused);
            QRect r = list_->visualRect(focused);
            // The point is 16 pixels into the row at half its height: a row with top 40 and height
            // 20 gives y = 50 in the viewport, which is then mapped to the screen.
            at = list_->viewport()->mapToGlobal(QPoint(r.left() + 16, r.top() + r.height() / 2));
        } else {
            at = mapToGlobal(QPoint(0, 0));
        }
    }
    // The default item applies to the context menu alone. The same button object also drops the
    // ordinary menu, so the item is reset as soon as ShowMenu returns, after the menu has closed.
    menu_->SetDefaultItem(bxbook::cmd::kEditContact);
    menu_->ShowMenu(at);
    menu_->SetDefaultItem(-1);
}

// Handles Insert, Delete and context menu requests of the list; returning true keeps the list from
// acting on them as well.
bool CPagePhoneBook::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert) {
            command(bxbook::cmd::kNewContact);
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            command(bxbook::cmd::kDeleteEntries);
            return true;
        }
    }
    if (watched == list_ && event->type() == QEvent::ContextMenu) {
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// The rows a selection holds, one flag per row.
std::vector<char> selectedRows(const QItemSelection& selection, int rows) {
    // Ranges are clipped to 0 and the row count, so a range reaching past the end cannot write
    // outside the flags. Overlapping ranges mark a row just once.
    std::vector<char> out(static_cast<std::size_t>(rows), 0);
    for (const QItemSelectionRange& r : selection)
        for (int i = std::max(r.top(), 0); i <= r.bottom() && i < rows; ++i) out[std::size_t(i)] = 1;
    return out;
}

// Whole-row ranges of the rows whose flag in a is set and in b is not.
QItemSelection rowRanges(const QAbstractItemModel* model, const std::vector<char>& a, const std::vector<char>* b,
                         int lastColumn) {
    // With a = 1, 1, 0, 1 and no b the ranges are rows 0 to 1 and row 3; with b = 0, 1, 0, 0 they
    // are row 0 and row 3. If b is given it must be as long as a.
    QItemSelection out;
    auto take = [&](std::size_t i) { return a[i] && !(b && (*b)[i]); };
    for (std::size_t i = 0; i < a.size();) {
        if (!take(i)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < a.size() && take(j + 1)) ++j;
        out.append(QItemSelectionRange(model->index(int(i), 0), model->index(int(j), lastColumn)));
        i = j + 1;
    }
    return out;
}

}  // namespace

void CPagePhoneBook::syncSelectionToModel() {
    const std::vector<char> selected = selectedRows(list_->selectionModel()->selection(), rows_->rowCount());
    // Writes the flag of each row, not just of the selected ones, so rows the user has deselected
    // are cleared too.
    for (std::size_t i = 0; i < selected.size(); ++i) model_->setSelected(int(i), selected[i] != 0);
    const bool ro = model_->readOnly();
    // The buttons follow the new flags right here, since copying the selection does not go through
    // refresh; a read-only book keeps both disabled.
    delete_->setEnabled(!ro && model_->deleteButtonEnabled());
    edit_->setEnabled(!ro && model_->editButtonEnabled());
}

void CPagePhoneBook::refreshCombos() {
    const auto& m = *model_;
    std::vector<std::pair<std::u16string, bool>> books;
    // The pair holds what an entry shows, its name and the flag that picks the icon, so a change
    // in either rebuilds the list.
    for (int i = 0; i < int(m.books().size()); ++i) books.emplace_back(m.books()[i].name, m.isPersonalBook(i));
    if (books != shownBooks_) {
        const QIcon personal = resourceIcon(module_, bxbook::ids::kPersonalBookIcon);
        const QIcon other = resourceIcon(module_, bxbook::ids::kOtherBookIcon);
        books_->clear();
        for (const auto& [name, isPersonal] : books) books_->addItem(isPersonal ? personal : other, q(name));
        shownBooks_ = std::move(books);
    }
    // Set even when the entries are unchanged, because the current book can change on its own.
    // Setting it from code does not send activated.
    books_->setCurrentIndex(m.currentBook());
    if (m.groups() != shownGroups_) {
        groups_->clear();
        for (const auto& g : m.groups()) groups_->addItem(q(g));
        shownGroups_ = m.groups();
    }
    groups_->setCurrentIndex(m.currentGroup());
    searchColumn_->setCurrentIndex(m.searchColumn());
}

// The rows as the page lists them; the view is told only what changed.
void CPagePhoneBook::refreshRows() {
    // An equal revision means there is nothing to compare; the count is checked too, so that a
    // view that is out of step still gets its sync.
    if (shownRevision_ == model_->rowsRevision() && rows_->rowCount() == int(model_->rows().size())) return;
    shownRevision_ = model_->rowsRevision();
    rows_->sync();
}

// The model's selection as one QItemSelection of row ranges, applied at
// once: one selection change however many rows it holds. Qt's own
// replacement of one selection by another compares every old range with
// every new one, which grows with the square of the ranges when thousands
// of scattered rows are selected; the change is worked out here from the
// rows instead, the selection replaced without signals, and the one change
// then announced to the view.
void CPagePhoneBook::refreshSelection() {
    // Needs the rows synced beforehand, as refresh does, because the page's row numbers are used
    // as those of the view.
    const auto& rows = model_->rows();
    const int count = int(rows.size());
    QItemSelectionModel* sm = list_->selectionModel();
    const std::vector<char> before = selectedRows(sm->selection(), count);
    std::vector<char> after(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) after[i] = rows[i].selected ? 1 : 0;
    // Without a difference no signal is sent and nothing is repainted.
    if (after == before) return;
    const QAbstractItemModel* model = rows_;
    const int lastColumn = rows_->columnCount() - 1;
    // With before 1, 1, 0 and after 0, 1, 1 the selection is rows 1 to 2, added is row 2 and
    // removed is row 0.
    const QItemSelection selection = rowRanges(model, after, nullptr, lastColumn);
    const QItemSelection added = rowRanges(model, after, &before, lastColumn);
    const QItemSelection removed = rowRanges(model, before, &after, lastColumn);
    {
        // The blocker has to end with this block, or the announcement after it would be swallowed
        // too.
        const QSignalBlocker quiet(sm);
        // Clears the selected rows but leaves the current index, so the keyboard position is kept.
        sm->clearSelection();
        sm->select(selection, QItemSelectionModel::Select);
    }
    // The view repaints the rows named here. The page's own handler hears it as well and is held
    // off by refreshing_.
    emit sm->selectionChanged(added, removed);
}

// Copies the page's state into the widgets, rows before selection, because the selection is
// expressed in the rows the view knows.
void CPagePhoneBook::refresh() {
    refreshing_ = true;
    const auto& m = *model_;
    refreshCombos();
    // Holds back painting while rows come and go, so the list is drawn in its final state.
    list_->setUpdatesEnabled(false);
    refreshRows();
    list_->setUpdatesEnabled(true);
    // The model set this selection: its signal must not copy it back.
    refreshSelection();
    // Only shows the arrow for the order the page already has; setting it does not send
    // sectionClicked, so no new sort starts.
    list_->header()->setSortIndicatorShown(true);
    list_->header()->setSortIndicator(m.sortColumn(), m.sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    newContact_->setEnabled(m.newContactEnabled());
    delete_->setEnabled(m.deleteButtonEnabled());
    edit_->setEnabled(m.editButtonEnabled());
    refreshing_ = false;
}

}  // namespace bxbookui
