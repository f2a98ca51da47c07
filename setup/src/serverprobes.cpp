// What the fax server's shares hold (bxserver$ with the server's programs,
// vorezazuz with the client folder) and the settings written into the
// server's files and the local registry.
#include <cstring>
#include <string>

#include "bxsetuphlp/exports.h"
#include "servername.h"
#include "setuplog.h"
#include "ulvhlps/hlp.h"
#include "ulvhlps/registry.h"
#include "userdb.h"
#include "w32/profile.h"
#include "w32/text.h"

namespace {

using bxsetup::sharefile;
using ulvhlps::registry_c;

// A file's presence in the server's program share is the evidence the probes below work with; no
// connection to a service is made.
bool onshare(const std::string& server, const char* file) {
    return ulvhlps::hlp_c::doesfileexist(sharefile(server, "bxserver$", file).c_str()) != 0;
}

bool writeprofile(const char* section, const char* key, const char* value, const std::string& file) {
    return w32::WritePrivateProfileStringA(section, key, value, file.c_str()) != 0;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

int bxsetuphlp_connectto_server(const char* server) {
    std::string name;
    // servername accepts an empty name as true, so entry points that need a server test for it
    // separately.
    if (!bxsetup::servername(server, "bxsetuphlp_connectto_server", name) || name.empty()) return 0;
    return onshare(name, "bxserver.exe") ? 1 : 0;
}

int bxsetuphlp_connectto_server_gettype(const char* server, char* type, int size) {
    std::string name;
    if (!bxsetup::servername(server, "bxsetuphlp_connectto_server_gettype", name) || name.empty()) return 0;
    if (!onshare(name, "bxserver.exe")) return 0;
    // An unrecognised server leaves the type empty but still returns 1, so the caller has to look
    // at the text as well as the result.
    const char* t = "";
    // The first match wins: a share that holds both bxgatesvc.exe and bxgwinet.exe is reported as
    // KVX.
    if (onshare(name, "bxexgway.exe") || onshare(name, "bxgatesvc.exe"))
        t = "KVX";
    else if (onshare(name, "bxgwinet.exe"))
        t = "KVN";
    bxsetup::copyout(t, type, size);
    return 1;
}

// Returns 1 as soon as bxserver.exe is found, even when neither gateway program is there; version
// is then an empty text.
int bxsetuphlp_connectto_exchange(const char* server, char* version, int size) {
    std::string name;
    if (!bxsetup::servername(server, "bxsetuphlp_connectto_exchange", name) || name.empty()) return 0;
    if (!onshare(name, "bxserver.exe")) return 0;
    const char* v = "";
    // bxexgway.exe is tested first, so "2000" wins when both programs are present.
    if (onshare(name, "bxexgway.exe"))
        v = "2000";
    else if (onshare(name, "bxgatesvc.exe"))
        v = "5.5";
    bxsetup::copyout(v, version, size);
    return 1;
}

int bxsetuphlp_connectto_servermailbox_kvn(const char* server, char* kind, int kindsize, char* path, int pathsize) {
    std::string name;
    if (!bxsetup::servername(server, "bxsetuphlp_connectto_servermailbox_kvn", name) || name.empty()) return 0;
    // The path is filled in before the probes, so the caller has it even when the result is 0.
    // kind is written only when a probe succeeds.
    bxsetup::copyout(bxsetup::sharetext(name, "vorezazuz"), path, pathsize);
    // smtp.usr decides before the mailbox folder, so a share with both is reported as "smtp".
    if (ulvhlps::hlp_c::doesfileexist(sharefile(name, "vorezazuz", "smtp.usr").c_str())) {
        bxsetup::copyout("smtp", kind, kindsize);
        return 1;
    }
    if (ulvhlps::hlp_c::doesdirectoryexist(sharefile(name, "vorezazuz", "mailbox").c_str())) {
        bxsetup::copyout("networks", kind, kindsize);
        return 1;
    }
    return 0;
}

// An empty server name is a valid request here and removes the four values. Once both keys are
// open the result is 1, and a value that fails is only logged.
int bxsetuphlp_setalternateserverfolders(const char* server) {
    constexpr const char* e = "bxsetuphlp_setalternateserverfolders";
    std::string name;
    if (!bxsetup::servername(server, e, name)) return 0;
    registry_c reg, regmta;
    if (!reg.open("software\\ulv fax & voice\\brevonix\\config", registry_c::readwriteaccess)) {
        bxsetup::loginfo("%s _ reg.connect failed", e);
        return 0;
    }
    // Both keys are opened before anything is written, so a missing second key leaves the first
    // one unchanged.
    if (!regmta.open("software\\ulv fax & voice\\networks_smtp", registry_c::readwriteaccess)) {
        bxsetup::loginfo("%s _ regmta.connect failed", e);
        return 0;
    }
    if (name.empty()) {
        if (!reg.deletevalue("alternate_in_directory")) bxsetup::loginfo("%s _ reg.deletevalue [1] failed", e);
        if (!reg.deletevalue("alternate_out_directory")) bxsetup::loginfo("%s _ reg.deletevalue [2] failed", e);
        if (!regmta.deletevalue("indir")) bxsetup::loginfo("%s _ regmta.deletevalue [1] failed", e);
        if (!regmta.deletevalue("outdir")) bxsetup::loginfo("%s _ regmta.deletevalue [2] failed", e);
        return 1;
    }
    // The values hold the Windows form, not the mounted path: FAX1 gives \\FAX1\bxserver$\in.
    std::string in = bxsetup::sharetext(name, "bxserver$") + "\\in";
    std::string out = bxsetup::sharetext(name, "bxserver$") + "\\out";
    if (!reg.setstring("alternate_in_directory", in.c_str(), 0)) bxsetup::loginfo("%s _ reg.setstring [1] failed", e);
    if (!regmta.setstring("indir", in.c_str(), 0)) bxsetup::loginfo("%s _ regmta.setstring [1] failed", e);
    if (!reg.setstring("alternate_out_directory", out.c_str(), 0))
        bxsetup::loginfo("%s _ reg.setstring [2] failed", e);
    if (!regmta.setstring("outdir", out.c_str(), 0)) bxsetup::loginfo("%s _ regmta.setstring [2] failed", e);
    return 1;
}

// With onsharef, place is a server name; otherwise it is a folder. Without get, name is the text
// to write and size is ignored; with get, name receives the value.
int bxsetuphlp_getset_exchangemachinename(const char* place, int onsharef, int get, char* name, int size) {
    if (!place || !*place || !name) return 0;
    std::string file;
    if (onsharef) {
        std::string server;
        if (!bxsetup::servername(place, "bxsetuphlp_getset_exchangemachinename", server) || server.empty()) return 0;
        file = sharefile(server, "bxserver$", "options.ini");
    } else {
        // Paths on this system keep their case.
        std::string folder = place;
        for (char& c : folder)
            if (c == '\\') c = '/';
        // place was checked as not empty, so back() has a character to read. "setup\data" ends up
        // as setup/data/options.ini.
        if (folder.back() != '/') folder += '/';
        file = folder + "options.ini";
    }
    if (!get) return writeprofile("Install", "ExchangeServer", name, file) ? 1 : 0;
    if (size <= 0) return 0;
    // The value is read into a buffer of its own first, so that copyout can cut it at a character
    // boundary for the caller.
    std::string buffer(static_cast<std::size_t>(size), '\0');
    w32::GetPrivateProfileStringA("Install", "ExchangeServer", "", buffer.data(), static_cast<w32::DWORD>(size),
                                  file.c_str());
    bxsetup::copyout(buffer.c_str(), name, size);
    // An empty value and a missing one both give 0.
    return name[0] ? 1 : 0;
}

int bxsetuphlp_setdefaultsite(const char* server, const char* site) {
    constexpr const char* e = "bxsetuphlp_setdefaultsite";
    std::string name;
    if (!bxsetup::servername(server, e, name)) return 0;
    bool hassite = site && *site;
    // Without a site there is nothing to write: the value would be an empty
    // one read from no file at all.
    if (!hassite) {
        bxsetup::loginfo("%s _ no site given", e);
        return 0;
    }
    // No server means this computer. Its name has not been through servername, so it is cleaned
    // and tested here before it becomes part of a path.
    if (name.empty()) {
        name = bxsetup::cleanname(bxsetup::computername().c_str());
        if (name.empty() || !bxsetup::ishostname(name)) return 0;
    }
    return writeprofile("Install", "DefaultSite", site, sharefile(name, "bxserver$", "options.ini")) ? 1 : 0;
}

int bxsetuphlp_setservermachinename(const char* server) {
    std::string name;
    if (!bxsetup::servername(server, "bxsetuphlp_setservermachinename", name) || name.empty()) return 0;
    // The name written is that of the computer running the setup; the server name only selects the
    // share whose file is changed.
    std::string computer = bxsetup::computername();
    if (computer.empty()) return 0;
    std::string file = sharefile(lower(name), "bxserver$", "splitinfo.ini");
    // Both writes are tried even if the first fails, so a result of 0 can still leave one of the
    // two values changed.
    int ok1 = writeprofile("Config", "Machine", computer.c_str(), file);
    int ok2 = writeprofile("Config", "MonitorMachine", computer.c_str(), file);
    return ok1 && ok2 ? 1 : 0;
}

int bxsetuphlp_set_exchangemachinename(const char* server, const char* exchange) {
    std::string name;
    if (!server || !exchange || !*server) return 0;
    if (!bxsetup::servername(server, "bxsetuphlp_set_exchangemachinename", name) || name.empty()) return 0;
    // Mode 1 is used when the configuration key cannot be opened.
    w32::DWORD mode = 1;
    {
        registry_c reg;
        if (reg.open("SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Config", registry_c::readaccess)) reg.getdword("usermode", &mode);
    }
    bxsetup::bxulvdb_c db(static_cast<int>(mode));
    if (!db.created()) return 0;
    db.setlogger(true);
    std::u16string share = w32::text::toWide(bxsetup::sharetext(name, "bxserver$"));
    // The order matters: the database must be created and initialised with the share before
    // configprops is asked for, and a null result there ends the call.
    if (!db.init(share, nullptr, 0, 0)) return 0;
    if (!db.configprops()) return 0;
    // Negative results mean failure. The property is put first and saved by the next step, so 1 is
    // returned only after both went through.
    if (db.configprops()->putproperty(u"IBX_Exc_DSAorDOM", w32::text::toWide(exchange)) < 0) return 0;
    if (db.configprops()->save() < 0) return 0;
    return 1;
}
