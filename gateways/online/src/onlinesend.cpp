/*
 * Turns one job record into a SendFaxEx request, sends it and has the returned job ids recorded.
 * sendJob reads the account from the registry, then fills in the recipients, details, cover text
 * and files; the request holds pointers into these local objects, so they must outlive the call.
 * TLS is set up only once the attachments are loaded, and the account service is asked only when a
 * body text has no cover page. Both services are called through the one context of wsgw.
 */
#include "onlinesend.h"

#include <ctime>
#include <vector>

#include "attachments.h"
#include "cgw/gatewaylog.h"
#include "cgw/schedule.h"
#include "jobtime.h"
#include "sentjobs.h"
#include "textio/textreaderfactory.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include "ulvsoap/accountmgmt.h"
#include "ulvsoap/faxws.h"
#include "ulvsoap/wire_text.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/text.h"
#include "wsgw/soapsession.h"

namespace onx {
namespace {

using cgw::logError;
using cgw::logInfo;
using ulvhlps::registry_c;

constexpr const char* kAccountKey = "SOFTWARE\\Ulv FAX & VOICE\\ONX";
constexpr const char* kConfigKey = "SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config";
constexpr const char* kCoverHistoryKey = "SOFTWARE\\Ulv FAX & VOICE\\bxform Options\\CPHistory";
constexpr const char* kDatabaseName = "onxdata.sqlite";
constexpr int kValueBytes = 256;
constexpr int kRejectedCode = -4502;

// Writes through a volatile pointer, so that the compiler cannot drop the zeroing as dead stores.
// The loop must run before clear(), which sets the size to 0 and would leave it nothing to
// overwrite.
void wipe(std::string& s) {
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// Reads one value through a stack buffer that is zeroed again before returning, since it may have
// held the password. `ok` tells a failed read from a stored empty text; both return an empty
// string.
std::string readValue(registry_c& key, const char* name, bool* ok) {
    char buffer[kValueBytes] = {};
    *ok = key.getstring(name, buffer, sizeof buffer) != 0;
    std::string value = *ok ? std::string(buffer) : std::string();
    volatile char* p = buffer;
    for (int i = 0; i < kValueBytes; ++i) p[i] = 0;
    return value;
}

// The destructor wipes the password on every way out of sendJob, early returns included.
struct Account {
    std::string userId;    // ANSI, as stored
    std::string password;  // plain, ANSI
    std::string databasePath;
    ~Account() { wipe(password); }
};

// Fails only when the user's account key cannot be opened. A value that cannot be read is logged
// and leaves its field empty; an empty databasePath later makes recordSentJobs log the ids' number
// and write nothing.
bool readAccount(Account& account) {
    registry_c user(registry_c::currentuser);
    if (!user.open(kAccountKey, registry_c::readaccess)) {
        logError("ONX information cannot be obtained from registry!");
        return false;
    }
    bool ok = false;
    account.userId = readValue(user, "userid", &ok);
    if (!ok) logError("Could not read ONX Account User ID");
    std::string scrambled = readValue(user, "password", &ok);
    if (!ok) {
        logError("Could not read ONX Account password");
    } else {
        // Sized for two stored characters per plain one, plus the terminator: 16 scrambled
        // characters give a buffer of 9.
        std::string plain(scrambled.size() / 2 + 1, '\0');
        ulvhlps::hlp_scrambler::unscramblestring(scrambled.c_str(), plain.data());
        // Assigning from c_str() stops at the first NUL, so the unused rest of the buffer does not
        // become part of the password.
        account.password.assign(plain.c_str());
        wipe(plain);
    }
    wipe(scrambled);
    user.close();

    registry_c machine(registry_c::localmachine);
    if (machine.open(kConfigKey, registry_c::readaccess)) {
        std::string folder = readValue(machine, "Datadir", &ok);
        if (!ok) {
            logError("Data file cannot be retrieved from the registry!");
        } else if (!folder.empty()) {
            // "/data" and "/data/" both lead to "/data/onxdata.sqlite".
            if (folder.back() != '/') folder += '/';
            account.databasePath = folder + kDatabaseName;
        }
    }
    return true;
}

// The last cover page chosen in the form, empty when none is stored.
std::string lastCoverPage() {
    registry_c history(registry_c::currentuser);
    if (!history.open(kCoverHistoryKey, registry_c::readaccess)) return {};
    bool ok = false;
    std::string name = readValue(history, "CPLastSel", &ok);
    return ok ? name : std::string();
}

// The body file's lines, each followed by CR LF; `hasText` when any is not
// empty. False when the file cannot be opened or read.
bool readBodyFile(const char16_t* path, std::u16string& text, bool& hasText) {
    w32::HANDLE file = w32::CreateFileW(path, w32::GENERIC_READ, w32::FILE_SHARE_READ | w32::FILE_SHARE_WRITE,
                                        nullptr, w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == w32::INVALID_HANDLE_VALUE) {
        logError("The body file cannot be opened, Error %u", static_cast<unsigned>(w32::GetLastError()));
        return false;
    }
    CTextReader* reader = nullptr;
    if (CreateTextReader(file, &reader) < 0 || !reader) {
        logError("No text reader could be made for the body file");
        w32::CloseHandle(file);
        return false;
    }
    while (!reader->IsEndOfFile()) {
        const w32::WCHAR* line = nullptr;
        int length = 0;
        if (!reader->ReadLine(&line, &length)) break;
        // A file of blank lines still yields CR LF pairs but leaves `hasText` false, and sendJob
        // then skips the account check.
        if (length > 0) hasText = true;
        text.append(line, static_cast<std::size_t>(length));
        text += u"\r\n";
    }
    // The reader works on the handle, so it is released before the handle is closed.
    reader->Release();
    w32::CloseHandle(file);
    return true;
}

// The account check: the account's default cover page when one is wanted.
// False when the job must not be sent (a body text without a cover page).
bool checkAccount(const Account& account, bool coverWanted, std::string& coverName) {
    // The request refers to these locals by pointer, so they stay in scope until the call has
    // returned; the password's wire copy is wiped only after that.
    AccountMgmt::ns2__Authentication authentication;
    std::string password = ulvsoap::toWire(account.password);
    std::string user = ulvsoap::toWire(account.userId);
    authentication.Password = &password;
    authentication.Username = &user;
    AccountMgmt::ns2__GetAuthenticatedUserAccountRequest inner;
    inner.Authentication = &authentication;
    AccountMgmt::_ns2__GetAuthenticatedUserAccount request;
    request.request = &inner;
    AccountMgmt::_ns2__GetAuthenticatedUserAccountResponse response;
    int rc = AccountMgmt::soap_call___ns5__GetAuthenticatedUserAccount(wsgw::context(), nullptr, nullptr, &request,
                                                                        &response);
    wipe(password);
    const auto* result = response.GetAuthenticatedUserAccountResult;
    // A check that fails, or that the service refuses, does not stop the job: the result is true
    // with `coverName` left empty, and sendJob goes on to send without a cover page name.
    if (rc != SOAP_OK || !result) {
        logError("Request to get User Account details failed");
        return true;
    }
    if (!result->Success) {
        logError("Call to get User Account details returned false, message %s",
                 result->Message ? result->Message->c_str() : "");
        return true;
    }
    if (!coverWanted) {
        logError("Account Coverpage option set to 'Body Text' but Use Coverpage option is disabled. This will be "
                 "rejected by BXO");
        return false;
    }
    const AccountMgmt::ns2__UserAccount* acct = result->UserAccount;
    // Each level of the answer is a pointer that may be null, so each is tested before the next is
    // followed.
    if (acct && acct->OutboundDefaults && acct->OutboundDefaults->CoverPage && acct->OutboundDefaults->CoverPage->Name) {
        coverName = *acct->OutboundDefaults->CoverPage->Name;
        logInfo("Coverpage option set to 'Body Text', Account CP selected is %s", coverName.c_str());
    } else {
        logError("The account names no default cover page");
    }
    return true;
}

// Judges the service's answer; fills `jobIds` only for an accepted job.
std::int32_t judgeAnswer(const FaxWS::_ns1__FaxSendExResponse& answer, std::vector<std::string>& jobIds) {
    if (!answer.return_) {
        if (answer.WSError) {
            logError("bxform did not succeed, ErrorCode: %d Error string: %s", answer.WSError->ErrorCode,
                     answer.WSError->ErrorString.c_str());
            return answer.WSError->ErrorCode == kRejectedCode ? CGW_E_ONLINEREJECTED : CGW_E_ONLINEFAILED;
        }
        logError("bxform did not succeed");
        return CGW_E_ONLINEFAILED;
    }
    // The ids pair with the recipients by position. An empty or blank id
    // names no job: it keeps its place but is neither counted nor recorded.
    bool named = false;
    if (answer.FaxJobIds)
        for (const FaxWS::ns1__FaxJobId* id : answer.FaxJobIds->item) {
            const bool blank = !id || id->JobId.find_first_not_of(" \t\r\n") == std::string::npos;
            // Ids "A", " " and "C" are stored as "A", "" and "C", so "C" still belongs to the
            // third recipient.
            jobIds.push_back(blank ? std::string() : id->JobId);
            named = named || !blank;
        }
    if (!named) {
        // When no id names a job, the placeholders are removed too, so the caller gets an empty
        // list along with the failure.
        jobIds.clear();
        logError("Error in bxform, no jobid returned");
        return CGW_E_ONLINEFAILED;
    }
    return CGW_OK;
}

}  // namespace

std::int32_t sendJob(const SendMessageExRecord* job, const std::string& caFile) {
    if (!job) return CGW_E_GENERIC;
    Account account;
    if (!readAccount(account)) return CGW_E_GENERIC;

    FaxWS::_ns1__SendFaxEx request;
    request.UserID = ulvsoap::toWire(account.userId);
    request.strPIN = ulvsoap::toWire(account.password);
    // Refers to the PIN inside the request, so it must be declared after it: locals are destroyed
    // in reverse order, and the text is wiped while the request still exists.
    struct WipePin {
        std::string& pin;
        ~WipePin() { wipe(pin); }
    } wipePin{request.strPIN};

    FaxWS::ns1__FaxJobRecipients recipients;
    // Given its full size at once, because recipients.item keeps pointers to the elements and a
    // later growth would move them. A null recipient list counts as no recipients, whatever the
    // count says.
    std::vector<FaxWS::ns1__FaxJobRecipient> recipientEntries(job->recipients ? job->recipientCount : 0);
    std::vector<SentRecipient> sent;
    for (std::size_t i = 0; i < recipientEntries.size(); ++i) {
        const RecipientRecord& r = job->recipients[i];
        std::u16string first(w32::text::view(r.firstName).substr(0, kCgwNameChars));
        // The number may fill its field without a terminator, so the search for its end is bounded
        // by the field's size.
        std::string number(r.faxNumber, strnlen(r.faxNumber, sizeof r.faxNumber));
        recipientEntries[i].RecipFaxNumber = ulvsoap::toWire(number);
        recipientEntries[i].RecipName = ulvsoap::toWide(first);
        recipients.item.push_back(&recipientEntries[i]);
        // Filled in request order, with the number in its wire form: recordSentJobs pairs the n-th
        // job id with the n-th entry here.
        sent.push_back({recipientEntries[i].RecipFaxNumber, first});
    }
    request.Recipients = &recipients;
    if (job->attachmentCount == 0) logInfo("No Attachments specified");
    logInfo("%d recipients added", static_cast<int>(recipientEntries.size()));

    FaxWS::ns1__FaxJob details;
    if (job->senderName) details.SenderCSID = ulvsoap::toWide(w32::text::view(job->senderName));
    if (job->subject) details.CoverSubject = ulvsoap::toWide(w32::text::view(job->subject));
    details.Resolution = "High";
    // Read once, for two uses: the start of a job without a valid schedule, and the time recorded
    // with the job ids. A scheduled job is thus recorded with the time it was submitted, not the
    // time it starts.
    const std::time_t now = std::time(nullptr);
    std::time_t start = now;
    if ((job->flags & CGW_F_SCHEDULE) && job->schedule) {
        if (auto chosen = cgw::scheduleFromLocalTime(*job->schedule))
            start = *chosen;
        else
            logError("The job's schedule names no valid time: the job starts now");
    }
    details.JobScheduleStartType = 1;
    details.JobScheduleStartDate = utcText(start);
    // Counted from the start, not from now: a job scheduled for 18:00:00 UTC expires at 18:07:00
    // UTC.
    details.JobExpiryDate = utcText(start + kJobLifetimeSeconds);
    request.JobDetails = &details;

    bool bodyHasText = false;
    const bool coverWanted = (job->flags & CGW_F_COVERPAGE) != 0;
    if ((job->flags & CGW_F_BODYFILE) && job->body) {
        std::u16string text;
        // When the body file cannot be opened, the job goes on without cover text, and
        // `bodyHasText` stays false.
        if (readBodyFile(job->body, text, bodyHasText)) {
            details.CoverText = ulvsoap::toWide(text);
            logInfo("CoverText set (%d characters)", static_cast<int>(text.size()));
            if (coverWanted) {
                std::string name = lastCoverPage();
                if (!name.empty()) {
                    details.CoverName = ulvsoap::toWire(name);
                    logInfo("Coverpage set to %s", name.c_str());
                }
            }
            if (details.CoverName.empty()) logInfo("Coverpage not set");
        }
    }

    std::vector<LoadedFile> loaded;
    std::int32_t result = loadAttachments(*job, loaded);
    if (result != CGW_OK) return result;
    FaxWS::ns1__FaxJobFiles files;
    // files.item points into this vector, and its entries point into the buffers of `loaded`;
    // neither may change until the send has returned.
    std::vector<FaxWS::ns1__FaxJobFile> fileEntries(loaded.size());
    // An attachment of 0 bytes points here with size 0, so that its entry still carries a pointer
    // that is not null.
    static unsigned char empty[1] = {0};
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        fileEntries[i].FileIndex = static_cast<int>(i);
        fileEntries[i].FileTypeId = loaded[i].typeId;
        fileEntries[i].FileData.__ptr = loaded[i].size ? loaded[i].bytes.get() : empty;
        fileEntries[i].FileData.__size = loaded[i].size;
        files.item.push_back(&fileEntries[i]);
    }
    if (!loaded.empty()) request.FaxJobFiles = &files;

    // Declared before the TLS setup, so that a failed setup, a refused account check and a failed
    // send all end the exchange. It is destroyed before the request data declared above it.
    struct EndExchange {
        ~EndExchange() { wsgw::endExchange(); }
    } endExchange;
    if (!wsgw::setUpTls(caFile.c_str())) {
        logError("Opening SOAP connection failed");
        return CGW_E_ONLINEFAILED;
    }

    // A body of "Hello" with no cover name set comes here. The same body with a cover page from
    // the form, or a body of blank lines, does not.
    if (bodyHasText && details.CoverName.empty()) {
        std::string name;
        if (!checkAccount(account, coverWanted, name)) return CGW_E_ONLINEFAILED;
        // The name may still be empty when the check failed or the account has no default; the job
        // is sent all the same.
        details.CoverName = name;
    } else {
        logInfo("Coverpage check skipped");
    }

    FaxWS::_ns1__FaxSendExResponse answer;
    int rc = FaxWS::soap_call___ns3__SendFaxEx(wsgw::context(), nullptr, nullptr, &request, &answer);
    if (rc != SOAP_OK) {
        // What a failed call read is not an answer: the job may or may not
        // have gone, and it is not recorded as sent.
        logError("Request to Send fax failed");
        if (answer.WSError) logError("bxform error string: '%s'", answer.WSError->ErrorString.c_str());
        return CGW_E_ONLINEFAILED;
    }
    std::vector<std::string> jobIds;
    result = judgeAnswer(answer, jobIds);
    if (result == CGW_OK) {
        recordSentJobs(account.databasePath, jobIds, sent, now);
        logInfo("Fax successfully submitted");
    }
    return result;
}

}  // namespace onx
