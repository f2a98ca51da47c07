// Binding and logon against the test gateway: path sources, refusals,
// logon flags and texts, the kinds of gateway, the second gateway and the
// sender address.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "bxform/binding.h"
#include "bxform/resultcodes.h"
#include "formfixture.h"
#include "testgateway_client.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include <cstring>
#include <functional>
#include "w32/text.h"

namespace {

using namespace bxform;
using formtest::ProcessExit;

// Notes which dialogs the binding asks for instead of opening them. senderOk is the user's answer
// to the sender dialog; no address is stored, even when it is true.
struct RecordingDialogs : IBindingDialogs {
    std::vector<Sheet> sheets;
    int senderDialogs = 0;
    bool senderOk = true;
    void showOptionsSheet(Sheet s) override { sheets.push_back(s); }
    bool showSenderEmailDialog() override {
        ++senderDialogs;
        return senderOk;
    }
};

std::u16string w(const std::string& s) { return w32::text::utf8ToUtf16(s); }

std::string scrambled(const char* plain) {
    // Leaves room for two characters for each plain one plus the terminator, so 5 for "pw".
    // Returning c_str() cuts the string at the terminator and drops unused room.
    std::string out(2 * std::strlen(plain) + 1, '\0');
    ulvhlps::hlp_scrambler::scramblestring(plain, out.data());
    return out.c_str();
}

// Members are built in the order they are declared, and the binding takes data, settings and
// dialogs, so it has to stay last.
struct BindingTest : formtest::Fixture, ::testing::Test {
    testgw::Control gw{box};
    CFaxData data;
    CFormSettings settings{data, *shared};
    RecordingDialogs dialogs;
    CGatewayBinding binding{data, *shared, settings, dialogs};

    // Writes the least that a successful bind needs: the machine's InstallMode and the user's
    // gateway path. FailuresThatEndTheProcessWithMessage131 calls it again to repair what the
    // previous row broke.
    void SetUp() override {
        formtest::setDword("HKLM", keys::kClientConfig, u"InstallMode", 1);
        formtest::setString("HKCU", keys::kClient, u"clientgateway", w(testgw::path()));
        binding.setProgramFolder(box.path("prog"));
    }
    // InitObjectInterface, with the process end seen as -1.
    int bind(int rerun = 0) {
        try {
            return binding.InitObjectInterface(rerun);
        } catch (const ProcessExit&) {
            // Keeps the end of the process apart from 0, which InitObjectInterface returns when it
            // gives up but lets the process live.
            return -1;
        }
    }
    void expectEndWith131() {
        // A fatal failure here leaves only this helper, not the calling test, which goes on to its
        // next check.
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, text(131));
        EXPECT_EQ(ui.boxes[0].caption, text(0xE000));
        EXPECT_EQ(ui.boxes[0].owner, nullptr);
        EXPECT_EQ(ui.boxes[0].style, MB_ICONERROR);
        // Compares the whole list, so the process must have been ended exactly once, with code 0.
        EXPECT_EQ(ui.exits, std::vector<int>{0});
    }
};

TEST_F(BindingTest, BindsAndLogsOnWithThePlainLogon) {
    formtest::setString("HKCU", keys::kClient, u"name", u"ann");
    EXPECT_EQ(bind(), 1);
    EXPECT_TRUE(binding.first.loaded());
    EXPECT_FALSE(binding.second.loaded());
    EXPECT_EQ(data.installMode, 1);
    EXPECT_EQ(data.dateAllowed, 1);
    EXPECT_EQ(binding.addressBookUsable, 0);
    EXPECT_EQ(binding.personalAddressBookDefault, 1);
    EXPECT_STREQ(binding.info.description, "Test Gateway");
    auto logons = gw.calls("cgwLogon");
    ASSERT_EQ(logons.size(), 1u);
    EXPECT_EQ(logons[0]["user"], "ann");
    EXPECT_EQ(logons[0]["reserved"], 0);
    EXPECT_TRUE(gw.calls("cgwLogonEx").empty());
    EXPECT_EQ(gw.calls("cgwGetInfo").size(), 1u);
    EXPECT_TRUE(gw.calls("cgwLogoff").empty());  // the form never logs off
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(BindingTest, LogonExFlagAndCredentialSources) {
    // Name and password are looked up separately, the registry before the ini file. In the last
    // row the name "ann" comes from the registry, while the password "ini" comes from the file
    // because the registry has none. Blanks around the ini name are dropped, and the flag is 1
    // only if both end up empty.
    struct Case {
        const char* regName; const char* regPassword; const char* iniName; const char* iniPassword;
        const char* user; const char* password; int flag;
    } cases[] = {
        {"", "", "", "", "", "", 1},
        {"ann", "", "", "", "ann", "", 0},
        {"", "pw", "", "", "", "pw", 0},
        {"ann", "pw", "", "", "ann", "pw", 0},
        {"", "", " bob ", "", "bob", "", 0},
        {"ann", "", "bob", "ini", "ann", "ini", 0},
    };
    // With capability 1 the binding logs on through cgwLogonEx; with 0 in its place, as in
    // LogonFailureTexts, it uses cgwLogon.
    gw.configure({"caps=1,4"});
    for (auto c : cases) {
        // The rows share one call record; without this the count of one logon would fail from the
        // second row on.
        gw.clearCalls();
        formtest::setString("HKCU", keys::kClient, u"name", w(c.regName));
        // An empty password is written as an empty value and not scrambled, since "no password" is
        // one of the cases under test.
        formtest::setString("HKCU", keys::kClient, u"password", w(*c.regPassword ? scrambled(c.regPassword) : ""));
        formtest::writeIni("bxclient.ini", std::string("[Options]\nName=") + c.iniName + "\nPassword=" +
                                                (*c.iniPassword ? scrambled(c.iniPassword) : "") + "\n");
        ASSERT_EQ(bind(), 1) << c.user;
        auto ex = gw.calls("cgwLogonEx");
        ASSERT_EQ(ex.size(), 1u);
        EXPECT_EQ(ex[0]["user"], c.user);
        EXPECT_EQ(ex[0]["password"], c.password);
        EXPECT_EQ(ex[0]["noCredentials"], c.flag) << c.user << "/" << c.password;
        EXPECT_TRUE(gw.calls("cgwLogon").empty());
    }
}

TEST_F(BindingTest, NoLogonWhenNeitherCapability) {
    // Capability 4 alone is enough to bind, and the absent logon is no failure. Capability 0
    // alone, in the next test, ends the process.
    gw.configure({"caps=4"});
    EXPECT_EQ(bind(), 1);
    EXPECT_TRUE(gw.calls("cgwLogon").empty());
    EXPECT_TRUE(gw.calls("cgwLogonEx").empty());
}

TEST_F(BindingTest, FailuresThatEndTheProcessWithMessage131) {
    // Each row breaks one thing in an otherwise working setup. Two of them depend on the place: a
    // path of blanks in the registry ends the process, whereas an empty one lets the ini file be
    // tried, and the gateway with eight names is fatal as first gateway but merely skipped as
    // second.
    struct Case { const char* name; std::function<void(BindingTest&)> prepare; } cases[] = {
        {"no machine key", [](BindingTest&) {
             ulvhlps::registry_c k(ulvhlps::registry_c::localmachine);
             k.deletetree(keys::kClientConfig);
         }},
        {"no InstallMode", [](BindingTest&) {
             ulvhlps::registry_c k(ulvhlps::registry_c::localmachine);
             ASSERT_TRUE(k.open(keys::kClientConfig, ulvhlps::registry_c::readwriteaccess));
             k.deletevalue(u"InstallMode");
         }},
        {"a registry path of blanks", [](BindingTest&) {
             formtest::setString("HKCU", keys::kClient, u"clientgateway", u"   ");
         }},
        {"a gateway with eight names", [](BindingTest&) {
             formtest::setString("HKCU", keys::kClient, u"clientgateway", w(testgw::path(true)));
         }},
        {"a path too long for the form", [](BindingTest& t) {
             formtest::setString("HKCU", keys::kClient, u"clientgateway", u"/" + std::u16string(600, u'x'));
         }},
        {"a gateway that sends neither way", [](BindingTest& t) { t.gw.configure({"caps=0"}); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.boxes.clear();
        ui.exits.clear();
        // The order matters: SetUp and the empty configuration first undo the previous row, and
        // only then does prepare break its own part. The other way round, the repair would wipe
        // out the fault under test.
        SetUp();
        gw.configure({});
        c.prepare(*this);
        EXPECT_EQ(bind(), -1);
        expectEndWith131();
        EXPECT_FALSE(binding.first.loaded());
    }
}

TEST_F(BindingTest, NoPathAnywhereGivesZeroWithoutABox) {
    // Empty in the registry and blank in the ini file both count as no path. The result is then 0
    // and the process goes on, in contrast to the failures with message 131.
    formtest::setString("HKCU", keys::kClient, u"clientgateway", u"");
    formtest::writeIni("bxclient.ini", "[Options]\nClientGateway=   \n");
    EXPECT_EQ(bind(), 0);
    EXPECT_TRUE(ui.boxes.empty());
    // The ini file is the second source.
    formtest::writeIni("bxclient.ini", "[Options]\nClientGateway= " + testgw::path() + " \n");
    EXPECT_EQ(bind(), 1);
}

TEST_F(BindingTest, LogonFailureTexts) {
    // Code 4 stands here twice: it gives 4008 after cgwLogonEx with the plain description and 4019
    // after cgwLogon with the SMTP CDO one, so the code alone does not settle the text.
    struct Case { const char* caps; const char* code; const char* description; w32::UINT id; } cases[] = {
        {"0,4", "2", "Test Gateway", 4003},
        {"1,4", "4", "Test Gateway", 4008},
        {"0,4", "4", "Brevonix SMTP CDO Messaging System Gateway", 4019},
        {"1,4", "19", "Test Gateway", 4001},
        {"0,4", "16", "Test Gateway", 4017},
    };
    for (auto c : cases) {
        ui.boxes.clear();
        ui.exits.clear();
        // Both logon functions get the same answer, and the capabilities decide which one is
        // called.
        gw.configure({std::string("caps=") + c.caps, std::string("logon=") + c.code,
                      std::string("logonex=") + c.code, std::string("description=") + c.description});
        EXPECT_EQ(bind(), -1);
        ASSERT_EQ(ui.boxes.size(), 1u);
        // Reason and closing message share one box, parted by a blank line, so the user is not
        // shown two in a row.
        EXPECT_EQ(ui.boxes[0].text, text(c.id) + u"\n\n" + text(131)) << c.code;
        EXPECT_EQ(ui.boxes[0].owner, nullptr);
        EXPECT_EQ(ui.boxes[0].caption, text(0xE000));
        EXPECT_FALSE(binding.first.loaded());
    }
}

TEST_F(BindingTest, KindOfGatewayByItsDescription) {
    // The match is on upper and lower case: "SMTP" inside a description is enough, "smtp" is not.
    // A CDO gateway counts as an SMTP gateway too, hence two ones in the first row.
    struct Case { const char* description; int smtp, cdo, online, ws; } cases[] = {
        {"Brevonix SMTP CDO Messaging System Gateway", 1, 1, 0, 0},
        {"Acme SMTP relay", 1, 0, 0, 0},
        {"smtp gateway", 0, 0, 0, 0},
        {"Ulv Online Fax Service Gateway", 0, 0, 1, 0},
        {"Ulv Brevonix WS API Fax Service Gateway", 0, 0, 0, 1},
        {"Test Gateway", 0, 0, 0, 0},
    };
    // Complete mail settings with a sender, so that no dialog is needed.
    formtest::setString("HKCU", keys::kIntranet, u"sender", u"ann@example.com");
    formtest::setString("HKCU", keys::kIntranet, u"smtp", u"mail.example");
    formtest::setDword("HKCU", keys::kIntranet, u"smtpport", 25);
    // Without an account the online gateway would open its connection page, and the check for no
    // sheets below would fail.
    formtest::setString("HKCU", keys::kOnx, u"userid", u"acct");
    for (auto c : cases) {
        gw.configure({std::string("description=") + c.description});
        // The same data serves all rows, and the first one sets cdo, so it is put back by hand.
        // The other three are left alone: bind itself must set them back to 0 when the kind
        // changes.
        data.cdo = 0;
        ASSERT_EQ(bind(), 1) << c.description;
        EXPECT_EQ(data.smtpGateway, c.smtp) << c.description;
        EXPECT_EQ(data.cdo, c.cdo) << c.description;
        EXPECT_EQ(data.onlineService, c.online) << c.description;
        EXPECT_EQ(data.wsApi, c.ws) << c.description;
    }
    EXPECT_TRUE(dialogs.sheets.empty());
    EXPECT_EQ(dialogs.senderDialogs, 0);
}

TEST_F(BindingTest, OnlineGatewayWithoutAccountOpensItsPage) {
    gw.configure({"description=Ulv Online Fax Service Gateway"});
    // The page is opened, but the bind succeeds whether or not an account was entered there.
    EXPECT_EQ(bind(), 1);
    EXPECT_EQ(dialogs.sheets, std::vector<IBindingDialogs::Sheet>{IBindingDialogs::Sheet::OnlineConnection});
}

TEST_F(BindingTest, DateAllowedAndAddressBook) {
    // All three values come out opposite to those in BindsAndLogsOnWithThePlainLogon, which runs
    // on the test gateway's default capabilities.
    gw.configure({"caps=0,4,5,8"});
    EXPECT_EQ(bind(), 1);
    EXPECT_EQ(data.dateAllowed, 0);
    EXPECT_EQ(binding.addressBookUsable, 1);
    EXPECT_EQ(binding.personalAddressBookDefault, 0);
}

TEST_F(BindingTest, SecondGateway) {
    // Eight names: refused, the form goes on.
    formtest::writeIni("bxclient.ini", "[Options]\nClientGateway2=" + testgw::path(true) + "\n");
    EXPECT_EQ(bind(), 1);
    EXPECT_FALSE(binding.second.loaded());
    // Its logon fails (the second logon call answers 2): unloaded, the form goes on.
    formtest::writeIni("bxclient.ini", "[Options]\nClientGateway2=" + testgw::path() + "\n");
    // The answers are used up in order: the first gateway's logon gets 0 and the second one's gets
    // 2. A failed first logon would end the process instead.
    gw.configure({"logon=0,2"});
    EXPECT_EQ(bind(), 1);
    EXPECT_TRUE(binding.first.loaded());
    EXPECT_FALSE(binding.second.loaded());
    EXPECT_TRUE(ui.boxes.empty());
    // A usable one stays bound.
    gw.configure({});
    EXPECT_EQ(bind(), 1);
    EXPECT_TRUE(binding.second.loaded());
}

struct SmtpSenderTest : BindingTest {
    void SetUp() override {
        // This override hides the base's SetUp, so it must be called explicitly or there would be
        // no gateway path and no InstallMode.
        BindingTest::SetUp();
        gw.configure({"description=Brevonix SMTP CDO Messaging System Gateway"});
    }
    // Writes all mail settings except the sender, so a bind gets past the completing sheet and
    // reaches the question of who is sending.
    void completeMailSettings() {
        formtest::setString("HKCU", keys::kIntranet, u"smtp", u"mail.example");
        formtest::setDword("HKCU", keys::kIntranet, u"smtpport", 25);
        formtest::setString("HKCU", keys::kIntranet, u"smtp_account", u"");
        formtest::setString("HKCU", keys::kIntranet, u"smtp_password", u"");
        for (auto n : {u"smtp_usessl", u"smtp_useauth", u"smtp_usespa"}) formtest::setDword("HKCU", keys::kIntranet, n, 0);
    }
    // A getemail that stores the address the way the installation's does.
    void installGetemail(const std::string& address) {
        std::string script = box.path("prog/getemail");
        // The script writes the sender straight into the registry, so the binding has to read the
        // value again after running it. The address stands between single quotes in the script and
        // must not contain one itself.
        ulvtest::writeFile(script, "#!/bin/sh\nexec '" + std::string(ULV_PROGRAM_DIR) +
                                       "/ulvreg' add 'HKCU\\SOFTWARE\\Ulv FAX & VOICE\\Intranet' /v sender /d '" +
                                       address + "' /f >/dev/null\n");
        ::chmod(script.c_str(), 0755);
    }
};

TEST_F(SmtpSenderTest, IncompleteSettingsOpenTheCompletingSheet) {
    // With the mail settings missing too, the sheet takes the place of the sender dialog, and the
    // bind still succeeds.
    EXPECT_EQ(bind(), 1);
    EXPECT_EQ(dialogs.sheets, std::vector<IBindingDialogs::Sheet>{IBindingDialogs::Sheet::CompletingSmtp});
    EXPECT_EQ(dialogs.senderDialogs, 0);
    // Not on a re-run from an options page.
    dialogs.sheets.clear();
    EXPECT_EQ(bind(1), 1);
    EXPECT_TRUE(dialogs.sheets.empty());
}

TEST_F(SmtpSenderTest, MissingSenderAsksTheDialog) {
    completeMailSettings();
    dialogs.senderOk = false;
    // No getemail is installed here, so the dialog is the last resort. Refusing it gives 0 without
    // ending the process, and a later bind may ask again.
    EXPECT_EQ(bind(), 0);
    EXPECT_EQ(dialogs.senderDialogs, 1);
    dialogs.senderOk = true;
    EXPECT_EQ(bind(), 1);
}

TEST_F(SmtpSenderTest, GetemailProvidesTheSender) {
    completeMailSettings();
    installGetemail("ann@example.com");
    EXPECT_EQ(bind(), 1);
    EXPECT_EQ(dialogs.senderDialogs, 0);
    EXPECT_EQ(data.senderEmail, u"ann@example.com");
}

TEST_F(BindingTest, WebServiceGatewayAsksForTheSenderUnlessRerun) {
    gw.configure({"description=Ulv Brevonix WS API Fax Service Gateway"});
    dialogs.senderOk = false;
    EXPECT_EQ(bind(), 0);
    EXPECT_EQ(dialogs.senderDialogs, 1);
    // senderOk is still false, so the 1 can only come from the re-run not asking at all; the
    // unchanged count confirms it.
    EXPECT_EQ(bind(1), 1);
    EXPECT_EQ(dialogs.senderDialogs, 1);
}

}  // namespace
