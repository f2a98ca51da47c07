/*
 * Builds one fax job into a MIME mail and submits it over SMTP, turning every failure into a
 * result code. Registry settings come first, then the body, receivers, sender, XML job file and
 * attachments, and finally the mail is saved to a nameless temporary file whose descriptor goes to
 * the SMTP code. Helpers end a send by throwing a code, while a shared stage variable records
 * which code an exception from the libraries should become. Temporary files and MIME objects
 * belong to local holders, so each way out cleans them up.
 */
#include "sendjob.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "cgw/records.h"
#include "gatewaylog.h"
#include "jobfile.h"
#include "leftovers.h"
#include "mime/mime.h"
#include "smtpsettings/smtpsettings.h"
#include "smtpsubmit.h"
#include "ulvhlps/registry.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace bxsmtpgw {
namespace {

using ulvhlps::registry_c;

constexpr const char16_t* kConfigKey = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config";

// Stops a send with a result; thrown only inside sendJob and caught there.
struct Stop {
    std::int32_t code;
};

// Deletes a file when it goes.
struct TempFile {
    std::string path;
    ~TempFile() {
        if (!path.empty()) w32::DeleteFileA(path.c_str());
    }
};

// Releases the message before the library it was created from. The pointers are filled in one at a
// time, so an early return may leave either null.
struct MimeHolder {
    mime::CUtils* lib = nullptr;
    mime::CMimeMessage* message = nullptr;
    ~MimeHolder() {
        if (message) mime::ReleaseMimeMessage(message);
        if (lib) mime::MimeLibRelease(lib);
    }
};

std::string narrow(std::u16string_view s) { return w32::text::utf16ToUtf8(s); }

// Copies a file into an entity's body stream. A missing or unreadable file
// gives `code` with the logged texts.
void copyFileIntoBody(mime::CMimeEntity* part, const std::u16string& path, std::int32_t code, const char* streamText,
                      const char* openText, const char* copyText, w32::DWORD share = w32::FILE_SHARE_READ) {
    mime::IStream* body = nullptr;
    w32::HRESULT hr = part->GetBodyStream(&body);
    if (w32::FAILED(hr) || !body) {
        logError(streamText, static_cast<unsigned>(hr));
        throw Stop{code};
    }
    mime::StreamRef bodyRef = mime::StreamRef::adopt(body);
    mime::CStreamOnFile source;
    hr = source.Open(path.c_str(), w32::GENERIC_READ, share, w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL);
    if (w32::FAILED(hr)) {
        logError(openText, narrow(path).c_str(), static_cast<unsigned>(hr));
        throw Stop{code};
    }
    std::uint64_t read = 0, written = 0;
    hr = source.CopyTo(body, mime::kCopyWholeFile, &read, &written);
    // A copy that reports success but wrote fewer bytes than it read also ends the send; the log
    // then shows a success value as the error.
    if (w32::FAILED(hr) || read != written) {
        logError(copyText, narrow(path).c_str(), static_cast<unsigned>(hr));
        throw Stop{code};
    }
}

void writeTextIntoBody(mime::CMimeEntity* part, std::u16string_view text) {
    mime::IStream* body = nullptr;
    w32::HRESULT hr = part->GetBodyStream(&body);
    if (w32::FAILED(hr) || !body) {
        logError("cgwSendMessageEx: failed to get body stream[0x%X]", static_cast<unsigned>(hr));
        throw Stop{CGW_E_CREATEBODY};
    }
    mime::StreamRef bodyRef = mime::StreamRef::adopt(body);
    // The text starts with a UTF-8 byte-order mark: "Hi" becomes the five bytes EF BB BF 48 69,
    // and `written` must come back as 5.
    std::string utf8 = "\xEF\xBB\xBF" + w32::text::utf16ToUtf8(text);
    w32::ULONG written = 0;
    hr = body->Write(utf8.data(), static_cast<w32::ULONG>(utf8.size()), &written);
    if (w32::FAILED(hr) || written != utf8.size()) {
        logError("cgwSendMessageEx: failed to write body text[0x%X]", static_cast<unsigned>(hr));
        throw Stop{CGW_E_CREATEBODY};
    }
}

struct Config {
    // Stays -1 when the configuration key cannot be opened, which matches none of the modes that
    // give a receiver.
    int installMode = -1;
    bool online = false;
};

// The cases differ on purpose of the result: no key gives the defaults, a key without InstallMode
// ends the send, and a missing Online value is only logged and counts as false, so the job file is
// attached.
Config readConfig() {
    Config c;
    registry_c key(registry_c::localmachine);
    if (!key.open(kConfigKey, registry_c::readaccess)) return c;  // counts as -1, the call goes on
    w32::DWORD v = 0;
    if (!key.getdword(u"InstallMode", &v)) {
        logError("Mode type cannot be retrieved from the registry!");
        throw Stop{CGW_E_GENERIC};
    }
    c.installMode = static_cast<int>(v);
    if (key.getdword(u"Online", &v)) c.online = v != 0;
    else logInfo("ONLINE value cannot be retrieved from the registry!");
    return c;
}

// Unlike readConfig, a key that cannot be opened ends the send here, because no receiver address
// can be formed without the domain.
std::string readDomain(bool sms) {
    registry_c key(registry_c::localmachine);
    if (!key.open(kConfigKey, registry_c::readaccess)) {
        logError("cgwSendMessageEx Failed to connect to registry!");
        throw Stop{CGW_E_GENERIC};
    }
    auto domain = smtpsettings::readString(key, sms ? u"DomainSMS" : u"DomainFax", 255);
    if (!domain) {
        logError("cgwSendMessageEx Failed to get domain value from registry to registry!");
        throw Stop{CGW_E_GENERIC};
    }
    return narrow(*domain);
}

// `stage` must be set before each group of steps: when a library throws, sendJob returns the last
// value stored. Returns and Stop carry their own code and do not depend on it.
std::int32_t run(const SendMessageExRecord& job, std::int32_t& stage) {
    stage = CGW_E_GENERIC;
    Config config = readConfig();
    auto settings = smtpsettings::readMailSettings();
    if (!settings) {
        logError("SMTP information cannot be obtained from the registry (both HKCU & HKLM)!");
        return CGW_E_GENERIC;
    }
    logInfo("Settings: %s %s %s", settings->useSsl ? "usessl" : "", settings->useAuth ? "useauth" : "",
            settings->useSpa ? "usespa" : "");

    SmtpServer server;
    server.host = narrow(settings->server);
    // "smtps://host" names a server that speaks TLS from the first byte.
    if (server.host.rfind("smtps://", 0) == 0) {
        server.host.erase(0, 8);
        server.implicitTls = true;
    } else if (server.host.rfind("smtp://", 0) == 0) {
        server.host.erase(0, 7);
    }
    for (char c : server.host)
        if (c == '/' || c == '@' || c == '?' || c == '#' || static_cast<unsigned char>(c) <= 0x20) server.host.clear();
    server.port = settings->port;
    server.useTls = settings->useSsl;
    server.caFile = narrow(settings->caFile);
    server.allowPlainAuth = settings->allowPlainAuth;
    // Account and password are copied only when a login is configured; useSpa then chooses NTLM
    // over LOGIN.
    if (settings->useAuth) {
        server.auth = settings->useSpa ? SmtpAuth::Ntlm : SmtpAuth::Login;
        server.account = narrow(settings->account);
        server.password = narrow(settings->password);
    }
    if (server.host.empty()) {
        logError("Failed to set configuration for upload.");
        return CGW_E_GENERIC;
    }

    logInfo("cgwSendMessageEx _ Creating IMessage & IBodyPart objects. [0.0]");
    std::string temp = w32::folders::userTemp();
    // The folder has to be private before anything is put there, since the MIME library, the job
    // file and the saved mail all use it.
    if (temp.empty() || !w32::folders::makePrivateDir(temp)) {
        logError("cgwSendMessageEx: failed to init MIME lib[0x%X]", static_cast<unsigned>(w32::E_ACCESSDENIED));
        return CGW_E_GENERIC;
    }
    // Sweeps up before this send creates files of its own; the number removed does not matter
    // here.
    removeLeftovers(temp);
    MimeHolder m;
    w32::HRESULT hr = mime::MimeLibCreateA(temp.c_str(), &m.lib);
    if (w32::FAILED(hr)) {
        logError("cgwSendMessageEx: failed to init MIME lib[0x%X]", static_cast<unsigned>(hr));
        return CGW_E_GENERIC;
    }
    hr = mime::CreateMimeMessage(&m.message, m.lib);
    if (w32::FAILED(hr)) {
        logError("cgwSendMessageEx: failed to create mime message instance[0x%X]", static_cast<unsigned>(hr));
        return CGW_E_GENERIC;
    }
    mime::CMimeMessage* msg = m.message;

    logInfo("cgwSendMessageEx _ Setting IMessage properties. [0.1]");
    msg->SetHeader("Content-Type", "multipart/alternative");

    bool hasBody = false;
    stage = CGW_E_CREATEBODY;
    // job.body is a path under CGW_F_BODYFILE and the text itself under CGW_F_BODYTEXT. The file
    // wins when both flags are set; with neither, or a null body, the mail gets no text part.
    if ((job.flags & CGW_F_BODYFILE) && job.body) {
        mime::CMimeEntity* text = msg->AddChild("text/plain; charset=\"utf-8\"");
        if (!text) throw Stop{CGW_E_CREATEBODY};
        text->SetHeader("Content-Transfer-Encoding", "base64");
        copyFileIntoBody(text, std::u16string(w32::text::view(job.body)), CGW_E_CREATEBODY,
                         "cgwSendMessageEx: failed to get body stream[0x%X]",
                         "cgwSendMessageEx: failed to init body stream from file[%s], err[0x%X]",
                         "cgwSendMessageEx: failed to copy body stream from file[%s], err[0x%X]");
        hasBody = true;
    } else if ((job.flags & CGW_F_BODYTEXT) && job.body) {
        mime::CMimeEntity* text = msg->AddChild("text/plain; charset=\"utf-8\"");
        if (!text) throw Stop{CGW_E_CREATEBODY};
        text->SetHeader("Content-Transfer-Encoding", "base64");
        writeTextIntoBody(text, w32::text::view(job.body));
        hasBody = true;
    }

    stage = CGW_E_UNKNOWNRECIP;
    std::vector<std::string> envelope;
    if (config.installMode == 1 || config.installMode == 2) {
        std::string domain = readDomain(job.flags & CGW_F_SMS);
        logInfo("cgwSendMessageEx _ Setting recipients information. [Sink mode]");
        std::string list;
        for (std::uint32_t i = 0; job.recipients && i < job.recipientCount; ++i) {
            std::string address = cgw::fieldText(job.recipients[i].faxNumber) + "@" + domain;
            // One unusable address ends the whole send, so a job never goes to only some of its
            // recipients because of a bad number.
            if (!isEnvelopeAddress(address) || !msg->AddHeader("x-receiver", address.c_str())) {
                logError("cgwSendMessageEx: recipient address [%s] cannot be used", address.c_str());
                return CGW_E_UNKNOWNRECIP;
            }
            envelope.push_back(address);
            list += address + ";";
        }
        msg->SetHeader("To", list.c_str());
    } else {
        logInfo("cgwSendMessageEx _ Setting recipients information. [Mailbox mode]");
        // Here the mail goes to one fax mailbox and the job's own recipients do not enter the
        // envelope. Modes other than 3 leave the mailbox empty, and the check for an empty
        // envelope further down refuses the mail.
        std::string mailbox = config.installMode == 3 ? narrow(settings->mailbox) : std::string();
        if (!msg->SetHeader("x-receiver", mailbox.c_str()) || !msg->SetHeader("To", mailbox.c_str()))
            return CGW_E_UNKNOWNRECIP;
        if (!mailbox.empty()) {
            if (!isEnvelopeAddress(mailbox)) {
                logError("cgwSendMessageEx: the fax mailbox [%s] cannot be used", mailbox.c_str());
                return CGW_E_UNKNOWNRECIP;
            }
            envelope.push_back(mailbox);
        }
    }

    stage = CGW_E_GENERIC;
    std::string sender = narrow(settings->sender);
    // Refused before any connection: an address outside ASCII would need
    // SMTPUTF8, which the gateway does not ask for.
    if (settings->sender.empty() || !isAsciiEnvelopeAddress(sender)) {
        logError("The sender email address is invalid. Please check that the form's Email Address option is set "
                 "correctly!");
        return CGW_E_GENERIC;
    }
    msg->SetHeaderW("x-sender", settings->sender.c_str());
    msg->SetMimeVersion(1);
    msg->SetHeaderW("From", settings->sender.c_str());
    if ((job.flags & CGW_F_SUBJECT) && job.subject) msg->SetHeaderW("Subject", job.subject);

    // Declared after the MIME holder and written even when Online is set; in that case it is only
    // kept, not attached.
    bxdxml jobFile;
    int written = jobFile.createbxdataxml(job);
    if (written != 0) {
        logError("bxdxml.createbxdataxml failed.");
        return written;
    }

    stage = CGW_E_CREATEATTACH;
    bool hasJobPart = false;
    if (!config.online) {
        std::u16string name = w32::text::toWide(jobFile.fileName(), w32::CP_ACP);
        mime::CMimeEntity* part = msg->AddAttachment("application/octet-stream", name.c_str(), 0);
        if (!part) throw Stop{CGW_E_GENERIC};
        part->SetHeader("Content-Transfer-Encoding", "quoted-printable");
        // jobFile still holds this file open with write access, so the open has to share writing
        // as well; with the default share it would be refused.
        copyFileIntoBody(part, w32::text::utf8ToUtf16(jobFile.path()), CGW_E_GENERIC,
                         "cgwSendMessageEx: failed to get BXD stream[0x%X]",
                         "cgwSendMessageEx: failed to init BXD stream from file[%s], err[0x%X]",
                         "cgwSendMessageEx: failed to copy body stream from file[%s], err[0x%X]",
                         w32::FILE_SHARE_READ | w32::FILE_SHARE_WRITE);
        hasJobPart = true;
    }
    // The job file stays (open, so no later send takes it for a leftover)
    // until the send ends: its name, which the fax server keys the job by,
    // is unique only while the file exists, and other senders of the user
    // draw names from the same clock. It goes with jobFile on every return.

    for (std::uint32_t i = 0; job.attachments && i < job.attachmentCount; ++i) {
        const CGWATTACH& a = job.attachments[i];
        w32::WIN32_FIND_DATAW found{};
        // Looking the file up first gives a missing file, or a null path, its own result,
        // CGW_E_OPENATTACH. A file that is there but cannot be read gives CGW_E_CREATEATTACH from
        // the copy below.
        w32::HANDLE find = a.path ? w32::FindFirstFileW(a.path, &found) : w32::INVALID_HANDLE_VALUE;
        if (find == w32::INVALID_HANDLE_VALUE) {
            logError("One of supplied attachments does not exist and cannot be included in the mail!");
            return CGW_E_OPENATTACH;
        }
        w32::FindClose(find);
        logInfo("cgwSendMessageEx _ Adding attachment. [0.8#%d]", static_cast<int>(i));
        mime::CMimeEntity* part = msg->AddAttachment("application/octet-stream", a.name ? a.name : u"", 0);
        if (!part) throw Stop{CGW_E_CREATEATTACH};
        part->SetHeader("Content-Transfer-Encoding", "base64");
        copyFileIntoBody(part, std::u16string(w32::text::view(a.path)), CGW_E_CREATEATTACH,
                         "cgwSendMessageEx: failed to get attachment stream[0x%X]",
                         "cgwSendMessageEx: failed to init attachment stream from file[%s], err[0x%X]",
                         "cgwSendMessageEx: failed to copy body stream from file[%s], err[0x%X]");
    }

    stage = CGW_E_GENERIC;
    // Without Online the job file is always attached by now, so this can only stop an online job.
    if (!hasBody && !hasJobPart && job.attachmentCount == 0) {
        logError("cgwSendMessageEx: the job has no body, no job file and no attachment: nothing to send.");
        return CGW_E_GENERIC;
    }
    // Catches both a recipient list without entries in modes 1 and 2 and an empty mailbox in the
    // others.
    if (envelope.empty()) {
        logError("cgwSendMessageEx: the mail has no receiver.");
        return CGW_E_UNKNOWNRECIP;
    }

    // The mail passes once through a private temporary file, which loses
    // its name as soon as it is open: a send that is killed leaves no mail.
    TempFile mailFile;
    char tempName[4096];
    if (!w32::GetTempFileNameA(temp.c_str(), "cgw", 0, tempName)) {
        logError("cgwSendMessageEx: failed to generate temp file name[%d]", static_cast<int>(w32::GetLastError()));
        return CGW_E_GENERIC;
    }
    mailFile.path = tempName;
    mime::CStreamOnFile out;
    // OPEN_EXISTING, because GetTempFileNameA with a unique number of 0 has already created the
    // empty file.
    hr = out.Open(w32::text::utf8ToUtf16(mailFile.path).c_str(), w32::GENERIC_READ | w32::GENERIC_WRITE,
                  w32::FILE_SHARE_READ, w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL);
    auto outFile = w32::FAILED(hr) ? nullptr : w32::files::object(out.Handle());
    if (!outFile) {
        logError("cgwSendMessageEx: failed to init destination stream for message from file[%s], err[0x%X]",
                 mailFile.path.c_str(), static_cast<unsigned>(hr));
        return CGW_E_GENERIC;
    }
    // Once the name is gone the path is cleared, or the destructor could delete a newer file that
    // was given the same name. If unlink fails, the path stays and the destructor does the
    // deleting.
    if (::unlink(mailFile.path.c_str()) == 0) mailFile.path.clear();
    msg->SetMimeVersion(1);
    hr = msg->Save(&out, 0);
    // Save leaves the position behind the text it wrote; without going back to the start the mail
    // would be read from its end.
    if (w32::SUCCEEDED(hr)) hr = out.Seek(0, mime::STREAM_SEEK_SET, nullptr);
    if (w32::FAILED(hr)) {
        logError("cgwSendMessageEx: failed to save MIME message to disk[0x%X]", static_cast<unsigned>(hr));
        return CGW_E_GENERIC;
    }
    // The body files go before the mail is sent: one copy of the mail on disk.
    mime::ReleaseMimeMessage(m.message);
    // Keeps ~MimeHolder from releasing the message twice. `msg` still points to the released
    // object and must not be used from here on.
    m.message = nullptr;

    logInfo("cgwSendMessageEx _ Associating configuration for IMessage object. [0.9]");
    if (server.auth != SmtpAuth::None && server.allowPlainAuth && !server.useTls && !server.implicitTls)
        logInfo("cgwSendMessageEx: smtp_allowplainauth is 1: the login goes in clear when the server offers no TLS");
    logInfo("cgwSendMessageEx _ Uploading message through SMTP. [1.0]");
    // From here an exception counts as a failed send, no longer as a general error.
    stage = CGW_E_SEND;
    SubmitResult sent = submitMail(server, sender, envelope, outFile->fd());
    if (sent.plainLogin)
        logError("cgwSendMessageEx: the login went to the server without TLS (smtp_allowplainauth is 1)");
    if (!sent.ok) {
        logError("cgwSendMessageEx _ SMTP error[%d, %ld, %s]", sent.curlCode, sent.responseCode, sent.error.c_str());
        // The hint is limited to the case where the demand for TLS came from the login: a login is
        // configured, useSsl is off, and curl reports that TLS could not be had.
        if (sent.curlCode == CURLE_USE_SSL_FAILED && server.auth != SmtpAuth::None && !server.useTls)
            logError("cgwSendMessageEx: the server offers no TLS, and a login is sent only over TLS "
                     "(smtp_allowplainauth 1 allows it in clear)");
        return CGW_E_SEND;
    }
    stage = CGW_OK;
    return CGW_OK;
}

}  // namespace

// The boundary for exceptions: nothing thrown while the job runs gets past it, which matters
// because the caller is an extern "C" entry point. A null job is refused before anything is read.
std::int32_t sendJob(const SendMessageExRecord* job) {
    if (!job) return CGW_E_GENERIC;
    std::int32_t stage = CGW_E_GENERIC;
    try {
        return run(*job, stage);
    } catch (const Stop& s) {
        return s.code;
    } catch (const mime::CBaseException& e) {
        std::string text = e.GetMessage() ? narrow(w32::text::view(e.GetMessage())) : std::string();
        logError("cgwSendMessageEx _ COM error[0x%X, %s]", static_cast<unsigned>(e.GetCode()), text.c_str());
        // An exception after the stage has reached CGW_OK must not be returned as success, so it
        // becomes CGW_E_GENERIC.
        return stage == CGW_OK ? CGW_E_GENERIC : stage;
    } catch (...) {
        logError("cgwSendMessageEx _ General Exception error.");
        return stage == CGW_OK ? CGW_E_GENERIC : stage;
    }
}

}  // namespace bxsmtpgw
