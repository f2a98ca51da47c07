// What the online gateway's tests share: a process-wide folder holding a
// copy of onx.cgw with the test authority as its "cacerts.pem", the loopback
// online service (fax and account services on one TLS host), the settings a
// configured client has, jobs with their storage and the sent-jobs database
// read back with the sqlite3 command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cgw/clientgateway.h"
#include "loopback_server.h"
#include "sandbox.h"
#include "test_pki.h"

namespace onxtest {

// Created once per process; the copy of onx.cgw lies in folder().
struct GatewayCopy {
    std::string folder;
    std::string path;  // folder + "/onx.cgw"
    std::string logFile;  // the gateway's log
    loopback::TestPki pki;
};
const GatewayCopy& gatewayCopy();

// The nine entry points of the copy, loaded at first use.
struct Gateway {
    w32::HMODULE module = nullptr;
    cgwGetCaps_t caps = nullptr;
    cgwGetInfo_t info = nullptr;
    cgwLogon_t logon = nullptr;
    cgwLogonEx_t logonEx = nullptr;
    cgwLogoff_t logoff = nullptr;
    cgwSendMessage_t sendPlain = nullptr;
    cgwSendMessageEx_t send = nullptr;
    cgwAddressBook_t book = nullptr;
    cgwInitAddressBook_t initBook = nullptr;
};
const Gateway& gateway();
// Whether gateway() has loaded the copy in this process already.
bool gatewayLoaded();

// Registry helpers (HKCU = current user, HKLM = local machine).
void setUserString(const char16_t* key, const char16_t* name, const std::u16string& value);
void setMachineString(const char16_t* key, const char16_t* name, const std::u16string& value);
void deleteUserKey(const char16_t* key);

inline constexpr const char16_t* kAccountKey = u"SOFTWARE\\Ulv FAX & VOICE\\ONX";
inline constexpr const char16_t* kConfigKey = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config";
inline constexpr const char16_t* kCoverHistoryKey = u"SOFTWARE\\Ulv FAX & VOICE\\bxform Options\\CPHistory";

// A sandbox configured as an online client: account "ann" / the password
// given, the service host on the loopback server, "Datadir" = data/ with the
// database made by scripts/onx-create-db.sh.
struct OnlineClient {
    explicit OnlineClient(const std::string& password = "s3cret-pw");
    // Made before the sandbox, which then points the process's folders at itself.
    const GatewayCopy& copy = gatewayCopy();
    ulvtest::Sandbox box;
    std::unique_ptr<loopback::LoopbackServer> server;
    std::string dataDir;
    std::string database;
    std::string write(const std::string& name, const std::string& bytes) const;
};

// A job with its storage; finish() points the record at it.
struct Job {
    SendMessageExRecord rec{};
    std::vector<RecipientRecord> recipients;
    std::vector<std::u16string> paths, names;
    std::vector<CGWATTACH> attachments;
    std::u16string subject, body;
    void addRecipient(const char* number, const std::u16string& first = u"");
    void attach(const std::string& path);
    const SendMessageExRecord* finish();
};

// Rows of outbound_faxes as "job|status|time|number|name|typeof(name)", in
// the order written; read by the sqlite3 command.
std::vector<std::string> rows(const std::string& database);
// Runs a shell command and returns its standard output.
std::string run(const std::string& command);

// Serves SendFaxEx with these job ids (return true).
void acceptWithJobIds(std::vector<std::string> ids);

std::u16string u16(const std::string& utf8);

}  // namespace onxtest
