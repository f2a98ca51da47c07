// CFaxData: the message being composed and the settings the form needs to
// send it. The main window owns one for its whole life; its commands, the
// option pages and the send path read and write the fields directly.
#pragma once

#include <string>

#include "w32/types.h"

namespace bxform {

inline constexpr int kAttachmentSlots = 64;
inline constexpr int kAttachmentPathChars = 520;  // per slot, with the terminator
inline constexpr int kBillingCodeChars = 128;     // with the terminator

class CFaxData {
public:
    CFaxData() = default;
    virtual ~CFaxData() = default;

    std::u16string subject;         // as last sent
    std::u16string body;            // as last sent
    std::u16string bodyFile;        // the temporary body file while a send runs, else empty
    int resolution = 1;             // 1 fine, 0 normal
    int priorityHigh = 0;
    int priorityLow = 0;            // both 0: normal
    int coverPageOn = 1;
    std::u16string coverPage;
    w32::WCHAR billingCode[kBillingCodeChars] = {};  // NUL-terminated, at most 127 characters
    int dateAllowed = 0;            // set by the binding
    int scheduleOn = 0;
    int dateSet = 0;                // 0: the send takes today's date
    w32::SYSTEMTIME schedule = {};  // local wall-clock date and time
    int installMode = -1;
    int smtpGateway = 0;
    int cdo = 0;
    int onlineService = 0;
    int wsApi = 0;
    std::u16string senderName;
    std::u16string senderEmail;
    std::u16string faxMailbox;      // used in install mode 3
    std::u16string smtpServer;
    int smtpPort = 25;              // 1 to 65535
    std::u16string smtpAccount;
    std::u16string smtpPassword;    // in the clear while in memory
    int useSsl = 0;
    int useAuth = 0;
    int useSpa = 0;
    std::u16string onlineUserId;
    std::u16string onlinePassword;  // in the clear while in memory
    int useSignature = 0;
    std::u16string signature;
    std::u16string serverUrl;
    w32::WCHAR attachments[kAttachmentSlots][kAttachmentPathChars] = {};  // empty slot: starts with NUL
    int tempMarks[kAttachmentSlots] = {};  // 1: delete the file when the form closes

    // The attachment list over the slots: filled slots come first, in order.
    int attachmentCount() const;
    // Appends a path to the first empty slot with the temporary mark; -1
    // when every slot is taken or the path does not fit a slot (a cut path
    // names another file).
    int addAttachment(const std::u16string& path, int temporary);
    // Removes slot i, moving the later ones up; false for an empty slot.
    bool removeAttachment(int i);
    std::u16string attachment(int i) const;

    std::u16string billingCodeText() const;
    // False (nothing changed) when the text has more than 127 characters.
    bool setBillingCode(const std::u16string& text);
};

}  // namespace bxform
