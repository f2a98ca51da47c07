// Binding the form's gateways and logging on: where the gateway paths and
// the credentials come from, the capability checks, the kind of gateway by
// its description, the sender address (the getemail program, then a
// dialog), and the end of the process when the gateway cannot be used.
//
// The form binds a first gateway and optionally a second one that receives
// a copy of every successful send. A host without windows gives dialogs
// that answer at once (NoBindingDialogs) and a message-box object whose
// process end suits it.
#pragma once

#include <string>

#include "bxform/faxdata.h"
#include "bxform/settings.h"
#include "bxform/sharedfuncs.h"
#include "cgw/gatewaybinder.h"

namespace bxform {

// The window decisions of the binding, implemented by the Qt layer.
class IBindingDialogs {
public:
    enum class Sheet {
        OnlineConnection,  // the options sheet with its online connection page
        CompletingSmtp,    // the completing form: the fax-server connection page with the SMTP settings
    };
    virtual ~IBindingDialogs() = default;
    // Shows the options sheet modally; what the user does there is the sheet's.
    virtual void showOptionsSheet(Sheet sheet) = 0;
    // Shows the sender e-mail dialog modally; true when it ended with OK.
    virtual bool showSenderEmailDialog() = 0;
};

// Dialogs for hosts without windows: the sheet is skipped, the sender
// dialog counts as confirmed when an address is known.
class NoBindingDialogs : public IBindingDialogs {
public:
    explicit NoBindingDialogs(const CFaxData& data) : data_(data) {}
    void showOptionsSheet(Sheet) override {}
    bool showSenderEmailDialog() override { return !data_.senderEmail.empty(); }

private:
    const CFaxData& data_;
};

// The descriptions the form tells the kinds of gateway by (case counts).
inline constexpr const char* kSmtpMark = "SMTP";
inline constexpr const char* kCdoMark = "CDO";
inline constexpr const char* kOnlineMark = "Online Fax Service";
inline constexpr const char* kWsApiDescription = "Ulv Brevonix WS API Fax Service Gateway";
// Longest gateway path the form takes, in characters.
inline constexpr std::size_t kGatewayPathChars = 518;

class CGatewayBinding {
public:
    CGatewayBinding(CFaxData& data, CSharedFuncs& shared, CFormSettings& settings, IBindingDialogs& dialogs);

    GatewayBinder first;
    GatewayBinder second;
    int addressBookUsable = 0;
    // Read from the settings by the window's constructor; forced to 1 when
    // the gateway has no address book.
    int personalAddressBookDefault = 0;
    // What cgwGetInfo wrote at the last binding.
    GatewayInfoRecord info{};

    // Binds and logs on. 1 bound; 0 when no gateway path is configured or
    // the sender dialog was cancelled. Every other failure shows its box
    // and ends the process (IMessageBoxUi::exitProcess). rerun 1: an options
    // page switched the gateway; no sender prompt in web-service API mode
    // and no options sheet in SMTP mode.
    int InitObjectInterface(int rerun);

    // Switches to the gateway at path (an options page's choice): binds and
    // checks it, logs on and runs its sender steps first, and only then
    // stores it as "clientgateway" and frees the old one. 1 switched; 0 when
    // the new gateway fails: its box is shown without ending the process,
    // the old gateway stays bound with the decisions it made and the setting
    // is not written.
    int SwitchGateway(const std::u16string& path, int rerun);

    // Appends the logon text of a result code to text.
    void ShowCGWError(std::int32_t code, std::u16string& text);

    // Runs the program `name` of the program folder directly (no shell)
    // and waits for it at most 10 seconds. 1 when it was started.
    int RunScript(const std::u16string& name);

    // The folder of getemail (default: the running program's folder).
    void setProgramFolder(const std::string& folder) { programFolder_ = folder; }

private:
    int logOn(GatewayBinder& gateway, const std::string& name, const std::string& password, bool isSecond);
    void logonFailure(std::int32_t code);
    void fatal(const char* logLine);
    int smtpSenderSteps(int rerun);
    bool readInstallMode();
    void readCredentials(std::u16string* path, std::string& name, std::string& password);
    int bindGateway(GatewayBinder& target, const std::u16string& path, bool pathTooLong, std::string name,
                    std::string password, int rerun, bool withSecond);
    int wsSenderSteps(int rerun);

    CFaxData& data_;
    CSharedFuncs& shared_;
    CFormSettings& settings_;
    IBindingDialogs& dialogs_;
    std::string programFolder_;
    bool switching_ = false;
};

}  // namespace bxform
