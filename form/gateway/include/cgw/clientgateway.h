// The client gateway contract: what every host (the message form, the address
// book program, the automation server) and every gateway plug-in (*.cgw)
// agree on. A gateway exports the nine entry points below by name; a host
// loads it by absolute path, binds all nine (GatewayBinder) and refuses a
// module that lacks any of them.
//
// Layouts. Records that carry pointers cross only an in-process call and use
// the natural 64-bit layout of this header. The pointer-free records keep
// their exact byte sizes (checked below); the recipient record is also a
// wire format between processes and is written and read field by field
// (cgw/recipientwire.h), never as a dump of this struct.
//
// Ownership: the host owns every record, string and array it passes, before
// and after the call; a gateway copies whatever it keeps. A record handed to
// a RecipientCallback belongs to the gateway and is valid only during the
// callback. Wide text is UTF-16 (char16_t), NUL-terminated; 8-bit text is in
// the sender's ANSI code page, NUL-terminated.
//
// Order of calls for every host: load and bind; cgwGetCaps as needed (the
// form calls cgwGetInfo once after each load); log on (cgwLogonEx when
// capability 1 is 1, else cgwLogon when capability 0 is 1, else none; a
// nonzero result makes the gateway unusable); send any number of messages
// (cgwSendMessageEx when capability 4 is 1, else cgwSendMessage when 3 is
// 1), each call synchronous; cgwInitAddressBook then cgwAddressBook any
// number of times; cgwLogoff when capability 2 is 1 and the host is done
// (the form never logs off); unload. Calls come from one thread, one at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "w32/types.h"

#define CGW_EXPORT __attribute__((visibility("default")))

extern "C" {

// ---- Capability indexes (argument of cgwGetCaps; answer 1 yes, 0 no; any
// other index is answered 0, and a host assumes nothing it did not ask).
enum : std::int32_t {
    CGW_CAP_LOGON = 0,             // cgwLogon is to be called (when 1 is not)
    CGW_CAP_LOGONEX = 1,           // cgwLogonEx instead of cgwLogon
    CGW_CAP_LOGOFF = 2,            // cgwLogoff after sending
    CGW_CAP_SENDMESSAGE = 3,       // cgwSendMessage takes messages
    CGW_CAP_SENDMESSAGEEX = 4,     // cgwSendMessageEx takes job records; preferred over 3
    CGW_CAP_ADDRESSBOOK = 5,       // cgwAddressBook can show an address book
    CGW_CAP_SENDMESSAGEEXTRA = 6,  // the job may carry the extra record
    CGW_CAP_BODYFILE = 7,          // the body goes as the path of a UTF-8 text file
    CGW_CAP_TIMEONLY = 8,          // a schedule is a time of day only
    CGW_CAP_RESERVED9 = 9,         // the host sets CGW_F_RESERVED9
};

// ---- Result codes of cgwLogon, cgwLogonEx, cgwLogoff, cgwSendMessage,
// cgwSendMessageEx and cgwAddressBook.
enum : std::int32_t {
    CGW_OK = 0,
    CGW_E_GENERIC = 1,
    CGW_E_LOGON = 2,
    CGW_E_LOGOFF = 3,
    CGW_E_SEND = 4,
    CGW_E_ADDRESSBOOK = 5,
    CGW_E_NOCALLBACK = 6,
    CGW_E_ABORTED = 7,          // the host's callback answered 0
    CGW_E_MEMORY = 8,
    CGW_E_CREATEATTACH = 9,
    CGW_E_OPENATTACH = 10,
    CGW_E_CREATEBODY = 11,
    CGW_E_OPENBODY = 12,
    CGW_E_RECIPIENTS = 13,
    CGW_E_TOOMANYFILES = 14,
    CGW_E_TOOMANYRECIPS = 15,
    CGW_E_UNKNOWNRECIP = 16,
    CGW_E_ONLINEFAILED = 17,    // online service unreachable, or refused account or job
    CGW_E_RESERVED18 = 18,
    CGW_E_ONLINEREJECTED = 19,  // online service error -4502
    CGW_E_WSCONNECT = 20,       // fax server web service unreachable or a fault
    CGW_E_WSREFUSED = 21,       // fax server web service refused the job
    CGW_E_EXCEPTION = 1000,     // set by a host when a gateway call threw; never returned
};

// ---- Job flags (SendMessageExRecord::flags).
enum : std::uint32_t {
    CGW_F_HIGHRES = 0x001,    // fine resolution (else normal)
    CGW_F_SUBJECT = 0x002,    // subject is valid
    CGW_F_BODYTEXT = 0x004,   // body is the text
    CGW_F_COVERPAGE = 0x008,  // coverPage names the page or says "none"
    CGW_F_SCHEDULE = 0x010,   // schedule is valid
    // 0x020 is never set.
    CGW_F_EXTRA = 0x040,      // extra is valid
    CGW_F_BODYFILE = 0x080,   // body is the full path of a UTF-8 text file
    CGW_F_SMS = 0x100,        // an SMS: the numbers are mobile numbers
    CGW_F_RESERVED9 = 0x200,  // the gateway answered 1 to capability 9
};

// ---- Priorities (SendMessageExtraRecord::priority).
enum : std::int32_t {
    CGW_P_NORMAL = 0,
    CGW_P_LOW = 1,
    CGW_P_HIGH = 2,
    CGW_P_VERYHIGH = 3,
};

// Filled by cgwGetInfo; allocated by the host. 292 bytes.
struct GatewayInfoRecord {
    std::uint32_t reserved;  // not written by the gateway
    char name[32];           // at most 31 characters
    char description[256];   // at most 255 characters; the form tells the kind of gateway by it
};

// Priority and billing code of a job. The host zero-fills it. 1,284 bytes.
struct SendMessageExtraRecord {
    std::int32_t priority;       // CGW_P_*
    char16_t billingCode[640];   // empty when none; hosts write at most 255 characters
};

// One recipient. 1,092 bytes; every writer zero-fills the whole record and
// keeps every field NUL-terminated (an absent value is empty).
struct RecipientRecord {
    std::uint32_t reserved;    // 0
    char16_t firstName[64];    // at most 63 characters
    char16_t company[256];     // at most 255
    char faxNumber[64];        // at most 63 bytes; the mobile number of an SMS
    char16_t lastName[64];     // at most 63
    char16_t department[64];   // at most 63
    char email[64];            // at most 63 bytes
    char voiceNumber[64];      // at most 63 bytes
};

// One attachment.
struct CGWATTACH {
    std::uint32_t reserved;  // not set by hosts; a gateway must not read it
    const char16_t* path;    // the file's full path
    const char16_t* name;    // the file-name part of the same string
};

// The job of cgwSendMessageEx. The host zero-fills it.
struct SendMessageExRecord {
    SendMessageExtraRecord* extra;      // valid with CGW_F_EXTRA, else null
    std::uint32_t flags;                // CGW_F_*
    const char16_t* subject;            // valid with CGW_F_SUBJECT
    const char16_t* body;               // text (CGW_F_BODYTEXT) or file path (CGW_F_BODYFILE)
    const char* coverPage;              // a page name or "none"; valid with CGW_F_COVERPAGE (may be null with the online gateway)
    const w32::SYSTEMTIME* schedule;    // valid with CGW_F_SCHEDULE
    const char16_t* senderName;         // null from every shipped client
    std::uint32_t recipientCount;
    const RecipientRecord* recipients;  // To recipients first, then Cc
    std::uint32_t attachmentCount;
    const CGWATTACH* attachments;       // in the order of the host's list
    const char* senderEmail;            // or null
};

// The plain message of cgwSendMessage. The host zero-fills it.
struct SendMessageRecord {
    std::uint32_t reserved;          // 0
    const char16_t* subject;         // null from the form
    const char16_t* body;            // the message text
    std::uint32_t attachmentCount;
    const CGWATTACH* attachments;    // null when the count is 0
};

// Called by cgwAddressBook once per chosen contact: nonzero to go on, 0 to
// stop (the gateway then returns CGW_E_ABORTED).
typedef std::int32_t (*RecipientCallback)(const RecipientRecord* record, void* context);

// ---- The nine entry points, as function types and as the declarations a
// gateway defines (with CGW_EXPORT).
typedef std::int32_t (*cgwGetCaps_t)(std::int32_t index);
typedef void (*cgwGetInfo_t)(GatewayInfoRecord* info);
typedef std::int32_t (*cgwLogon_t)(std::int32_t reserved, const char* user);
// noCredentials: 1 when both the name and the password are empty, else 0.
typedef std::int32_t (*cgwLogonEx_t)(std::int32_t reserved, const char* user, const char* password,
                                     std::int32_t noCredentials);
typedef std::int32_t (*cgwLogoff_t)(std::int32_t reserved);
typedef std::int32_t (*cgwSendMessage_t)(w32::HWND owner, const SendMessageRecord* message);
typedef std::int32_t (*cgwSendMessageEx_t)(w32::HWND owner, const SendMessageExRecord* job);
// Result 0, or CGW_E_ADDRESSBOOK, CGW_E_NOCALLBACK, CGW_E_ABORTED.
typedef std::int32_t (*cgwAddressBook_t)(w32::HWND parent, void* context, RecipientCallback callback);
// notice: a flag the host set to 0, which a gateway may set to ask for the
// host's notice; mobile 1 when mobile numbers are wanted (SMS).
typedef void (*cgwInitAddressBook_t)(std::int32_t* notice, std::int32_t mobile);

// Optional export, looked up by name: why the calling thread's last
// cgwAddressBook gave CGW_E_ADDRESSBOOK (UTF-8, one line per contact source),
// else empty; valid until the thread's next cgwAddressBook.
typedef const char* (*cgwAddressBookError_t)();

// Optional export of the web-service API gateway, looked up by name: 1 when
// the fax server's web service answered at the 8-bit base URL, else 0.
typedef std::int32_t (*TestConnection_t)(const char* serverUrl);
// Optional companion of TestConnection, looked up by name: the same test and
// answer; *loginAccepted (when not null) is set to 1 when the server accepted
// the gateway's service login, else 0.
typedef std::int32_t (*TestConnectionEx_t)(const char* serverUrl, std::int32_t* loginAccepted);

CGW_EXPORT std::int32_t cgwGetCaps(std::int32_t index);
CGW_EXPORT void cgwGetInfo(GatewayInfoRecord* info);
CGW_EXPORT std::int32_t cgwLogon(std::int32_t reserved, const char* user);
CGW_EXPORT std::int32_t cgwLogonEx(std::int32_t reserved, const char* user, const char* password,
                                   std::int32_t noCredentials);
CGW_EXPORT std::int32_t cgwLogoff(std::int32_t reserved);
CGW_EXPORT std::int32_t cgwSendMessage(w32::HWND owner, const SendMessageRecord* message);
CGW_EXPORT std::int32_t cgwSendMessageEx(w32::HWND owner, const SendMessageExRecord* job);
CGW_EXPORT std::int32_t cgwAddressBook(w32::HWND parent, void* context, RecipientCallback callback);
CGW_EXPORT void cgwInitAddressBook(std::int32_t* notice, std::int32_t mobile);
CGW_EXPORT const char* cgwAddressBookError();
CGW_EXPORT std::int32_t TestConnection(const char* serverUrl);
CGW_EXPORT std::int32_t TestConnectionEx(const char* serverUrl, std::int32_t* loginAccepted);

}  // extern "C"

// The entry point names, in binding order.
inline constexpr const char* kCgwEntryPointNames[9] = {
    "cgwGetCaps", "cgwGetInfo",       "cgwLogon",       "cgwLogonEx",         "cgwLogoff",
    "cgwSendMessage", "cgwSendMessageEx", "cgwAddressBook", "cgwInitAddressBook",
};
inline constexpr const char* kCgwAddressBookErrorName = "cgwAddressBookError";
inline constexpr const char* kCgwTestConnectionName = "TestConnection";
inline constexpr const char* kCgwTestConnectionExName = "TestConnectionEx";

// Field limits of the recipient record, in characters without terminator.
inline constexpr std::size_t kCgwNameChars = 63;        // first name, last name, department
inline constexpr std::size_t kCgwCompanyChars = 255;
inline constexpr std::size_t kCgwNumberBytes = 63;      // fax number, e-mail, voice number
inline constexpr std::size_t kCgwBillingCodeChars = 255;
inline constexpr std::size_t kCgwRecipientRecordSize = 1092;

// The declarations above match the function types.
static_assert(std::is_same_v<decltype(&cgwGetCaps), cgwGetCaps_t>);
static_assert(std::is_same_v<decltype(&cgwGetInfo), cgwGetInfo_t>);
static_assert(std::is_same_v<decltype(&cgwLogon), cgwLogon_t>);
static_assert(std::is_same_v<decltype(&cgwLogonEx), cgwLogonEx_t>);
static_assert(std::is_same_v<decltype(&cgwLogoff), cgwLogoff_t>);
static_assert(std::is_same_v<decltype(&cgwSendMessage), cgwSendMessage_t>);
static_assert(std::is_same_v<decltype(&cgwSendMessageEx), cgwSendMessageEx_t>);
static_assert(std::is_same_v<decltype(&cgwAddressBook), cgwAddressBook_t>);
static_assert(std::is_same_v<decltype(&cgwInitAddressBook), cgwInitAddressBook_t>);
static_assert(std::is_same_v<decltype(&cgwAddressBookError), cgwAddressBookError_t>);
static_assert(std::is_same_v<decltype(&TestConnection), TestConnection_t>);
static_assert(std::is_same_v<decltype(&TestConnectionEx), TestConnectionEx_t>);

// The pointer-free records keep their byte layouts.
static_assert(sizeof(w32::SYSTEMTIME) == 16);
static_assert(sizeof(GatewayInfoRecord) == 292);
static_assert(offsetof(GatewayInfoRecord, name) == 4);
static_assert(offsetof(GatewayInfoRecord, description) == 36);
static_assert(sizeof(SendMessageExtraRecord) == 1284);
static_assert(offsetof(SendMessageExtraRecord, billingCode) == 4);
static_assert(sizeof(RecipientRecord) == kCgwRecipientRecordSize);
static_assert(offsetof(RecipientRecord, firstName) == 4);
static_assert(offsetof(RecipientRecord, company) == 132);
static_assert(offsetof(RecipientRecord, faxNumber) == 644);
static_assert(offsetof(RecipientRecord, lastName) == 708);
static_assert(offsetof(RecipientRecord, department) == 836);
static_assert(offsetof(RecipientRecord, email) == 964);
static_assert(offsetof(RecipientRecord, voiceNumber) == 1028);
static_assert(std::is_standard_layout_v<RecipientRecord> && std::is_trivially_copyable_v<RecipientRecord>);
