// The picker's model: the contacts of the book as rows (name, company, fax
// number, e-mail), narrowed by a search text. It needs no display (Qt Core
// only) and is what the picker dialog shows.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "mapibook/contact.h"

namespace mapibook {

class PickerModel : public QAbstractTableModel {
public:
    enum Column { NameColumn, CompanyColumn, FaxColumn, EmailColumn, ColumnCount };
    // Reads the sources again for a search text (sources that search
    // themselves); false when they cannot be read.
    using Requery = std::function<bool(const std::string& search, ContactBook& book)>;

    explicit PickerModel(QObject* parent = nullptr);

    void setBook(ContactBook book);
    const ContactBook& book() const { return book_; }
    void setRequery(Requery requery) { requery_ = std::move(requery); }
    bool searchesRemotely() const { return static_cast<bool>(requery_); }

    // Shows the rows whose name, company, department, numbers or e-mail
    // addresses contain the text, without regard to case.
    void setFilter(const QString& text);
    // Asks the sources again with the text when they search themselves, then
    // filters; false when the sources could not be read (the rows stay).
    bool search(const QString& text);

    // The book index of a shown row.
    std::size_t contactAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rebuild();
    ContactBook book_;
    std::vector<QString> haystacks_;  // case-folded search text per contact, from the first search on
    std::vector<std::size_t> rows_;
    QString filter_;
    Requery requery_;
};

}  // namespace mapibook
