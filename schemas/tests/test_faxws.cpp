// The fax web service's calls against loopback servers generated from the
// same header: the bytes of the requests, the replies read back, the text
// encoding, TLS and the staging switch.
#include <gtest/gtest.h>

#include "ulvsoap/runtime.h"  // before any generated schema header
#include <chrono>
#include <regex>
#include <thread>

#include "FaxWSLoopH.h"
#include "loopback_server.h"
#include "sandbox.h"
#include "test_client.h"
#include "test_pki.h"
#include "ulvsoap/faxws.h"
#include "ulvsoap/tls.h"
#include "ulvsoap/wire_text.h"
#include "wire_capture.h"

using loopback::LoopbackServer;
using loopback::Schema;

namespace {

// Cuts the envelope's start tag out of the body, up to its first '>', and collects the prefixes
// declared there in order, so declarations on inner elements do not count. A tag declaring
// xmlns:ns3 and then xmlns:ns1 gives {ns3, ns1}. Without an envelope, find returns npos and substr
// throws std::out_of_range.
std::vector<std::string> declaredPrefixes(const std::string& message)
{
    const std::string body = loopback::httpBody(message);
    const std::string from = body.substr(body.find("<SOAP-ENV:Envelope"));
    const std::string envelope = from.substr(0, from.find('>'));
    std::vector<std::string> prefixes;
    // The hyphen in the character class is needed for SOAP-ENV and SOAP-ENC. The iterator refers
    // to both the expression and the envelope string, so neither may be a temporary in the loop
    // below.
    static const std::regex declaration(R"( xmlns:([A-Za-z0-9-]+)=)");
    for (std::sregex_iterator it(envelope.begin(), envelope.end(), declaration), end; it != end; ++it)
        prefixes.push_back((*it)[1]);
    return prefixes;
}

// A failed ASSERT returns from this helper, not from the test that called it: the test is marked
// as failed but runs on.
void setHost(const char* name, const std::string& value)
{
    ASSERT_TRUE(loopback::setServiceSetting(name, value));
}

// Shared ground for the calls over the network: SetUp brings the staging switch and the handlers
// to a known state and makes a client, which TearDown frees. The handler set by serveCoverList
// notes what the server read in seenUser and seenPin, so a test can compare both ends of a call.
class FaxWSCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable and the flag are reset separately because the flag follows the variable
        // only when setStagingFromEnvironment is called. Flag and handlers are shared beyond one
        // test and would otherwise carry over from the test before.
        sandbox.setEnv("BXOSTAGING", std::nullopt);
        ulvsoap::g_staging = 0;
        loopback::clearHandlers();
        soap = loopback::newTestClient();
    }
    void TearDown() override { loopback::freeTestClient(soap); }
    void serveCoverList(std::vector<std::string> names)
    {
        // The handler runs later, when a request arrives, so it holds its own copy of the names;
        // the parameter is gone by then. It also holds this, which ties it to the running test
        // object.
        loopback::on<FaxWSLoop::_ns1__GetFaxCoverList, FaxWSLoop::_ns1__FaxCoverResponse>(
            "GetFaxCoverList", [this, names](struct soap* s, auto& request, auto& response) {
                seenUser = request.UserID;
                seenPin = request.strPIN;
                response.return_ = true;
                // The reply is built in the memory of the server's context, so nothing is deleted
                // here. The list object is created even when there are no names, so the client
                // gets an empty list and not a null pointer.
                response.FaxCoverList = FaxWSLoop::soap_new_ns1__FaxCoverList(s);
                for (const auto& name : names) {
                    auto* cover = FaxWSLoop::soap_new_ns1__FaxCover(s);
                    cover->FaxCoverName = name;
                    response.FaxCoverList->item.push_back(cover);
                }
                // A WSError goes along with a successful reply too. Its code is left at the
                // default, and the client side checks that it reads 0.
                response.WSError = FaxWSLoop::soap_new_ns1__WSError(s);
                return SOAP_OK;
            });
    }

    ulvtest::Sandbox sandbox;
    struct soap* soap = nullptr;
    std::string seenUser, seenPin;
};

TEST_F(FaxWSCalls, CoverListRequestBytesAndReply)
{
    LoopbackServer server(Schema::Fax);
    // The three names test different things: plain ASCII, characters that take several bytes in
    // UTF-8, and an empty name, which must still arrive as an entry of its own.
    serveCoverList({"Standard", "Zürich 東京 €", ""});
    // The capture is set up before the call so that it sees the request from its first byte.
    loopback::WireCapture capture(soap);
    FaxWS::_ns1__GetFaxCoverList request;
    request.UserID = "user1";
    // These characters have a meaning in XML. They must be escaped on the wire, as
    // p&lt;&amp;&gt;1, and be back in their original form when the handler reads them.
    request.strPIN = "p<&>1";
    FaxWS::_ns1__FaxCoverResponse response;
    ASSERT_EQ(FaxWS::soap_call___ns3__GetFaxCoverList(soap, server.url("/fax/v5").c_str(), nullptr, &request,
                                                      &response),
              SOAP_OK);

    const std::string& sent = capture.sent();
    EXPECT_EQ(loopback::requestLine(sent), "POST /fax/v5 HTTP/1.1");
    // The call passed no action, and the header is then expected to be present with a value of two
    // quotation marks, not absent.
    EXPECT_EQ(loopback::httpHeader(sent, "SOAPAction"), "\"\"");
    EXPECT_EQ(loopback::httpHeader(sent, "Content-Type"), "text/xml; charset=utf-8");
    // The comparison is exact, order included, so adding, removing or moving an entry in the
    // client's namespace table shows up here.
    EXPECT_EQ(declaredPrefixes(sent),
              (std::vector<std::string>{"SOAP-ENV", "SOAP-ENC", "xsi", "xsd", "ns3", "ns1", "ns4", "ns2", "ns5"}));
    EXPECT_NE(sent.find(R"(xmlns:ns3="https://ws.ulvonline.example/fax/v5/FaxWS.wsdl")"), std::string::npos);
    EXPECT_NE(sent.find(R"(xmlns:ns1="urn:FaxWS")"), std::string::npos);
    EXPECT_EQ(loopback::soapBody(sent),
              "<ns1:GetFaxCoverList><ns1:UserID>user1</ns1:UserID><ns1:strPIN>p&lt;&amp;&gt;1</ns1:strPIN>"
              "</ns1:GetFaxCoverList>");
    // The request carries neither a SOAP header nor an encoding style; the body is plain literal
    // XML.
    EXPECT_EQ(sent.find("SOAP-ENV:Header"), std::string::npos);
    EXPECT_EQ(sent.find("encodingStyle"), std::string::npos);

    EXPECT_EQ(seenUser, "user1");
    EXPECT_EQ(seenPin, "p<&>1");
    EXPECT_TRUE(response.return_);
    ASSERT_NE(response.FaxCoverList, nullptr);
    ASSERT_EQ(response.FaxCoverList->item.size(), 3u);
    EXPECT_EQ(response.FaxCoverList->item[0]->FaxCoverName, "Standard");
    EXPECT_EQ(response.FaxCoverList->item[1]->FaxCoverName, "Zürich 東京 €");
    EXPECT_EQ(response.FaxCoverList->item[2]->FaxCoverName, "");
    ASSERT_NE(response.WSError, nullptr);
    EXPECT_EQ(response.WSError->ErrorCode, 0);
}

// Narrow text is sent as UTF-8 for every character, not byte by byte as
// ISO-8859-1: the server reads back exactly what was meant.
TEST_F(FaxWSCalls, NarrowTextTravelsAsUtf8)
{
    LoopbackServer server(Schema::Fax);
    serveCoverList({});
    loopback::WireCapture capture(soap);
    FaxWS::_ns1__GetFaxCoverList request;
    // The text covers UTF-8 sequences of each length: J takes one byte, ö two, € three and 😀 four.
    // ÿ is U+00FF, the last character of ISO-8859-1: sent properly it is C3 BF, while encoding
    // those two bytes one by one would give C3 83 C2 BF.
    request.UserID = "Jörg€😀";
    request.strPIN = "ÿ";
    FaxWS::_ns1__FaxCoverResponse response;
    ASSERT_EQ(FaxWS::soap_call___ns3__GetFaxCoverList(soap, server.url("/fax/v5").c_str(), nullptr, &request,
                                                      &response),
              SOAP_OK);
    // The bytes on the wire are checked as well as what the server read, because the same mistake
    // made by both ends would cancel out and leave the server's text looking right.
    EXPECT_NE(capture.sent().find("<ns1:UserID>Jörg€😀</ns1:UserID><ns1:strPIN>ÿ</ns1:strPIN>"), std::string::npos);
    EXPECT_EQ(seenUser, "Jörg€😀");
    EXPECT_EQ(seenPin, "ÿ");
    ASSERT_NE(response.FaxCoverList, nullptr);
    EXPECT_TRUE(response.FaxCoverList->item.empty());
}

TEST_F(FaxWSCalls, SendFaxExOverTls)
{
    // The certificates are made inside the sandbox directory. Passing serverPem makes this server
    // speak TLS, and the client later checks it against caFile from the same set.
    const auto pki = loopback::makeTestPki(sandbox.dir());
    LoopbackServer server(Schema::Fax, pki.serverPem);
    std::wstring seenName;
    std::vector<unsigned char> seenData;
    loopback::on<FaxWSLoop::_ns1__SendFaxEx, FaxWSLoop::_ns1__FaxSendExResponse>(
        "SendFaxEx", [&](struct soap* s, auto& request, auto& response) {
            // The guards keep the handler from following a null pointer or indexing an empty list.
            // If a part is lost on the way, the variable stays empty and the comparison after the
            // call reports it.
            if (request.Recipients && !request.Recipients->item.empty())
                seenName = request.Recipients->item[0]->RecipName;
            if (request.FaxJobFiles && !request.FaxJobFiles->item.empty()) {
                const auto& data = request.FaxJobFiles->item[0]->FileData;
                // The bytes are copied because the request belongs to the server's context. The
                // length comes from __size, since the data may contain zero bytes.
                seenData.assign(data.__ptr, data.__ptr + data.__size);
            }
            response.return_ = true;
            response.FaxJobIds = FaxWSLoop::soap_new_ns1__FaxJobIds(s);
            for (const char* id : {"J-1", "J-2"}) {
                auto* jobId = FaxWSLoop::soap_new_ns1__FaxJobId(s);
                jobId->JobId = id;
                response.FaxJobIds->item.push_back(jobId);
            }
            // The number is larger than 32 bits can hold (4294967295 at most), so it comes back
            // unchanged only if both sides carry it in 64 bits.
            response.TTFP = 1234567890123LL;
            response.WSError = FaxWSLoop::soap_new_ns1__WSError(s);
            return SOAP_OK;
        });
    // This has to come before the call, since the authority is needed during the handshake, ahead
    // of any SOAP data.
    ASSERT_EQ(ulvsoap::useServerAuthentication(soap, pki.caFile), SOAP_OK);

    FaxWS::ns1__FaxJobRecipient recipient;
    recipient.RecipFaxNumber = "+41 44 000 00 00";
    // The name holds a character outside the 16-bit range, which takes two units in UTF-16 but one
    // in a 32-bit wchar_t. The check after the call converts back with fromWide, so it does not
    // depend on the width of wchar_t.
    recipient.RecipName = ulvsoap::toWide(u"Anna 😀 Müller");
    FaxWS::ns1__FaxJobRecipients recipients;
    recipients.item.push_back(&recipient);
    // The array has a zero byte before its end and a byte above 0x7F, so code that stopped at a
    // zero or treated the data as text would lose or change some of it.
    unsigned char bytes[] = {0x49, 0x49, 0x2A, 0x00, 0xFF};
    FaxWS::ns1__FaxJobFile file;
    file.FileIndex = 1;
    file.FileTypeId = 3;
    file.FileData.__ptr = bytes;
    file.FileData.__size = sizeof bytes;
    FaxWS::ns1__FaxJobFiles files;
    files.item.push_back(&file);
    FaxWS::ns1__FaxJob job;
    job.CoverName = "Standard";
    FaxWS::_ns1__SendFaxEx request;
    request.UserID = "u";
    request.strPIN = "p";
    // The request refers to the locals above by address, as the lists do to their items, so all of
    // them must stay alive until the call has returned.
    request.Recipients = &recipients;
    request.FaxJobFiles = &files;
    request.JobDetails = &job;
    FaxWS::_ns1__FaxSendExResponse response;
    ASSERT_EQ(FaxWS::soap_call___ns3__SendFaxEx(soap, server.url("/fax/v5").c_str(), nullptr, &request, &response),
              SOAP_OK);
    EXPECT_EQ(ulvsoap::fromWide(seenName), u"Anna 😀 Müller");
    EXPECT_EQ(seenData, std::vector<unsigned char>(bytes, bytes + sizeof bytes));
    EXPECT_TRUE(response.return_);
    ASSERT_NE(response.FaxJobIds, nullptr);
    ASSERT_EQ(response.FaxJobIds->item.size(), 2u);
    EXPECT_EQ(response.FaxJobIds->item[1]->JobId, "J-2");
    EXPECT_EQ(response.TTFP, 1234567890123LL);
}

TEST_F(FaxWSCalls, WrongAuthorityIsRefused)
{
    const auto pki = loopback::makeTestPki(sandbox.dir());
    LoopbackServer server(Schema::Fax, pki.serverPem);
    // With this handler in place the server could answer, so the call can fail only because of the
    // certificate.
    serveCoverList({"A"});
    ASSERT_EQ(ulvsoap::useServerAuthentication(soap, pki.otherCaFile), SOAP_OK);
    FaxWS::_ns1__GetFaxCoverList request;
    FaxWS::_ns1__FaxCoverResponse response;
    EXPECT_EQ(FaxWS::soap_call___ns3__GetFaxCoverList(soap, server.url("/fax/v5").c_str(), nullptr, &request,
                                                      &response),
              SOAP_SSL_ERROR);
    EXPECT_EQ(response.FaxCoverList, nullptr);
    // The handshake ends before any HTTP is sent, so the server has recorded no request: user name
    // and PIN did not leave the client.
    EXPECT_TRUE(server.requests().empty());
}

// The staging switch decides the default endpoint at the moment of each call;
// an endpoint given by the caller always wins.
TEST_F(FaxWSCalls, StagingSwitchChoosesTheTestHost)
{
    const auto pki = loopback::makeTestPki(sandbox.dir());
    LoopbackServer production(Schema::Fax, pki.serverPem);
    LoopbackServer test(Schema::Fax, pki.serverPem);
    // The two settings replace the host part of the default endpoints, which brings calls without
    // an explicit endpoint to the two local servers.
    setHost("ServiceHost", production.hostAndPort());
    setHost("ServiceTestHost", test.hostAndPort());
    serveCoverList({"A"});

    struct Case {
        std::optional<std::string> variable;
        bool explicitEndpoint;
        LoopbackServer* expected;
    };
    // What counts is whether the variable exists, not its value: empty, "0" and "yes" all lead to
    // the test host. In the last row the switch is on as well, but the caller names an endpoint,
    // and the request goes to production.
    const Case cases[] = {
        {std::nullopt, false, &production},
        {"", false, &test},
        {"0", false, &test},
        {"yes", false, &test},
        {"1", true, &production},
    };
    for (const auto& c : cases) {
        sandbox.setEnv("BXOSTAGING", c.variable);
        ulvsoap::setStagingFromEnvironment();
        ASSERT_EQ(ulvsoap::useServerAuthentication(soap, pki.caFile), SOAP_OK);
        // The servers keep their requests across the rounds, so a new one is recognised by the
        // count. In the last row production already has the request of the first row: before is 1
        // and the wait is for 2.
        const std::size_t before = c.expected->requests().size();
        FaxWS::_ns1__GetFaxCoverList request;
        FaxWS::_ns1__FaxCoverResponse response;
        const std::string endpoint = production.url("/fax/v5");
        EXPECT_EQ(FaxWS::soap_call___ns3__GetFaxCoverList(soap, c.explicitEndpoint ? endpoint.c_str() : nullptr,
                                                          nullptr, &request, &response),
                  SOAP_OK)
            << c.variable.value_or("(unset)");
        ASSERT_TRUE(c.expected->waitForRequests(before + 1)) << c.variable.value_or("(unset)");
        EXPECT_EQ(loopback::requestLine(c.expected->requests().back()), "POST /fax/v5 HTTP/1.1");
        // Releases what this round's reply occupied. It comes after the last use of response,
        // whose pointers are no longer valid from here on.
        soap_destroy(soap);
        soap_end(soap);
    }
    // The totals rule out a stray request to the wrong server: rows one and five make 2 for
    // production, rows two to four make 3 for the test host.
    EXPECT_EQ(production.requests().size(), 2u);
    EXPECT_EQ(test.requests().size(), 3u);
}

TEST_F(FaxWSCalls, DefaultEndpointsFollowTheSwitch)
{
    ulvsoap::g_staging = 0;
    EXPECT_EQ(ulvsoap::faxServiceEndpoint(), "https://ws.ulvonline.example/fax/v5");
    ulvsoap::g_staging = 1;
    EXPECT_EQ(ulvsoap::faxServiceEndpoint(), "https://ws-test.ulvonline.example/fax/v5");
    // A setting that would change the path is not taken.
    setHost("ServiceTestHost", "evil.example/other?");
    // The slash in the value would end the host name and the question mark would push /fax/v5 into
    // the query. setHost requires that storing the value succeeds, so it is faxServiceEndpoint
    // that has to turn it down, and it falls back to the built-in test host.
    EXPECT_EQ(ulvsoap::faxServiceEndpoint(), "https://ws-test.ulvonline.example/fax/v5");
    // A port after the host name is accepted, as the staging test also needs for its local
    // servers.
    setHost("ServiceTestHost", "test.example:8443");
    EXPECT_EQ(ulvsoap::faxServiceEndpoint(), "https://test.example:8443/fax/v5");
}

TEST_F(FaxWSCalls, FalseReturnIsNotAnErrorAndFaultsAreCodes)
{
    LoopbackServer server(Schema::Fax);
    // One handler plays three outcomes, chosen by the job id: a fault that blames the sender, a
    // fault that blames the server, and a regular reply that says no.
    loopback::on<FaxWSLoop::_ns1__CancelFax, FaxWSLoop::_ns1__CancelFaxResponse>(
        "CancelFax", [](struct soap* s, auto& request, auto& response) {
            if (request.JobId == "client")
                return soap_sender_fault(s, "bad job id", nullptr);
            if (request.JobId == "server")
                return soap_receiver_fault(s, "service down", nullptr);
            // A refusal by the service is still a complete SOAP reply, so the call returns
            // SOAP_OK. A caller has to look at return_ and WSError to learn that the job was not
            // cancelled.
            response.return_ = false;
            response.WSError = FaxWSLoop::soap_new_ns1__WSError(s);
            response.WSError->ErrorCode = 17;
            response.WSError->ErrorString = "unknown job";
            return SOAP_OK;
        });
    struct Case {
        const char* jobId;
        int result;
    };
    for (const Case c : {Case{"J-9", SOAP_OK}, Case{"client", SOAP_CLI_FAULT}, Case{"server", SOAP_SVR_FAULT}}) {
        FaxWS::_ns1__CancelFax request;
        request.JobId = c.jobId;
        FaxWS::_ns1__CancelFaxResponse response;
        EXPECT_EQ(FaxWS::soap_call___ns3__CancelFax(soap, server.url("/fax/v5").c_str(), nullptr, &request, &response),
                  c.result)
            << c.jobId;
        if (c.result == SOAP_OK) {
            EXPECT_FALSE(response.return_);
            ASSERT_NE(response.WSError, nullptr);
            EXPECT_EQ(response.WSError->ErrorCode, 17);
            EXPECT_EQ(response.WSError->ErrorString, "unknown job");
        } else {
            // A fault takes the place of the response element, so the response object keeps its
            // defaults. That the pointer is still null shows that nothing was filled in halfway.
            EXPECT_EQ(response.WSError, nullptr);
        }
        soap_destroy(soap);
        soap_end(soap);
    }
}

TEST_F(FaxWSCalls, NullResponseSendsWithoutReading)
{
    LoopbackServer server(Schema::Fax);
    serveCoverList({"A"});
    loopback::WireCapture capture(soap);
    FaxWS::_ns1__CheckService request;
    // The null response makes the call return once the request is sent. No handler for
    // CheckService is set here, and none is needed: the client does not read what the server
    // answers.
    EXPECT_EQ(FaxWS::soap_call___ns3__CheckService(soap, server.url("/fax/v5").c_str(), "custom", &request, nullptr),
              SOAP_OK);
    EXPECT_EQ(loopback::httpHeader(capture.sent(), "SOAPAction"), "\"custom\"");
    EXPECT_EQ(loopback::soapBody(capture.sent()), "<ns1:CheckService></ns1:CheckService>");
    // Because the client did not wait for an answer, the server may not have taken in the request
    // yet when the call returns, hence the wait in place of a look at the count.
    ASSERT_TRUE(server.waitForRequests(1));
}

// Writers, without a network: the fields in the order and kinds of the
// service, required pointers as nil, empty lists as empty elements.
TEST(FaxWSWriters, ElementsAsWritten)
{
    ulvtest::Sandbox sandbox;
    FaxWS::ns1__FaxJobRecipients noRecipients;
    FaxWS::ns1__FaxJobFiles noFiles;
    // JobDetails stays null. Unlike an optional field it is required, so it is written as an
    // element with xsi:nil="true". The unset PIN is a plain string and comes out as <ns1:strPIN/>,
    // the empty lists as a start and an end tag.
    FaxWS::_ns1__SendFaxEx withoutDetails;
    withoutDetails.UserID = "u";
    withoutDetails.Recipients = &noRecipients;
    withoutDetails.FaxJobFiles = &noFiles;

    FaxWS::ns1__FaxJobRecipient plain;
    plain.RecipFaxNumber = "123";
    plain.RecipName = L"Bob";

    // Two of the optional fields are set, and they must follow RecipSecureCSID without a trace of
    // those left null in between. The last name is wide text and has to come out as UTF-8.
    FaxWS::ns1__FaxJobRecipient someOptional;
    std::wstring lastName = L"Ørsted";
    std::string field12 = "f12";
    someOptional.RecipLastName = &lastName;
    someOptional.RecipField12 = &field12;

    // The user fields are not written side by side: UserField5 comes before ExceptionDestination,
    // UserField6 after CoverText. Setting just these two marks both places.
    FaxWS::ns1__FaxBroadcastJob broadcast;
    std::string user5 = "five", user6 = "six";
    broadcast.UserField5 = &user5;
    broadcast.UserField6 = &user6;
    broadcast.CoverText = "text";

    // The four bytes give two base64 groups: 'f', 'a', 'x' become ZmF4, and the single zero byte
    // becomes AA== with two padding signs. The zero is part of the data, as __size counts it.
    unsigned char bytes[] = {'f', 'a', 'x', 0};
    FaxWS::ns1__FaxJobFile file;
    file.FileIndex = 2;
    file.FileTypeId = 7;
    file.FileData.__ptr = bytes;
    file.FileData.__size = sizeof bytes;

    FaxWS::ns1__FaxJob job;
    FaxWS::_ns1__CheckService check;

    struct Case {
        const char* name;
        std::string written;
        std::string expected;
    };
    const Case cases[] = {
        {"bxformEx without job details, empty lists", loopback::writeElement(withoutDetails, "ns1:bxformEx"),
         "<ns1:bxformEx><ns1:UserID>u</ns1:UserID><ns1:strPIN/><ns1:Recipients></ns1:Recipients>"
         "<ns1:FaxJobFiles></ns1:FaxJobFiles><ns1:JobDetails xsi:nil=\"true\"/></ns1:bxformEx>"},
        {"recipient with no optional field", loopback::writeElement(plain, "ns1:item"),
         "<ns1:item><ns1:RecipFaxNumber>123</ns1:RecipFaxNumber><ns1:RecipCompany/>"
         "<ns1:RecipTitle/><ns1:RecipName>Bob</ns1:RecipName>"
         "<ns1:RecipSecureCSID/></ns1:item>"},
        {"recipient with some optional fields", loopback::writeElement(someOptional, "ns1:item"),
         "<ns1:item><ns1:RecipFaxNumber/><ns1:RecipCompany/>"
         "<ns1:RecipTitle/><ns1:RecipName/>"
         "<ns1:RecipSecureCSID/><ns1:RecipLastName>Ørsted</ns1:RecipLastName>"
         "<ns1:RecipField12>f12</ns1:RecipField12></ns1:item>"},
        {"broadcast job: user fields around the five texts", loopback::writeElement(broadcast, "ns1:JobDetails"),
         "<ns1:JobDetails><ns1:JobScheduleStartType>0</ns1:JobScheduleStartType>"
         "<ns1:JobScheduleStartDate/><ns1:JobExpiryDate/>"
         "<ns1:SenderCSID/><ns1:SenderName/><ns1:SenderCompany/>"
         "<ns1:SenderPhone/><ns1:SenderAddress1/>"
         "<ns1:SenderAddress2/><ns1:SenderCity/>"
         "<ns1:SenderState/><ns1:SenderZip/><ns1:SenderCountry/>"
         "<ns1:CoverName/><ns1:CoverSubject/><ns1:Resolution/>"
         "<ns1:UserField5>five</ns1:UserField5><ns1:ExceptionDestination/>"
         "<ns1:SenderFax/><ns1:SoftwareClient/><ns1:CoverText>text</ns1:CoverText>"
         "<ns1:UserField6>six</ns1:UserField6></ns1:JobDetails>"},
        {"file data as base64", loopback::writeElement(file, "ns1:item"),
         "<ns1:item><ns1:FileIndex>2</ns1:FileIndex><ns1:FileTypeId>7</ns1:FileTypeId>"
         "<ns1:FileData>ZmF4AA==</ns1:FileData></ns1:item>"},
        {"check service", loopback::writeElement(check, "ns1:CheckService"), "<ns1:CheckService></ns1:CheckService>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, c.expected) << c.name;

    // A reset job writes its 19 fields that are always written, no user field.
    const std::string reset = loopback::writeElement(job, "ns1:JobDetails");
    // Matches one child without nested elements, either self-closed or with text between a start
    // and an end tag of the ns1 prefix.
    static const std::regex child(R"(<ns1:\w+(/>|>[^<]*</ns1:\w+>))");
    // The offset 16 is the length of <ns1:JobDetails>, so counting starts at the first child. The
    // distance between the first match and the end iterator is the number of matches.
    EXPECT_EQ(std::distance(std::sregex_iterator(reset.begin() + 16, reset.end(), child), std::sregex_iterator()), 19)
        << reset;
    EXPECT_EQ(reset.find("UserField"), std::string::npos);
    // In this job type NotifyType follows SoftwareClient, where the broadcast job above goes on
    // with CoverText.
    EXPECT_NE(reset.find("<ns1:SoftwareClient/><ns1:NotifyType>0</ns1:NotifyType>"),
              std::string::npos);
}

}  // namespace

// An answer that keeps coming, a byte now and then, ends at the answer's
// deadline (the receive wait of the context, 5 s for the test client):
// the client gives up and closes while the server still sends.
TEST_F(FaxWSCalls, TricklingAnswerEndsAtItsDeadline)
{
    LoopbackServer server(Schema::Fax);
    // The header promises 100000 bytes and brings the first of them, the '<' after the blank line,
    // so the client starts on a body that never becomes complete. Being static, the string can be
    // used in the lambda without a capture.
    static const std::string header = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                                      "Content-Length: 100000\r\n\r\n<";
    server.replyStream(
        [](const LoopbackServer::Sender& send) {
            if (!send(header.data(), header.size()))
                return;
            // A byte arrives every 200 ms, so a limit on the silence between two bytes would never
            // be reached. Only a deadline for the whole answer can end the call, after about 25
            // bytes at 5 s. The send that fails once the client has closed ends the loop early.
            for (int i = 0; i < 150; ++i) {  // 30 s at most
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (!send("a", 1))
                    return;
            }
        },
        30);
    FaxWS::_ns1__GetFaxCoverList request;
    FaxWS::_ns1__FaxCoverResponse response;
    // Any error will do; the test does not tie itself to a particular code.
    EXPECT_NE(FaxWS::soap_call___ns3__GetFaxCoverList(soap, server.url("/fax/v5").c_str(), nullptr, &request,
                                                      &response),
              SOAP_OK);
    soap_destroy(soap);
    soap_end(soap);
    soap_force_closesock(soap);
    // A stream sent to its end would come to the header plus 150 bytes. Fewer means that the
    // server was cut off while it was still sending.
    EXPECT_LT(server.streamedBytes(), header.size() + 150);
}
