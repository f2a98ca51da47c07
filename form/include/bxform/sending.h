// Sending a message: the job records built from the composed message and
// the form's data, the hand-over to the bound gateway, the copy to a second
// gateway, the texts of a failed send and the clean-up.
//
// Everything runs on the caller's thread and blocks until the gateway
// returns; the window layer disables its window around OnFaxSend and closes
// the form when it gives 1. A non-GUI host calls OnFaxSend (or cgwbxform)
// with a null owner window.
//
// The records and every array and copy they point to live in a JobRecords
// for the one call and are freed on every path; a body file is a new file in
// the user's private temporary folder, deleted when the send routine ends.
#pragma once

#include <memory>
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
    // 0 before any).
    std::int32_t lastResult() const { return lastResult_; }

private:
    bool fillRecipient(const CRecipData& from, RecipientRecord& to, w32::HWND focus);
    bool writeBodyFile(JobRecords& job);

    CFaxData& data_;
    CSharedFuncs& shared_;
    int sms_;
    w32::HWND owner_;
    std::int32_t lastResult_ = 0;
};

}  // namespace bxform
