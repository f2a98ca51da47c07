/*
 * Each of the four buttons ends the dialog with the result viewer::saveChoiceResult gives for its
 * control id; a button absent from the template is skipped.
 */
#include "savefaxdialog.h"

#include <QPushButton>

#include "viewer/dialogrules.h"

namespace viewerui {

CSaveFaxDialog::CSaveFaxDialog(w32::HMODULE module, QWidget* parent)
    : CResourceDialog(uikit::findDialogTemplate(module, 139).get(), parent) {
    for (int id : {2011, 2012, 2013, 2})
        if (auto* button = get<QPushButton>(id))
            connect(button, &QPushButton::clicked, this, [this, id] { done(viewer::saveChoiceResult(id)); });
}

}  // namespace viewerui
