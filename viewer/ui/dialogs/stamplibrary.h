// CStampDlg (template 1537): the stamp library browser with the kit preview.
// It adds, changes and deletes stamps and returns the one the user picks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "dialogsupport.h"
#include "qqlibs/records.h"
#include "uikit/resdialog.h"

class QListWidget;

namespace viewerui {

class CStampAddDlg;

class CStampDlg : public uikit::CResourceDialog {
    Q_OBJECT
public:
    // The page size (hundredths of an inch) limits a new stamp's size. The
    // modal result is the chosen stamp's index, 0 when cancelled.
    CStampDlg(const LibraryContext& context, int pageWidth, int pageHeight, QWidget* parent);
    // The chosen stamp's index; none when cancelled.
    std::optional<std::int16_t> choice() const { return choice_; }
    const _stamp_record_struct* record(std::int16_t index) const;
    const KitPreview& preview() const { return preview_; }

    // Runs the properties dialog (tests set its file chooser here).
    std::function<void(CStampAddDlg&)> prepareProperties;

    void add();
    void change();
    void remove();
    void accept() override;
    void reject() override;

private:
    void list();
    void showSelection();
    void setChoosable(bool on);
    void insert(const _stamp_record_struct& r);
    std::optional<std::int16_t> selected() const;
    bool readStamp(std::int16_t index, _stamp_record_struct& r) const;

    LibraryContext context_;
    int pageWidth_, pageHeight_;
    QListWidget* list_ = nullptr;
    std::map<std::int16_t, _stamp_record_struct> records_;
    std::optional<std::int16_t> choice_;
    KitPreview preview_;
};

}  // namespace viewerui
