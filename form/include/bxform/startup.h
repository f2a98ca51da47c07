// The form's start and end, before and after any window: the machine
// checks, the resource module, the mode (fax or SMS) and client mode, one
// running form per mode with the hand-over of a second start to the first,
// the two start-up jobs of a fax form (attach a file, resubmit an earlier
// job), the receivers of the hand-over messages, and what closing deletes.
//
// The window layer calls these and does what they decide: it registers the
// window class, builds the main window with the frame resource, shows it
// and runs the start-up job; it brings the window forward or closes it as
// the receivers say.
#pragma once

#include <string>

#include "bxform/faxdata.h"
#include "bxform/formresources.h"
#include "bxform/recipients.h"
#include "bxform/sharedfuncs.h"
#include "ulvhlps/mutex.h"
#include "w32/types.h"

namespace bxform {

namespace names {
inline constexpr const char16_t* kFaxMutex = u"Send_Fax_2002_Mutex";
inline constexpr const char16_t* kSmsMutex = u"Send_SMS_2002_Mutex";
inline constexpr const char16_t* kFaxMessage = u"Send_Fax_2002_MutexExists";
inline constexpr const char16_t* kSmsMessage = u"Send_SMS_2002_MutexExists";
inline constexpr const char16_t* kFaxWindowClass = u"Brevonix_Fax_Msg_Form";
inline constexpr const char16_t* kSmsWindowClass = u"Brevonix_SMS_Msg_Form";
inline constexpr const char16_t* kTempAttach = u"TEMPATTACH";
inline constexpr const char16_t* kIniFile = u"bxclient.ini";
inline constexpr const char16_t* kResubmitSection = u"ResubmitParams";
}  // namespace names

// lParam of the hand-over messages.
inline constexpr w32::LPARAM kHandoverAttach = 1;
inline constexpr w32::LPARAM kHandoverClose = 2;
inline constexpr w32::LPARAM kHandoverFront = 3;

enum class ClientMode { Standard = 0, Online = 1, WsApi = 2 };
enum class StartJob { None, AttachFile, Resubmit };

struct StartupResult {
    bool run = false;  // false: end now, without a window
    int sms = 0;
    ClientMode clientMode = ClientMode::Standard;
    bool rightToLeft = false;  // the language is Arabic
    std::u16string language;
    StartJob job = StartJob::None;
    std::u16string file;       // the file to attach (AttachFile)
    int fileTemporary = 0;     // its temporary mark
    w32::LPARAM handedOver = 0;  // the hand-over posted to the running form, 0 none
    // Set when the start ended for want of the machine's configuration: what
    // is missing, one line for the user (the program then ends non-zero).
    std::string missing;
};

// The folder where the job starter leaves converted print jobs; only files
// there are attached as temporary (deleted when the form closes).
std::string printJobFolder();
// 1 when the path names a file directly in printJobFolder().
int isPrintJobFile(const std::u16string& path);

class CFormStartup {
public:
    explicit CFormStartup(CSharedFuncs& shared);
    CFormStartup(const CFormStartup&) = delete;
    CFormStartup& operator=(const CFormStartup&) = delete;

    // The folder of the resource module (default: the running program's).
    void setProgramFolder(const std::string& folder) { programFolder_ = folder; }

    // The checks and decisions before any window. commandLine is the whole
    // text after the program name. On success `resources` holds the form's
    // texts. A process that goes on owns its mode's mutex for as long as
    // this object lives.
    StartupResult InitInstance(const std::u16string& commandLine, CFormResources& resources);
    // InitInstance's first check, the machine's settings, alone (it needs no
    // window system): "" when they are there, else the line that says what
    // is missing.
    static std::string missingConfiguration();

    static bool isSmsCommandLine(const std::u16string& commandLine);
    static const char16_t* windowClass(int sms) { return sms ? names::kSmsWindowClass : names::kFaxWindowClass; }
    // The main window's frame resource.
    static int frameResource(int sms, ClientMode mode, bool smtpGateway);
    // The main window's tool bar: 156 SMS, 160 online fax, 128 otherwise.
    static int toolBarResource(int sms, bool online) { return sms ? 156 : online ? 160 : 128; }

    // Loads the resubmit section of bxclient.ini into the message; returns
    // the number of attachments added.
    static int ResubmitFromIni(CFaxData& data, ComposedMessage& message);
    // The key of attachment i of n: "Attach%d" when n > 9, else "Attach0%d".
    static std::u16string resubmitKeyName(int i, int n);

    // The bounds of the wait for a running form that a resubmit start replaces.
    static constexpr w32::DWORD kCloseWaitMs = 10000;
    static constexpr w32::DWORD kCloseRoundMs = 1000;

private:
    // The language and the client mode into `r`; false (and r.missing) without them.
    static bool readConfiguration(StartupResult& r);

    CSharedFuncs& shared_;
    std::string programFolder_;
    ulvhlps::mutexobj faxMutex_;
    ulvhlps::mutexobj smsMutex_;
    ulvhlps::mutexlock faxLock_;
    ulvhlps::mutexlock smsLock_;
};

// What the window does after a hand-over message.
enum class WindowAction {
    BringToFront,  // only forward
    Activate,      // to the front and active, restored when minimised
    Close,         // post WM_CLOSE to itself
};

// The running form's side of the hand-over.
class CHandoverReceiver {
public:
    CHandoverReceiver(CFaxData& data, CSharedFuncs& shared) : data_(data), shared_(shared) {}
    // "Send_Fax_2002_MutexExists" in the fax form.
    WindowAction OnBxformMessage(w32::WPARAM wParam, w32::LPARAM lParam);
    // "Send_SMS_2002_MutexExists" in the SMS form.
    WindowAction OnSendSMSMessage();

private:
    CFaxData& data_;
    CSharedFuncs& shared_;
};

// Closing the form: deletes each temporarily marked attachment whose file
// name has the extension fax (any case). Returns how many were deleted.
int deleteTemporaryAttachments(CFaxData& data, CSharedFuncs& shared);

}  // namespace bxform
