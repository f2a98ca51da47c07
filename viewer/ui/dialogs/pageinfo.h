// CPageInfo: read-only facts about the current page and its file (template 132).
#pragma once

#include "uikit/resdialog.h"
#include "viewer/dialogrules.h"
#include "w32/types.h"

namespace viewerui {

class CPageInfo : public uikit::CResourceDialog {
    Q_OBJECT
public:
    CPageInfo(w32::HMODULE module, const viewer::PageFacts& facts, QWidget* parent);
};

// Shows the page information of `facts`, centred on the parent.
void showPageInfo(QWidget* parent, w32::HMODULE module, const viewer::PageFacts& facts);

}  // namespace viewerui
