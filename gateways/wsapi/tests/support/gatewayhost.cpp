/*
 * Builds the shared test host once: a sandbox, test certificates and a folder holding the gateway
 * module, its cacerts.pem and the contact source, from which the module is loaded and its exports
 * are looked up. The setting helpers write to the registry the gateway reads, so the host must
 * exist before they are used. A Job owns the storage of one fax or SMS, and finish() turns it into
 * the record that is passed to the gateway.
 */
#include "gatewayhost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "ulvhlps/registry.h"
#include "w32/text.h"

namespace wsapitest {

using ulvhlps::registry_c;

// The static's initializer runs once, at the first call; later calls return the same object, which
// is not deleted.
Host& host() {
    static Host* h = [] {
        auto* made = new Host;
        made->pki = loopback::makeTestPki(made->box.dir());
        made->moduleFolder = made->box.path("gateway");
        std::filesystem::create_directories(made->moduleFolder);
        made->modulePath = made->moduleFolder + "/bxwsapi.cgw";
        // The module is copied because it looks for cacerts.pem in its own folder, which useCaFile
        // later changes for single tests.
        std::filesystem::copy_file(BXWSAPI_MODULE, made->modulePath);
        std::filesystem::copy_file(made->pki.caFile, made->moduleFolder + "/cacerts.pem");
        // The contact source beside the gateway, as an installation lays it out.
        std::filesystem::copy_file(std::filesystem::path(BXWSAPI_MODULE).parent_path() / "bxaddrbk.so",
                                   made->moduleFolder + "/bxaddrbk.so");
        // Loading comes after the copies and after the sandbox is made, because the module opens
        // its log in the sandbox as it loads.
        made->module = w32::LoadLibraryA(made->modulePath.c_str());
        if (!made->module) throw std::runtime_error("bxwsapi.cgw did not load");
        // A missing export gives a null pointer here and no error; tests that depend on one assert
        // it first.
        auto sym = [made](const char* name) { return w32::GetProcAddress(made->module, name); };
        made->caps = reinterpret_cast<cgwGetCaps_t>(sym("cgwGetCaps"));
        made->info = reinterpret_cast<cgwGetInfo_t>(sym("cgwGetInfo"));
        made->send = reinterpret_cast<cgwSendMessageEx_t>(sym("cgwSendMessageEx"));
        made->book = reinterpret_cast<cgwAddressBook_t>(sym("cgwAddressBook"));
        made->test = reinterpret_cast<TestConnection_t>(sym(kCgwTestConnectionName));
        made->testEx = reinterpret_cast<TestConnectionEx_t>(sym(kCgwTestConnectionExName));
        // The host stays for the program (its module loaded); its folder goes
        // at the program's end, never at the end of a forked child.
        static const pid_t owner = getpid();
        std::atexit([] {
            // A forked child inherits this exit handler, and without the test its exit would
            // delete the folder the parent still uses.
            if (getpid() != owner) return;
            std::error_code ec;
            std::filesystem::remove_all(h->box.dir(), ec);
        });
        return made;
    }();
    return *h;
}

void useCaFile(const std::string& caFile) {
    std::filesystem::copy_file(caFile, host().moduleFolder + "/cacerts.pem",
                               std::filesystem::copy_options::overwrite_existing);
}

void clearSettings() {
    host();  // the settings cleared are those of the host's sandbox
    for (w32::DWORD root : {registry_c::currentuser, registry_c::localmachine}) {
        registry_c key(root);
        key.deletetree(u"SOFTWARE\\Ulv FAX & VOICE");
    }
}

namespace {

void setString(w32::DWORD root, const char16_t* key, const char16_t* name, const std::string& value) {
    registry_c k(root);
    if (!k.open(key, registry_c::writeaccess)) throw std::runtime_error("registry key");
    // Tests write settings as UTF-8 and the registry call takes UTF-16.
    std::u16string v = w32::text::utf8ToUtf16(value);
    k.setstring(name, v.c_str(), 0);
}

}  // namespace

void setServerUrl(const std::string& url) { setString(registry_c::currentuser, kConfigKey, u"ServerUrl", url); }

void setUserString(const char16_t* key, const char16_t* name, const std::string& value) {
    setString(registry_c::currentuser, key, name, value);
}

void setMachineString(const char16_t* key, const char16_t* name, const std::string& value) {
    setString(registry_c::localmachine, key, name, value);
}

void setMachineDword(const char16_t* key, const char16_t* name, w32::DWORD value) {
    registry_c k(registry_c::localmachine);
    if (!k.open(key, registry_c::writeaccess)) throw std::runtime_error("registry key");
    k.setdword(name, value);
}

RecipientRecord recipient(const char* number, const char16_t* first, const char16_t* last, const char16_t* company,
                          const char16_t* department, const char* email) {
    // The record starts zeroed because put() copies the characters without a terminator. Text
    // given to put() must be shorter than its field.
    RecipientRecord r{};
    std::strncpy(r.faxNumber, number, 63);
    std::strncpy(r.email, email, 63);
    auto put = [](char16_t* field, std::u16string_view text) { std::copy(text.begin(), text.end(), field); };
    put(r.firstName, first);
    put(r.lastName, last);
    put(r.company, company);
    put(r.department, department);
    return r;
}

// The record points into this Job, so call finish() after the last change and keep the Job in
// place until the send returns. It may be called again, as the attachment list is rebuilt each
// time.
SendMessageExRecord* Job::finish() {
    rec.recipients = recipients.data();
    rec.recipientCount = static_cast<std::uint32_t>(recipients.size());
    attachments.clear();
    // An attachment without a name of its own uses its path: with two paths and one name, the
    // second is named by its path.
    for (std::size_t i = 0; i < paths.size(); ++i)
        attachments.push_back({0, paths[i].c_str(), i < names.size() ? names[i].c_str() : paths[i].c_str()});
    rec.attachments = attachments.data();
    rec.attachmentCount = static_cast<std::uint32_t>(attachments.size());
    // Empty text becomes a null pointer, which is how a test expresses a field that is not given.
    rec.subject = subject.empty() ? nullptr : subject.c_str();
    rec.body = body.empty() ? nullptr : body.c_str();
    rec.senderEmail = sender.empty() ? nullptr : sender.c_str();
    rec.coverPage = cover.empty() ? nullptr : cover.c_str();
    // Both records are attached whatever the flags say, so a test controls their use through
    // rec.flags.
    rec.extra = &extra;
    rec.schedule = &schedule;
    return &rec;
}

std::u16string u16(const std::string& s) { return w32::text::utf8ToUtf16(s); }

std::string writeFile(const std::string& relative, const std::string& bytes) {
    std::string path = host().box.path(relative);
    // Failing here keeps a test from going on with a missing file and blaming the gateway for it.
    if (!ulvtest::writeFile(path, bytes)) throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace wsapitest
