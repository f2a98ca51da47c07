// CFaxOptPropSheet: the modal options sheet (caption 104, OK and Cancel, no
// Apply) with the pages of the current mode. On OK every page that was
// added runs its apply step in order; one that refuses keeps the sheet open
// on that page. The decisions are the core's (bxform/optionpages.h,
// bxform/connectionpages.h); the pages present them.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "bxform/formcore.h"
#include "bxform/optionpages.h"

class QTabWidget;

namespace bxformui {

// A page of the sheet: its apply step returns false to keep the sheet open.
class COptionPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual bool OnApply() = 0;
    // Controls are found by their number: objectName "c<id>".
    template <class T>
    T* control(int id) const { return findChild<T*>(QStringLiteral("c%1").arg(id)); }
};

// Widgets of the pages carry their control number as objectName "c<id>".
template <class T>
T* named(T* widget, int id) {
    widget->setObjectName(QStringLiteral("c%1").arg(id));
    return widget;
}
inline QString qtext(const std::u16string& s) { return QString::fromStdU16String(s); }

class CFaxOptPropSheet1;
class CFaxOptPropSheet2;
class CFaxOptOnlineConnection;
class CFaxOptBXWSAPIPropSheet;

// Edits a signature text in place; true when it changed. The default asks
// with a multi-line text box.
using SignatureEditor = std::function<bool(QWidget* parent, std::u16string& signature)>;

class CFaxOptPropSheet : public QDialog {
    Q_OBJECT
public:
    explicit CFaxOptPropSheet(bxform::CFormCore& core, QWidget* parent = nullptr);
    ~CFaxOptPropSheet() override;

    // The pages of the options commands (completing false) or of the
    // binding's completing form.
    void SetupPages(bool completing);
    // The online connection page alone (the binding's missing online account).
    void SetupOnlinePages();

    const std::vector<bxform::OptionPage>& pageKinds() const { return kinds_; }
    COptionPage* page(bxform::OptionPage kind) const;
    QTabWidget* tabs() const { return tabs_; }

    SignatureEditor editSignature;

    // Runs the apply steps of the pages that were shown; closes with OK when all agree.
    void accept() override;

private:
    void addPages(const std::vector<bxform::OptionPage>& kinds);

    bxform::CFormCore& core_;
    QTabWidget* tabs_ = nullptr;
    std::vector<bxform::OptionPage> kinds_;
    std::vector<COptionPage*> pages_;
    std::vector<bool> shown_;
};

}  // namespace bxformui
