// The fax server's schema as the gateway's generated classes write and read
// it: xsi:type on every record and array item and nowhere else, element
// orders, enumeration texts, scalar forms, and lenient reading of answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "bxwsapi/calls.h"
#include "wire_capture.h"

namespace {

using namespace BxWs;

// Owns one runtime context for its scope. Whatever a read allocates for pointer members belongs to
// this context, so a test may follow those pointers only while its Context is still alive.
struct Context {
    // With SOAP_C_UTFSTRING, char strings hold UTF-8, so a narrow string's bytes pass to and from
    // the wire without being re-encoded.
    struct soap* soap = soap_new1(SOAP_C_UTFSTRING);
    Context() { useConventions(soap); }
    ~Context() {
        // The order matters: soap_destroy deletes the managed C++ objects, soap_end then frees the
        // remaining deserialized and temporary data, and soap_free releases the context itself,
        // which both earlier calls still need.
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
};

// The element as the runtime writes it, without namespace declarations.
template <class T>
std::string write(T& object, const char* tag) {
    // Each write gets its own context, so no error or pointer bookkeeping carries over from an
    // earlier one.
    Context c;
    std::ostringstream out;
    c.soap->os = &out;
    soap_begin_send(c.soap);
    // The serialize pass walks the object's pointers before soap_put emits anything, and
    // soap_begin_send has to come before both.
    object.soap_serialize(c.soap);
    object.soap_put(c.soap, tag, nullptr);
    soap_end_send(c.soap);
    // Detached because out is a local declared after the context and is therefore destroyed before
    // it.
    c.soap->os = nullptr;
    std::string xml = loopback::withoutNamespaceDeclarations(out.str());
    // Drops the XML declaration through its closing "?>", and the loop below drops the line breaks
    // after it, so expected texts can start at the root element.
    if (xml.rfind("<?xml", 0) == 0) xml.erase(0, xml.find("?>") + 2);
    while (!xml.empty() && (xml.front() == '\n' || xml.front() == '\r')) xml.erase(0, 1);
    return xml;
}

// Starts with a space because read() inserts it directly after the root element's name. The
// prefixes used in the test documents, ns1, ns2 and xsi, must be bound here to resolve.
constexpr const char* kDeclarations =
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:ns1=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\" xmlns:ns2=\"Brevonix\"";

// Reads `xml` (its root element's start tag gets the declarations) into
// object on the context; the runtime's error.
template <class T>
int read(Context& c, const std::string& xml, T& object, const char* tag) {
    std::string text = xml;
    // The first space or ">" ends the root's name: in "<ns2:BXUserDetails><ns2:Extra>" that is
    // position 18, just before the ">". A root spelled "<a/>" would get the declarations after its
    // slash, so callers write an explicit end tag.
    text.insert(text.find_first_of(" >"), kDeclarations);
    std::istringstream in(text);
    c.soap->is = &in;
    // Resets the members first, so one that the document leaves out is null afterwards.
    object.soap_default(c.soap);
    if (soap_begin_recv(c.soap) == SOAP_OK) {
        object.soap_get(c.soap, tag, nullptr);
        // The end of the message is read only after a clean parse. The result comes from the
        // context's error field, so a failure inside soap_get, whose return value is not used,
        // still reaches the caller.
        if (c.soap->error == SOAP_OK) soap_end_recv(c.soap);
    }
    c.soap->is = nullptr;
    return c.soap->error;
}

}  // namespace

TEST(WsApiSchema, RecordsCarryTheirTypeAndNullMembersAreAbsent) {
    std::string email = "ann@office.example", empty;
    ns2__BXUser user;
    user.Email = &email;
    // A pointer to an empty string is not the same as a null pointer: Password appears as an empty
    // element, while a null member would leave no element at all.
    user.Password = &empty;
    _ns2__getAuthenticatedUserAccount request;
    request.user = &user;
    EXPECT_EQ(write(request, "ns2:getAuthenticatedUserAccount"),
              "<ns2:getAuthenticatedUserAccount><ns2:user xsi:type=\"ns2:BXUser\"><ns2:Email>ann@office.example"
              "</ns2:Email><ns2:Password/></ns2:user></ns2:getAuthenticatedUserAccount>");

    // All members are null, yet the record itself is pointed to, so its element and xsi:type are
    // still written.
    ns2__BXUser blank;
    request.user = &blank;
    EXPECT_EQ(write(request, "ns2:getAuthenticatedUserAccount"),
              "<ns2:getAuthenticatedUserAccount><ns2:user xsi:type=\"ns2:BXUser\"></ns2:user>"
              "</ns2:getAuthenticatedUserAccount>");

    _ns2__GetNextFax next;
    EXPECT_EQ(write(next, "ns2:GetNextFax"), "<ns2:GetNextFax></ns2:GetNextFax>");
}

TEST(WsApiSchema, ArraysWriteTheirItemsInOrderSkippingNullOnes) {
    std::wstring ann = L"Ann", bob = L"Bob";
    ns2__UserDetails a, b;
    a.FirstName = &ann;
    b.FirstName = &bob;
    ns2__ArrayOfUserDetails list;
    EXPECT_EQ(write(list, "ns2:recipients"), "<ns2:recipients xsi:type=\"ns2:ArrayOfUserDetails\"></ns2:recipients>");
    // The null in the middle leaves no placeholder, so three entries give two elements.
    list.UserDetails = {&a, nullptr, &b};
    EXPECT_EQ(write(list, "ns2:recipients"),
              "<ns2:recipients xsi:type=\"ns2:ArrayOfUserDetails\">"
              "<ns2:UserDetails xsi:type=\"ns2:UserDetails\"><ns2:FirstName>Ann</ns2:FirstName></ns2:UserDetails>"
              "<ns2:UserDetails xsi:type=\"ns2:UserDetails\"><ns2:FirstName>Bob</ns2:FirstName></ns2:UserDetails>"
              "</ns2:recipients>");

    ns1__ArrayOfstring strings;
    // These items are held by value, so the empty one cannot count as null and is written as an
    // empty element.
    strings.string = {"a", "", "b"};
    EXPECT_EQ(write(strings, "ns1:ArrayOfstring"),
              "<ns1:ArrayOfstring xsi:type=\"ns1:ArrayOfstring\"><ns1:string>a</ns1:string><ns1:string/>"
              "<ns1:string>b</ns1:string></ns1:ArrayOfstring>");
}

TEST(WsApiSchema, ScalarsAndEnumerationsInTheirLexicalForms) {
    // A schedule is always written in UTC with the Z, whatever the zone.
    const char* savedTz = std::getenv("TZ");
    // Copied because the setenv below may invalidate the text that getenv returned.
    std::string saved = savedTz ? savedTz : "";
    // New York is behind UTC, so a schedule written in local time would show the evening of
    // 1969-12-31 and fail the comparison.
    setenv("TZ", "America/New_York", 1);
    tzset();
    time_t zero = 0;
    auto priority = ns2__FaxPriority__VeryHigh;
    auto resolution = ns2__FaxResolution__High;
    ns2__MessageDetails details;
    details.Schedule = &zero;
    details.Priority = &priority;
    details.Resolution = &resolution;
    EXPECT_EQ(write(details, "ns2:messagedetails"),
              "<ns2:messagedetails xsi:type=\"ns2:MessageDetails\"><ns2:Priority>VeryHigh</ns2:Priority>"
              "<ns2:Resolution>High</ns2:Resolution><ns2:Schedule>1970-01-01T00:00:00Z</ns2:Schedule>"
              "</ns2:messagedetails>");
    // The check above is an EXPECT, which does not leave the test on failure, so the zone is
    // restored either way. Testing the pointer rather than the text keeps an unset TZ distinct
    // from an empty one.
    if (savedTz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();

    // A result the table does not hold travels as its number.
    auto unknown = static_cast<ns2__BXResult>(15);
    _ns2__DeleteFaxResponse deleted;
    deleted.DeleteFaxResult = &unknown;
    EXPECT_EQ(write(deleted, "ns2:DeleteFaxResponse"),
              "<ns2:DeleteFaxResponse><ns2:DeleteFaxResult>15</ns2:DeleteFaxResult></ns2:DeleteFaxResponse>");

    // Both text widths give the same UTF-8; the narrow one from the wire's UTF-8.
    std::string narrow = "Caf\xC3\xA9";
    // U+00E9 becomes the two bytes C3 A9 in UTF-8, the same bytes the narrow string already holds.
    std::wstring wide = L"Caf\u00E9";
    ns2__UserDetails who;
    who.Email = &narrow;
    who.FirstName = &wide;
    EXPECT_EQ(write(who, "ns2:UserDetails"),
              "<ns2:UserDetails xsi:type=\"ns2:UserDetails\"><ns2:Email>Caf\xC3\xA9</ns2:Email>"
              "<ns2:FirstName>Caf\xC3\xA9</ns2:FirstName></ns2:UserDetails>");

    // The two job identifiers keep their own element orders.
    LONG64 uid = 42;
    std::string to = "0123";
    ns2__JobID sms;
    sms.UID = &uid;
    sms.Recipient = &to;
    ns2__FaxJobID fax;
    fax.FaxUID = &uid;
    fax.Recipient = &to;
    // With the same two values, JobID puts Recipient before its identifier and FaxJobID puts it
    // after, whatever order the members were assigned in.
    EXPECT_EQ(write(sms, "ns2:JobID"),
              "<ns2:JobID xsi:type=\"ns2:JobID\"><ns2:Recipient>0123</ns2:Recipient><ns2:UID>42</ns2:UID></ns2:JobID>");
    EXPECT_EQ(write(fax, "ns2:FaxJobID"),
              "<ns2:FaxJobID xsi:type=\"ns2:FaxJobID\"><ns2:FaxUID>42</ns2:FaxUID><ns2:Recipient>0123</ns2:Recipient>"
              "</ns2:FaxJobID>");

    unsigned char bytes[] = {'a', 'b', 'c', 'd'};
    xsd__base64Binary data;
    data.__ptr = bytes;
    // The size counts raw bytes, not encoded characters: "abc" encodes to YWJj, and the remaining
    // "d" to ZA== with padding.
    data.__size = 4;
    std::wstring name = L"report.pdf";
    ns2__FileData file;
    file.Data = &data;
    file.Filename = &name;
    EXPECT_EQ(write(file, "ns2:FileData"),
              "<ns2:FileData xsi:type=\"ns2:FileData\"><ns2:Data>YWJjZA==</ns2:Data>"
              "<ns2:Filename>report.pdf</ns2:Filename></ns2:FileData>");
}

TEST(WsApiSchema, EnumerationTextsReadByNameOrNumber) {
    struct Row {
        const char* text;
        int expected;  // -1: the read fails
    };
    // Names match by exact case, so "nosmsbody" is neither a name nor a number and fails. Numbers
    // are taken as they come, even 99.
    const Row results[] = {{"NoSMSBody", 14}, {"3", 3}, {"99", 99}, {"nosmsbody", -1}, {"Success", 0}};
    for (const Row& row : results) {
        // A fresh context per row keeps the error of a failing row away from the next one.
        Context c;
        _ns2__DeleteFaxResponse r;
        const std::string xml = std::string("<ns2:DeleteFaxResponse><ns2:DeleteFaxResult>") + row.text +
                                "</ns2:DeleteFaxResult></ns2:DeleteFaxResponse>";
        const int rc = read(c, xml, r, "ns2:DeleteFaxResponse");
        if (row.expected < 0) {
            EXPECT_NE(rc, SOAP_OK) << row.text;
        } else {
            // ASSERT rather than EXPECT, so a failed read ends the test before the pointer is
            // dereferenced.
            ASSERT_EQ(rc, SOAP_OK) << row.text;
            ASSERT_NE(r.DeleteFaxResult, nullptr);
            EXPECT_EQ(*r.DeleteFaxResult, row.expected) << row.text;
        }
    }
    // "High" is 1 as a resolution and 3 as a priority; "None" and "NotSet" are 0.
    Context c;
    ns2__MessageDetails d;
    ASSERT_EQ(read(c,
                   "<ns2:MessageDetails><ns2:Priority>High</ns2:Priority><ns2:Resolution>High</ns2:Resolution>"
                   "<ns2:UseFaxLine>None</ns2:UseFaxLine></ns2:MessageDetails>",
                   d, "ns2:MessageDetails"),
              SOAP_OK);
    ASSERT_TRUE(d.Priority && d.Resolution && d.UseFaxLine);
    EXPECT_EQ(*d.Priority, ns2__FaxPriority__High);
    EXPECT_EQ(static_cast<int>(*d.Priority), 3);
    EXPECT_EQ(static_cast<int>(*d.Resolution), 1);
    EXPECT_EQ(static_cast<int>(*d.UseFaxLine), 0);
}

TEST(WsApiSchema, AnswersAreReadLeniently) {
    {  // any order, a second result skipped, an unknown child skipped
        Context c;
        // The result comes after the job list here, and twice: the first, NoSender, must stand and
        // the later Success must not replace it.
        _ns2__SendFaxResponse r;
        ASSERT_EQ(read(c,
                       "<ns2:bxformResponse><ns2:faxjobids><ns2:FaxJobID><ns2:FaxUID>7</ns2:FaxUID></ns2:FaxJobID>"
                       "<ns2:FaxJobID xsi:nil=\"true\"/></ns2:faxjobids><ns2:NewerField>x</ns2:NewerField>"
                       "<ns2:bxformResult>NoSender</ns2:bxformResult><ns2:bxformResult>Success</ns2:bxformResult>"
                       "</ns2:bxformResponse>",
                       r, "ns2:bxformResponse"),
                  SOAP_OK);
        ASSERT_NE(r.bxformResult, nullptr);
        EXPECT_EQ(*r.bxformResult, ns2__BXResult__NoSender);
        ASSERT_NE(r.faxjobids, nullptr);
        // The nil item keeps its place as a null pointer, so positions match the answer. Writing
        // differs, since null entries are skipped there.
        ASSERT_EQ(r.faxjobids->FaxJobID.size(), 2u);
        ASSERT_NE(r.faxjobids->FaxJobID[0], nullptr);
        EXPECT_EQ(*r.faxjobids->FaxJobID[0]->FaxUID, 7);
        EXPECT_EQ(r.faxjobids->FaxJobID[1], nullptr);
    }
    {  // a record keeps its first unknown child as literal XML, drops the second
        Context c;
        ns2__BXUserDetails d;
        ASSERT_EQ(read(c,
                       "<ns2:BXUserDetails><ns2:Extra>one</ns2:Extra><ns2:FullName>Ann Lee</ns2:FullName>"
                       "<ns2:Extra2>two</ns2:Extra2></ns2:BXUserDetails>",
                       d, "ns2:BXUserDetails"),
                  SOAP_OK);
        ASSERT_NE(d.FullName, nullptr);
        EXPECT_EQ(*d.FullName, L"Ann Lee");
        ASSERT_NE(d.__item, nullptr);
        // Only the text is searched for, so the exact markup stored around it is left open.
        EXPECT_NE(std::string(d.__item).find("one"), std::string::npos);
        EXPECT_EQ(std::string(d.__item).find("two"), std::string::npos);
    }
    {  // an empty answer reads with every member absent
        Context c;
        _ns2__SendSMSResponse r;
        ASSERT_EQ(read(c, "<ns2:SendSMSResponse></ns2:SendSMSResponse>", r, "ns2:SendSMSResponse"), SOAP_OK);
        EXPECT_EQ(r.SendSMSResult, nullptr);
        EXPECT_EQ(r.jobids, nullptr);
    }
    // xsd:boolean: 1 and 0 read, 2 fails.
    const std::pair<const char*, int> booleans[] = {{"1", 1}, {"0", 0}, {"true", 1}, {"2", -1}};
    for (auto [text, expected] : booleans) {
        Context c;
        ns2__SMSMessageDetails d;
        const int rc = read(c, std::string("<ns2:SMSMessageDetails><ns2:DemandLine>") + text +
                                   "</ns2:DemandLine></ns2:SMSMessageDetails>",
                            d, "ns2:SMSMessageDetails");
        if (expected < 0) {
            EXPECT_NE(rc, SOAP_OK) << text;
        } else {
            ASSERT_EQ(rc, SOAP_OK) << text;
            ASSERT_NE(d.DemandLine, nullptr);
            EXPECT_EQ(*d.DemandLine, expected == 1) << text;
        }
    }
}
