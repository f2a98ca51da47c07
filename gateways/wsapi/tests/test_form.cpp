// The form's core with bxwsapi.cgw as its configured gateway: a fax and an
// SMS composed as the form composes them reach the fake fax server.
#include <gtest/gtest.h>

#include "bxform/connectionpages.h"
#include "bxform/formcore.h"
#include "fakefaxserver.h"
#include "gatewayhost.h"
#include "wire_capture.h"
#include "w32/text.h"

using namespace wsapitest;

namespace {

constexpr const char16_t* kClientKey = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client";

// Each test gets its own server and a cleared registry, while the gateway module stays loaded from
// one test to the next.
class WsApiForm : public ::testing::Test {
protected:
    void SetUp() override {
        useCaFile(host().pki.caFile);  // the host's sandbox first: the settings cleared are its own
        // Clearing must come before the settings below, or it would remove them again.
        clearSettings();
        server = std::make_unique<FakeFaxServer>(host().pki.serverPem);
        setServerUrl(server->address());
        setMachineDword(kConfigKey, u"InstallMode", 1);
        // The form is pointed at the copy in the host's folder, so the gateway it loads finds the
        // test CA beside it.
        setUserString(kClientKey, u"clientgateway", host().modulePath);
        setUserString(kIntranetKey, u"sender", "ann@office.example");
    }
    std::unique_ptr<FakeFaxServer> server;
};

}  // namespace

TEST_F(WsApiForm, SendsAFaxThroughTheGateway) {
    // The space in the file name is intended: the name must arrive unchanged in the Filename
    // element checked below.
    const std::string page = writeFile("form/page one.tif", "II*\0fax page");
    bxform::ConsoleMessageBoxUi ui;
    bxform::CFormCore core(ui);
    ASSERT_TRUE(core.loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    ASSERT_EQ(core.bind(), 1);
    EXPECT_EQ(core.data.wsApi, 1);

    bxform::ComposedMessage m;
    m.recipients.SaveRecipient({u"Ann", u"Lee", u"Acme", u"", u"", u"0123", u""});
    m.subject = u"Hello";
    m.body = u"Text";
    // addAttachment returns a negative number on failure, so 0 already counts as added.
    ASSERT_GE(core.data.addAttachment(w32::text::utf8ToUtf16(page), 0), 0);
    EXPECT_EQ(core.send(m), 1);
    EXPECT_EQ(core.sender->lastResult(), CGW_OK);

    // The server files a request when its connection closes, which may be after send() returns, so
    // requests() is read only after this wait.
    ASSERT_TRUE(server->waitForRequests(1));
    const std::string request = server->requests()[0];
    EXPECT_EQ(loopback::requestLine(request), "POST /brevonix/wsapi HTTP/1.1");
    const std::string xml = requestXml(request);
    EXPECT_NE(xml.find("<ns2:Email>ann@office.example</ns2:Email>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns2:FaxNumber>0123</ns2:FaxNumber>"), std::string::npos);
    EXPECT_NE(xml.find("<ns2:Filename>page one.tif</ns2:Filename>"), std::string::npos);
    EXPECT_NE(xml.find("<ns2:Subject>Hello</ns2:Subject>"), std::string::npos);
    // The typed body travels as a file of its own, under the fixed name the gateway gives it.
    EXPECT_NE(xml.find("<ns2:Filename>BodyFile.txt</ns2:Filename>"), std::string::npos);
}

TEST_F(WsApiForm, SendsAnSmsThroughTheGateway) {
    bxform::ConsoleMessageBoxUi ui;
    // The third argument, 1, is what sets this core apart from the fax tests: the message goes out
    // as an SMS.
    bxform::CFormCore core(ui, nullptr, 1);
    ASSERT_TRUE(core.loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    ASSERT_EQ(core.bind(), 1);

    bxform::ComposedMessage m;
    m.recipients.SaveRecipient({u"Bob", u"", u"", u"", u"", u"0170555", u""});
    m.body = u"Hi there";
    EXPECT_EQ(core.send(m), 1);
    EXPECT_EQ(core.sender->lastResult(), CGW_OK);

    ASSERT_TRUE(server->waitForRequests(1));
    const std::string request = server->requests()[0];
    // An SMS goes to another path of the same server address than a fax does.
    EXPECT_EQ(loopback::requestLine(request), "POST /tavronix/wsapi HTTP/1.1");
    const std::string xml = requestXml(request);
    EXPECT_NE(xml.find("<ns2:SMSNumber>0170555</ns2:SMSNumber>"), std::string::npos) << xml;
    // The typed text has no line break, yet it arrives ended by CR LF. The CR is written as a
    // character reference because an XML parser would turn a raw CR LF into a single LF.
    EXPECT_NE(xml.find("<ns2:MessageContent>Hi there&#xD;\n</ns2:MessageContent>"), std::string::npos) << xml;
}

TEST_F(WsApiForm, RefusalReachesTheForm) {
    server->answerFax(6);  // NoRecipients
    bxform::ConsoleMessageBoxUi ui;
    bxform::CFormCore core(ui);
    ASSERT_TRUE(core.loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    ASSERT_EQ(core.bind(), 1);
    bxform::ComposedMessage m;
    m.recipients.SaveRecipient({u"Ann", u"", u"", u"", u"", u"0123", u""});
    m.body = u"Text";
    // The server is reached and answers, but the form must still report failure: send() gives 0
    // and the gateway's code stays readable in lastResult().
    EXPECT_EQ(core.send(m), 0);
    EXPECT_EQ(core.sender->lastResult(), CGW_E_WSREFUSED);
}

// The fax server page's test through the real gateway: three outcomes, each
// with its own text.
TEST_F(WsApiForm, ConnectionTestTellsARefusedLogin) {
    bxform::ConsoleMessageBoxUi ui;
    // This core is needed for its text resources only, so it is not bound to a gateway.
    bxform::CFormCore core(ui);
    ASSERT_TRUE(core.loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    // Taken now because the address is needed again after the server is gone.
    const std::u16string url = w32::text::utf8ToUtf16(server->address());
    struct Row {
        int answer;
        int outcome;
        const char16_t* text;
    };
    const Row rows[] = {
        {0, bxform::kConnectionWorks, u"The connection to the fax server works."},
        {2, bxform::kConnectionLoginRefused,
         u"The fax server answered, but it refused this installation's web-service login. Please ask your "
         u"administrator to check it."},
    };
    for (const Row& row : rows) {
        server->answerAccount(row.answer);
        const auto outcome = bxform::testServerConnection(host().moduleFolder, url);
        // The outcome is optional, so it must be known to hold a value before it is dereferenced.
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, row.outcome);
        EXPECT_EQ(core.resources.text(bxform::connectionTestTextId(*outcome)), row.text);
    }
    // With the server gone its port is closed, which gives the third outcome.
    server.reset();
    EXPECT_EQ(bxform::testServerConnection(host().moduleFolder, url), bxform::kConnectionNoAnswer);
}
