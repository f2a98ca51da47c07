// CMyFileDialog: the save (or open) file dialog with one extra check box,
// the caller template's control 2024, whose state is the flag.
#pragma once

#include <QCheckBox>
#include <QFileDialog>

#include "ulvhlps/resource.h"

namespace viewerui {

class CMyFileDialog : public QFileDialog {
    Q_OBJECT
public:
    // filter: Windows form "Name|*.a;*.b|...||".
    CMyFileDialog(bool open, const QString& defaultExtension, const QString& fileName, const QString& filter,
                  QWidget* parent);
    // The check box takes its text from control 2024 of the template.
    void setTemplate(const ulvhlps::res::dialog* tpl);
    // 1-based, as the framework counts.
    void setFilterIndex(int index);
    int filterIndex() const;

    // Shown in the check box when the dialog opens; takes its state when
    // the user confirms a file name. Initially set.
    bool flag = true;

    int exec() override;
    void accept() override;
    QCheckBox* checkBox() const { return check_; }

private:
    QCheckBox* check_;
    QStringList filters_;
};

// "Name|*.a;*.b|Other|*.*||" as Qt name filters ("Name (*.a *.b)").
QStringList qtFilters(const QString& windowsFilter);

}  // namespace viewerui
