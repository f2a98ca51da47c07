/*
 * Prepares what the online gateway's tests run against: a copy of the module in a temporary
 * folder, loaded once per process, an account with its database, job records and the loopback
 * service's answers. gateway() calls gatewayCopy() before loading, which also redirects the
 * process's folders, so the module's log starts inside the copy. OnlineClient then writes the
 * settings that the gateway's send reads back, and Job builds the record passed to it.
 */
#include "onxtest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "FaxWSLoopH.h"
#include "processsandbox.h"
#include "test_client.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include "w32/module.h"
#include "w32/text.h"

namespace onxtest {

using ulvhlps::registry_c;

namespace {

struct CopyFolder {
    GatewayCopy copy;
    CopyFolder() {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the X characters in place, so the string itself holds the folder's real
        // name afterwards. An unset or empty TMPDIR means "/tmp".
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/onxgw-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        copy.folder = pattern;
        // The gateway starts its log when it is loaded: the process's own
        // folders point here before that, so that nothing reaches the real
        // home (each test's sandbox points them elsewhere for its lifetime);
        // the folder counts as a sandbox of the program's.
        for (const char* sub : {"/root", "/home", "/run"}) ::mkdir((copy.folder + sub).c_str(), 0700);
        ::setenv("ULV_ROOT", (copy.folder + "/root").c_str(), 1);
        ::setenv("HOME", (copy.folder + "/home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (copy.folder + "/home/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (copy.folder + "/home/.local/share").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (copy.folder + "/run").c_str(), 1);
        ::setenv(ulvtest::kSandboxList, ulvtest::sandboxListWith(copy.folder).c_str(), 1);
        // Lies under the XDG_DATA_HOME set above; the two must be changed together.
        copy.logFile = copy.folder + "/home/.local/share/ulv/log/cgwONX.ulv_log.txt";
        copy.path = copy.folder + "/onx.cgw";
        std::filesystem::copy_file(ONX_MODULE, copy.path);
        // The logging library beside the copy, with its settings asking for
        // every entry, so that the tests see the progress entries too.
        std::filesystem::copy_file(ULV_PROGRAM_DIR "/libulv_log.so", copy.folder + "/libulv_log.so");
        ulvtest::writeFile(copy.folder + "/ulv_log.ini", "[default]\r\ndebug=1\r\n");
        copy.pki = loopback::makeTestPki(copy.folder);
        // The gateway takes its certificate authorities from a file beside its own module, so the
        // test authority goes next to the copy.
        std::filesystem::copy_file(copy.pki.caFile, copy.folder + "/cacerts.pem");
    }
    ~CopyFolder() {
        // With an error code, a removal that fails is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(copy.folder, ec);
    }
};

void setString(w32::DWORD root, const char16_t* key, const char16_t* name, const std::u16string& value) {
    registry_c k(root);
    if (!k.open(key, registry_c::writeaccess)) throw std::runtime_error("registry key cannot be opened");
    k.setstring(name, value.c_str(), 0);
}

}  // namespace

const GatewayCopy& gatewayCopy() {
    // Built on the first call and removed at the end of the process. If the constructor throws,
    // the next call tries again.
    static CopyFolder folder;
    return folder.copy;
}

namespace {
// Set as gateway() begins to load the module, so it is true even when the load fails. Asking
// through gatewayLoaded() does not itself cause a load.
bool g_loaded = false;
}

bool gatewayLoaded() { return g_loaded; }

const Gateway& gateway() {
    static Gateway g = [] {
        g_loaded = true;
        Gateway r;
        r.module = w32::LoadLibraryA(gatewayCopy().path.c_str());
        // A failed load returns before any entry point is looked up, so a test must check `module`
        // before it calls through the others.
        if (!r.module) return r;
        auto sym = [&](const char* name) { return w32::GetProcAddress(r.module, name); };
        r.caps = reinterpret_cast<cgwGetCaps_t>(sym("cgwGetCaps"));
        r.info = reinterpret_cast<cgwGetInfo_t>(sym("cgwGetInfo"));
        r.logon = reinterpret_cast<cgwLogon_t>(sym("cgwLogon"));
        r.logonEx = reinterpret_cast<cgwLogonEx_t>(sym("cgwLogonEx"));
        r.logoff = reinterpret_cast<cgwLogoff_t>(sym("cgwLogoff"));
        r.sendPlain = reinterpret_cast<cgwSendMessage_t>(sym("cgwSendMessage"));
        r.send = reinterpret_cast<cgwSendMessageEx_t>(sym("cgwSendMessageEx"));
        r.book = reinterpret_cast<cgwAddressBook_t>(sym("cgwAddressBook"));
        r.initBook = reinterpret_cast<cgwInitAddressBook_t>(sym("cgwInitAddressBook"));
        return r;
    }();
    return g;
}

void setUserString(const char16_t* key, const char16_t* name, const std::u16string& value) {
    setString(registry_c::currentuser, key, name, value);
}
void setMachineString(const char16_t* key, const char16_t* name, const std::u16string& value) {
    setString(registry_c::localmachine, key, name, value);
}
void deleteUserKey(const char16_t* key) {
    registry_c k(registry_c::currentuser);
    k.deletetree(key);
}

std::u16string u16(const std::string& utf8) { return w32::text::utf8ToUtf16(utf8); }

// The server is started first because its host and port go into the settings. The user id and
// password belong under the user's key and Datadir under the machine's, where readAccount looks
// for them.
OnlineClient::OnlineClient(const std::string& password) {
    server = std::make_unique<loopback::LoopbackServer>(loopback::Schema::Both, copy.pki.serverPem);
    if (!loopback::setServiceSetting("ServiceHost", server->hostAndPort()))
        throw std::runtime_error("service host not stored");
    w32::WCHAR scrambled[512] = {};
    // Stored scrambled because readAccount unscrambles whatever it finds.
    ulvhlps::hlp_scrambler::scramblestringw(u16(password).c_str(), scrambled, 512);
    setUserString(kAccountKey, u"userid", u"ann");
    setUserString(kAccountKey, u"password", scrambled);
    dataDir = box.path("data");
    ::mkdir(dataDir.c_str(), 0700);
    setMachineString(kConfigKey, u"Datadir", u16(dataDir));
    // The script is expected to print the path of the database it made. The trailing newlines are
    // cut so that the path can be compared exactly; any other output, or none, throws.
    database = run("'" ULV_SOURCE_DIR "/scripts/onx-create-db.sh' '" + dataDir + "'");
    while (!database.empty() && database.back() == '\n') database.pop_back();
    if (database != dataDir + "/onxdata.sqlite") throw std::runtime_error("database not created: " + database);
}

std::string OnlineClient::write(const std::string& name, const std::string& bytes) const {
    std::string p = box.path(name);
    ulvtest::writeFile(p, bytes);
    return p;
}

void Job::addRecipient(const char* number, const std::u16string& first) {
    // Zeroed first, so that a shorter number or name is followed by a terminator; both are cut
    // after 63 characters.
    RecipientRecord r{};
    std::strncpy(r.faxNumber, number, 63);
    std::copy(first.begin(), first.begin() + std::min<std::size_t>(first.size(), 63), r.firstName);
    recipients.push_back(r);
}

void Job::attach(const std::string& path) {
    paths.push_back(u16(path));
    // "/tmp/a.pdf" gives the name "a.pdf". Without a slash, rfind returns npos, and adding 1 wraps
    // to 0, which takes the whole path.
    names.push_back(u16(path.substr(path.rfind('/') + 1)));
}

// Call it after the last addRecipient and attach: the record points into this object's vectors and
// strings, which may move when more are added. Calling it again rebuilds the recipient and
// attachment pointers.
const SendMessageExRecord* Job::finish() {
    rec.recipients = recipients.empty() ? nullptr : recipients.data();
    rec.recipientCount = static_cast<std::uint32_t>(recipients.size());
    attachments.clear();
    for (std::size_t i = 0; i < paths.size(); ++i) attachments.push_back({0, paths[i].c_str(), names[i].c_str()});
    rec.attachments = attachments.empty() ? nullptr : attachments.data();
    rec.attachmentCount = static_cast<std::uint32_t>(attachments.size());
    if (!subject.empty()) {
        rec.subject = subject.c_str();
        rec.flags |= CGW_F_SUBJECT;
    }
    // Only the pointer is set here: sendJob reads the body only when the flags also contain
    // CGW_F_BODYFILE.
    if (!body.empty()) rec.body = body.c_str();
    return &rec;
}

// Returns the command's standard output. The exit status is not reported, and a pipe that cannot
// be opened gives an empty string, so callers judge by the text.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// Gives one string per row in insertion id order, such as
// "J-1|Unknown|1700000000|5551234|Ann|text"; the last field is the type SQLite stored the name as.
std::vector<std::string> rows(const std::string& database) {
    std::string out = run("sqlite3 -separator '|' '" + database +
                          "' 'SELECT fax_job_id, fax_status, last_modified, fax_phone_number, fax_ccid, "
                          "typeof(fax_ccid) FROM outbound_faxes ORDER BY id'");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        // A last line without a newline ends at the end of the text; `start` then lies past it and
        // the loop stops.
        if (end == std::string::npos) end = out.size();
        lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The handler keeps its own copy of the ids, as it runs when a request arrives, after this
// function has returned. An empty list makes an accepted answer without ids, which judgeAnswer
// reports as CGW_E_ONLINEFAILED.
void acceptWithJobIds(std::vector<std::string> ids) {
    loopback::on<FaxWSLoop::_ns1__SendFaxEx, FaxWSLoop::_ns1__FaxSendExResponse>(
        "SendFaxEx", [ids](struct soap* s, auto&, auto& response) {
            response.return_ = true;
            response.FaxJobIds = FaxWSLoop::soap_new_ns1__FaxJobIds(s);
            for (const std::string& id : ids) {
                auto* jobId = FaxWSLoop::soap_new_ns1__FaxJobId(s);
                jobId->JobId = id;
                response.FaxJobIds->item.push_back(jobId);
            }
            return SOAP_OK;
        });
}

}  // namespace onxtest
