/*
 * Looks up the gateway's settings in the registry and decides whether a server address may be
 * used. The lookups share readString, whose outcomes let callers tell a missing key from a missing
 * value. The server address and the sender are tried under the user root before the machine root,
 * while the service login and the http permission come from the machine root alone. Nothing is
 * cached here, so a changed setting counts at the next call.
 */
#include "settings.h"

#include <strings.h>

#include <vector>

#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include "ulvsoap/tls.h"
#include "wsapilog.h"

namespace bxwsapi {
namespace {

using ulvhlps::registry_c;

constexpr const char* kConfigKey = "SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config";
constexpr const char* kIntranetKey = "SOFTWARE\\Ulv FAX & VOICE\\Intranet";

// The installation's built-in service login, used while the machine settings
// name none.
constexpr const char* kDefaultLoginEmail = "{8D4E2A61-5B3C-4F7A-9E12-6C0D3B7A9F45}";
constexpr const char* kDefaultLoginPassword = "{2F9B7C14-E6A3-4D58-B0C1-7A5E9D3F2B86}";

enum class Lookup { Found, NoValue, NoKey };

// out is written on Found only, so a caller's value survives the other two outcomes.
Lookup readString(w32::DWORD root, const char* key, const char* name, int size, std::string& out) {
    registry_c reg(root);
    if (!reg.open(key, registry_c::readaccess)) return Lookup::NoKey;
    // The zeroed byte beyond size keeps the text terminated even if getstring fills all size
    // bytes.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, 0);
    if (!reg.getstring(name, buffer.data(), size)) return Lookup::NoValue;
    out = buffer.data();
    return Lookup::Found;
}

}  // namespace

std::optional<std::string> readServerUrl() {
    for (w32::DWORD root : {registry_c::currentuser, registry_c::localmachine}) {
        std::string url;
        switch (readString(root, kConfigKey, "serverurl", 1024, url)) {
            case Lookup::Found: return url;
            case Lookup::NoValue: logError("Could not read server url"); break;
            case Lookup::NoKey: logError("Server URL settings could not be obtained from registry!"); break;
        }
    }
    return std::nullopt;
}

std::optional<std::string> readSenderEmail() {
    for (w32::DWORD root : {registry_c::currentuser, registry_c::localmachine}) {
        std::string sender;
        switch (readString(root, kIntranetKey, "sender", 200, sender)) {
            case Lookup::Found: return sender;
            case Lookup::NoValue: logError("Could not read sender e-mail address"); break;
            case Lookup::NoKey: break;
        }
    }
    return std::nullopt;
}

// Each half falls back on its own: a machine email without a usable password is paired with the
// built-in password.
ServiceLogin readServiceLogin() {
    ServiceLogin login{kDefaultLoginEmail, kDefaultLoginPassword};
    std::string email, scrambled;
    if (readString(registry_c::localmachine, kConfigKey, "WsApiLoginEmail", 256, email) == Lookup::Found &&
        !email.empty())
        login.email = email;
    if (readString(registry_c::localmachine, kConfigKey, "WsApiLoginPassword", 512, scrambled) == Lookup::Found &&
        !scrambled.empty()) {
        // Room for half the scrambled length plus a terminator: 22 scrambled characters get 12
        // bytes.
        std::vector<char> plain(scrambled.size() / 2 + 1, 0);
        if (ulvhlps::hlp_scrambler::unscramblestring(scrambled.c_str(), plain.data())) login.password = plain.data();
    }
    return login;
}

bool serverUrlAllowed(const std::string& url) {
    if (strncasecmp(url.c_str(), "https://", 8) == 0) return true;
    if (strncasecmp(url.c_str(), "http://", 7) == 0) {
        registry_c reg(registry_c::localmachine);
        w32::DWORD allow = 0;
        // A missing key, a missing value and a DWORD other than 1, such as 2, all end in the
        // refusal below.
        if (reg.open(kConfigKey, registry_c::readaccess) && reg.getdword("WsApiAllowHttp", &allow) && allow == 1)
            return true;
        logError("Server address refused: plain http:// is not allowed on this machine");
        return false;
    }
    logError("Server address refused: it does not start with https://");
    return false;
}

// The function's own address lies inside this module, which tells the helper whose folder to use.
std::string caFile() { return ulvsoap::caFileBesideModule(reinterpret_cast<const void*>(&caFile)); }

}  // namespace bxwsapi
