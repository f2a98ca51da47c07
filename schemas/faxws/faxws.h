// The online fax service's fax web service ("urn:FaxWS"), document/literal
// SOAP 1.1. soapcpp2 generates the classes, writers, readers and calls from
// this file into the C++ namespace FaxWS (see schemas/CMakeLists.txt); the
// calls that choose the endpoint by the staging switch are in ulvsoap/faxws.h.
//
// Field kinds: std::string (narrow text) and std::wstring (wide text) are
// always written, an empty one as an empty element; int, LONG64, bool and
// xsd__base64Binary are always written; a required pointer ("nullptr 1") is
// written as an empty element with xsi:nil="true" when null; an optional pointer
// ("0") is left out when null; a list writes one ns1:item per entry.
// Operation names carry a trailing underscore so that the public calls can
// take the plain names; the underscore never reaches the wire.

//gsoap ns3 service name: FaxWS
// The binding namespace names the service description on the production host,
// a setting: the namespace table that the calls use is built at run time.
//gsoap ns3 service namespace: https://localhost/fax/v5/FaxWS.wsdl
//gsoap ns3 service style: document
//gsoap ns3 service encoding: literal

//gsoap ns1 schema namespace: urn:FaxWS
//gsoap ns1 schema elementForm: qualified
//gsoap ns1 schema attributeForm: unqualified

#import "stlvector.h"

class xsd__base64Binary {
 public:
    unsigned char *__ptr;
    int __size;
    struct soap *soap;
};

class ns1__WSError;
class ns1__FaxCover;
class ns1__FaxJobId;
class ns1__FaxJobFile;
class ns1__FaxJobRecipient;
class ns1__FaxStatus;
class ns1__RealTimeFaxStatus;
class ns1__RealTimeFaxStatusEx;
class ns1__RealTimeFaxStatusEx2;
class ns1__RecipientStatus;

// Records.

class ns1__WSError {
 public:
    int ErrorCode 1;
    std::string ErrorString 1;
    struct soap *soap;
};

class ns1__FaxCover {
 public:
    std::string FaxCoverName 1;
    struct soap *soap;
};

class ns1__FaxCoverList {
 public:
    std::vector<ns1__FaxCover *> item 0;
    struct soap *soap;
};

class ns1__FaxJobId {
 public:
    std::string JobId 1;
    struct soap *soap;
};

class ns1__FaxJobIds {
 public:
    std::vector<ns1__FaxJobId *> item 0;
    struct soap *soap;
};

class ns1__FaxJobFile {
 public:
    int FileIndex 1;
    int FileTypeId 1;
    xsd__base64Binary FileData 1;
    struct soap *soap;
};

class ns1__FaxJobFiles {
 public:
    std::vector<ns1__FaxJobFile *> item 0;
    struct soap *soap;
};

class ns1__FaxJobRecipient {
 public:
    std::string RecipFaxNumber 1;
    std::string RecipCompany 1;
    std::wstring RecipTitle 1;
    std::wstring RecipName 1;
    std::string RecipSecureCSID 1;
    std::wstring *RecipFirstName 0;
    std::wstring *RecipLastName 0;
    std::string *RecipAddress1 0;
    std::string *RecipAddress2 0;
    std::string *RecipCity 0;
    std::string *RecipState 0;
    std::string *RecipZipcode 0;
    std::string *RecipCountry 0;
    std::string *RecipVoiceNumber 0;
    std::string *RecipField1 0;
    std::string *RecipField2 0;
    std::string *RecipField3 0;
    std::string *RecipField4 0;
    std::string *RecipField5 0;
    std::string *RecipField6 0;
    std::string *RecipField7 0;
    std::string *RecipField8 0;
    std::string *RecipField9 0;
    std::string *RecipField10 0;
    std::string *RecipField11 0;
    std::string *RecipField12 0;
    struct soap *soap;
};

class ns1__FaxJobRecipients {
 public:
    std::vector<ns1__FaxJobRecipient *> item 0;
    struct soap *soap;
};

// The job details of bxformEx.
class ns1__FaxJob {
 public:
    int JobScheduleStartType 1;
    std::string JobScheduleStartDate 1;
    std::string JobExpiryDate 1;
    std::wstring SenderCSID 1;
    std::wstring SenderName 1;
    std::string SenderCompany 1;
    std::string SenderPhone 1;
    std::wstring CoverText 1;
    std::string CoverName 1;
    std::wstring CoverSubject 1;
    std::string ReferenceId 1;
    std::string Resolution 1;
    std::string SenderFax 1;
    std::string SoftwareClient 1;
    int NotifyType 1;
    int NotifyIncludeDeliveredImage 1;
    std::string NotifyDestination 1;
    std::string NotifyAuthUser 1;
    std::string NotifyAuthPassword 1;
    std::string *UserField1 0;
    std::string *UserField2 0;
    std::string *UserField3 0;
    std::string *UserField4 0;
    std::string *UserField5 0;
    std::string *UserField6 0;
    std::string *UserField7 0;
    std::string *UserField8 0;
    std::string *UserField9 0;
    std::string *UserField10 0;
    std::string *UserField11 0;
    std::string *UserField12 0;
    struct soap *soap;
};

// The job details of the broadcast operations; the user fields run in two
// parts around the five texts between them.
class ns1__FaxBroadcastJob {
 public:
    int JobScheduleStartType 1;
    std::string JobScheduleStartDate 1;
    std::string JobExpiryDate 1;
    std::string SenderCSID 1;
    std::string SenderName 1;
    std::string SenderCompany 1;
    std::string SenderPhone 1;
    std::string SenderAddress1 1;
    std::string SenderAddress2 1;
    std::string SenderCity 1;
    std::string SenderState 1;
    std::string SenderZip 1;
    std::string SenderCountry 1;
    std::string CoverName 1;
    std::string CoverSubject 1;
    std::string Resolution 1;
    std::string *UserField1 0;
    std::string *UserField2 0;
    std::string *UserField3 0;
    std::string *UserField4 0;
    std::string *UserField5 0;
    std::string ExceptionDestination 1;
    std::string SenderFax 1;
    std::string SoftwareClient 1;
    std::string CoverText 1;
    std::string *UserField6 0;
    std::string *UserField7 0;
    std::string *UserField8 0;
    std::string *UserField9 0;
    std::string *UserField10 0;
    std::string *UserField11 0;
    std::string *UserField12 0;
    struct soap *soap;
};

class ns1__FaxBroadcastStatusRequest {
 public:
    std::string JobId 1;
    int StartRecipientId 1;
    int EndRecipientId 1;
    int RecipientStatus 1;
    struct soap *soap;
};

class ns1__FaxStatus {
 public:
    std::string FaxJobId 1;
    int FaxJobStatusId 1;
    std::string StatusDescription 1;
    ns1__WSError *Error nullptr 1;
    struct soap *soap;
};

class ns1__FaxStatusList {
 public:
    std::vector<ns1__FaxStatus *> item 0;
    struct soap *soap;
};

class ns1__RealTimeFaxStatus {
 public:
    std::string FaxJobId 1;
    int FaxJobStatusId 1;
    std::string StatusDescription 1;
    int RecipientState 1;
    int RecipientCurrentPageCount 1;
    int RecipientTotalPageCount 1;
    ns1__WSError *Error nullptr 1;
    struct soap *soap;
};

class ns1__RealTimeFaxStatusList {
 public:
    std::vector<ns1__RealTimeFaxStatus *> item 0;
    struct soap *soap;
};

class ns1__RealTimeFaxStatusEx {
 public:
    std::string FaxJobId 1;
    int FaxJobStatusId 1;
    std::string StatusDescription 1;
    int RecipientState 1;
    int RecipientCurrentPageCount 1;
    int RecipientTotalPageCount 1;
    std::string FaxDeliveryDateTime 1;
    int FaxDeliveryDuration 1;
    std::string RemoteFaxCSID 1;
    ns1__WSError *Error nullptr 1;
    struct soap *soap;
};

class ns1__RealTimeFaxStatusExList {
 public:
    std::vector<ns1__RealTimeFaxStatusEx *> item 0;
    struct soap *soap;
};

class ns1__RealTimeFaxStatusEx2 {
 public:
    std::string FaxJobId 1;
    int FaxJobStatusId 1;
    std::string StatusDescription 1;
    int RecipientState 1;
    int RecipientCurrentPageCount 1;
    int RecipientTotalPageCount 1;
    std::string FaxDeliveryDateTime 1;
    int FaxDeliveryDuration 1;
    std::string RemoteFaxCSID 1;
    std::string ReferenceId 1;
    ns1__WSError *Error nullptr 1;
    struct soap *soap;
};

class ns1__RealTimeFaxStatusEx2List {
 public:
    std::vector<ns1__RealTimeFaxStatusEx2 *> item 0;
    struct soap *soap;
};

class ns1__RecipientStatus {
 public:
    std::string FaxJobId 1;
    int RecipientId 1;
    int RecipientStatusId 1;
    std::string RecipientStatusDescription 1;
    std::string RecipientName 1;
    std::string RecipientCompanyName 1;
    int DeliveryAttempts 1;
    int DeliveryDuration 1;
    int DeliverySpeed 1;
    std::string ReceiveCSID 1;
    int PageCount 1;
    std::string FaxNumber 1;
    std::string StartDate 1;
    std::string EndDate 1;
    struct soap *soap;
};

class ns1__RecipientStatusList {
 public:
    std::vector<ns1__RecipientStatus *> item 0;
    struct soap *soap;
};

// Request elements.

class _ns1__CancelFax {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    std::string JobId 1;
    struct soap *soap;
};

class _ns1__CheckService {
 public:
    struct soap *soap;
};

class _ns1__GetFaxBroadcastReport {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    std::string JobId 1;
    int RecipientType 1;
    std::string RecipAddress 1;
    struct soap *soap;
};

class _ns1__GetFaxBroadcastStatus {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    ns1__FaxBroadcastStatusRequest *request nullptr 1;
    struct soap *soap;
};

class _ns1__GetFaxCoverList {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    struct soap *soap;
};

class _ns1__GetFaxStatus {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    ns1__FaxJobIds *FaxJobIds nullptr 1;
    struct soap *soap;
};

class _ns1__GetRealTimeFaxStatus {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    ns1__FaxJobIds *FaxJobIds nullptr 1;
    struct soap *soap;
};

class _ns1__GetRealTimeFaxStatusEx {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    ns1__FaxJobIds *FaxJobIds nullptr 1;
    struct soap *soap;
};

class _ns1__GetRealTimeFaxStatusEx2 {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    ns1__FaxJobIds *FaxJobIds nullptr 1;
    struct soap *soap;
};

// Element "ns1:bxform".
class _ns1__bxform {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    ns1__FaxJobRecipients *Recipients nullptr 1;
    ns1__FaxJobFiles *FaxJobFiles nullptr 1;
    struct soap *soap;
};

class _ns1__bxformBroadcast {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    ns1__FaxJobRecipients *Recipients nullptr 1;
    ns1__FaxJobFiles *FaxJobFiles nullptr 1;
    ns1__FaxBroadcastJob *JobDetails nullptr 1;
    struct soap *soap;
};

class _ns1__bxformBroadcastEx {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    xsd__base64Binary CSVFile 1;
    ns1__FaxJobFiles *FaxJobFiles nullptr 1;
    ns1__FaxBroadcastJob *JobDetails nullptr 1;
    struct soap *soap;
};

// Written as "ns1:bxformEx" (the tag comes from the operation's parameter);
// the class keeps the operation's name.
class _ns1__SendFaxEx {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    ns1__FaxJobRecipients *Recipients nullptr 1;
    ns1__FaxJobFiles *FaxJobFiles nullptr 1;
    ns1__FaxJob *JobDetails nullptr 1;
    struct soap *soap;
};

class _ns1__SimpleGetFaxStatus {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    std::string JobId 1;
    struct soap *soap;
};

class _ns1__Simplebxform {
 public:
    std::string UserID 1;
    std::string strPIN 1;
    std::string RecipientName 1;
    std::string FaxNumber 1;
    xsd__base64Binary TIFFJobFile 1;
    struct soap *soap;
};

// Response elements.

class _ns1__CancelFaxResponse {
 public:
    bool return_ 1;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__CheckServiceResponse {
 public:
    std::string return_ 1;
    struct soap *soap;
};

class _ns1__GetFaxBroadcastReportResponse {
 public:
    bool return_ 1;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__FaxBroadcastStatusResponse {
 public:
    bool return_ 1;
    ns1__RecipientStatusList *RecipientStatusList 0;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__FaxCoverResponse {
 public:
    bool return_ 1;
    ns1__FaxCoverList *FaxCoverList nullptr 1;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__FaxStatusResponse {
 public:
    bool return_ 1;
    ns1__FaxStatusList *FaxStatusList nullptr 1;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__RealTimeFaxStatusResponse {
 public:
    bool return_ 1;
    ns1__RealTimeFaxStatusList *FaxStatusList nullptr 1;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__RealTimeFaxStatusExResponse {
 public:
    bool return_ 1;
    ns1__RealTimeFaxStatusExList *FaxStatusList nullptr 1;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__RealTimeFaxStatusEx2Response {
 public:
    bool return_ 1;
    ns1__RealTimeFaxStatusEx2List *FaxStatusList nullptr 1;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__FaxSendResponse {
 public:
    bool return_ 1;
    ns1__FaxJobIds *FaxJobIds nullptr 1;
    LONG64 TTFP 1;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__FaxBroadcastResponse {
 public:
    bool return_ 1;
    std::string FaxJobId 1;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__FaxBroadcastExResponse {
 public:
    bool return_ 1;
    std::string FaxJobId 1;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__FaxSendExResponse {
 public:
    bool return_ 1;
    ns1__FaxJobIds *FaxJobIds nullptr 1;
    LONG64 TTFP 1;
    ns1__WSError *WSError nullptr 1;
    struct soap *soap;
};

class _ns1__SimpleFaxStatusResponse {
 public:
    LONG64 return_ 1;
    struct soap *soap;
};

class _ns1__SimpleFaxSendResponse {
 public:
    std::string return_ 1;
    struct soap *soap;
};

// Operations; every one has the empty SOAP action by default.

//gsoap ns3 service method-action: CancelFax_ ""
//gsoap ns3 service method-action: CheckService_ ""
//gsoap ns3 service method-action: GetFaxBroadcastReport_ ""
//gsoap ns3 service method-action: GetFaxBroadcastStatus_ ""
//gsoap ns3 service method-action: GetFaxCoverList_ ""
//gsoap ns3 service method-action: GetFaxStatus_ ""
//gsoap ns3 service method-action: GetRealTimeFaxStatus_ ""
//gsoap ns3 service method-action: GetRealTimeFaxStatusEx_ ""
//gsoap ns3 service method-action: GetRealTimeFaxStatusEx2_ ""
//gsoap ns3 service method-action: SendFax_ ""
//gsoap ns3 service method-action: SendFaxBroadcast_ ""
//gsoap ns3 service method-action: SendFaxBroadcastEx_ ""
//gsoap ns3 service method-action: SendFaxEx_ ""
//gsoap ns3 service method-action: SimpleGetFaxStatus_ ""
//gsoap ns3 service method-action: SimpleSendFax_ ""

int __ns3__CancelFax_(_ns1__CancelFax *ns1__CancelFax, _ns1__CancelFaxResponse *response);
int __ns3__CheckService_(_ns1__CheckService *ns1__CheckService, _ns1__CheckServiceResponse *response);
int __ns3__GetFaxBroadcastReport_(_ns1__GetFaxBroadcastReport *ns1__GetFaxBroadcastReport, _ns1__GetFaxBroadcastReportResponse *response);
int __ns3__GetFaxBroadcastStatus_(_ns1__GetFaxBroadcastStatus *ns1__GetFaxBroadcastStatus, _ns1__FaxBroadcastStatusResponse *response);
int __ns3__GetFaxCoverList_(_ns1__GetFaxCoverList *ns1__GetFaxCoverList, _ns1__FaxCoverResponse *response);
int __ns3__GetFaxStatus_(_ns1__GetFaxStatus *ns1__GetFaxStatus, _ns1__FaxStatusResponse *response);
int __ns3__GetRealTimeFaxStatus_(_ns1__GetRealTimeFaxStatus *ns1__GetRealTimeFaxStatus, _ns1__RealTimeFaxStatusResponse *response);
int __ns3__GetRealTimeFaxStatusEx_(_ns1__GetRealTimeFaxStatusEx *ns1__GetRealTimeFaxStatusEx, _ns1__RealTimeFaxStatusExResponse *response);
int __ns3__GetRealTimeFaxStatusEx2_(_ns1__GetRealTimeFaxStatusEx2 *ns1__GetRealTimeFaxStatusEx2, _ns1__RealTimeFaxStatusEx2Response *response);
int __ns3__SendFax_(_ns1__bxform *ns1__bxform, _ns1__FaxSendResponse *response);
int __ns3__SendFaxBroadcast_(_ns1__bxformBroadcast *ns1__bxformBroadcast, _ns1__FaxBroadcastResponse *response);
int __ns3__SendFaxBroadcastEx_(_ns1__bxformBroadcastEx *ns1__bxformBroadcastEx, _ns1__FaxBroadcastExResponse *response);
int __ns3__SendFaxEx_(_ns1__SendFaxEx *ns1__bxformEx, _ns1__FaxSendExResponse *response);
int __ns3__SimpleGetFaxStatus_(_ns1__SimpleGetFaxStatus *ns1__SimpleGetFaxStatus, _ns1__SimpleFaxStatusResponse *response);
int __ns3__SimpleSendFax_(_ns1__Simplebxform *ns1__Simplebxform, _ns1__SimpleFaxSendResponse *response);
