// CRezeDlg (template 2038): the template field library browser. The user
// picks one field; the viewer runs without library administration, so the
// add and delete buttons are hidden.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "dialogsupport.h"
#include "qqlibs/records.h"
#include "uikit/resdialog.h"

class QListWidget;

namespace viewerui {

class CRezeDlg : public uikit::CResourceDialog {
    Q_OBJECT
public:
    // The modal result is the chosen record's index, 0 when cancelled.
    CRezeDlg(const LibraryContext& context, QWidget* parent);
    // The chosen record's index; none when the dialog was cancelled (which
    // tells a chosen record from Cancel whatever its index).
    std::optional<std::int16_t> choice() const { return choice_; }
    // The record the list shows at that index (null for none).
    const _reze_record_struct* record(std::int16_t index) const;

    void accept() override;
    void reject() override;

private:
    void list();
    void showDetails();
    void openField();
    std::optional<std::int16_t> selected() const;

    LibraryContext context_;
    QListWidget* list_ = nullptr;
    std::map<std::int16_t, _reze_record_struct> records_;
    std::optional<std::int16_t> choice_;
};

}  // namespace viewerui
