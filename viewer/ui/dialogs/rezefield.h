// The template field dialogs: CRezeAddStampDlg (template 2045), a bitmap
// field, and CRezeAddTextDlg (template 2046), a text field. Read-only they
// show one library field (result 0); in edit mode they change a field placed
// on a page: OK overwrites the caller's record and ends with 1.
#pragma once

#include <QButtonGroup>

#include <cstdint>
#include <utility>
#include <vector>

#include "dialogsupport.h"
#include "qqlibs/records.h"
#include "uikit/resdialog.h"

namespace viewerui {

class CRezeFieldDlg : public uikit::CResourceDialog {
    Q_OBJECT
public:
    // Whether OK may be pressed (name, number, width, height and, for a text
    // field, font size all given; a number of 0 counts as none).
    bool canConfirm() const;
    void accept() override;

    ImageChooser chooseFile = chooseStampImage;

protected:
    // Read-only, the library's record `index`.
    CRezeFieldDlg(int templateId, bool bitmap, const LibraryContext& context, std::int16_t index, QWidget* parent);
    // Edit mode on the caller's record.
    CRezeFieldDlg(int templateId, bool bitmap, const LibraryContext& context, _reze_record_struct* record,
                  QWidget* parent);

private:
    void start();
    void fill();
    void updateOk();
    void browse();
    std::uint16_t checkedLetter() const;

    bool bitmap_;
    LibraryContext context_;
    std::int16_t index_ = 0;
    _reze_record_struct* target_ = nullptr;
    _reze_record_struct record_{};
    QButtonGroup letters_;
    std::vector<std::pair<int, char>> letterButtons_;
};

class CRezeAddStampDlg : public CRezeFieldDlg {
    Q_OBJECT
public:
    CRezeAddStampDlg(const LibraryContext& context, std::int16_t index, QWidget* parent)
        : CRezeFieldDlg(2045, true, context, index, parent) {}
    CRezeAddStampDlg(const LibraryContext& context, _reze_record_struct* record, QWidget* parent)
        : CRezeFieldDlg(2045, true, context, record, parent) {}
};

class CRezeAddTextDlg : public CRezeFieldDlg {
    Q_OBJECT
public:
    CRezeAddTextDlg(const LibraryContext& context, std::int16_t index, QWidget* parent)
        : CRezeFieldDlg(2046, false, context, index, parent) {}
    CRezeAddTextDlg(const LibraryContext& context, _reze_record_struct* record, QWidget* parent)
        : CRezeFieldDlg(2046, false, context, record, parent) {}
};

}  // namespace viewerui
