// A dialog laid out from a dialog template of the resource module: each
// control at its place (dialog units of the template's font), its kind,
// text and flags, in the template's order (which is the tab order). The
// programs' dialogs derive from it and find their controls by id.
#pragma once

#include <QDialog>
#include <map>
#include <memory>

#include "ulvhlps/resource.h"

namespace uikit {

class CResourceDialog : public QDialog {
    Q_OBJECT
public:
    // An empty template gives an empty dialog.
    CResourceDialog(const ulvhlps::res::dialog* tpl, QWidget* parent);
    // The control with the id, or null.
    QWidget* control(int id) const;
    template <class T>
    T* get(int id) const {
        return qobject_cast<T*>(control(id));
    }

private:
    std::map<int, QWidget*> controls_;
};

// The dialog template `id` of the module behind the handle, or null.
// It shares the module's lifetime.
std::shared_ptr<const ulvhlps::res::dialog> findDialogTemplate(w32::HMODULE module, int id);

}  // namespace uikit
