/*
 * Serves a contact book to a Qt table view, narrowed by a search text. Each visible row holds a
 * position in the book, and the rows are worked out again inside a model reset whenever the book
 * or the filter changes. A search either filters the book at hand or, when a requery function is
 * set, replaces the book with the one that function fills.
 */
#include "mapibook/pickermodel.h"

#include "mapibook/record.h"

namespace mapibook {
namespace {

QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString haystackOf(const Contact& c) {
    // The line breaks keep a search from matching across two fields: "Ann" followed by "Abel" is
    // not found by "nab".
    QString h = q(c.displayName) + u'\n' + q(c.givenName) + u'\n' + q(c.surname) + u'\n' + q(c.company) + u'\n' +
                q(c.department);
    for (const Phone& p : c.phones) h += u'\n' + q(p.number);
    for (const Email& e : c.emails) h += u'\n' + q(e.address);
    return h.toCaseFolded();
}

}  // namespace

PickerModel::PickerModel(QObject* parent) : QAbstractTableModel(parent) {}

void PickerModel::setBook(ContactBook book) {
    beginResetModel();
    book_ = std::move(book);
    haystacks_.clear();  // made at the first search: opening shows every row
    rebuild();
    endResetModel();
}

void PickerModel::rebuild() {
    rows_.clear();
    QString needle = filter_.trimmed().toCaseFolded();
    // Only the sizes are compared, so a new book of the same size would pass as already prepared;
    // setBook() must clear the list first.
    if (!needle.isEmpty() && haystacks_.size() != book_.size()) {
        haystacks_.clear();
        haystacks_.reserve(book_.size());
        for (const Contact& c : book_.contacts()) haystacks_.push_back(haystackOf(c));
    }
    rows_.reserve(book_.size());
    // An empty needle is tested first, because the haystacks may not have been made yet and must
    // not be indexed then.
    for (std::size_t i = 0; i < book_.size(); ++i)
        if (needle.isEmpty() || haystacks_[i].contains(needle)) rows_.push_back(i);
}

void PickerModel::setFilter(const QString& text) {
    beginResetModel();
    filter_ = text;
    rebuild();
    endResetModel();
}

bool PickerModel::search(const QString& text) {
    if (requery_) {
        ContactBook fresh;
        // A failed query returns before anything is changed, so the old book, filter and rows stay
        // on show.
        if (!requery_(text.trimmed().toStdString(), fresh)) return false;
        // Set before setBook(), which rebuilds the rows with it. The fresh contacts are therefore
        // filtered here too, and one that holds the text in none of its searched fields is not
        // shown.
        filter_ = text;
        setBook(std::move(fresh));
        return true;
    }
    setFilter(text);
    return true;
}

int PickerModel::rowCount(const QModelIndex& parent) const {
    // Qt asks for the children of a cell with a valid parent; a table has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PickerModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // The view's row is not the book's position once a filter is set: with rows_ {2, 5}, row 1
    // shows contact 5.
    const Contact& c = book_.at(rows_[static_cast<std::size_t>(index.row())]);
    switch (index.column()) {
    case NameColumn:
        if (c.kind == Contact::Group)
            return QStringLiteral("%1 (%2 members)").arg(q(c.displayName)).arg(c.members.size());
        return q(c.displayName);
    case CompanyColumn:
        return c.department.empty() ? q(c.company) : q(c.company) + QStringLiteral(", ") + q(c.department);
    case FaxColumn: {
        // Chosen by the same function that fills the recipient record, with mobile off, so the
        // column shows the fax number such a record would get.
        RecipientFields f = chooseFields(c, false);
        return f.fax ? q(*f.fax) : QString();
    }
    case EmailColumn:
        return c.emails.empty() ? QString() : q(c.emails.front().address);
    default:
        return {};
    }
}

QVariant PickerModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case NameColumn: return QStringLiteral("Name");
    case CompanyColumn: return QStringLiteral("Company");
    case FaxColumn: return QStringLiteral("Fax");
    case EmailColumn: return QStringLiteral("E-mail");
    default: return {};
    }
}

}  // namespace mapibook
