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
#include <QTreeWidget>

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

QIcon resourceIcon(w32::HMODULE module, int id) {
    auto m = ulvhlps::res::find(module);
    if (!m) return {};
    auto icon = m->icons.find(static_cast<std::uint16_t>(id));
    return icon == m->icons.end() ? QIcon() : QIcon(QString::fromStdString(icon->second.path));
}

// "Text files (*.txt)|*.TXT|All files (*.*)|*.*" as a Qt filter.
QString qtFilter(const QString& pairs) {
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

bool QtPageUi::editContact(bxbook::EditContactForm& form) {
    CEditDlg dialog(module_, form, owner_);
    return dialog.exec() == QDialog::Accepted;
}

bool QtPageUi::chooseGroup(const bxbook::GroupChooser& chooser, std::u16string& group) {
    CGroups dialog(module_, chooser, owner_);
    if (dialog.exec() != QDialog::Accepted) return false;
    group = dialog.group();
    return true;
}

bool QtPageUi::newPhoneBook(bxbook::NewPhoneBookForm& form, bxbook::PhoneBookFile& store) {
    CNewPhonebook dialog(module_, form, store, owner_);
    dialog.showError = [this](const std::u16string& text) { showError(text); };
    return dialog.exec() == QDialog::Accepted;
}

bool QtPageUi::askYesNo(w32::UINT id) {
    return QMessageBox::warning(owner_, resourceString(module_, bxbook::ids::kAppTitle), resourceString(module_, id),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::u16string> QtPageUi::exportFileName() {
    QFileDialog dialog(owner_, resourceString(module_, bxbook::ids::kExportTitle), QString(),
                       qtFilter(resourceString(module_, bxbook::ids::kExportFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdU16String();
}

std::optional<std::u16string> QtPageUi::importFileName() {
    QFileDialog dialog(owner_, resourceString(module_, bxbook::ids::kImportTitle), QString(),
                       qtFilter(resourceString(module_, bxbook::ids::kImportFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdU16String();
}

void QtPageUi::showError(const std::u16string& text) {
    QMessageBox::warning(owner_, resourceString(module_, bxbook::ids::kAppTitle), q(text));
}

// The model keeps one IPageUi; this one forwards to the page's current one.
struct CPagePhoneBook::ForwardUi : bxbook::IPageUi {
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
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("c1052"));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setAllColumnsShowFocus(true);
    list_->setUniformRowHeights(true);
    QStringList titles;
    for (w32::UINT id : {ids::kColumnFirstName, ids::kColumnLastName, ids::kColumnCompany, ids::kColumnFax})
        titles << resourceString(module, id);
    list_->setHeaderLabels(titles);
    searchColumn_->addItems(titles);
    const int widths[] = {100, 100, 120, 100};
    for (int i = 0; i < 4; ++i) list_->setColumnWidth(i, widths[i]);
    list_->header()->setSectionsClickable(true);
    list_->header()->setSectionsMovable(true);
    list_->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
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
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (refreshing_) return;
        int first = model_->OnSearchChanged(t.toStdU16String(), searchColumn_->currentIndex());
        if (first >= 0) list_->scrollToItem(list_->topLevelItem(first));
    });
    connect(searchColumn_, qOverload<int>(&QComboBox::activated), this, [this](int c) {
        if (!refreshing_) model_->OnSearchChanged(search_->text().toStdU16String(), c);
    });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { model_->OnColumnClick(c); });
    connect(list_->header(), &QHeaderView::sectionResized, this,
            [this](int c, int, int width) { model_->setColumnWidth(c, width); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!refreshing_) syncSelectionToModel();
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { command(cmd::kEditContact); });
    model_->changed = [this] { refresh(); };
    model_->OnInitDialog();
    refresh();
}

CPagePhoneBook::~CPagePhoneBook() { model_->changed = nullptr; }

void CPagePhoneBook::setUi(bxbook::IPageUi* ui) { forward_->target = ui ? ui : &qtUi_; }

void CPagePhoneBook::command(int id) {
    if (id == bxbook::cmd::kEditContact || id == bxbook::cmd::kEditButton || id == bxbook::cmd::kDeleteEntries ||
        id == bxbook::cmd::kDeleteButton || id == bxbook::cmd::kSetGroup)
        syncSelectionToModel();
    if (id == bxbook::cmd::kGatewayAddressBook) {
        model_->OnGatewayAddressBook(nullptr);
        return;
    }
    model_->OnCommand(id);
    if (id == bxbook::cmd::kNewContact || id == bxbook::cmd::kNewContactButton) list_->setFocus();
}

void CPagePhoneBook::OnMenuButton(std::optional<QPoint> at) { menu_->ShowMenu(at); }

void CPagePhoneBook::contextMenuEvent(QContextMenuEvent* event) {
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        QTreeWidgetItem* focused = list_->currentItem();
        if (focused) {
            list_->scrollToItem(focused);
            QRect r = list_->visualItemRect(focused);
            at = list_->viewport()->mapToGlobal(QPoint(r.left() + 16, r.top() + r.height() / 2));
        } else {
            at = mapToGlobal(QPoint(0, 0));
        }
    }
    menu_->SetDefaultItem(bxbook::cmd::kEditContact);
    menu_->ShowMenu(at);
    menu_->SetDefaultItem(-1);
}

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
    std::vector<char> out(static_cast<std::size_t>(rows), 0);
    for (const QItemSelectionRange& r : selection)
        for (int i = std::max(r.top(), 0); i <= r.bottom() && i < rows; ++i) out[std::size_t(i)] = 1;
    return out;
}

// Whole-row ranges of the rows whose flag in a is set and in b is not.
QItemSelection rowRanges(const QAbstractItemModel* model, const std::vector<char>& a, const std::vector<char>* b,
                         int lastColumn) {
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
    const std::vector<char> selected = selectedRows(list_->selectionModel()->selection(), list_->topLevelItemCount());
    for (std::size_t i = 0; i < selected.size(); ++i) model_->setSelected(int(i), selected[i] != 0);
    const bool ro = model_->readOnly();
    delete_->setEnabled(!ro && model_->deleteButtonEnabled());
    edit_->setEnabled(!ro && model_->editButtonEnabled());
}

void CPagePhoneBook::refreshCombos() {
    const auto& m = *model_;
    std::vector<std::pair<std::u16string, bool>> books;
    for (int i = 0; i < int(m.books().size()); ++i) books.emplace_back(m.books()[i].name, m.isPersonalBook(i));
    if (books != shownBooks_) {
        const QIcon personal = resourceIcon(module_, bxbook::ids::kPersonalBookIcon);
        const QIcon other = resourceIcon(module_, bxbook::ids::kOtherBookIcon);
        books_->clear();
        for (const auto& [name, isPersonal] : books) books_->addItem(isPersonal ? personal : other, q(name));
        shownBooks_ = std::move(books);
    }
    books_->setCurrentIndex(m.currentBook());
    if (m.groups() != shownGroups_) {
        groups_->clear();
        for (const auto& g : m.groups()) groups_->addItem(q(g));
        shownGroups_ = m.groups();
    }
    groups_->setCurrentIndex(m.currentGroup());
    searchColumn_->setCurrentIndex(m.searchColumn());
}

namespace {

// A digest of the four texts a row shows (FNV-1a over the fields' bytes).
std::uint64_t cellsKey(const bxbook::PhoneBookEntry& e) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
        h = (h ^ 0xFF) * 1099511628211ull;  // a field's end
    };
    auto wide = [&](const std::u16string_view t) { mix(t.data(), t.size() * sizeof(char16_t)); };
    wide(bxbook::fieldText(e.firstName));
    wide(bxbook::fieldText(e.lastName));
    wide(bxbook::fieldText(e.company));
    const std::string fax = bxbook::fieldText(e.faxNumber);
    mix(fax.data(), fax.size());
    return h;
}

}  // namespace

// The rows as the model lists them. Items are kept, by slot, while their
// slot is still listed: a search or a selection leaves the list's items as
// they are, a sort only puts them in the new order, and a cell is rewritten
// only when its text changed.
void CPagePhoneBook::refreshRows() {
    const auto& rows = model_->rows();
    const int count = int(rows.size());
    if (shownRevision_ == model_->rowsRevision() && list_->topLevelItemCount() == count) return;
    shownRevision_ = model_->rowsRevision();
    bool sameOrder = list_->topLevelItemCount() == count;
    for (int i = 0; sameOrder && i < count; ++i)
        sameOrder = list_->topLevelItem(i)->data(0, Qt::UserRole).toUInt() == rows[std::size_t(i)].index;
    // A cell is rewritten only when the texts it shows changed.
    auto setCells = [&](QTreeWidgetItem* item, const bxbook::ContactRow& r) {
        const std::uint64_t key = cellsKey(r.entry);
        auto [it, fresh] = shownCells_.try_emplace(r.index, key);
        if (!fresh && it->second == key) return;
        it->second = key;
        for (int c = 0; c < 4; ++c) {
            QString text = q(r.cell(c));
            if (item->text(c) != text) item->setText(c, text);
        }
    };
    if (sameOrder) {
        for (int i = 0; i < count; ++i) setCells(list_->topLevelItem(i), rows[std::size_t(i)]);
        return;
    }
    QList<QTreeWidgetItem*> old = list_->invisibleRootItem()->takeChildren();
    std::unordered_map<std::uint32_t, QTreeWidgetItem*> bySlot;
    bySlot.reserve(std::size_t(old.size()));
    for (QTreeWidgetItem* item : old) {
        auto [it, fresh] = bySlot.emplace(item->data(0, Qt::UserRole).toUInt(), item);
        if (!fresh) delete item;
    }
    if (old.isEmpty()) shownCells_.clear();
    const QIcon contact = resourceIcon(module_, bxbook::ids::kContactIcon);
    QList<QTreeWidgetItem*> items;
    items.reserve(count);
    for (const auto& r : rows) {
        QTreeWidgetItem* item = nullptr;
        if (auto it = bySlot.find(r.index); it != bySlot.end()) {
            item = it->second;
            bySlot.erase(it);
            setCells(item, r);
        } else {
            item = new QTreeWidgetItem({q(r.cell(0)), q(r.cell(1)), q(r.cell(2)), q(r.cell(3))});
            item->setIcon(0, contact);
            item->setData(0, Qt::UserRole, r.index);
            shownCells_[r.index] = cellsKey(r.entry);
        }
        items << item;
    }
    for (auto& [slot, item] : bySlot) {
        shownCells_.erase(slot);
        delete item;
    }
    list_->addTopLevelItems(items);
}

// The model's selection as one QItemSelection of row ranges, applied at
// once: one selection change however many rows it holds. Qt's own
// replacement of one selection by another compares every old range with
// every new one, which grows with the square of the ranges when thousands
// of scattered rows are selected; the change is worked out here from the
// rows instead, the selection replaced without signals, and the one change
// then announced to the view.
void CPagePhoneBook::refreshSelection() {
    const auto& rows = model_->rows();
    const int count = int(rows.size());
    QItemSelectionModel* sm = list_->selectionModel();
    const std::vector<char> before = selectedRows(sm->selection(), count);
    std::vector<char> after(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) after[i] = rows[i].selected ? 1 : 0;
    if (after == before) return;
    const QAbstractItemModel* model = list_->model();
    const int lastColumn = list_->columnCount() - 1;
    const QItemSelection selection = rowRanges(model, after, nullptr, lastColumn);
    const QItemSelection added = rowRanges(model, after, &before, lastColumn);
    const QItemSelection removed = rowRanges(model, before, &after, lastColumn);
    {
        const QSignalBlocker quiet(sm);
        sm->clearSelection();
        sm->select(selection, QItemSelectionModel::Select);
    }
    emit sm->selectionChanged(added, removed);
}

void CPagePhoneBook::refresh() {
    refreshing_ = true;
    const auto& m = *model_;
    refreshCombos();
    list_->setUpdatesEnabled(false);
    refreshRows();
    list_->setUpdatesEnabled(true);
    // The model set this selection: its signal must not copy it back.
    refreshSelection();
    list_->header()->setSortIndicatorShown(true);
    list_->header()->setSortIndicator(m.sortColumn(), m.sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    newContact_->setEnabled(m.newContactEnabled());
    delete_->setEnabled(m.deleteButtonEnabled());
    edit_->setEnabled(m.editButtonEnabled());
    refreshing_ = false;
}

}  // namespace bxbookui
