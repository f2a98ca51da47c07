// The form's settings: user values, machine defaults and their fallbacks.
#include <gtest/gtest.h>

#include "bxform/settings.h"
#include "formfixture.h"
#include "ulvhlps/registry.h"
#include "w32/system.h"

namespace {

using namespace bxform;
using formtest::Fixture;

// Checks how CFormSettings moves values between the registry and a CFaxData. The tests plant
// values under HKCU or HKLM through the formtest helpers, call a getter, and look at its return
// value and at the fields it filled. The settings object is bound to data at construction, so data
// is declared first, and a test may reassign or edit it between calls. Where a value must be shown
// to come from the registry, it is read through a second CFormSettings on a fresh CFaxData, or the
// field is cleared first.
struct SettingsTest : Fixture, ::testing::Test {
    CFaxData data;
    CFormSettings settings{data, *shared};
};

// The first at sign decides: "a@b@" passes because "a" stands before it and "b@" after it, while
// "@example.com" has nothing before it and "ann@" nothing after.
TEST_F(SettingsTest, SenderAddressNeedsCharactersAroundItsFirstAtSign) {
    struct Case { const char16_t* sender; int valid; } cases[] = {
        {u"ann@example.com", 1}, {u"a@b", 1}, {u"a@b@", 1}, {u"@example.com", 0}, {u"ann@", 0}, {u"ann", 0}, {u"", 0},
    };
    for (auto c : cases) {
        // Clears the address the previous row left, so a rejected sender has to end as an empty
        // string by itself.
        data = CFaxData();
        formtest::setString("HKCU", keys::kIntranet, u"sender", c.sender);
        // -1 is neither verdict, so a call that leaves the flag untouched fails the row.
        int out = -1;
        settings.GetSMTPRegInfo(&out);
        EXPECT_EQ(out, c.valid) << std::string(c.sender, c.sender + std::char_traits<char16_t>::length(c.sender));
        EXPECT_EQ(data.senderEmail, c.valid ? std::u16string(c.sender) : u"");
    }
    // Without the out flag an invalid sender makes the settings incomplete.
    formtest::setString("HKCU", keys::kIntranet, u"sender", u"@x");
    // With server and port filled in, the sender is what separates the two calls below.
    formtest::setString("HKCU", keys::kIntranet, u"smtp", u"mail.example");
    formtest::setDword("HKCU", keys::kIntranet, u"smtpport", 25);
    EXPECT_EQ(settings.GetSMTPRegInfo(), 0);
    int out = 0;
    // Given the flag, the call reports the bad sender there and its return value covers only the
    // other settings.
    EXPECT_EQ(settings.GetSMTPRegInfo(&out), 1);
    EXPECT_EQ(out, 0);
}

TEST_F(SettingsTest, MachineDefaultsCompleteTheUsersMailSettings) {
    formtest::setString("HKLM", keys::kOptions, u"smtp", u"relay.example");
    formtest::setString("HKLM", keys::kOptions, u"smtpport", u"587");
    formtest::setString("HKLM", keys::kOptions, u"smtp_account", u"fax");
    formtest::setDword("HKLM", keys::kOptions, u"smtp_usessl", 1);
    // Still 0 although the machine supplies server, port, account and SSL: no sender is stored,
    // and an empty one is invalid.
    EXPECT_EQ(settings.GetSMTPRegInfo(), 0);
    EXPECT_EQ(data.smtpServer, u"relay.example");
    EXPECT_EQ(data.smtpPort, 587);
    EXPECT_EQ(data.smtpAccount, u"fax");
    EXPECT_EQ(data.useSsl, 1);
    // Saving writes the completed settings to the user; the next read is complete.
    data.senderEmail = u"ann@example.com";
    data.smtpPassword = u"s3cret";
    EXPECT_EQ(settings.SetSMTPRegInfo(0), 1);
    // The password is not stored as plain text; the reread below shows it can be turned back.
    EXPECT_NE(formtest::getString("HKCU", keys::kIntranet, u"smtp_password"), u"s3cret");
    CFaxData again;
    CFormSettings reread(again, *shared);
    // Password and sender are the telling values here, since this test put neither of them in
    // HKLM.
    EXPECT_EQ(reread.GetSMTPRegInfo(), 1);
    EXPECT_EQ(again.smtpServer, u"relay.example");
    EXPECT_EQ(again.smtpPort, 587);
    EXPECT_EQ(again.smtpPassword, u"s3cret");
    EXPECT_EQ(again.senderEmail, u"ann@example.com");
    // The per-user mark in the machine settings.
    w32::WCHAR name[257] = {};
    // The size goes in as the buffer's capacity in characters: 256 for the name and one for the
    // terminator.
    w32::DWORD size = 257;
    ASSERT_TRUE(w32::GetUserNameW(name, &size));
    w32::DWORD mark = 0;
    // The value name is "user:" plus the login name, so a user ann would be marked as "user:ann".
    EXPECT_TRUE(formtest::getDword("HKLM", keys::kOptions, (u"user:" + std::u16string(name)).c_str(), &mark));
    EXPECT_EQ(mark, 1u);
}

// An unusable machine port becomes 25 whatever its type. 70000 is above 65535 and is replaced as
// well, not cut to 16 bits, which would give 4464.
TEST_F(SettingsTest, MachinePortAsDwordOrString) {
    struct Case { const char16_t* text; w32::DWORD dword; bool isString; int port; } cases[] = {
        {u"587", 0, true, 587}, {u"0", 0, true, 25}, {u"70000", 0, true, 25}, {u"", 0, true, 25},
        {nullptr, 2525, false, 2525}, {nullptr, 0, false, 25},
    };
    for (auto c : cases) {
        if (c.isString)
            formtest::setString("HKLM", keys::kOptions, u"smtpport", c.text);
        else
            formtest::setDword("HKLM", keys::kOptions, u"smtpport", c.dword);
        // No row expects 1, so a port the getter failed to set shows up.
        data.smtpPort = 1;
        settings.GetSMTPRegInfo();
        EXPECT_EQ(data.smtpPort, c.port) << c.dword;
    }
}

TEST_F(SettingsTest, UserPortOutOfRangeTakesTheMachinePort) {
    formtest::setDword("HKCU", keys::kIntranet, u"smtpport", 0);
    formtest::setDword("HKLM", keys::kOptions, u"smtpport", 465);
    // The user's 0 counts as no port, and the machine's 465 is taken before the built-in 25 is
    // considered.
    EXPECT_EQ(settings.GetSMTPRegInfo(), 0);
    EXPECT_EQ(data.smtpPort, 465);
}

// The user's port read as the gateway reads it: a string holding the number
// is that number, not its bytes.
TEST_F(SettingsTest, UserPortAsString) {
    formtest::setString("HKCU", keys::kIntranet, u"smtpport", u"587");
    // No machine port is planted, so 587 can only come from the user's string.
    settings.GetSMTPRegInfo();
    EXPECT_EQ(data.smtpPort, 587);
}

TEST_F(SettingsTest, MailboxOnlyInInstallMode3) {
    formtest::setString("HKLM", keys::kOptions, u"faxmailbox", u"fax@server");
    // The mailbox is already in the registry, so the empty result comes from the mode. The mode is
    // read from data on each call, which is why changing it is enough.
    data.installMode = 2;
    settings.GetSMTPRegInfo();
    EXPECT_EQ(data.faxMailbox, u"");
    data.installMode = 3;
    settings.GetSMTPRegInfo();
    EXPECT_EQ(data.faxMailbox, u"fax@server");
}

TEST_F(SettingsTest, MessageOptions) {
    // The stored number is reduced to 0 or 1: a stored 2 reads as 1.
    struct { w32::DWORD stored; int resolution; } res[] = {{0, 0}, {1, 1}, {2, 1}};
    for (auto c : res) {
        formtest::setDword("HKCU", keys::kOptions, u"Resolution", c.stored);
        settings.GetRegResolution();
        EXPECT_EQ(data.resolution, c.resolution) << c.stored;
    }
    formtest::setString("HKCU", keys::kCpHistory, u"CPLastSel", u"   ");
    settings.GetRegCoverpage();
    EXPECT_EQ(data.coverPage, u"");
    // CPEnabled has not been stored yet; without it the cover page counts as on.
    EXPECT_EQ(data.coverPageOn, 1);
    formtest::setString("HKCU", keys::kCpHistory, u"CPLastSel", u"  Memo ");
    formtest::setDword("HKCU", keys::kCpHistory, u"CPEnabled", 0);
    settings.GetRegCoverpage();
    // Blanks are trimmed at both ends, so "  Memo " gives "Memo" and the all-blank name above
    // gives nothing.
    EXPECT_EQ(data.coverPage, u"Memo");
    EXPECT_EQ(data.coverPageOn, 0);

    settings.SetRegBillingCode(u"PRJ-7");
    settings.SetRegSignature(1, u"Regards");
    settings.GetRegBillingCode();
    settings.GetRegSignature();
    EXPECT_EQ(data.billingCodeText(), u"PRJ-7");
    EXPECT_EQ(data.useSignature, 1);
    EXPECT_EQ(data.signature, u"Regards");
}

// The machine's value applies only once the user has an options key. Storing UsePAdbk creates that
// key, which turns the answer from 0 to 1 with the machine value unchanged.
TEST_F(SettingsTest, RecipientsFromAddressBookOnly) {
    formtest::setDword("HKLM", keys::kOptions, u"RecipientsFromABOnly", 1);
    EXPECT_EQ(settings.GetRecipientsFromABOnly(), 0);  // no user key at all
    formtest::setDword("HKCU", keys::kOptions, u"UsePAdbk", 1);
    EXPECT_EQ(settings.GetRecipientsFromABOnly(), 1);  // user value missing: the machine's
    EXPECT_EQ(settings.GetDefAddressBookFlag(), 1);
    formtest::setDword("HKCU", keys::kOptions, u"RecipientsFromABOnly", 0);
    // A stored 0 is a value, not a gap, so it overrides the machine's 1.
    EXPECT_EQ(settings.GetRecipientsFromABOnly(), 0);
}

TEST_F(SettingsTest, WindowPlacementNeedsAllFourValues) {
    WindowPlacement none = settings.GetMainFrameRect(0);
    EXPECT_FALSE(none.havePosition);
    WindowPlacement p;
    p.x = 10; p.y = 20; p.width = 600; p.height = 400;
    settings.SetMainFrameRect(1, p);
    WindowPlacement back = settings.GetMainFrameRect(1);
    EXPECT_TRUE(back.havePosition);
    EXPECT_EQ(back.width, 600);
    EXPECT_FALSE(settings.GetMainFrameRect(0).havePosition);  // the fax window has its own key
    ulvhlps::registry_c k(ulvhlps::registry_c::currentuser);
    ASSERT_TRUE(k.open(keys::kWindowRectSms, ulvhlps::registry_c::readwriteaccess));
    // One missing value discards the whole placement: the width goes back to the default 520
    // although 600 was saved.
    k.deletevalue(u"x2");
    k.close();
    back = settings.GetMainFrameRect(1);
    EXPECT_FALSE(back.havePosition);
    EXPECT_EQ(back.width, 520);
    EXPECT_EQ(back.height, 350);
}

TEST_F(SettingsTest, OnlineAccountAndServerUrl) {
    EXPECT_EQ(settings.GetONXRegInfo(), 0);
    data.onlineUserId = u"u1";
    data.onlinePassword = u"pw";
    EXPECT_EQ(settings.SetONXRegInfo(), 1);
    EXPECT_NE(formtest::getString("HKCU", keys::kOnx, u"password"), u"pw");
    CFaxData other;
    CFormSettings reread(other, *shared);
    EXPECT_EQ(reread.GetONXRegInfo(), 1);
    EXPECT_EQ(other.onlinePassword, u"pw");

    EXPECT_EQ(settings.GetBXWSAPIRegInfo(), 0);
    formtest::setString("HKLM", keys::kClientConfig, u"ServerUrl", u"https://machine:443");
    EXPECT_EQ(settings.GetBXWSAPIRegInfo(), 1);
    EXPECT_EQ(data.serverUrl, u"https://machine:443");
    data.serverUrl = u"https://user:8443";
    EXPECT_EQ(settings.SetBXWSAPIRegInfo(), 1);
    // Emptied so that the address must come from the registry. The machine's URL is still there,
    // and the user's wins over it.
    data.serverUrl.clear();
    EXPECT_EQ(settings.GetBXWSAPIRegInfo(), 1);
    EXPECT_EQ(data.serverUrl, u"https://user:8443");
}

TEST(FaxData, AttachmentSlotsRefuseWhatDoesNotFit) {
    CFaxData d;
    EXPECT_EQ(d.addAttachment(std::u16string(520, u'a'), 0), -1);
    EXPECT_EQ(d.addAttachment(u"/tmp/a.tif", 1), 0);
    // Slot 0 is taken, so the loop fills the rest; each call returns the index of the slot it
    // used.
    for (int i = 1; i < kAttachmentSlots; ++i) ASSERT_EQ(d.addAttachment(u"/tmp/b.tif", 0), i);
    EXPECT_EQ(d.addAttachment(u"/tmp/c.tif", 0), -1);
    EXPECT_TRUE(d.removeAttachment(0));
    EXPECT_EQ(d.attachmentCount(), 63);
    // The removed attachment was the only one marked temporary, and its mark must not pass to the
    // file that follows it.
    EXPECT_EQ(d.tempMarks[0], 0);
    EXPECT_FALSE(d.setBillingCode(std::u16string(128, u'b')));
    EXPECT_TRUE(d.setBillingCode(std::u16string(127, u'b')));
}

}  // namespace
