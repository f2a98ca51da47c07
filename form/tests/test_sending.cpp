// Sending: the job a gateway receives for each kind of message, the texts of
// failed sends and the clean-up, against the test gateway.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "bxform/resultcodes.h"
#include "bxform/sending.h"
#include "formfixture.h"
#include "testgateway_client.h"
#include "w32/folders.h"
#include "w32/text.h"
#include "w32/time.h"

namespace {

using namespace bxform;
using nlohmann::json;


// Sends composed messages through CMessageSender to a test gateway that records each call as JSON,
// then checks the record, the message boxes and the temporary folder. SetUp binds the gateway and
// fills a message that can be sent as it is; a test changes the one thing it is about and calls
// send. The gateway's capabilities and results are set with gw.configure before the send, because
// they decide which call is made and how it ends. Recorded calls and boxes add up within a test,
// so they are cleared before they are counted again.
CRecipData contact(const char16_t* first, const char16_t* last, const char16_t* fax) {
    CRecipData r;
    r.firstName = first;
    r.lastName = last;
    r.faxNumber = fax;
    return r;
}

// sms is a member rather than an argument, so that the prepare functions of the job table can set
// it like the rest of the message.
struct SendTest : formtest::Fixture, ::testing::Test {
    testgw::Control gw{box};
    GatewayBinder binder;
    CFaxData data;
    ComposedMessage message;
    int sms = 0;

    // Also called by the job table for each of its cases, so it must work on a fresh message and
    // an unloaded binder.
    void SetUp() override {
        ASSERT_EQ(binder.Load(testgw::path().c_str()), 1);
        message.subject = u"Quarterly figures";
        message.body = u"Hello\r\nWorld \u00e9";
        message.recipients.to.push_back(contact(u"Ann", u"Lee", u"0123"));
    }
    // The mode goes to the shared functions, for the box captions, and to the sender, for the job.
    // Returns 1 when the message was sent and 0 otherwise.
    int send(int silent = 0) {
        shared->SetSmsMode(sms);
        CMessageSender sender(data, *shared, sms);
        return sender.cgwbxform(binder, message, silent);
    }
    // A null value when nothing was recorded, so the caller can check for that before it reads
    // fields.
    json lastJob() {
        auto jobs = gw.calls("cgwSendMessageEx");
        return jobs.empty() ? json() : jobs.back();
    }
    // Writes a real file, because a missing attachment stops the send.
    std::string attach(const std::string& name) {
        std::string p = box.path(name);
        ulvtest::writeFile(p, "data");
        return p;
    }
};

// One send of the table: config goes to the gateway, prepare changes the default message or data,
// and check looks at the recorded job. An empty config leaves the gateway at its defaults.
struct JobCase {
    const char* name;
    std::vector<std::string> config;
    std::function<void(SendTest&)> prepare;
    std::function<void(SendTest&, const json&)> check;
};

TEST_F(SendTest, TableOfJobs) {
    const JobCase cases[] = {
        {"fax To only, cover page, body file, extra, reserved 9",
         {},
         [](SendTest& t) { t.data.coverPage = u"Memo"; },
         [](SendTest& t, const json& j) {
             // Compared as a whole, so a flag too many fails as well as a missing one.
             EXPECT_EQ(j["flags"], CGW_F_HIGHRES | CGW_F_SUBJECT | CGW_F_COVERPAGE | CGW_F_EXTRA | CGW_F_BODYFILE |
                                      CGW_F_RESERVED9);
             EXPECT_EQ(j["subject"], "Quarterly figures");
             EXPECT_EQ(j["coverPage"], "Memo");
             // Noted by the gateway during the call, the only time the file can be seen from here:
             // it is gone when send returns.
             EXPECT_EQ(j["bodyFileExists"], true);
             EXPECT_EQ(j["bodyFileBytes"], "\xEF\xBB\xBFHello\r\nWorld \xC3\xA9");
             EXPECT_FALSE(std::filesystem::exists(j["body"].get<std::string>()));  // deleted after the send
             // rfind with position 0 tests whether the path begins with the temporary folder.
             EXPECT_EQ(j["body"].get<std::string>().rfind(w32::folders::userTemp(), 0), 0u);
             EXPECT_EQ(j["extra"]["priority"], CGW_P_NORMAL);
             EXPECT_EQ(j["extra"]["billingCode"], "");
             EXPECT_EQ(j["schedule"], nullptr);
             EXPECT_EQ(j["senderName"], nullptr);
             EXPECT_EQ(j["senderEmail"], nullptr);
             EXPECT_EQ(j["recipientCount"], 1);
             EXPECT_EQ(j["recipients"][0]["faxNumber"], "0123");
             EXPECT_EQ(j["recipients"][0]["firstName"], "Ann");
             EXPECT_EQ(j["attachmentCount"], 0);
         }},
        {"SMS with Cc only and cover pages off",
         {},
         [](SendTest& t) {
             t.sms = 1;
             // Off does not clear the flag for an ordinary gateway: it is told "none" with the
             // flag set. The online gateway further down gets the same word with the flag cleared.
             t.data.coverPageOn = 0;
             t.data.resolution = 0;
             // Cc recipients alone are enough for a send.
             t.message.recipients.to.clear();
             t.message.recipients.cc.push_back(contact(u"", u"Cc", u"+4917"));
         },
         [](SendTest&, const json& j) {
             EXPECT_TRUE(j["flags"].get<unsigned>() & CGW_F_SMS);
             EXPECT_FALSE(j["flags"].get<unsigned>() & CGW_F_HIGHRES);
             EXPECT_TRUE(j["flags"].get<unsigned>() & CGW_F_COVERPAGE);
             EXPECT_EQ(j["coverPage"], "none");
             EXPECT_EQ(j["recipientCount"], 1);
             EXPECT_EQ(j["recipients"][0]["lastName"], "Cc");
         }},
        {"To then Cc, sender address, body as text without extra",
         {"caps=0,4"},
         [](SendTest& t) {
             t.message.recipients.to.push_back(contact(u"Bo", u"", u"2"));
             t.message.recipients.cc.push_back(contact(u"Cy", u"", u"3"));
             t.data.senderEmail = u"ann@example.com";
         },
         [](SendTest&, const json& j) {
             EXPECT_EQ(j["flags"], CGW_F_HIGHRES | CGW_F_SUBJECT | CGW_F_BODYTEXT);  // cover page on, no name
             // Without the capabilities for a body file and extra data the body travels as the
             // text itself, without a byte order mark.
             EXPECT_EQ(j["body"], "Hello\r\nWorld \xC3\xA9");
             EXPECT_EQ(j["extra"], nullptr);
             EXPECT_EQ(j["coverPage"], nullptr);
             EXPECT_EQ(j["senderEmail"], "ann@example.com");
             ASSERT_EQ(j["recipientCount"], 3);
             EXPECT_EQ(j["recipients"][0]["firstName"], "Ann");
             EXPECT_EQ(j["recipients"][1]["firstName"], "Bo");
             EXPECT_EQ(j["recipients"][2]["firstName"], "Cy");
         }},
        {"online gateway, cover pages off: flag cleared, field none",
         {},
         [](SendTest& t) {
             t.data.onlineService = 1;
             t.data.coverPageOn = 0;
         },
         [](SendTest&, const json& j) {
             EXPECT_FALSE(j["flags"].get<unsigned>() & CGW_F_COVERPAGE);
             EXPECT_EQ(j["coverPage"], "none");
         }},
        {"online gateway, cover pages on without a name: flag set",
         {},
         [](SendTest& t) { t.data.onlineService = 1; },
         [](SendTest&, const json& j) {
             EXPECT_TRUE(j["flags"].get<unsigned>() & CGW_F_COVERPAGE);
             EXPECT_EQ(j["coverPage"], nullptr);
         }},
        {"schedule with a date",
         {},
         [](SendTest& t) {
             t.data.scheduleOn = 1;
             t.data.dateSet = 1;
             // The fields are year, month, weekday, day, hour, minute, second and milliseconds: 5
             // March 2027, 9:07.
             t.data.schedule = {2027, 3, 0, 5, 9, 7, 0, 0};
         },
         [](SendTest&, const json& j) {
             EXPECT_TRUE(j["flags"].get<unsigned>() & CGW_F_SCHEDULE);
             EXPECT_EQ(j["schedule"], json({2027, 3, 0, 5, 9, 7, 0, 0}));
         }},
        {"schedule with a time only gets today's local date",
         {},
         [](SendTest& t) {
             t.data.scheduleOn = 1;
             // The date fields are 0 and dateSet is not set, so the sender has to fill in the date
             // and keep 18:30.
             t.data.schedule = {0, 0, 0, 0, 18, 30, 0, 0};
         },
         [](SendTest&, const json& j) {
             w32::SYSTEMTIME now{};
             w32::GetLocalTime(&now);
             EXPECT_EQ(j["schedule"][0], now.wYear);
             EXPECT_EQ(j["schedule"][1], now.wMonth);
             EXPECT_EQ(j["schedule"][3], now.wDay);
             EXPECT_EQ(j["schedule"][4], 18);
             EXPECT_EQ(j["schedule"][5], 30);
         }},
        {"high priority wins over low; billing code",
         {},
         [](SendTest& t) {
             t.data.priorityHigh = t.data.priorityLow = 1;
             t.data.setBillingCode(u"PRJ-7");
         },
         [](SendTest&, const json& j) {
             EXPECT_EQ(j["extra"]["priority"], CGW_P_HIGH);
             EXPECT_EQ(j["extra"]["billingCode"], "PRJ-7");
         }},
        {"low priority, empty billing code",
         {},
         [](SendTest& t) { t.data.priorityLow = 1; },
         [](SendTest&, const json& j) { EXPECT_EQ(j["extra"]["priority"], CGW_P_LOW); }},
        {"the marker with an empty subject",
         {},
         [](SendTest& t) {
             // The marker is text in the subject, so a job has a subject even when the user typed
             // none.
             t.message.subject.clear();
             t.message.privateMarker = true;
         },
         [](SendTest&, const json& j) {
             EXPECT_TRUE(j["flags"].get<unsigned>() & CGW_F_SUBJECT);
             EXPECT_EQ(j["subject"], "[::pr]");
         }},
        {"no subject",
         {},
         [](SendTest& t) { t.message.subject.clear(); },
         [](SendTest&, const json& j) {
             EXPECT_FALSE(j["flags"].get<unsigned>() & CGW_F_SUBJECT);
             EXPECT_EQ(j["subject"], nullptr);
         }},
        {"64 attachments in list order",
         {},
         [](SendTest& t) {
             // Fills every slot, so the last one, index 63, is checked for an off-by-one error.
             // The gateway gets the full path and the bare file name.
             for (int i = 0; i < kAttachmentSlots; ++i)
                 t.data.addAttachment(w32::text::utf8ToUtf16(t.attach("a" + std::to_string(i) + ".tif")), 0);
         },
         [](SendTest& t, const json& j) {
             ASSERT_EQ(j["attachmentCount"], 64);
             EXPECT_EQ(j["attachments"][0]["path"], t.box.path("a0.tif"));
             EXPECT_EQ(j["attachments"][0]["name"], "a0.tif");
             EXPECT_EQ(j["attachments"][63]["name"], "a63.tif");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture object, so data, message and mode go back to their defaults
        // and SetUp fills them again. Without this a cover page or schedule would carry over to
        // the next case.
        data = CFaxData();
        message = ComposedMessage();
        sms = 0;
        SetUp();
        gw.configure(c.config);
        gw.clearCalls();
        c.prepare(*this);
        ASSERT_EQ(send(), 1);
        EXPECT_TRUE(ui.boxes.empty());
        json j = lastJob();
        ASSERT_FALSE(j.is_null());
        c.check(*this, j);
        // The data must forget the path of the deleted file.
        EXPECT_TRUE(data.bodyFile.empty());
        // Pairs with the Load in SetUp, which runs again for the next case.
        binder.Unload();
    }
}

TEST_F(SendTest, NoRecipientsSendsNothing) {
    message.recipients.to.clear();
    for (int mode : {0, 1}) {
        // Both modes give the same message with another word in it: text 150 for fax, 152 for SMS.
        sms = mode;
        ui.boxes.clear();
        EXPECT_EQ(send(), 0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, resources.format(ids::kNoRecipients, text(mode ? 152 : 150).c_str()));
        EXPECT_EQ(ui.boxes[0].style, MB_ICONWARNING);
    }
    EXPECT_TRUE(gw.calls("cgwSendMessageEx").empty());
}

TEST_F(SendTest, MissingAttachmentStopsTheSendEvenSilently) {
    data.addAttachment(u"/nonexistent/x.tif", 0);
    // The 1 asks for silence, which covers failures reported by the gateway, as ResultTextsAtSend
    // shows, but not an attachment that cannot be found.
    EXPECT_EQ(send(1), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, resources.format(ids::kAttachmentMissing, u"/nonexistent/x.tif"));
    EXPECT_TRUE(gw.calls("cgwSendMessageEx").empty());
    // No body file is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(w32::folders::userTemp()));
}

TEST_F(SendTest, AFieldThatDoesNotFitIsRefusedNotCut) {
    struct Case { std::function<void(CRecipData&)> set; } cases[] = {
        {[](CRecipData& r) { r.faxNumber = std::u16string(64, u'1'); }},
        {[](CRecipData& r) { r.company = std::u16string(300, u'c'); }},
        {[](CRecipData& r) { r.email = std::u16string(60, u'\u00e9'); }},  // 120 bytes in UTF-8
    };
    for (auto& c : cases) {
        ui.boxes.clear();
        // Starts again from a recipient that fits, so each round has exactly one field that is too
        // long.
        message.recipients.to.assign(1, contact(u"Ann", u"Lee", u"0123"));
        c.set(message.recipients.to[0]);
        EXPECT_EQ(send(), 0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        // The box names the recipient, so that the user can find the entry among many.
        EXPECT_NE(ui.boxes[0].text.find(u"'Ann Lee'"), std::u16string::npos);
    }
    EXPECT_TRUE(gw.calls("cgwSendMessageEx").empty());
    // The refusal must not leave a body file behind either.
    EXPECT_TRUE(std::filesystem::is_empty(w32::folders::userTemp()));
}

TEST_F(SendTest, ABodyFileThatCannotBeWrittenFailsTheSend) {
    std::string temp = w32::folders::userTemp();
    std::filesystem::remove_all(temp);
    // A plain file now has the folder's name, so no file can be created below it. Unlike removed
    // permissions, this also works when the tests run as root.
    ASSERT_TRUE(ulvtest::writeFile(temp, "not a folder"));
    EXPECT_EQ(send(), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The text is the general sentence for a failed send followed by the reason, here 4012.
    EXPECT_EQ(ui.boxes[0].text, resources.format(ids::kSendFailed, text(150).c_str()) + text(4012));
    EXPECT_EQ(ui.boxes[0].style, MB_ICONERROR);
    EXPECT_TRUE(gw.calls("cgwSendMessageEx").empty());
}

TEST_F(SendTest, ResultTextsAtSend) {
    // The gateway's result, whether it is a mail gateway, the SMS mode and the expected reason. A
    // mail gateway changes the reason for 4 from 4008 to 4019. Results without a text of their
    // own, such as 22 and -1, give 4001.
    struct Case { const char* result; bool smtp; int sms; w32::UINT id; } cases[] = {
        {"1", false, 0, 4002}, {"4", false, 0, 4008}, {"4", true, 0, 4019}, {"8", false, 0, 4009},
        {"16", false, 1, 4017}, {"17", false, 0, 2},  {"18", false, 0, 1},   {"19", false, 0, 113},
        {"20", false, 0, 141},  {"21", false, 1, 142}, {"22", false, 0, 4001}, {"-1", false, 0, 4001},
    };
    for (auto c : cases) {
        gw.configure({std::string("sendex=") + c.result});
        data.smtpGateway = c.smtp;
        sms = c.sms;
        ui.boxes.clear();
        EXPECT_EQ(send(), 0) << c.result;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.result;
        EXPECT_EQ(ui.boxes[0].text, resources.format(ids::kSendFailed, text(c.sms ? 152 : 150).c_str()) + text(c.id))
            << c.result;
        EXPECT_EQ(ui.boxes[0].style, MB_ICONERROR);
        // The mapping is also checked on its own, so a failure shows whether the number or the
        // assembled text is wrong.
        EXPECT_EQ(sendErrorTextId(std::atoi(c.result), c.smtp), c.id);
    }
    // Silent: no box.
    ui.boxes.clear();
    // The gateway still answers -1 from the last case, so this send fails too, only without a box.
    EXPECT_EQ(send(1), 0);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SendTest, AGatewayThatThrowsCountsAsResult1000) {
    gw.configure({"throw=1"});
    // Built here instead of through send(), because its last result is read after the call.
    CMessageSender sender(data, *shared, 0);
    EXPECT_EQ(sender.cgwbxform(binder, message, 0), 0);
    // The exception must not leave the sender: it becomes a result code, gets the general text
    // 4001, and the body file is still removed.
    EXPECT_EQ(sender.lastResult(), CGW_E_EXCEPTION);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, resources.format(ids::kSendFailed, text(150).c_str()) + text(4001));
    EXPECT_TRUE(std::filesystem::is_empty(w32::folders::userTemp()));
}

TEST_F(SendTest, PlainSendWhenOnlyCapability3) {
    // With capability 3 alone the sender falls back to the simpler cgwSendMessage call.
    gw.configure({"caps=3"});
    data.addAttachment(w32::text::utf8ToUtf16(attach("one.tif")), 0);
    EXPECT_EQ(send(), 1);
    auto plain = gw.calls("cgwSendMessage");
    ASSERT_EQ(plain.size(), 1u);
    // The message has a subject, but this call does not pass it on; the body goes as text, not as
    // a file.
    EXPECT_EQ(plain[0]["subject"], nullptr);
    EXPECT_EQ(plain[0]["body"], "Hello\r\nWorld \xC3\xA9");
    EXPECT_EQ(plain[0]["attachmentCount"], 1);
    EXPECT_EQ(plain[0]["attachments"][0]["name"], "one.tif");

    // A missing attachment: the box names it, unless silent.
    data.addAttachment(u"/nonexistent/two.tif", 0);
    EXPECT_EQ(send(), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, resources.format(ids::kAttachmentMissing, u"/nonexistent/two.tif"));
    EXPECT_EQ(send(1), 0);
    // Still the one box from the send before: here silence also covers the missing attachment,
    // unlike in the extended send.
    EXPECT_EQ(ui.boxes.size(), 1u);
    // Only the first send of this test reached the gateway.
    EXPECT_EQ(gw.calls("cgwSendMessage").size(), 1u);
}

TEST_F(SendTest, NeitherSendCapabilitySendsNothing) {
    gw.configure({"caps=0,7"});
    // A 0 without any box: the sender itself shows nothing when the gateway offers neither kind of
    // send.
    EXPECT_EQ(send(), 0);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(gw.calls("cgwSendMessageEx").empty());
    EXPECT_TRUE(gw.calls("cgwSendMessage").empty());
}

TEST_F(SendTest, SecondGatewayGetsACopyAndItsRefusalDoesNotMatter) {
    gw.configure({"sendex=0,5"});  // the first call succeeds, the copy is refused
    GatewayBinder second;
    ASSERT_EQ(second.Load(testgw::path().c_str()), 1);
    CMessageSender sender(data, *shared, 0);
    // The first gateway alone decides the result, so the 5 for the copy neither changes it nor
    // shows a box.
    EXPECT_EQ(sender.OnFaxSend(message, binder, &second), 1);
    EXPECT_EQ(gw.calls("cgwSendMessageEx").size(), 2u);
    EXPECT_TRUE(ui.boxes.empty());

    // A failing first send keeps the form open and leaves the second gateway alone.
    gw.clearCalls();
    gw.configure({"sendex=4"});
    EXPECT_EQ(sender.OnFaxSend(message, binder, &second), 0);
    // Just the failed first send. A copy sent anyway would go out again when the user, whose form
    // is still open, repeats the send.
    EXPECT_EQ(gw.calls("cgwSendMessageEx").size(), 1u);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST(ResultCodes, LogonTexts) {
    // Logon has its own mapping: 17, 19 and 21 have special texts after a send but give the
    // general 4001 here. The mail flag changes 4 to 4019 in both.
    struct Case { std::int32_t code; bool smtp; w32::UINT id; } cases[] = {
        {1, false, 4002}, {3, false, 4004}, {4, false, 4008}, {4, true, 4019}, {5, false, 4005}, {7, true, 4007},
        {8, false, 4009}, {16, false, 4017}, {17, false, 4001}, {19, false, 4001}, {21, false, 4001},
        {1000, false, 4001}, {0, false, 4001},
    };
    for (auto c : cases) EXPECT_EQ(logonErrorTextId(c.code, c.smtp), c.id) << c.code;
}

}  // namespace
