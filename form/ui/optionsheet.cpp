/*
 * Builds a modal tabbed dialog and applies its pages on OK. After construction, SetupPages or
 * SetupOnlinePages asks the core which page kinds are wanted, and addPages creates them. Three
 * vectors (kind, page, shown flag) run parallel in tab order; the tab handler sets the flags and
 * accept reads them.
 */
#include "optionsheet.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "connectionwidgets.h"
#include "messagewidgets.h"
#include "signaturedialog.h"

namespace bxformui {

CFaxOptPropSheet::CFaxOptPropSheet(bxform::CFormCore& core, QWidget* parent) : QDialog(parent), core_(core) {
    setObjectName("optionsSheet");
    setWindowTitle(QString::fromStdU16String(core_.resources.text(bxform::ids::kSheetCaption)));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFaxOptPropSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFaxOptPropSheet::reject);
    // A page that was never shown keeps its values: only shown pages apply.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        if (i >= 0 && std::size_t(i) < shown_.size()) shown_[std::size_t(i)] = true;
    });
    // The answer comes from changed(), not from how the dialog was closed, because the dialog
    // writes into text itself.
    editSignature = [this](QWidget* parent, std::u16string& text) {
        CSignature dialog(text, core_.resources.handle(), parent);
        dialog.exec();
        return dialog.changed();
    };
}

CFaxOptPropSheet::~CFaxOptPropSheet() = default;

void CFaxOptPropSheet::SetupPages(bool completing) {
    addPages(bxform::choosePages(completing, core_.sms(), core_.onlineFlag, core_.data));
}

void CFaxOptPropSheet::SetupOnlinePages() { addPages(bxform::chooseOnlinePages(core_.onlineFlag, core_.data)); }

void CFaxOptPropSheet::addPages(const std::vector<bxform::OptionPage>& kinds) {
    using bxform::OptionPage;
    for (auto kind : kinds) {
        // A kind already in the sheet is skipped, so a second setup call keeps the existing page
        // and what was entered there.
        if (page(kind)) continue;
        COptionPage* p = nullptr;
        QString title;
        switch (kind) {
        case OptionPage::Message:
            p = new CFaxOptPropSheet1(core_, &editSignature, tabs_);
            title = QStringLiteral("Message");
            break;
        case OptionPage::Schedule:
            p = new CFaxOptPropSheet2(core_, tabs_);
            title = QStringLiteral("Sending");
            break;
        case OptionPage::OnlineConnection:
            p = new CFaxOptOnlineConnection(core_, tabs_);
            title = QStringLiteral("Connection");
            break;
        case OptionPage::ServerConnection:
            p = new CFaxOptBXWSAPIPropSheet(core_, tabs_);
            title = QStringLiteral("Connection");
            break;
        }
        // The vectors grow before addTab because the first tab added becomes current and emits
        // currentChanged(0) at once; the handler ignores an index beyond shown_.
        kinds_.push_back(kind);
        pages_.push_back(p);
        shown_.push_back(false);
        tabs_->addTab(p, title);
    }
    // The online page tells the cover page page when the way of sending changes.
    if (auto* online = static_cast<CFaxOptOnlineConnection*>(page(OptionPage::OnlineConnection)))
        if (auto* cover = static_cast<CFaxOptPropSheet1*>(page(OptionPage::Message)))
            online->notify = [cover](bool webService) { cover->ShowCoverControls(webService); };
    tabs_->setCurrentIndex(0);
    if (!shown_.empty()) shown_[0] = true;  // the sheet opens on its first page
}

// Returns null for a kind the sheet lacks; addPages relies on that to detect duplicates and to
// link two pages only when both exist.
COptionPage* CFaxOptPropSheet::page(bxform::OptionPage kind) const {
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i] == kind) return pages_[i];
    return nullptr;
}

// Pages apply in tab order, and the first refusal stops the loop. With pages 0 and 2 shown, page 1
// is skipped; if page 2 refuses, page 0 has already been applied and is applied again on the next
// OK, so OnApply must bear repeated calls.
void CFaxOptPropSheet::accept() {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        auto* p = pages_[i];
        if (!shown_[i]) continue;
        if (!p->OnApply()) {
            tabs_->setCurrentWidget(p);
            return;
        }
    }
    QDialog::accept();
}

}  // namespace bxformui
