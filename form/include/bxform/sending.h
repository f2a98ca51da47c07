// Sending a message: the job records built from the composed message and
// the form's data, the hand-over to the bound gateway, the copy to a second
// gateway, the texts of a failed send and the clean-up.
//
// The records are filled and the boxes shown on the caller's thread; the
// gateway's call itself goes through the call runner, which by default runs
// it right there and blocks until the gateway returns. The window layer
// runs it on a worker thread instead and may stop waiting (Cancel): the
// send then counts as not sent and the late result is dropped. The window
// layer disables its window around OnFaxSend and closes the form when it
// gives 1. A non-GUI host calls OnFaxSend (or cgwbxform) with a null owner
// window.
//
// The records and every array and copy they point to live in a JobRecords
// that the call owns (shared with the runner's thread), freed when the call
// has ended on every path; a body file is a new file in the user's private
// temporary folder, deleted with them. While a call runs the gateway's
// module stays loaded, and calls into one sender's gateways never overlap.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bxform/faxdata.h"
#include "bxform/recipients.h"
#include "bxform/sharedfuncs.h"
#include "cgw/gatewaybinder.h"

namespace bxform {

// What one send hands to a gateway.
struct JobRecords {
    SendMessageRecord plain{};
    SendMessageExRecord ex{};
    SendMessageExtraRecord extra{};
    std::vector<RecipientRecord> recipients;
    std::vector<CGWATTACH> attachments;
    std::string coverPage;    // ANSI copy
    std::string senderEmail;  // ANSI copy
    std::u16string subject;   // what ex.subject points at
    std::u16string body;      // what the body fields point at (text)
    std::vector<std::u16string> attachmentPaths;  // what the attachments point at
    w32::SYSTEMTIME schedule{};
    std::u16string bodyFile;  // deleted by the destructor
    JobRecords() = default;
    ~JobRecords();
    JobRecords(const JobRecords&) = delete;
    JobRecords& operator=(const JobRecords&) = delete;
};

// Results of the record fillers besides 0 (filled).
inline constexpr int kFillAttachmentMissing = -1;
inline constexpr int kFillFieldTooLong = -2;
inline constexpr int kFillBodyFileFailed = -3;

class CMessageSender {
public:
    // sms: the form's mode; owner: the main window (null without windows),
    // owner of the boxes and of the gateway's dialogs.
    CMessageSender(CFaxData& data, CSharedFuncs& shared, int sms, w32::HWND owner = nullptr)
        : data_(data), shared_(shared), sms_(sms), owner_(owner) {}

    void setOwner(w32::HWND owner) { owner_ = owner; }

    // Runs the gateway's call (on any thread) and waits for it: true when it
    // ended, false when the wait was given up; the call then still runs to
    // its end on its own, and its result is not used.
    using CallRunner = std::function<bool(std::function<void()> call)>;
    // Empty: the call runs on the caller's thread.
    void setCallRunner(CallRunner runner) { runner_ = std::move(runner); }

    // Sends through the first gateway, then, on success, silently through
    // the second one when it is bound (its result does not matter). 1 when
    // the first gateway took the message: the form closes.
    int OnFaxSend(const ComposedMessage& message, GatewayBinder& first, GatewayBinder* second);

    // One send through one gateway; silent suppresses the boxes of a failed
    // send. focus: the window that gets the focus back after a box. 1 sent.
    int cgwbxform(GatewayBinder& gateway, const ComposedMessage& message, int silent, w32::HWND focus = nullptr);

    // The job record of an extended send: 0 filled, or one of kFill*
    // (the reason has been shown).
    int InsertSMEXDLLInfo(GatewayBinder& gateway, const ComposedMessage& message, bool useExtra, JobRecords& job,
                          w32::HWND focus);
    // The plain message: -1 filled, otherwise the slot of a missing attachment.
    int InsertSMDLLInfo(const ComposedMessage& message, JobRecords& job);

    // The box of a failed send with the result's text.
    void ShowSendError(std::int32_t code, w32::HWND focus = nullptr);

    // The result of the last gateway call (CGW_E_EXCEPTION when it threw;
    // 0 before any; unchanged by a call whose wait was given up).
    std::int32_t lastResult() const { return lastResult_; }

private:
    bool fillRecipient(const CRecipData& from, RecipientRecord& to, w32::HWND focus);
    bool writeBodyFile(JobRecords& job);

    CFaxData& data_;
    CSharedFuncs& shared_;
    int sms_;
    w32::HWND owner_;
    std::int32_t lastResult_ = 0;
    CallRunner runner_;
    // Held by a gateway call while it runs.
    std::shared_ptr<std::mutex> lane_ = std::make_shared<std::mutex>();
};

}  // namespace bxform
