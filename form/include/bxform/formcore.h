// CFormCore: the form's core in one object, for the main window and for
// hosts without windows. It owns the texts, the logger and boxes, the
// message data with its settings, the two gateways and the send path.
//
// A host without windows:
//
//   bxform::ConsoleMessageBoxUi ui;           // or its own IMessageBoxUi
//   bxform::CFormCore core(ui);
//   core.loadResources();                     // bxformres beside the program
//   if (core.bind() != 1) ...                 // the configured gateway, logged on
//   bxform::ComposedMessage m;
//   m.recipients.SaveRecipient({u"Ann", u"Lee", u"", u"", u"", u"0123", u""});
//   m.subject = u"Hello";
//   m.body = u"Text";
//   core.data.addAttachment(u"/path/page.tif", 0);
//   int sent = core.send(m);                  // 1: the gateway took it
//
// The gateway is the one the settings name (HKCU "SOFTWARE\Ulv FAX &
// VOICE\Brevonix client" value "clientgateway", else bxclient.ini [Options]
// ClientGateway); bind() needs the machine value "InstallMode".
#pragma once

#include <memory>

#include "bxform/addressbooks.h"
#include "bxform/binding.h"
#include "bxform/faxdata.h"
#include "bxform/formresources.h"
#include "bxform/passwordreset.h"
#include "bxform/recipients.h"
#include "bxform/sending.h"
#include "bxform/settings.h"
#include "bxform/sharedfuncs.h"

namespace bxform {

class CFormCore {
public:
    // dialogs null: NoBindingDialogs (no sheet; the sender dialog confirms a
    // known address). sms: the form's mode. owner: the main window's id.
    explicit CFormCore(IMessageBoxUi& ui, IBindingDialogs* dialogs = nullptr, int sms = 0,
                       w32::HWND owner = nullptr);
    CFormCore(const CFormCore&) = delete;
    CFormCore& operator=(const CFormCore&) = delete;

    // The resource module beside the program, or the one at path.
    bool loadResources();
    bool loadResources(const std::string& path);

    // The main window's construction and creation, without a window: the
    // default address book, the binding and logon, then the message
    // settings (billing code, resolution, signature, cover page). Result of
    // InitObjectInterface(0).
    int bind();
    // Send through the first gateway and, on success, copy to the second. 1 sent.
    int send(const ComposedMessage& message);

    CFormResources resources;
    CFaxData data;
    std::unique_ptr<CSharedFuncs> shared;
    std::unique_ptr<CFormSettings> settings;
    std::unique_ptr<CGatewayBinding> binding;
    std::unique_ptr<CMessageSender> sender;

    // The installation works with the online fax service (client mode 1 of
    // the start-up); the options sheet chooses its pages by it.
    int onlineFlag = 0;
    // Where the gateway files and "cacerts.pem" are: the program's folder.
    std::string programFolder;
    // How the password reset checks the web site (default: the system's store).
    HttpOptions resetHttp;

    int sms() const { return sms_; }

private:
    NoBindingDialogs noDialogs_;
    int sms_;
};

}  // namespace bxform
