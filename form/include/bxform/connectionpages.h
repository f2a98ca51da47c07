// The two connection pages of the options sheet without windows: the fax
// server page (web-service API "bxwsapi.cgw" or SMTP "bxsmtpgw.cgw") and the
// online page (web service "onx.cgw", or SMTP through the service's host or
// another server). The server URL, the modes, the checks, the apply steps
// with the gateway switch, and the connection test through the web-service
// API gateway's TestConnection export.
#pragma once

#include <optional>
#include <string>

#include "bxform/binding.h"
#include "bxform/faxdata.h"
#include "bxform/settings.h"
#include "bxform/sharedfuncs.h"

namespace bxform {

namespace ids {
inline constexpr w32::UINT kTestWorks = 3;
inline constexpr w32::UINT kTestFailed = 4;
inline constexpr w32::UINT kTestLoginRefused = 5;
inline constexpr w32::UINT kOnlineAccountGroup = 106;
inline constexpr w32::UINT kMailServerGroup = 107;
inline constexpr w32::UINT kSenderAndServer = 2601;
inline constexpr w32::UINT kSenderInvalid = 2602;
inline constexpr w32::UINT kPortRange = 2603;
}  // namespace ids

inline constexpr const char16_t* kWsApiGatewayFile = u"bxwsapi.cgw";
inline constexpr const char16_t* kSmtpGatewayFile = u"bxsmtpgw.cgw";
inline constexpr const char16_t* kOnlineGatewayFile = u"onx.cgw";
inline constexpr const char16_t* kDefaultServerHost = u"127.0.0.1";
inline constexpr int kDefaultServerPort = 8555;
// Longest host ParseServerUrl takes from a stored URL, in characters.
inline constexpr std::size_t kServerHostChars = 255;

// "http://" or "https://" (case counts), a host up to the first ":" (1 to
// 255 characters), ":" and a decimal port in 1 to 65535; text after the
// digits is ignored. On failure http is false, host empty and port -1.
bool ParseServerUrl(const std::u16string& url, bool& http, std::u16string& host, int& port);
std::u16string BuildServerUrl(bool http, const std::u16string& host, int port);

// A port field's text: a number in 1 to 65535, else nothing.
std::optional<int> parsePortField(const std::u16string& text);

// The online service's SMTP host: HKLM "SOFTWARE\Ulv FAX & VOICE\Online
// Service" value "SmtpHost", default "smtp.ulvonline.example".
std::u16string serviceSmtpHost();

// What a connection page needs besides the message: the settings, the
// binding that a switch rebinds, the boxes, and the program folder where
// the gateway files and "cacerts.pem" are.
struct ConnectionContext {
    CFaxData& data;
    CFormSettings& settings;
    CGatewayBinding& binding;
    CSharedFuncs& shared;
    std::string programFolder;
};

// The SMTP fields both pages share.
struct SmtpFields {
    std::u16string server;
    int port = 25;
    std::u16string account;
    std::u16string password;
    bool ssl = false;
    bool auth = false;
    bool spa = false;
};

// --- The fax server connection page -------------------------------------

struct ServerPage {
    int mode = 2;  // 1 web-service API, 2 SMTP
    std::u16string sender;
    std::u16string host;
    int port = kDefaultServerPort;
    bool https = false;
    SmtpFields smtp;
};

int serverStartMode(const CFaxData& data);
// Refreshes the message from the registry for the other mode, then fills the page.
ServerPage loadServerPage(int mode, ConnectionContext& ctx);
// Checks of SMTP mode; the sender and the server are trimmed in place.
// 0 or the message number (2601, 2602, 2603).
int validateServerPage(ServerPage& page, int installMode);
// The apply step: validation (its box shown, owner `owner`), the gateway
// switch when the mode changed, the settings stored. True when the sheet
// may close.
bool applyServerPage(ServerPage page, int startMode, ConnectionContext& ctx, w32::HWND owner);

// Outcomes of the connection test.
inline constexpr int kConnectionNoAnswer = 0;
inline constexpr int kConnectionWorks = 1;      // the server answered and accepted the service login
inline constexpr int kConnectionLoginRefused = 2;  // the server answered but refused the service login

// The connection test: nothing when "bxwsapi.cgw" is missing, does not load
// or lacks TestConnection; else the outcome (TestConnectionEx when the
// gateway has it, else TestConnection's answer: 0 or 1).
std::optional<int> testServerConnection(const std::string& programFolder, const std::u16string& url);
// The text of an outcome (3, 5 or 4) and whether it warns (all but 3).
w32::UINT connectionTestTextId(int outcome);
inline bool connectionTestWarns(int outcome) { return outcome != kConnectionWorks; }

// --- The online connection page -----------------------------------------

struct OnlinePage {
    int mode = 1;  // 1 web service, 2 the service's SMTP host, 3 another SMTP server
    std::u16string sender;
    std::u16string userId;
    std::u16string password;
    SmtpFields smtp;
};

int onlineStartMode(int onlineFlag, const CFaxData& data);
OnlinePage loadOnlinePage(int mode, ConnectionContext& ctx);
bool applyOnlinePage(const OnlinePage& page, int startMode, ConnectionContext& ctx);

}  // namespace bxform
