// The online fax service's account-management web service, as its clients
// carry it: 80 operations in two bindings (ns4 and ns5) that send the same
// bytes, every record with its fields in the order in which they are written.
// soapcpp2 generates the classes, writers, readers and calls from this file
// into the C++ namespace AccountMgmt (see schemas/CMakeLists.txt); the calls
// that choose the endpoint by the staging switch are in ulvsoap/accountmgmt.h.
//
// Field kinds: int, bool and time_t (xsd:dateTime in UTC) are always
// written; every text is std::string* and every record a pointer, left out
// when null; an ArrayOf type holds its one list. Operation names carry a
// trailing underscore so that the public calls can take the plain names; the
// underscore never reaches the wire.

//gsoap ns4 service name: AccountManagementWebservicesSoap
//gsoap ns4 service namespace: AccountManagementWebservices/AccountManagementWebservicesSoap
//gsoap ns4 service style: document
//gsoap ns4 service encoding: literal

//gsoap ns5 service name: AccountManagementWebservicesSoap12
//gsoap ns5 service namespace: AccountManagementWebservices/AccountManagementWebservicesSoap12
//gsoap ns5 service style: document
//gsoap ns5 service encoding: literal

//gsoap ns2 schema namespace: AccountManagementWebservices
//gsoap ns2 schema elementForm: qualified
//gsoap ns2 schema attributeForm: unqualified

#import "stlvector.h"

// Forward declarations of every type.
class ns2__AddCustomerNumberToInventoryRequest;
// The part before the double underscore is a namespace prefix: ns2 is tied above to the service's
// schema, so soapcpp2 reads this name as the schema type AddCustomerNumberToInventoryResponse. A
// change to the part after the prefix therefore changes the type's name in the schema and not just
// its name in C++.
class ns2__AddCustomerNumberToInventoryResponse;
class ns2__AddFtpAddress;
class ns2__AddHttpAddress;
class ns2__AddNumberToUserAccountRequest;
class ns2__AddNumberToUserAccountResponse;
class ns2__AddReceivingEmailAddressRequest;
class ns2__AddReceivingEmailAddressResponse;
class ns2__AddReceivingFtpAddressRequest;
class ns2__AddReceivingFtpAddressResponse;
class ns2__AddReceivingHttpAddressRequest;
class ns2__AddReceivingHttpAddressResponse;
class ns2__AddReceivingInboundWebServiceAddressRequest;
class ns2__AddReceivingInboundWebServiceAddressResponse;
class ns2__AddSendingEmailAddressRequest;
class ns2__AddSendingEmailAddressResponse;
// The list types have to be declared ahead because their definitions come before those of their
// items: ArrayOfCountry holds a vector of Country pointers and Country itself is defined further
// down. A pointer needs no more than the declaration, so the definitions can stay in alphabetical
// groups.
class ns2__ArrayOfCountry;
class ns2__ArrayOfCoverPageItem;
class ns2__ArrayOfDateFormat;
class ns2__ArrayOfDateSeperator;
class ns2__ArrayOfExtendedSetting;
class ns2__ArrayOfFaxFormat;
class ns2__ArrayOfFaxNumber;
class ns2__ArrayOfInventoryFaxNumber;
class ns2__ArrayOfInventoryMarket;
class ns2__ArrayOfInventoryMarketCity;
class ns2__ArrayOfInventoryMarketCountry;
class ns2__ArrayOfInventoryMarketState;
class ns2__ArrayOfInventoryNumber;
class ns2__ArrayOfListDepartmentResult;
class ns2__ArrayOfListProfileResult;
class ns2__ArrayOfListUserAccountResult;
class ns2__ArrayOfReceivingAddress;
class ns2__ArrayOfReleaseInventoryResult;
class ns2__ArrayOfReservableFaxNumber;
class ns2__ArrayOfReserveInventoryResult;
class ns2__ArrayOfSendingEmailAddress;
class ns2__ArrayOfState;
class ns2__ArrayOfString;
class ns2__ArrayOfTimeFormat;
class ns2__ArrayOfTimeZone;
class ns2__Authentication;
class ns2__CancelUserAccountRequest;
class ns2__CancelUserAccountResponse;
class ns2__ChangeProfilePasswordRequest;
class ns2__ChangeProfilePasswordResponse;
class ns2__ChangeUserAccountPasswordRequest;
class ns2__ChangeUserAccountPasswordResponse;
class ns2__Company;
// Company is defined before the three defaults records it points to, so these declarations are
// what lets its pointer members compile. A member that held such a record by value would need the
// full definition first and could not rely on this list.
class ns2__CompanyAccountInboundDefaults;
class ns2__CompanyAccountLocaleDefaults;
class ns2__CompanyAccountOutboundDefaults;
class ns2__Country;
class ns2__CoverPageItem;
class ns2__CreateDepartmentRequest;
class ns2__CreateDepartmentResponse;
class ns2__CreateProfileRequest;
class ns2__CreateProfileResponse;
class ns2__CreateUserAccountRequest;
class ns2__CreateUserAccountResponse;
class ns2__DateFormat;
class ns2__DateSeperator;
class ns2__DefaultCover;
class ns2__DeleteDepartmentRequest;
class ns2__DeleteDepartmentResponse;
class ns2__DeleteProfileRequest;
class ns2__DeleteProfileResponse;
class ns2__Department;
class ns2__DepartmentAccountInboundDefaults;
class ns2__DepartmentAccountLocaleDefaults;
class ns2__DepartmentAccountOutboundDefaults;
class ns2__DepartmentContact;
class ns2__ExtendedSetting;
class ns2__FaxFormat;
class ns2__FaxNumber;
class ns2__GeneratePasswordResetTokenRequest;
class ns2__GeneratePasswordResetTokenResponse;
class ns2__GetAuthenticatedUserAccountRequest;
class ns2__GetAuthenticatedUserAccountResponse;
class ns2__GetCompanyRequest;
class ns2__GetCompanyResponse;
class ns2__GetDepartmentRequest;
class ns2__GetDepartmentResponse;
class ns2__GetProfileRequest;
class ns2__GetProfileResponse;
class ns2__GetReceivingEmailAddressRequest;
class ns2__GetReceivingEmailAddressResponse;
class ns2__GetReceivingFtpAddressRequest;
class ns2__GetReceivingFtpAddressResponse;
class ns2__GetReceivingHttpAddressRequest;
class ns2__GetReceivingHttpAddressResponse;
class ns2__GetReceivingInboundWebServiceAddressRequest;
class ns2__GetReceivingInboundWebServiceAddressResponse;
class ns2__GetSendingEmailAddressRequest;
class ns2__GetSendingEmailAddressResponse;
class ns2__GetUserAccountContactRequest;
class ns2__GetUserAccountContactResponse;
class ns2__GetUserAccountRequest;
class ns2__GetUserAccountResponse;
class ns2__InventoryFaxNumber;
class ns2__InventoryMarket;
class ns2__InventoryMarketCity;
class ns2__InventoryMarketCountry;
class ns2__InventoryMarketState;
class ns2__InventoryNumber;
class ns2__ListCountriesRequest;
class ns2__ListCountriesResponse;
class ns2__ListCoverPagesRequest;
class ns2__ListCoverPagesResponse;
class ns2__ListDateTimeFormatsRequest;
class ns2__ListDateTimeFormatsResponse;
class ns2__ListDepartmentResult;
class ns2__ListDepartmentsRequest;
class ns2__ListDepartmentsResponse;
class ns2__ListFaxFormatsRequest;
class ns2__ListFaxFormatsResponse;
class ns2__ListInventoryByMarketRequest;
class ns2__ListInventoryByMarketResponse;
class ns2__ListInventoryMarketCitiesRequest;
class ns2__ListInventoryMarketCitiesResponse;
class ns2__ListInventoryMarketCountriesRequest;
class ns2__ListInventoryMarketCountriesResponse;
class ns2__ListInventoryMarketStatesRequest;
class ns2__ListInventoryMarketStatesResponse;
class ns2__ListInventoryMarketsRequest;
class ns2__ListInventoryMarketsResponse;
class ns2__ListNumbersAssignedToUserAccountRequest;
class ns2__ListNumbersAssignedToUserAccountResponse;
class ns2__ListProfileResult;
class ns2__ListProfilesRequest;
class ns2__ListProfilesResponse;
class ns2__ListReceivingAddressesRequest;
class ns2__ListReceivingAddressesResponse;
class ns2__ListReservableInventoryByMarketRequest;
class ns2__ListReservableInventoryByMarketResponse;
class ns2__ListSendingEmailAddressesRequest;
class ns2__ListSendingEmailAddressesResponse;
class ns2__ListStatesRequest;
class ns2__ListStatesResponse;
class ns2__ListTimeZonesRequest;
class ns2__ListTimeZonesResponse;
class ns2__ListUserAccountResult;
class ns2__ListUserAccountsRequest;
class ns2__ListUserAccountsResponse;
class ns2__LockProfileRequest;
class ns2__LockProfileResponse;
class ns2__LockUserAccountRequest;
class ns2__LockUserAccountResponse;
class ns2__MoveUserAccountRequest;
class ns2__MoveUserAccountResponse;
class ns2__Profile;
class ns2__ReceivingAddress;
class ns2__ReceivingEmailAddress;
class ns2__ReceivingFtpAddress;
class ns2__ReceivingHttpAddress;
class ns2__ReceivingIwsAddress;
class ns2__ReleaseInventoryByMarketRequest;
class ns2__ReleaseInventoryByMarketResponse;
class ns2__ReleaseInventoryNumbersRequest;
class ns2__ReleaseInventoryNumbersResponse;
class ns2__ReleaseInventoryResult;
class ns2__RemoveNumberFromUserAccountRequest;
class ns2__RemoveNumberFromUserAccountResponse;
class ns2__RemoveReceivingEmailAddressRequest;
class ns2__RemoveReceivingEmailAddressResponse;
class ns2__ReplaceAllReceivingWithEmailAddressRequest;
class ns2__ReplaceAllReceivingWithEmailAddressResponse;
class ns2__ReplaceAllReceivingWithFtpAddressRequest;
class ns2__ReplaceAllReceivingWithFtpAddressResponse;
class ns2__ReplaceAllReceivingWithHttpAddressRequest;
class ns2__ReplaceAllReceivingWithHttpAddressResponse;
class ns2__ReplaceAllReceivingWithInboundWebServiceAddressRequest;
class ns2__ReplaceAllReceivingWithInboundWebServiceAddressResponse;
class ns2__ReservableFaxNumber;
class ns2__ReserveInventoryByMarketRequest;
class ns2__ReserveInventoryByMarketResponse;
class ns2__ReserveInventoryNumbersRequest;
class ns2__ReserveInventoryNumbersResponse;
class ns2__ReserveInventoryResult;
class ns2__ResetAllReceivingAddressesRequest;
class ns2__ResetAllReceivingAddressesResponse;
class ns2__SendingEmailAddress;
class ns2__SetInboundDefaultsForCompanyRequest;
class ns2__SetInboundDefaultsForCompanyResponse;
class ns2__SetInboundDefaultsForDepartmentRequest;
class ns2__SetInboundDefaultsForDepartmentResponse;
class ns2__SetInboundDefaultsForUserAccountRequest;
class ns2__SetInboundDefaultsForUserAccountResponse;
class ns2__SetLocaleDefaultsForCompanyRequest;
class ns2__SetLocaleDefaultsForCompanyResponse;
class ns2__SetLocaleDefaultsForDepartmentRequest;
class ns2__SetLocaleDefaultsForDepartmentResponse;
class ns2__SetLocaleForUserAccountRequest;
class ns2__SetLocaleForUserAccountResponse;
class ns2__SetOutboundDefaultsForCompanyRequest;
class ns2__SetOutboundDefaultsForCompanyResponse;
class ns2__SetOutboundDefaultsForDepartmentRequest;
class ns2__SetOutboundDefaultsForDepartmentResponse;
class ns2__SetOutboundDefaultsForUserAccountRequest;
class ns2__SetOutboundDefaultsForUserAccountResponse;
class ns2__SetSendingEmailDefaultsForUserAccountRequest;
class ns2__SetSendingEmailDefaultsForUserAccountResponse;
class ns2__State;
class ns2__TimeFormat;
class ns2__TimeZone;
class ns2__UnlockProfileRequest;
class ns2__UnlockProfileResponse;
class ns2__UnlockUserAccountRequest;
class ns2__UnlockUserAccountResponse;
class ns2__UpdateDepartmentRequest;
class ns2__UpdateDepartmentResponse;
class ns2__UpdateProfileRequest;
class ns2__UpdateProfileResponse;
class ns2__UpdateReceivingEmailAddressRequest;
class ns2__UpdateReceivingEmailAddressResponse;
class ns2__UpdateReceivingFtpAddressRequest;
class ns2__UpdateReceivingFtpAddressResponse;
class ns2__UpdateReceivingHttpAddressRequest;
class ns2__UpdateReceivingHttpAddressResponse;
class ns2__UpdateSendingEmailAddressRequest;
class ns2__UpdateSendingEmailAddressResponse;
class ns2__UpdateUserAccountContactRequest;
class ns2__UpdateUserAccountContactResponse;
class ns2__UserAccount;
class ns2__UserAccountContact;
class ns2__UserAccountInboundDefaults;
class ns2__UserAccountLocale;
class ns2__UserAccountOutboundDefaults;
class ns2__UserAccountSendingEmailDefaults;
class ns2__UserCoverPage;
class ns2__ValidatePasswordResetTokenRequest;
class ns2__ValidatePasswordResetTokenResponse;
// From here on the names start with an underscore, which tells soapcpp2 that the class stands for
// a global element of the schema and not for a type. These are the outermost records that the
// calls at the end take and fill; the names without the underscore are the types found inside
// them.
class _ns2__AddCustomerNumberToInventory;
// One leading underscore is the sole difference between this element and the type
// ns2__AddCustomerNumberToInventoryResponse. The schema uses the same local name for both, and the
// underscore keeps them apart in C++. The element holds a pointer to the type, so mixing them up
// means being one level too high or too low in the answer.
class _ns2__AddCustomerNumberToInventoryResponse;
class _ns2__AddNumberToUserAccount;
class _ns2__AddNumberToUserAccountResponse;
class _ns2__AddReceivingEmailAddress;
class _ns2__AddReceivingEmailAddressResponse;
class _ns2__AddReceivingFtpAddress;
class _ns2__AddReceivingFtpAddressResponse;
class _ns2__AddReceivingHttpAddress;
class _ns2__AddReceivingHttpAddressResponse;
class _ns2__AddReceivingInboundWebServiceAddress;
class _ns2__AddReceivingInboundWebServiceAddressResponse;
class _ns2__AddSendingEmailAddress;
class _ns2__AddSendingEmailAddressResponse;
class _ns2__CancelUserAccount;
class _ns2__CancelUserAccountResponse;
class _ns2__ChangeProfilePassword;
class _ns2__ChangeProfilePasswordResponse;
class _ns2__ChangeUserAccountPassword;
class _ns2__ChangeUserAccountPasswordResponse;
// CheckService has just this element and its response element: there is no
// ns2__CheckServiceRequest or ns2__CheckServiceResponse type as there is for the other operations.
// Code that handles the operations by a common pattern needs a special case here.
class _ns2__CheckService;
class _ns2__CheckServiceResponse;
class _ns2__CreateDepartment;
class _ns2__CreateDepartmentResponse;
class _ns2__CreateProfile;
class _ns2__CreateProfileResponse;
class _ns2__CreateUserAccount;
class _ns2__CreateUserAccountResponse;
class _ns2__DeleteDepartment;
class _ns2__DeleteDepartmentResponse;
class _ns2__DeleteProfile;
class _ns2__DeleteProfileResponse;
class _ns2__GeneratePasswordResetToken;
class _ns2__GeneratePasswordResetTokenResponse;
class _ns2__GetAuthenticatedUserAccount;
class _ns2__GetAuthenticatedUserAccountResponse;
class _ns2__GetCompany;
class _ns2__GetCompanyResponse;
class _ns2__GetDepartment;
class _ns2__GetDepartmentResponse;
class _ns2__GetProfile;
class _ns2__GetProfileResponse;
class _ns2__GetReceivingEmailAddress;
class _ns2__GetReceivingEmailAddressResponse;
class _ns2__GetReceivingFtpAddress;
class _ns2__GetReceivingFtpAddressResponse;
class _ns2__GetReceivingHttpAddress;
class _ns2__GetReceivingHttpAddressResponse;
class _ns2__GetReceivingInboundWebServiceAddress;
class _ns2__GetReceivingInboundWebServiceAddressResponse;
class _ns2__GetSendingEmailAddress;
class _ns2__GetSendingEmailAddressResponse;
class _ns2__GetUserAccount;
class _ns2__GetUserAccountResponse;
class _ns2__GetUserAccountContact;
class _ns2__GetUserAccountContactResponse;
class _ns2__ListCountries;
class _ns2__ListCountriesResponse;
class _ns2__ListCoverPages;
class _ns2__ListCoverPagesResponse;
class _ns2__ListDateTimeFormats;
class _ns2__ListDateTimeFormatsResponse;
class _ns2__ListDepartments;
class _ns2__ListDepartmentsResponse;
class _ns2__ListFaxFormats;
class _ns2__ListFaxFormatsResponse;
class _ns2__ListInventoryByMarket;
class _ns2__ListInventoryByMarketResponse;
class _ns2__ListInventoryMarketCities;
class _ns2__ListInventoryMarketCitiesResponse;
class _ns2__ListInventoryMarketCountries;
class _ns2__ListInventoryMarketCountriesResponse;
class _ns2__ListInventoryMarketStates;
class _ns2__ListInventoryMarketStatesResponse;
class _ns2__ListInventoryMarkets;
class _ns2__ListInventoryMarketsResponse;
class _ns2__ListNumbersAssignedToUserAccount;
class _ns2__ListNumbersAssignedToUserAccountResponse;
class _ns2__ListProfiles;
class _ns2__ListProfilesResponse;
class _ns2__ListReceivingAddresses;
class _ns2__ListReceivingAddressesResponse;
class _ns2__ListReservableInventoryByMarket;
class _ns2__ListReservableInventoryByMarketResponse;
class _ns2__ListSendingEmailAddresses;
class _ns2__ListSendingEmailAddressesResponse;
class _ns2__ListStates;
class _ns2__ListStatesResponse;
class _ns2__ListTimeZones;
class _ns2__ListTimeZonesResponse;
class _ns2__ListUserAccounts;
class _ns2__ListUserAccountsResponse;
class _ns2__LockProfile;
class _ns2__LockProfileResponse;
class _ns2__LockUserAccount;
class _ns2__LockUserAccountResponse;
class _ns2__MoveUserAccount;
class _ns2__MoveUserAccountResponse;
class _ns2__ReleaseInventoryByMarket;
class _ns2__ReleaseInventoryByMarketResponse;
class _ns2__ReleaseInventoryNumbers;
class _ns2__ReleaseInventoryNumbersResponse;
class _ns2__RemoveNumberFromUserAccount;
class _ns2__RemoveNumberFromUserAccountResponse;
class _ns2__RemoveReceivingEmailAddress;
class _ns2__RemoveReceivingEmailAddressResponse;
class _ns2__ReplaceAllReceivingWithEmailAddress;
class _ns2__ReplaceAllReceivingWithEmailAddressResponse;
class _ns2__ReplaceAllReceivingWithFtpAddress;
class _ns2__ReplaceAllReceivingWithFtpAddressResponse;
class _ns2__ReplaceAllReceivingWithHttpAddress;
class _ns2__ReplaceAllReceivingWithHttpAddressResponse;
class _ns2__ReplaceAllReceivingWithInboundWebServiceAddress;
class _ns2__ReplaceAllReceivingWithInboundWebServiceAddressResponse;
class _ns2__ReserveInventoryByMarket;
class _ns2__ReserveInventoryByMarketResponse;
class _ns2__ReserveInventoryNumbers;
class _ns2__ReserveInventoryNumbersResponse;
class _ns2__ResetAllReceivingAddresses;
class _ns2__ResetAllReceivingAddressesResponse;
class _ns2__SetInboundDefaultsForCompany;
class _ns2__SetInboundDefaultsForCompanyResponse;
class _ns2__SetInboundDefaultsForDepartment;
class _ns2__SetInboundDefaultsForDepartmentResponse;
class _ns2__SetInboundDefaultsForUserAccount;
class _ns2__SetInboundDefaultsForUserAccountResponse;
class _ns2__SetLocaleDefaultsForCompany;
class _ns2__SetLocaleDefaultsForCompanyResponse;
class _ns2__SetLocaleDefaultsForDepartment;
class _ns2__SetLocaleDefaultsForDepartmentResponse;
class _ns2__SetLocaleForUserAccount;
class _ns2__SetLocaleForUserAccountResponse;
class _ns2__SetOutboundDefaultsForCompany;
class _ns2__SetOutboundDefaultsForCompanyResponse;
class _ns2__SetOutboundDefaultsForDepartment;
class _ns2__SetOutboundDefaultsForDepartmentResponse;
class _ns2__SetOutboundDefaultsForUserAccount;
class _ns2__SetOutboundDefaultsForUserAccountResponse;
class _ns2__SetSendingEmailDefaultsForUserAccount;
class _ns2__SetSendingEmailDefaultsForUserAccountResponse;
class _ns2__UnlockProfile;
class _ns2__UnlockProfileResponse;
class _ns2__UnlockUserAccount;
class _ns2__UnlockUserAccountResponse;
class _ns2__UpdateDepartment;
class _ns2__UpdateDepartmentResponse;
class _ns2__UpdateProfile;
class _ns2__UpdateProfileResponse;
class _ns2__UpdateReceivingEmailAddress;
class _ns2__UpdateReceivingEmailAddressResponse;
class _ns2__UpdateReceivingFtpAddress;
class _ns2__UpdateReceivingFtpAddressResponse;
class _ns2__UpdateReceivingHttpAddress;
class _ns2__UpdateReceivingHttpAddressResponse;
class _ns2__UpdateSendingEmailAddress;
class _ns2__UpdateSendingEmailAddressResponse;
class _ns2__UpdateUserAccountContact;
class _ns2__UpdateUserAccountContactResponse;
class _ns2__ValidatePasswordResetToken;
class _ns2__ValidatePasswordResetTokenResponse;

// Shared records and lists.
class ns2__AddFtpAddress {
 public:
    // The digit after a member is not an initial value. It is the least number of times the
    // element occurs: 0 lets the writer leave it out, 1 makes it required. So a null Address
    // produces no element, while a pointer to an empty string produces an empty Address element,
    // and the two are different messages.
    std::string *Address 0;
    std::string *Password 0;
    // An int has no null state, so "not given" can't be expressed for a required number. If the
    // caller leaves Port at zero, the element goes out with the value 0; a caller who wants a
    // particular port has to set it.
    int Port 1;
    int Security 1;
    // The generated writer puts out a bool as the word true or false. A flag that is left false is
    // thus an explicit false in the message and not an omitted choice, which matters here because
    // five separate flags in this record are sent whether or not the caller thought about them.
    bool UseEpsv 1;
    bool UsePassive 1;
    bool UsePassiveHostIP 1;
    std::string *Username 0;
    bool VerifySslCertificate 1;
    // This pointer is not data and produces no element. It links the object to the gSOAP context
    // that manages it and is filled in by the generated code when the object is made through that
    // context. Objects made that way are released together by soap_destroy and soap_end, so they
    // must not be deleted by hand or used afterwards.
    struct soap *soap;
};

// Address, Password and Port stand in the same order as in the FTP record, but UseSSL follows
// Username although the alphabet would put it first. The order of the members is the order of the
// elements, so sorting them or grouping the flags would change the message.
class ns2__AddHttpAddress {
 public:
    std::string *Address 0;
    std::string *Password 0;
    int Port 1;
    // Username and Password are separate optional pointers, so either can be sent without the
    // other. Nothing in the class ties them together; a caller that needs both has to set both.
    std::string *Username 0;
    bool UseSSL 1;
    struct soap *soap;
};

// A list is a record of its own with repeated items inside. That gives a caller three cases: a
// null pointer to this class leaves the list out, an object with an empty vector writes an empty
// list element, and a vector of three entries writes one list element with three Country elements
// in it.
class ns2__ArrayOfCountry {
 public:
    // The member name is the name of the repeated item element, which is why it is singular and
    // equal to the type's name. Renaming it to a plural for readability would make the writer and
    // the reader use a different element.
    std::vector<ns2__Country *> Country 0;
    struct soap *soap;
};

class ns2__ArrayOfCoverPageItem {
 public:
    // The vector stores pointers, and copying the vector copies the pointers alone. The items stay
    // with the context that made them, so a copied list is no longer usable once that context has
    // been cleaned up; text and numbers that must last longer have to be copied out.
    std::vector<ns2__CoverPageItem *> CoverPageItem 0;
    struct soap *soap;
};

class ns2__ArrayOfDateFormat {
 public:
    std::vector<ns2__DateFormat *> DateFormat 0;
    struct soap *soap;
};

class ns2__ArrayOfDateSeperator {
 public:
    // The spelling of the item name is part of the message because soapcpp2 takes the element name
    // from the member name. The same spelling recurs in the type, in the locale records and in the
    // response that returns this list, and these have to stay in step.
    std::vector<ns2__DateSeperator *> DateSeperator 0;
    struct soap *soap;
};

class ns2__ArrayOfExtendedSetting {
 public:
    // The settings are a sequence of key and value records and not a map. Their order is kept, the
    // same key can occur twice as far as this type is concerned, and finding a key means walking
    // the vector.
    std::vector<ns2__ExtendedSetting *> ExtendedSetting 0;
    struct soap *soap;
};

class ns2__ArrayOfFaxFormat {
 public:
    std::vector<ns2__FaxFormat *> FaxFormat 0;
    struct soap *soap;
};

class ns2__ArrayOfFaxNumber {
 public:
    // This list is used in two places: inside a UserAccount and in the answer to
    // ListNumbersAssignedToUserAccount, both times under the name FaxNumberList. It isn't the type
    // behind the FaxNumberList of ListInventoryByMarket, which holds InventoryFaxNumber items with
    // other members.
    std::vector<ns2__FaxNumber *> FaxNumber 0;
    struct soap *soap;
};

class ns2__ArrayOfInventoryFaxNumber {
 public:
    std::vector<ns2__InventoryFaxNumber *> InventoryFaxNumber 0;
    struct soap *soap;
};

class ns2__ArrayOfInventoryMarket {
 public:
    // The market list carries full InventoryMarket records. Cities, countries and states have list
    // types of their own with much smaller items, so the four market lists can't be exchanged for
    // one another even where their members share names.
    std::vector<ns2__InventoryMarket *> InventoryMarket 0;
    struct soap *soap;
};

class ns2__ArrayOfInventoryMarketCity {
 public:
    std::vector<ns2__InventoryMarketCity *> InventoryMarketCity 0;
    struct soap *soap;
};

class ns2__ArrayOfInventoryMarketCountry {
 public:
    std::vector<ns2__InventoryMarketCountry *> InventoryMarketCountry 0;
    struct soap *soap;
};

class ns2__ArrayOfInventoryMarketState {
 public:
    std::vector<ns2__InventoryMarketState *> InventoryMarketState 0;
    struct soap *soap;
};

class ns2__ArrayOfInventoryNumber {
 public:
    // The one list here that callers fill themselves from records: it goes out in the requests to
    // reserve and to release given numbers. The answers to those requests do not return this type
    // but a list of results, in which an InventoryNumber sits one level deeper.
    std::vector<ns2__InventoryNumber *> InventoryNumber 0;
    struct soap *soap;
};

class ns2__ArrayOfListDepartmentResult {
 public:
    // The item type is the shorter ListDepartmentResult and not Department. The entries give a
    // department's place in the hierarchy and its counts, but have no defaults or extended
    // settings; those are members of the record that GetDepartment returns.
    std::vector<ns2__ListDepartmentResult *> ListDepartmentResult 0;
    struct soap *soap;
};

class ns2__ArrayOfListProfileResult {
 public:
    std::vector<ns2__ListProfileResult *> ListProfileResult 0;
    struct soap *soap;
};

class ns2__ArrayOfListUserAccountResult {
 public:
    // The items are flat summaries with plain texts for the name, address and country. The nested
    // contact, defaults and address lists belong to UserAccount, so code that needs them has to
    // take the CustomerId of an entry and ask for that account separately.
    std::vector<ns2__ListUserAccountResult *> ListUserAccountResult 0;
    struct soap *soap;
};

class ns2__ArrayOfReceivingAddress {
 public:
    // The item type covers the different kinds of receiving address with one set of members and
    // tells them apart by an int. The records with the details of one kind, such as
    // ReceivingFtpAddress, do not appear in this list and are fetched one at a time.
    std::vector<ns2__ReceivingAddress *> ReceivingAddress 0;
    struct soap *soap;
};

class ns2__ArrayOfReleaseInventoryResult {
 public:
    // One result record per entry lets the answer describe the numbers separately, next to the
    // Code and Success of the whole request. Both levels have a Success member, so code that reads
    // the list must look at the entries as well as at the response around them.
    std::vector<ns2__ReleaseInventoryResult *> ReleaseInventoryResult 0;
    struct soap *soap;
};

class ns2__ArrayOfReservableFaxNumber {
 public:
    std::vector<ns2__ReservableFaxNumber *> ReservableFaxNumber 0;
    struct soap *soap;
};

class ns2__ArrayOfReserveInventoryResult {
 public:
    // Built like the list of release results, but the item's number member has a different name
    // there and here. Code shared between the two by a template can use Code, Message and Success,
    // and needs separate access to the number.
    std::vector<ns2__ReserveInventoryResult *> ReserveInventoryResult 0;
    struct soap *soap;
};

class ns2__ArrayOfSendingEmailAddress {
 public:
    std::vector<ns2__SendingEmailAddress *> SendingEmailAddress 0;
    struct soap *soap;
};

class ns2__ArrayOfState {
 public:
    std::vector<ns2__State *> State 0;
    struct soap *soap;
};

// The general list for filters, settings and area codes. The schema says no more about an entry
// than that it is text, so neither the compiler nor the generated code can notice a wrong filter
// or setting.
class ns2__ArrayOfString {
 public:
    // Unlike the other lists this one stores its items by value, so an entry can't be null and an
    // empty entry is written as an empty element. The member is called string because that is the
    // item's element name; the type is written with its std qualifier, which keeps the two from
    // being confused.
    std::vector<std::string> string 0;
    struct soap *soap;
};

class ns2__ArrayOfTimeFormat {
 public:
    std::vector<ns2__TimeFormat *> TimeFormat 0;
    struct soap *soap;
};

class ns2__ArrayOfTimeZone {
 public:
    // These are TimeZone records with a code and a name. The TimeZone member of the profile
    // records is a plain text, so an entry of this list can't be assigned to it directly.
    std::vector<ns2__TimeZone *> TimeZone 0;
    struct soap *soap;
};

// The credentials travel inside the request record and not in a SOAP header, and the request types
// below each have a pointer to this class. One object can be filled once and pointed to by several
// requests as long as its context lives. Password is written before Username.
class ns2__Authentication {
 public:
    std::string *Password 0;
    std::string *Username 0;
    struct soap *soap;
};

// The defaults hang on three separate pointers. A null one means that the group is not in the
// message, which is different from a group with its flags set to false. Check each pointer before
// reading the flags behind it.
class ns2__Company {
 public:
    ns2__CompanyAccountInboundDefaults *CompanyAccountInboundDefaults 0;
    ns2__CompanyAccountLocaleDefaults *CompanyAccountLocaleDefaults 0;
    ns2__CompanyAccountOutboundDefaults *CompanyAccountOutboundDefaults 0;
    // CustomerId is a required int among optional records. In an answer it is there even when the
    // groups around it are missing, so it can be read without a null check once the Company itself
    // is known to exist.
    int CustomerId 1;
    ns2__ArrayOfExtendedSetting *ExtendedSettings 0;
    struct soap *soap;
};

// The department and the user account have inbound records with the same three members, yet the
// three are unrelated C++ types without a common base. A change to the fields has to be made in
// each of them, and copying defaults from one level to another goes member by member.
class ns2__CompanyAccountInboundDefaults {
 public:
    bool AddMetadata 1;
    // The format is a record with an id and a description and is optional, while the two flags
    // around it are required. A present defaults record can thus still lack a format, and the
    // pointer needs its own check.
    ns2__FaxFormat *FaxFileFormat 0;
    bool SplitInboundPages 1;
    struct soap *soap;
};

// The same six members make up the department's locale record and the user account's. Here the
// formats and the time zone are records, as the lists of ListDateTimeFormats and ListTimeZones
// return them, while HeaderDateFormat is a bare text.
class ns2__CompanyAccountLocaleDefaults {
 public:
    ns2__DateFormat *DateFormat 0;
    ns2__DateSeperator *DateSeperator 0;
    std::string *HeaderDateFormat 0;
    // As the one required member of this record, the flag is written even when the caller fills
    // nothing else. An otherwise untouched locale record therefore still states a choice, namely
    // false.
    bool IncludeTimeZoneAbbreviation 1;
    ns2__TimeFormat *TimeFormat 0;
    ns2__TimeZone *TimeZone 0;
    struct soap *soap;
};

// These thirteen members are repeated in the same order in the department's outbound record. The
// user account's record looks similar but differs in names and number, so it can't serve as a
// pattern for changes here.
class ns2__CompanyAccountOutboundDefaults {
 public:
    bool AllowCarrierFlippingOnRetries 1;
    bool AllowReplyToForDeliveryConfirmation 1;
    ns2__DefaultCover *CoverPage 0;
    bool DeliveryNotificationOnFailure 1;
    bool DeliveryNotificationOnSuccess 1;
    // Among the flags stand four numbers: this one, IncludeCoverPage, PagesToSendOnDeliveryRetry
    // and PurgeFaxImageAfterDelivery. C++ converts between bool and int silently, so assigning
    // true to one of them compiles and sends 1; take care to keep the numbers apart from the
    // flags.
    int ExtendDeliveryAttempts 1;
    int IncludeCoverPage 1;
    bool InitialNotificationOnFailure 1;
    bool InitialNotificationOnSuccess 1;
    bool NoSimultaneousCallsToFaxNumber 1;
    int PagesToSendOnDeliveryRetry 1;
    int PurgeFaxImageAfterDelivery 1;
    bool RequireSpfAuthenticationForEmailSender 1;
    struct soap *soap;
};

class ns2__Country {
 public:
    int CountryId 1;
    std::string *CountryName 0;
    struct soap *soap;
};

// The identifiers come as numbers and most of the meaning as text next to them: ContentType with
// ContentTypeDescription, StatusId with StatusDescription. The texts are optional and the numbers
// required, so logic that has to work for any answer should rest on the numbers.
class ns2__CoverPageItem {
 public:
    int ContentType 1;
    std::string *ContentTypeDescription 0;
    int CoverPageId 1;
    // A time_t counts whole seconds in UTC and has no empty state. A value of 0 is midnight at the
    // start of 1 January 1970, so code that shows the date can't tell "no date" from that moment
    // by the type alone. The profile records call their counterpart CreateDate, without the second
    // d.
    time_t CreatedDate 1;
    std::string *Description 0;
    time_t LastModifiedDate 1;
    std::string *Name 0;
    int OwnerId 1;
    std::string *OwnerType 0;
    int ParentCustomerId 1;
    std::string *StatusDescription 0;
    int StatusId 1;
    struct soap *soap;
};

// Description, Format and Sample recur in the date, separator and time records. The three remain
// separate types, so a TimeFormat can't be put where a DateFormat belongs although the members
// would fit.
class ns2__DateFormat {
 public:
    std::string *Description 0;
    std::string *Format 0;
    std::string *Sample 0;
    struct soap *soap;
};

class ns2__DateSeperator {
 public:
    std::string *Description 0;
    std::string *Format 0;
    std::string *Sample 0;
    struct soap *soap;
};

// Has the same four members as UserCoverPage, which the user account's outbound record uses in the
// same place. InheritedFrom is optional while Inherited is required, so read the flag first and
// check the text for null before showing it.
class ns2__DefaultCover {
 public:
    int Id 1;
    bool Inherited 1;
    std::string *InheritedFrom 0;
    std::string *Name 0;
    struct soap *soap;
};

// Contact comes first and the three defaults records are named after the department and not after
// the company. Status is a plain text here, so a comparison depends on the exact spelling the
// service sends; no set of allowed values is declared.
class ns2__Department {
 public:
    ns2__DepartmentContact *Contact 0;
    // The class has no parent number. A department's position is given by ParentCustomerId and
    // HierarchyLevel in the entries of ListDepartments, so a tree has to be built from that list
    // and not from this record.
    int CustomerId 1;
    ns2__DepartmentAccountInboundDefaults *DepartmentAccountInboundDefaults 0;
    ns2__DepartmentAccountLocaleDefaults *DepartmentAccountLocaleDefaults 0;
    ns2__DepartmentAccountOutboundDefaults *DepartmentAccountOutboundDefaults 0;
    ns2__ArrayOfExtendedSetting *ExtendedSettings 0;
    std::string *Name 0;
    std::string *Status 0;
    struct soap *soap;
};

// Kept as a type of its own beside the company's identical record, because the member that points
// to it and the schema type behind it carry the department's name. Merging the two in C++ would
// also merge two names of the schema.
class ns2__DepartmentAccountInboundDefaults {
 public:
    bool AddMetadata 1;
    ns2__FaxFormat *FaxFileFormat 0;
    bool SplitInboundPages 1;
    struct soap *soap;
};

class ns2__DepartmentAccountLocaleDefaults {
 public:
    ns2__DateFormat *DateFormat 0;
    ns2__DateSeperator *DateSeperator 0;
    std::string *HeaderDateFormat 0;
    bool IncludeTimeZoneAbbreviation 1;
    ns2__TimeFormat *TimeFormat 0;
    ns2__TimeZone *TimeZone 0;
    struct soap *soap;
};

// Member for member the same as the company's outbound record, including the shared cover type
// DefaultCover. A new field in one therefore calls for a look at the other, in the same position
// of the order.
class ns2__DepartmentAccountOutboundDefaults {
 public:
    bool AllowCarrierFlippingOnRetries 1;
    bool AllowReplyToForDeliveryConfirmation 1;
    ns2__DefaultCover *CoverPage 0;
    bool DeliveryNotificationOnFailure 1;
    bool DeliveryNotificationOnSuccess 1;
    int ExtendDeliveryAttempts 1;
    int IncludeCoverPage 1;
    bool InitialNotificationOnFailure 1;
    bool InitialNotificationOnSuccess 1;
    bool NoSimultaneousCallsToFaxNumber 1;
    int PagesToSendOnDeliveryRetry 1;
    int PurgeFaxImageAfterDelivery 1;
    bool RequireSpfAuthenticationForEmailSender 1;
    struct soap *soap;
};

// Country is a record with an id and a name while State is a plain text, so the two have to be
// filled in different ways: a Country object must be made first, and its CountryId is then written
// even if it is still 0.
class ns2__DepartmentContact {
 public:
    std::string *Address1 0;
    std::string *Address2 0;
    std::string *City 0;
    ns2__Country *Country 0;
    std::string *EmailAddress 0;
    std::string *FaxPhone 0;
    std::string *FirstName 0;
    std::string *LastName 0;
    std::string *MiddleInitial 0;
    std::string *State 0;
    std::string *VoicePhone 0;
    std::string *Zip 0;
    struct soap *soap;
};

// Both sides are optional texts. A key with a null value is a valid record as far as this type is
// concerned, so a search for a key should check Key before comparing it and Value before using it.
class ns2__ExtendedSetting {
 public:
    std::string *Key 0;
    std::string *Value 0;
    struct soap *soap;
};

// The id is required and the description is not. A caller can thus name a format by a number from
// ListFaxFormats and leave the text null, but nothing in the type ties the two together if both
// are given.
class ns2__FaxFormat {
 public:
    std::string *Description 0;
    int Id 1;
    struct soap *soap;
};

// The number appears split into DialingCode and Number, joined as FullNumber, and once more as
// FormattedFullNumber. Each is an independent optional text: the class doesn't derive one from
// another, so code should use the form it needs and not expect the others to be present.
class ns2__FaxNumber {
 public:
    std::string *DialingCode 0;
    std::string *FormattedFullNumber 0;
    std::string *FullNumber 0;
    int InventoryPoolId 1;
    bool IsTollFreeNumber 1;
    int MarketId 1;
    std::string *Number 0;
    struct soap *soap;
};

// The counterpart of FaxNumber in the stock lists uses other names: FaxNumber and FullFaxNumber
// stand for texts that are called Number and FullNumber there. DialingCode is written before
// CountryCode, against the alphabet, and has to stay there.
class ns2__InventoryFaxNumber {
 public:
    int AssignedCustomerId 1;
    std::string *DialingCode 0;
    std::string *CountryCode 0;
    std::string *FaxNumber 0;
    std::string *FullFaxNumber 0;
    int InventoryPoolId 1;
    // Assignment is told twice, by this flag and by AssignedCustomerId. The id is a required int
    // and so is there even for an unassigned number; test the flag before treating the id as a
    // customer.
    bool IsAssigned 1;
    int MarketId 1;
    struct soap *soap;
};

// Combines place names, codes and counts of a market in one flat record. AssignedCount and
// UnassignedCount stand at opposite ends of it, and no total is sent, so a total has to be added
// up by the reader.
class ns2__InventoryMarket {
 public:
    int AssignedCount 1;
    std::string *CityName 0;
    std::string *CountryName 0;
    bool HasReservableInventory 1;
    int InventoryPoolId 1;
    bool IsAssigned 1;
    bool IsPrivate 1;
    bool IsTollFree 1;
    // From here the codes do not follow the alphabet: country code, area code, area code list,
    // dialing code. Since the members are written in this sequence, a tidy-up of the order would
    // alter the record.
    std::string *MarketCountryCode 0;
    std::string *MarketAreaCode 0;
    // Stands beside the single MarketAreaCode, so a market can carry one code, a list or both.
    // Both are optional. A reader has to check the list pointer first and then the vector, which
    // may be empty even when the pointer is set.
    ns2__ArrayOfString *MarketAreaCodeList 0;
    std::string *MarketDialingCode 0;
    int MarketId 1;
    std::string *MarketName 0;
    std::string *StateCode 0;
    std::string *StateName 0;
    int UnassignedCount 1;
    struct soap *soap;
};

// AreaCodeList comes before AreaCodeCityNameFormatted, which is not the order of the alphabet.
// MarketId is the member that the other market calls take, so it is the one to keep from a chosen
// city.
class ns2__InventoryMarketCity {
 public:
    std::string *AreaCode 0;
    ns2__ArrayOfString *AreaCodeList 0;
    std::string *AreaCodeCityNameFormatted 0;
    std::string *CityName 0;
    int MarketId 1;
    struct soap *soap;
};

// This record has no number, just texts. CountryCode is what the requests for states and cities
// take back, so it has to be kept as sent; the formatted text combines other members and is no
// substitute for it.
class ns2__InventoryMarketCountry {
 public:
    std::string *CountryCode 0;
    std::string *DialingCode 0;
    std::string *DialingCodeCountryNameFormatted 0;
    std::string *CountryName 0;
    struct soap *soap;
};

// StateCode and StateAbbr are two separate members, and the request for the cities has a
// StateCode. Passing the abbreviation there compiles just as well because both are string
// pointers, so the choice of member needs care.
class ns2__InventoryMarketState {
 public:
    std::string *StateCode 0;
    std::string *StateAbbr 0;
    std::string *StateName 0;
    struct soap *soap;
};

// The smallest form of a number, used in both directions: a caller fills it for the requests to
// reserve or release, and the result records point to one. A ReservableFaxNumber has members with
// the same two names, which can be copied over one by one.
class ns2__InventoryNumber {
 public:
    std::string *DialingCode 0;
    std::string *Number 0;
    struct soap *soap;
};

// The hierarchy is flattened: each entry has its own CustomerId, its ParentCustomerId and a level,
// so a tree can be rebuilt by matching parents to ids. DepartmentCount stands after
// UserAccountCount at the end, outside the alphabetical order.
class ns2__ListDepartmentResult {
 public:
    ns2__DepartmentContact *Contact 0;
    int CustomerId 1;
    std::string *HierarchyDisplay 0;
    int HierarchyLevel 1;
    std::string *Name 0;
    int ParentCustomerId 1;
    std::string *Status 0;
    int UserAccountCount 1;
    int DepartmentCount 1;
    struct soap *soap;
};

// This is the Profile record with two members more, HierarchyDisplay and HierarchyLevel, and with
// the id named ProfileId where Profile has Id. There is no common base, so code that handles both
// needs two versions or a template that avoids the id.
class ns2__ListProfileResult {
 public:
    time_t CreateDate 1;
    std::string *DepartmentName 0;
    std::string *HierarchyDisplay 0;
    int HierarchyLevel 1;
    time_t LastModifiedDate 1;
    bool Locked 1;
    int OwnerCustomerId 1;
    int ProfileId 1;
    // Up to this member the order is alphabetical, and from EmailAddress on it starts over with
    // the personal data. Both profile records have this break in the same place, and the two runs
    // must not be merged by sorting.
    std::string *Username 0;
    std::string *EmailAddress 0;
    std::string *FirstName 0;
    std::string *LastName 0;
    std::string *MiddleInitial 0;
    std::string *TimeZone 0;
    std::string *Language 0;
    struct soap *soap;
};

// Country is a text here, whereas UserAccountContact has a Country record. Likewise the contact is
// spread over several texts, so an entry can't be passed on where a contact is expected.
class ns2__ListUserAccountResult {
 public:
    std::string *Address 0;
    std::string *CompanyName 0;
    std::string *ContactEmailAddress 0;
    std::string *ContactName 0;
    std::string *Country 0;
    int CustomerId 1;
    std::string *DepartmentName 0;
    std::string *FaxNumber 0;
    std::string *FirstName 0;
    std::string *LastName 0;
    int ParentCustomerId 1;
    std::string *Status 0;
    struct soap *soap;
};

// Locked and OwnerCustomerId are required, the personal data optional. Id is a number, but the
// operations that change, lock or delete a profile take the ProfileUsername, so the text has to be
// kept for later calls and not just the number.
class ns2__Profile {
 public:
    time_t CreateDate 1;
    std::string *DepartmentName 0;
    int Id 1;
    time_t LastModifiedDate 1;
    bool Locked 1;
    int OwnerCustomerId 1;
    std::string *Username 0;
    std::string *EmailAddress 0;
    std::string *FirstName 0;
    std::string *LastName 0;
    std::string *MiddleInitial 0;
    std::string *TimeZone 0;
    std::string *Language 0;
    struct soap *soap;
};

// One shape for the different kinds of address. Type is a plain int with no enumeration behind it,
// so a switch over it must be ready for a value it doesn't know.
class ns2__ReceivingAddress {
 public:
    std::string *Address 0;
    ns2__FaxFormat *FaxFileFormat 0;
    bool Inherited 1;
    std::string *InheritedFrom 0;
    int Type 1;
    struct soap *soap;
};

// The email variant has no Inherited or InheritedFrom, unlike the FTP, HTTP and IWS variants.
// Whether an email address is inherited can therefore be read from the general ReceivingAddress
// entry but not from this record.
class ns2__ReceivingEmailAddress {
 public:
    std::string *EmailAddress 0;
    ns2__FaxFormat *FaxFileFormat 0;
    std::string *Status 0;
    struct soap *soap;
};

// What comes back for an FTP target isn't the type used to add one: this record has a Server where
// AddFtpAddress has an Address, and it adds the format, the inheritance and the status. To send a
// target again, the common members have to be copied into a new AddFtpAddress.
class ns2__ReceivingFtpAddress {
 public:
    ns2__FaxFormat *FaxFileFormat 0;
    bool Inherited 1;
    std::string *InheritedFrom 0;
    std::string *Password 0;
    int Port 1;
    int Security 1;
    std::string *Server 0;
    std::string *Status 0;
    bool UseEpsv 1;
    bool UsePassive 1;
    bool UsePassiveHostIP 1;
    std::string *Username 0;
    bool VerifySslCertificate 1;
    struct soap *soap;
};

// Follows the FTP variant without the FTP switches. UseSSL again comes after Username, as in
// AddHttpAddress, so the order of the two HTTP records agrees in this point.
class ns2__ReceivingHttpAddress {
 public:
    ns2__FaxFormat *FaxFileFormat 0;
    bool Inherited 1;
    std::string *InheritedFrom 0;
    std::string *Password 0;
    int Port 1;
    std::string *Server 0;
    std::string *Status 0;
    std::string *Username 0;
    bool UseSSL 1;
    struct soap *soap;
};

// The inbound web service variant has no server, port or credentials. That fits the request that
// adds such an address, which carries nothing beyond the credentials of the call and a CustomerId.
class ns2__ReceivingIwsAddress {
 public:
    ns2__FaxFormat *FaxFileFormat 0;
    bool Inherited 1;
    std::string *InheritedFrom 0;
    std::string *Status 0;
    struct soap *soap;
};

// The outcome for one number, with the same Code, Message and Success as a whole response. The
// number member is called ReleaseInventoryNumber, while its counterpart in the reserve result is
// ReservedInventoryNumber; the names are element names and can't be aligned.
class ns2__ReleaseInventoryResult {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__InventoryNumber *ReleaseInventoryNumber 0;
    bool Success 1;
    struct soap *soap;
};

// Has CountryCode besides DialingCode, and a FullNumber in the style of FaxNumber. Unlike
// InventoryFaxNumber it has no flag for assignment and no pool, so the two lists of a market give
// different information.
class ns2__ReservableFaxNumber {
 public:
    std::string *CountryCode 0;
    std::string *DialingCode 0;
    std::string *FullNumber 0;
    int MarketId 1;
    std::string *Number 0;
    struct soap *soap;
};

class ns2__ReserveInventoryResult {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__InventoryNumber *ReservedInventoryNumber 0;
    bool Success 1;
    struct soap *soap;
};

// Used both ways: AddSendingEmailAddress sends it and GetSendingEmailAddress returns it.
// RequireSubmitPassword is required and SubmitPassword optional, so a record can ask for a
// password without containing one; the type doesn't enforce that they agree.
class ns2__SendingEmailAddress {
 public:
    std::string *EmailAddress 0;
    bool RequireSubmitPassword 1;
    std::string *SubmitPassword 0;
    struct soap *soap;
};

class ns2__State {
 public:
    std::string *Code 0;
    std::string *Name 0;
    struct soap *soap;
};

class ns2__TimeFormat {
 public:
    std::string *Description 0;
    std::string *Format 0;
    std::string *Sample 0;
    struct soap *soap;
};

// Code and Name are the members of State as well, yet the two types are unrelated. The locale
// records point to this type, so a zone taken from ListTimeZones fits there without conversion as
// long as both live in the same context.
class ns2__TimeZone {
 public:
    std::string *Code 0;
    std::string *Name 0;
    struct soap *soap;
};

// The full account gathers nearly everything behind pointers. To reach the first receiving
// address, a reader has to check ReceivingAddressList, then that its vector isn't empty, then the
// entry, and a format behind it needs one more check.
class ns2__UserAccount {
 public:
    // Three numbers place the account: CompanyCustomerId for the company, ParentCustomerId for the
    // level above and CustomerId for the account itself. They are plain ints, so swapping two of
    // them compiles without a warning.
    int CompanyCustomerId 1;
    ns2__UserAccountContact *Contact 0;
    int CustomerId 1;
    std::string *DepartmentName 0;
    ns2__ArrayOfExtendedSetting *ExtendedSettings 0;
    ns2__ArrayOfFaxNumber *FaxNumberList 0;
    ns2__UserAccountInboundDefaults *InboundDefaults 0;
    ns2__UserAccountLocale *Locale 0;
    bool Locked 1;
    ns2__UserAccountOutboundDefaults *OutboundDefaults 0;
    int ParentCustomerId 1;
    ns2__ArrayOfReceivingAddress *ReceivingAddressList 0;
    ns2__ArrayOfSendingEmailAddress *SendingEmailAddressList 0;
    ns2__UserAccountSendingEmailDefaults *SendingEmailDefaults 0;
    std::string *Status 0;
    std::string *UserLevel 0;
    std::string *Username 0;
    struct soap *soap;
};

// The department's contact with four more members, CustomField1 to CustomField4, inserted between
// Country and EmailAddress. They sit in the middle of the record, so the shorter contact isn't a
// prefix of this one and one class can't be cast to the other.
class ns2__UserAccountContact {
 public:
    std::string *Address1 0;
    std::string *Address2 0;
    std::string *City 0;
    ns2__Country *Country 0;
    std::string *CustomField1 0;
    std::string *CustomField2 0;
    std::string *CustomField3 0;
    std::string *CustomField4 0;
    std::string *EmailAddress 0;
    std::string *FaxPhone 0;
    std::string *FirstName 0;
    std::string *LastName 0;
    std::string *MiddleInitial 0;
    std::string *State 0;
    std::string *VoicePhone 0;
    std::string *Zip 0;
    struct soap *soap;
};

// Third of the three equal inbound records. Which one applies is decided by the record that points
// to it, so a function that reads AddMetadata or SplitInboundPages for more than one level has to
// be overloaded or templated.
class ns2__UserAccountInboundDefaults {
 public:
    bool AddMetadata 1;
    ns2__FaxFormat *FaxFileFormat 0;
    bool SplitInboundPages 1;
    struct soap *soap;
};

// Has the six members of the company's and the department's locale records, but its name drops the
// word Defaults, and so do the operation SetLocaleForUserAccount and the member Locale in
// UserAccount. A name built by pattern from the other two levels would miss it.
class ns2__UserAccountLocale {
 public:
    ns2__DateFormat *DateFormat 0;
    ns2__DateSeperator *DateSeperator 0;
    std::string *HeaderDateFormat 0;
    bool IncludeTimeZoneAbbreviation 1;
    ns2__TimeFormat *TimeFormat 0;
    ns2__TimeZone *TimeZone 0;
    struct soap *soap;
};

// Nineteen members against thirteen at the company and department levels, and just nine names in
// common. Several of the others look close, such as ExtendRetriesOnDeliveryProgress beside
// ExtendDeliveryAttempts, so values can't be carried over by guessing from the name.
class ns2__UserAccountOutboundDefaults {
 public:
    bool AllowCarrierFlippingOnRetries 1;
    bool AllowReplyToHeaderForE2FSubmissions 1;
    ns2__UserCoverPage *CoverPage 0;
    // CSID follows CoverPage although capital letters would sort it earlier. It is also the one
    // plain text in the record, so it is the one setting here that can be left out without leaving
    // out a whole record.
    std::string *CSID 0;
    bool DeliveryNotificationOnFailure 1;
    bool DeliveryNotificationOnSuccess 1;
    int ExtendRetriesOnDeliveryProgress 1;
    int IncludeCoverPage 1;
    bool InitialNotificationOnFailure 1;
    bool InitialNotificationOnSuccess 1;
    bool NoSimultaneousCallsToFaxNumber 1;
    int PurgeFaxImageAfterDelivery 1;
    int ResendPagesOnDeliveryFailure 1;
    int RetryAttempts 1;
    int RetryInterval 1;
    bool ReturnOriginalDocsUponDeliveryFailure 1;
    bool ReturnOriginalDocsUponDeliverySuccess 1;
    bool ReturnRenderedDocsUponDeliveryFailure 1;
    bool ReturnRenderedDocsUponDeliverySuccess 1;
    struct soap *soap;
};

// Two required flags and nothing else, so a present record states both choices. When the pointer
// in UserAccount is null neither is known, and a reader should not take that for false.
class ns2__UserAccountSendingEmailDefaults {
 public:
    bool AllowReceipientNameAsPartOfEmailAddress 1;
    bool AllowScheduleEmailDelivery 1;
    struct soap *soap;
};

// Equal in its members to DefaultCover but used just by the user account's outbound record. Id is
// required, so a record with Id 0 and no name is possible and has to be handled by a reader that
// shows the cover page.
class ns2__UserCoverPage {
 public:
    int Id 1;
    bool Inherited 1;
    std::string *InheritedFrom 0;
    std::string *Name 0;
    struct soap *soap;
};

// Request and response types of the operations.
class ns2__AddCustomerNumberToInventoryRequest {
 public:
    // AreaCode is written before the credentials, and DialingCode before CustomerId, which breaks
    // the alphabetical order that most requests follow. The fields have to stay in this sequence.
    std::string *AreaCode 0;
    ns2__Authentication *Authentication 0;
    std::string *DialingCode 0;
    int CustomerId 1;
    std::string *FaxNumber 0;
    struct soap *soap;
};

class ns2__AddCustomerNumberToInventoryResponse {
 public:
    // Code, Message and Success form the common core of the responses that follow. They carry the
    // service's answer; the int returned by the call itself tells whether the exchange worked.
    // Both have to be looked at, and Message may be null even when Success is false.
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__AddNumberToUserAccountRequest {
 public:
    // Which kind of number to add is a text, and the details follow in FaxNumberSettings as a list
    // of texts. The compiler can't check that the settings suit the chosen kind, so the two must
    // be set together by the caller.
    std::string *AddFaxNumberType 0;
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *FaxNumberSettings 0;
    struct soap *soap;
};

// The three members match those of the other plain responses, but this is a distinct type. A
// helper that checks Success for many operations therefore has to be a template; there is no base
// class to which a pointer could be converted.
class ns2__AddNumberToUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__AddReceivingEmailAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // The address is a bare text here. The FTP and HTTP requests instead point to a record with
    // port and credentials, so the three requests for adding an address can't share one builder
    // beyond Authentication and CustomerId.
    std::string *EmailAddress 0;
    struct soap *soap;
};

class ns2__AddReceivingEmailAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__AddReceivingFtpAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // The record is a pointer and optional for the writer: if it's left null, the request is still
    // written, without the target. The generated code doesn't stop such a request, so the caller
    // has to make sure that the record is set.
    ns2__AddFtpAddress *FtpAddress 0;
    struct soap *soap;
};

class ns2__AddReceivingFtpAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__AddReceivingHttpAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // AddHttpAddress is shared with the request that replaces all receiving addresses, where the
    // member has the same name. Code that fills the record can be used for both, and a change to
    // the type affects both messages.
    ns2__AddHttpAddress *HttpAddress 0;
    struct soap *soap;
};

class ns2__AddReceivingHttpAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

// Has no address member, because the only things said are who asks and for which CustomerId. The
// replacing request of the same kind has the same shape but is another type.
class ns2__AddReceivingInboundWebServiceAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__AddReceivingInboundWebServiceAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__AddSendingEmailAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // Here the address is a whole SendingEmailAddress record and not a text as for a receiving
    // email. RequireSubmitPassword is written with it in each case, so the caller decides on that
    // flag even when it doesn't mean to.
    ns2__SendingEmailAddress *SendingEmailAddress 0;
    struct soap *soap;
};

class ns2__AddSendingEmailAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

// Nothing but credentials and a number. A CustomerId that was never set goes out as 0 and not as
// an error from the writer, so check the number before a call that cancels something.
class ns2__CancelUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__CancelUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

// Identifies the profile by ProfileUsername and has no CustomerId. ProfilePassword belongs to the
// profile named, while the password inside Authentication belongs to the caller; the two are
// easily confused since both are string pointers.
class ns2__ChangeProfilePasswordRequest {
 public:
    ns2__Authentication *Authentication 0;
    std::string *ProfilePassword 0;
    std::string *ProfileUsername 0;
    struct soap *soap;
};

class ns2__ChangeProfilePasswordResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

// In contrast to the profile's password change this one names its target by CustomerId, and the
// new text is simply called Password. It stands beside the Password inside Authentication, one
// level deeper, which is the caller's own.
class ns2__ChangeUserAccountPasswordRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    std::string *Password 0;
    struct soap *soap;
};

class ns2__ChangeUserAccountPasswordResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__CreateDepartmentRequest {
 public:
    ns2__Authentication *Authentication 0;
    ns2__DepartmentContact *Contact 0;
    // The request has one CustomerId and no ParentCustomerId, and the answer returns a Department
    // with a CustomerId of its own. Do not reuse the number sent as if it named the new
    // department; read it from the answer.
    int CustomerId 1;
    std::string *DepartmentName 0;
    struct soap *soap;
};

class ns2__CreateDepartmentResponse {
 public:
    int Code 1;
    // The new record sits between Code and Message, where the alphabet puts it. It is optional, so
    // a failed call can be answered without it: check Success and then the pointer before reading
    // the new CustomerId.
    ns2__Department *Department 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__CreateProfileRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    std::string *Password 0;
    std::string *Username 0;
    // Further properties of the profile are passed as texts after Username, outside the
    // alphabetical order. The record has no members for the first name or the language, although
    // Profile has them.
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__CreateProfileResponse {
 public:
    int Code 1;
    std::string *Message 0;
    // The answer gives the number of the new profile as a bare int. On a failure the element is
    // still required, so a value may be present that stands for nothing; rely on it after checking
    // Success.
    int ProfileId 1;
    bool Success 1;
    struct soap *soap;
};

class ns2__CreateUserAccountRequest {
 public:
    std::string *AddFaxNumberType 0;
    ns2__Authentication *Authentication 0;
    ns2__UserAccountContact *Contact 0;
    int CustomerId 1;
    ns2__ArrayOfString *FaxNumberSettings 0;
    // The receiving addresses are sent as one text, and this member says what separates them. With
    // a semicolon here, a list of two addresses would be the first, a semicolon and the second.
    // The delimiter is a text of its own, so it must be set to match the way the list was joined.
    std::string *ReceivingEmailAddressDelimiter 0;
    std::string *ReceivingEmailAddressList 0;
    // One sending address as a plain text, whereas several receiving addresses can be given above.
    // There is no submit password here; that member belongs to the SendingEmailAddress record,
    // which this request doesn't use.
    std::string *SendingEmailAddress 0;
    struct soap *soap;
};

class ns2__CreateUserAccountResponse {
 public:
    int Code 1;
    // CustomerId in the request and in the answer are different members of different types. The
    // answer also carries Username and Password as optional texts, so copy them out before the
    // context is cleaned up if they are needed later.
    int CustomerId 1;
    std::string *Message 0;
    std::string *Password 0;
    bool Success 1;
    std::string *Username 0;
    struct soap *soap;
};

class ns2__DeleteDepartmentRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__DeleteDepartmentResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__DeleteProfileRequest {
 public:
    ns2__Authentication *Authentication 0;
    std::string *ProfileUsername 0;
    struct soap *soap;
};

class ns2__DeleteProfileResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

// Takes a Username and answers with a Token and an EmailAddress. The validating request takes the
// same two texts, Token and Username, so the caller has to keep the name together with the token
// between the two calls.
class ns2__GeneratePasswordResetTokenRequest {
 public:
    ns2__Authentication *Authentication 0;
    std::string *Username 0;
    struct soap *soap;
};

class ns2__GeneratePasswordResetTokenResponse {
 public:
    int Code 1;
    std::string *EmailAddress 0;
    std::string *Message 0;
    bool Success 1;
    std::string *Token 0;
    struct soap *soap;
};

// The target is the account that the credentials themselves name, which is why there is no
// CustomerId. The answer has the same members as that of GetUserAccount but is another type.
class ns2__GetAuthenticatedUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    struct soap *soap;
};

class ns2__GetAuthenticatedUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    // Placed after Success, so here the payload comes last and in other answers it stands in the
    // middle. The sequence follows the names of the members and has no other meaning, but it has
    // to be kept.
    ns2__UserAccount *UserAccount 0;
    struct soap *soap;
};

class ns2__GetCompanyRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__GetCompanyResponse {
 public:
    int Code 1;
    // The pointer is null when the answer leaves the record out. To read one flag of the outbound
    // defaults, check this pointer, then CompanyAccountOutboundDefaults, and then read the flag,
    // which needs no check.
    ns2__Company *Company 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__GetDepartmentRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__GetDepartmentResponse {
 public:
    int Code 1;
    ns2__Department *Department 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__GetProfileRequest {
 public:
    ns2__Authentication *Authentication 0;
    std::string *ProfilePassword 0;
    std::string *ProfileUsername 0;
    // Decides whether ProfilePassword matters to the request, as its name suggests, and is written
    // even when false. Because the password is optional, a request can ask for validation without
    // carrying one; set both or neither.
    bool ValidateProfileCredentials 1;
    struct soap *soap;
};

class ns2__GetProfileResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__Profile *Profile 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__GetReceivingEmailAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // The text selects one of the account's addresses, so the request is made of the account's
    // number and the address itself. There is no separate id for an address in this schema.
    std::string *EmailAddress 0;
    struct soap *soap;
};

class ns2__GetReceivingEmailAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__ReceivingEmailAddress *ReceivingEmailAddress 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__GetReceivingFtpAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // The FTP and HTTP requests look up a target by Server, the name that the returned records use
    // too. The updating requests call their selecting text Address, so code that looks up and then
    // updates has to move the text from one name to the other.
    std::string *Server 0;
    struct soap *soap;
};

class ns2__GetReceivingFtpAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__ReceivingFtpAddress *ReceivingFtpAddress 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__GetReceivingHttpAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    std::string *Server 0;
    struct soap *soap;
};

class ns2__GetReceivingHttpAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__ReceivingHttpAddress *ReceivingHttpAddress 0;
    bool Success 1;
    struct soap *soap;
};

// With no address or server to choose by, the request can refer to one such target for a
// CustomerId. The answer's record is ReceivingIwsAddress, whose name doesn't follow that of the
// operation.
class ns2__GetReceivingInboundWebServiceAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__GetReceivingInboundWebServiceAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__ReceivingIwsAddress *ReceivingIwsAddress 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__GetSendingEmailAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    std::string *EmailAddress 0;
    struct soap *soap;
};

class ns2__GetSendingEmailAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__SendingEmailAddress *SendingEmailAddress 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__GetUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__GetUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    ns2__UserAccount *UserAccount 0;
    struct soap *soap;
};

class ns2__GetUserAccountContactRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__GetUserAccountContactResponse {
 public:
    int Code 1;
    // Contact alone is returned, in the same type that is found inside UserAccount. As the pointer
    // comes before Message, the order is Code, Contact, Message, Success.
    ns2__UserAccountContact *Contact 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListCountriesRequest {
 public:
    ns2__Authentication *Authentication 0;
    struct soap *soap;
};

class ns2__ListCountriesResponse {
 public:
    int Code 1;
    ns2__ArrayOfCountry *CountryList 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListCoverPagesRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // Filters is an optional list of texts. Leaving the pointer null omits the element, and an
    // empty list writes it without entries; the two are different messages, so choose null when no
    // filter is meant to be sent.
    ns2__ArrayOfString *Filters 0;
    struct soap *soap;
};

class ns2__ListCoverPagesResponse {
 public:
    int Code 1;
    ns2__ArrayOfCoverPageItem *CoverPageList 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListDateTimeFormatsRequest {
 public:
    ns2__Authentication *Authentication 0;
    struct soap *soap;
};

// Returns several lists at once and one text, TimeZoneFormat, which isn't a list. Each list
// pointer can be null independently of the others, so a missing time format list says nothing
// about the date formats.
class ns2__ListDateTimeFormatsResponse {
 public:
    int Code 1;
    ns2__ArrayOfDateFormat *DateFormatList 0;
    ns2__ArrayOfDateSeperator *DateSeperatorList 0;
    std::string *Message 0;
    bool Success 1;
    ns2__ArrayOfTimeFormat *TimeFormatList 0;
    std::string *TimeZoneFormat 0;
    struct soap *soap;
};

class ns2__ListDepartmentsRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Filters 0;
    bool IncludeCancelled 1;
    // Limits the depth by a required int, so 0 is sent if the caller doesn't choose.
    // IncludeCancelled likewise goes out as false. Both should be set on purpose, because the
    // request has no way to say "use the default".
    int MaxLevels 1;
    struct soap *soap;
};

class ns2__ListDepartmentsResponse {
 public:
    int Code 1;
    ns2__ArrayOfListDepartmentResult *ListDepartmentResults 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListFaxFormatsRequest {
 public:
    ns2__Authentication *Authentication 0;
    struct soap *soap;
};

class ns2__ListFaxFormatsResponse {
 public:
    int Code 1;
    ns2__ArrayOfFaxFormat *FaxFormatList 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListInventoryByMarketRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Filters 0;
    // MarketId is the number carried by the market and city records, so a caller usually gets it
    // from one of those lists first. It stands after the filters and is separate from the
    // CustomerId.
    int MarketId 1;
    struct soap *soap;
};

class ns2__ListInventoryByMarketResponse {
 public:
    int Code 1;
    ns2__ArrayOfInventoryFaxNumber *FaxNumberList 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListInventoryMarketCitiesRequest {
 public:
    ns2__Authentication *Authentication 0;
    std::string *CountryCode 0;
    int CustomerId 1;
    // This flag is shared by the requests for countries, states and cities. A selection that
    // narrows step by step should use the same value in all three, or a place offered in one step
    // could have an empty list in the next.
    bool ExcludeMarketsWithNoInventoryAvailable 1;
    std::string *StateCode 0;
    struct soap *soap;
};

class ns2__ListInventoryMarketCitiesResponse {
 public:
    // The list comes before Code here, and this is the one response in which Code isn't the first
    // member. A reader or a test that expects Code in front would go wrong on this answer.
    ns2__ArrayOfInventoryMarketCity *CityList 0;
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListInventoryMarketCountriesRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    bool ExcludeMarketsWithNoInventoryAvailable 1;
    struct soap *soap;
};

class ns2__ListInventoryMarketCountriesResponse {
 public:
    int Code 1;
    ns2__ArrayOfInventoryMarketCountry *CountryList 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListInventoryMarketStatesRequest {
 public:
    // Takes a CountryCode and no StateCode; the request for the cities takes both. The three
    // requests thus form a chain in which each step passes on what the last one returned.
    ns2__Authentication *Authentication 0;
    std::string *CountryCode 0;
    int CustomerId 1;
    bool ExcludeMarketsWithNoInventoryAvailable 1;
    struct soap *soap;
};

class ns2__ListInventoryMarketStatesResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__ArrayOfInventoryMarketState *StateList 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListInventoryMarketsRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Filters 0;
    struct soap *soap;
};

class ns2__ListInventoryMarketsResponse {
 public:
    int Code 1;
    ns2__ArrayOfInventoryMarket *InventoryMarketList 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListNumbersAssignedToUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__ListNumbersAssignedToUserAccountResponse {
 public:
    int Code 1;
    // The list type is the one found inside UserAccount, so code that shows an account's numbers
    // can take the pointer from either place. A null pointer and an empty vector should be treated
    // alike when showing them.
    ns2__ArrayOfFaxNumber *FaxNumberList 0;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListProfilesRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Filters 0;
    struct soap *soap;
};

class ns2__ListProfilesResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__ArrayOfListProfileResult *ProfileList 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListReceivingAddressesRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__ListReceivingAddressesResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__ArrayOfReceivingAddress *ReceivingAddressList 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListReservableInventoryByMarketRequest {
 public:
    // This request has no CustomerId, unlike the listing of a market's inventory.
    // MaxInventoryNumbers is required, so a value left at 0 is sent as 0 and should be set to the
    // number of entries wanted.
    ns2__Authentication *Authentication 0;
    int MarketId 1;
    int MaxInventoryNumbers 1;
    struct soap *soap;
};

class ns2__ListReservableInventoryByMarketResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__ArrayOfReservableFaxNumber *ReservableFaxNumberList 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListSendingEmailAddressesRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__ListSendingEmailAddressesResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__ArrayOfSendingEmailAddress *SendingEmailAddressList 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListStatesRequest {
 public:
    ns2__Authentication *Authentication 0;
    struct soap *soap;
};

class ns2__ListStatesResponse {
 public:
    int Code 1;
    std::string *Message 0;
    ns2__ArrayOfState *StateList 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ListTimeZonesRequest {
 public:
    ns2__Authentication *Authentication 0;
    struct soap *soap;
};

class ns2__ListTimeZonesResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    ns2__ArrayOfTimeZone *TimeZoneList 0;
    struct soap *soap;
};

class ns2__ListUserAccountsRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Filters 0;
    struct soap *soap;
};

class ns2__ListUserAccountsResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    // The member is called UserResultList and not after the item type or the operation. It comes
    // last, after Success, and holds the flat summaries.
    ns2__ArrayOfListUserAccountResult *UserResultList 0;
    struct soap *soap;
};

class ns2__LockProfileRequest {
 public:
    ns2__Authentication *Authentication 0;
    std::string *ProfileUsername 0;
    struct soap *soap;
};

class ns2__LockProfileResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__LockUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__LockUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__MoveUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    // Two numbers of the same type: CustomerId is the account to move, and TargetParentCustomerId
    // is its new parent. The compiler can't detect an exchange of the two, so assign them by name
    // and with care.
    int CustomerId 1;
    int TargetParentCustomerId 1;
    struct soap *soap;
};

class ns2__MoveUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ReleaseInventoryByMarketRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    int MarketId 1;
    // Says how many numbers to release and not which. For given numbers there is the request with
    // an InventoryNumberList; the answer to this one has no list, so it doesn't tell which numbers
    // were chosen.
    int NumbersToRelease 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__ReleaseInventoryByMarketResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ReleaseInventoryNumbersRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // Each entry is a DialingCode and a Number, both texts. The same list type is called Numbers
    // in the reserving request, so code that fills both can share the list but not the name of the
    // member.
    ns2__ArrayOfInventoryNumber *InventoryNumberList 0;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__ReleaseInventoryNumbersResponse {
 public:
    int Code 1;
    std::string *Message 0;
    // One entry per InventoryNumber result, each with its own Success. To find what happened to a
    // number, match on the number inside the entry and not on its position, since the type makes
    // no promise about the order.
    ns2__ArrayOfReleaseInventoryResult *Results 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__RemoveNumberFromUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // Expects the full number as one text. InventoryFaxNumber has a member of the same name; in a
    // FaxNumber from the account's own list the corresponding text is called FullNumber.
    std::string *FullFaxNumber 0;
    struct soap *soap;
};

class ns2__RemoveNumberFromUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__RemoveReceivingEmailAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    std::string *EmailAddress 0;
    struct soap *soap;
};

class ns2__RemoveReceivingEmailAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

// Has the same members as the requests for adding and for removing a receiving email. The meaning
// lies in the type alone, so passing the wrong one isn't caught by looking at the fields, but the
// distinct C++ types do stop an accidental mix-up at the call.
class ns2__ReplaceAllReceivingWithEmailAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    std::string *EmailAddress 0;
    struct soap *soap;
};

class ns2__ReplaceAllReceivingWithEmailAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ReplaceAllReceivingWithFtpAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // Takes the same AddFtpAddress as the adding request. Since the operation concerns all
    // receiving addresses of the account, fill the record completely: required members left alone
    // go out as 0 or false.
    ns2__AddFtpAddress *FtpAddress 0;
    struct soap *soap;
};

class ns2__ReplaceAllReceivingWithFtpAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ReplaceAllReceivingWithHttpAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__AddHttpAddress *HttpAddress 0;
    struct soap *soap;
};

class ns2__ReplaceAllReceivingWithHttpAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ReplaceAllReceivingWithInboundWebServiceAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__ReplaceAllReceivingWithInboundWebServiceAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ReserveInventoryByMarketRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    int MarketId 1;
    // A count next to two identifiers, all three of them ints. MarketId selects the market and
    // this says how many, so an exchange of the two would still make a valid message.
    int NumbersToReserve 1;
    struct soap *soap;
};

class ns2__ReserveInventoryByMarketResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ReserveInventoryNumbersRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfInventoryNumber *Numbers 0;
    struct soap *soap;
};

class ns2__ReserveInventoryNumbersResponse {
 public:
    int Code 1;
    std::string *Message 0;
    // Here the results are ReserveInventoryResult records. The name Results is the same as in the
    // releasing answer, but the list type differs, so a variable for one can't hold the other.
    ns2__ArrayOfReserveInventoryResult *Results 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ResetAllReceivingAddressesRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__ResetAllReceivingAddressesResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__SetInboundDefaultsForCompanyRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // The changes are sent as a list of texts and not as a CompanyAccountInboundDefaults record.
    // What GetCompany returns can't be handed back as it is; the wanted changes have to be turned
    // into settings first.
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__SetInboundDefaultsForCompanyResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__SetInboundDefaultsForDepartmentRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__SetInboundDefaultsForDepartmentResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__SetInboundDefaultsForUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__SetInboundDefaultsForUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__SetLocaleDefaultsForCompanyRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__SetLocaleDefaultsForCompanyResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

// Shares its three members with the other requests that set defaults. The type chosen decides both
// the level and the group of settings, and CustomerId must then be the number of a department,
// which an int can't express.
class ns2__SetLocaleDefaultsForDepartmentRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__SetLocaleDefaultsForDepartmentResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

// The user account's variant, named without the word Defaults. Apart from the name it is built
// like the company's and the department's requests, so one template can fill all three.
class ns2__SetLocaleForUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__SetLocaleForUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__SetOutboundDefaultsForCompanyRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__SetOutboundDefaultsForCompanyResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__SetOutboundDefaultsForDepartmentRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__SetOutboundDefaultsForDepartmentResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__SetOutboundDefaultsForUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__SetOutboundDefaultsForUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

// Exists for the user account alone: the company and the department have no request of this kind,
// in line with their records, which have no sending email defaults.
class ns2__SetSendingEmailDefaultsForUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__SetSendingEmailDefaultsForUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__UnlockProfileRequest {
 public:
    ns2__Authentication *Authentication 0;
    std::string *ProfileUsername 0;
    struct soap *soap;
};

class ns2__UnlockProfileResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

// Mirrors LockUserAccountRequest. Locking and unlocking are two operations and not one with a
// flag, so the code that toggles an account has to choose between two types and two calls.
class ns2__UnlockUserAccountRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    struct soap *soap;
};

class ns2__UnlockUserAccountResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__UpdateDepartmentRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__UpdateDepartmentResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__UpdateProfileRequest {
 public:
    ns2__Authentication *Authentication 0;
    // ProfileUsername selects the profile to change; a new name, like other changes, has no member
    // of its own and could be sent just as one of the settings. No CustomerId is sent.
    std::string *ProfileUsername 0;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__UpdateProfileResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__UpdateReceivingEmailAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    std::string *EmailAddress 0;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__UpdateReceivingEmailAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__UpdateReceivingFtpAddressRequest {
 public:
    // Address comes before the credentials, and it selects the target to change. The matching
    // lookup uses the name Server for its selecting text, and new values go in the settings and
    // not in an AddFtpAddress record.
    std::string *Address 0;
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__UpdateReceivingFtpAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__UpdateReceivingHttpAddressRequest {
 public:
    std::string *Address 0;
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__UpdateReceivingHttpAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__UpdateSendingEmailAddressRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    // Names the address as it is now, and the changes follow in Settings. Adding such an address
    // takes a SendingEmailAddress record instead, so the two requests need different code.
    std::string *EmailAddress 0;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__UpdateSendingEmailAddressResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__UpdateUserAccountContactRequest {
 public:
    ns2__Authentication *Authentication 0;
    int CustomerId 1;
    ns2__ArrayOfString *Settings 0;
    struct soap *soap;
};

class ns2__UpdateUserAccountContactResponse {
 public:
    int Code 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

class ns2__ValidatePasswordResetTokenRequest {
 public:
    ns2__Authentication *Authentication 0;
    // Pass the token exactly as GeneratePasswordResetToken returned it, together with the same
    // Username. The credentials in Authentication are still separate from both and are those of
    // the caller.
    std::string *Token 0;
    std::string *Username 0;
    struct soap *soap;
};

class ns2__ValidatePasswordResetTokenResponse {
 public:
    int Code 1;
    // The answer turns the name and token into a CustomerId, which is the number
    // ChangeUserAccountPassword takes. As a required int it can be there after a failure too, so
    // check Success before passing it on.
    int CustomerId 1;
    std::string *Message 0;
    bool Success 1;
    struct soap *soap;
};

// Request and response elements.
class _ns2__AddCustomerNumberToInventory {
 public:
    // The outer element holds a single member whose lower-case name is the element name on the
    // wire and must stay as it is. A call thus needs two objects: the request record with its
    // data, and this element with request pointing to it. If request is null, the element is
    // written empty.
    ns2__AddCustomerNumberToInventoryRequest *request 0;
    struct soap *soap;
};

class _ns2__AddCustomerNumberToInventoryResponse {
 public:
    // The member's name is that of the operation with Result added. Reading an answer means going
    // through it: check that this pointer isn't null, and then read Code, Message and Success of
    // the type behind it.
    ns2__AddCustomerNumberToInventoryResponse *AddCustomerNumberToInventoryResult 0;
    struct soap *soap;
};

class _ns2__AddNumberToUserAccount {
 public:
    ns2__AddNumberToUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__AddNumberToUserAccountResponse {
 public:
    // An example of the way through an answer: response, then AddNumberToUserAccountResult, then
    // Success. The object that the caller passes to the call is the first of these; the second is
    // made by the reader in the gSOAP context and ends with it.
    ns2__AddNumberToUserAccountResponse *AddNumberToUserAccountResult 0;
    struct soap *soap;
};

class _ns2__AddReceivingEmailAddress {
 public:
    ns2__AddReceivingEmailAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__AddReceivingEmailAddressResponse {
 public:
    ns2__AddReceivingEmailAddressResponse *AddReceivingEmailAddressResult 0;
    struct soap *soap;
};

class _ns2__AddReceivingFtpAddress {
 public:
    // Three levels are needed for this request: the element, the request record and the
    // AddFtpAddress record. If they are made in the same context they live equally long, which
    // spares the caller from tracking the inner ones.
    ns2__AddReceivingFtpAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__AddReceivingFtpAddressResponse {
 public:
    ns2__AddReceivingFtpAddressResponse *AddReceivingFtpAddressResult 0;
    struct soap *soap;
};

class _ns2__AddReceivingHttpAddress {
 public:
    ns2__AddReceivingHttpAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__AddReceivingHttpAddressResponse {
 public:
    ns2__AddReceivingHttpAddressResponse *AddReceivingHttpAddressResult 0;
    struct soap *soap;
};

class _ns2__AddReceivingInboundWebServiceAddress {
 public:
    ns2__AddReceivingInboundWebServiceAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__AddReceivingInboundWebServiceAddressResponse {
 public:
    ns2__AddReceivingInboundWebServiceAddressResponse *AddReceivingInboundWebServiceAddressResult 0;
    struct soap *soap;
};

class _ns2__AddSendingEmailAddress {
 public:
    ns2__AddSendingEmailAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__AddSendingEmailAddressResponse {
 public:
    ns2__AddSendingEmailAddressResponse *AddSendingEmailAddressResult 0;
    struct soap *soap;
};

class _ns2__CancelUserAccount {
 public:
    ns2__CancelUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__CancelUserAccountResponse {
 public:
    ns2__CancelUserAccountResponse *CancelUserAccountResult 0;
    struct soap *soap;
};

class _ns2__ChangeProfilePassword {
 public:
    ns2__ChangeProfilePasswordRequest *request 0;
    struct soap *soap;
};

class _ns2__ChangeProfilePasswordResponse {
 public:
    ns2__ChangeProfilePasswordResponse *ChangeProfilePasswordResult 0;
    struct soap *soap;
};

class _ns2__ChangeUserAccountPassword {
 public:
    ns2__ChangeUserAccountPasswordRequest *request 0;
    struct soap *soap;
};

class _ns2__ChangeUserAccountPasswordResponse {
 public:
    ns2__ChangeUserAccountPasswordResponse *ChangeUserAccountPasswordResult 0;
    struct soap *soap;
};

class _ns2__CheckService {
 public:
    // The element has no data at all, not even credentials, so a CheckService call needs just an
    // object of this class. The context pointer stays, and it isn't written.
    struct soap *soap;
};

class _ns2__CheckServiceResponse {
 public:
    // The answer is a plain text in place of a record with Code and Success. The call's own return
    // value and this text are all there is to judge it by, and the text may be null.
    std::string *CheckServiceResult 0;
    struct soap *soap;
};

class _ns2__CreateDepartment {
 public:
    ns2__CreateDepartmentRequest *request 0;
    struct soap *soap;
};

class _ns2__CreateDepartmentResponse {
 public:
    ns2__CreateDepartmentResponse *CreateDepartmentResult 0;
    struct soap *soap;
};

class _ns2__CreateProfile {
 public:
    ns2__CreateProfileRequest *request 0;
    struct soap *soap;
};

class _ns2__CreateProfileResponse {
 public:
    ns2__CreateProfileResponse *CreateProfileResult 0;
    struct soap *soap;
};

class _ns2__CreateUserAccount {
 public:
    ns2__CreateUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__CreateUserAccountResponse {
 public:
    // The result is where the number, the name and the password of the new account are found.
    // Since nothing else in the message repeats them, read them before the same context is cleaned
    // up for the next call.
    ns2__CreateUserAccountResponse *CreateUserAccountResult 0;
    struct soap *soap;
};

class _ns2__DeleteDepartment {
 public:
    ns2__DeleteDepartmentRequest *request 0;
    struct soap *soap;
};

class _ns2__DeleteDepartmentResponse {
 public:
    ns2__DeleteDepartmentResponse *DeleteDepartmentResult 0;
    struct soap *soap;
};

class _ns2__DeleteProfile {
 public:
    ns2__DeleteProfileRequest *request 0;
    struct soap *soap;
};

class _ns2__DeleteProfileResponse {
 public:
    ns2__DeleteProfileResponse *DeleteProfileResult 0;
    struct soap *soap;
};

class _ns2__GeneratePasswordResetToken {
 public:
    ns2__GeneratePasswordResetTokenRequest *request 0;
    struct soap *soap;
};

class _ns2__GeneratePasswordResetTokenResponse {
 public:
    // Leads to the token, the address and the usual three members. Token and EmailAddress are
    // optional, so after this pointer each of them needs its own check.
    ns2__GeneratePasswordResetTokenResponse *GeneratePasswordResetTokenResult 0;
    struct soap *soap;
};

class _ns2__GetAuthenticatedUserAccount {
 public:
    ns2__GetAuthenticatedUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__GetAuthenticatedUserAccountResponse {
 public:
    // Behind this pointer lies a UserAccount, as behind GetUserAccountResult, but the two result
    // types are distinct. Code common to both should start from the UserAccount pointer and not
    // from the result.
    ns2__GetAuthenticatedUserAccountResponse *GetAuthenticatedUserAccountResult 0;
    struct soap *soap;
};

class _ns2__GetCompany {
 public:
    ns2__GetCompanyRequest *request 0;
    struct soap *soap;
};

class _ns2__GetCompanyResponse {
 public:
    ns2__GetCompanyResponse *GetCompanyResult 0;
    struct soap *soap;
};

class _ns2__GetDepartment {
 public:
    ns2__GetDepartmentRequest *request 0;
    struct soap *soap;
};

class _ns2__GetDepartmentResponse {
 public:
    ns2__GetDepartmentResponse *GetDepartmentResult 0;
    struct soap *soap;
};

class _ns2__GetProfile {
 public:
    ns2__GetProfileRequest *request 0;
    struct soap *soap;
};

class _ns2__GetProfileResponse {
 public:
    ns2__GetProfileResponse *GetProfileResult 0;
    struct soap *soap;
};

class _ns2__GetReceivingEmailAddress {
 public:
    // Reading and adding a receiving email use request records with equal members but different
    // types, so this pointer won't accept the adding request. That check at compile time is the
    // benefit of having a class per operation.
    ns2__GetReceivingEmailAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__GetReceivingEmailAddressResponse {
 public:
    ns2__GetReceivingEmailAddressResponse *GetReceivingEmailAddressResult 0;
    struct soap *soap;
};

class _ns2__GetReceivingFtpAddress {
 public:
    ns2__GetReceivingFtpAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__GetReceivingFtpAddressResponse {
 public:
    ns2__GetReceivingFtpAddressResponse *GetReceivingFtpAddressResult 0;
    struct soap *soap;
};

class _ns2__GetReceivingHttpAddress {
 public:
    ns2__GetReceivingHttpAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__GetReceivingHttpAddressResponse {
 public:
    ns2__GetReceivingHttpAddressResponse *GetReceivingHttpAddressResult 0;
    struct soap *soap;
};

class _ns2__GetReceivingInboundWebServiceAddress {
 public:
    ns2__GetReceivingInboundWebServiceAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__GetReceivingInboundWebServiceAddressResponse {
 public:
    // The result type is named after the operation and the record inside it is
    // ReceivingIwsAddress. Both names occur in the message, so neither can be shortened to match
    // the other.
    ns2__GetReceivingInboundWebServiceAddressResponse *GetReceivingInboundWebServiceAddressResult 0;
    struct soap *soap;
};

class _ns2__GetSendingEmailAddress {
 public:
    ns2__GetSendingEmailAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__GetSendingEmailAddressResponse {
 public:
    ns2__GetSendingEmailAddressResponse *GetSendingEmailAddressResult 0;
    struct soap *soap;
};

class _ns2__GetUserAccount {
 public:
    ns2__GetUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__GetUserAccountResponse {
 public:
    ns2__GetUserAccountResponse *GetUserAccountResult 0;
    struct soap *soap;
};

class _ns2__GetUserAccountContact {
 public:
    ns2__GetUserAccountContactRequest *request 0;
    struct soap *soap;
};

class _ns2__GetUserAccountContactResponse {
 public:
    ns2__GetUserAccountContactResponse *GetUserAccountContactResult 0;
    struct soap *soap;
};

class _ns2__ListCountries {
 public:
    // The request behind this pointer contains credentials and nothing more. It still has to be
    // created: with a null request the credentials would be missing from the message as well.
    ns2__ListCountriesRequest *request 0;
    struct soap *soap;
};

class _ns2__ListCountriesResponse {
 public:
    ns2__ListCountriesResponse *ListCountriesResult 0;
    struct soap *soap;
};

class _ns2__ListCoverPages {
 public:
    ns2__ListCoverPagesRequest *request 0;
    struct soap *soap;
};

class _ns2__ListCoverPagesResponse {
 public:
    // To reach the first cover page, pass through this pointer, CoverPageList and the vector, with
    // a check at each step. An empty vector is a normal answer and must not be indexed.
    ns2__ListCoverPagesResponse *ListCoverPagesResult 0;
    struct soap *soap;
};

class _ns2__ListDateTimeFormats {
 public:
    ns2__ListDateTimeFormatsRequest *request 0;
    struct soap *soap;
};

class _ns2__ListDateTimeFormatsResponse {
 public:
    ns2__ListDateTimeFormatsResponse *ListDateTimeFormatsResult 0;
    struct soap *soap;
};

class _ns2__ListDepartments {
 public:
    ns2__ListDepartmentsRequest *request 0;
    struct soap *soap;
};

class _ns2__ListDepartmentsResponse {
 public:
    ns2__ListDepartmentsResponse *ListDepartmentsResult 0;
    struct soap *soap;
};

class _ns2__ListFaxFormats {
 public:
    ns2__ListFaxFormatsRequest *request 0;
    struct soap *soap;
};

class _ns2__ListFaxFormatsResponse {
 public:
    ns2__ListFaxFormatsResponse *ListFaxFormatsResult 0;
    struct soap *soap;
};

class _ns2__ListInventoryByMarket {
 public:
    ns2__ListInventoryByMarketRequest *request 0;
    struct soap *soap;
};

class _ns2__ListInventoryByMarketResponse {
 public:
    ns2__ListInventoryByMarketResponse *ListInventoryByMarketResult 0;
    struct soap *soap;
};

class _ns2__ListInventoryMarketCities {
 public:
    ns2__ListInventoryMarketCitiesRequest *request 0;
    struct soap *soap;
};

class _ns2__ListInventoryMarketCitiesResponse {
 public:
    // Leads to the response whose list precedes its Code. For C++ code that reads by member name
    // this makes no difference; it matters for anything that compares or produces the text of the
    // message.
    ns2__ListInventoryMarketCitiesResponse *ListInventoryMarketCitiesResult 0;
    struct soap *soap;
};

class _ns2__ListInventoryMarketCountries {
 public:
    ns2__ListInventoryMarketCountriesRequest *request 0;
    struct soap *soap;
};

class _ns2__ListInventoryMarketCountriesResponse {
 public:
    ns2__ListInventoryMarketCountriesResponse *ListInventoryMarketCountriesResult 0;
    struct soap *soap;
};

class _ns2__ListInventoryMarketStates {
 public:
    ns2__ListInventoryMarketStatesRequest *request 0;
    struct soap *soap;
};

class _ns2__ListInventoryMarketStatesResponse {
 public:
    ns2__ListInventoryMarketStatesResponse *ListInventoryMarketStatesResult 0;
    struct soap *soap;
};

class _ns2__ListInventoryMarkets {
 public:
    ns2__ListInventoryMarketsRequest *request 0;
    struct soap *soap;
};

class _ns2__ListInventoryMarketsResponse {
 public:
    ns2__ListInventoryMarketsResponse *ListInventoryMarketsResult 0;
    struct soap *soap;
};

class _ns2__ListNumbersAssignedToUserAccount {
 public:
    ns2__ListNumbersAssignedToUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__ListNumbersAssignedToUserAccountResponse {
 public:
    // The long name is built by the same rule as the others, the operation and then Result.
    // Keeping to the rule makes it possible to write the access by macro or generator for the
    // operations that have a result record; CheckService, with its text, is the exception.
    ns2__ListNumbersAssignedToUserAccountResponse *ListNumbersAssignedToUserAccountResult 0;
    struct soap *soap;
};

class _ns2__ListProfiles {
 public:
    ns2__ListProfilesRequest *request 0;
    struct soap *soap;
};

class _ns2__ListProfilesResponse {
 public:
    ns2__ListProfilesResponse *ListProfilesResult 0;
    struct soap *soap;
};

class _ns2__ListReceivingAddresses {
 public:
    ns2__ListReceivingAddressesRequest *request 0;
    struct soap *soap;
};

class _ns2__ListReceivingAddressesResponse {
 public:
    ns2__ListReceivingAddressesResponse *ListReceivingAddressesResult 0;
    struct soap *soap;
};

class _ns2__ListReservableInventoryByMarket {
 public:
    ns2__ListReservableInventoryByMarketRequest *request 0;
    struct soap *soap;
};

class _ns2__ListReservableInventoryByMarketResponse {
 public:
    // Gives the numbers that can be reserved in a market. They arrive as ReservableFaxNumber
    // records, and a later reserving call takes InventoryNumber records, so a conversion lies
    // between the two calls.
    ns2__ListReservableInventoryByMarketResponse *ListReservableInventoryByMarketResult 0;
    struct soap *soap;
};

class _ns2__ListSendingEmailAddresses {
 public:
    ns2__ListSendingEmailAddressesRequest *request 0;
    struct soap *soap;
};

class _ns2__ListSendingEmailAddressesResponse {
 public:
    ns2__ListSendingEmailAddressesResponse *ListSendingEmailAddressesResult 0;
    struct soap *soap;
};

class _ns2__ListStates {
 public:
    ns2__ListStatesRequest *request 0;
    struct soap *soap;
};

class _ns2__ListStatesResponse {
 public:
    ns2__ListStatesResponse *ListStatesResult 0;
    struct soap *soap;
};

class _ns2__ListTimeZones {
 public:
    ns2__ListTimeZonesRequest *request 0;
    struct soap *soap;
};

class _ns2__ListTimeZonesResponse {
 public:
    ns2__ListTimeZonesResponse *ListTimeZonesResult 0;
    struct soap *soap;
};

class _ns2__ListUserAccounts {
 public:
    ns2__ListUserAccountsRequest *request 0;
    struct soap *soap;
};

class _ns2__ListUserAccountsResponse {
 public:
    // Here the path is ListUserAccountsResult, UserResultList and then ListUserAccountResult for
    // the repeated item. The last two look alike but are a member for the list and a member for
    // its vector.
    ns2__ListUserAccountsResponse *ListUserAccountsResult 0;
    struct soap *soap;
};

class _ns2__LockProfile {
 public:
    ns2__LockProfileRequest *request 0;
    struct soap *soap;
};

class _ns2__LockProfileResponse {
 public:
    ns2__LockProfileResponse *LockProfileResult 0;
    struct soap *soap;
};

class _ns2__LockUserAccount {
 public:
    ns2__LockUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__LockUserAccountResponse {
 public:
    ns2__LockUserAccountResponse *LockUserAccountResult 0;
    struct soap *soap;
};

class _ns2__MoveUserAccount {
 public:
    ns2__MoveUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__MoveUserAccountResponse {
 public:
    ns2__MoveUserAccountResponse *MoveUserAccountResult 0;
    struct soap *soap;
};

class _ns2__ReleaseInventoryByMarket {
 public:
    ns2__ReleaseInventoryByMarketRequest *request 0;
    struct soap *soap;
};

class _ns2__ReleaseInventoryByMarketResponse {
 public:
    ns2__ReleaseInventoryByMarketResponse *ReleaseInventoryByMarketResult 0;
    struct soap *soap;
};

class _ns2__ReleaseInventoryNumbers {
 public:
    ns2__ReleaseInventoryNumbersRequest *request 0;
    struct soap *soap;
};

class _ns2__ReleaseInventoryNumbersResponse {
 public:
    // Two checks for success meet here: the response's own Success and that of each entry in
    // Results. Treat the request as fully done when both levels say so.
    ns2__ReleaseInventoryNumbersResponse *ReleaseInventoryNumbersResult 0;
    struct soap *soap;
};

class _ns2__RemoveNumberFromUserAccount {
 public:
    ns2__RemoveNumberFromUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__RemoveNumberFromUserAccountResponse {
 public:
    ns2__RemoveNumberFromUserAccountResponse *RemoveNumberFromUserAccountResult 0;
    struct soap *soap;
};

class _ns2__RemoveReceivingEmailAddress {
 public:
    ns2__RemoveReceivingEmailAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__RemoveReceivingEmailAddressResponse {
 public:
    ns2__RemoveReceivingEmailAddressResponse *RemoveReceivingEmailAddressResult 0;
    struct soap *soap;
};

class _ns2__ReplaceAllReceivingWithEmailAddress {
 public:
    ns2__ReplaceAllReceivingWithEmailAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__ReplaceAllReceivingWithEmailAddressResponse {
 public:
    ns2__ReplaceAllReceivingWithEmailAddressResponse *ReplaceAllReceivingWithEmailAddressResult 0;
    struct soap *soap;
};

class _ns2__ReplaceAllReceivingWithFtpAddress {
 public:
    // The type differs from that of the adding element although both lead to an AddFtpAddress. One
    // filled AddFtpAddress can be used under either, so code that offers a choice between adding
    // and replacing needs to branch at the request record.
    ns2__ReplaceAllReceivingWithFtpAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__ReplaceAllReceivingWithFtpAddressResponse {
 public:
    ns2__ReplaceAllReceivingWithFtpAddressResponse *ReplaceAllReceivingWithFtpAddressResult 0;
    struct soap *soap;
};

class _ns2__ReplaceAllReceivingWithHttpAddress {
 public:
    ns2__ReplaceAllReceivingWithHttpAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__ReplaceAllReceivingWithHttpAddressResponse {
 public:
    ns2__ReplaceAllReceivingWithHttpAddressResponse *ReplaceAllReceivingWithHttpAddressResult 0;
    struct soap *soap;
};

class _ns2__ReplaceAllReceivingWithInboundWebServiceAddress {
 public:
    ns2__ReplaceAllReceivingWithInboundWebServiceAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__ReplaceAllReceivingWithInboundWebServiceAddressResponse {
 public:
    ns2__ReplaceAllReceivingWithInboundWebServiceAddressResponse *ReplaceAllReceivingWithInboundWebServiceAddressResult 0;
    struct soap *soap;
};

class _ns2__ReserveInventoryByMarket {
 public:
    // Holds the request that names a count, while the element for given numbers holds the one with
    // a list. The choice between them is made here, by type, and not by leaving a member empty.
    ns2__ReserveInventoryByMarketRequest *request 0;
    struct soap *soap;
};

class _ns2__ReserveInventoryByMarketResponse {
 public:
    ns2__ReserveInventoryByMarketResponse *ReserveInventoryByMarketResult 0;
    struct soap *soap;
};

class _ns2__ReserveInventoryNumbers {
 public:
    ns2__ReserveInventoryNumbersRequest *request 0;
    struct soap *soap;
};

class _ns2__ReserveInventoryNumbersResponse {
 public:
    // When some numbers are wanted and others can't be had, the details are in the Results behind
    // this pointer. Walk the entries and use the InventoryNumber inside each; that pointer is
    // optional as well.
    ns2__ReserveInventoryNumbersResponse *ReserveInventoryNumbersResult 0;
    struct soap *soap;
};

class _ns2__ResetAllReceivingAddresses {
 public:
    ns2__ResetAllReceivingAddressesRequest *request 0;
    struct soap *soap;
};

class _ns2__ResetAllReceivingAddressesResponse {
 public:
    ns2__ResetAllReceivingAddressesResponse *ResetAllReceivingAddressesResult 0;
    struct soap *soap;
};

class _ns2__SetInboundDefaultsForCompany {
 public:
    // The nine elements for inbound, locale and outbound settings follow one scheme from here on:
    // group, level, and a request with credentials, number and settings. The user account's locale
    // name is the one that departs from it.
    ns2__SetInboundDefaultsForCompanyRequest *request 0;
    struct soap *soap;
};

class _ns2__SetInboundDefaultsForCompanyResponse {
 public:
    ns2__SetInboundDefaultsForCompanyResponse *SetInboundDefaultsForCompanyResult 0;
    struct soap *soap;
};

class _ns2__SetInboundDefaultsForDepartment {
 public:
    ns2__SetInboundDefaultsForDepartmentRequest *request 0;
    struct soap *soap;
};

class _ns2__SetInboundDefaultsForDepartmentResponse {
 public:
    ns2__SetInboundDefaultsForDepartmentResponse *SetInboundDefaultsForDepartmentResult 0;
    struct soap *soap;
};

class _ns2__SetInboundDefaultsForUserAccount {
 public:
    ns2__SetInboundDefaultsForUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__SetInboundDefaultsForUserAccountResponse {
 public:
    ns2__SetInboundDefaultsForUserAccountResponse *SetInboundDefaultsForUserAccountResult 0;
    struct soap *soap;
};

class _ns2__SetLocaleDefaultsForCompany {
 public:
    ns2__SetLocaleDefaultsForCompanyRequest *request 0;
    struct soap *soap;
};

class _ns2__SetLocaleDefaultsForCompanyResponse {
 public:
    ns2__SetLocaleDefaultsForCompanyResponse *SetLocaleDefaultsForCompanyResult 0;
    struct soap *soap;
};

class _ns2__SetLocaleDefaultsForDepartment {
 public:
    ns2__SetLocaleDefaultsForDepartmentRequest *request 0;
    struct soap *soap;
};

class _ns2__SetLocaleDefaultsForDepartmentResponse {
 public:
    ns2__SetLocaleDefaultsForDepartmentResponse *SetLocaleDefaultsForDepartmentResult 0;
    struct soap *soap;
};

class _ns2__SetLocaleForUserAccount {
 public:
    ns2__SetLocaleForUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__SetLocaleForUserAccountResponse {
 public:
    // The result has just Code, Message and Success and does not return the new locale. To see the
    // values in force after a change, ask for the account again with GetUserAccount.
    ns2__SetLocaleForUserAccountResponse *SetLocaleForUserAccountResult 0;
    struct soap *soap;
};

class _ns2__SetOutboundDefaultsForCompany {
 public:
    ns2__SetOutboundDefaultsForCompanyRequest *request 0;
    struct soap *soap;
};

class _ns2__SetOutboundDefaultsForCompanyResponse {
 public:
    ns2__SetOutboundDefaultsForCompanyResponse *SetOutboundDefaultsForCompanyResult 0;
    struct soap *soap;
};

class _ns2__SetOutboundDefaultsForDepartment {
 public:
    ns2__SetOutboundDefaultsForDepartmentRequest *request 0;
    struct soap *soap;
};

class _ns2__SetOutboundDefaultsForDepartmentResponse {
 public:
    ns2__SetOutboundDefaultsForDepartmentResponse *SetOutboundDefaultsForDepartmentResult 0;
    struct soap *soap;
};

class _ns2__SetOutboundDefaultsForUserAccount {
 public:
    ns2__SetOutboundDefaultsForUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__SetOutboundDefaultsForUserAccountResponse {
 public:
    ns2__SetOutboundDefaultsForUserAccountResponse *SetOutboundDefaultsForUserAccountResult 0;
    struct soap *soap;
};

class _ns2__SetSendingEmailDefaultsForUserAccount {
 public:
    ns2__SetSendingEmailDefaultsForUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__SetSendingEmailDefaultsForUserAccountResponse {
 public:
    // The longest of the setting names, still the operation with Result at the end. As with the
    // other setters the answer reports an outcome and not the resulting record.
    ns2__SetSendingEmailDefaultsForUserAccountResponse *SetSendingEmailDefaultsForUserAccountResult 0;
    struct soap *soap;
};

class _ns2__UnlockProfile {
 public:
    ns2__UnlockProfileRequest *request 0;
    struct soap *soap;
};

class _ns2__UnlockProfileResponse {
 public:
    ns2__UnlockProfileResponse *UnlockProfileResult 0;
    struct soap *soap;
};

class _ns2__UnlockUserAccount {
 public:
    ns2__UnlockUserAccountRequest *request 0;
    struct soap *soap;
};

class _ns2__UnlockUserAccountResponse {
 public:
    ns2__UnlockUserAccountResponse *UnlockUserAccountResult 0;
    struct soap *soap;
};

class _ns2__UpdateDepartment {
 public:
    ns2__UpdateDepartmentRequest *request 0;
    struct soap *soap;
};

class _ns2__UpdateDepartmentResponse {
 public:
    ns2__UpdateDepartmentResponse *UpdateDepartmentResult 0;
    struct soap *soap;
};

class _ns2__UpdateProfile {
 public:
    ns2__UpdateProfileRequest *request 0;
    struct soap *soap;
};

class _ns2__UpdateProfileResponse {
 public:
    ns2__UpdateProfileResponse *UpdateProfileResult 0;
    struct soap *soap;
};

class _ns2__UpdateReceivingEmailAddress {
 public:
    ns2__UpdateReceivingEmailAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__UpdateReceivingEmailAddressResponse {
 public:
    ns2__UpdateReceivingEmailAddressResponse *UpdateReceivingEmailAddressResult 0;
    struct soap *soap;
};

class _ns2__UpdateReceivingFtpAddress {
 public:
    // The request behind this pointer writes Address before Authentication. Because the order is
    // fixed by the record and not by this element, nothing has to be done here, but a hand-made
    // message for a test must follow it.
    ns2__UpdateReceivingFtpAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__UpdateReceivingFtpAddressResponse {
 public:
    ns2__UpdateReceivingFtpAddressResponse *UpdateReceivingFtpAddressResult 0;
    struct soap *soap;
};

class _ns2__UpdateReceivingHttpAddress {
 public:
    ns2__UpdateReceivingHttpAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__UpdateReceivingHttpAddressResponse {
 public:
    ns2__UpdateReceivingHttpAddressResponse *UpdateReceivingHttpAddressResult 0;
    struct soap *soap;
};

class _ns2__UpdateSendingEmailAddress {
 public:
    ns2__UpdateSendingEmailAddressRequest *request 0;
    struct soap *soap;
};

class _ns2__UpdateSendingEmailAddressResponse {
 public:
    ns2__UpdateSendingEmailAddressResponse *UpdateSendingEmailAddressResult 0;
    struct soap *soap;
};

class _ns2__UpdateUserAccountContact {
 public:
    ns2__UpdateUserAccountContactRequest *request 0;
    struct soap *soap;
};

class _ns2__UpdateUserAccountContactResponse {
 public:
    ns2__UpdateUserAccountContactResponse *UpdateUserAccountContactResult 0;
    struct soap *soap;
};

class _ns2__ValidatePasswordResetToken {
 public:
    ns2__ValidatePasswordResetTokenRequest *request 0;
    struct soap *soap;
};

class _ns2__ValidatePasswordResetTokenResponse {
 public:
    // The second half of the password reset: behind this pointer is the CustomerId for the token.
    // The first half, with the token itself, comes from the generating operation, and no object is
    // shared between the two calls.
    ns2__ValidatePasswordResetTokenResponse *ValidatePasswordResetTokenResult 0;
    struct soap *soap;
};

// The operations of both bindings.
//gsoap ns4 service method-action: AddCustomerNumberToInventory_ "AccountManagementWebservices/AddCustomerNumberToInventory"
//gsoap ns4 service method-action: AddNumberToUserAccount_ "AccountManagementWebservices/AddNumberToUserAccount"
//gsoap ns4 service method-action: AddReceivingEmailAddress_ "AccountManagementWebservices/AddReceivingEmailAddress"
//gsoap ns4 service method-action: AddReceivingFtpAddress_ "AccountManagementWebservices/AddReceivingFtpAddress"
//gsoap ns4 service method-action: AddReceivingHttpAddress_ "AccountManagementWebservices/AddReceivingHttpAddress"
//gsoap ns4 service method-action: AddReceivingInboundWebServiceAddress_ "AccountManagementWebservices/AddReceivingInboundWebServiceAddress"
//gsoap ns4 service method-action: AddSendingEmailAddress_ "AccountManagementWebservices/AddSendingEmailAddress"
//gsoap ns4 service method-action: CancelUserAccount_ "AccountManagementWebservices/CancelUserAccount"
//gsoap ns4 service method-action: ChangeProfilePassword_ "AccountManagementWebservices/ChangeProfilePassword"
//gsoap ns4 service method-action: ChangeUserAccountPassword_ "AccountManagementWebservices/ChangeUserAccountPassword"
//gsoap ns4 service method-action: CheckService_ "AccountManagementWebservices/CheckService"
//gsoap ns4 service method-action: CreateDepartment_ "AccountManagementWebservices/CreateDepartment"
//gsoap ns4 service method-action: CreateProfile_ "AccountManagementWebservices/CreateProfile"
//gsoap ns4 service method-action: CreateUserAccount_ "AccountManagementWebservices/CreateUserAccount"
//gsoap ns4 service method-action: DeleteDepartment_ "AccountManagementWebservices/DeleteDepartment"
//gsoap ns4 service method-action: DeleteProfile_ "AccountManagementWebservices/DeleteProfile"
//gsoap ns4 service method-action: GeneratePasswordResetToken_ "AccountManagementWebservices/GeneratePasswordResetToken"
//gsoap ns4 service method-action: GetAuthenticatedUserAccount_ "AccountManagementWebservices/GetAuthenticatedUserAccount"
//gsoap ns4 service method-action: GetCompany_ "AccountManagementWebservices/GetCompany"
//gsoap ns4 service method-action: GetDepartment_ "AccountManagementWebservices/GetDepartment"
//gsoap ns4 service method-action: GetProfile_ "AccountManagementWebservices/GetProfile"
//gsoap ns4 service method-action: GetReceivingEmailAddress_ "AccountManagementWebservices/GetReceivingEmailAddress"
//gsoap ns4 service method-action: GetReceivingFtpAddress_ "AccountManagementWebservices/GetReceivingFtpAddress"
//gsoap ns4 service method-action: GetReceivingHttpAddress_ "AccountManagementWebservices/GetReceivingHttpAddress"
//gsoap ns4 service method-action: GetReceivingInboundWebServiceAddress_ "AccountManagementWebservices/GetReceivingInboundWebServiceAddress"
//gsoap ns4 service method-action: GetSendingEmailAddress_ "AccountManagementWebservices/GetSendingEmailAddress"
//gsoap ns4 service method-action: GetUserAccount_ "AccountManagementWebservices/GetUserAccount"
//gsoap ns4 service method-action: GetUserAccountContact_ "AccountManagementWebservices/GetUserAccountContact"
//gsoap ns4 service method-action: ListCountries_ "AccountManagementWebservices/ListCountries"
//gsoap ns4 service method-action: ListCoverPages_ "AccountManagementWebservices/ListCoverPages"
//gsoap ns4 service method-action: ListDateTimeFormats_ "AccountManagementWebservices/ListDateTimeFormats"
//gsoap ns4 service method-action: ListDepartments_ "AccountManagementWebservices/ListDepartments"
//gsoap ns4 service method-action: ListFaxFormats_ "AccountManagementWebservices/ListFaxFormats"
//gsoap ns4 service method-action: ListInventoryByMarket_ "AccountManagementWebservices/ListInventoryByMarket"
//gsoap ns4 service method-action: ListInventoryMarketCities_ "AccountManagementWebservices/ListInventoryMarketCities"
//gsoap ns4 service method-action: ListInventoryMarketCountries_ "AccountManagementWebservices/ListInventoryMarketCountries"
//gsoap ns4 service method-action: ListInventoryMarketStates_ "AccountManagementWebservices/ListInventoryMarketStates"
//gsoap ns4 service method-action: ListInventoryMarkets_ "AccountManagementWebservices/ListInventoryMarkets"
//gsoap ns4 service method-action: ListNumbersAssignedToUserAccount_ "AccountManagementWebservices/ListNumbersAssignedToUserAccount"
//gsoap ns4 service method-action: ListProfiles_ "AccountManagementWebservices/ListProfiles"
//gsoap ns4 service method-action: ListReceivingAddresses_ "AccountManagementWebservices/ListReceivingAddresses"
//gsoap ns4 service method-action: ListReservableInventoryByMarket_ "AccountManagementWebservices/ListReservableInventoryByMarket"
//gsoap ns4 service method-action: ListSendingEmailAddresses_ "AccountManagementWebservices/ListSendingEmailAddresses"
//gsoap ns4 service method-action: ListStates_ "AccountManagementWebservices/ListStates"
//gsoap ns4 service method-action: ListTimeZones_ "AccountManagementWebservices/ListTimeZones"
//gsoap ns4 service method-action: ListUserAccounts_ "AccountManagementWebservices/ListUserAccounts"
//gsoap ns4 service method-action: LockProfile_ "AccountManagementWebservices/LockProfile"
//gsoap ns4 service method-action: LockUserAccount_ "AccountManagementWebservices/LockUserAccount"
//gsoap ns4 service method-action: MoveUserAccount_ "AccountManagementWebservices/MoveUserAccount"
//gsoap ns4 service method-action: ReleaseInventoryByMarket_ "AccountManagementWebservices/ReleaseInventoryByMarket"
//gsoap ns4 service method-action: ReleaseInventoryNumbers_ "AccountManagementWebservices/ReleaseInventoryNumbers"
//gsoap ns4 service method-action: RemoveNumberFromUserAccount_ "AccountManagementWebservices/RemoveNumberFromUserAccount"
//gsoap ns4 service method-action: RemoveReceivingEmailAddress_ "AccountManagementWebservices/RemoveReceivingEmailAddress"
//gsoap ns4 service method-action: ReplaceAllReceivingWithEmailAddress_ "AccountManagementWebservices/ReplaceAllReceivingWithEmailAddress"
//gsoap ns4 service method-action: ReplaceAllReceivingWithFtpAddress_ "AccountManagementWebservices/ReplaceAllReceivingWithFtpAddress"
//gsoap ns4 service method-action: ReplaceAllReceivingWithHttpAddress_ "AccountManagementWebservices/ReplaceAllReceivingWithHttpAddress"
//gsoap ns4 service method-action: ReplaceAllReceivingWithInboundWebServiceAddress_ "AccountManagementWebservices/ReplaceAllReceivingWithInboundWebServiceAddress"
//gsoap ns4 service method-action: ReserveInventoryByMarket_ "AccountManagementWebservices/ReserveInventoryByMarket"
//gsoap ns4 service method-action: ReserveInventoryNumbers_ "AccountManagementWebservices/ReserveInventoryNumbers"
//gsoap ns4 service method-action: ResetAllReceivingAddresses_ "AccountManagementWebservices/ResetAllReceivingAddresses"
//gsoap ns4 service method-action: SetInboundDefaultsForCompany_ "AccountManagementWebservices/SetInboundDefaultsForCompany"
//gsoap ns4 service method-action: SetInboundDefaultsForDepartment_ "AccountManagementWebservices/SetInboundDefaultsForDepartment"
//gsoap ns4 service method-action: SetInboundDefaultsForUserAccount_ "AccountManagementWebservices/SetInboundDefaultsForUserAccount"
//gsoap ns4 service method-action: SetLocaleDefaultsForCompany_ "AccountManagementWebservices/SetLocaleDefaultsForCompany"
//gsoap ns4 service method-action: SetLocaleDefaultsForDepartment_ "AccountManagementWebservices/SetLocaleDefaultsForDepartment"
//gsoap ns4 service method-action: SetLocaleForUserAccount_ "AccountManagementWebservices/SetLocaleForUserAccount"
//gsoap ns4 service method-action: SetOutboundDefaultsForCompany_ "AccountManagementWebservices/SetOutboundDefaultsForCompany"
//gsoap ns4 service method-action: SetOutboundDefaultsForDepartment_ "AccountManagementWebservices/SetOutboundDefaultsForDepartment"
//gsoap ns4 service method-action: SetOutboundDefaultsForUserAccount_ "AccountManagementWebservices/SetOutboundDefaultsForUserAccount"
//gsoap ns4 service method-action: SetSendingEmailDefaultsForUserAccount_ "AccountManagementWebservices/SetSendingEmailDefaultsForUserAccount"
//gsoap ns4 service method-action: UnlockProfile_ "AccountManagementWebservices/UnlockProfile"
//gsoap ns4 service method-action: UnlockUserAccount_ "AccountManagementWebservices/UnlockUserAccount"
//gsoap ns4 service method-action: UpdateDepartment_ "AccountManagementWebservices/UpdateDepartment"
//gsoap ns4 service method-action: UpdateProfile_ "AccountManagementWebservices/UpdateProfile"
//gsoap ns4 service method-action: UpdateReceivingEmailAddress_ "AccountManagementWebservices/UpdateReceivingEmailAddress"
//gsoap ns4 service method-action: UpdateReceivingFtpAddress_ "AccountManagementWebservices/UpdateReceivingFtpAddress"
//gsoap ns4 service method-action: UpdateReceivingHttpAddress_ "AccountManagementWebservices/UpdateReceivingHttpAddress"
//gsoap ns4 service method-action: UpdateSendingEmailAddress_ "AccountManagementWebservices/UpdateSendingEmailAddress"
//gsoap ns4 service method-action: UpdateUserAccountContact_ "AccountManagementWebservices/UpdateUserAccountContact"
//gsoap ns4 service method-action: ValidatePasswordResetToken_ "AccountManagementWebservices/ValidatePasswordResetToken"
//gsoap ns5 service method-action: AddCustomerNumberToInventory_ "AccountManagementWebservices/AddCustomerNumberToInventory"
//gsoap ns5 service method-action: AddNumberToUserAccount_ "AccountManagementWebservices/AddNumberToUserAccount"
//gsoap ns5 service method-action: AddReceivingEmailAddress_ "AccountManagementWebservices/AddReceivingEmailAddress"
//gsoap ns5 service method-action: AddReceivingFtpAddress_ "AccountManagementWebservices/AddReceivingFtpAddress"
//gsoap ns5 service method-action: AddReceivingHttpAddress_ "AccountManagementWebservices/AddReceivingHttpAddress"
//gsoap ns5 service method-action: AddReceivingInboundWebServiceAddress_ "AccountManagementWebservices/AddReceivingInboundWebServiceAddress"
//gsoap ns5 service method-action: AddSendingEmailAddress_ "AccountManagementWebservices/AddSendingEmailAddress"
//gsoap ns5 service method-action: CancelUserAccount_ "AccountManagementWebservices/CancelUserAccount"
//gsoap ns5 service method-action: ChangeProfilePassword_ "AccountManagementWebservices/ChangeProfilePassword"
//gsoap ns5 service method-action: ChangeUserAccountPassword_ "AccountManagementWebservices/ChangeUserAccountPassword"
//gsoap ns5 service method-action: CheckService_ "AccountManagementWebservices/CheckService"
//gsoap ns5 service method-action: CreateDepartment_ "AccountManagementWebservices/CreateDepartment"
//gsoap ns5 service method-action: CreateProfile_ "AccountManagementWebservices/CreateProfile"
//gsoap ns5 service method-action: CreateUserAccount_ "AccountManagementWebservices/CreateUserAccount"
//gsoap ns5 service method-action: DeleteDepartment_ "AccountManagementWebservices/DeleteDepartment"
//gsoap ns5 service method-action: DeleteProfile_ "AccountManagementWebservices/DeleteProfile"
//gsoap ns5 service method-action: GeneratePasswordResetToken_ "AccountManagementWebservices/GeneratePasswordResetToken"
//gsoap ns5 service method-action: GetAuthenticatedUserAccount_ "AccountManagementWebservices/GetAuthenticatedUserAccount"
//gsoap ns5 service method-action: GetCompany_ "AccountManagementWebservices/GetCompany"
//gsoap ns5 service method-action: GetDepartment_ "AccountManagementWebservices/GetDepartment"
//gsoap ns5 service method-action: GetProfile_ "AccountManagementWebservices/GetProfile"
//gsoap ns5 service method-action: GetReceivingEmailAddress_ "AccountManagementWebservices/GetReceivingEmailAddress"
//gsoap ns5 service method-action: GetReceivingFtpAddress_ "AccountManagementWebservices/GetReceivingFtpAddress"
//gsoap ns5 service method-action: GetReceivingHttpAddress_ "AccountManagementWebservices/GetReceivingHttpAddress"
//gsoap ns5 service method-action: GetReceivingInboundWebServiceAddress_ "AccountManagementWebservices/GetReceivingInboundWebServiceAddress"
//gsoap ns5 service method-action: GetSendingEmailAddress_ "AccountManagementWebservices/GetSendingEmailAddress"
//gsoap ns5 service method-action: GetUserAccount_ "AccountManagementWebservices/GetUserAccount"
//gsoap ns5 service method-action: GetUserAccountContact_ "AccountManagementWebservices/GetUserAccountContact"
//gsoap ns5 service method-action: ListCountries_ "AccountManagementWebservices/ListCountries"
//gsoap ns5 service method-action: ListCoverPages_ "AccountManagementWebservices/ListCoverPages"
//gsoap ns5 service method-action: ListDateTimeFormats_ "AccountManagementWebservices/ListDateTimeFormats"
//gsoap ns5 service method-action: ListDepartments_ "AccountManagementWebservices/ListDepartments"
//gsoap ns5 service method-action: ListFaxFormats_ "AccountManagementWebservices/ListFaxFormats"
//gsoap ns5 service method-action: ListInventoryByMarket_ "AccountManagementWebservices/ListInventoryByMarket"
//gsoap ns5 service method-action: ListInventoryMarketCities_ "AccountManagementWebservices/ListInventoryMarketCities"
//gsoap ns5 service method-action: ListInventoryMarketCountries_ "AccountManagementWebservices/ListInventoryMarketCountries"
//gsoap ns5 service method-action: ListInventoryMarketStates_ "AccountManagementWebservices/ListInventoryMarketStates"
//gsoap ns5 service method-action: ListInventoryMarkets_ "AccountManagementWebservices/ListInventoryMarkets"
//gsoap ns5 service method-action: ListNumbersAssignedToUserAccount_ "AccountManagementWebservices/ListNumbersAssignedToUserAccount"
//gsoap ns5 service method-action: ListProfiles_ "AccountManagementWebservices/ListProfiles"
//gsoap ns5 service method-action: ListReceivingAddresses_ "AccountManagementWebservices/ListReceivingAddresses"
//gsoap ns5 service method-action: ListReservableInventoryByMarket_ "AccountManagementWebservices/ListReservableInventoryByMarket"
//gsoap ns5 service method-action: ListSendingEmailAddresses_ "AccountManagementWebservices/ListSendingEmailAddresses"
//gsoap ns5 service method-action: ListStates_ "AccountManagementWebservices/ListStates"
//gsoap ns5 service method-action: ListTimeZones_ "AccountManagementWebservices/ListTimeZones"
//gsoap ns5 service method-action: ListUserAccounts_ "AccountManagementWebservices/ListUserAccounts"
//gsoap ns5 service method-action: LockProfile_ "AccountManagementWebservices/LockProfile"
//gsoap ns5 service method-action: LockUserAccount_ "AccountManagementWebservices/LockUserAccount"
//gsoap ns5 service method-action: MoveUserAccount_ "AccountManagementWebservices/MoveUserAccount"
//gsoap ns5 service method-action: ReleaseInventoryByMarket_ "AccountManagementWebservices/ReleaseInventoryByMarket"
//gsoap ns5 service method-action: ReleaseInventoryNumbers_ "AccountManagementWebservices/ReleaseInventoryNumbers"
//gsoap ns5 service method-action: RemoveNumberFromUserAccount_ "AccountManagementWebservices/RemoveNumberFromUserAccount"
//gsoap ns5 service method-action: RemoveReceivingEmailAddress_ "AccountManagementWebservices/RemoveReceivingEmailAddress"
//gsoap ns5 service method-action: ReplaceAllReceivingWithEmailAddress_ "AccountManagementWebservices/ReplaceAllReceivingWithEmailAddress"
//gsoap ns5 service method-action: ReplaceAllReceivingWithFtpAddress_ "AccountManagementWebservices/ReplaceAllReceivingWithFtpAddress"
//gsoap ns5 service method-action: ReplaceAllReceivingWithHttpAddress_ "AccountManagementWebservices/ReplaceAllReceivingWithHttpAddress"
//gsoap ns5 service method-action: ReplaceAllReceivingWithInboundWebServiceAddress_ "AccountManagementWebservices/ReplaceAllReceivingWithInboundWebServiceAddress"
//gsoap ns5 service method-action: ReserveInventoryByMarket_ "AccountManagementWebservices/ReserveInventoryByMarket"
//gsoap ns5 service method-action: ReserveInventoryNumbers_ "AccountManagementWebservices/ReserveInventoryNumbers"
//gsoap ns5 service method-action: ResetAllReceivingAddresses_ "AccountManagementWebservices/ResetAllReceivingAddresses"
//gsoap ns5 service method-action: SetInboundDefaultsForCompany_ "AccountManagementWebservices/SetInboundDefaultsForCompany"
//gsoap ns5 service method-action: SetInboundDefaultsForDepartment_ "AccountManagementWebservices/SetInboundDefaultsForDepartment"
//gsoap ns5 service method-action: SetInboundDefaultsForUserAccount_ "AccountManagementWebservices/SetInboundDefaultsForUserAccount"
//gsoap ns5 service method-action: SetLocaleDefaultsForCompany_ "AccountManagementWebservices/SetLocaleDefaultsForCompany"
//gsoap ns5 service method-action: SetLocaleDefaultsForDepartment_ "AccountManagementWebservices/SetLocaleDefaultsForDepartment"
//gsoap ns5 service method-action: SetLocaleForUserAccount_ "AccountManagementWebservices/SetLocaleForUserAccount"
//gsoap ns5 service method-action: SetOutboundDefaultsForCompany_ "AccountManagementWebservices/SetOutboundDefaultsForCompany"
//gsoap ns5 service method-action: SetOutboundDefaultsForDepartment_ "AccountManagementWebservices/SetOutboundDefaultsForDepartment"
//gsoap ns5 service method-action: SetOutboundDefaultsForUserAccount_ "AccountManagementWebservices/SetOutboundDefaultsForUserAccount"
//gsoap ns5 service method-action: SetSendingEmailDefaultsForUserAccount_ "AccountManagementWebservices/SetSendingEmailDefaultsForUserAccount"
//gsoap ns5 service method-action: UnlockProfile_ "AccountManagementWebservices/UnlockProfile"
//gsoap ns5 service method-action: UnlockUserAccount_ "AccountManagementWebservices/UnlockUserAccount"
//gsoap ns5 service method-action: UpdateDepartment_ "AccountManagementWebservices/UpdateDepartment"
//gsoap ns5 service method-action: UpdateProfile_ "AccountManagementWebservices/UpdateProfile"
//gsoap ns5 service method-action: UpdateReceivingEmailAddress_ "AccountManagementWebservices/UpdateReceivingEmailAddress"
//gsoap ns5 service method-action: UpdateReceivingFtpAddress_ "AccountManagementWebservices/UpdateReceivingFtpAddress"
//gsoap ns5 service method-action: UpdateReceivingHttpAddress_ "AccountManagementWebservices/UpdateReceivingHttpAddress"
//gsoap ns5 service method-action: UpdateSendingEmailAddress_ "AccountManagementWebservices/UpdateSendingEmailAddress"
//gsoap ns5 service method-action: UpdateUserAccountContact_ "AccountManagementWebservices/UpdateUserAccountContact"
//gsoap ns5 service method-action: ValidatePasswordResetToken_ "AccountManagementWebservices/ValidatePasswordResetToken"

int __ns4__AddCustomerNumberToInventory_(_ns2__AddCustomerNumberToInventory *ns2__AddCustomerNumberToInventory, _ns2__AddCustomerNumberToInventoryResponse *response);
// The leading double underscore tells soapcpp2 that the function name has no element of its own:
// the body of the message is the parameter's element. The last parameter is the output and those
// before it the input, so their order must not be changed. The int is 0, SOAP_OK, when the
// exchange worked.
int __ns4__AddNumberToUserAccount_(_ns2__AddNumberToUserAccount *ns2__AddNumberToUserAccount, _ns2__AddNumberToUserAccountResponse *response);
int __ns4__AddReceivingEmailAddress_(_ns2__AddReceivingEmailAddress *ns2__AddReceivingEmailAddress, _ns2__AddReceivingEmailAddressResponse *response);
int __ns4__AddReceivingFtpAddress_(_ns2__AddReceivingFtpAddress *ns2__AddReceivingFtpAddress, _ns2__AddReceivingFtpAddressResponse *response);
int __ns4__AddReceivingHttpAddress_(_ns2__AddReceivingHttpAddress *ns2__AddReceivingHttpAddress, _ns2__AddReceivingHttpAddressResponse *response);
int __ns4__AddReceivingInboundWebServiceAddress_(_ns2__AddReceivingInboundWebServiceAddress *ns2__AddReceivingInboundWebServiceAddress, _ns2__AddReceivingInboundWebServiceAddressResponse *response);
int __ns4__AddSendingEmailAddress_(_ns2__AddSendingEmailAddress *ns2__AddSendingEmailAddress, _ns2__AddSendingEmailAddressResponse *response);
int __ns4__CancelUserAccount_(_ns2__CancelUserAccount *ns2__CancelUserAccount, _ns2__CancelUserAccountResponse *response);
int __ns4__ChangeProfilePassword_(_ns2__ChangeProfilePassword *ns2__ChangeProfilePassword, _ns2__ChangeProfilePasswordResponse *response);
int __ns4__ChangeUserAccountPassword_(_ns2__ChangeUserAccountPassword *ns2__ChangeUserAccountPassword, _ns2__ChangeUserAccountPasswordResponse *response);
// The same two-parameter form holds for this operation although its input has no data. An object
// of the input class is still passed, and it yields the empty CheckService element that makes up
// the body.
int __ns4__CheckService_(_ns2__CheckService *ns2__CheckService, _ns2__CheckServiceResponse *response);
int __ns4__CreateDepartment_(_ns2__CreateDepartment *ns2__CreateDepartment, _ns2__CreateDepartmentResponse *response);
int __ns4__CreateProfile_(_ns2__CreateProfile *ns2__CreateProfile, _ns2__CreateProfileResponse *response);
// The caller supplies the response object and the call fills it. What hangs below it is allocated
// in the context of the call, so the outer object may outlive the context but its inner pointers
// may not.
int __ns4__CreateUserAccount_(_ns2__CreateUserAccount *ns2__CreateUserAccount, _ns2__CreateUserAccountResponse *response);
int __ns4__DeleteDepartment_(_ns2__DeleteDepartment *ns2__DeleteDepartment, _ns2__DeleteDepartmentResponse *response);
int __ns4__DeleteProfile_(_ns2__DeleteProfile *ns2__DeleteProfile, _ns2__DeleteProfileResponse *response);
int __ns4__GeneratePasswordResetToken_(_ns2__GeneratePasswordResetToken *ns2__GeneratePasswordResetToken, _ns2__GeneratePasswordResetTokenResponse *response);
// From this declaration soapcpp2 makes a client function with soap_call_ in front of the name,
// which takes the context, an endpoint and an action before these parameters. A null action stands
// for the one in the method-action directive above, so declaration and directive must carry the
// same name.
int __ns4__GetAuthenticatedUserAccount_(_ns2__GetAuthenticatedUserAccount *ns2__GetAuthenticatedUserAccount, _ns2__GetAuthenticatedUserAccountResponse *response);
int __ns4__GetCompany_(_ns2__GetCompany *ns2__GetCompany, _ns2__GetCompanyResponse *response);
int __ns4__GetDepartment_(_ns2__GetDepartment *ns2__GetDepartment, _ns2__GetDepartmentResponse *response);
int __ns4__GetProfile_(_ns2__GetProfile *ns2__GetProfile, _ns2__GetProfileResponse *response);
int __ns4__GetReceivingEmailAddress_(_ns2__GetReceivingEmailAddress *ns2__GetReceivingEmailAddress, _ns2__GetReceivingEmailAddressResponse *response);
int __ns4__GetReceivingFtpAddress_(_ns2__GetReceivingFtpAddress *ns2__GetReceivingFtpAddress, _ns2__GetReceivingFtpAddressResponse *response);
int __ns4__GetReceivingHttpAddress_(_ns2__GetReceivingHttpAddress *ns2__GetReceivingHttpAddress, _ns2__GetReceivingHttpAddressResponse *response);
int __ns4__GetReceivingInboundWebServiceAddress_(_ns2__GetReceivingInboundWebServiceAddress *ns2__GetReceivingInboundWebServiceAddress, _ns2__GetReceivingInboundWebServiceAddressResponse *response);
int __ns4__GetSendingEmailAddress_(_ns2__GetSendingEmailAddress *ns2__GetSendingEmailAddress, _ns2__GetSendingEmailAddressResponse *response);
int __ns4__GetUserAccount_(_ns2__GetUserAccount *ns2__GetUserAccount, _ns2__GetUserAccountResponse *response);
int __ns4__GetUserAccountContact_(_ns2__GetUserAccountContact *ns2__GetUserAccountContact, _ns2__GetUserAccountContactResponse *response);
int __ns4__ListCountries_(_ns2__ListCountries *ns2__ListCountries, _ns2__ListCountriesResponse *response);
int __ns4__ListCoverPages_(_ns2__ListCoverPages *ns2__ListCoverPages, _ns2__ListCoverPagesResponse *response);
int __ns4__ListDateTimeFormats_(_ns2__ListDateTimeFormats *ns2__ListDateTimeFormats, _ns2__ListDateTimeFormatsResponse *response);
int __ns4__ListDepartments_(_ns2__ListDepartments *ns2__ListDepartments, _ns2__ListDepartmentsResponse *response);
int __ns4__ListFaxFormats_(_ns2__ListFaxFormats *ns2__ListFaxFormats, _ns2__ListFaxFormatsResponse *response);
int __ns4__ListInventoryByMarket_(_ns2__ListInventoryByMarket *ns2__ListInventoryByMarket, _ns2__ListInventoryByMarketResponse *response);
// The parameter types are the underscore classes. Passing ns2__ListInventoryMarketCitiesResponse,
// the type with Code in it, is rejected by the compiler, which catches the mix-up of the two
// levels.
int __ns4__ListInventoryMarketCities_(_ns2__ListInventoryMarketCities *ns2__ListInventoryMarketCities, _ns2__ListInventoryMarketCitiesResponse *response);
int __ns4__ListInventoryMarketCountries_(_ns2__ListInventoryMarketCountries *ns2__ListInventoryMarketCountries, _ns2__ListInventoryMarketCountriesResponse *response);
int __ns4__ListInventoryMarketStates_(_ns2__ListInventoryMarketStates *ns2__ListInventoryMarketStates, _ns2__ListInventoryMarketStatesResponse *response);
int __ns4__ListInventoryMarkets_(_ns2__ListInventoryMarkets *ns2__ListInventoryMarkets, _ns2__ListInventoryMarketsResponse *response);
int __ns4__ListNumbersAssignedToUserAccount_(_ns2__ListNumbersAssignedToUserAccount *ns2__ListNumbersAssignedToUserAccount, _ns2__ListNumbersAssignedToUserAccountResponse *response);
int __ns4__ListProfiles_(_ns2__ListProfiles *ns2__ListProfiles, _ns2__ListProfilesResponse *response);
int __ns4__ListReceivingAddresses_(_ns2__ListReceivingAddresses *ns2__ListReceivingAddresses, _ns2__ListReceivingAddressesResponse *response);
int __ns4__ListReservableInventoryByMarket_(_ns2__ListReservableInventoryByMarket *ns2__ListReservableInventoryByMarket, _ns2__ListReservableInventoryByMarketResponse *response);
int __ns4__ListSendingEmailAddresses_(_ns2__ListSendingEmailAddresses *ns2__ListSendingEmailAddresses, _ns2__ListSendingEmailAddressesResponse *response);
int __ns4__ListStates_(_ns2__ListStates *ns2__ListStates, _ns2__ListStatesResponse *response);
int __ns4__ListTimeZones_(_ns2__ListTimeZones *ns2__ListTimeZones, _ns2__ListTimeZonesResponse *response);
int __ns4__ListUserAccounts_(_ns2__ListUserAccounts *ns2__ListUserAccounts, _ns2__ListUserAccountsResponse *response);
int __ns4__LockProfile_(_ns2__LockProfile *ns2__LockProfile, _ns2__LockProfileResponse *response);
int __ns4__LockUserAccount_(_ns2__LockUserAccount *ns2__LockUserAccount, _ns2__LockUserAccountResponse *response);
// The prototype has a return value for the exchange and no exceptions or status of its own. An
// account that couldn't be moved can come back as a return of 0 with Success false, so test the
// return first, then the result pointer, then Success.
int __ns4__MoveUserAccount_(_ns2__MoveUserAccount *ns2__MoveUserAccount, _ns2__MoveUserAccountResponse *response);
int __ns4__ReleaseInventoryByMarket_(_ns2__ReleaseInventoryByMarket *ns2__ReleaseInventoryByMarket, _ns2__ReleaseInventoryByMarketResponse *response);
int __ns4__ReleaseInventoryNumbers_(_ns2__ReleaseInventoryNumbers *ns2__ReleaseInventoryNumbers, _ns2__ReleaseInventoryNumbersResponse *response);
int __ns4__RemoveNumberFromUserAccount_(_ns2__RemoveNumberFromUserAccount *ns2__RemoveNumberFromUserAccount, _ns2__RemoveNumberFromUserAccountResponse *response);
int __ns4__RemoveReceivingEmailAddress_(_ns2__RemoveReceivingEmailAddress *ns2__RemoveReceivingEmailAddress, _ns2__RemoveReceivingEmailAddressResponse *response);
int __ns4__ReplaceAllReceivingWithEmailAddress_(_ns2__ReplaceAllReceivingWithEmailAddress *ns2__ReplaceAllReceivingWithEmailAddress, _ns2__ReplaceAllReceivingWithEmailAddressResponse *response);
int __ns4__ReplaceAllReceivingWithFtpAddress_(_ns2__ReplaceAllReceivingWithFtpAddress *ns2__ReplaceAllReceivingWithFtpAddress, _ns2__ReplaceAllReceivingWithFtpAddressResponse *response);
int __ns4__ReplaceAllReceivingWithHttpAddress_(_ns2__ReplaceAllReceivingWithHttpAddress *ns2__ReplaceAllReceivingWithHttpAddress, _ns2__ReplaceAllReceivingWithHttpAddressResponse *response);
int __ns4__ReplaceAllReceivingWithInboundWebServiceAddress_(_ns2__ReplaceAllReceivingWithInboundWebServiceAddress *ns2__ReplaceAllReceivingWithInboundWebServiceAddress, _ns2__ReplaceAllReceivingWithInboundWebServiceAddressResponse *response);
int __ns4__ReserveInventoryByMarket_(_ns2__ReserveInventoryByMarket *ns2__ReserveInventoryByMarket, _ns2__ReserveInventoryByMarketResponse *response);
// Reserving by list and reserving by market are separate operations with separate directives.
// Adding another operation takes a request type, a response type, two elements, and a directive
// and prototype for each of the two bindings.
int __ns4__ReserveInventoryNumbers_(_ns2__ReserveInventoryNumbers *ns2__ReserveInventoryNumbers, _ns2__ReserveInventoryNumbersResponse *response);
int __ns4__ResetAllReceivingAddresses_(_ns2__ResetAllReceivingAddresses *ns2__ResetAllReceivingAddresses, _ns2__ResetAllReceivingAddressesResponse *response);
int __ns4__SetInboundDefaultsForCompany_(_ns2__SetInboundDefaultsForCompany *ns2__SetInboundDefaultsForCompany, _ns2__SetInboundDefaultsForCompanyResponse *response);
int __ns4__SetInboundDefaultsForDepartment_(_ns2__SetInboundDefaultsForDepartment *ns2__SetInboundDefaultsForDepartment, _ns2__SetInboundDefaultsForDepartmentResponse *response);
int __ns4__SetInboundDefaultsForUserAccount_(_ns2__SetInboundDefaultsForUserAccount *ns2__SetInboundDefaultsForUserAccount, _ns2__SetInboundDefaultsForUserAccountResponse *response);
int __ns4__SetLocaleDefaultsForCompany_(_ns2__SetLocaleDefaultsForCompany *ns2__SetLocaleDefaultsForCompany, _ns2__SetLocaleDefaultsForCompanyResponse *response);
int __ns4__SetLocaleDefaultsForDepartment_(_ns2__SetLocaleDefaultsForDepartment *ns2__SetLocaleDefaultsForDepartment, _ns2__SetLocaleDefaultsForDepartmentResponse *response);
int __ns4__SetLocaleForUserAccount_(_ns2__SetLocaleForUserAccount *ns2__SetLocaleForUserAccount, _ns2__SetLocaleForUserAccountResponse *response);
int __ns4__SetOutboundDefaultsForCompany_(_ns2__SetOutboundDefaultsForCompany *ns2__SetOutboundDefaultsForCompany, _ns2__SetOutboundDefaultsForCompanyResponse *response);
int __ns4__SetOutboundDefaultsForDepartment_(_ns2__SetOutboundDefaultsForDepartment *ns2__SetOutboundDefaultsForDepartment, _ns2__SetOutboundDefaultsForDepartmentResponse *response);
int __ns4__SetOutboundDefaultsForUserAccount_(_ns2__SetOutboundDefaultsForUserAccount *ns2__SetOutboundDefaultsForUserAccount, _ns2__SetOutboundDefaultsForUserAccountResponse *response);
int __ns4__SetSendingEmailDefaultsForUserAccount_(_ns2__SetSendingEmailDefaultsForUserAccount *ns2__SetSendingEmailDefaultsForUserAccount, _ns2__SetSendingEmailDefaultsForUserAccountResponse *response);
int __ns4__UnlockProfile_(_ns2__UnlockProfile *ns2__UnlockProfile, _ns2__UnlockProfileResponse *response);
int __ns4__UnlockUserAccount_(_ns2__UnlockUserAccount *ns2__UnlockUserAccount, _ns2__UnlockUserAccountResponse *response);
int __ns4__UpdateDepartment_(_ns2__UpdateDepartment *ns2__UpdateDepartment, _ns2__UpdateDepartmentResponse *response);
int __ns4__UpdateProfile_(_ns2__UpdateProfile *ns2__UpdateProfile, _ns2__UpdateProfileResponse *response);
int __ns4__UpdateReceivingEmailAddress_(_ns2__UpdateReceivingEmailAddress *ns2__UpdateReceivingEmailAddress, _ns2__UpdateReceivingEmailAddressResponse *response);
int __ns4__UpdateReceivingFtpAddress_(_ns2__UpdateReceivingFtpAddress *ns2__UpdateReceivingFtpAddress, _ns2__UpdateReceivingFtpAddressResponse *response);
int __ns4__UpdateReceivingHttpAddress_(_ns2__UpdateReceivingHttpAddress *ns2__UpdateReceivingHttpAddress, _ns2__UpdateReceivingHttpAddressResponse *response);
int __ns4__UpdateSendingEmailAddress_(_ns2__UpdateSendingEmailAddress *ns2__UpdateSendingEmailAddress, _ns2__UpdateSendingEmailAddressResponse *response);
int __ns4__UpdateUserAccountContact_(_ns2__UpdateUserAccountContact *ns2__UpdateUserAccountContact, _ns2__UpdateUserAccountContactResponse *response);
int __ns4__ValidatePasswordResetToken_(_ns2__ValidatePasswordResetToken *ns2__ValidatePasswordResetToken, _ns2__ValidatePasswordResetTokenResponse *response);
// The ns5 prototypes begin here and repeat the ns4 ones in the same order with the same parameter
// classes. Objects built for one binding can thus be passed to the other unchanged. The generated
// function names differ in the prefix alone, so both sets can exist side by side.
int __ns5__AddCustomerNumberToInventory_(_ns2__AddCustomerNumberToInventory *ns2__AddCustomerNumberToInventory, _ns2__AddCustomerNumberToInventoryResponse *response);
int __ns5__AddNumberToUserAccount_(_ns2__AddNumberToUserAccount *ns2__AddNumberToUserAccount, _ns2__AddNumberToUserAccountResponse *response);
int __ns5__AddReceivingEmailAddress_(_ns2__AddReceivingEmailAddress *ns2__AddReceivingEmailAddress, _ns2__AddReceivingEmailAddressResponse *response);
int __ns5__AddReceivingFtpAddress_(_ns2__AddReceivingFtpAddress *ns2__AddReceivingFtpAddress, _ns2__AddReceivingFtpAddressResponse *response);
int __ns5__AddReceivingHttpAddress_(_ns2__AddReceivingHttpAddress *ns2__AddReceivingHttpAddress, _ns2__AddReceivingHttpAddressResponse *response);
int __ns5__AddReceivingInboundWebServiceAddress_(_ns2__AddReceivingInboundWebServiceAddress *ns2__AddReceivingInboundWebServiceAddress, _ns2__AddReceivingInboundWebServiceAddressResponse *response);
int __ns5__AddSendingEmailAddress_(_ns2__AddSendingEmailAddress *ns2__AddSendingEmailAddress, _ns2__AddSendingEmailAddressResponse *response);
int __ns5__CancelUserAccount_(_ns2__CancelUserAccount *ns2__CancelUserAccount, _ns2__CancelUserAccountResponse *response);
int __ns5__ChangeProfilePassword_(_ns2__ChangeProfilePassword *ns2__ChangeProfilePassword, _ns2__ChangeProfilePasswordResponse *response);
int __ns5__ChangeUserAccountPassword_(_ns2__ChangeUserAccountPassword *ns2__ChangeUserAccountPassword, _ns2__ChangeUserAccountPasswordResponse *response);
// The second binding needs its own declaration even for the operation without data, since the
// directives and the generated calls are kept by prefix. Removing one here would take the
// operation out of ns5 and leave it in ns4.
int __ns5__CheckService_(_ns2__CheckService *ns2__CheckService, _ns2__CheckServiceResponse *response);
int __ns5__CreateDepartment_(_ns2__CreateDepartment *ns2__CreateDepartment, _ns2__CreateDepartmentResponse *response);
int __ns5__CreateProfile_(_ns2__CreateProfile *ns2__CreateProfile, _ns2__CreateProfileResponse *response);
int __ns5__CreateUserAccount_(_ns2__CreateUserAccount *ns2__CreateUserAccount, _ns2__CreateUserAccountResponse *response);
int __ns5__DeleteDepartment_(_ns2__DeleteDepartment *ns2__DeleteDepartment, _ns2__DeleteDepartmentResponse *response);
int __ns5__DeleteProfile_(_ns2__DeleteProfile *ns2__DeleteProfile, _ns2__DeleteProfileResponse *response);
int __ns5__GeneratePasswordResetToken_(_ns2__GeneratePasswordResetToken *ns2__GeneratePasswordResetToken, _ns2__GeneratePasswordResetTokenResponse *response);
int __ns5__GetAuthenticatedUserAccount_(_ns2__GetAuthenticatedUserAccount *ns2__GetAuthenticatedUserAccount, _ns2__GetAuthenticatedUserAccountResponse *response);
int __ns5__GetCompany_(_ns2__GetCompany *ns2__GetCompany, _ns2__GetCompanyResponse *response);
int __ns5__GetDepartment_(_ns2__GetDepartment *ns2__GetDepartment, _ns2__GetDepartmentResponse *response);
int __ns5__GetProfile_(_ns2__GetProfile *ns2__GetProfile, _ns2__GetProfileResponse *response);
int __ns5__GetReceivingEmailAddress_(_ns2__GetReceivingEmailAddress *ns2__GetReceivingEmailAddress, _ns2__GetReceivingEmailAddressResponse *response);
int __ns5__GetReceivingFtpAddress_(_ns2__GetReceivingFtpAddress *ns2__GetReceivingFtpAddress, _ns2__GetReceivingFtpAddressResponse *response);
int __ns5__GetReceivingHttpAddress_(_ns2__GetReceivingHttpAddress *ns2__GetReceivingHttpAddress, _ns2__GetReceivingHttpAddressResponse *response);
int __ns5__GetReceivingInboundWebServiceAddress_(_ns2__GetReceivingInboundWebServiceAddress *ns2__GetReceivingInboundWebServiceAddress, _ns2__GetReceivingInboundWebServiceAddressResponse *response);
int __ns5__GetSendingEmailAddress_(_ns2__GetSendingEmailAddress *ns2__GetSendingEmailAddress, _ns2__GetSendingEmailAddressResponse *response);
int __ns5__GetUserAccount_(_ns2__GetUserAccount *ns2__GetUserAccount, _ns2__GetUserAccountResponse *response);
int __ns5__GetUserAccountContact_(_ns2__GetUserAccountContact *ns2__GetUserAccountContact, _ns2__GetUserAccountContactResponse *response);
int __ns5__ListCountries_(_ns2__ListCountries *ns2__ListCountries, _ns2__ListCountriesResponse *response);
int __ns5__ListCoverPages_(_ns2__ListCoverPages *ns2__ListCoverPages, _ns2__ListCoverPagesResponse *response);
int __ns5__ListDateTimeFormats_(_ns2__ListDateTimeFormats *ns2__ListDateTimeFormats, _ns2__ListDateTimeFormatsResponse *response);
int __ns5__ListDepartments_(_ns2__ListDepartments *ns2__ListDepartments, _ns2__ListDepartmentsResponse *response);
int __ns5__ListFaxFormats_(_ns2__ListFaxFormats *ns2__ListFaxFormats, _ns2__ListFaxFormatsResponse *response);
int __ns5__ListInventoryByMarket_(_ns2__ListInventoryByMarket *ns2__ListInventoryByMarket, _ns2__ListInventoryByMarketResponse *response);
int __ns5__ListInventoryMarketCities_(_ns2__ListInventoryMarketCities *ns2__ListInventoryMarketCities, _ns2__ListInventoryMarketCitiesResponse *response);
int __ns5__ListInventoryMarketCountries_(_ns2__ListInventoryMarketCountries *ns2__ListInventoryMarketCountries, _ns2__ListInventoryMarketCountriesResponse *response);
int __ns5__ListInventoryMarketStates_(_ns2__ListInventoryMarketStates *ns2__ListInventoryMarketStates, _ns2__ListInventoryMarketStatesResponse *response);
// ListInventoryMarkets and the calls for cities, countries and states are independent operations,
// though their names sort together. This one returns whole markets in one list, the others the
// smaller records for a choice step by step.
int __ns5__ListInventoryMarkets_(_ns2__ListInventoryMarkets *ns2__ListInventoryMarkets, _ns2__ListInventoryMarketsResponse *response);
int __ns5__ListNumbersAssignedToUserAccount_(_ns2__ListNumbersAssignedToUserAccount *ns2__ListNumbersAssignedToUserAccount, _ns2__ListNumbersAssignedToUserAccountResponse *response);
int __ns5__ListProfiles_(_ns2__ListProfiles *ns2__ListProfiles, _ns2__ListProfilesResponse *response);
int __ns5__ListReceivingAddresses_(_ns2__ListReceivingAddresses *ns2__ListReceivingAddresses, _ns2__ListReceivingAddressesResponse *response);
int __ns5__ListReservableInventoryByMarket_(_ns2__ListReservableInventoryByMarket *ns2__ListReservableInventoryByMarket, _ns2__ListReservableInventoryByMarketResponse *response);
int __ns5__ListSendingEmailAddresses_(_ns2__ListSendingEmailAddresses *ns2__ListSendingEmailAddresses, _ns2__ListSendingEmailAddressesResponse *response);
int __ns5__ListStates_(_ns2__ListStates *ns2__ListStates, _ns2__ListStatesResponse *response);
int __ns5__ListTimeZones_(_ns2__ListTimeZones *ns2__ListTimeZones, _ns2__ListTimeZonesResponse *response);
int __ns5__ListUserAccounts_(_ns2__ListUserAccounts *ns2__ListUserAccounts, _ns2__ListUserAccountsResponse *response);
int __ns5__LockProfile_(_ns2__LockProfile *ns2__LockProfile, _ns2__LockProfileResponse *response);
int __ns5__LockUserAccount_(_ns2__LockUserAccount *ns2__LockUserAccount, _ns2__LockUserAccountResponse *response);
int __ns5__MoveUserAccount_(_ns2__MoveUserAccount *ns2__MoveUserAccount, _ns2__MoveUserAccountResponse *response);
int __ns5__ReleaseInventoryByMarket_(_ns2__ReleaseInventoryByMarket *ns2__ReleaseInventoryByMarket, _ns2__ReleaseInventoryByMarketResponse *response);
int __ns5__ReleaseInventoryNumbers_(_ns2__ReleaseInventoryNumbers *ns2__ReleaseInventoryNumbers, _ns2__ReleaseInventoryNumbersResponse *response);
int __ns5__RemoveNumberFromUserAccount_(_ns2__RemoveNumberFromUserAccount *ns2__RemoveNumberFromUserAccount, _ns2__RemoveNumberFromUserAccountResponse *response);
int __ns5__RemoveReceivingEmailAddress_(_ns2__RemoveReceivingEmailAddress *ns2__RemoveReceivingEmailAddress, _ns2__RemoveReceivingEmailAddressResponse *response);
// The parameter is named after the element with its ns2 prefix, while the function carries the
// prefix of the binding. Replacing ns2 by ns5 in the parameters when adding an operation would be
// wrong: the data belongs to the one schema that both bindings share.
int __ns5__ReplaceAllReceivingWithEmailAddress_(_ns2__ReplaceAllReceivingWithEmailAddress *ns2__ReplaceAllReceivingWithEmailAddress, _ns2__ReplaceAllReceivingWithEmailAddressResponse *response);
int __ns5__ReplaceAllReceivingWithFtpAddress_(_ns2__ReplaceAllReceivingWithFtpAddress *ns2__ReplaceAllReceivingWithFtpAddress, _ns2__ReplaceAllReceivingWithFtpAddressResponse *response);
int __ns5__ReplaceAllReceivingWithHttpAddress_(_ns2__ReplaceAllReceivingWithHttpAddress *ns2__ReplaceAllReceivingWithHttpAddress, _ns2__ReplaceAllReceivingWithHttpAddressResponse *response);
int __ns5__ReplaceAllReceivingWithInboundWebServiceAddress_(_ns2__ReplaceAllReceivingWithInboundWebServiceAddress *ns2__ReplaceAllReceivingWithInboundWebServiceAddress, _ns2__ReplaceAllReceivingWithInboundWebServiceAddressResponse *response);
int __ns5__ReserveInventoryByMarket_(_ns2__ReserveInventoryByMarket *ns2__ReserveInventoryByMarket, _ns2__ReserveInventoryByMarketResponse *response);
int __ns5__ReserveInventoryNumbers_(_ns2__ReserveInventoryNumbers *ns2__ReserveInventoryNumbers, _ns2__ReserveInventoryNumbersResponse *response);
int __ns5__ResetAllReceivingAddresses_(_ns2__ResetAllReceivingAddresses *ns2__ResetAllReceivingAddresses, _ns2__ResetAllReceivingAddressesResponse *response);
int __ns5__SetInboundDefaultsForCompany_(_ns2__SetInboundDefaultsForCompany *ns2__SetInboundDefaultsForCompany, _ns2__SetInboundDefaultsForCompanyResponse *response);
int __ns5__SetInboundDefaultsForDepartment_(_ns2__SetInboundDefaultsForDepartment *ns2__SetInboundDefaultsForDepartment, _ns2__SetInboundDefaultsForDepartmentResponse *response);
int __ns5__SetInboundDefaultsForUserAccount_(_ns2__SetInboundDefaultsForUserAccount *ns2__SetInboundDefaultsForUserAccount, _ns2__SetInboundDefaultsForUserAccountResponse *response);
int __ns5__SetLocaleDefaultsForCompany_(_ns2__SetLocaleDefaultsForCompany *ns2__SetLocaleDefaultsForCompany, _ns2__SetLocaleDefaultsForCompanyResponse *response);
int __ns5__SetLocaleDefaultsForDepartment_(_ns2__SetLocaleDefaultsForDepartment *ns2__SetLocaleDefaultsForDepartment, _ns2__SetLocaleDefaultsForDepartmentResponse *response);
int __ns5__SetLocaleForUserAccount_(_ns2__SetLocaleForUserAccount *ns2__SetLocaleForUserAccount, _ns2__SetLocaleForUserAccountResponse *response);
int __ns5__SetOutboundDefaultsForCompany_(_ns2__SetOutboundDefaultsForCompany *ns2__SetOutboundDefaultsForCompany, _ns2__SetOutboundDefaultsForCompanyResponse *response);
int __ns5__SetOutboundDefaultsForDepartment_(_ns2__SetOutboundDefaultsForDepartment *ns2__SetOutboundDefaultsForDepartment, _ns2__SetOutboundDefaultsForDepartmentResponse *response);
int __ns5__SetOutboundDefaultsForUserAccount_(_ns2__SetOutboundDefaultsForUserAccount *ns2__SetOutboundDefaultsForUserAccount, _ns2__SetOutboundDefaultsForUserAccountResponse *response);
int __ns5__SetSendingEmailDefaultsForUserAccount_(_ns2__SetSendingEmailDefaultsForUserAccount *ns2__SetSendingEmailDefaultsForUserAccount, _ns2__SetSendingEmailDefaultsForUserAccountResponse *response);
int __ns5__UnlockProfile_(_ns2__UnlockProfile *ns2__UnlockProfile, _ns2__UnlockProfileResponse *response);
int __ns5__UnlockUserAccount_(_ns2__UnlockUserAccount *ns2__UnlockUserAccount, _ns2__UnlockUserAccountResponse *response);
int __ns5__UpdateDepartment_(_ns2__UpdateDepartment *ns2__UpdateDepartment, _ns2__UpdateDepartmentResponse *response);
int __ns5__UpdateProfile_(_ns2__UpdateProfile *ns2__UpdateProfile, _ns2__UpdateProfileResponse *response);
int __ns5__UpdateReceivingEmailAddress_(_ns2__UpdateReceivingEmailAddress *ns2__UpdateReceivingEmailAddress, _ns2__UpdateReceivingEmailAddressResponse *response);
int __ns5__UpdateReceivingFtpAddress_(_ns2__UpdateReceivingFtpAddress *ns2__UpdateReceivingFtpAddress, _ns2__UpdateReceivingFtpAddressResponse *response);
int __ns5__UpdateReceivingHttpAddress_(_ns2__UpdateReceivingHttpAddress *ns2__UpdateReceivingHttpAddress, _ns2__UpdateReceivingHttpAddressResponse *response);
int __ns5__UpdateSendingEmailAddress_(_ns2__UpdateSendingEmailAddress *ns2__UpdateSendingEmailAddress, _ns2__UpdateSendingEmailAddressResponse *response);
int __ns5__UpdateUserAccountContact_(_ns2__UpdateUserAccountContact *ns2__UpdateUserAccountContact, _ns2__UpdateUserAccountContactResponse *response);
// The last of the eighty ns5 operations, matching the last of ns4. When an operation is added or
// renamed, the two lists of directives and the two lists of prototypes have to change together,
// because a directive is matched to its function by prefix and name.
int __ns5__ValidatePasswordResetToken_(_ns2__ValidatePasswordResetToken *ns2__ValidatePasswordResetToken, _ns2__ValidatePasswordResetTokenResponse *response);
