/*
 * Sends one job record as a fax or an SMS, chosen by a flag, and reduces the outcome to a gateway
 * code. The server address is checked first, then the whole request is built in memory, and only
 * after that is the connection set up, the call made and the exchange ended. The request holds raw
 * pointers into a local RequestStore and, for a fax, a local deque of file bytes, so both must
 * outlive the call. Fax problems found while building stop the job before anything goes over the
 * network.
 */
#include "sendjob.h"

#include <cerrno>
#include <deque>
#include <string>

#include "cgw/schedule.h"
#include "request.h"
#include "settings.h"
#include "textio/textreaderfactory.h"
#include "w32/text.h"
#include "wsapilog.h"
#include "wsgw/soapsession.h"

namespace bxwsapi {
namespace {

std::string utf8(const char16_t* text) { return w32::text::utf16ToUtf8(w32::text::view(text)); }

// Whether an answer lists job ids of which none carries an id: such an
// answer has not named the job it took. (An answer without the list is
// judged by its result alone.)
template <class Entry>
bool onlyEmptyIds(const std::vector<Entry*>* ids, LONG64* Entry::*id) {
    if (!ids || ids->empty()) return false;
    // One entry with an id is enough to accept the list. Null entries and null id pointers count
    // as empty: two entries without ids give true, while one without and one with give false. Only
    // the pointer is tested, not the number behind it.
    for (const Entry* e : *ids)
        if (e && e->*id) return false;
    return true;
}

// The server's answer to a call: CGW_OK only when the call itself succeeded,
// the answer says Success and its job ids are not all empty. An answer that
// failed half-way, or that lacks its result, never counts as sent.
std::int32_t resultOf(int rc, const BxWs::ns2__BXResult* result, bool emptyIds, const char* failedCall,
                      const char* refused, const char* succeeded) {
    // The checks run from transport to content, since the result and the ids mean something only
    // once the call itself went through. Failures of the call give CGW_E_WSCONNECT, answers that
    // do not confirm the job give CGW_E_WSREFUSED.
    if (rc != SOAP_OK) {
        logError("Request to %s failed, soap error: %d", failedCall, rc);
        // A certificate problem gets a second log line but keeps the same return code.
        if (rc == wsgw::kTlsFailure) logError("SSL Certificate error");
        return CGW_E_WSCONNECT;
    }
    if (!result) {
        logError("%s did not succeed, the answer holds no result", refused);
        return CGW_E_WSREFUSED;
    }
    if (*result != BxWs::ns2__BXResult__Success) {
        logError("%s did not succeed, error: %d", refused, static_cast<int>(*result));
        return CGW_E_WSREFUSED;
    }
    if (emptyIds) {
        logError("%s did not succeed, the answer names no job id", refused);
        return CGW_E_WSREFUSED;
    }
    logInfo("%s", succeeded);
    return CGW_OK;
}

// One request on the shared context: TLS set-up, the call, the clean-up
// (after every attempt, a failed set-up included).
template <class Call>
std::int32_t exchange(Call call) {
    std::int32_t result;
    if (!wsgw::setUpTls(caFile().c_str())) {
        logError("Opening SOAP connection failed");
        result = CGW_E_WSCONNECT;
    } else {
        // The callback must judge its response before it returns and hand back only a code,
        // because the exchange is ended right after it.
        result = call();
    }
    wsgw::endExchange();
    return result;
}

// The body file of a fax, loaded whole; the building goes on whatever
// happens, with the failure's code recorded.
void addBodyFile(RequestStore& store, BxWs::ns2__MessageDetails& details, const char16_t* path,
                 std::deque<std::vector<unsigned char>>& files, std::int32_t& recorded) {
    LoadedFile f = loadFile(path);
    switch (f.stage) {
        case LoadedFile::Stage::None:
            // The bytes move into the deque before fileData takes their address, as f is gone when
            // this function returns. Adding to the end of a deque leaves its existing elements in
            // place, so earlier pointers stay valid.
            files.push_back(std::move(f.bytes));
            details.MessageBodyFile = fileData(store, u"BodyFile.txt", files.back());
            return;
        case LoadedFile::Stage::Open:
        case LoadedFile::Stage::Size:
            logInfo("Failed obtaining body text file size for file:'%s', Error %u", utf8(path).c_str(),
                    static_cast<unsigned>(f.error));
            break;
        case LoadedFile::Stage::Memory: logError("Not Enough Memory to load body text file"); break;
        case LoadedFile::Stage::Read:
            logError("Failed reading data from body text file, Error %u", static_cast<unsigned>(f.error));
            break;
        case LoadedFile::Stage::Short:
            logError("ReadFile did not read the same amount of bytes requested, %d != %d", static_cast<int>(f.size),
                     static_cast<int>(f.shortRead));
            break;
    }
    // Replaces a code recorded earlier: a job with no sender address and an unreadable body file
    // ends with the file's code.
    recorded = f.code;
}

// The attachments in the job's order. The first one that cannot be loaded
// stops the loop and the job (its code is returned).
std::int32_t addAttachments(RequestStore& store, BxWs::ns2__ArrayOfFileData& list, const SendMessageExRecord& job,
                            std::deque<std::vector<unsigned char>>& files) {
    if (!job.attachments) return CGW_OK;
    for (std::uint32_t i = 0; i < job.attachmentCount; ++i) {
        const char16_t* path = job.attachments[i].path;
        // A null or empty path is logged and coded just like a file that is not there.
        if (!path || !*path) {
            logError("One of supplied attachments does not exist");
            return CGW_E_OPENATTACH;
        }
        logInfo("cgwSendMessageEx _ Adding attachment. File:'%s' [0.8#%d]", utf8(path).c_str(), static_cast<int>(i));
        LoadedFile f = loadFile(path);
        switch (f.stage) {
            case LoadedFile::Stage::None: break;
            case LoadedFile::Stage::Open:
                // Only the log text differs here; a missing file and one that cannot be opened
                // return the same code.
                if (f.error == ENOENT)
                    logError("One of supplied attachments does not exist");
                else
                    logError("CreateFile failed opening attachment file for reading, Error %u",
                             static_cast<unsigned>(f.error));
                return f.code;
            case LoadedFile::Stage::Size:
                logInfo("Failed obtaining Attachment file size for file:'%s', Error %u", utf8(path).c_str(),
                        static_cast<unsigned>(f.error));
                return f.code;
            case LoadedFile::Stage::Memory: logError("Not Enough Memory to load attachment file"); return f.code;
            case LoadedFile::Stage::Read:
                logError("Failed reading data from attachment file, Error %u", static_cast<unsigned>(f.error));
                return f.code;
            case LoadedFile::Stage::Short:
                logError("ReadFile did not read the same amount of bytes requested, %d != %d", static_cast<int>(f.size),
                         static_cast<int>(f.shortRead));
                return f.code;
        }
        files.push_back(std::move(f.bytes));
        // Only the last part of the path travels, so two files of the same name from different
        // folders go out under one name, in the job's order.
        list.FileData.push_back(fileData(store, fileNameOfPath(w32::text::view(path)), files.back()));
    }
    return CGW_OK;
}

// Builds the fax request and sends it only when no problem turned up. A missing sender address, an
// invalid schedule or an unreadable body file is recorded and the building goes on, so further
// problems are logged in the same run. An attachment that fails returns at once, and its code wins
// over a recorded one.
std::int32_t sendFax(const SendMessageExRecord& job, const std::string& serverUrl) {
    const std::string endpoint = serverUrl + BxWs::kFaxServicePath;
    RequestStore store;
    std::deque<std::vector<unsigned char>> files;  // the bytes the request points at
    std::int32_t recorded = CGW_OK;

    BxWs::_ns2__SendFax request;
    request.user = loginRecord(store);
    request.recipients = recipientList(store, job);
    logInfo("%d recipients added", static_cast<int>(request.recipients->UserDetails.size()));

    std::optional<std::string> email;
    // Null and empty differ: an empty address counts as given and fills Email, while a null one
    // leaves it unassigned and fails the job below.
    if (job.senderEmail) email = job.senderEmail;
    request.senderdetails = senderDetails(store, job.senderName, email);
    if (!job.senderEmail) {
        logError("No Sender Email specified");
        recorded = CGW_E_GENERIC;
    }

    auto* details = store.make<BxWs::ns2__MessageDetails>();
    request.messagedetails = details;
    // Without the flag a null is passed, which becomes an empty subject, so the element is
    // assigned in either case.
    details->Subject = store.wide((job.flags & CGW_F_SUBJECT) ? job.subject : nullptr);
    if ((job.flags & CGW_F_COVERPAGE) && job.coverPage)
        details->Coverpage = store.wide(w32::text::toWide(job.coverPage));
    else
        details->Coverpage = store.wide(u"");
    details->Resolution = store.keep((job.flags & CGW_F_HIGHRES) ? BxWs::ns2__FaxResolution__High
                                                                 : BxWs::ns2__FaxResolution__Normal);
    // Priority and billing code are assigned only when both the flag and the record are there.
    if ((job.flags & CGW_F_EXTRA) && job.extra) {
        details->Priority = store.keep(faxPriority(job.extra->priority));
        const auto& code = job.extra->billingCode;
        // Bounded by the array, so a billing code that fills it completely needs no terminator.
        std::size_t n = 0;
        while (n < std::size(code) && code[n]) ++n;
        details->BillingCode = store.wide(std::u16string_view(code, n));
    }
    if ((job.flags & CGW_F_SCHEDULE) && job.schedule) {
        if (auto when = cgw::scheduleFromLocalTime(*job.schedule))
            details->Schedule = store.keep(*when);
        else {
            logError("The schedule is not a valid local time");
            recorded = CGW_E_GENERIC;
        }
    }
    if ((job.flags & CGW_F_BODYFILE) && job.body) addBodyFile(store, *details, job.body, files, recorded);

    details->Attachments = store.make<BxWs::ns2__ArrayOfFileData>();
    if (std::int32_t code = addAttachments(store, *details->Attachments, job, files); code != CGW_OK)
        return code;  // nothing was sent
    // Problems recorded above end the job here, before the first network step.
    if (recorded != CGW_OK) return recorded;

    // Capturing by reference works because exchange runs the callback before it returns, while the
    // endpoint, request, store and file bytes are still alive.
    return exchange([&] {
        BxWs::_ns2__SendFaxResponse response;
        const int rc = BxWs::bxform(wsgw::context(), endpoint.c_str(), &request, &response);
        const bool emptyIds =
            onlyEmptyIds(response.faxjobids ? &response.faxjobids->FaxJobID : nullptr, &BxWs::ns2__FaxJobID::FaxUID);
        return resultOf(rc, response.bxformResult, emptyIds, "Send fax", "bxform", "Fax successfully submitted");
    });
}

// The SMS text: every line of the body file followed by CR LF; nullopt when
// the file cannot be opened.
std::optional<std::u16string> readSmsText(const char16_t* path) {
    if (!path) {
        logError("CreateTextReaderFromFile failed %d", -1);
        return std::nullopt;
    }
    std::string narrow = w32::text::utf16ToUtf8(w32::text::view(path));
    CTextReader* reader = nullptr;
    const w32::HRESULT hr = OpenTextReader(narrow.c_str(), &reader);
    // A negative HRESULT means failure; the pointer is checked as well, since it is used straight
    // after.
    if (hr < 0 || !reader) {
        logError("CreateTextReaderFromFile failed %d", static_cast<int>(hr));
        return std::nullopt;
    }
    std::u16string text;
    const w32::WCHAR* line = nullptr;
    int length = 0;
    while (!reader->IsEndOfFile() && reader->ReadLine(&line, &length)) {
        // The length comes from the reader, so the line is not searched for a terminator. Each
        // line gets its ending, the last one too: "Hi" and "Bob" become "Hi", CR LF, "Bob", CR LF,
        // 9 characters in all. When no line is read the result is an empty text, not nullopt.
        text.append(line, static_cast<std::size_t>(length));
        text += u"\r\n";
    }
    reader->Release();
    return text;
}

// Follows the same pattern as sendFax but needs no deque of file bytes: the body is read as text
// and copied into the store.
std::int32_t sendSms(const SendMessageExRecord& job, const std::string& serverUrl) {
    const std::string endpoint = serverUrl + BxWs::kSmsServicePath;
    RequestStore store;
    BxWs::_ns2__SendSMS request;
    request.user = loginRecord(store);
    // The address comes from the settings here, not from the job record, and having none does not
    // stop the message.
    request.senderdetails = senderDetails(store, job.senderName, readSenderEmail());
    request.recipients = recipientList(store, job);
    logInfo("%d recipients added", static_cast<int>(request.recipients->UserDetails.size()));
    auto* details = store.make<BxWs::ns2__SMSMessageDetails>();
    request.messagedetails = details;
    if (auto text = readSmsText(job.body)) details->MessageContent = store.wide(*text);

    return exchange([&] {
        BxWs::_ns2__SendSMSResponse response;
        const int rc = BxWs::SendSMS(wsgw::context(), endpoint.c_str(), &request, &response);
        const bool emptyIds = onlyEmptyIds(response.jobids ? &response.jobids->JobID : nullptr, &BxWs::ns2__JobID::UID);
        return resultOf(rc, response.SendSMSResult, emptyIds, "Send SMS", "SendSMS", "SMS successfully submitted");
    });
}

}  // namespace

// Checks the job and the address before any file is read. A null job or an absent address gives
// CGW_E_GENERIC, an address that is not allowed gives CGW_E_WSCONNECT. The check sees the address
// as configured; the service path is added later by the chosen sender.
std::int32_t sendJob(const SendMessageExRecord* job) {
    if (!job) return CGW_E_GENERIC;
    std::optional<std::string> url = readServerUrl();
    if (!url) return CGW_E_GENERIC;
    if (!serverUrlAllowed(*url)) return CGW_E_WSCONNECT;
    // The SMS flag decides alone: when it is set, the fax options and attachments of the job are
    // not looked at.
    if (job->flags & CGW_F_SMS) return sendSms(*job, *url);
    return sendFax(*job, *url);
}

}  // namespace bxwsapi
