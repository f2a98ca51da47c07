// The contact picker: a modal dialog with the caller's caption, a search
// line and a list of contacts with several rows selectable at once.
#pragma once

#include <QDialog>
#include <cstddef>
#include <vector>

#include "mapibook/selection.h"
#include "mapibook/waitbox.h"

class QLineEdit;
class QTableView;
class QLabel;
class QKeyEvent;

namespace mapibook {

class PickerModel;

class PickerDialog : public QDialog {
public:
    PickerDialog(const QString& caption, PickerModel* model, QWidget* parent = nullptr);

    // The book indices of the selected rows, in the order shown.
    std::vector<std::size_t> chosen() const;

    QLineEdit* searchLine() const { return search_; }
    QTableView* view() const { return view_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runSearch();
    PickerModel* model_;
    QLineEdit* search_;
    QTableView* view_;
    QLabel* status_;
};

// The picker of BXABSelectRec: the dialog over the running application's
// windows. A process without a Qt application gets one for the call (when
// a display is named: QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY); one
// whose application is not a widget application (QCoreApplication) fails.
class DialogPicker : public Picker {
public:
    Result pick(const std::string& caption, PickerModel& model, std::vector<std::size_t>& chosen) override;
    Waiting* waiting() override { return &wait_; }

private:
    WaitBox wait_;
};

}  // namespace mapibook
