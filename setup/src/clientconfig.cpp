// Client configuration from the fax server's remclient.ini: the install
// mode, the two mail domains, the client's SMTP server and the fax server's
// mailbox, written to the machine's registry; without a server, the
// defaults. remclient.ini comes from a share nobody authenticates, so an
// SMTP server that is no host name or address, or a port outside 1-65535,
// is not written (the result is then 0). A file that is there but cannot be
// read (over the profile functions' size limit, a folder, no permission)
// fails like a missing one: read as empty it would configure the defaults.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bxsetuphlp/exports.h"
#include "servername.h"
#include "setuplog.h"
#include "ulvhlps/hlp.h"
#include "ulvhlps/inifile.h"
#include "ulvhlps/registry.h"
#include "w32/error.h"
#include "w32/profile.h"

namespace {

using ulvhlps::registry_c;

constexpr const char* kEntry = "bxsetuphlp_autoconfigureclientfromfaxserver";
constexpr const char* kConfigKey = "SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config";
constexpr const char* kOptionsKey = "SOFTWARE\\Ulv FAX & VOICE\\bxform Options";
// The product's default mail domains of fax and SMS recipients.
constexpr const char* kDefaultDomainFax = "fax.brevonix.local";
constexpr const char* kDefaultDomainSMS = "sms.brevonix.local";

int fail(const char* what) {
    bxsetup::loginfo("%s _ %s", kEntry, what);
    return 0;
}

bool isaddress(const std::string& text) {
    unsigned char buf[16];
    return inet_pton(AF_INET, text.c_str(), buf) == 1 || inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

int writedefaults() {
    registry_c reg;
    if (!reg.open(kConfigKey, registry_c::readwriteaccess)) return fail("could not connect to registry [1]");
    if (!reg.setdword("InstallMode", 1)) return fail("could not set 'InstallMode' [1]");
    if (!reg.setstring("DomainFax", kDefaultDomainFax, 0)) return fail("could not set 'DomainFax' [1]");
    if (!reg.setstring("DomainSMS", kDefaultDomainSMS, 0)) return fail("could not set 'DomainSMS' [1]");
    reg.close();
    bxsetup::loginfo("%s _ success", kEntry);
    return 1;
}

// Whether the profile functions read the file itself rather than answering
// every key with its default. One value read: it takes one pass over the
// file, where listing the sections of a large one would take far more.
bool readable(const std::string& path) {
    char value[2];
    w32::GetPrivateProfileStringA("Config", "InstallMode", "", value, sizeof value, path.c_str());
    const w32::DWORD err = w32::GetLastError();
    return err == w32::ERROR_SUCCESS || err == w32::ERROR_MORE_DATA;
}

int configure(const std::string& server, const std::string& inipath) {
    ulvhlps::inifile_c ini;
    if (!readable(inipath) || !ini.setfile(inipath.c_str(), 0, nullptr)) return fail("could not open remclient.ini [2]");
    registry_c reg;
    if (!reg.open(kConfigKey, registry_c::readwriteaccess)) return fail("could not connect to registry [2]");
    if (!ini.setsection("Config")) return fail("could not connect to 'Config' section [2]");
    w32::DWORD mode = 0;
    char text[255] = {};
    if (!ini.getnumber("InstallMode", 0, &mode) || !reg.setdword("InstallMode", mode))
        return fail("could not set 'InstallMode' [2]");
    if (!ini.getstring("DomainFax", kDefaultDomainFax, text, sizeof text) || !reg.setstring("DomainFax", text, 0))
        return fail("could not set 'DomainFax' [2]");
    if (!ini.getstring("DomainSMS", kDefaultDomainSMS, text, sizeof text) || !reg.setstring("DomainSMS", text, 0))
        return fail("could not set 'DomainSMS' [2]");
    ini.clearsection();
    reg.close();
    if (!reg.open(kOptionsKey, registry_c::readwriteaccess)) return fail("could not connect to registry [3]");
    if (!ini.setsection("Email2FaxGateway")) return fail("could not connect to 'Email2FaxGateway' section [3]");
    int result = 1;
    if (mode == 1 || mode == 2) {
        if (!reg.setstring("smtp", server.c_str(), 0)) return fail("could not set 'smtp' [4]");
        if (!reg.setstring("smtpport", "25", 0)) return fail("could not set 'smtpport' [4]");
    } else if (mode == 3) {
        if (!ini.getstring("smtpserver", "", text, sizeof text)) return fail("could not get 'smtpserver' [5]");
        ulvhlps::hlp_c::trim(text);
        std::string smtp = text;
        if (strcasecmp(text, "127.0.0.1") == 0 || strcasecmp(text, "localhost") == 0) smtp = server;
        if (!smtp.empty() && !bxsetup::ishostname(smtp) && !isaddress(smtp)) {
            bxsetup::loginfo("%s _ 'smtpserver' is no host name, not written [5]", kEntry);
            result = 0;
        } else if (!reg.setstring("smtp", smtp.c_str(), 0)) {
            return fail("could not set 'smtp' [5]");
        }
        w32::DWORD port = 25;
        if (!ini.getnumber("smtpport", 25, &port)) return fail("could not get 'smtpport' [5]");
        if (port < 1 || port > 65535) {
            bxsetup::loginfo("%s _ 'smtpport' out of range, not written [5]", kEntry);
            result = 0;
        } else {
            char number[16];
            std::snprintf(number, sizeof number, "%d", static_cast<int>(port));
            if (!reg.setstring("smtpport", number, 0)) return fail("could not set 'smtpport' [5]");
        }
    }
    ini.clearsection();
    if (!ini.setsection("POP3Connector")) return fail("could not connect to 'POP3Connector' section [6]");
    if (!ini.getstring("serversender", "", text, sizeof text) || !reg.setstring("faxmailbox", text, 0))
        return fail("could not set 'faxmailbox' [6]");
    ini.clearsection();
    reg.close();
    ini.close();
    if (result) bxsetup::loginfo("%s _ success", kEntry);
    return result;
}

}  // namespace

int bxsetuphlp_autoconfigureclientfromfaxserver(const char* server) {
    bxsetup::loginfo("%s _ in", kEntry);
    std::string name;
    if (!bxsetup::servername(server, kEntry, name)) return 0;
    if (name.empty()) return writedefaults();
    std::string path = bxsetup::sharefile(name, "bxserver$", "remclient.ini");
    if (!ulvhlps::hlp_c::doesfileexist(path.c_str())) {
        bxsetup::loginfo("%s _ hlp_c::doesfileexist(%s) failed", kEntry,
                         (bxsetup::sharetext(name, "bxserver$") + "\\remclient.ini").c_str());
        return 0;
    }
    return configure(name, path);
}

w32::UINT bxsetuphlp_autoconfigureclientfromfaxserverMSI(MSIHANDLE session) {
    char data[2048] = {};
    w32::DWORD size = sizeof data;
    w32::UINT err = MsiGetPropertyA(session, "CustomActionData", data, &size);
    if (err) {
        bxsetup::msilog(session, "AutoConfigureFromServer: failed to get CustomActionData property, err<%d>",
                        static_cast<int>(err));
        return err;
    }
    std::string all = data, server;
    std::size_t bar = all.find('|');
    if (bar != std::string::npos) server = all.substr(0, std::min<std::size_t>(bar, 511));
    // The fields after the server may hold credentials: only the server
    // reaches the log.
    bxsetup::msilog(session, "AutoConfigureFromServer: configuring with %s, (not logged), (not logged)",
                    server.c_str());
    int result = bxsetuphlp_autoconfigureclientfromfaxserver(server.c_str());
    bxsetup::msilog(session, "AutoConfigureFromServer: result %d", result);
    return 0;
}
