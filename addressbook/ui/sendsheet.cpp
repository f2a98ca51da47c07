/*
 * Builds the modal sheet: the phone book page above a row of OK, Cancel and Help buttons. The
 * row's signals lead to accept, reject and help, and the page's model does the work with contacts.
 * OK passes through the page before the dialog closes; Cancel closes it without calling the page.
 */
#include "sendsheet.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "bookdialogs.h"
#include "bxbook/bookids.h"
#include "bxbook/startup.h"
#include "pagewidget.h"
#include "ulvhlps/resource.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace bxbookui {

CSendSheet::CSendSheet(w32::HMODULE module, GatewayBinder* gateway, bool hasParent, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CSendSheet"));
    setWindowTitle(resourceString(module, bxbook::ids::kSheetCaption));
    // With no such module or icon the sheet keeps the default window icon.
    if (auto m = ulvhlps::res::find(module)) {
        auto icon = m->icons.find(static_cast<std::uint16_t>(bxbook::ids::kAppIcon));
        if (icon != m->icons.end()) setWindowIcon(QIcon(QString::fromStdString(icon->second.path)));
    }
    auto* layout = new QVBoxLayout(this);
    page_ = new CPagePhoneBook(module, gateway, hasParent, this);
    layout->addWidget(page_, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    cancel_ = box->button(QDialogButtonBox::Cancel);
    ok_->setObjectName(QStringLiteral("c1"));
    cancel_->setObjectName(QStringLiteral("c2"));
    ok_->setAutoDefault(false);
    // Without auto-default, Enter on a focused Cancel is no click but goes up to keyPressEvent,
    // which swallows it.
    cancel_->setAutoDefault(false);
    if (!hasParent) ok_->setText(resourceString(module, bxbook::ids::kStandaloneOk));
    connect(box, &QDialogButtonBox::accepted, this, &CSendSheet::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CSendSheet::reject);
    connect(box, &QDialogButtonBox::helpRequested, this, &CSendSheet::help);
    layout->addWidget(box);
    resize(640, 480);
}

void CSendSheet::accept() {
    // Must come first: QDialog::accept ends the modal loop, and the records have to be built by
    // then.
    page_->OnOK();
    QDialog::accept();
}

void CSendSheet::keyPressEvent(QKeyEvent* event) {
    // Escape and Enter that reach the sheet itself do nothing.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // QDialog's handler would reject on Escape and click the default button on Enter.
        return;
    }
    QDialog::keyPressEvent(event);
}

void CSendSheet::help() {
    const std::u16string file = bxbook::helpFile(w32::text::utf8ToUtf16(w32::folders::programFolder()));
    // An empty path makes Help do nothing.
    if (!file.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(file)));
}

}  // namespace bxbookui
