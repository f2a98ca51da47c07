// The account-management schema's writers and readers, without a network:
// element order and spellings of the records, what a reset or partly filled
// record writes, arrays, dates, and reading in any order with unknown
// elements skipped.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "sandbox.h"
#include "ulvsoap/accountmgmt.h"
#include "wire_capture.h"

namespace {

using namespace AccountMgmt;

// The names of the direct children of the outer element, in order.
std::vector<std::string> children(const std::string& xml)
{
    // The scan counts open elements in depth: the outer start tag is met at depth 0, its direct
    // children at depth 1. For <a><b/><c><d></d></c></a> it records b at depth 1, then c, passes d
    // at depth 2 and returns {b, c}.
    std::vector<std::string> names;
    int depth = 0;
    // This is a plain scan, not a parser. It relies on a '<' appearing solely at the start of a
    // tag, which holds while the writer escapes text, and on input that begins with the outer
    // element. An XML declaration in front would count as an open element and shift the depth by
    // one.
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] != '<')
            continue;
        const bool closing = xml[i + 1] == '/';
        const std::size_t end = xml.find('>', i);
        // A self-closing tag such as <ns2:string/> has no end tag to lower the depth again, so it
        // must not raise it either. Otherwise the siblings after it would look like grandchildren
        // and drop out of the result.
        const bool empty = xml[end - 1] == '/';
        if (closing) {
            --depth;
            continue;
        }
        if (depth == 1) {
            // The name ends at the first blank, slash or '>', so attributes are cut off and
            // <ns2:Name a="1"> gives ns2:Name. The prefix stays, which is why the expected lists
            // spell it out.
            const std::size_t nameEnd = xml.find_first_of(" />", i + 1);
            names.push_back(xml.substr(i + 1, nameEnd - i - 1));
        }
        if (!empty)
            ++depth;
    }
    return names;
}

// A context for reading; what it read lives until the context goes.
struct Context {
    struct soap* soap = ulvsoap::newOnlineContext();
    ~Context()
    {
        // The order matters: soap_destroy deletes the C++ objects the context manages, soap_end
        // releases its remaining data, and soap_free ends the context itself, which the first two
        // still need.
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
};

// Reads one element from a string by giving the context an input stream instead of a socket. The
// chain stops at the first step that fails, so true means that the start, the element and the end
// of the input were all accepted.
template <class T>
bool readElement(Context& context, T& object, const char* tag, const std::string& xml)
{
    std::istringstream in(xml);
    // The context keeps the address of a local stream, valid during this call only. Each call
    // therefore sets it again before it reads, and nothing may read from the context in between.
    context.soap->is = &in;
    // Resetting first gives fields that the XML does not mention a defined value, null or zero,
    // instead of whatever the object held before. The reader test checks for exactly these values.
    object.soap_default(context.soap);
    return soap_begin_recv(context.soap) == SOAP_OK && object.soap_get(context.soap, tag, nullptr) &&
           soap_end_recv(context.soap) == SOAP_OK;
}

using Names = std::vector<std::string>;

TEST(AccountMgmtWriters, RecordsAndRequestsAsWritten)
{
    // Optional fields are pointers: null writes no element, while a pointer to an empty object
    // writes an empty one. The objects pointed to are locals of the test, so they outlive the
    // writes made while the table is built.
    ulvtest::Sandbox sandbox;
    std::string password = "pw", a = "a", empty, c = "c", text = "t";

    ns2__Authentication passwordOnly;
    passwordOnly.Password = &password;
    // Two levels with different outcomes: the outer record points to a request, so the request
    // element appears, but the credentials inside that request are null and leave it without
    // content.
    ns2__GetAuthenticatedUserAccountRequest noCredentials;
    _ns2__GetAuthenticatedUserAccount withoutCredentials;
    withoutCredentials.request = &noCredentials;
    // CustomerId is a plain number, not a pointer, so it cannot be left out: a record fresh from
    // its constructor writes 0.
    ns2__CancelUserAccountRequest resetCancel;
    ns2__ArrayOfString three;
    // The empty string in the middle has to survive as <ns2:string/>. If it were dropped, the list
    // would arrive with two entries and "c" would move from third place to second.
    three.string = {a, empty, c};
    ns2__ArrayOfString none;
    _ns2__GetCompanyResponse noResult;
    _ns2__CheckService check;
    // This request and withoutNumbers form a pair: a pointer to a list without entries writes
    // <ns2:Numbers></ns2:Numbers>, a null pointer writes nothing, so the receiver can tell "no
    // numbers" from "not given".
    ns2__ReserveInventoryNumbersRequest withEmptyNumbers;
    ns2__ArrayOfInventoryNumber noNumbers;
    withEmptyNumbers.Numbers = &noNumbers;
    ns2__ReserveInventoryNumbersRequest withoutNumbers;
    ns2__Country first, second;
    first.CountryId = 41;
    first.CountryName = &text;
    second.CountryId = 7;
    ns2__ArrayOfCountry countries;
    // The null in the middle is passed over without a placeholder, so three entries give two
    // Country elements. The second country also has no name, and its CountryName is left out.
    countries.Country = {&first, nullptr, &second};

    struct Case {
        const char* name;
        std::string written;
        std::string expected;
    };
    const Case cases[] = {
        {"authentication without user name", loopback::writeElement(passwordOnly, "ns2:Authentication"),
         "<ns2:Authentication><ns2:Password>pw</ns2:Password></ns2:Authentication>"},
        {"request without credentials", loopback::writeElement(withoutCredentials, "ns2:GetAuthenticatedUserAccount"),
         "<ns2:GetAuthenticatedUserAccount><ns2:request></ns2:request></ns2:GetAuthenticatedUserAccount>"},
        {"reset cancel request", loopback::writeElement(resetCancel, "ns2:request"),
         "<ns2:request><ns2:CustomerId>0</ns2:CustomerId></ns2:request>"},
        {"strings with an empty one", loopback::writeElement(three, "ns2:Settings"),
         "<ns2:Settings><ns2:string>a</ns2:string><ns2:string/><ns2:string>c</ns2:string></ns2:Settings>"},
        {"no strings", loopback::writeElement(none, "ns2:Settings"), "<ns2:Settings></ns2:Settings>"},
        {"response without result", loopback::writeElement(noResult, "ns2:GetCompanyResponse"),
         "<ns2:GetCompanyResponse></ns2:GetCompanyResponse>"},
        {"check service", loopback::writeElement(check, "ns2:CheckService"), "<ns2:CheckService></ns2:CheckService>"},
        {"empty inventory numbers", loopback::writeElement(withEmptyNumbers, "ns2:request"),
         "<ns2:request><ns2:CustomerId>0</ns2:CustomerId><ns2:Numbers></ns2:Numbers></ns2:request>"},
        {"no inventory numbers", loopback::writeElement(withoutNumbers, "ns2:request"),
         "<ns2:request><ns2:CustomerId>0</ns2:CustomerId></ns2:request>"},
        {"countries, a null entry writes nothing", loopback::writeElement(countries, "ns2:CountryList"),
         "<ns2:CountryList><ns2:Country><ns2:CountryId>41</ns2:CountryId><ns2:CountryName>t</ns2:CountryName>"
         "</ns2:Country><ns2:Country><ns2:CountryId>7</ns2:CountryId></ns2:Country></ns2:CountryList>"},
    };
    // EXPECT rather than ASSERT lets the later rows run after a mismatch, and the name tells which
    // row failed.
    for (const auto& c : cases)
        EXPECT_EQ(c.written, c.expected) << c.name;
}

// Orders that are not alphabetical, the contractual spellings, and what a
// record writes with none of its optional fields set.
TEST(AccountMgmtWriters, FieldOrders)
{
    ulvtest::Sandbox sandbox;
    // One string serves for every text field, because this test compares the names and order of
    // elements and never their values. A field is set just to make its element appear.
    std::string s = "x";

    ns2__UserAccount account;
    ns2__UserAccountOutboundDefaults outbound;
    ns2__UserCoverPage cover;
    ns2__UserAccountOutboundDefaults outboundWithCover;
    // CoverPage is expected before CSID, an order that a case-sensitive sort would turn round,
    // since 'S' comes before 'o' in ASCII. Sorting the fields by byte value would break the row.
    outboundWithCover.CoverPage = &cover;
    outboundWithCover.CSID = &s;
    ns2__Profile profile;
    // The three texts are expected after the dates and numbers, with Username ahead of
    // EmailAddress. Setting them is what makes their place visible; left null, they would not be
    // written.
    profile.Username = profile.EmailAddress = profile.Language = &s;
    ns2__ListProfileResult profileRow;
    profileRow.Username = profileRow.TimeZone = &s;
    ns2__CreateProfileRequest createProfile;
    ns2__ArrayOfString settings;
    createProfile.Username = &s;
    // An empty array is enough here: its element is written even without entries, and children
    // needs no more than the name. The same object later stands in for the department filters.
    createProfile.Settings = &settings;
    ns2__GetProfileRequest getProfile;
    ns2__AddCustomerNumberToInventoryRequest addNumber;
    ns2__Authentication authentication;
    addNumber.AreaCode = addNumber.DialingCode = addNumber.FaxNumber = &s;
    // The credentials themselves stay unset. If they wrote elements, these would lie at depth 2
    // and not enter the compared list; what counts is that Authentication stands between AreaCode
    // and DialingCode.
    addNumber.Authentication = &authentication;
    ns2__InventoryFaxNumber inventoryNumber;
    inventoryNumber.DialingCode = inventoryNumber.CountryCode = &s;
    ns2__InventoryMarket market;
    market.MarketCountryCode = market.MarketAreaCode = &s;
    ns2__InventoryMarketCountry marketCountry;
    marketCountry.CountryCode = marketCountry.CountryName = &s;
    ns2__InventoryMarketState marketState;
    marketState.StateCode = marketState.StateAbbr = marketState.StateName = &s;
    ns2__ListInventoryMarketCitiesResponse cities;
    ns2__ArrayOfInventoryMarketCity cityList;
    cities.CityList = &cityList;
    ns2__FaxNumber faxNumber;
    ns2__ListDepartmentsRequest listDepartments;
    listDepartments.Filters = &settings;
    ns2__Company company;
    ns2__Department department;
    ns2__DepartmentContact contact;
    ns2__ArrayOfExtendedSetting extended;
    department.Contact = &contact;
    department.Name = department.Status = &s;
    department.ExtendedSettings = &extended;
    ns2__ListDepartmentResult departmentRow;
    ns2__UpdateReceivingFtpAddressRequest updateFtp;
    updateFtp.Address = &s;
    updateFtp.Authentication = &authentication;
    // The FTP address is written without and with a user name. The two expected lists differ by
    // one entry, Username, which lands between UsePassiveHostIP and VerifySslCertificate.
    ns2__AddFtpAddress ftp;
    ns2__AddFtpAddress ftpWithUser;
    ftpWithUser.Username = &s;
    ns2__AddHttpAddress http;
    http.Username = &s;
    ns2__ReceivingHttpAddress receivingHttp;
    receivingHttp.Username = &s;
    ns2__ListTimeZonesResponse timeZones;
    ns2__ArrayOfTimeZone zoneList;
    timeZones.TimeZoneList = &zoneList;
    ns2__ListDateTimeFormatsResponse formats;
    ns2__ArrayOfTimeFormat timeFormats;
    formats.TimeFormatList = &timeFormats;
    formats.TimeZoneFormat = &s;
    ns2__UserAccountSendingEmailDefaults sendingDefaults;
    ns2__UserAccountLocale locale;
    // The table expects the element DateSeperator in just this spelling, and likewise
    // AllowReceipientNameAsPartOfEmailAddress. Correcting either in the schema would change what
    // goes over the wire and fail its row.
    ns2__DateSeperator separator;
    locale.DateSeperator = &separator;

    struct Case {
        const char* name;
        std::string written;
        Names expected;
    };
    const Case cases[] = {
        {"account with nothing optional", loopback::writeElement(account, "ns2:UserAccount"),
         {"ns2:CompanyCustomerId", "ns2:CustomerId", "ns2:Locked", "ns2:ParentCustomerId"}},
        {"outbound defaults with cover page", loopback::writeElement(outboundWithCover, "ns2:OutboundDefaults"),
         {"ns2:AllowCarrierFlippingOnRetries", "ns2:AllowReplyToHeaderForE2FSubmissions", "ns2:CoverPage", "ns2:CSID",
          "ns2:DeliveryNotificationOnFailure", "ns2:DeliveryNotificationOnSuccess",
          "ns2:ExtendRetriesOnDeliveryProgress", "ns2:IncludeCoverPage", "ns2:InitialNotificationOnFailure",
          "ns2:InitialNotificationOnSuccess", "ns2:NoSimultaneousCallsToFaxNumber", "ns2:PurgeFaxImageAfterDelivery",
          "ns2:ResendPagesOnDeliveryFailure", "ns2:RetryAttempts", "ns2:RetryInterval",
          "ns2:ReturnOriginalDocsUponDeliveryFailure", "ns2:ReturnOriginalDocsUponDeliverySuccess",
          "ns2:ReturnRenderedDocsUponDeliveryFailure", "ns2:ReturnRenderedDocsUponDeliverySuccess"}},
        {"profile", loopback::writeElement(profile, "ns2:Profile"),
         {"ns2:CreateDate", "ns2:Id", "ns2:LastModifiedDate", "ns2:Locked", "ns2:OwnerCustomerId", "ns2:Username",
          "ns2:EmailAddress", "ns2:Language"}},
        {"profile row", loopback::writeElement(profileRow, "ns2:ListProfileResult"),
         {"ns2:CreateDate", "ns2:HierarchyLevel", "ns2:LastModifiedDate", "ns2:Locked", "ns2:OwnerCustomerId",
          "ns2:ProfileId", "ns2:Username", "ns2:TimeZone"}},
        {"create profile", loopback::writeElement(createProfile, "ns2:request"),
         {"ns2:CustomerId", "ns2:Username", "ns2:Settings"}},
        {"get profile", loopback::writeElement(getProfile, "ns2:request"), {"ns2:ValidateProfileCredentials"}},
        {"add customer number", loopback::writeElement(addNumber, "ns2:request"),
         {"ns2:AreaCode", "ns2:Authentication", "ns2:DialingCode", "ns2:CustomerId", "ns2:FaxNumber"}},
        {"inventory number", loopback::writeElement(inventoryNumber, "ns2:InventoryFaxNumber"),
         {"ns2:AssignedCustomerId", "ns2:DialingCode", "ns2:CountryCode", "ns2:InventoryPoolId", "ns2:IsAssigned",
          "ns2:MarketId"}},
        {"market", loopback::writeElement(market, "ns2:InventoryMarket"),
         {"ns2:AssignedCount", "ns2:HasReservableInventory", "ns2:InventoryPoolId", "ns2:IsAssigned", "ns2:IsPrivate",
          "ns2:IsTollFree", "ns2:MarketCountryCode", "ns2:MarketAreaCode", "ns2:MarketId", "ns2:UnassignedCount"}},
        {"market country", loopback::writeElement(marketCountry, "ns2:InventoryMarketCountry"),
         {"ns2:CountryCode", "ns2:CountryName"}},
        {"market state", loopback::writeElement(marketState, "ns2:InventoryMarketState"),
         {"ns2:StateCode", "ns2:StateAbbr", "ns2:StateName"}},
        {"cities response", loopback::writeElement(cities, "ns2:ListInventoryMarketCitiesResult"),
         {"ns2:CityList", "ns2:Code", "ns2:Success"}},
        {"fax number without text", loopback::writeElement(faxNumber, "ns2:FaxNumber"),
         {"ns2:InventoryPoolId", "ns2:IsTollFreeNumber", "ns2:MarketId"}},
        {"list departments", loopback::writeElement(listDepartments, "ns2:request"),
         {"ns2:CustomerId", "ns2:Filters", "ns2:IncludeCancelled", "ns2:MaxLevels"}},
        {"company with nothing optional", loopback::writeElement(company, "ns2:Company"), {"ns2:CustomerId"}},
        {"department", loopback::writeElement(department, "ns2:Department"),
         {"ns2:Contact", "ns2:CustomerId", "ns2:ExtendedSettings", "ns2:Name", "ns2:Status"}},
        {"department row", loopback::writeElement(departmentRow, "ns2:ListDepartmentResult"),
         {"ns2:CustomerId", "ns2:HierarchyLevel", "ns2:ParentCustomerId", "ns2:UserAccountCount",
          "ns2:DepartmentCount"}},
        {"update FTP address", loopback::writeElement(updateFtp, "ns2:request"),
         {"ns2:Address", "ns2:Authentication", "ns2:CustomerId"}},
        {"FTP address with nothing optional", loopback::writeElement(ftp, "ns2:FtpAddress"),
         {"ns2:Port", "ns2:Security", "ns2:UseEpsv", "ns2:UsePassive", "ns2:UsePassiveHostIP",
          "ns2:VerifySslCertificate"}},
        {"FTP address with user", loopback::writeElement(ftpWithUser, "ns2:FtpAddress"),
         {"ns2:Port", "ns2:Security", "ns2:UseEpsv", "ns2:UsePassive", "ns2:UsePassiveHostIP", "ns2:Username",
          "ns2:VerifySslCertificate"}},
        {"HTTP address", loopback::writeElement(http, "ns2:HttpAddress"),
         {"ns2:Port", "ns2:Username", "ns2:UseSSL"}},
        {"receiving HTTP address", loopback::writeElement(receivingHttp, "ns2:ReceivingHttpAddress"),
         {"ns2:Inherited", "ns2:Port", "ns2:Username", "ns2:UseSSL"}},
        {"time zones response", loopback::writeElement(timeZones, "ns2:ListTimeZonesResult"),
         {"ns2:Code", "ns2:Success", "ns2:TimeZoneList"}},
        {"date and time formats response", loopback::writeElement(formats, "ns2:ListDateTimeFormatsResult"),
         {"ns2:Code", "ns2:Success", "ns2:TimeFormatList", "ns2:TimeZoneFormat"}},
        {"sending e-mail defaults", loopback::writeElement(sendingDefaults, "ns2:SendingEmailDefaults"),
         {"ns2:AllowReceipientNameAsPartOfEmailAddress", "ns2:AllowScheduleEmailDelivery"}},
        {"locale", loopback::writeElement(locale, "ns2:Locale"),
         {"ns2:DateSeperator", "ns2:IncludeTimeZoneAbbreviation"}},
    };
    // Comparing whole lists catches a missing, an extra and a misplaced element alike. The XML is
    // added to the message because the lists alone do not show the values or the nesting.
    for (const auto& c : cases)
        EXPECT_EQ(children(c.written), c.expected) << c.name << "\n" << c.written;

    // Without a cover page the outbound defaults write 18 children.
    outbound.CSID = &s;
    // The list with a cover page above has 19 names; taking away CoverPage leaves 18. CSID is set
    // in both objects so that the cover page is the sole difference, and IncludeCoverPage, a plain
    // field, is written either way.
    EXPECT_EQ(children(loopback::writeElement(outbound, "ns2:OutboundDefaults")).size(), 18u);
}

TEST(AccountMgmtWriters, DatesAndBooleans)
{
    ulvtest::Sandbox sandbox;
    ns2__Profile profile;
    // 1700000000 seconds are 19675 full days, which lead to 2023-11-14, and 80000 seconds, which
    // are 22:13:20. The Z marks UTC, so the text must not depend on the time zone of the machine.
    // CreateDate stays 0 and is still written, as the start of 1970.
    profile.LastModifiedDate = 1700000000;
    const std::string written = loopback::writeElement(profile, "ns2:Profile");
    EXPECT_NE(written.find("<ns2:CreateDate>1970-01-01T00:00:00Z</ns2:CreateDate>"), std::string::npos) << written;
    EXPECT_NE(written.find("<ns2:LastModifiedDate>2023-11-14T22:13:20Z</ns2:LastModifiedDate>"), std::string::npos);

    ns2__CoverPageItem item;
    const std::string itemXml = loopback::writeElement(item, "ns2:CoverPageItem");
    EXPECT_NE(itemXml.find("<ns2:CreatedDate>1970-01-01T00:00:00Z</ns2:CreatedDate>"), std::string::npos);
    EXPECT_NE(itemXml.find("<ns2:LastModifiedDate>1970-01-01T00:00:00Z</ns2:LastModifiedDate>"), std::string::npos);

    ns2__GetProfileRequest request;
    EXPECT_NE(loopback::writeElement(request, "ns2:request").find(
                  "<ns2:ValidateProfileCredentials>false</ns2:ValidateProfileCredentials>"),
              std::string::npos);
    // The same object is written a second time after the change. Booleans must appear as the words
    // false and true; 0 and 1 would not match the searched text.
    request.ValidateProfileCredentials = true;
    EXPECT_NE(loopback::writeElement(request, "ns2:request").find(
                  "<ns2:ValidateProfileCredentials>true</ns2:ValidateProfileCredentials>"),
              std::string::npos);
}

// Fields come in any order, each is taken once, unknown elements are skipped.
TEST(AccountMgmtReaders, AnyOrderUnknownSkippedMissingDefaults)
{
    ulvtest::Sandbox sandbox;
    // Text fields that were read point into memory owned by this context, so it has to live until
    // the last check. One context serves both reads below.
    Context context;
    ns2__UserCoverPage cover;
    // The unknown element Future carries an Id of its own, 9. The reader must skip the whole
    // subtree: if it passed over the outer tag alone, the 9 could be taken for the cover page's
    // Id, which is 5.
    ASSERT_TRUE(readElement(context, cover, "ns2:CoverPage",
                            R"(<ns2:CoverPage xmlns:ns2="AccountManagementWebservices">)"
                            R"(<ns2:Name>Cover A</ns2:Name><ns2:Future><ns2:Id>9</ns2:Id></ns2:Future>)"
                            R"(<ns2:Id>5</ns2:Id><ns2:Inherited>true</ns2:Inherited></ns2:CoverPage>)"));
    // ASSERT, because the next line follows the pointer.
    ASSERT_NE(cover.Name, nullptr);
    EXPECT_EQ(*cover.Name, "Cover A");
    EXPECT_EQ(cover.Id, 5);
    EXPECT_TRUE(cover.Inherited);
    EXPECT_EQ(cover.InheritedFrom, nullptr);

    ns2__Profile profile;
    // The input uses the prefix p although the reader is asked for ns2:Profile. The two match
    // because p is bound to the same namespace name; the prefix itself carries no meaning.
    ASSERT_TRUE(readElement(context, profile, "ns2:Profile",
                            R"(<p:Profile xmlns:p="AccountManagementWebservices">)"
                            R"(<p:LastModifiedDate>2023-11-14T22:13:20Z</p:LastModifiedDate><p:Id>3</p:Id></p:Profile>)"));
    EXPECT_EQ(profile.LastModifiedDate, 1700000000);
    // A date that was not sent reads as 0, the same value as a date sent as the start of 1970, so
    // the two cannot be told apart. For texts the null pointer makes the difference.
    EXPECT_EQ(profile.CreateDate, 0);
    EXPECT_EQ(profile.Id, 3);
    EXPECT_EQ(profile.Username, nullptr);
}

}  // namespace
