/*
 * Hands a composed message to a fax gateway module. OnFaxSend runs cgwbxform for each gateway;
 * that asks what the module supports, fills either the extended or the plain record, and makes the
 * call through the optional runner. The records hold raw pointers into strings and vectors of
 * JobRecords, so the job is shared between cgwbxform and the call and must outlive both. A mutex
 * lets one gateway call run at a time, and the temporary body file goes with the job.
 */
#include "bxform/sending.h"

#include "bxform/resultcodes.h"
#include "cgw/records.h"
#include "textio/textwriter.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/path.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/module.h"
#include "w32/text.h"
#include "w32/time.h"

namespace bxform {
namespace {

// One more load of the gateway's module, for as long as a call into it runs
// (the binder may unload it meanwhile).
std::shared_ptr<void> holdModule(const GatewayBinder& gateway) {
    char path[4096] = {};
    // A result as large as the buffer means that the path was cut off, so it cannot be used to
    // load the module.
    const w32::DWORD n = w32::GetModuleFileNameA(gateway.module(), path, sizeof path);
    if (n == 0 || n >= sizeof path) return {};
    w32::HMODULE module = w32::LoadLibraryA(path);
    if (!module) return {};
    // The deleter gives back the load made above once the last copy of the call is gone.
    return std::shared_ptr<void>(static_cast<void*>(module),
                                 [](void* m) { w32::FreeLibrary(static_cast<w32::HMODULE>(m)); });
}

}  // namespace

// Runs when the last owner lets go. If the wait was given up, that is the call still running, so
// the gateway can read the body file to its end.
JobRecords::~JobRecords() {
    if (!bodyFile.empty()) w32::DeleteFileW(bodyFile.c_str());
}

int CMessageSender::OnFaxSend(const ComposedMessage& message, GatewayBinder& first, GatewayBinder* second) {
    // The first gateway decides the outcome: if it fails, the second is not tried, and the result
    // of the second is not passed on.
    if (!cgwbxform(first, message, 0)) return 0;
    if (second && second->loaded()) cgwbxform(*second, message, 1);
    return 1;
}

void CMessageSender::ShowSendError(std::int32_t code, w32::HWND focus) {
    shared_.LogInfo(">> ShowSendError() - Entered");
    shared_.LogInfo("\t - Checking which of the send errors was generated. The error is...%d", code);
    const CFormResources& res = shared_.resources();
    std::u16string word = res.text(sms_ ? ids::kWordSms : ids::kWordFax);
    // The message is a general sentence with the word for fax or SMS, followed by the text for the
    // code.
    std::u16string text = res.format(ids::kSendFailed, word.c_str()) +
                          res.text(sendErrorTextId(code, data_.smtpGateway != 0));
    shared_.LogInfo("\t - Showing the custom error message.");
    shared_.MessageBoxText(text, 0, MB_ICONERROR, 0, owner_, focus);
    shared_.LogInfo("<< ShowSendError() - Finished");
}

// Returns 1 only when the gateway was called and answered 0. A failed preparation, an abandoned
// wait, a gateway error and a module offering neither kind of send all give 0.
int CMessageSender::cgwbxform(GatewayBinder& gateway, const ComposedMessage& message, int silent, w32::HWND focus) {
    shared_.LogInfo(">> cgwbxform() - Entered");
    if (!gateway.loaded()) return 0;
    // Zero-filled records, owned by the call; freed and the body file deleted
    // when the call has ended.
    auto job = std::make_shared<JobRecords>();
    const CFormResources& res = shared_.resources();

    if (message.recipients.empty()) {
        std::u16string word = res.text(sms_ ? ids::kWordSms : ids::kWordFax);
        shared_.LogInfo("<< GetListPtr() - Finished: There are no recipients in the TO and CC lists!");
        shared_.MessageBoxText(res.format(ids::kNoRecipients, word.c_str()), 0, MB_ICONWARNING, 0, owner_, focus);
        return 0;
    }

    struct Outcome {
        std::int32_t result = 0;
        bool threw = false;
    };
    // Shared like the job: a call that ends after the wait was given up still needs a place to
    // write its result.
    auto outcome = std::make_shared<Outcome>();
    std::function<void()> call;
    bool plain = false;
    // The extended call is preferred; the plain one is used only by modules without it.
    if (gateway.cgwGetCaps(CGW_CAP_SENDMESSAGEEX) == 1) {
        shared_.LogInfo("\t - SENDMESSAGEEX is supported.");
        bool extra = gateway.cgwGetCaps(CGW_CAP_SENDMESSAGEEXTRA) == 1;
        if (extra) shared_.LogInfo("\t - SENDMESSAGEEXTRA is supported.");
        shared_.LogInfo("\t - Calling InsertSMEXDLLInfo()...");
        int filled = InsertSMEXDLLInfo(gateway, message, extra, *job, focus);
        // Only this failure still needs a message here, because the other two were already shown
        // while the record was being filled.
        if (filled == kFillBodyFileFailed && !silent) ShowSendError(CGW_E_CREATEBODY, focus);
        if (filled != 0) {
            shared_.LogInfo("<< cgwbxform() - Finished - InsertSMEXDLLInfo returned an error.");
            data_.bodyFile.clear();
            return 0;
        }
        shared_.LogInfo("\t - Sending fax using SendMessageEx...");
        // The call captures copies and shared pointers but not this object, so it can go on after
        // cgwbxform has returned. The module entry keeps the gateway's code loaded for as long.
        call = [job, outcome, lane = lane_, module = holdModule(gateway), send = gateway.cgwSendMessageEx,
                owner = owner_] {
            // If an earlier call was abandoned and still runs, this one waits here for it to end.
            std::lock_guard<std::mutex> one(*lane);
            // An exception from the gateway is turned into a result code inside the call, so it
            // does not escape into the runner's code.
            try {
                outcome->result = send(owner, &job->ex);
            } catch (...) {
                outcome->threw = true;
                outcome->result = CGW_E_EXCEPTION;
            }
        };
    } else if (gateway.cgwGetCaps(CGW_CAP_SENDMESSAGE) == 1) {
        shared_.LogInfo("\t - SENDMESSAGE is supported.");
        shared_.LogInfo("\t - Calling InsertSMDLLInfo()...");
        int missing = InsertSMDLLInfo(message, *job);
        // The return value is the index of the missing attachment, used to name it in the message;
        // -1 means that all is well.
        if (missing != -1) {
            if (!silent)
                shared_.MessageBoxText(res.format(ids::kAttachmentMissing, data_.attachments[missing]), 0,
                                       MB_ICONWARNING, 0, owner_, focus);
            shared_.LogInfo("<< cgwbxform() - Finished - One of the attachments does not exist!");
            return 0;
        }
        shared_.LogInfo("\t - Sending fax using SendMessage...");
        plain = true;
        call = [job, outcome, lane = lane_, module = holdModule(gateway), send = gateway.cgwSendMessage,
                owner = owner_] {
            std::lock_guard<std::mutex> one(*lane);
            try {
                outcome->result = send(owner, &job->plain);
            } catch (...) {
                outcome->threw = true;
                outcome->result = CGW_E_EXCEPTION;
            }
        };
    }

    int sent = 0;
    if (call) {
        // Without a runner the call runs right here, and the comma expression then yields true. A
        // runner returns false when it stopped waiting.
        const bool ended = runner_ ? runner_(call) : (call(), true);
        if (!ended) {
            // The gateway's late answer is dropped; the message counts as not sent.
            shared_.LogInfo("<< cgwbxform() - Finished - The wait for the gateway was given up.");
            data_.bodyFile.clear();
            return 0;
        }
        if (outcome->threw) shared_.LogInfo("\t - Exception encountered!");
        // The outcome is read only after the call has ended; before that the call may still be
        // writing it. For the same reason an abandoned call leaves lastResult_ as it was.
        const std::int32_t result = outcome->result;
        lastResult_ = result;
        if (result != 0) {
            shared_.LogInfo(plain ? "\t - Error occured. Calling ShowSendErorr()."
                                  : "\t - Error occured. Calling ShowSendError().");
            if (!silent) ShowSendError(result, focus);
        } else {
            shared_.LogInfo("\t - Fax sent successfully.");
            sent = 1;
        }
    }
    if (!job->recipients.empty()) shared_.LogInfo("\t - Deleting the cgwRecips array...");
    if (!job->attachments.empty()) shared_.LogInfo("\t - Deleting the cgwAttachments array....");
    if (!job->bodyFile.empty()) shared_.LogInfo("\t - Deleting the temp file used for the fax body...");
    // The file is deleted with the job, so the shared data must not keep its path.
    data_.bodyFile.clear();
    shared_.LogInfo("<< cgwbxform() - Finished");
    return sent;
}

// Copies one recipient into its fixed-size record. All seven fields are copied while the table is
// built; the loop then reports the first that did not fit and gives up.
bool CMessageSender::fillRecipient(const CRecipData& r, RecipientRecord& out, w32::HWND focus) {
    auto narrow = [](const std::u16string& s) { return w32::text::fromWide(s, w32::CP_ACP); };
    struct Field {
        bool ok;
        const std::u16string* text;
        int limit;
    } fields[] = {
        {cgw::setField(out.firstName, r.firstName, kCgwNameChars), &r.firstName, static_cast<int>(kCgwNameChars)},
        {cgw::setField(out.lastName, r.lastName, kCgwNameChars), &r.lastName, static_cast<int>(kCgwNameChars)},
        {cgw::setField(out.department, r.department, kCgwNameChars), &r.department, static_cast<int>(kCgwNameChars)},
        {cgw::setField(out.company, r.company, kCgwCompanyChars), &r.company, static_cast<int>(kCgwCompanyChars)},
        {cgw::setField(out.email, narrow(r.email), kCgwNumberBytes), &r.email, static_cast<int>(kCgwNumberBytes)},
        {cgw::setField(out.faxNumber, narrow(r.faxNumber), kCgwNumberBytes), &r.faxNumber,
         static_cast<int>(kCgwNumberBytes)},
        {cgw::setField(out.voiceNumber, narrow(r.voiceNumber), kCgwNumberBytes), &r.voiceNumber,
         static_cast<int>(kCgwNumberBytes)},
    };
    for (const auto& f : fields) {
        if (f.ok) continue;
        // With no name given, displayName falls back to the fax number, so the message can still
        // identify the recipient.
        std::u16string who = displayName(r.firstName, r.lastName, r.faxNumber);
        shared_.MessageBoxText(shared_.resources().format(ids::kFieldTooLong, who.c_str(), f.text->c_str(), f.limit),
                               0, MB_ICONWARNING, 0, owner_, focus);
        shared_.LogInfo("<< InsertSMEXDLLInfo() - Finished - A recipient's field does not fit the job record. Fail!");
        return false;
    }
    return true;
}

bool CMessageSender::writeBodyFile(JobRecords& job) {
    w32::WCHAR folder[1024] = {};
    w32::WCHAR path[1100] = {};
    w32::DWORD n = w32::GetTempPathW(1024, folder);
    // A length of 1024 or more means that the folder did not fit the buffer. GetTempFileNameW with
    // 0 as its number picks a unique name and creates the file.
    if (n == 0 || n >= 1024 || !w32::GetTempFileNameW(folder, u"bdy", 0, path)) {
        shared_.LogInfo("\t - The body file could not be created in [%S], error %lu", folder, w32::GetLastError());
        return false;
    }
    job.bodyFile = path;  // from here on deleted with the job
    data_.bodyFile = path;
    // The file exists already, so it is opened rather than created.
    w32::HANDLE file = w32::CreateFileW(path, w32::GENERIC_READ | w32::GENERIC_WRITE, w32::FILE_SHARE_READ, nullptr,
                                        w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == w32::INVALID_HANDLE_VALUE) {
        shared_.LogInfo("\t - The body file [%S] could not be opened, error %lu", path, w32::GetLastError());
        return false;
    }
    // Becomes true only after a complete write and is taken back if closing fails, because the
    // gateway must not get a partial body.
    bool ok = false;
    {
        // The inner block ends the writer's life before the handle under it is closed.
        CTextWriter writer(file);
        w32::HRESULT hr = writer.Open(w32::CP_UTF8, false);
        if (hr < 0) {
            shared_.LogInfo(" failed to initialize text writer[0x%X]", static_cast<unsigned>(hr));
        } else {
            hr = writer.Write(data_.body.c_str(), static_cast<int>(data_.body.size()));
            if (hr < 0)
                shared_.LogInfo("\t - Writing the body file failed[0x%X]", static_cast<unsigned>(hr));
            else
                ok = true;
        }
    }
    if (!w32::CloseHandle(file)) ok = false;
    if (ok) shared_.LogInfo("\t - Body text file being created.");
    return ok;
}

// Fills the extended record and returns 0, or a code naming what failed. Each string is first
// stored in the job and only then pointed to from ex, so the job's strings must not be changed
// afterwards.
int CMessageSender::InsertSMEXDLLInfo(GatewayBinder& gateway, const ComposedMessage& message, bool useExtra,
                                      JobRecords& job, w32::HWND focus) {
    shared_.LogInfo(">> InsertSMEXDLLInfo() - Entered");
    SendMessageExRecord& ex = job.ex;
    if (sms_) ex.flags |= CGW_F_SMS;
    if (!data_.senderEmail.empty()) {
        job.senderEmail = w32::text::fromWide(data_.senderEmail, w32::CP_ACP);
        ex.senderEmail = job.senderEmail.c_str();
    }

    std::u16string subject = message.subject;
    // "Report" becomes "Report[::pr]". An empty subject becomes the marker alone and is therefore
    // sent too. Starting from message.subject keeps a second gateway's run from adding the marker
    // twice.
    if (message.privateMarker) subject += u"[::pr]";
    if (!subject.empty()) {
        shared_.LogInfo("\t - Subject is not empty. The subject will be set in the public CFaxDat fax data instance.");
        data_.subject = subject;
        job.subject = subject;
        ex.subject = job.subject.c_str();
        ex.flags |= CGW_F_SUBJECT;
    }
    ex.attachmentCount = 0;
    data_.body = message.body;

    if (gateway.cgwGetCaps(CGW_CAP_RESERVED9) == 1) ex.flags |= CGW_F_RESERVED9;
    // The body travels either as the path of a temporary file or as the text itself; the flag
    // tells the gateway how to read ex.body.
    if (gateway.cgwGetCaps(CGW_CAP_BODYFILE) == 1) {
        shared_.LogInfo("\t - Setting the body of the fax to use a file containing the bodytext string");
        if (!writeBodyFile(job)) return kFillBodyFileFailed;
        ex.body = job.bodyFile.c_str();
        ex.flags |= CGW_F_BODYFILE;
    } else {
        shared_.LogInfo("\t - Setting the body of the fax to use a pointer to a bodytext string");
        job.body = data_.body;
        ex.body = job.body.c_str();
        ex.flags |= CGW_F_BODYTEXT;
    }

    // Three cases: a named page is passed on, a switched-off page is sent as "none", and a page
    // switched on without a name sets neither pointer nor flag here.
    if (data_.coverPageOn && !data_.coverPage.empty()) {
        job.coverPage = w32::text::fromWide(data_.coverPage, w32::CP_ACP);
        ex.coverPage = job.coverPage.c_str();
        ex.flags |= CGW_F_COVERPAGE;
        shared_.LogInfo("\t - Set the coverpage to be used.");
    } else if (!data_.coverPageOn) {
        job.coverPage = "none";
        ex.coverPage = job.coverPage.c_str();
        ex.flags |= CGW_F_COVERPAGE;
        shared_.LogInfo("\t - Set the coverpage as none to tell Brevonix Server not to use a coverpage.");
    }
    if (data_.onlineService) {
        // The online gateway takes the page from the settings itself.
        if (data_.coverPageOn)
            ex.flags |= CGW_F_COVERPAGE;
        else
            ex.flags &= ~static_cast<std::uint32_t>(CGW_F_COVERPAGE);
    }

    if (data_.resolution == 1) {
        ex.flags |= CGW_F_HIGHRES;
        shared_.LogInfo("\t - Set the resolution to high.");
    }

    if (data_.scheduleOn == 1) {
        job.schedule = data_.schedule;
        // Only the date is replaced, so a schedule for 18:30 without a date means 18:30 today.
        if (!data_.dateSet) {
            // The time of day is the user's local time; so is the date it is given.
            shared_.LogInfo("\t - Set the day/month/year values as those of the system time.");
            w32::SYSTEMTIME now{};
            w32::GetLocalTime(&now);
            job.schedule.wYear = now.wYear;
            job.schedule.wMonth = now.wMonth;
            job.schedule.wDay = now.wDay;
        }
        ex.schedule = &job.schedule;
        ex.flags |= CGW_F_SCHEDULE;
        shared_.LogInfo("\t - Set the scheduling option.");
    }

    // Priority and billing code travel only in the extra record, so a gateway without that
    // capability gets neither.
    if (useExtra) {
        shared_.LogInfo("\t - Using SendMessageExtra. Priority will be set through DLL.");
        if (data_.priorityHigh == 1) {
            job.extra.priority = CGW_P_HIGH;
            shared_.LogInfo("\t - Priority has been set to high (CGW_P_HIGH)");
        } else if (data_.priorityLow == 1) {
            job.extra.priority = CGW_P_LOW;
            shared_.LogInfo("\t - Priority has been set to low (CGW_P_LOW)");
        } else {
            job.extra.priority = CGW_P_NORMAL;
            shared_.LogInfo("\t - Priority has been set to normal (CGW_P_NORMAL)");
        }
        ex.extra = &job.extra;
        ex.flags |= CGW_F_EXTRA;
        shared_.LogInfo("\t - Set the importance option.");
        if (data_.billingCode[0]) {
            cgw::setField(job.extra.billingCode, data_.billingCodeText(), kCgwBillingCodeChars);
            shared_.LogInfo("\t - Set the billing code option.");
        }
    }

    shared_.LogInfo("\t - Setting the recipients' in the DLL data object...");
    const auto& lists = message.recipients;
    // The vector gets its full size at once because ex.recipients points into it. With two To and
    // one Cc recipients, indexes 0 and 1 hold To and index 2 holds Cc.
    job.recipients.assign(lists.to.size() + lists.cc.size(), RecipientRecord{});
    std::size_t k = 0;
    for (const auto* list : {&lists.to, &lists.cc})
        for (const auto& r : *list) {
            if (!fillRecipient(r, job.recipients[k++], focus)) return kFillFieldTooLong;
            shared_.LogInfo("\t - Set the local Recip pointer to point to the next recip in the linked list.");
        }
    ex.recipientCount = static_cast<std::uint32_t>(job.recipients.size());
    ex.recipients = job.recipients.empty() ? nullptr : job.recipients.data();

    int n = data_.attachmentCount();
    job.attachments.assign(static_cast<std::size_t>(n), CGWATTACH{});
    // Sized once for the same reason: growing the vector later could move short strings and leave
    // the path pointers dangling.
    job.attachmentPaths.assign(static_cast<std::size_t>(n), std::u16string());
    for (int i = 0; i < n; ++i) {
        const w32::WCHAR* path = data_.attachments[i];
        // An empty path keeps its place as a zeroed record and is still counted, so record i
        // always belongs to attachment i.
        if (!path[0]) continue;
        if (!ulvhlps::hlp_files::doesfileexistw(path)) {
            shared_.MessageBoxText(shared_.resources().format(ids::kAttachmentMissing, path), 0, MB_ICONWARNING, 0,
                                   owner_, focus);
            shared_.LogInfo("<< InsertSMEXDLLInfo() - Finished - One of the attachments does not exist. Fail!");
            return kFillAttachmentMissing;
        }
        // The record points to the job's copy, not to data_, which may change while an abandoned
        // call is still running.
        job.attachmentPaths[i] = path;
        job.attachments[i].path = job.attachmentPaths[i].c_str();
        job.attachments[i].name = ulvhlps::hlp_path::getfilenamew(job.attachmentPaths[i].c_str());
        shared_.LogInfo("\t - Inserted attachment in CGWATTACH object.");
    }
    ex.attachmentCount = static_cast<std::uint32_t>(n);
    ex.attachments = n ? job.attachments.data() : nullptr;
    shared_.LogInfo("<< InsertSMEXDLLInfo() - Finished");
    return 0;
}

// Fills the plain record with the body and the attachments and returns -1. Since 0 is a valid
// index, a missing attachment is reported by its index, and the caller shows the message.
int CMessageSender::InsertSMDLLInfo(const ComposedMessage& message, JobRecords& job) {
    shared_.LogInfo(">> InsertSMDLLInfo() - Entered");
    SendMessageRecord& m = job.plain;
    m.attachmentCount = 0;
    int n = data_.attachmentCount();
    job.attachments.assign(static_cast<std::size_t>(n), CGWATTACH{});
    job.attachmentPaths.assign(static_cast<std::size_t>(n), std::u16string());
    if (n) {
        for (int i = 0; i < n; ++i) {
            const w32::WCHAR* path = data_.attachments[i];
            if (!path[0]) continue;
            if (!ulvhlps::hlp_files::doesfileexistw(path)) {
                shared_.LogInfo("<< InsertSMDLLInfo() - Finished - One of the attachments does not exist. Fail!");
                return i;
            }
            job.attachmentPaths[i] = path;
            job.attachments[i].path = job.attachmentPaths[i].c_str();
            job.attachments[i].name = ulvhlps::hlp_path::getfilenamew(job.attachmentPaths[i].c_str());
        }
        m.attachmentCount = static_cast<std::uint32_t>(n);
        m.attachments = job.attachments.data();
    }
    // The plain message carries only what the ANSI code page holds.
    data_.body = w32::text::toWide(w32::text::fromWide(message.body, w32::CP_ACP), w32::CP_ACP);
    // Converting to the code page and back shows in data_.body what will really be sent; the job
    // then takes its own copy for the pointer in the record.
    job.body = data_.body;
    m.body = job.body.c_str();
    shared_.LogInfo("\t - Set the fax body to be sent in the DLL object.");
    shared_.LogInfo("<< InsertSMDLLInfo() - Finished");
    return -1;
}

}  // namespace bxform
