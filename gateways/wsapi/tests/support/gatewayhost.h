// What the gateway tests share: one sandbox for the whole test program (the
// gateway's log is opened in it when the module is loaded), the gateway
// loaded from a folder of its own with the test CA as "cacerts.pem" beside
// it, the test PKI, the settings, and job records with their storage.
#pragma once

#include <string>
#include <vector>

#include "cgw/clientgateway.h"
#include "sandbox.h"
#include "test_pki.h"
#include "w32/module.h"

namespace wsapitest {

struct Host {
    ulvtest::Sandbox box;
    loopback::TestPki pki;
    std::string moduleFolder;
    std::string modulePath;
    w32::HMODULE module = nullptr;
    cgwGetCaps_t caps = nullptr;
    cgwGetInfo_t info = nullptr;
    cgwSendMessageEx_t send = nullptr;
    cgwAddressBook_t book = nullptr;
    TestConnection_t test = nullptr;
    TestConnectionEx_t testEx = nullptr;
};
// Made at first use, for the rest of the program.
Host& host();

// Puts `caFile` beside the loaded gateway as its "cacerts.pem".
void useCaFile(const std::string& caFile);
// Removes every setting of the suite under both roots of the host's sandbox.
void clearSettings();
void setServerUrl(const std::string& url);  // HKCU, as the form writes it ("ServerUrl")
void setUserString(const char16_t* key, const char16_t* name, const std::string& value);
void setMachineString(const char16_t* key, const char16_t* name, const std::string& value);
void setMachineDword(const char16_t* key, const char16_t* name, w32::DWORD value);

inline constexpr const char16_t* kConfigKey = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config";
inline constexpr const char16_t* kIntranetKey = u"SOFTWARE\\Ulv FAX & VOICE\\Intranet";

RecipientRecord recipient(const char* number, const char16_t* first = u"", const char16_t* last = u"",
                          const char16_t* company = u"", const char16_t* department = u"", const char* email = "");

// One job with its storage; finish() points the record at it.
struct Job {
    SendMessageExRecord rec{};
    SendMessageExtraRecord extra{};
    w32::SYSTEMTIME schedule{};
    std::vector<RecipientRecord> recipients;
    std::vector<std::u16string> paths;
    std::vector<std::u16string> names;
    std::vector<CGWATTACH> attachments;
    std::u16string subject, body;
    std::string sender, cover;
    SendMessageExRecord* finish();
};

std::u16string u16(const std::string& s);
// Writes a file in the sandbox and returns its path.
std::string writeFile(const std::string& relative, const std::string& bytes);

}  // namespace wsapitest
