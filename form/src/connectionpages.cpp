/*
 * Moves connection settings between two option pages, the CFaxData and the registry, and switches
 * the gateway file when the connection mode changes. Each page has a start mode function, a load
 * function that fills the page, and an apply function that must be given that start mode so it can
 * tell whether a switch is needed. Apply switches first and stores the mode's settings only if
 * that worked. The server page also checks its fields and can probe a server through the gateway
 * library.
 */
#include "bxform/connectionpages.h"

#include <cstring>
#include <vector>

#include "bxform/formtext.h"
#include "cgw/clientgateway.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/registry.h"
#include "w32/module.h"
#include "w32/text.h"

namespace bxform {
namespace {

constexpr const char16_t* kOnlineServiceKey = u"SOFTWARE\\Ulv FAX & VOICE\\Online Service";
constexpr const char16_t* kDefaultServiceSmtpHost = u"smtp.ulvonline.example";

bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Switches when the mode changed: the gateway file of the program folder
// is bound first and only then stored (CGatewayBinding::SwitchGateway).
bool switchTo(ConnectionContext& ctx, const char16_t* file, int rerun) {
    // Without a program folder there is no path to build, so the switch counts as failed.
    if (ctx.programFolder.empty()) return false;
    const std::u16string path = w32::text::utf8ToUtf16(ctx.programFolder) + u"/" + file;
    return ctx.binding.SwitchGateway(path, rerun) == 1;
}

void copySmtp(const SmtpFields& f, CFaxData& d) {
    d.smtpServer = f.server;
    d.smtpPort = f.port;
    d.smtpAccount = f.account;
    d.smtpPassword = f.password;
    d.useSsl = f.ssl;
    d.useAuth = f.auth;
    d.useSpa = f.spa;
}

SmtpFields smtpFrom(const CFaxData& d) {
    return {d.smtpServer, d.smtpPort, d.smtpAccount, d.smtpPassword, d.useSsl != 0, d.useAuth != 0, d.useSpa != 0};
}

}  // namespace

bool ParseServerUrl(const std::u16string& url, bool& http, std::u16string& host, int& port) {
    http = false;
    host.clear();
    port = -1;
    std::size_t at = 0;
    bool isHttp = false;
    if (url.compare(0, 7, u"http://") == 0) {
        isHttp = true;
        at = 7;
    } else if (url.compare(0, 8, u"https://") == 0) {
        at = 8;
    } else {
        return false;
    }
    const std::size_t colon = url.find(u':', at);
    // The host ends at the first colon after the scheme; an empty host or one longer than
    // kServerHostChars is refused.
    if (colon == std::u16string::npos || colon == at || colon - at > kServerHostChars) return false;
    std::size_t i = colon + 1;
    while (i < url.size() && isBlank(url[i])) ++i;
    bool negative = false;
    if (i < url.size() && (url[i] == u'+' || url[i] == u'-')) negative = url[i++] == u'-';
    long value = 0;
    std::size_t digits = 0;
    for (; i < url.size() && url[i] >= u'0' && url[i] <= u'9'; ++i, ++digits)
        if (value <= 65535) value = value * 10 + (url[i] - u'0');
    if (digits == 0 || negative || value < 1 || value > 65535) return false;
    http = isHttp;
    host = url.substr(at, colon - at);
    port = static_cast<int>(value);
    return true;
}

// Writes the port even when it is the usual one for the scheme, because ParseServerUrl refuses a
// URL without it.
std::u16string BuildServerUrl(bool http, const std::u16string& host, int port) {
    return std::u16string(http ? u"http://" : u"https://") + host + u":" +
           w32::text::utf8ToUtf16(std::to_string(port));
}

std::optional<int> parsePortField(const std::u16string& text) {
    const std::u16string t = trimmed(text);
    // Five characters keep the value at 99999 or less, so the int cannot overflow before the range
    // check. Leading zeros count towards the limit: "00080" gives 80, "000080" is refused. Signs
    // are refused too, unlike in ParseServerUrl.
    if (t.empty() || t.size() > 5) return std::nullopt;
    int value = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    if (value < 1 || value > 65535) return std::nullopt;
    return value;
}

std::u16string serviceSmtpHost() {
    ulvhlps::registry_c key(ulvhlps::registry_c::localmachine);
    std::vector<w32::WCHAR> buffer(256, 0);
    // An unreadable key, a missing value and an empty value all lead to the built-in default host.
    if (key.open(kOnlineServiceKey, ulvhlps::registry_c::readaccess) &&
        key.getstring(u"SmtpHost", buffer.data(), static_cast<int>(buffer.size())) && buffer[0])
        return std::u16string(w32::text::view(buffer.data()));
    return kDefaultServiceSmtpHost;
}

// --- fax server page ---

int serverStartMode(const CFaxData& data) { return data.wsApi ? 1 : 2; }

ServerPage loadServerPage(int mode, ConnectionContext& ctx) {
    // Reads the settings of the mode that is not selected, so that the page can show both sets;
    // those of the selected mode are taken as ctx.data already holds them.
    if (mode == 1) ctx.settings.GetSMTPRegInfo();
    else ctx.settings.GetBXWSAPIRegInfo();
    ServerPage page;
    page.mode = mode;
    page.sender = ctx.data.senderEmail;
    bool http = false;
    // On failure the host and port in the page have been reset, so the defaults below must fill
    // them again.
    if (ParseServerUrl(ctx.data.serverUrl, http, page.host, page.port)) {
        page.https = !http;
    } else {
        page.host = kDefaultServerHost;
        page.port = kDefaultServerPort;
        page.https = false;
    }
    page.smtp = smtpFrom(ctx.data);
    return page;
}

// Returns 0 when the page may be applied, otherwise the id of the message to show. Sender and
// server are trimmed in place, so the caller goes on with the trimmed text. Mode 1 has nothing
// checked here.
int validateServerPage(ServerPage& page, int installMode) {
    if (page.mode != 2) return 0;
    page.sender = trimmed(page.sender);
    page.smtp.server = trimmed(page.smtp.server);
    if (page.sender.empty() || page.smtp.server.empty()) return ids::kSenderAndServer;
    // With install mode 1 or 2 the port is not checked.
    if (installMode != 1 && installMode != 2 && (page.smtp.port < 1 || page.smtp.port > 65535))
        return ids::kPortRange;
    if (!validSenderAddress(page.sender)) return ids::kSenderInvalid;
    return 0;
}

// The page is taken by value, so the trimming done by the check does not reach the caller's copy.
bool applyServerPage(ServerPage page, int startMode, ConnectionContext& ctx, w32::HWND owner) {
    if (int id = validateServerPage(page, ctx.data.installMode)) {
        ctx.shared.MessageBoxFromId(id, 0, MB_ICONWARNING, 0, owner, nullptr);
        return false;
    }
    const int mode = page.mode == 1 ? 1 : 2;
    ctx.data.senderEmail = page.sender;
    // A failed switch returns before this function writes the server URL, the SMTP fields or the
    // registry.
    if (mode != startMode && !switchTo(ctx, mode == 1 ? kWsApiGatewayFile : kSmtpGatewayFile, 1)) return false;
    if (mode == 1) {
        ctx.data.serverUrl = BuildServerUrl(!page.https, page.host, page.port);
        ctx.settings.SetBXWSAPIRegInfo();
        // The argument is 1 when another gateway is the chosen one and 0 when SMTP itself is;
        // applyOnlinePage follows the same rule.
        ctx.settings.SetSMTPRegInfo(1);
    } else {
        copySmtp(page.smtp, ctx.data);
        ctx.settings.SetSMTPRegInfo(0);
    }
    return true;
}

// No value means that the test could not be run: no program folder, no gateway file, a library
// that does not load, or neither test function exported. A test that ran gives one of the
// kConnection outcomes.
std::optional<int> testServerConnection(const std::string& programFolder, const std::u16string& url) {
    if (programFolder.empty()) return std::nullopt;
    const std::string path = programFolder + "/" + w32::text::utf16ToUtf8(kWsApiGatewayFile);
    if (!ulvhlps::hlp_files::doesfileexist(path.c_str())) return std::nullopt;
    w32::HMODULE module = w32::LoadLibraryA(path.c_str());
    if (!module) return std::nullopt;
    std::optional<int> result;
    // The extended function is preferred because it reports a refused login separately; the plain
    // one can only tell an answer from none.
    if (auto ex = w32::GetProcAddress(module, kCgwTestConnectionExName)) {
        TestConnectionEx_t test = nullptr;
        // Copies the bits of the generic procedure pointer into the typed one instead of casting
        // between unrelated function types.
        std::memcpy(&test, &ex, sizeof test);
        const std::string ansi = w32::text::fromWide(url, w32::CP_ACP);
        std::int32_t accepted = 0;
        const int answered = test(ansi.c_str(), &accepted);
        // The library is released only after the call has returned, since the function's code
        // lives in it.
        w32::FreeLibrary(module);
        return !answered ? kConnectionNoAnswer : accepted ? kConnectionWorks : kConnectionLoginRefused;
    }
    auto proc = w32::GetProcAddress(module, kCgwTestConnectionName);
    if (proc) {
        TestConnection_t test = nullptr;
        std::memcpy(&test, &proc, sizeof test);
        const std::string ansi = w32::text::fromWide(url, w32::CP_ACP);
        result = test(ansi.c_str()) ? kConnectionWorks : kConnectionNoAnswer;
    }
    w32::FreeLibrary(module);
    return result;
}

w32::UINT connectionTestTextId(int outcome) {
    if (outcome == kConnectionWorks) return ids::kTestWorks;
    return outcome == kConnectionLoginRefused ? ids::kTestLoginRefused : ids::kTestFailed;
}

// --- online page ---

int onlineStartMode(int onlineFlag, const CFaxData& data) {
    if (onlineFlag && data.onlineService) return 1;
    return data.smtpServer == serviceSmtpHost() ? 2 : 3;
}

OnlinePage loadOnlinePage(int mode, ConnectionContext& ctx) {
    // As on the server page, the settings of the other kind are the ones read here.
    if (mode == 1) ctx.settings.GetSMTPRegInfo();
    else ctx.settings.GetONXRegInfo();
    OnlinePage page;
    page.mode = mode;
    page.sender = ctx.data.senderEmail;
    page.userId = ctx.data.onlineUserId;
    page.password = ctx.data.onlinePassword;
    page.smtp = smtpFrom(ctx.data);
    return page;
}

bool applyOnlinePage(const OnlinePage& page, int startMode, ConnectionContext& ctx) {
    const int mode = page.mode;
    ctx.data.senderEmail = page.sender;
    // Modes 2 and 3 share the SMTP gateway file, so going from 2 to 3 needs no switch, while going
    // from 1 to 2 does.
    const bool change = (startMode == 1 && mode != 1) || (startMode != 1 && mode == 1);
    if (change && !switchTo(ctx, mode == 1 ? kOnlineGatewayFile : kSmtpGatewayFile, 0)) return false;
    if (mode == 1) {
        ctx.data.onlineUserId = page.userId;
        ctx.data.onlinePassword = page.password;
        ctx.settings.SetONXRegInfo();
        ctx.settings.SetSMTPRegInfo(1);
        return true;
    }
    if (mode == 3) {
        copySmtp(page.smtp, ctx.data);
    } else {
        // Storing the service host is what lets onlineStartMode recognise mode 2 later.
        copySmtp({serviceSmtpHost(), 25, u"", u"", false, false, false}, ctx.data);
    }
    ctx.settings.SetSMTPRegInfo(0);
    return true;
}

}  // namespace bxform
