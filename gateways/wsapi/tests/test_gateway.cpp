// The gateway as the hosts load it, configured through the registry, sending
// to a fake fax server on loopback over TLS with a test CA; the requests the
// server read are checked byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "childrun.h"
#include "fakefaxserver.h"
#include "hangup_server.h"
#include "pipechild.h"
#include "gatewayhost.h"
#include "ulvhlps/scrambler.h"
#include "wire_capture.h"

using namespace wsapitest;

namespace {

// The login expected in requests while the machine settings name none. It repeats the built-in
// values of settings.cpp, so a change there must be made here too.
constexpr const char* kDefaultLogin =
    "<ns2:user xsi:type=\"ns2:BXUser\"><ns2:Email>{8D4E2A61-5B3C-4F7A-9E12-6C0D3B7A9F45}</ns2:Email>"
    "<ns2:Password>{2F9B7C14-E6A3-4D58-B0C1-7A5E9D3F2B86}</ns2:Password></ns2:user>";

// Wraps a body in a SOAP 1.1 envelope. The prefix ns2 is bound here, so fragments passed in must
// use that prefix for the service's elements.
std::string envelope11(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:ns2=\"Brevonix\"><e:Body>" + body + "</e:Body></e:Envelope>";
}

// Gives each test a TLS server of its own, an empty set of settings and the test CA beside the
// gateway. The module itself is loaded once and shared, so anything a test changes outside the
// server has to be set back, either by the next SetUp or by TearDown.
class WsApiGateway : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(host().send, nullptr);
        ASSERT_NE(host().test, nullptr);
        // The order matters: clearing after setServerUrl would take the server address away again,
        // and the CA file is put back in case an earlier test replaced it.
        clearSettings();
        useCaFile(host().pki.caFile);
        server = std::make_unique<FakeFaxServer>(host().pki.serverPem);
        setServerUrl(server->address());
    }
    void TearDown() override {
        server.reset();
        if (savedTz) setenv("TZ", savedTz->c_str(), 1); else unsetenv("TZ");
        tzset();
    }
    void useTimeZone(const char* tz) {
        // Only the first call keeps the earlier value, so a test that switches zones several times
        // does not overwrite it with one of its own.
        if (!savedTz) {
            const char* now = std::getenv("TZ");
            savedTz = now ? now : "";
        }
        setenv("TZ", tz, 1);
        // The C library takes up a changed TZ with tzset, and the gateway runs in this same
        // process, so it sees the zone set here.
        tzset();
    }

    // A fax to two recipients with every option the form can set.
    Job fullJob() {
        Job j;
        // The first recipient fills its fields and the second has a number only, so one request
        // shows both filled and empty elements.
        j.recipients = {recipient("0123", u"Ann", u"Lee", u"Acme & Co", u"Sales", "ann@acme.example"),
                        recipient("0456")};
        // An option counts only when its flag is set, so the flags here have to match the fields
        // filled below.
        j.rec.flags = CGW_F_HIGHRES | CGW_F_SUBJECT | CGW_F_COVERPAGE | CGW_F_EXTRA | CGW_F_BODYFILE | CGW_F_SCHEDULE;
        j.subject = u"Quarterly <report>";
        j.cover = "confidential";
        j.extra.priority = CGW_P_HIGH;
        std::u16string code = u"BC-7";
        // The copy adds no terminator; the zero-filled extra record supplies it.
        std::copy(code.begin(), code.end(), j.extra.billingCode);
        // SYSTEMTIME puts the weekday between month and day, so this reads as Wednesday, 1 July
        // 2026, 14:30 local time.
        j.schedule = {2026, 7, 3, 1, 14, 30, 0, 0};
        // With CGW_F_BODYFILE the body field holds the path of a text file, not the text itself.
        j.body = u16(writeFile("job/body.txt", "Hello fax\r\n"));
        // A folder with a dot in its name and a file without an extension check that the sent name
        // is what follows the last slash, and that a dot in the folder does not confuse it.
        j.paths = {u16(writeFile("job/my.docs/report.pdf", "PDFDATA")), u16(writeFile("job/my.docs/notes", "plain notes"))};
        j.sender = "ann@office.example";
        return j;
    }

    // A fax to one number from a sender, nothing else set.
    static Job oneFax() {
        Job j;
        j.recipients = {recipient("0123")};
        j.sender = "ann@office.example";
        return j;
    }
    // Sends the job to a fresh server, expecting it taken; the request's XML.
    std::string sendAlone(Job& job) {
        // A fresh server has no earlier requests, so the first one it holds is this job's. It also
        // has a new port, which is why the address setting is written again.
        server = std::make_unique<FakeFaxServer>(host().pki.serverPem);
        setServerUrl(server->address());
        EXPECT_EQ(host().send(nullptr, job.finish()), CGW_OK);
        // An empty string makes the caller's search fail with a readable message, where indexing
        // an empty list would be undefined.
        if (sendCount(1) != 1) return {};
        return requestXml(server->requests()[0]);
    }

    // The requests the server has read; waits (bounded) for `expected` of
    // them, as the server files a request when its connection closes.
    int sendCount(std::size_t expected = 0) const {
        // With the default of 0 there is nothing to wait for, and the requests filed so far are
        // counted.
        server->waitForRequests(expected);
        return static_cast<int>(server->requests().size());
    }

    std::unique_ptr<FakeFaxServer> server;
    // Holds the zone found before the first useTimeZone call; empty while a test has not touched
    // the zone.
    std::optional<std::string> savedTz;
};

}  // namespace

TEST_F(WsApiGateway, EntryPointsAnswerTheirFixedValues) {
    // Pairs of capability index and expected answer. The last two, 10 and -1, check that an index
    // outside the answered ones gives 0.
    const std::pair<int, int> caps[] = {{0, 1}, {1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}, {6, 1},
                                        {7, 1}, {8, 0}, {9, 1}, {10, 0}, {-1, 0}};
    for (auto [index, answer] : caps) EXPECT_EQ(host().caps(index), answer) << index;
    GatewayInfoRecord info{};
    // A marker value: it must come back unchanged, which shows that the gateway leaves this field
    // alone.
    info.reserved = 0xABCD;
    host().info(&info);
    EXPECT_STREQ(info.name, "BXWSAPI");
    EXPECT_STREQ(info.description, "Ulv Brevonix WS API Fax Service Gateway");
    EXPECT_EQ(info.reserved, 0xABCDu);
    EXPECT_EQ(host().book(nullptr, nullptr, nullptr), CGW_E_NOCALLBACK);
}

TEST_F(WsApiGateway, AddressBookCapabilityFollowsTheContactSource) {
    const std::string folder = host().box.path("contacts");
    // One contact card is enough for the folder to count as a contact source.
    writeFile("contacts/ann.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nTEL;TYPE=WORK,FAX:0123\r\nEND:VCARD\r\n");
    setUserString(u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client", u"ContactsPath", folder);
    EXPECT_EQ(host().caps(CGW_CAP_ADDRESSBOOK), 1);
    // Only the setting changes, with the module still loaded, so the capability must be worked out
    // at each question and not once at load.
    setUserString(u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client", u"ContactsPath", folder + "/missing");
    EXPECT_EQ(host().caps(CGW_CAP_ADDRESSBOOK), 0);
}

TEST_F(WsApiGateway, FaxRequestCarriesEveryOptionOfTheJob) {
    useTimeZone("Europe/Berlin");  // 14:30 local in July is 12:30 UTC
    Job job = fullJob();
    ASSERT_EQ(host().send(nullptr, job.finish()), CGW_OK);
    ASSERT_EQ(sendCount(1), 1);
    const std::string request = server->requests()[0];
    EXPECT_EQ(loopback::requestLine(request), "POST /brevonix/wsapi HTTP/1.1");
    // The quotes belong to the header's value: SOAP 1.1 sends the action as a quoted string.
    EXPECT_EQ(loopback::httpHeader(request, "SOAPAction"), "\"Brevonix/IBXSendReceive/bxform\"");
    EXPECT_EQ(loopback::httpHeader(request, "Content-Type"), "text/xml; charset=utf-8");
    const std::string envelope = loopback::httpBody(request);
    EXPECT_NE(envelope.find("xmlns:ns1=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\""), std::string::npos);
    EXPECT_NE(envelope.find("xmlns:ns2=\"Brevonix\""), std::string::npos);
    EXPECT_EQ(envelope.find("SOAP-ENV:Header"), std::string::npos);
    // The whole body is compared, so element order is checked too. Empty recipient fields are sent
    // as empty elements, and the one number of a recipient fills fax, phone and SMS number alike.
    // File contents are base64: the 7 bytes of "PDFDATA" give 12 characters with two padding
    // signs, and the 11 bytes of "Hello fax" with its CR LF give 16 with one.
    EXPECT_EQ(requestXml(request),
              std::string("<ns2:bxform>") + kDefaultLogin +
                  "<ns2:senderdetails xsi:type=\"ns2:UserDetails\"><ns2:Company/><ns2:Department/>"
                  "<ns2:Email>ann@office.example</ns2:Email><ns2:FirstName/><ns2:LastName/></ns2:senderdetails>"
                  "<ns2:recipients xsi:type=\"ns2:ArrayOfUserDetails\">"
                  "<ns2:UserDetails xsi:type=\"ns2:UserDetails\"><ns2:Company>Acme &amp; Co</ns2:Company>"
                  "<ns2:Department>Sales</ns2:Department><ns2:Email>ann@acme.example</ns2:Email>"
                  "<ns2:FaxNumber>0123</ns2:FaxNumber><ns2:FirstName>Ann</ns2:FirstName><ns2:LastName>Lee</ns2:LastName>"
                  "<ns2:PhoneNumber>0123</ns2:PhoneNumber><ns2:SMSNumber>0123</ns2:SMSNumber></ns2:UserDetails>"
                  "<ns2:UserDetails xsi:type=\"ns2:UserDetails\"><ns2:Company/><ns2:Department/><ns2:Email/>"
                  "<ns2:FaxNumber>0456</ns2:FaxNumber><ns2:FirstName/><ns2:LastName/>"
                  "<ns2:PhoneNumber>0456</ns2:PhoneNumber><ns2:SMSNumber>0456</ns2:SMSNumber></ns2:UserDetails>"
                  "</ns2:recipients>"
                  "<ns2:messagedetails xsi:type=\"ns2:MessageDetails\">"
                  "<ns2:Attachments xsi:type=\"ns2:ArrayOfFileData\">"
                  "<ns2:FileData xsi:type=\"ns2:FileData\"><ns2:Data>UERGREFUQQ==</ns2:Data>"
                  "<ns2:Filename>report.pdf</ns2:Filename></ns2:FileData>"
                  "<ns2:FileData xsi:type=\"ns2:FileData\"><ns2:Data>cGxhaW4gbm90ZXM=</ns2:Data>"
                  "<ns2:Filename>notes</ns2:Filename></ns2:FileData></ns2:Attachments>"
                  "<ns2:BillingCode>BC-7</ns2:BillingCode><ns2:Coverpage>confidential</ns2:Coverpage>"
                  "<ns2:MessageBodyFile xsi:type=\"ns2:FileData\"><ns2:Data>SGVsbG8gZmF4DQo=</ns2:Data>"
                  "<ns2:Filename>BodyFile.txt</ns2:Filename></ns2:MessageBodyFile>"
                  "<ns2:Priority>High</ns2:Priority><ns2:Resolution>High</ns2:Resolution>"
                  "<ns2:Schedule>2026-07-01T12:30:00Z</ns2:Schedule>"
                  "<ns2:Subject>Quarterly &lt;report&gt;</ns2:Subject></ns2:messagedetails></ns2:bxform>");
}

TEST_F(WsApiGateway, PlainJobLeavesOutWhatItDoesNotSet) {
    // No extra record, no schedule, no subject flag (the text is ignored), no cover page.
    Job job;
    job.recipients = {recipient("0123")};
    job.subject = u"ignored";
    job.sender = "ann@office.example";
    // finish() still attaches the extra and schedule records, so it is the missing flags alone
    // that must keep them out of the request.
    SendMessageExRecord* rec = job.finish();
    ASSERT_EQ(host().send(nullptr, rec), CGW_OK);
    ASSERT_EQ(sendCount(1), 1);
    const std::string xml = requestXml(server->requests()[0]);
    // The comparison starts at the message details, as the login, sender and recipient parts
    // before them are compared in the full request test.
    const std::string details = xml.substr(xml.find("<ns2:messagedetails"));
    // Two kinds of absence are told apart: cover page and subject are sent as empty elements,
    // while billing code, body file, priority and schedule do not appear at all.
    EXPECT_EQ(details,
              "<ns2:messagedetails xsi:type=\"ns2:MessageDetails\">"
              "<ns2:Attachments xsi:type=\"ns2:ArrayOfFileData\"></ns2:Attachments><ns2:Coverpage/>"
              "<ns2:Resolution>Normal</ns2:Resolution><ns2:Subject/></ns2:messagedetails></ns2:bxform>");
}

TEST_F(WsApiGateway, PrioritiesAndBillingCode) {
    struct Row {
        std::int32_t priority;
        const char* sent;
    };
    // The last two rows are values outside the known priorities; they must be sent as Normal and
    // must not make the job fail.
    const Row rows[] = {{CGW_P_NORMAL, "Normal"}, {CGW_P_LOW, "Low"}, {CGW_P_HIGH, "High"},
                        {CGW_P_VERYHIGH, "VeryHigh"}, {7, "Normal"}, {-1, "Normal"}};
    for (const Row& row : rows) {
        Job job = oneFax();
        job.rec.flags = CGW_F_EXTRA;
        job.extra.priority = row.priority;
        const std::string xml = sendAlone(job);
        EXPECT_NE(xml.find(std::string("<ns2:Priority>") + row.sent + "</ns2:Priority>"), std::string::npos)
            << row.priority;
        // Once the extra record is in use an empty billing code is sent as an empty element,
        // unlike in the plain job, where the element is missing.
        EXPECT_NE(xml.find("<ns2:BillingCode/>"), std::string::npos);
    }
}

TEST_F(WsApiGateway, ScheduleIsTheChosenLocalTimeInUtc) {
    struct Row {
        const char* zone;
        w32::SYSTEMTIME local;
        const char* sent;
    };
    // New York is five hours behind UTC in January and four in July, so 14:30 becomes 19:30 and
    // 18:30. Tokyo is nine hours ahead, so 05:00 on 1 January falls on 31 December of the year
    // before. The weekday stays 0 even where that is wrong, as 15 January 2026 is a Thursday, so
    // the conversion must go by the date alone.
    const Row rows[] = {
        {"UTC", {2026, 3, 0, 15, 14, 30, 0, 0}, "2026-03-15T14:30:00Z"},
        {"America/New_York", {2026, 1, 0, 15, 14, 30, 0, 0}, "2026-01-15T19:30:00Z"},
        {"America/New_York", {2026, 7, 0, 15, 14, 30, 0, 0}, "2026-07-15T18:30:00Z"},
        {"Asia/Tokyo", {2026, 1, 0, 1, 5, 0, 0, 0}, "2025-12-31T20:00:00Z"},
    };
    for (const Row& row : rows) {
        useTimeZone(row.zone);
        Job job = oneFax();
        job.rec.flags = CGW_F_SCHEDULE;
        job.schedule = row.local;
        EXPECT_NE(sendAlone(job).find(std::string("<ns2:Schedule>") + row.sent), std::string::npos)
            << row.zone << " " << row.sent;
        // The process's zone is as the gateway found it.
        EXPECT_STREQ(std::getenv("TZ"), row.zone);
    }
}

TEST_F(WsApiGateway, ServerResultsGiveTheirCodes) {
    struct Row {
        int answer;
        std::int32_t fax, sms;
    };
    // Only 0 is a success. A known failure, a number the gateway has no name for and an answer
    // without a result all end in the same refusal code, for a fax and for an SMS.
    const Row rows[] = {{0, CGW_OK, CGW_OK},
                        {1, CGW_E_WSREFUSED, CGW_E_WSREFUSED},
                        {2, CGW_E_WSREFUSED, CGW_E_WSREFUSED},
                        {5, CGW_E_WSREFUSED, CGW_E_WSREFUSED},
                        {14, CGW_E_WSREFUSED, CGW_E_WSREFUSED},
                        {99, CGW_E_WSREFUSED, CGW_E_WSREFUSED},  // a newer server's code
                        {kNoResult, CGW_E_WSREFUSED, CGW_E_WSREFUSED}};
    for (const Row& row : rows) {
        // Both answers are set in each round because the fax and the SMS go to the same server,
        // one after the other.
        server->answerFax(row.answer);
        server->answerSms(row.answer);
        Job fax;
        fax.recipients = {recipient("0123")};
        fax.sender = "ann@office.example";
        EXPECT_EQ(host().send(nullptr, fax.finish()), row.fax) << row.answer;
        Job sms;
        sms.recipients = {recipient("0170")};
        sms.rec.flags = CGW_F_SMS;
        sms.body = u16(writeFile("sms.txt", "Hi"));
        EXPECT_EQ(host().send(nullptr, sms.finish()), row.sms) << row.answer;
    }
    // Job ids beyond the recipients are read and not used.
    server->answerFax(0, 5);
    // Five job ids come back for a single recipient here, and the send must still count as a
    // success.
    Job fax;
    fax.recipients = {recipient("0123")};
    fax.sender = "ann@office.example";
    EXPECT_EQ(host().send(nullptr, fax.finish()), CGW_OK);
}

TEST_F(WsApiGateway, AnswersThatAreNotASuccess) {
    // The job stays the same in each row, so a differing code can only come from the reply.
    auto send = [] {
        Job fax;
        fax.recipients = {recipient("0123")};
        fax.sender = "ann@office.example";
        return host().send(nullptr, fax.finish());
    };
    // The namespace is a parameter because it is what tells a SOAP 1.1 envelope from a SOAP 1.2
    // one.
    auto envelope = [](const std::string& ns, const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><e:Envelope xmlns:e=\"" + ns +
               "\" xmlns:ns2=\"Brevonix\"><e:Body>" + body + "</e:Body></e:Envelope>";
    };
    const std::string soap11 = "http://schemas.xmlsoap.org/soap/envelope/";
    const std::string soap12 = "http://www.w3.org/2003/05/soap-envelope";
    struct Row {
        const char* name;
        std::string reply;
        int status;
        std::int32_t expected;
    };
    // Replies that cannot be read to the end as a bxform answer give CGW_E_WSCONNECT; a readable
    // answer that names no job gives CGW_E_WSREFUSED. In "partial answer" the id "many" is not a
    // number. "cut short" keeps 150 characters, which end inside the opening bxformResponse tag,
    // so no result is seen there. Result names are matched with regard to case, so "success" is
    // unknown.
    const Row rows[] = {
        {"SOAP 1.2 success", envelope(soap12, "<ns2:bxformResponse><ns2:bxformResult>Success</ns2:bxformResult>"
                                              "</ns2:bxformResponse>"), 200, CGW_OK},
        {"fields in another order",
         envelope(soap11, "<ns2:bxformResponse><ns2:faxjobids/><ns2:Later>1</ns2:Later>"
                          "<ns2:bxformResult>Success</ns2:bxformResult></ns2:bxformResponse>"), 200, CGW_OK},
        // Success read first, then the answer breaks: never counted as sent.
        {"partial answer", envelope(soap11, "<ns2:bxformResponse><ns2:bxformResult>Success</ns2:bxformResult>"
                                            "<ns2:faxjobids><ns2:FaxJobID><ns2:FaxUID>many</ns2:FaxUID></ns2:FaxJobID>"
                                            "</ns2:faxjobids></ns2:bxformResponse>"), 200, CGW_E_WSCONNECT},
        {"cut short", envelope(soap11, "<ns2:bxformResponse><ns2:bxformResult>Success</ns2:bxformResult>").substr(0, 150),
         200, CGW_E_WSCONNECT},
        {"fault", envelope(soap11, "<e:Fault><faultcode>e:Server</faultcode><faultstring>down</faultstring></e:Fault>"),
         500, CGW_E_WSCONNECT},
        {"another element", envelope(soap11, "<ns2:SendSMSResponse/>"), 200, CGW_E_WSCONNECT},
        {"unknown result name", envelope(soap11, "<ns2:bxformResponse><ns2:bxformResult>success</ns2:bxformResult>"
                                                 "</ns2:bxformResponse>"), 200, CGW_E_WSCONNECT},
        // A job id without its id names no job.
        {"only an empty job id",
         envelope(soap11, "<ns2:bxformResponse><ns2:bxformResult>Success</ns2:bxformResult><ns2:faxjobids>"
                          "<ns2:FaxJobID><ns2:Recipient>0123</ns2:Recipient></ns2:FaxJobID></ns2:faxjobids>"
                          "</ns2:bxformResponse>"), 200, CGW_E_WSREFUSED},
        {"an empty job id beside a real one",
         envelope(soap11, "<ns2:bxformResponse><ns2:bxformResult>Success</ns2:bxformResult><ns2:faxjobids>"
                          "<ns2:FaxJobID/><ns2:FaxJobID><ns2:FaxUID>7</ns2:FaxUID></ns2:FaxJobID></ns2:faxjobids>"
                          "</ns2:bxformResponse>"), 200, CGW_OK},
    };
    for (const Row& row : rows) {
        // A raw reply stays in force for later requests, so each row replaces the one before it.
        server->replyRaw(row.reply, row.status);
        EXPECT_EQ(send(), row.expected) << row.name;
    }
    // The same for an SMS.
    server->replyRaw(envelope(soap11, "<ns2:SendSMSResponse><ns2:SendSMSResult>Success</ns2:SendSMSResult><ns2:jobids>"
                                      "<ns2:JobID><ns2:Recipient>0170</ns2:Recipient></ns2:JobID></ns2:jobids>"
                                      "</ns2:SendSMSResponse>"));
    // The raw reply just set reports Success but its job id has no id inside, so the SMS must be
    // refused as the fax was.
    Job sms;
    sms.recipients = {recipient("0170")};
    sms.rec.flags = CGW_F_SMS;
    sms.body = u16(writeFile("sms.txt", "Hi"));
    EXPECT_EQ(host().send(nullptr, sms.finish()), CGW_E_WSREFUSED);
}

TEST_F(WsApiGateway, JobsThatAreNotSent) {
    struct Row {
        const char* name;
        std::function<void(Job&)> change;
        std::int32_t expected;
    };
    const Row rows[] = {
        {"no server address", [](Job&) { clearSettings(); }, CGW_E_GENERIC},
        {"no sender e-mail", [](Job& j) { j.sender.clear(); }, CGW_E_GENERIC},
        {"no sender e-mail and a missing attachment",
         [](Job& j) {
             j.sender.clear();
             j.paths.push_back(u16(host().box.path("job/gone.pdf")));
         },
         CGW_E_OPENATTACH},
        {"missing attachment first", [](Job& j) { j.paths.insert(j.paths.begin(), u16(host().box.path("gone.pdf"))); },
         CGW_E_OPENATTACH},
        {"attachment is a folder", [](Job& j) { j.paths.push_back(u16(host().box.path("job/my.docs"))); },
         CGW_E_OPENATTACH},
        {"empty attachment path", [](Job& j) { j.paths.push_back(u""); }, CGW_E_OPENATTACH},
        {"missing body file", [](Job& j) { j.body = u16(host().box.path("job/nobody.txt")); }, CGW_E_OPENATTACH},
        {"schedule that is no date", [](Job& j) { j.schedule = {2026, 13, 0, 40, 25, 0, 0, 0}; }, CGW_E_GENERIC},
        {"plain http address", [this](Job&) { setServerUrl("http://" + server->address().substr(8)); },
         CGW_E_WSCONNECT},
        {"address without scheme", [this](Job&) { setServerUrl(server->address().substr(8)); }, CGW_E_WSCONNECT},
    };
    for (const Row& row : rows) {
        // Written again in each round, as some rows clear or alter the address.
        setServerUrl(server->address());
        Job job = fullJob();
        // The change has to come before finish(), which takes pointers and counts from the job's
        // lists.
        row.change(job);
        EXPECT_EQ(host().send(nullptr, job.finish()), row.expected) << row.name;
        EXPECT_EQ(sendCount(), 0) << row.name;  // nothing reached the network
    }
}

TEST_F(WsApiGateway, ConnectionFailures) {
    // One job serves both failing sends; calling finish() on it again is allowed.
    Job job = fullJob();
    // A server whose certificate does not chain to cacerts.pem beside the gateway.
    useCaFile(host().pki.otherCaFile);
    // The CA file was replaced under a loaded module, so this also shows that the file is read for
    // the call and not kept from an earlier one.
    EXPECT_EQ(host().send(nullptr, job.finish()), CGW_E_WSCONNECT);
    EXPECT_EQ(host().test(server->address().c_str()), 0);
    // Put back so that the failures below come from the closed port and not from the certificate.
    useCaFile(host().pki.caFile);
    // A closed port.
    const std::string closed = server->address();
    // Destroying the server closes its port; the address was copied first because there is no
    // server to ask afterwards.
    server.reset();
    setServerUrl(closed);
    EXPECT_EQ(host().send(nullptr, job.finish()), CGW_E_WSCONNECT);
    EXPECT_EQ(host().test(closed.c_str()), 0);
}

TEST_F(WsApiGateway, PlainHttpOnlyWhenTheMachineAllowsIt) {
    FakeFaxServer plain;
    Job job = fullJob();
    setServerUrl(plain.address());
    EXPECT_EQ(host().send(nullptr, job.finish()), CGW_E_WSCONNECT);
    EXPECT_EQ(host().test(plain.address().c_str()), 0);
    // The refusal must come before any connection is used: the calls fail although this server is
    // running and would have answered.
    EXPECT_TRUE(plain.requests().empty());

    // The permission is written under the machine root, the only place the gateway looks for it.
    setMachineDword(kConfigKey, u"WsApiAllowHttp", 1);
    EXPECT_EQ(host().send(nullptr, job.finish()), CGW_OK);
    EXPECT_EQ(host().test(plain.address().c_str()), 1);
    // The two requests are the send and the connection test; the refused calls above added none.
    EXPECT_TRUE(plain.waitForRequests(2));
}

TEST_F(WsApiGateway, SmsRequest) {
    // The job itself names no sender, so the address in the request has to come from this user
    // setting.
    setUserString(kIntranetKey, u"sender", "ann@office.example");
    Job job;
    job.recipients = {recipient("0170 555", u"Bob", u"", u"", u"", "bob@x.example")};
    // Subject, resolution, schedule and extra data are flagged on purpose: none of them may show
    // up in the SMS request.
    job.rec.flags = CGW_F_SMS | CGW_F_SUBJECT | CGW_F_HIGHRES | CGW_F_SCHEDULE | CGW_F_EXTRA;
    job.subject = u"not sent";
    job.schedule = {2026, 7, 0, 1, 10, 0, 0, 0};
    // The file starts with a UTF-8 byte order mark and uses bare LF. The message sent has no mark,
    // and both lines end in CR LF, the last one too although the file has no break there.
    job.body = u16(writeFile("sms.txt", "\xEF\xBB\xBFLine one\nLine two"));
    job.paths = {u16(host().box.path("not-there.pdf"))};  // attachments are not part of an SMS
    std::u16string name = u"Front Desk";
    // finish() does not set the sender name, so the test does. The record holds a pointer only,
    // and name has to live until the send is over.
    job.rec.senderName = name.c_str();
    ASSERT_EQ(host().send(nullptr, job.finish()), CGW_OK);
    ASSERT_EQ(sendCount(1), 1);
    const std::string request = server->requests()[0];
    EXPECT_EQ(loopback::requestLine(request), "POST /tavronix/wsapi HTTP/1.1");
    EXPECT_EQ(loopback::httpHeader(request, "SOAPAction"), "\"Brevonix/IBXSMSSendReceive/SendSMS\"");
    // The sender name goes whole into LastName with FirstName empty, and the space in the number
    // is kept in all three number fields.
    EXPECT_EQ(requestXml(request),
              std::string("<ns2:SendSMS>") + kDefaultLogin +
                  "<ns2:senderdetails xsi:type=\"ns2:UserDetails\"><ns2:Company/><ns2:Department/>"
                  "<ns2:Email>ann@office.example</ns2:Email><ns2:FirstName/><ns2:LastName>Front Desk</ns2:LastName>"
                  "</ns2:senderdetails><ns2:recipients xsi:type=\"ns2:ArrayOfUserDetails\">"
                  "<ns2:UserDetails xsi:type=\"ns2:UserDetails\"><ns2:Company/><ns2:Department/>"
                  "<ns2:Email>bob@x.example</ns2:Email><ns2:FaxNumber>0170 555</ns2:FaxNumber>"
                  "<ns2:FirstName>Bob</ns2:FirstName><ns2:LastName/><ns2:PhoneNumber>0170 555</ns2:PhoneNumber>"
                  "<ns2:SMSNumber>0170 555</ns2:SMSNumber></ns2:UserDetails></ns2:recipients>"
                  "<ns2:messagedetails xsi:type=\"ns2:SMSMessageDetails\">"
                  "<ns2:MessageContent>Line one&#xD;\nLine two&#xD;\n</ns2:MessageContent></ns2:messagedetails>"
                  "</ns2:SendSMS>");
}

TEST_F(WsApiGateway, SmsWithoutBodyOrSenderIsStillSent) {
    Job job;
    job.recipients = {recipient("0170")};
    job.rec.flags = CGW_F_SMS;
    // This file does not exist. A fax would stop with CGW_E_OPENATTACH; an SMS goes out without
    // its content and leaves the decision to the server.
    job.body = u16(host().box.path("none.txt"));
    server->answerSms(14);  // NoSMSBody
    EXPECT_EQ(host().send(nullptr, job.finish()), CGW_E_WSREFUSED);
    ASSERT_EQ(sendCount(1), 1);
    const std::string xml = requestXml(server->requests()[0]);
    // The element is missing altogether, not sent empty.
    EXPECT_EQ(xml.find("MessageContent"), std::string::npos);
    // With no sender in the job or the settings the Email element is left out, while the other
    // sender fields are still sent empty.
    EXPECT_NE(xml.find("<ns2:senderdetails xsi:type=\"ns2:UserDetails\"><ns2:Company/><ns2:Department/>"
                       "<ns2:FirstName/><ns2:LastName/></ns2:senderdetails>"),
              std::string::npos);
}

TEST_F(WsApiGateway, TestConnection) {
    // The server answered: 1, whatever it said of the service login; the
    // companion export tells whether it accepted the login.
    struct Row {
        const char* name;
        int answer;
        std::int32_t accepted;
    };
    // Each row expects 1 from the connection test itself; only the accepted flag differs, and it
    // is 1 for Success alone.
    const Row rows[] = {{"accepted", 0, 1}, {"login refused", 2, 0}, {"failure", 1, 0}, {"no result", kNoResult, 0}};
    ASSERT_NE(host().testEx, nullptr);
    for (const Row& row : rows) {
        // A new server in each round keeps the count of two below to this round's calls.
        server = std::make_unique<FakeFaxServer>(host().pki.serverPem);
        server->answerAccount(row.answer);
        EXPECT_EQ(host().test(server->address().c_str()), 1) << row.name;
        // Starts at a value the gateway does not use, so a flag that was left unwritten would
        // show.
        std::int32_t accepted = -1;
        EXPECT_EQ(host().testEx(server->address().c_str(), &accepted), 1) << row.name;
        EXPECT_EQ(accepted, row.accepted) << row.name;
        ASSERT_EQ(sendCount(2), 2);
    }
    // This is the server of the last row; its first request came from the plain export, which
    // sends the same as the extended one.
    const std::string request = server->requests()[0];
    EXPECT_EQ(loopback::requestLine(request), "POST /brevonix/wsapi HTTP/1.1");
    EXPECT_EQ(loopback::httpHeader(request, "SOAPAction"), "\"Brevonix/IBXSendReceive/getAuthenticatedUserAccount\"");
    EXPECT_EQ(requestXml(request),
              std::string("<ns2:getAuthenticatedUserAccount>") + kDefaultLogin + "</ns2:getAuthenticatedUserAccount>");

    // The address is used as given: a trailing slash doubles it.
    server = std::make_unique<FakeFaxServer>(host().pki.serverPem);
    EXPECT_EQ(host().test((server->address() + "/").c_str()), 1);
    ASSERT_EQ(sendCount(1), 1);
    EXPECT_EQ(loopback::requestLine(server->requests()[0]), "POST //brevonix/wsapi HTTP/1.1");
    // A null address is refused before any request, and the extended export still sets its flag to
    // 0.
    EXPECT_EQ(host().test(nullptr), 0);
    std::int32_t accepted = -1;
    EXPECT_EQ(host().testEx(nullptr, &accepted), 0);
    EXPECT_EQ(accepted, 0);
}

TEST_F(WsApiGateway, ServiceLoginFromTheMachineSettingsAndNeverLogged) {
    char scrambled[256] = {};
    // The setting holds the password in scrambled form, so the test scrambles it as the gateway
    // expects to read it.
    ASSERT_TRUE(ulvhlps::hlp_scrambler::scramblestring("s3cret-Pa55", scrambled));
    setMachineString(kConfigKey, u"WsApiLoginEmail", "gateway@office.example");
    setMachineString(kConfigKey, u"WsApiLoginPassword", scrambled);
    setUserString(kIntranetKey, u"sender", "ann@office.example");
    EXPECT_EQ(host().test(server->address().c_str()), 1);
    Job job = fullJob();
    job.body = u16(writeFile("job/body.txt", "BODY-TEXT-OF-THE-FAX"));
    EXPECT_EQ(host().send(nullptr, job.finish()), CGW_OK);
    Job sms;
    sms.recipients = {recipient("0170")};
    sms.rec.flags = CGW_F_SMS;
    sms.body = u16(writeFile("sms.txt", "BODY-TEXT-OF-THE-SMS"));
    // A failing SMS is needed because it makes the gateway write the error line searched for in
    // the log below.
    server->answerSms(1);
    EXPECT_EQ(host().send(nullptr, sms.finish()), CGW_E_WSREFUSED);
    // The three requests are the connection test, the fax and the SMS; each of them must carry the
    // machine's login in place of the built-in one.
    ASSERT_EQ(sendCount(3), 3);
    for (const std::string& request : server->requests())
        EXPECT_NE(requestXml(request).find("<ns2:user xsi:type=\"ns2:BXUser\"><ns2:Email>gateway@office.example"
                                           "</ns2:Email><ns2:Password>s3cret-Pa55</ns2:Password></ns2:user>"),
                  std::string::npos);

    // The log says what happened, without the login or the message texts.
    std::string log;
    // Log files are found by the start of their name anywhere in the sandbox and read as one text.
    // They cover the whole program run so far, not just this test.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(host().box.dir()))
        if (entry.path().filename().string().rfind("cgwWSAPI", 0) == 0) log += ulvtest::readFile(entry.path().string());
    // Finding the expected line first proves that a log was read at all; without it the checks
    // below would pass on an empty text.
    EXPECT_NE(log.find("SendSMS did not succeed, error: 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    // The scrambled form is searched for as well, since it can be turned back into the password.
    EXPECT_EQ(log.find(scrambled), std::string::npos);
    EXPECT_EQ(log.find("BODY-TEXT"), std::string::npos);
}

// An answer far beyond any the server gives (1 GB in one text) is cut off
// with the connection code, and the memory stays small: run in a child under
// an address-space limit, so that a gateway that read it all would fail there.
TEST_F(WsApiGateway, HugeAnswerIsCutOffWithTheConnectionCode) {
    // The first run takes this branch: it starts the same test again in a child and judges it by
    // exit code and peak memory. The limit is in KB, so 100 * 1024 is 100 MB. The child runs the
    // part below.
    if (!loopback::inChild()) {
        const auto child = loopback::rerunInChild("WsApiGateway.HugeAnswerIsCutOffWithTheConnectionCode");
        ASSERT_TRUE(child.exited);
        EXPECT_EQ(child.code, 0);
        EXPECT_LT(child.peakRssKb, 100 * 1024);
        return;
    }
    // 768 MB of address space is less than the 1 GB answer, so holding all of it in memory cannot
    // succeed.
    loopback::limitAddressSpace(768ull << 20);
    // The text opens inside a Recipient element after a Success result, so the answer looks good
    // until its size becomes the problem. The filler is 1ull << 30 bytes long.
    server->loop().replyStream(
        loopback::hugeAnswer(envelope11("<ns2:bxformResponse><ns2:bxformResult>Success</ns2:bxformResult>"
                                        "<ns2:faxjobids><ns2:FaxJobID><ns2:Recipient>"),
                             1ull << 30, "</ns2:Recipient></ns2:FaxJobID></ns2:faxjobids></ns2:bxformResponse>" +
                                             std::string("</e:Body></e:Envelope>")),
        10);
    Job fax = oneFax();
    EXPECT_EQ(host().send(nullptr, fax.finish()), CGW_E_WSCONNECT);
    server->loop().clientClosedFirst();  // the stream has ended
    // 64 MB is far below the 1 GB on offer, so the gateway must have stopped reading early and not
    // merely thrown the text away.
    EXPECT_LT(server->loop().streamedBytes(), 64ull << 20);
}

// Answers that are complete, or that cannot be read, end the exchange at
// once although the server keeps the connection open; the gateway closes it.
TEST_F(WsApiGateway, AnswerOnAConnectionKeptOpenEndsTheExchange) {
    // Opens the envelope and body without closing them, for an answer that breaks off.
    auto envelopeOpen = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\""
               " xmlns:ns2=\"Brevonix\"><e:Body>" + body;
    };
    const std::string success = "<ns2:bxformResponse><ns2:bxformResult>Success</ns2:bxformResult></ns2:bxformResponse>";
    // The ways the server marks the end of the body: by a length, not at all, or by chunks whose
    // closing zero chunk is not sent.
    enum Framing { kLength, kNoLength, kChunkedOpen };
    struct Row {
        const char* name;
        std::string body;
        bool whole;  // the XML is complete or broken beyond repair
        std::int32_t expected;
    };
    // The whole flag matters where no length is given: only a body that is complete, or plainly
    // not an answer, tells the gateway that waiting for more is pointless.
    const Row rows[] = {
        {"complete", envelope11(success), true, CGW_OK},
        {"not XML", "this is no answer", true, CGW_E_WSCONNECT},
        {"HTML", "<html><body>Bad gateway</body></html>", true, CGW_E_WSCONNECT},
        {"another element", envelope11("<ns2:Nothing/>"), true, CGW_E_WSCONNECT},
        {"cut in a tag", envelopeOpen("<ns2:bxformResponse><ns2:bxformRes"), false, CGW_E_WSCONNECT},
    };
    // Three framings with five bodies, less the one skipped pair, make 14 exchanges over the same
    // server.
    for (const Framing framing : {kLength, kNoLength, kChunkedOpen})
        for (const Row& row : rows) {
            // Without a length a body cut short may still go on: the deadline ends that.
            if (framing == kNoLength && !row.whole) continue;
            const std::string body = row.body;
            server->loop().replyStream(
                [body, framing](const loopback::LoopbackServer::Sender& send) {
                    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n";
                    // The length is exact even for the body that is cut in a tag, so the gateway
                    // knows that nothing more will come.
                    if (framing == kLength)
                        answer += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
                    else if (framing == kNoLength)
                        answer += "\r\n" + body;
                    else {
                        char size[32];
                        // The chunk size is written in hexadecimal: a body of 200 bytes is
                        // announced as "c8".
                        std::snprintf(size, sizeof size, "%zx\r\n", body.size());
                        answer += "Transfer-Encoding: chunked\r\n\r\n" + std::string(size) + body + "\r\n";
                    }
                    send(answer.data(), answer.size());
                },
                30);
            Job fax = oneFax();
            EXPECT_EQ(host().send(nullptr, fax.finish()), row.expected) << row.name << " " << framing;
            // The code alone would not tell who ended the exchange; this confirms that the gateway
            // closed the connection while the server still held it open.
            EXPECT_TRUE(server->loop().clientClosedFirst()) << row.name << " " << framing;
        }
}

// A server (or a proxy before it) that hangs up while the request goes out
// fails the send and the connection test with their usual answers; the
// process, which leaves SIGPIPE at its default as a host that does nothing
// about it would, goes on. Run in a child so that a signal ends only it.
TEST_F(WsApiGateway, ServerThatHangsUpFailsTheCallWithoutEndingTheHost) {
    LOOPBACK_RUN_HANG_UP_TEST_IN_CHILD();
    // At its default, SIGPIPE ends a process that writes to a connection the other side has
    // closed, so the gateway has to cope with that itself.
    ulvtest::defaultPipeSignal();
    // 4 MB of data, which base64 turns into about 5.6 million characters, keeps the upload going
    // long enough for the server to hang up in the middle of it.
    const std::u16string fax = u16(writeFile("job/fax.pdf", std::string(4u << 20, 'F')));
    // The connection is dropped at three points of the exchange, and the same codes are expected
    // at each.
    for (loopback::HangUp when :
         {loopback::HangUp::AfterHandshake, loopback::HangUp::AfterHeaders, loopback::HangUp::RefuseUpload}) {
        SCOPED_TRACE(loopback::hangUpName(when));
        loopback::HangUpServer hangUp(host().pki.serverPem, when);
        setServerUrl(hangUp.url());
        Job job = oneFax();
        job.paths = {fax};
        EXPECT_EQ(host().send(nullptr, job.finish()), CGW_E_WSCONNECT);
        // Starts at 1 so that the 0 checked below must have been written by the gateway.
        std::int32_t accepted = 1;
        EXPECT_EQ(host().testEx(hangUp.url().c_str(), &accepted), 0);
        EXPECT_EQ(accepted, 0);
        // One handshake belongs to the send and one to the connection test. Both got through TLS,
        // so the failures come from the hang-up and not from the certificate.
        EXPECT_GE(hangUp.handshakes(), 2);
    }
}
