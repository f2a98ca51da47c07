// The widgets of the selection menu and of the dialog that names a new
// template field, over the display-free rules of viewtools.h.
#pragma once

#include <vector>

#include "viewtools.h"

class QWidget;
class QPoint;

namespace vad32qq::tools {

// Shows the selection menu's commands at a point of the owner widget (client
// coordinates): the chosen command, 0 when the menu was closed, or when a
// text is missing (no item may be left out).
int showselectionmenu(QWidget* owner, const std::vector<int>& commands, const QPoint& at);

// The template field dialog as a Qt dialog owned by a widget: moved to
// (150, 150), "Text" checked, the texts of the resource module.
class templatedialog : public fielddialog {
public:
    explicit templatedialog(QWidget* owner) : owner_(owner) {}
    int run(const toolview& v, pickentry& e) override;
    void full(const toolview& v) override;

private:
    QWidget* owner_;
};

}  // namespace vad32qq::tools
