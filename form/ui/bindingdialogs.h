// QtBindingDialogs: the binding's window decisions on Qt: the options sheet
// (the completing form or the online connection page alone) and the sender
// e-mail dialog, both modal. Give it to CFormCore, then attach the core.
#pragma once

#include <QWidget>

#include "bxform/binding.h"

namespace bxform {
class CFormCore;
}

namespace bxformui {

class QtBindingDialogs : public bxform::IBindingDialogs {
public:
    void attach(bxform::CFormCore* core, QWidget* parent = nullptr) {
        core_ = core;
        parent_ = parent;
    }
    void showOptionsSheet(Sheet sheet) override;
    bool showSenderEmailDialog() override;

private:
    bxform::CFormCore* core_ = nullptr;
    QWidget* parent_ = nullptr;
};

}  // namespace bxformui
