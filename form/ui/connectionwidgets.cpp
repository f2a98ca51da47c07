/*
 * Builds the two connection pages of the options sheet and the block of SMTP fields they share.
 * Each constructor creates the widgets, loads a page struct for the start mode, fills the fields
 * and calls showMode, which the radio buttons call again on a click. On apply, take reads the
 * widgets back into such a struct, and it goes to the apply function together with the start mode.
 * The connection test and the password reset run through CBackgroundCall on copies and shared
 * results, so that a worker left behind by a Cancel touches neither page nor core.
 */
#include "connectionwidgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "backgroundcall.h"
#include "bxform/httpsca.h"
#include "bxform/passwordreset.h"
#include "w32/window.h"

namespace bxformui {
namespace {

std::u16string u(const QLineEdit* e) { return e->text().toStdU16String(); }


QLineEdit* passwordEdit(QWidget* parent, int id) {
    auto* e = named(new QLineEdit(parent), id);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// Owner handle for the port warning, the messages of applyServerPage and the test's result; it is
// made from the id 1, not from one of the page's widgets.
const w32::HWND kSheetOwner = w32::hwndFromId(1);
// The range message of a number field.
constexpr const char16_t* kPortRangeText = u"Please enter an integer between 1 and 65535.";

// A port field's number; the range message and 0 when it is not one.
bool takePort(bxform::CFormCore& core, const QLineEdit* field, int& port) {
    if (auto p = bxform::parsePortField(u(field))) {
        port = *p;
        return true;
    }
    // A caller may go on after the failure, as OnTestConnection does, so the port must hold a
    // defined value.
    port = 0;
    core.shared->MessageBoxText(kPortRangeText, 0, bxform::MB_ICONWARNING, 0, kSheetOwner, nullptr);
    return false;
}

}  // namespace

// Sets the widget pointers that put, all, setShown and enableAuth use without a check, so it has
// to run before them.
void SmtpControls::create(QWidget* parent, QFormLayout* form) {
    serverLabel = named(new QLabel(QStringLiteral("SMTP server:"), parent), 1078);
    server = named(new QLineEdit(parent), 1079);
    portLabel = named(new QLabel(QStringLiteral("Port:"), parent), 1080);
    port = named(new QLineEdit(parent), 1014);
    ssl = named(new QCheckBox(QStringLiteral("Use SSL"), parent), 1060);
    auth = named(new QCheckBox(QStringLiteral("The server needs authentication"), parent), 1075);
    accountLabel = named(new QLabel(QStringLiteral("Account:"), parent), 1186);
    account = named(new QLineEdit(parent), 1081);
    passwordLabel = named(new QLabel(QStringLiteral("Password:"), parent), 1028);
    password = passwordEdit(parent, 1082);
    spa = named(new QCheckBox(QStringLiteral("Use secure password authentication"), parent), 1076);
    form->addRow(serverLabel, server);
    form->addRow(portLabel, port);
    form->addRow(ssl);
    form->addRow(auth);
    form->addRow(accountLabel, account);
    form->addRow(passwordLabel, password);
    form->addRow(spa);
}

// setChecked does not emit clicked, so the pages' handlers do not run from here. The account
// fields therefore follow the auth box only once enableAuth is called, which showMode does.
void SmtpControls::put(const bxform::SmtpFields& f) {
    server->setText(qtext(f.server));
    port->setText(QString::number(f.port));
    account->setText(qtext(f.account));
    password->setText(qtext(f.password));
    ssl->setChecked(f.ssl);
    auth->setChecked(f.auth);
    spa->setChecked(f.spa);
}

QList<QWidget*> SmtpControls::all() const {
    return {serverLabel, server, portLabel, port, ssl, auth, accountLabel, account, passwordLabel, password, spa};
}

void SmtpControls::setShown(bool shown) {
    for (auto* w : all()) w->setVisible(shown);
}

// Disables the fields without emptying them: with authentication off, take still reads the account
// and password that were typed.
void SmtpControls::enableAuth() {
    const bool on = auth->isChecked();
    // The casts give the braced list a single element type; with mixed label, edit and check box
    // pointers it could not be deduced.
    for (QWidget* w : {static_cast<QWidget*>(accountLabel), static_cast<QWidget*>(account),
                       static_cast<QWidget*>(passwordLabel), static_cast<QWidget*>(password),
                       static_cast<QWidget*>(spa)})
        w->setEnabled(on);
}

// --- the fax server connection page ---

CFaxOptBXWSAPIPropSheet::CFaxOptBXWSAPIPropSheet(bxform::CFormCore& core, QWidget* parent)
    : COptionPage(parent), core_(core) {
    setObjectName("page169");
    auto* form = new QFormLayout(this);
    wsApi_ = named(new QRadioButton(QStringLiteral("Use the fax server's web service"), this), 1099);
    smtp_ = named(new QRadioButton(QStringLiteral("Use SMTP"), this), 1068);
    auto* group = new QButtonGroup(this);
    group->addButton(wsApi_);
    group->addButton(smtp_);
    sender_ = named(new QLineEdit(this), 1009);
    hostLabel_ = named(new QLabel(QStringLiteral("Fax server:"), this), 1095);
    host_ = named(new QLineEdit(this), 1093);
    portLabel_ = named(new QLabel(QStringLiteral("Port:"), this), 1096);
    port_ = named(new QLineEdit(this), 1097);
    https_ = named(new QCheckBox(QStringLiteral("Use HTTPS"), this), 1098);
    test_ = named(new QPushButton(QStringLiteral("Test"), this), 1094);
    form->addRow(wsApi_);
    form->addRow(smtp_);
    form->addRow(QStringLiteral("Your e-mail address:"), sender_);
    form->addRow(hostLabel_, host_);
    form->addRow(portLabel_, port_);
    form->addRow(https_);
    form->addRow(test_);
    smtpControls_.create(this, form);

    auto ctx = context();
    // The order matters: the start mode selects what is loaded, and the fields are filled before
    // showMode, because enableAuth reads the auth box that put has set.
    startMode_ = bxform::serverStartMode(core_.data);
    const bxform::ServerPage page = bxform::loadServerPage(startMode_, ctx);
    sender_->setText(qtext(page.sender));
    host_->setText(qtext(page.host));
    port_->setText(QString::number(page.port));
    https_->setChecked(page.https);
    smtpControls_.put(page.smtp);
    showMode(startMode_);

    connect(wsApi_, &QRadioButton::clicked, this, [this] { showMode(1); });
    connect(smtp_, &QRadioButton::clicked, this, [this] { showMode(2); });
    // The auth box is visible only in mode 2, so showing that mode again changes nothing but the
    // enabled state of the account fields.
    connect(smtpControls_.auth, &QCheckBox::clicked, this, [this] { showMode(2); });
    connect(test_, &QPushButton::clicked, this, [this] { OnTestConnection(); });
}

// Dereferences settings, binding and shared without a check, so the core must have all three
// before a page is constructed.
bxform::ConnectionContext CFaxOptBXWSAPIPropSheet::context() {
    return {core_.data, *core_.settings, *core_.binding, *core_.shared, core_.programFolder};
}

void CFaxOptBXWSAPIPropSheet::showMode(int mode) {
    // In an exclusive button group, unchecking the checked button has no effect; the choice moves
    // through the call that passes true. For mode 2 the first line does nothing if wsApi_ is
    // checked, and the second checks smtp_, which clears wsApi_.
    wsApi_->setChecked(mode == 1);
    smtp_->setChecked(mode != 1);
    for (QWidget* w : {static_cast<QWidget*>(hostLabel_), static_cast<QWidget*>(host_),
                       static_cast<QWidget*>(portLabel_), static_cast<QWidget*>(port_),
                       static_cast<QWidget*>(https_), static_cast<QWidget*>(test_)})
        w->setVisible(mode == 1);
    smtpControls_.setShown(mode != 1);
    smtpControls_.enableAuth();
}

bool CFaxOptBXWSAPIPropSheet::take(bxform::ServerPage& page) {
    page.mode = wsApi_->isChecked() ? 1 : 2;
    page.sender = u(sender_);
    page.host = u(host_);
    page.https = https_->isChecked();
    // The 0 holds the place of the SMTP port, which takePort fills in afterwards. If the server's
    // port is already refused, the SMTP port is not looked at and stays 0, so at most one range
    // message appears.
    page.smtp = {u(smtpControls_.server), 0, u(smtpControls_.account), u(smtpControls_.password),
                 smtpControls_.ssl->isChecked(), smtpControls_.auth->isChecked(), smtpControls_.spa->isChecked()};
    // Both number fields are checked, the hidden one too.
    return takePort(core_, port_, page.port) && takePort(core_, smtpControls_.port, page.smtp.port);
}

// A refused port ends this with false before anything is applied. startMode_ is the mode the page
// opened in, page.mode the one chosen now.
bool CFaxOptBXWSAPIPropSheet::OnApply() {
    bxform::ServerPage page;
    if (!take(page)) return false;
    auto ctx = context();
    return bxform::applyServerPage(page, startMode_, ctx, kSheetOwner);
}

void CFaxOptBXWSAPIPropSheet::OnTestConnection() {
    bxform::ServerPage page;
    take(page);  // a range message is shown; the test goes on with what was taken
    // The first argument is the reverse of the check box: with HTTPS ticked it is false.
    const std::u16string url = bxform::BuildServerUrl(!page.https, page.host, page.port);
    // The gateway's test has no way to be stopped: a Cancel only drops its answer.
    auto result = std::make_shared<std::optional<int>>();
    // The worker gets copies of the folder and the URL and shares only the result, which it can
    // still write after a Cancel has ended this method.
    const std::string folder = core_.programFolder;
    if (!CBackgroundCall::run(this, QStringLiteral("Testing the connection to the fax server..."),
                              [result, folder, url] { *result = bxform::testServerConnection(folder, url); }))
        return;
    // run also returns true when the work threw an exception, which it swallows; the result is
    // then still empty and there is no outcome to show.
    if (!*result) return;
    const auto& res = core_.resources;
    const int outcome = **result;
    core_.shared->ui().showMessageBox(kSheetOwner, res.text(bxform::connectionTestTextId(outcome)),
                                      res.text(bxform::ids::kFaxCaption),
                                      bxform::connectionTestWarns(outcome) ? bxform::MB_ICONWARNING : bxform::MB_OK);
}

// --- the online connection page ---

CFaxOptOnlineConnection::CFaxOptOnlineConnection(bxform::CFormCore& core, QWidget* parent)
    : COptionPage(parent), core_(core) {
    setObjectName("page167");
    auto* layout = new QVBoxLayout(this);
    webService_ = named(new QRadioButton(QStringLiteral("Send through the online fax service"), this), 1067);
    smtp_ = named(new QRadioButton(QStringLiteral("Send by e-mail (SMTP)"), this), 1068);
    auto* ways = new QButtonGroup(this);
    ways->addButton(webService_);
    ways->addButton(smtp_);
    layout->addWidget(webService_);
    layout->addWidget(smtp_);
    auto* senderRow = new QFormLayout;
    sender_ = named(new QLineEdit(this), 1009);
    senderRow->addRow(QStringLiteral("Your e-mail address:"), sender_);
    layout->addLayout(senderRow);
    group_ = named(new QGroupBox(this), 1026);
    auto* form = new QFormLayout(group_);
    userLabel_ = named(new QLabel(QStringLiteral("User id:"), group_), 1025);
    user_ = named(new QLineEdit(group_), 1007);
    passwordLabel_ = named(new QLabel(QStringLiteral("Password:"), group_), 1086);
    password_ = passwordEdit(group_, 1011);
    reset_ = named(new QPushButton(QStringLiteral("Forgot password..."), group_), 1069);
    serviceHost_ = named(new QRadioButton(QStringLiteral("Use the service's mail server"), group_), 1074);
    otherServer_ = named(new QRadioButton(QStringLiteral("Use another mail server"), group_), 1077);
    // A group of its own keeps the choice of mail server apart from the choice between web service
    // and SMTP; in one group, checking a server would uncheck the way.
    auto* servers = new QButtonGroup(this);
    servers->addButton(serviceHost_);
    servers->addButton(otherServer_);
    form->addRow(userLabel_, user_);
    form->addRow(passwordLabel_, password_);
    form->addRow(reset_);
    form->addRow(serviceHost_);
    form->addRow(otherServer_);
    smtpControls_.create(group_, form);
    layout->addWidget(group_);
    layout->addStretch();

    auto ctx = context();
    // Mode 1 is the web service, 2 the service's own mail server, 3 another mail server with its
    // SMTP fields.
    startMode_ = bxform::onlineStartMode(core_.onlineFlag, core_.data);
    const bxform::OnlinePage page = bxform::loadOnlinePage(startMode_, ctx);
    sender_->setText(qtext(page.sender));
    user_->setText(qtext(page.userId));
    password_->setText(qtext(page.password));
    smtpControls_.put(page.smtp);
    showMode(startMode_);

    connect(webService_, &QRadioButton::clicked, this, [this] {
        showMode(1);
        // Sent only for a user's click: showMode itself does not notify, so the start mode set in
        // the constructor goes unreported.
        if (notify) notify(true);
    });
    connect(smtp_, &QRadioButton::clicked, this, [this] {
        // Returning to SMTP restores mode 3 only if the page opened in it. A page opened in mode 1
        // and switched to 3 comes back from the web service in mode 2, with the typed SMTP texts
        // kept.
        showMode(startMode_ == 3 ? 3 : 2);
        if (notify) notify(false);
    });
    connect(serviceHost_, &QRadioButton::clicked, this, [this] { showMode(2); });
    connect(otherServer_, &QRadioButton::clicked, this, [this] { showMode(3); });
    connect(smtpControls_.auth, &QCheckBox::clicked, this, [this] { showMode(3); });
    connect(reset_, &QPushButton::clicked, this, [this] { OnResetPassword(); });
}

bxform::ConnectionContext CFaxOptOnlineConnection::context() {
    return {core_.data, *core_.settings, *core_.binding, *core_.shared, core_.programFolder};
}

void CFaxOptOnlineConnection::showMode(int mode) {
    webService_->setChecked(mode == 1);
    smtp_->setChecked(mode != 1);
    for (QWidget* w : {static_cast<QWidget*>(userLabel_), static_cast<QWidget*>(user_),
                       static_cast<QWidget*>(passwordLabel_), static_cast<QWidget*>(password_),
                       static_cast<QWidget*>(reset_)})
        w->setVisible(mode == 1);
    // One group box serves all modes, so its title changes with what it holds: the account in mode
    // 1, the mail server choice otherwise.
    group_->setTitle(qtext(core_.resources.text(mode == 1 ? bxform::ids::kOnlineAccountGroup
                                                      : bxform::ids::kMailServerGroup)));
    serviceHost_->setVisible(mode != 1);
    otherServer_->setVisible(mode != 1);
    serviceHost_->setChecked(mode == 2);
    // Mode 1 checks this button too, though it is hidden; take asks webService_ first, so it does
    // not count there.
    otherServer_->setChecked(mode != 2);
    smtpControls_.setShown(mode == 3);
    smtpControls_.enableAuth();
}

bool CFaxOptOnlineConnection::take(bxform::OnlinePage& page) {
    page.mode = webService_->isChecked() ? 1 : serviceHost_->isChecked() ? 2 : 3;
    page.sender = u(sender_);
    page.userId = u(user_);
    page.password = u(password_);
    page.smtp = {u(smtpControls_.server), 0, u(smtpControls_.account), u(smtpControls_.password),
                 smtpControls_.ssl->isChecked(), smtpControls_.auth->isChecked(), smtpControls_.spa->isChecked()};
    // Checked in every mode, also while the SMTP fields are hidden: a port out of range there
    // stops both OnApply and OnResetPassword.
    return takePort(core_, smtpControls_.port, page.smtp.port);
}

bool CFaxOptOnlineConnection::OnApply() {
    bxform::OnlinePage page;
    if (!take(page)) return false;
    auto ctx = context();
    return bxform::applyOnlinePage(page, startMode_, ctx);
}

void CFaxOptOnlineConnection::OnResetPassword() {
    bxform::OnlinePage page;
    if (!take(page)) return;
    // Shared by the abort function on this thread and the request on the worker, so it must be
    // atomic and outlive this method.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // A copy, so the CA file and the cancel flag set below do not end up in the core's own
    // options.
    bxform::HttpOptions options = core_.resetHttp;
    if (options.caFile.empty()) options.caFile = bxform::httpsCaFile(core_.programFolder);
    options.cancel = cancel;
    // Stays 0 if the request throws, since run still returns true then; passwordResetMessage is
    // given that 0.
    auto result = std::make_shared<int>(0);
    const std::u16string address = page.sender;
    if (!CBackgroundCall::run(
            this, QStringLiteral("Asking the online service for a new password..."),
            [result, address, options] { *result = bxform::RequestPasswordReset(address, options); },
            [cancel] { *cancel = true; }))
        return;
    core_.shared->MessageBoxText(bxform::passwordResetMessage(core_.resources, *result, page.sender), 0, bxform::MB_OK,
                                 0, nullptr, nullptr);
}

}  // namespace bxformui
