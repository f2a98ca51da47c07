// The connection pages of the options sheet: CFaxOptBXWSAPIPropSheet
// (dialog 169: the fax server's web-service API or SMTP, with the connection
// test) and CFaxOptOnlineConnection (dialog 167: the online service's web
// service with the account and its password reset, or SMTP). Password
// fields are masked.
#pragma once

#include <functional>

#include "bxform/connectionpages.h"
#include "optionsheet.h"

class QButtonGroup;
class QFormLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace bxformui {

// The SMTP controls both pages share (1078/1079 server, 1080/1014 port,
// 1060 SSL, 1075 authentication, 1186/1081 account, 1028/1082 password,
// 1076 SPA).
struct SmtpControls {
    void create(QWidget* parent, QFormLayout* form);
    void put(const bxform::SmtpFields& f);
    void setShown(bool shown);
    void enableAuth();
    QList<QWidget*> all() const;

    QLabel* serverLabel;
    QLineEdit* server;
    QLabel* portLabel;
    QLineEdit* port;
    QCheckBox* ssl;
    QCheckBox* auth;
    QLabel* accountLabel;
    QLineEdit* account;
    QLabel* passwordLabel;
    QLineEdit* password;
    QCheckBox* spa;
};

class CFaxOptBXWSAPIPropSheet : public COptionPage {
    Q_OBJECT
public:
    explicit CFaxOptBXWSAPIPropSheet(bxform::CFormCore& core, QWidget* parent = nullptr);
    bool OnApply() override;
    void OnTestConnection();
    int startMode() const { return startMode_; }

private:
    void showMode(int mode);
    // The page's values; false (after the range message) when a port is out of range.
    bool take(bxform::ServerPage& page);
    bxform::ConnectionContext context();

    bxform::CFormCore& core_;
    int startMode_ = 2;
    QRadioButton* wsApi_;
    QRadioButton* smtp_;
    QLineEdit* sender_;
    QLabel* hostLabel_;
    QLineEdit* host_;
    QLabel* portLabel_;
    QLineEdit* port_;
    QCheckBox* https_;
    QPushButton* test_;
    SmtpControls smtpControls_;
};

class CFaxOptOnlineConnection : public COptionPage {
    Q_OBJECT
public:
    explicit CFaxOptOnlineConnection(bxform::CFormCore& core, QWidget* parent = nullptr);
    bool OnApply() override;
    void OnResetPassword();
    int startMode() const { return startMode_; }

    // Called with true when the user chooses the web service, false for SMTP.
    std::function<void(bool)> notify;

private:
    void showMode(int mode);
    bool take(bxform::OnlinePage& page);
    bxform::ConnectionContext context();

    bxform::CFormCore& core_;
    int startMode_ = 1;
    QRadioButton* webService_;
    QRadioButton* smtp_;
    QLineEdit* sender_;
    QGroupBox* group_;
    QLabel* userLabel_;
    QLineEdit* user_;
    QLabel* passwordLabel_;
    QLineEdit* password_;
    QPushButton* reset_;
    QRadioButton* serviceHost_;
    QRadioButton* otherServer_;
    SmtpControls smtpControls_;
};

}  // namespace bxformui
