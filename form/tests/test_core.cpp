// The whole road without windows: settings in the registry, a configured
// gateway bound and logged on, a message built and sent.
#include <gtest/gtest.h>

#include "bxform/formcore.h"
#include "formfixture.h"
#include "testgateway_client.h"
#include "w32/text.h"

namespace {

using namespace bxform;

TEST(FormCore, BindsTheConfiguredGatewayAndSends) {
    ulvtest::Sandbox box;
    testgw::Control gw(box);
    // "SMTP" in the description makes this a mail gateway, so the sender, server and port below
    // must be set before bind, or it would turn to its dialogs.
    gw.configure({"description=Acme SMTP relay", "caps=0,4,6,7"});
    formtest::setDword("HKLM", keys::kClientConfig, u"InstallMode", 1);
    // The registry holds no gateway path here, so this test takes the road through the ini file.
    formtest::writeIni("bxclient.ini", "[Options]\nClientGateway=" + testgw::path() + "\nName=ann\n");
    formtest::setString("HKCU", keys::kIntranet, u"sender", u"ann@example.com");
    formtest::setString("HKCU", keys::kIntranet, u"smtp", u"127.0.0.1");
    formtest::setDword("HKCU", keys::kIntranet, u"smtpport", 2525);
    formtest::setString("HKCU", keys::kOptions, u"BillingCode", u"B-1");
    // Switches the cover page off, which the job later shows as "none".
    formtest::setDword("HKCU", keys::kCpHistory, u"CPEnabled", 0);
    std::string page = box.path("page.tif");
    // Three bytes will do, since only the attachment's name is checked.
    ulvtest::writeFile(page, "II*");

    formtest::RecordingUi ui;
    CFormCore core(ui);
    ASSERT_TRUE(core.loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    ASSERT_EQ(core.bind(), 1);
    EXPECT_EQ(core.data.smtpGateway, 1);
    EXPECT_EQ(core.data.smtpPort, 2525);

    ComposedMessage m;
    m.recipients.SaveRecipient({u"Ann", u"Lee", u"", u"", u"", u"0123", u""});
    m.subject = u"Hello";
    m.body = u"Text";
    // Attachments belong to the core's data and not to the message, so send has to bring the two
    // together.
    core.data.addAttachment(w32::text::utf8ToUtf16(page), 0);
    EXPECT_EQ(core.send(m), 1);
    EXPECT_TRUE(ui.boxes.empty());

    auto logon = gw.calls("cgwLogon");
    ASSERT_EQ(logon.size(), 1u);
    EXPECT_EQ(logon[0]["user"], "ann");
    auto jobs = gw.calls("cgwSendMessageEx");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]["senderEmail"], "ann@example.com");
    EXPECT_EQ(jobs[0]["coverPage"], "none");
    EXPECT_EQ(jobs[0]["extra"]["billingCode"], "B-1");
    // The body travels as a UTF-8 file with a byte order mark: three bytes, then the four of
    // "Text".
    EXPECT_EQ(jobs[0]["bodyFileBytes"], "\xEF\xBB\xBFText");
    EXPECT_EQ(jobs[0]["attachments"][0]["name"], "page.tif");
}

}  // namespace
