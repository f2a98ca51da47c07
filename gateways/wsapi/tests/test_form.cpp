// The form's core with bxwsapi.cgw as its configured gateway: a fax and an
// SMS composed as the form composes them reach the fake fax server.
#include <gtest/gtest.h>

#include "bxform/formcore.h"
#include "fakefaxserver.h"
#include "gatewayhost.h"
#include "wire_capture.h"
#include "w32/text.h"

using namespace wsapitest;

namespace {

constexpr const char16_t* kClientKey = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client";

class WsApiForm : public ::testing::Test {
protected:
    void SetUp() override {
        clearSettings();
        useCaFile(host().pki.caFile);
        server = std::make_unique<FakeFaxServer>(host().pki.serverPem);
        setServerUrl(server->address());
        setMachineDword(kConfigKey, u"InstallMode", 1);
        setUserString(kClientKey, u"clientgateway", host().modulePath);
        setUserString(kIntranetKey, u"sender", "ann@office.example");
    }
    std::unique_ptr<FakeFaxServer> server;
};

}  // namespace

TEST_F(WsApiForm, SendsAFaxThroughTheGateway) {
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
    ASSERT_GE(core.data.addAttachment(w32::text::utf8ToUtf16(page), 0), 0);
    EXPECT_EQ(core.send(m), 1);
    EXPECT_EQ(core.sender->lastResult(), CGW_OK);

    ASSERT_TRUE(server->waitForRequests(1));
    const std::string request = server->requests()[0];
    EXPECT_EQ(loopback::requestLine(request), "POST /brevonix/wsapi HTTP/1.1");
    const std::string xml = requestXml(request);
    EXPECT_NE(xml.find("<ns2:Email>ann@office.example</ns2:Email>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns2:FaxNumber>0123</ns2:FaxNumber>"), std::string::npos);
    EXPECT_NE(xml.find("<ns2:Filename>page one.tif</ns2:Filename>"), std::string::npos);
    EXPECT_NE(xml.find("<ns2:Subject>Hello</ns2:Subject>"), std::string::npos);
    EXPECT_NE(xml.find("<ns2:Filename>BodyFile.txt</ns2:Filename>"), std::string::npos);
}

TEST_F(WsApiForm, SendsAnSmsThroughTheGateway) {
    bxform::ConsoleMessageBoxUi ui;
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
    EXPECT_EQ(loopback::requestLine(request), "POST /tavronix/wsapi HTTP/1.1");
    const std::string xml = requestXml(request);
    EXPECT_NE(xml.find("<ns2:SMSNumber>0170555</ns2:SMSNumber>"), std::string::npos) << xml;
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
    EXPECT_EQ(core.send(m), 0);
    EXPECT_EQ(core.sender->lastResult(), CGW_E_WSREFUSED);
}
