// The gateway's settings, read anew at every call.
//
// User or machine (HKCU first, then HKLM):
//   "SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config"  serverurl  the fax
//       server's address: scheme, host, colon and port ("ServerUrl" as the
//       form writes it; value names match without regard to case)
//   "SOFTWARE\Ulv FAX & VOICE\Intranet"  sender  the user's e-mail address
// Machine only (HKLM "SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config"):
//   WsApiLoginEmail     the service login every request carries (text)
//   WsApiLoginPassword  its password, scrambled by the helper library's
//                       scrambler as the form stores passwords
//   WsApiAllowHttp      DWORD; 1 lets a plain "http://" server address be
//                       used (without it only "https://" is)
// Without the login values the installation's built-in login is used.
#pragma once

#include <optional>
#include <string>

namespace bxwsapi {

// The server address (at most 1023 bytes), logging what the lookup met on
// each root; nullopt when neither root has one.
std::optional<std::string> readServerUrl();

// The user's e-mail address (at most 199 bytes) for SMS jobs; nullopt when
// there is none.
std::optional<std::string> readSenderEmail();

struct ServiceLogin {
    std::string email;
    std::string password;
};
ServiceLogin readServiceLogin();

// Whether the server address may be used: "https://", or "http://" when the
// machine allows it. Logs the refusal.
bool serverUrlAllowed(const std::string& url);

// "cacerts.pem" beside this gateway: the authorities the server's
// certificate must chain to.
std::string caFile();

}  // namespace bxwsapi
