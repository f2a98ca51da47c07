// The two number entries: CGotoPage (template 130), a page of the document,
// and CInitSnapValDlg (template 156), the snap-to-grid step. Each opens with
// its value selected in the focused entry, so that what the user types
// replaces it. A number out of range is refused with a box and the dialog
// stays open on the entry.
#pragma once

#include <functional>

#include "uikit/resdialog.h"
#include "w32/types.h"

namespace viewerui {

class CGotoPage : public uikit::CResourceDialog {
    Q_OBJECT
public:
    CGotoPage(w32::HMODULE module, unsigned current, unsigned count, QWidget* parent);
    // After OK: the chosen page.
    unsigned page() const { return page_; }
    // Shows a refusal (a warning box; tests record it).
    std::function<void(const QString&)> tell;

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    w32::HMODULE module_;
    unsigned page_, count_;
};

class CInitSnapValDlg : public uikit::CResourceDialog {
    Q_OBJECT
public:
    CInitSnapValDlg(w32::HMODULE module, QWidget* parent);
    // Set before the dialog opens, read after OK.
    int step = 20;
    std::function<void(const QString&)> tell;

    int exec() override;
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;
};

// The go-to-page dialog: the chosen page, 0 when cancelled.
int askGotoPage(QWidget* parent, w32::HMODULE module, int count, int current);

}  // namespace viewerui
