// The fax server's web service ("Brevonix"), document/literal SOAP 1.1.
// soapcpp2 generates the classes, writers and readers from this file into the
// C++ namespace BxWs (gateways/wsapi/CMakeLists.txt); the calls the gateway
// makes are in bxwsapi/calls.h.
//
// Every record derives from xsd__anyType and is written with its xsi:type.
// Every element is optional: a member is a pointer, null when absent, and is
// left out of a message when null. A response is read leniently: children in
// any order, unknown ones skipped (a record keeps the first in its literal
// text). Operation names carry a trailing underscore so that the public calls
// can take the plain names; the underscore never reaches the wire.

//gsoap ns2 service name: BrevonixWsApi
//gsoap ns2 service style: document
//gsoap ns2 service encoding: literal
//gsoap ns2 service namespace: Brevonix
//gsoap ns2 schema namespace: Brevonix
//gsoap ns2 schema elementForm: qualified
//gsoap ns2 schema attributeForm: unqualified

//gsoap ns1 schema namespace: http://schemas.microsoft.com/2003/10/Serialization/Arrays
//gsoap ns1 schema elementForm: qualified
//gsoap ns1 schema attributeForm: unqualified

#import "stlvector.h"


// The payload type: bytes written inline as base64 while id, type and options
// stay null.
class xsd__base64Binary {
 public:
    unsigned char* __ptr;
    int __size;
    char* id;
    char* type;
    char* options;
    struct soap* soap;
};

// The root of every record, array and wrapper; read as itself it keeps the
// whole element as literal XML.
class xsd__anyType {
 public:
    _XML __item;
    struct soap* soap;
};

// Enumerations: the names travel, the numbers are the codes.
enum ns2__SearchCriteria {
    ns2__SearchCriteria__RemoteID = 0,
    ns2__SearchCriteria__DTMF = 1,
};

enum ns2__SendingStatus {
    ns2__SendingStatus__Pending = 0,
    ns2__SendingStatus__Sent = 1,
    ns2__SendingStatus__Failed = 2,
    ns2__SendingStatus__Queued = 3,
    ns2__SendingStatus__Cancelled = 4,
    ns2__SendingStatus__Sending = 5,
    ns2__SendingStatus__Done = 6,
    ns2__SendingStatus__Requeued = 7,
    ns2__SendingStatus__ConvertingAttachment = 8,
    ns2__SendingStatus__Preparing = 9,
    ns2__SendingStatus__NotBrevonixUser = 10,
    ns2__SendingStatus__NoRecipients = 11,
    ns2__SendingStatus__InvalidFaxNumber = 12,
    ns2__SendingStatus__InvalidDemandLine = 13,
    ns2__SendingStatus__InvalidBillingCode = 14,
    ns2__SendingStatus__CoverPageError = 15,
};

enum ns2__BXResult {
    ns2__BXResult__Success = 0,
    ns2__BXResult__Failure = 1,
    ns2__BXResult__UserNotValid = 2,
    ns2__BXResult__DBError = 3,
    ns2__BXResult__FaxImageNotFound = 4,
    ns2__BXResult__NoSender = 5,
    ns2__BXResult__NoRecipients = 6,
    ns2__BXResult__InvalidFax = 7,
    ns2__BXResult__FileDataError = 8,
    ns2__BXResult__NoBodyOrAttachmentFile = 9,
    ns2__BXResult__NoFaxNumber = 10,
    ns2__BXResult__InitError = 11,
    ns2__BXResult__NoSenderEmail = 12,
    ns2__BXResult__NoFaxFound = 13,
    ns2__BXResult__NoSMSBody = 14,
};

enum ns2__FaxLineType {
    ns2__FaxLineType__None = 0,
    ns2__FaxLineType__FaxLine = 1,
    ns2__FaxLineType__DemandLine = 2,
};

enum ns2__FaxResolution {
    ns2__FaxResolution__NotSet = 0,
    ns2__FaxResolution__High = 1,
    ns2__FaxResolution__Normal = 2,
};

enum ns2__FaxPriority {
    ns2__FaxPriority__None = 0,
    ns2__FaxPriority__Low = 1,
    ns2__FaxPriority__Normal = 2,
    ns2__FaxPriority__High = 3,
    ns2__FaxPriority__VeryHigh = 4,
};

// Enumeration wrappers, for content typed xsd:anyType.
class ns2__SearchCriteria_ : public xsd__anyType { public: enum ns2__SearchCriteria __item; };
class ns2__SendingStatus_ : public xsd__anyType { public: enum ns2__SendingStatus __item; };
class ns2__BXResult_ : public xsd__anyType { public: enum ns2__BXResult __item; };
class ns2__FaxLineType_ : public xsd__anyType { public: enum ns2__FaxLineType __item; };
class ns2__FaxResolution_ : public xsd__anyType { public: enum ns2__FaxResolution __item; };
class ns2__FaxPriority_ : public xsd__anyType { public: enum ns2__FaxPriority __item; };

// Scalar wrappers, for content typed xsd:anyType.
class xsd__ID_ : public xsd__anyType { public: std::string __item; };
class xsd__IDREF_ : public xsd__anyType { public: std::string __item; };
class xsd__QName_ : public xsd__anyType { public: std::string __item; };
class xsd__anyURI_ : public xsd__anyType { public: std::string __item; };
class xsd__base64Binary_ : public xsd__anyType { public: xsd__base64Binary __item; };
class xsd__boolean : public xsd__anyType { public: bool __item; };
class xsd__byte_ : public xsd__anyType { public: char __item; };
class xsd__dateTime : public xsd__anyType { public: time_t __item; };
class xsd__decimal_ : public xsd__anyType { public: std::string __item; };
class xsd__double : public xsd__anyType { public: double __item; };
class xsd__duration_ : public xsd__anyType { public: LONG64 __item; };
class xsd__float : public xsd__anyType { public: float __item; };
class xsd__int : public xsd__anyType { public: int __item; };
class xsd__long : public xsd__anyType { public: LONG64 __item; };
class xsd__short : public xsd__anyType { public: short __item; };
class xsd__string : public xsd__anyType { public: std::string __item; };
class xsd__unsignedByte_ : public xsd__anyType { public: unsigned char __item; };
class xsd__unsignedInt : public xsd__anyType { public: unsigned int __item; };
class xsd__unsignedLong : public xsd__anyType { public: ULONG64 __item; };
class xsd__unsignedShort : public xsd__anyType { public: unsigned short __item; };

class ns2__UserDetails;
class ns2__FileData;
class ns2__FaxJobID;
class ns2__JobID;
class ns2__ReceivedFaxDetails;

// Records, each with its elements in alphabetical order.

// The login with which the caller identifies itself.
class ns2__BXUser : public xsd__anyType {
 public:
    std::string* Email 0;
    std::string* Password 0;
};

// A sender or a recipient.
class ns2__UserDetails : public xsd__anyType {
 public:
    std::wstring* Company 0;
    std::wstring* Department 0;
    std::string* Email 0;
    std::string* FaxNumber 0;
    std::wstring* FirstName 0;
    std::wstring* LastName 0;
    std::string* PhoneNumber 0;
    std::string* SMSNumber 0;
};

class ns2__ArrayOfUserDetails : public xsd__anyType {
 public:
    std::vector<ns2__UserDetails*> UserDetails 0;
};

// One file: the body of a fax, an attachment, a received fax.
class ns2__FileData : public xsd__anyType {
 public:
    xsd__base64Binary* Data 0;
    std::wstring* Filename 0;
};

class ns2__ArrayOfFileData : public xsd__anyType {
 public:
    std::vector<ns2__FileData*> FileData 0;
};

// The contents and options of a fax.
class ns2__MessageDetails : public xsd__anyType {
 public:
    ns2__ArrayOfFileData* Attachments 0;
    std::wstring* BillingCode 0;
    std::wstring* Coverpage 0;
    int* FaxLine 0;
    std::wstring* FrontCoverNote 0;
    std::wstring* Header 0;
    ns2__FileData* MessageBodyFile 0;
    enum ns2__FaxPriority* Priority 0;
    enum ns2__FaxResolution* Resolution 0;
    time_t* Schedule 0;
    std::wstring* Subject 0;
    std::wstring* TextAPI 0;
    enum ns2__FaxLineType* UseFaxLine 0;
};

// The contents and options of an SMS.
class ns2__SMSMessageDetails : public xsd__anyType {
 public:
    bool* DemandLine 0;
    std::wstring* Line 0;
    std::wstring* MessageContent 0;
};

// The server's identifier of one fax job per recipient.
class ns2__FaxJobID : public xsd__anyType {
 public:
    LONG64* FaxUID 0;
    std::string* Recipient 0;
};

class ns2__ArrayOfFaxJobID : public xsd__anyType {
 public:
    std::vector<ns2__FaxJobID*> FaxJobID 0;
};

// The server's identifier of one SMS job per recipient (the other order, and
// "UID").
class ns2__JobID : public xsd__anyType {
 public:
    std::string* Recipient 0;
    LONG64* UID 0;
};

class ns2__ArrayOfJobID : public xsd__anyType {
 public:
    std::vector<ns2__JobID*> JobID 0;
};

// The account details of the logged-in user.
class ns2__BXUserDetails : public xsd__anyType {
 public:
    std::wstring* Company 0;
    std::wstring* Department 0;
    std::string* Email 0;
    std::string* FaxNumber 0;
    std::wstring* FullName 0;
    std::string* MobileNumber 0;
    std::string* TelephoneNumber 0;
};

// One fax that the server received.
class ns2__ReceivedFaxDetails : public xsd__anyType {
 public:
    std::string* DTMF_USCOREDID 0;
    LONG64* FaxUID 0;
    int* NosPages 0;
    std::string* RemoteID 0;
    enum ns2__FaxResolution* Resolution 0;
    time_t* WhenReceived 0;
};

class ns2__ArrayOfReceivedFaxDetails : public xsd__anyType {
 public:
    std::vector<ns2__ReceivedFaxDetails*> ReceivedFaxDetails 0;
};

// The progress of one outgoing fax.
class ns2__FaxSendingStatus : public xsd__anyType {
 public:
    int* CurrentTransmissionPage 0;
    LONG64* FaxUID 0;
    std::string* RemoteID 0;
    enum ns2__SendingStatus* Status 0;
    int* TotalPages 0;
};

// Strings in the arrays namespace; every item is written, empty ones too.
class ns1__ArrayOfstring : public xsd__anyType {
 public:
    std::vector<std::string> string 0;
};

// Messages: the request and response element of each operation.

class _ns2__SendFax {
 public:
    ns2__BXUser* user 0;
    ns2__UserDetails* senderdetails 0;
    ns2__ArrayOfUserDetails* recipients 0;
    ns2__MessageDetails* messagedetails 0;
    struct soap* soap;
};

class _ns2__SendFaxResponse {
 public:
    enum ns2__BXResult* bxformResult 0;
    ns2__ArrayOfFaxJobID* faxjobids 0;
    struct soap* soap;
};

class _ns2__SendSMS {
 public:
    ns2__BXUser* user 0;
    ns2__UserDetails* senderdetails 0;
    ns2__ArrayOfUserDetails* recipients 0;
    ns2__SMSMessageDetails* messagedetails 0;
    struct soap* soap;
};

class _ns2__SendSMSResponse {
 public:
    enum ns2__BXResult* SendSMSResult 0;
    ns2__ArrayOfJobID* jobids 0;
    struct soap* soap;
};

class _ns2__getAuthenticatedUserAccount {
 public:
    ns2__BXUser* user 0;
    struct soap* soap;
};

class _ns2__getAuthenticatedUserAccountResponse {
 public:
    enum ns2__BXResult* getAuthenticatedUserAccountResult 0;
    ns2__BXUserDetails* details 0;
    struct soap* soap;
};

class _ns2__DeleteFax {
 public:
    ns2__BXUser* user 0;
    LONG64* FaxUID 0;
    struct soap* soap;
};

class _ns2__DeleteFaxResponse {
 public:
    enum ns2__BXResult* DeleteFaxResult 0;
    struct soap* soap;
};

class _ns2__GetNextFaxByCriteria {
 public:
    ns2__BXUser* user 0;
    enum ns2__SearchCriteria* criteria 0;
    std::wstring* criteriavalue 0;
    struct soap* soap;
};

class _ns2__GetNextFaxByCriteriaResponse {
 public:
    enum ns2__BXResult* GetNextFaxByCriteriaResult 0;
    ns2__ReceivedFaxDetails* faxdetails 0;
    ns2__FileData* fax 0;
    struct soap* soap;
};

class _ns2__GetNextFax {
 public:
    ns2__BXUser* user 0;
    struct soap* soap;
};

class _ns2__GetNextFaxResponse {
 public:
    enum ns2__BXResult* GetNextFaxResult 0;
    ns2__ReceivedFaxDetails* faxdetails 0;
    ns2__FileData* fax 0;
    struct soap* soap;
};

class _ns2__CheckForUnreadFaxes {
 public:
    ns2__BXUser* user 0;
    struct soap* soap;
};

class _ns2__CheckForUnreadFaxesResponse {
 public:
    enum ns2__BXResult* CheckForUnreadFaxesResult 0;
    ns2__ArrayOfReceivedFaxDetails* receivedfaxes 0;
    struct soap* soap;
};

class _ns2__GetSendingFaxStatusUpdates {
 public:
    ns2__BXUser* user 0;
    LONG64* FaxUID 0;
    struct soap* soap;
};

class _ns2__GetSendingFaxStatusUpdatesResponse {
 public:
    enum ns2__BXResult* GetSendingFaxStatusUpdatesResult 0;
    ns2__FaxSendingStatus* FaxStatus 0;
    struct soap* soap;
};

// Operations. The gateway calls the first three; the others belong to the
// same service and are declared so that their messages are complete.

//gsoap ns2 service method-action: bxform_ "Brevonix/IBXSendReceive/bxform"
int __ns2__bxform_(_ns2__SendFax* ns2__bxform, _ns2__SendFaxResponse* ns2__bxformResponse);

//gsoap ns2 service method-action: getAuthenticatedUserAccount_ "Brevonix/IBXSendReceive/getAuthenticatedUserAccount"
int __ns2__getAuthenticatedUserAccount_(_ns2__getAuthenticatedUserAccount* ns2__getAuthenticatedUserAccount,
                                        _ns2__getAuthenticatedUserAccountResponse* ns2__getAuthenticatedUserAccountResponse);

//gsoap ns2 service method-action: SendSMS_ "Brevonix/IBXSMSSendReceive/SendSMS"
int __ns2__SendSMS_(_ns2__SendSMS* ns2__SendSMS, _ns2__SendSMSResponse* ns2__SendSMSResponse);

//gsoap ns2 service method-action: DeleteFax_ "Brevonix/IBXSendReceive/DeleteFax"
int __ns2__DeleteFax_(_ns2__DeleteFax* ns2__DeleteFax, _ns2__DeleteFaxResponse* ns2__DeleteFaxResponse);

//gsoap ns2 service method-action: GetNextFaxByCriteria_ "Brevonix/IBXSendReceive/GetNextFaxByCriteria"
int __ns2__GetNextFaxByCriteria_(_ns2__GetNextFaxByCriteria* ns2__GetNextFaxByCriteria,
                                 _ns2__GetNextFaxByCriteriaResponse* ns2__GetNextFaxByCriteriaResponse);

//gsoap ns2 service method-action: GetNextFax_ "Brevonix/IBXSendReceive/GetNextFax"
int __ns2__GetNextFax_(_ns2__GetNextFax* ns2__GetNextFax, _ns2__GetNextFaxResponse* ns2__GetNextFaxResponse);

//gsoap ns2 service method-action: CheckForUnreadFaxes_ "Brevonix/IBXSendReceive/CheckForUnreadFaxes"
int __ns2__CheckForUnreadFaxes_(_ns2__CheckForUnreadFaxes* ns2__CheckForUnreadFaxes,
                                _ns2__CheckForUnreadFaxesResponse* ns2__CheckForUnreadFaxesResponse);

//gsoap ns2 service method-action: GetSendingFaxStatusUpdates_ "Brevonix/IBXSendReceive/GetSendingFaxStatusUpdates"
int __ns2__GetSendingFaxStatusUpdates_(_ns2__GetSendingFaxStatusUpdates* ns2__GetSendingFaxStatusUpdates,
                                       _ns2__GetSendingFaxStatusUpdatesResponse* ns2__GetSendingFaxStatusUpdatesResponse);
