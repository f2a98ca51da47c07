// onx.cgw loaded as the hosts load it, configured through the registry and
// sending to the loopback online service over TLS: the entry points, the
// request on the wire, the result codes, the sent-jobs rows and the log.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "AccountMgmtLoopH.h"
#include "FaxWSLoopH.h"
#include "childrun.h"
#include "hangup_server.h"
#include "pipechild.h"
#include "onxtest.h"
#include "test_client.h"
#include "ulvhlps/registry.h"
#include "ulvsoap/wire_text.h"
#include "wire_capture.h"

using namespace onxtest;

namespace {

// Takes the SOAP body out of a recorded HTTP request and drops the namespace declarations, so that
// expected texts can be written with bare prefixes such as "ns1:".
std::string requestBody(const std::string& request) {
    return loopback::withoutNamespaceDeclarations(loopback::soapBody(request));
}

// The requests once `count` have been recorded (the server records each
// after it closed the connection, a moment after the client has its answer).
std::vector<std::string> settled(const loopback::LoopbackServer& server, std::size_t count) {
    // The count covers what this server has received since it was made, not since the last call:
    // after a second send in the same test the caller asks for 2 and looks at index 1.
    server.waitForRequests(count);
    return server.requests();
}

// Dates of the job in a request body replaced by their shape.
std::string withoutDates(const std::string& body) {
    // Only dates ending in "+00:00" match. A date sent with another offset or in another shape
    // stays as it is and makes the comparison fail.
    static const std::regex date(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00)");
    return std::regex_replace(body, date, "DATE");
}

// Handlers are shared by the whole process, so they are cleared before and after each test;
// otherwise an answer registered by one test could serve the next. The gateway itself is loaded
// once and shared through g.
class OnxGateway : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, which would otherwise call
        // through null entry points.
        ASSERT_NE(gateway().module, nullptr);
        loopback::clearHandlers();
    }
    void TearDown() override { loopback::clearHandlers(); }
    const Gateway& g = gateway();
};

// "BXOSTAGING" in the environment when the gateway is loaded, even empty,
// sends every request to the test host. The switch is read once per load:
// the case runs in a process of its own.
TEST(OnxStaging, AnEmptyValueSelectsTheTestHost) {
    // The variable tells the two roles apart: without it the test starts its own program again
    // with the variable set, and with it the process does the real check.
    if (!std::getenv("ONX_STAGING_CHILD")) {
        // readlink writes no terminating NUL. The zeroed buffer and the one byte held back from
        // its size make sure that the path ends.
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        // The status is 0 only if the child ran and its test passed; a child that hangs is ended
        // by timeout and gives another status. Its output is discarded, so to see why it failed,
        // run the program by hand with ONX_STAGING_CHILD set.
        const int rc = std::system(("ONX_STAGING_CHILD=1 timeout 900 '" + std::string(self) +
                                    "' --gtest_filter=OnxStaging.AnEmptyValueSelectsTheTestHost > /dev/null 2>&1")
                                       .c_str());
        EXPECT_EQ(rc, 0);
        return;
    }
    // Had the copy been loaded already, the switch would have been read before this test could set
    // it.
    ASSERT_FALSE(gatewayLoaded());
    OnlineClient client;
    client.box.setEnv("BXOSTAGING", "");
    ASSERT_NE(gateway().module, nullptr);
    // The variable is taken away between loading and sending: the send below still has to use the
    // test host, which shows that the value was kept from the load.
    client.box.setEnv("BXOSTAGING", std::nullopt);
    ASSERT_TRUE(loopback::setServiceSetting("ServiceTestHost", client.server->hostAndPort()));
    // The normal host points at an address where the loopback server does not listen, so the send
    // can only succeed by way of "ServiceTestHost".
    ASSERT_TRUE(loopback::setServiceSetting("ServiceHost", "127.0.0.1:1"));
    acceptWithJobIds({"J-1"});
    Job job;
    job.addRecipient("555");
    EXPECT_EQ(gateway().send(nullptr, job.finish()), CGW_OK);
    EXPECT_EQ(settled(*client.server, 1).size(), 1u);
}

TEST_F(OnxGateway, FixedAnswersOfTheEntryPoints) {
    OnlineClient client;
    // The index into this table is the capability number passed to caps(). Numbers just outside
    // it, 10 and -1, must answer 0.
    const int expected[] = {1, 0, 1, 0, 1, 0, 1, 1, 0, 1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(g.caps(i), expected[i]) << i;
    EXPECT_EQ(g.caps(10), 0);
    EXPECT_EQ(g.caps(-1), 0);
    GatewayInfoRecord info{};
    // A marker instead of zero, because a gateway that cleared the field would go unnoticed in a
    // zeroed record.
    info.reserved = 0xA5A5A5A5u;
    g.info(&info);
    EXPECT_EQ(info.reserved, 0xA5A5A5A5u);
    EXPECT_STREQ(info.name, "ONX");
    EXPECT_STREQ(info.description, "Ulv Online Fax Service Gateway");
    // The logon calls accept a user that is not the configured one, and sendPlain accepts a null
    // job. The last check of the test shows that none of this reached the service.
    EXPECT_EQ(g.logon(0, "x"), CGW_OK);
    EXPECT_EQ(g.logonEx(0, "x", "y", 0), CGW_OK);
    EXPECT_EQ(g.logoff(0), CGW_OK);
    EXPECT_EQ(g.sendPlain(nullptr, nullptr), CGW_OK);
    // No bxaddrbk.so beside the copy: no address book, and no picker.
    EXPECT_EQ(g.book(nullptr, nullptr, nullptr), CGW_E_NOCALLBACK);
    // The counter is static so that the lambda needs no capture; only a lambda without one
    // converts to the plain function pointer that book() takes.
    static int calls = 0;
    auto count = [](const RecipientRecord*, void*) -> std::int32_t { return ++calls; };
    g.initBook(nullptr, 1);
    // With a callback the call succeeds, yet the callback is not run: no address book means no
    // recipients to hand over.
    EXPECT_EQ(g.book(nullptr, nullptr, count), CGW_OK);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(client.server->requests().empty());
}

// The example job: two recipients (a number with blanks, a name beyond the
// BMP), a subject, two attachments whose folder has a dot in its name.
TEST_F(OnxGateway, RequestBytesAndRowsOfTheExampleJob) {
    OnlineClient client;
    acceptWithJobIds({"J-100", "J-101"});
    Job job;
    job.addRecipient(" 044 000 00 00 ", u"Anna");
    job.addRecipient("+41440000001", u16("Zoë 😀"));
    job.subject = u"Offer";
    // The dot in the folder's name matters for "scan", which has no extension: a search for the
    // last dot in the whole path would find ".v2/scan". The expected type id for that file is 0.
    const std::string folder = client.box.path("docs.v2");
    job.attach(client.write("docs.v2/report.docx", "DOCX"));
    job.attach(client.write("docs.v2/scan", std::string("\x49\x49\x2a\x00", 4)));
    // The clock is read on both sides of the send, because the start date is taken somewhere
    // inside it and can only be checked against a range.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(g.send(nullptr, job.finish()), CGW_OK);
    const std::time_t after = std::time(nullptr);

    auto requests = settled(*client.server, 1);
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(loopback::requestLine(request), "POST /fax/v5 HTTP/1.1");
    EXPECT_EQ(loopback::httpHeader(request, "SOAPAction"), "\"\"");
    EXPECT_EQ(loopback::httpHeader(request, "Content-Type"), "text/xml; charset=utf-8");
    const std::string recipientTail =
        "<ns1:RecipCompany></ns1:RecipCompany><ns1:RecipTitle></ns1:RecipTitle>";
    // The full body in wire order. The blanks around the first number are kept, values that are
    // not set appear as empty elements, and FileIndex counts from 0. File contents are base64: the
    // four bytes "DOCX" become "RE9DWA==".
    const std::string expected =
        "<ns1:bxformEx><ns1:UserID>ann</ns1:UserID><ns1:strPIN>s3cret-pw</ns1:strPIN>"
        "<ns1:Recipients>"
        "<ns1:item><ns1:RecipFaxNumber> 044 000 00 00 </ns1:RecipFaxNumber><ns1:RecipCompany/>"
        "<ns1:RecipTitle/><ns1:RecipName>Anna</ns1:RecipName><ns1:RecipSecureCSID/></ns1:item>"
        "<ns1:item><ns1:RecipFaxNumber>+41440000001</ns1:RecipFaxNumber><ns1:RecipCompany/>"
        "<ns1:RecipTitle/><ns1:RecipName>Zoë 😀</ns1:RecipName><ns1:RecipSecureCSID/></ns1:item>"
        "</ns1:Recipients>"
        "<ns1:FaxJobFiles>"
        "<ns1:item><ns1:FileIndex>0</ns1:FileIndex><ns1:FileTypeId>100</ns1:FileTypeId>"
        "<ns1:FileData>RE9DWA==</ns1:FileData></ns1:item>"
        "<ns1:item><ns1:FileIndex>1</ns1:FileIndex><ns1:FileTypeId>0</ns1:FileTypeId>"
        "<ns1:FileData>SUkqAA==</ns1:FileData></ns1:item>"
        "</ns1:FaxJobFiles>"
        "<ns1:JobDetails><ns1:JobScheduleStartType>1</ns1:JobScheduleStartType>"
        "<ns1:JobScheduleStartDate>DATE</ns1:JobScheduleStartDate><ns1:JobExpiryDate>DATE</ns1:JobExpiryDate>"
        "<ns1:SenderCSID/><ns1:SenderName/><ns1:SenderCompany/><ns1:SenderPhone/><ns1:CoverText/>"
        "<ns1:CoverName/><ns1:CoverSubject>Offer</ns1:CoverSubject><ns1:ReferenceId/>"
        "<ns1:Resolution>High</ns1:Resolution><ns1:SenderFax/><ns1:SoftwareClient/>"
        "<ns1:NotifyType>0</ns1:NotifyType><ns1:NotifyIncludeDeliveredImage>0</ns1:NotifyIncludeDeliveredImage>"
        "<ns1:NotifyDestination/><ns1:NotifyAuthUser/><ns1:NotifyAuthPassword/></ns1:JobDetails>"
        "</ns1:bxformEx>";
    (void)recipientTail;
    const std::string body = requestBody(request);
    // The dates change with every run, so they are masked here and checked by value further down.
    EXPECT_EQ(withoutDates(body), expected);

    // Start and expiry seven minutes apart, the start at the time of the call.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(body, m,
                                  std::regex("<ns1:JobScheduleStartDate>([^<]*)</ns1:JobScheduleStartDate>"
                                             "<ns1:JobExpiryDate>([^<]*)</ns1:JobExpiryDate>")));
    const std::string start = m[1], expiry = m[2];
    std::tm tm{};
    // Parsing stops after the seconds and ignores the "+00:00" behind them, which withoutDates()
    // has already required. timegm() then reads the fields as UTC, whatever the local time zone.
    ASSERT_NE(strptime(start.c_str(), "%Y-%m-%dT%H:%M:%S", &tm), nullptr);
    const std::time_t startTime = timegm(&tm);
    EXPECT_GE(startTime, before);
    EXPECT_LE(startTime, after);
    ASSERT_NE(strptime(expiry.c_str(), "%Y-%m-%dT%H:%M:%S", &tm), nullptr);
    // Seven minutes are 7 * 60 = 420 seconds.
    EXPECT_EQ(timegm(&tm) - startTime, 420);

    // One row per job id, paired in order; the name in valid UTF-8.
    auto r = rows(client.database);
    ASSERT_EQ(r.size(), 2u);
    // The rows must carry the very start time that went out in the request, not the moment of the
    // insert.
    const std::string t = std::to_string(startTime);
    EXPECT_EQ(r[0], "J-100|Unknown|" + t + "| 044 000 00 00 |Anna|text");
    EXPECT_EQ(r[1], "J-101|Unknown|" + t + "|+41440000001|Zoë 😀|text");
}

// A job without attachments or recipients; a recipient with an empty name
// gives an empty text, not a missing value.
TEST_F(OnxGateway, EmptyListsAndAnEmptyName) {
    OnlineClient client;
    acceptWithJobIds({"J-7"});
    Job job;
    job.addRecipient("123");
    ASSERT_EQ(g.send(nullptr, job.finish()), CGW_OK);
    auto requests = settled(*client.server, 1);
    ASSERT_EQ(requests.size(), 1u);
    const std::string body = requestBody(requests[0]);
    // An empty attachment list is sent as a nil element, whereas an empty recipient list, tested
    // below, is sent as an element with nothing in it.
    EXPECT_NE(body.find("<ns1:FaxJobFiles xsi:nil=\"true\"/>"), std::string::npos) << body;
    auto r = rows(client.database);
    ASSERT_EQ(r.size(), 1u);
    // The last field is the value's type in SQLite. A missing value would print just as empty as
    // an empty text but end in "null", so the type is what tells them apart.
    EXPECT_EQ(r[0].substr(r[0].rfind("|123|")), "|123||text");

    Job none;
    acceptWithJobIds({"J-8"});
    EXPECT_EQ(g.send(nullptr, none.finish()), CGW_OK);
    // Two, because the server has already recorded the request of the first job; the new one is at
    // index 1.
    requests = settled(*client.server, 2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requestBody(requests[1]).find("<ns1:Recipients></ns1:Recipients>"), std::string::npos)
        << requestBody(requests[1]);
    // The id without a recipient is not recorded.
    EXPECT_EQ(rows(client.database).size(), 1u);
}

// One answer of the service and what must come of it: the fields up to ids shape the answer,
// result and rows are the expected return code and number of recorded jobs. errorCode counts only
// when hasError is set.
struct AnswerCase {
    const char* name;
    bool ok;
    bool hasError;
    int errorCode;
    std::vector<std::string> ids;
    std::int32_t result;
    std::size_t rows;
};

TEST_F(OnxGateway, ResultCodesOfTheServicesAnswers) {
    // Success needs both the service's "return" flag and at least one id that is not empty.
    // Without the flag nothing is recorded, even if ids came along; code -4502 then gives the
    // "rejected" result, while -17 or no error at all gives the general failure. Ids beyond the
    // one recipient are dropped.
    const AnswerCase cases[] = {
        {"accepted", true, false, 0, {"J-1"}, CGW_OK, 1},
        {"more ids than recipients", true, false, 0, {"J-1", "J-2", "J-3"}, CGW_OK, 1},
        {"rejected", false, true, -4502, {}, CGW_E_ONLINEREJECTED, 0},
        {"failed with a code", false, true, -17, {}, CGW_E_ONLINEFAILED, 0},
        {"failed without an error", false, false, 0, {}, CGW_E_ONLINEFAILED, 0},
        {"refused with ids", false, true, -4502, {"J-1"}, CGW_E_ONLINEREJECTED, 0},
        {"accepted without ids", true, false, 0, {}, CGW_E_ONLINEFAILED, 0},
        {"accepted with only an empty id", true, false, 0, {""}, CGW_E_ONLINEFAILED, 0},
        {"an empty id beside a real one", true, false, 0, {"J-1", ""}, CGW_OK, 1},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case brings a new server and a new database, so the counts below
        // start from zero.
        OnlineClient client;
        // The case is captured by reference; that holds because the table outlives every send made
        // in the loop.
        loopback::on<FaxWSLoop::_ns1__SendFaxEx, FaxWSLoop::_ns1__FaxSendExResponse>(
            "SendFaxEx", [&c](struct soap* s, auto&, auto& response) {
                response.return_ = c.ok;
                // Without ids the list itself is left out of the answer, so "accepted without ids"
                // tests a missing list and not an empty one.
                if (!c.ids.empty()) {
                    response.FaxJobIds = FaxWSLoop::soap_new_ns1__FaxJobIds(s);
                    for (const std::string& id : c.ids) {
                        auto* jobId = FaxWSLoop::soap_new_ns1__FaxJobId(s);
                        jobId->JobId = id;
                        response.FaxJobIds->item.push_back(jobId);
                    }
                }
                if (c.hasError) {
                    response.WSError = FaxWSLoop::soap_new_ns1__WSError(s);
                    response.WSError->ErrorCode = c.errorCode;
                    response.WSError->ErrorString = "refused";
                }
                return SOAP_OK;
            });
        Job job;
        job.addRecipient("555", u"Bob");
        EXPECT_EQ(g.send(nullptr, job.finish()), c.result);
        // The fax request went out in every case; the differences come from how the answer is
        // read.
        EXPECT_EQ(settled(*client.server, 1).size(), 1u);
        EXPECT_EQ(rows(client.database).size(), c.rows);
    }
}

// Ids pair with the recipients by position: an empty or blank id among good
// ones records nothing for its recipient and moves no other id to it; only
// blank ids are no job id at all.
TEST_F(OnxGateway, EmptyAndBlankIdsKeepThePairing) {
    // In the first case the ids are "" and "J-2" for the numbers 555 and 666. Only 666 may be
    // recorded, with "J-2"; a gateway that removed empty ids before pairing would give "J-2" to
    // 555.
    const struct {
        const char* name;
        std::vector<std::string> ids;
        std::int32_t result;
        std::vector<std::string> recorded;  // id|number|name
    } cases[] = {
        {"an empty id before a good one", {"", "J-2"}, CGW_OK, {"J-2|666|Bob"}},
        {"a blank id after a good one", {"J-1", " \t"}, CGW_OK, {"J-1|555|Ann"}},
        {"blank ids only", {" ", "\t"}, CGW_E_ONLINEFAILED, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineClient client;
        loopback::on<FaxWSLoop::_ns1__SendFaxEx, FaxWSLoop::_ns1__FaxSendExResponse>(
            "SendFaxEx", [&c](struct soap* s, auto&, auto& response) {
                response.return_ = true;
                response.FaxJobIds = FaxWSLoop::soap_new_ns1__FaxJobIds(s);
                for (const std::string& id : c.ids) {
                    auto* jobId = FaxWSLoop::soap_new_ns1__FaxJobId(s);
                    jobId->JobId = id;
                    response.FaxJobIds->item.push_back(jobId);
                }
                return SOAP_OK;
            });
        Job job;
        job.addRecipient("555", u"Ann");
        job.addRecipient("666", u"Bob");
        EXPECT_EQ(g.send(nullptr, job.finish()), c.result);
        std::vector<std::string> recorded;
        for (const std::string& row : rows(client.database)) {
            // id|status|time|number|name|...
            std::vector<std::string> f;
            // Splits at each '|' and keeps empty fields. For "a||b" the pairs of b and e are 0,1
            // then 2,2 then 3,4, giving "a", "" and "b"; e is then the row's size, and the next b
            // lies beyond it and ends the loop.
            for (std::size_t b = 0, e; b <= row.size(); b = e + 1) {
                e = std::min(row.find('|', b), row.size());
                f.push_back(row.substr(b, e - b));
            }
            // at() throws on a row with too few fields, so a malformed row fails the test instead
            // of being read past its end.
            recorded.push_back(f.at(0) + "|" + f.at(3) + "|" + f.at(4));
        }
        EXPECT_EQ(recorded, c.recorded);
    }
}

// Failures on the way: nothing is recorded, and nothing goes out before the
// job is whole.
TEST_F(OnxGateway, FailuresBeforeAndDuringTheCall) {
    {
        SCOPED_TRACE("a fault");
        OnlineClient client;
        // The service answers with a SOAP fault instead of a response, so there is neither a
        // return flag nor an error code to read.
        loopback::on<FaxWSLoop::_ns1__SendFaxEx, FaxWSLoop::_ns1__FaxSendExResponse>(
            "SendFaxEx", [](struct soap* s, auto&, auto&) { return soap_receiver_fault(s, "down", nullptr); });
        Job job;
        job.addRecipient("555");
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_E_ONLINEFAILED);
        EXPECT_TRUE(rows(client.database).empty());
    }
    {
        // The answer names two accepted jobs, then the reply breaks off: the
        // call failed, and the partial answer is not taken as sent.
        SCOPED_TRACE("a broken reply");
        OnlineClient client;
        // The response element is whole and says "true" with the id J-1; only what follows it is
        // broken, an element that is never closed and an envelope without an end. The gateway may
        // therefore hold a filled-in answer when reading fails, and must go by the failed call.
        client.server->replyRaw(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"urn:FaxWS\"><SOAP-ENV:Body>"
            "<ns1:FaxSendExResponse><ns1:return>true</ns1:return><ns1:FaxJobIds><ns1:item><ns1:JobId>J-1</ns1:JobId>"
            "</ns1:item></ns1:FaxJobIds><ns1:TTFP>1</ns1:TTFP></ns1:FaxSendExResponse><ns1:Oops>");
        Job job;
        job.addRecipient("555");
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_E_ONLINEFAILED);
        EXPECT_EQ(settled(*client.server, 1).size(), 1u);
        EXPECT_TRUE(rows(client.database).empty());
    }
    {
        SCOPED_TRACE("no account key");
        OnlineClient client;
        // The client's constructor has set up the account, so it is removed afterwards. A handler
        // that would accept the fax is in place, which ties the failure to the missing account.
        deleteUserKey(kAccountKey);
        acceptWithJobIds({"J-1"});
        Job job;
        job.addRecipient("555");
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_E_GENERIC);
        EXPECT_TRUE(client.server->requests().empty());
    }
    {
        SCOPED_TRACE("a missing attachment");
        OnlineClient client;
        acceptWithJobIds({"J-1"});
        Job job;
        job.addRecipient("555");
        job.attach(client.write("a.pdf", "A"));
        // The missing file stands between two good ones: having read the first must not lead to a
        // fax with part of the attachments.
        job.attach(client.box.path("missing.pdf"));
        job.attach(client.write("c.pdf", "C"));
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_E_OPENATTACH);
        // The server records a request slightly late, so looking for "none" at once could pass too
        // early. The pause gives a stray request time to show up.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(client.server->requests().empty());
    }
    {
        SCOPED_TRACE("an attachment that cannot be opened");
        OnlineClient client;
        acceptWithJobIds({"J-1"});
        Job job;
        job.addRecipient("555");
        const std::string folder = client.box.path("a-folder.pdf");
        // A folder with a file's name does exist, so a mere check for existence would let it
        // through; it has to fail when it is opened or read as a file.
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        job.attach(folder);
        job.attach(client.write("c.pdf", "C"));
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_E_OPENATTACH);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(client.server->requests().empty());
    }
}

// The server's certificate must chain to "cacerts.pem" beside the gateway.
TEST_F(OnxGateway, AnotherAuthorityIsRefused) {
    OnlineClient client;
    acceptWithJobIds({"J-1"});
    const std::string other = client.box.path("other");
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    // The second authority is made in a folder of its own, so that the "cacerts.pem" beside the
    // gateway still names only the first one.
    const auto pki = loopback::makeTestPki(other);
    loopback::LoopbackServer foreign(loopback::Schema::Both, pki.serverPem);
    ASSERT_TRUE(loopback::setServiceSetting("ServiceHost", foreign.hostAndPort()));
    Job job;
    job.addRecipient("555");
    EXPECT_EQ(g.send(nullptr, job.finish()), CGW_E_ONLINEFAILED);
    // The certificate is refused during the TLS handshake, before any HTTP request is written, so
    // the account's password does not reach the foreign server.
    EXPECT_TRUE(foreign.requests().empty());
    EXPECT_TRUE(rows(client.database).empty());

    // Without the file the TLS set-up fails and nothing goes out.
    ASSERT_TRUE(loopback::setServiceSetting("ServiceHost", client.server->hostAndPort()));
    const std::string ca = gatewayCopy().folder + "/cacerts.pem";
    // The folder is shared by all tests of the process, so the file has to come back whatever the
    // send returns. That is why the result is kept in a variable and checked only after the second
    // rename.
    ASSERT_EQ(std::rename(ca.c_str(), (ca + ".away").c_str()), 0);
    const std::int32_t withoutCa = g.send(nullptr, job.finish());
    ASSERT_EQ(std::rename((ca + ".away").c_str(), ca.c_str()), 0);
    EXPECT_EQ(withoutCa, CGW_E_ONLINEFAILED);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(client.server->requests().empty());
    const std::string log = ulvtest::readFile(gatewayCopy().logFile);
    EXPECT_NE(log.find("SoapConnectionInit soap_ssl_client_context failed, error: '"), std::string::npos);
    EXPECT_NE(log.find("Opening SOAP connection failed"), std::string::npos);
    // With the file back the same job goes through.
    EXPECT_EQ(g.send(nullptr, job.finish()), CGW_OK);
}

// Registers the account service's answer. The lambda copies the pointers, not what they point to,
// so calls, seenUser and seenPassword must live as long as requests can arrive; the last two may
// be null when a test does not need them.
void serveAccount(bool success, const char* coverName, int* calls, std::string* seenUser = nullptr,
                  std::string* seenPassword = nullptr) {
    loopback::on<AccountMgmtLoop::_ns2__GetAuthenticatedUserAccount,
                 AccountMgmtLoop::_ns2__GetAuthenticatedUserAccountResponse>(
        "GetAuthenticatedUserAccount", [=](struct soap* s, auto& request, auto& response) {
            ++*calls;
            // Both parts are optional in the request. If one is missing, the seen strings stay
            // empty and the caller's comparison fails, rather than the server's thread crashing.
            if (request.request && request.request->Authentication) {
                auto* a = request.request->Authentication;
                if (seenUser && a->Username) *seenUser = *a->Username;
                if (seenPassword && a->Password) *seenPassword = *a->Password;
            }
            using namespace AccountMgmtLoop;
            auto* result = soap_new_ns2__GetAuthenticatedUserAccountResponse(s);
            result->Success = success;
            if (!success) result->Message = soap_new_std__string(s, 1), *result->Message = "locked";
            // A null cover name leaves the whole account out of the answer; otherwise each level
            // down to the name has to be created, since they are all pointers.
            if (coverName) {
                result->UserAccount = soap_new_ns2__UserAccount(s);
                result->UserAccount->OutboundDefaults = soap_new_ns2__UserAccountOutboundDefaults(s);
                result->UserAccount->OutboundDefaults->CoverPage = soap_new_ns2__UserCoverPage(s);
                result->UserAccount->OutboundDefaults->CoverPage->Name = soap_new_std__string(s, 1);
                *result->UserAccount->OutboundDefaults->CoverPage->Name = coverName;
            }
            response.GetAuthenticatedUserAccountResult = result;
            return SOAP_OK;
        });
}

// Cuts out the piece from CoverText up to the opening of CoverSubject, which stands right after
// CoverName. The result ends in "<ns1:CoverSubject" without a closing bracket, and is empty if the
// elements are not found.
std::string coverElements(const std::string& request) {
    std::smatch m;
    // The match holds iterators into this string, so it needs a name and must live until m[0] has
    // been copied into the result.
    std::string body = requestBody(request);
    // "[^]" matches line breaks as well, which "." does not, and a cover text usually contains
    // some.
    if (!std::regex_search(body, m, std::regex("<ns1:CoverText[^]*?<ns1:CoverSubject")))
        return {};
    return m[0];
}

// The body file becomes the cover text; the cover page comes from the last
// choice in the form, else from the account, and a body text without a
// wanted cover page is refused before the fax goes out.
TEST_F(OnxGateway, CoverTextAndCoverPage) {
    {
        SCOPED_TRACE("last choice of the form");
        OnlineClient client;
        setUserString(kCoverHistoryKey, u"CPLastSel", u"Business");
        int accountCalls = 0;
        serveAccount(true, "FromAccount", &accountCalls);
        acceptWithJobIds({"J-1"});
        Job job;
        job.addRecipient("555");
        // With CGW_F_BODYFILE the record's body is the path of a file, not the text. This file
        // mixes a byte order mark, a bare line feed, a CR LF and a last line without a break.
        job.body = u16(client.write("body.txt", "\xEF\xBB\xBFHello\nsecond line\r\nthird"));
        job.rec.flags = CGW_F_BODYFILE | CGW_F_COVERPAGE;
        ASSERT_EQ(g.send(nullptr, job.finish()), CGW_OK);
        // The account service would have offered "FromAccount", but with a last choice stored it
        // is not asked at all.
        EXPECT_EQ(accountCalls, 0);
        auto requests = settled(*client.server, 1);
        ASSERT_EQ(requests.size(), 1u);
        // The mark is gone and each of the three lines ends in CR LF. The CR is written as "&#xD;"
        // because an XML reader turns a raw CR LF into a single line feed.
        EXPECT_EQ(coverElements(requests[0]),
                  "<ns1:CoverText>Hello&#xD;\nsecond line&#xD;\nthird&#xD;\n</ns1:CoverText>"
                  "<ns1:CoverName>Business</ns1:CoverName><ns1:CoverSubject");
    }
    {
        SCOPED_TRACE("the account's cover page");
        OnlineClient client;
        int accountCalls = 0;
        std::string user, password;
        serveAccount(true, "FromAccount", &accountCalls, &user, &password);
        acceptWithJobIds({"J-1"});
        Job job;
        job.addRecipient("555");
        job.body = u16(client.write("body.txt", "Hello"));
        job.rec.flags = CGW_F_BODYFILE | CGW_F_COVERPAGE;
        ASSERT_EQ(g.send(nullptr, job.finish()), CGW_OK);
        EXPECT_EQ(accountCalls, 1);
        EXPECT_EQ(user, "ann");
        EXPECT_EQ(password, "s3cret-pw");
        // Two requests on the same server: the account is asked first, since its cover page has to
        // be known before the fax is put together.
        auto requests = settled(*client.server, 2);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(loopback::requestLine(requests[0]), "POST /acctmgmt/v4.5/acctmgmtws.asmx HTTP/1.1");
        EXPECT_EQ(loopback::httpHeader(requests[0], "SOAPAction"),
                  "\"AccountManagementWebservices/GetAuthenticatedUserAccount\"");
        EXPECT_EQ(requestBody(requests[0]),
                  "<ns2:GetAuthenticatedUserAccount><ns2:request><ns2:Authentication>"
                  "<ns2:Password>s3cret-pw</ns2:Password><ns2:Username>ann</ns2:Username>"
                  "</ns2:Authentication></ns2:request></ns2:GetAuthenticatedUserAccount>");
        EXPECT_NE(coverElements(requests[1]).find("<ns1:CoverName>FromAccount</ns1:CoverName>"), std::string::npos);
    }
    {
        SCOPED_TRACE("the account check fails: the fax goes all the same");
        OnlineClient client;
        int accountCalls = 0;
        serveAccount(false, nullptr, &accountCalls);
        acceptWithJobIds({"J-1"});
        Job job;
        job.addRecipient("555");
        job.body = u16(client.write("body.txt", "Hello"));
        job.rec.flags = CGW_F_BODYFILE | CGW_F_COVERPAGE;
        // A refused account check costs only the cover page's name; it does not stop the fax.
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_OK);
        EXPECT_EQ(accountCalls, 1);
        EXPECT_EQ(settled(*client.server, 2).size(), 2u);
    }
    {
        SCOPED_TRACE("body text without a cover page");
        OnlineClient client;
        int accountCalls = 0;
        serveAccount(true, "FromAccount", &accountCalls);
        acceptWithJobIds({"J-1"});
        Job job;
        job.addRecipient("555");
        job.body = u16(client.write("body.txt", "Hello"));
        // Body text is present but no cover page is asked for. The account is still consulted
        // once, and the send fails after that.
        job.rec.flags = CGW_F_BODYFILE;
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_E_ONLINEFAILED);
        EXPECT_EQ(accountCalls, 1);
        // settled() returns as soon as the account request is there, so a fax sent after it could
        // be missed; the pause comes first to let it arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(settled(*client.server, 1).size(), 1u);
        EXPECT_TRUE(rows(client.database).empty());
    }
    {
        // The reader gives the empty line after the last line break too.
        SCOPED_TRACE("only empty lines: no check");
        OnlineClient client;
        int accountCalls = 0;
        serveAccount(true, "FromAccount", &accountCalls);
        acceptWithJobIds({"J-1"});
        Job job;
        job.addRecipient("555");
        // Two line breaks are read as three empty lines, so the cover text is three CR LF pairs.
        // It still counts as no text: the account is not asked and the missing cover page is no
        // obstacle.
        job.body = u16(client.write("body.txt", "\r\n\r\n"));
        job.rec.flags = CGW_F_BODYFILE;
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_OK);
        EXPECT_EQ(accountCalls, 0);
        auto requests = settled(*client.server, 1);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_NE(coverElements(requests[0]).find("<ns1:CoverText>&#xD;\n&#xD;\n&#xD;\n</ns1:CoverText><ns1:CoverName/>"),
                  std::string::npos)
            << coverElements(requests[0]);
    }
    {
        SCOPED_TRACE("a cover page without a body file");
        OnlineClient client;
        setUserString(kCoverHistoryKey, u"CPLastSel", u"Business");
        acceptWithJobIds({"J-1"});
        Job job;
        job.addRecipient("555");
        // Without a body file the cover page flag has no effect on the name: "Business" is stored
        // as the last choice, but CoverName goes out empty.
        job.rec.flags = CGW_F_COVERPAGE;
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_OK);
        auto requests = settled(*client.server, 1);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_NE(coverElements(requests[0]).find("<ns1:CoverName/>"), std::string::npos);
    }
}

// The schedule the user chose in local time goes out as UTC.
TEST_F(OnxGateway, ScheduleInUtc) {
    OnlineClient client;
    // In this notation "-1" means one hour ahead of UTC, and the rules put summer time, two hours
    // ahead, between the last Sundays of March and October. tzset() makes the C library take up
    // the change.
    client.box.setEnv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    acceptWithJobIds({"J-1"});
    Job job;
    job.addRecipient("555");
    // The third field is the day of the week, and the 0 there does not match 1 July 2027, a
    // Thursday; the date has to be taken from the other fields.
    w32::SYSTEMTIME when{2027, 7, 0, 1, 14, 30, 0, 0};
    // The record only points at the local variable, which must therefore outlive the send.
    job.rec.schedule = &when;
    job.rec.flags = CGW_F_SCHEDULE;
    ASSERT_EQ(g.send(nullptr, job.finish()), CGW_OK);
    auto requests = settled(*client.server, 1);
    ASSERT_EQ(requests.size(), 1u);
    const std::string body = requestBody(requests[0]);
    // 14:30 in summer time is 12:30 UTC; a fixed offset of one hour would give 13:30. The expiry
    // is seven minutes after the start, as for a fax sent at once.
    EXPECT_NE(body.find("<ns1:JobScheduleStartDate>2027-07-01T12:30:00+00:00</ns1:JobScheduleStartDate>"
                        "<ns1:JobExpiryDate>2027-07-01T12:37:00+00:00</ns1:JobExpiryDate>"),
              std::string::npos)
        << body;
    // The time zone belongs to the process, so it is put back for the tests that follow.
    client.box.setEnv("TZ", std::nullopt);
    tzset();
}

// The database: never created by the gateway, a table it lacks leaves it
// unchanged, and a writer holding a lock is waited for.
TEST_F(OnxGateway, SentJobsDatabase) {
    {
        SCOPED_TRACE("no database file");
        OnlineClient client;
        ASSERT_EQ(::unlink(client.database.c_str()), 0);
        acceptWithJobIds({"J-1"});
        Job job;
        job.addRecipient("555");
        // The fax has been accepted by then, so trouble with the database shows in the log and not
        // in the result.
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_OK);
        // SQLite's plain open call would create an empty file here; the file must still be absent
        // after the send.
        EXPECT_NE(::access(client.database.c_str(), F_OK), 0);
        EXPECT_NE(ulvtest::readFile(gatewayCopy().logFile)
                      .find("Sent-jobs database '" + client.database + "' cannot be opened"),
                  std::string::npos);
    }
    {
        SCOPED_TRACE("a database without the table");
        OnlineClient client;
        run("sqlite3 '" + client.database + "' 'DROP TABLE outbound_faxes; CREATE TABLE other(x);'");
        // The whole file is compared byte by byte, so even a table created on the way would be
        // noticed.
        const std::string before = ulvtest::readFile(client.database);
        acceptWithJobIds({"J-1"});
        Job job;
        job.addRecipient("555");
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_OK);
        EXPECT_EQ(ulvtest::readFile(client.database), before);
        EXPECT_NE(ulvtest::readFile(gatewayCopy().logFile).find("the insert cannot be prepared: no such table"),
                  std::string::npos);
    }
    {
        SCOPED_TRACE("another writer holds a lock for a moment");
        OnlineClient client;
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(client.database.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // An exclusive transaction keeps other connections from writing until it ends, so the
        // gateway's insert meets a locked database.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The lock is released from a second thread because this one is blocked inside send().
        // Until join() only that thread uses the connection.
        std::thread release([other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        });
        acceptWithJobIds({"J-1", "J-2"});
        Job job;
        job.addRecipient("555");
        job.addRecipient("666");
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_OK);
        // The join has to come before the close, since the thread may still be committing on this
        // connection.
        release.join();
        sqlite3_close(other);
        EXPECT_EQ(rows(client.database).size(), 2u);
    }
}

// Neither the password nor the body text reaches the log; failures do.
TEST_F(OnxGateway, TheLogKeepsNoSecrets) {
    // An unusual password, so that finding it in the log could not be chance.
    OnlineClient client("pw-Zebra-42");
    const std::string logFile = gatewayCopy().logFile;
    int accountCalls = 0;
    // Both services refuse: the failed account check does not stop the fax, which then fails with
    // -4502. One send thus writes both failure messages.
    serveAccount(false, nullptr, &accountCalls);
    loopback::on<FaxWSLoop::_ns1__SendFaxEx, FaxWSLoop::_ns1__FaxSendExResponse>(
        "SendFaxEx", [](struct soap* s, auto&, auto& response) {
            response.return_ = false;
            response.WSError = FaxWSLoop::soap_new_ns1__WSError(s);
            response.WSError->ErrorCode = -4502;
            response.WSError->ErrorString = "over quota";
            return SOAP_OK;
        });
    Job job;
    job.addRecipient("555");
    job.body = u16(client.write("body.txt", "Confidential-Body-Line"));
    job.rec.flags = CGW_F_BODYFILE | CGW_F_COVERPAGE;
    EXPECT_EQ(g.send(nullptr, job.finish()), CGW_E_ONLINEREJECTED);
    const std::string log = ulvtest::readFile(logFile);
    // The messages that must be there are checked first. They prove that the log was written and
    // read; on an empty log the two checks for absent texts would pass without meaning anything.
    EXPECT_NE(log.find("bxform did not succeed, ErrorCode: -4502 Error string: over quota"), std::string::npos)
        << logFile << "\n" << log;
    EXPECT_NE(log.find("Call to get User Account details returned false, message locked"), std::string::npos);
    EXPECT_NE(log.find("CoverText set ("), std::string::npos);
    EXPECT_NE(log.find("1 recipients added"), std::string::npos);
    EXPECT_EQ(log.find("pw-Zebra-42"), std::string::npos);
    EXPECT_EQ(log.find("Confidential-Body-Line"), std::string::npos);
}

}  // namespace

// An answer far beyond any the service gives (1 GB in one text) is cut off
// with the call's failure code, and the memory stays small: run in a child
// under an address-space limit, so that a gateway that read it all would
// fail there.
TEST_F(OnxGateway, HugeAnswerIsCutOff) {
    // The parent only starts the child and judges it: it must have ended by itself with code 0,
    // and its peak memory must stay under 100 MB, a tenth of the answer's size.
    if (!loopback::inChild()) {
        const auto child = loopback::rerunInChild("OnxGateway.HugeAnswerIsCutOff");
        ASSERT_TRUE(child.exited);
        EXPECT_EQ(child.code, 0);
        EXPECT_LT(child.peakRssKb, 100 * 1024);
        return;
    }
    OnlineClient client;
    // Set after the client is up. 768 MB is less than the 1 GB text, so a gateway that collected
    // the whole answer could not get the memory for it.
    loopback::limitAddressSpace(768ull << 20);
    client.server->replyStream(
        loopback::hugeAnswer("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
                             "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"urn:FaxWS\">"
                             "<SOAP-ENV:Body><ns1:FaxSendExResponse><ns1:return>false</ns1:return><ns1:WSError>"
                             "<ns1:ErrorCode>1</ns1:ErrorCode><ns1:ErrorString>",
                             1ull << 30,
                             "</ns1:ErrorString></ns1:WSError></ns1:FaxSendExResponse></SOAP-ENV:Body>"
                             "</SOAP-ENV:Envelope>"),
        10);
    Job job;
    job.addRecipient("555");
    EXPECT_EQ(g.send(nullptr, job.finish()), CGW_E_ONLINEFAILED);
    // Reading everything and throwing it away would also keep memory low. The server's own count
    // shows that the gateway stopped taking data early, before 64 MB.
    EXPECT_LT(client.server->streamedBytes(), 64ull << 20);
    EXPECT_TRUE(rows(client.database).empty());
}

// A service (or a proxy before it) that hangs up while the request goes out
// fails the send with the call's code and records nothing; the process,
// which leaves SIGPIPE at its default as a host that does nothing about it
// would, goes on. Run in a child so that a signal ends only it.
TEST_F(OnxGateway, ServiceThatHangsUpFailsTheSendWithoutEndingTheHost) {
    LOOPBACK_RUN_HANG_UP_TEST_IN_CHILD();
    OnlineClient client;
    // With the default action, a write to a connection the other side has closed ends the process.
    // The gateway has to prevent that itself, as nothing in this host does.
    ulvtest::defaultPipeSignal();
    // 4 MB, about 5.6 MB once in base64, so that the upload is likely still under way when the
    // server hangs up.
    const std::string fax = client.write("fax.pdf", std::string(4u << 20, 'F'));
    for (loopback::HangUp when :
         {loopback::HangUp::AfterHandshake, loopback::HangUp::AfterHeaders, loopback::HangUp::RefuseUpload}) {
        SCOPED_TRACE(loopback::hangUpName(when));
        // Each way of hanging up gets its own server, so the service host has to be set again
        // every time. The certificate is from the copy's own authority and is accepted.
        loopback::HangUpServer server(gatewayCopy().pki.serverPem, when);
        ASSERT_TRUE(loopback::setServiceSetting("ServiceHost", server.hostAndPort()));
        Job job;
        job.addRecipient("555");
        job.attach(fax);
        EXPECT_EQ(g.send(nullptr, job.finish()), CGW_E_ONLINEFAILED);
        // A completed handshake shows that the send failed because of the hang-up, and not because
        // the connection or the certificate was refused.
        EXPECT_GE(server.handshakes(), 1);
        EXPECT_TRUE(rows(client.database).empty());
    }
}
