// CSaveFaxDialog (template 139): the choice among three ways of saving.
#pragma once

#include "uikit/resdialog.h"
#include "w32/types.h"

namespace viewerui {

class CSaveFaxDialog : public uikit::CResourceDialog {
    Q_OBJECT
public:
    // The modal result: 1 for button 2011 (and Enter), 2 for 2012, 3 for
    // 2013, 0 for Cancel or closing.
    CSaveFaxDialog(w32::HMODULE module, QWidget* parent);
};

}  // namespace viewerui
