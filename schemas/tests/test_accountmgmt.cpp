// The account-management calls against a loopback server generated from the
// same header: both bindings' bytes, the default and given SOAP actions, the
// endpoint path, replies with parts missing, and the fault table.
#include <gtest/gtest.h>

#include "ulvsoap/runtime.h"  // before any generated schema header

#include "AccountMgmtLoopH.h"
#include "loopback_server.h"
#include "sandbox.h"
#include "test_client.h"
#include "test_pki.h"
#include "ulvsoap/accountmgmt.h"
#include "ulvsoap/tls.h"
#include "wire_capture.h"

using loopback::LoopbackServer;
using loopback::Schema;

namespace {

// Used to build the loopback URLs and to check the request line, and also expected at the end of
// the endpoint the library builds itself.
const char* const kPath = "/acctmgmt/v4.5/acctmgmtws.asmx";

// Gives each test a fresh client context and an empty handler table. Tests create their own
// LoopbackServer, and because that is a local of the test body, it is destroyed before TearDown
// frees the client and before the fixture members its handlers write to are gone.
class AccountMgmtCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The staging switch and the handler table are process-wide, so whatever an earlier test
        // left in them has to be reset before this one starts.
        ulvsoap::g_staging = 0;
        loopback::clearHandlers();
        soap = loopback::newTestClient();
    }
    void TearDown() override { loopback::freeTestClient(soap); }
    // Releases what the last call deserialized but keeps the context for the next call. Pointers
    // inside a response dangle afterwards, so tests check or copy what they need before calling
    // this.
    void endExchange()
    {
        soap_destroy(soap);
        soap_end(soap);
    }
    // Serves GetAuthenticatedUserAccount: an account whose default cover page
    // is `cover`, or as much of the path as `depth` says (0: no result).
    void serveAccount(int depth, const std::string& cover = "Company cover")
    {
        // The handler runs later, when a request arrives, so `depth` and `cover` are captured by
        // value. It also keeps `this` for seenUser, which ties it to the lifetime of the fixture.
        // Calling serveAccount again registers a handler under the same operation name, which is
        // how one test steps through several depths.
        loopback::on<AccountMgmtLoop::_ns2__GetAuthenticatedUserAccount,
                     AccountMgmtLoop::_ns2__GetAuthenticatedUserAccountResponse>(
            "GetAuthenticatedUserAccount", [this, depth, cover](struct soap* s, auto& request, auto& response) {
                // Each level of the request is optional and may be null, so all are tested before
                // the name is copied out. The copy is needed because the request object belongs to
                // the server's exchange.
                if (request.request && request.request->Authentication && request.request->Authentication->Username)
                    seenUser = *request.request->Authentication->Username;
                // Each early return leaves the next pointer null. Depth 0 gives no result, 1 a
                // result with Success, 2 adds the account with its CustomerId, 3 the outbound
                // defaults, 4 a cover page without a name, and 5 the name as well.
                if (depth == 0)
                    return SOAP_OK;
                using namespace AccountMgmtLoop;
                // Allocated on the server's context `s`, which owns the reply objects and releases
                // them with the exchange; they must not be deleted here.
                auto* result = soap_new_ns2__GetAuthenticatedUserAccountResponse(s);
                response.GetAuthenticatedUserAccountResult = result;
                result->Success = true;
                if (depth == 1)
                    return SOAP_OK;
                result->UserAccount = soap_new_ns2__UserAccount(s);
                result->UserAccount->CustomerId = 4711;
                if (depth == 2)
                    return SOAP_OK;
                result->UserAccount->OutboundDefaults = soap_new_ns2__UserAccountOutboundDefaults(s);
                if (depth == 3)
                    return SOAP_OK;
                result->UserAccount->OutboundDefaults->CoverPage = soap_new_ns2__UserCoverPage(s);
                if (depth == 4)
                    return SOAP_OK;
                result->UserAccount->OutboundDefaults->CoverPage->Name = soap_new_std__string(s);
                *result->UserAccount->OutboundDefaults->CoverPage->Name = cover;
                return SOAP_OK;
            });
    }

    ulvtest::Sandbox sandbox;
    struct soap* soap = nullptr;
    std::string seenUser;
};

// Builds the nested request from static objects, so the returned pointer stays valid after the
// function ends. It stores the addresses of the caller's strings, which must outlive every call
// that uses the request. There is a single request object, so calling this again redirects the
// earlier pointer to the new strings.
AccountMgmt::_ns2__GetAuthenticatedUserAccount* accountRequest(std::string& user, std::string& password)
{
    using namespace AccountMgmt;
    static ns2__Authentication authentication;
    static ns2__GetAuthenticatedUserAccountRequest inner;
    static _ns2__GetAuthenticatedUserAccount request;
    authentication.Username = &user;
    authentication.Password = &password;
    inner.Authentication = &authentication;
    request.request = &inner;
    return &request;
}

// Makes the same call once through each binding and compares everything sent, headers included.
// The checks on the message after the loop look only at the first capture, which is enough once
// both are known to be equal.
TEST_F(AccountMgmtCalls, BothBindingsSendTheSameBytes)
{
    LoopbackServer server(Schema::Account);
    serveAccount(5);
    // The ampersand is there to exercise escaping: the body checked at the end must carry it as
    // &amp;.
    std::string user = "user@example.org", password = "s3cr&t";
    auto* request = accountRequest(user, password);
    const std::string endpoint = server.url(kPath);

    std::string sent[2];
    for (int binding = 0; binding < 2; ++binding) {
        // Made anew in each pass, so it holds one request only, and its destructor puts the
        // callbacks back before the next pass wraps them.
        loopback::WireCapture capture(soap);
        AccountMgmt::_ns2__GetAuthenticatedUserAccountResponse response;
        const int rc = binding == 0 ? AccountMgmt::soap_call___ns4__GetAuthenticatedUserAccount(
                                          soap, endpoint.c_str(), nullptr, request, &response)
                                    : AccountMgmt::soap_call___ns5__GetAuthenticatedUserAccount(
                                          soap, endpoint.c_str(), nullptr, request, &response);
        ASSERT_EQ(rc, SOAP_OK) << binding;
        ASSERT_NE(response.GetAuthenticatedUserAccountResult, nullptr);
        const auto* account = response.GetAuthenticatedUserAccountResult->UserAccount;
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(account->CustomerId, 4711);
        ASSERT_NE(account->OutboundDefaults, nullptr);
        ASSERT_NE(account->OutboundDefaults->CoverPage, nullptr);
        ASSERT_NE(account->OutboundDefaults->CoverPage->Name, nullptr);
        EXPECT_EQ(*account->OutboundDefaults->CoverPage->Name, "Company cover");
        // Copied now, because the capture and its buffer end with this pass.
        sent[binding] = capture.sent();
        endExchange();
    }
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(seenUser, user);
    const std::string& message = sent[0];
    EXPECT_EQ(loopback::requestLine(message), std::string("POST ") + kPath + " HTTP/1.1");
    EXPECT_EQ(loopback::httpHeader(message, "SOAPAction"), "\"AccountManagementWebservices/GetAuthenticatedUserAccount\"");
    EXPECT_EQ(loopback::httpHeader(message, "Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(loopback::httpHeader(message, "User-Agent"), "gSOAP/2.8");
    // Compared with the size of the captured body, so the escaped form counts: the ampersand in
    // the password takes five bytes, not one.
    EXPECT_EQ(loopback::httpHeader(message, "Content-Length"), std::to_string(loopback::httpBody(message).size()));
    EXPECT_NE(message.find("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""),
              std::string::npos);
    const auto ns4 = message.find("xmlns:ns4=\"AccountManagementWebservices/AccountManagementWebservicesSoap\"");
    const auto ns2 = message.find("xmlns:ns2=\"AccountManagementWebservices\"");
    const auto ns5 = message.find("xmlns:ns5=\"AccountManagementWebservices/AccountManagementWebservicesSoap12\"");
    const auto ns1 = message.find("xmlns:ns1=\"urn:FaxWS\"");
    // A failed find gives npos, the largest value, so a missing ns1, ns4 or ns2 already breaks one
    // of the comparisons. A missing ns5 would pass them all, hence the separate test for it.
    EXPECT_TRUE(ns1 < ns4 && ns4 < ns2 && ns2 < ns5 && ns5 != std::string::npos);
    // Password comes before Username although accountRequest assigns them the other way round: the
    // serializer decides the order of elements, not the assignments.
    EXPECT_EQ(loopback::soapBody(message),
              "<ns2:GetAuthenticatedUserAccount><ns2:request><ns2:Authentication>"
              "<ns2:Password>s3cr&amp;t</ns2:Password><ns2:Username>user@example.org</ns2:Username>"
              "</ns2:Authentication></ns2:request></ns2:GetAuthenticatedUserAccount>");
}

// Cuts the reply off one level deeper in each pass and checks that the client sees null exactly
// from that level on. At depth 2, for example, the result and the account are present, while the
// outbound defaults and everything below them are null.
TEST_F(AccountMgmtCalls, MissingPartsOfTheReplyStayNull)
{
    LoopbackServer server(Schema::Account);
    std::string user = "u", password = "p";
    auto* request = accountRequest(user, password);
    // Stops at 4, because the complete reply of depth 5 is already checked by the test of both
    // bindings.
    for (int depth = 0; depth <= 4; ++depth) {
        serveAccount(depth);
        AccountMgmt::_ns2__GetAuthenticatedUserAccountResponse response;
        ASSERT_EQ(AccountMgmt::soap_call___ns5__GetAuthenticatedUserAccount(soap, server.url(kPath).c_str(), nullptr,
                                                                            request, &response),
                  SOAP_OK)
            << depth;
        const auto* result = response.GetAuthenticatedUserAccountResult;
        EXPECT_EQ(result != nullptr, depth >= 1) << depth;
        // The chain stops at the first null pointer, so the same expressions work at every depth
        // without dereferencing a missing part.
        EXPECT_EQ(result && result->UserAccount, depth >= 2) << depth;
        EXPECT_EQ(result && result->UserAccount && result->UserAccount->OutboundDefaults, depth >= 3) << depth;
        EXPECT_EQ(result && result->UserAccount && result->UserAccount->OutboundDefaults &&
                      result->UserAccount->OutboundDefaults->CoverPage,
                  depth >= 4)
            << depth;
        // Name can be reached only at this depth, where the cover page exists but was sent without
        // one.
        if (depth == 4)
            EXPECT_EQ(result->UserAccount->OutboundDefaults->CoverPage->Name, nullptr);
        endExchange();
    }
}

TEST_F(AccountMgmtCalls, ActionsAndNullResponse)
{
    LoopbackServer server(Schema::Account);
    loopback::on<AccountMgmtLoop::_ns2__CheckService, AccountMgmtLoop::_ns2__CheckServiceResponse>(
        "CheckService", [](struct soap* s, auto&, auto& response) {
            response.CheckServiceResult = AccountMgmtLoop::soap_new_std__string(s);
            *response.CheckServiceResult = "up";
            return SOAP_OK;
        });
    struct Case {
        const char* action;
        const char* header;
    };
    // A null action selects the default of the operation, while an empty string is a value of its
    // own and is sent as a pair of quotes. Any other action is sent as given, inside quotes.
    for (const Case c : {Case{nullptr, "\"AccountManagementWebservices/CheckService\""}, Case{"", "\"\""},
                         Case{"urn:other", "\"urn:other\""}}) {
        loopback::WireCapture capture(soap);
        AccountMgmt::_ns2__CheckService request;
        AccountMgmt::_ns2__CheckServiceResponse response;
        ASSERT_EQ(AccountMgmt::soap_call___ns4__CheckService(soap, server.url(kPath).c_str(), c.action, &request,
                                                             &response),
                  SOAP_OK);
        EXPECT_EQ(loopback::httpHeader(capture.sent(), "SOAPAction"), c.header);
        // A request without members is still written as an opening and a closing tag, not as a
        // self-closing one.
        EXPECT_EQ(loopback::soapBody(capture.sent()), "<ns2:CheckService></ns2:CheckService>");
        ASSERT_NE(response.CheckServiceResult, nullptr);
        EXPECT_EQ(*response.CheckServiceResult, "up");
        endExchange();
    }
    // No response object: sent, nothing read.
    const std::size_t before = server.requests().size();
    AccountMgmt::_ns2__CheckService request;
    // The call returns without waiting for an answer, so the server may still be reading the
    // request. Hence the bounded wait for one more than the requests counted before; after the
    // three calls of the loop that means a fourth.
    EXPECT_EQ(AccountMgmt::soap_call___ns5__CheckService(soap, server.url(kPath).c_str(), nullptr, &request, nullptr),
              SOAP_OK);
    EXPECT_TRUE(server.waitForRequests(before + 1));
}

// Faults and bodies that hold no response, as the result codes say.
TEST_F(AccountMgmtCalls, FaultTable)
{
    LoopbackServer server(Schema::Account);
    // The envelope prefixes `s` here and `e` below differ from the client's own SOAP-ENV, so
    // replies have to be matched by namespace and not by prefix.
    const std::string soap11 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                               "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                               "xmlns:a=\"AccountManagementWebservices\"><s:Body>";
    const std::string soap12 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                               "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
                               "xmlns:a=\"AccountManagementWebservices\"><e:Body>";
    // `code` is the complete qualified name, prefix included, so a case can also name a code
    // outside the envelope namespace, such as a:Busy.
    const auto fault11 = [&](const std::string& code) {
        return soap11 + "<s:Fault><faultcode>" + code + "</faultcode><faultstring>no</faultstring></s:Fault>" +
               "</s:Body></s:Envelope>";
    };
    const auto fault12 = [&](const std::string& code) {
        return soap12 + "<e:Fault><e:Code><e:Value>" + code +
               "</e:Value></e:Code><e:Reason><e:Text xml:lang=\"en\">no</e:Text></e:Reason></e:Fault>"
               "</e:Body></e:Envelope>";
    };
    struct Case {
        const char* name;
        std::string reply;
        int result;
    };
    // The SOAP 1.2 codes Sender and Receiver must give the same results as Client and Server, 1
    // and 2. A code from another namespace gives 12. In the last case an unknown element precedes
    // the result and must be skipped for the call to return 0.
    const Case cases[] = {
        {"Client", fault11("s:Client"), 1},
        {"Server", fault11("s:Server"), 2},
        {"MustUnderstand", fault11("s:MustUnderstand"), 8},
        {"VersionMismatch", fault11("s:VersionMismatch"), 39},
        {"another code", fault11("a:Busy"), 12},
        {"SOAP 1.2 Sender", fault12("e:Sender"), 1},
        {"SOAP 1.2 Receiver", fault12("e:Receiver"), 2},
        {"another element", soap11 + "<a:ListStatesResponse/></s:Body></s:Envelope>", 3},
        {"no element", soap11 + "</s:Body></s:Envelope>", 6},
        {"SOAP 1.2 reply with an unknown element",
         soap12 + "<a:CheckServiceResponse><a:Later>x</a:Later><a:CheckServiceResult>up</a:CheckServiceResult>"
                  "</a:CheckServiceResponse></e:Body></e:Envelope>",
         0},
    };
    // Services send faults with HTTP status 500; some send them with 200.
    for (const int status : {500, 200}) {
        for (const auto& c : cases) {
            // Matches the closing part of a Fault tag under either prefix. The seven fault replies
            // run with both statuses and the other three only with 200, which makes 17 calls.
            const bool fault = c.reply.find("Fault>") != std::string::npos;
            if (!fault && status != 200)
                continue;
            // A raw reply stays in force until the next one replaces it, so it is set before every
            // call.
            server.replyRaw(c.reply, status);
            AccountMgmt::_ns2__CheckService request;
            AccountMgmt::_ns2__CheckServiceResponse response;
            EXPECT_EQ(AccountMgmt::soap_call___ns4__CheckService(soap, server.url(kPath).c_str(), nullptr, &request,
                                                                 &response),
                      c.result)
                << c.name << ", HTTP " << status;
            if (c.result == 0) {
                ASSERT_NE(response.CheckServiceResult, nullptr);
                EXPECT_EQ(*response.CheckServiceResult, "up");
            } else {
                // The context holds a fault for the caller's log.
                EXPECT_NE(soap_fault_string(soap), nullptr) << c.name;
            }
            endExchange();
        }
    }
}

// A reply in a SOAP 1.2 envelope does not turn the next request into one.
TEST_F(AccountMgmtCalls, NextRequestAfterASoap12ReplyIsSoap11)
{
    LoopbackServer server(Schema::Account);
    // An empty response element is enough for the call to succeed; its missing result only leaves
    // a null pointer.
    server.replyRaw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
                    "xmlns:a=\"AccountManagementWebservices\"><e:Body><a:CheckServiceResponse/></e:Body></e:Envelope>");
    AccountMgmt::_ns2__CheckService request;
    AccountMgmt::_ns2__CheckServiceResponse response;
    ASSERT_EQ(AccountMgmt::soap_call___ns4__CheckService(soap, server.url(kPath).c_str(), nullptr, &request, &response),
              SOAP_OK);
    endExchange();
    // Created after the first exchange, so it holds the second request alone. That request goes
    // through the other binding, whose namespace ends in Soap12, and must still use the SOAP 1.1
    // envelope and content type.
    loopback::WireCapture capture(soap);
    ASSERT_EQ(AccountMgmt::soap_call___ns5__CheckService(soap, server.url(kPath).c_str(), nullptr, &request, &response),
              SOAP_OK);
    EXPECT_NE(capture.sent().find("xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""), std::string::npos);
    EXPECT_EQ(loopback::httpHeader(capture.sent(), "Content-Type"), "text/xml; charset=utf-8");
}

// Follows the staging switch from the environment variable to the endpoint and on to a real TLS
// call, then switches it back.
TEST_F(AccountMgmtCalls, StagingSwitchChoosesTheTestHost)
{
    // The staging endpoint is https, so the server needs a certificate, and the client needs the
    // authority that signed it.
    const auto pki = loopback::makeTestPki(sandbox.dir());
    LoopbackServer test(Schema::Account, pki.serverPem);
    const std::string host = test.hostAndPort();
    ASSERT_TRUE(loopback::setServiceSetting("ServiceTestHost", host));

    // The test host is already stored at this point, yet the production endpoint is returned: the
    // setting has no effect until staging is on.
    EXPECT_EQ(ulvsoap::accountServiceEndpoint(), "https://ws.ulvonline.example/acctmgmt/v4.5/acctmgmtws.asmx");
    sandbox.setEnv("BXOSTAGING", "");
    // Changing the variable alone does nothing; g_staging follows it only when this is called.
    ulvsoap::setStagingFromEnvironment();
    EXPECT_EQ(ulvsoap::g_staging, 1);
    // The stored setting carries the port too, so the endpoint leads to the loopback server's
    // random port.
    EXPECT_EQ(ulvsoap::accountServiceEndpoint(), "https://" + host + kPath);

    serveAccount(5, "Staging cover");
    // Has to come before the call, since the server's certificate is signed by an authority made
    // just for this test.
    ASSERT_EQ(ulvsoap::useServerAuthentication(soap, pki.caFile), SOAP_OK);
    std::string user = "u", password = "p";
    AccountMgmt::_ns2__GetAuthenticatedUserAccountResponse response;
    // The null endpoint makes the call use the configured service address, which now names the
    // loopback server; a URL passed here would bypass what is being tested.
    ASSERT_EQ(AccountMgmt::soap_call___ns5__GetAuthenticatedUserAccount(soap, nullptr, nullptr,
                                                                        accountRequest(user, password), &response),
              SOAP_OK);
    // Asserted first, because the next line indexes the list of requests and needs at least one
    // entry.
    ASSERT_TRUE(test.waitForRequests(1));
    EXPECT_EQ(loopback::requestLine(test.requests()[0]), std::string("POST ") + kPath + " HTTP/1.1");
    EXPECT_EQ(*response.GetAuthenticatedUserAccountResult->UserAccount->OutboundDefaults->CoverPage->Name,
              "Staging cover");

    // Removing the variable and reading the environment again must turn staging off, which also
    // leaves the global as this test found it.
    sandbox.setEnv("BXOSTAGING", std::nullopt);
    ulvsoap::setStagingFromEnvironment();
    EXPECT_EQ(ulvsoap::g_staging, 0);
}

}  // namespace
