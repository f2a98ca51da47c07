// The options sheet's decisions without windows: the pages by mode, the
// cover-page history, the schedule page, and the connection pages (server
// URL, checks, the gateway switch and its failure, the connection test).
#include <gtest/gtest.h>

#include "bxform/connectionpages.h"
#include "bxform/coverlist.h"
#include "bxform/formtext.h"
#include "bxform/optionpages.h"
#include "formfixture.h"
#include "optionfixture.h"
#include "testgateway_client.h"
#include "w32/text.h"

namespace {

using namespace bxform;
using formtest::ProcessExit;

// Runs the load, check and apply functions of the option pages against a test registry and a test
// gateway. A page is a plain struct: a test loads it or fills it by hand, applies it, and then
// compares both the registry and the form's data in memory. The gateway tests first bind a mail
// gateway with bindSmtp, so that a switch has an old binding to replace or to keep. What the test
// gateway reports is set by gw.configure, which has to come before the call that binds or asks it.
std::u16string w(const std::string& s) { return w32::text::utf8ToUtf16(s); }

// Stands in for the windows the binding can ask for: it counts the requests and answers the sender
// dialog with true, so no test waits for a user.
struct RecordingDialogs : IBindingDialogs {
    int sheets = 0, senders = 0;
    void showOptionsSheet(Sheet) override { ++sheets; }
    bool showSenderEmailDialog() override { return ++senders, true; }
};

// The order of the members matters: settings is built from data, and binding from data, settings
// and dialogs, and C++ initialises members in the order of their declaration.
struct OptionsTest : formtest::Fixture, ::testing::Test {
    testgw::Control gw{box};
    formtest::ProgramFolder prog{box};
    CFaxData data;
    CFormSettings settings{data, *shared};
    RecordingDialogs dialogs;
    CGatewayBinding binding{data, *shared, settings, dialogs};

    // Gathers the fixture's objects in the form the connection page functions take, with the
    // test's program folder in place of an installed one.
    ConnectionContext ctx() { return {data, settings, binding, *shared, prog.dir()}; }
    // History entries are registry values named CP and an index, so cp(0) reads CP0, the newest
    // name.
    std::u16string cp(int i) { return formtest::getString("HKCU", keys::kCpHistory, w("CP" + std::to_string(i)).c_str()); }
    void setCp(int i, const std::u16string& v) { formtest::setString("HKCU", keys::kCpHistory, w("CP" + std::to_string(i)).c_str(), v); }

    // Bound to "bxsmtpgw.cgw" of the program folder, a complete mail setup.
    void bindSmtp() {
        // Gateway answers and registry values are all in place before InitObjectInterface below,
        // which binds with them.
        gw.configure({"description=Brevonix SMTP Gateway", "caps=0,2,4,6,7"});
        formtest::setDword("HKLM", keys::kClientConfig, u"InstallMode", 1);
        formtest::setString("HKCU", keys::kClient, u"clientgateway", w(prog.addGateway("bxsmtpgw.cgw")));
        formtest::setString("HKCU", keys::kIntranet, u"sender", u"ann@example.com");
        formtest::setString("HKCU", keys::kIntranet, u"smtp", u"mail.example.com");
        formtest::setDword("HKCU", keys::kIntranet, u"smtpport", 25);
        for (const char16_t* v : {u"smtp_account", u"smtp_password"}) formtest::setString("HKCU", keys::kIntranet, v, u"");
        for (const char16_t* v : {u"smtp_usessl", u"smtp_useauth", u"smtp_usespa"}) formtest::setDword("HKCU", keys::kIntranet, v, 0);
        binding.setProgramFolder(prog.dir());
        ASSERT_EQ(binding.InitObjectInterface(0), 1);
        // The switch tests rely on this starting state: the mail flag is set, and they check
        // whether it is cleared or kept.
        ASSERT_EQ(data.smtpGateway, 1);
    }
};

TEST_F(OptionsTest, PagesByModeAndGateway) {
    using P = OptionPage;
    using V = std::vector<P>;
    CFaxData smtp, ws, online;
    smtp.smtpGateway = 1;
    ws.wsApi = 1;
    online.onlineService = 1;
    // The columns are completing, SMS, online flag, data and the expected pages. Completing and
    // SMS mode each leave only the server connection. The online flag decides for the online page
    // even when the data describe a mail gateway, as the sixth row shows.
    struct Row { bool completing; int sms, onlineFlag; const CFaxData* d; V pages; } rows[] = {
        {false, 0, 0, &smtp, {P::Message, P::Schedule, P::ServerConnection}},
        {false, 0, 0, &ws, {P::Message, P::Schedule, P::ServerConnection}},
        {false, 1, 0, &smtp, {P::ServerConnection}},
        {false, 1, 0, &ws, {P::ServerConnection}},
        {false, 0, 1, &online, {P::Message, P::OnlineConnection}},
        {false, 0, 1, &smtp, {P::Message, P::OnlineConnection}},
        {true, 0, 0, &smtp, {P::ServerConnection}},
    };
    for (const auto& r : rows) EXPECT_EQ(choosePages(r.completing, r.sms, r.onlineFlag, *r.d), r.pages);
    // Here both the flag and the data must say online; either one alone gives no page.
    EXPECT_EQ(chooseOnlinePages(1, online), V{P::OnlineConnection});
    EXPECT_TRUE(chooseOnlinePages(0, online).empty());
    EXPECT_TRUE(chooseOnlinePages(1, smtp).empty());
}

TEST_F(OptionsTest, CoverHistoryListAndApply) {
    // A gap: entries 0, 1 and 3 show 0 and 1.
    setCp(0, u"Memo");
    setCp(1, u"Letter");
    // Reading stops at the first missing number. CP2 does not exist, so Legal in CP3 is not
    // listed.
    setCp(3, u"Legal");
    formtest::setDword("HKCU", keys::kCpHistory, u"CPEnabled", 0);
    formtest::setString("HKCU", keys::kCpHistory, u"CPLastSel", u"Letter");
    CoverList list = readCoverList(true, false);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[1].text, u"Letter");
    EXPECT_FALSE(list.enabled);
    EXPECT_EQ(list.text, u"Letter");
    // With false as first argument the stored CPEnabled of 0 has no effect and the list is
    // enabled.
    EXPECT_TRUE(readCoverList(false, false).enabled);

    // Ten names and a new one: the oldest goes, the new one is CP0.
    for (int i = 0; i < 10; ++i) setCp(i, w("Name" + std::to_string(i)));
    // Read again so that the page starts from all ten names; applyMessagePage works from the items
    // it is given.
    list = readCoverList(true, false);
    MessagePageInput in;
    in.items = list.items;
    in.coverText = u"Fresh";
    in.resolutionItem = 1;
    in.useSignature = true;
    in.signature = u"Ann";
    bool changed = false;
    // The result is 0 on success, otherwise the number of the text that explains the refusal, such
    // as 2600 below.
    ASSERT_EQ(applyMessagePage(in, false, data, settings, &changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(cp(0), u"Fresh");
    // Each name moves down by one: Name0 from CP0 to CP1, Name8 from CP8 to CP9, and Name9 has no
    // place left.
    EXPECT_EQ(cp(1), u"Name0");
    EXPECT_EQ(cp(9), u"Name8");
    EXPECT_EQ(data.coverPage, u"Fresh");
    // Item 1 of the resolution list stands for the value 0, so item index and stored value must
    // not be mixed up.
    EXPECT_EQ(data.resolution, 0);
    EXPECT_EQ(formtest::getString("HKCU", keys::kCpHistory, u"CPLastSel"), u"Fresh");
    EXPECT_EQ(formtest::getString("HKCU", keys::kOptions, u"Signature"), u"Ann");
    // Starts at 9, so the 0 compared below can only have come from the registry.
    w32::DWORD v = 9;
    ASSERT_TRUE(formtest::getDword("HKCU", keys::kOptions, u"Resolution", &v));
    EXPECT_EQ(v, 0u);

    // Another letter case of a known name leaves the history alone.
    in.items = readCoverList(true, false).items;
    // Differs from the stored Name3 in case only. The history keeps its order and spelling, but
    // the form's cover page takes the name as typed, which the last check of this test relies on.
    in.coverText = u"NAME3";
    ASSERT_EQ(applyMessagePage(in, false, data, settings, &changed), 0);
    EXPECT_FALSE(changed);
    EXPECT_EQ(cp(0), u"Fresh");

    // A forbidden character: 2600 and nothing changes.
    in.coverText = u"a/b";
    // The pointer for the changed flag may be left out.
    EXPECT_EQ(applyMessagePage(in, false, data, settings), 2600);
    EXPECT_EQ(data.coverPage, u"NAME3");
}

TEST_F(OptionsTest, OnlineCoverEntriesKeepTheirNumber) {
    setCp(0, u"Standard.12");
    setCp(1, u"A.B.7");
    formtest::setString("HKCU", keys::kCpHistory, u"CPLastSel", u"Standard.12");
    // An online entry is a name, a dot and a number. The list shows the name alone, also for the
    // last selection, and keeps the number beside it.
    CoverList list = readCoverList(true, true);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].text, u"Standard");
    EXPECT_EQ(list.items[0].number, 12);
    // The last dot separates, so a name may contain dots: A.B.7 is A.B with 7.
    EXPECT_EQ(list.items[1].text, u"A.B");
    EXPECT_EQ(list.text, u"Standard");
    MessagePageInput in;
    in.items = list.items;
    in.coverText = u"Standard";
    // The visible text has lost its number, so the page passes it separately; applying joins both
    // again to Standard.12.
    in.selectedNumber = 12;
    ASSERT_EQ(applyMessagePage(in, true, data, settings), 0);
    EXPECT_EQ(formtest::getString("HKCU", keys::kCpHistory, u"CPLastSel"), u"Standard.12");
    EXPECT_EQ(data.coverPage, u"Standard.12");
    EXPECT_EQ(cp(0), u"Standard.12");  // online: the history is the service's

    // The number is read leniently: nothing after the dot gives 0, and in "X. -4z" the blank is
    // skipped and reading stops at z, giving -4. Without a dot the result is 0 and both outputs
    // are cleared.
    struct Row { std::u16string entry; int result; std::u16string name; int number; } rows[] = {
        {u"A.B.7", 1, u"A.B", 7}, {u"Memo.", 1, u"Memo", 0}, {u"Memo", 0, u"", 0}, {u"X. -4z", 1, u"X", -4},
    };
    for (const auto& r : rows) {
        // Values that no row expects, so an output left untouched would show.
        std::u16string name = u"junk";
        int number = 99;
        EXPECT_EQ(CCoverListClient::SplitCoverEntry(r.entry, name, 512, number), r.result);
        EXPECT_EQ(name, r.name);
        EXPECT_EQ(number, r.number);
    }
    std::u16string name;
    int number = 0;
    // The size includes the terminating zero: 4 leaves room for three characters.
    CCoverListClient::SplitCoverEntry(u"abcdef.1", name, 4, number);
    EXPECT_EQ(name, u"abc");
}

TEST_F(OptionsTest, SchedulePageBillingPriorityAndDates) {
    data.priorityLow = 1;
    data.dateAllowed = 0;
    SchedulePage page = loadSchedulePage(data);
    // Item 2 is low priority; item 0, chosen further down, is high.
    EXPECT_EQ(page.priorityItem, 2);
    EXPECT_FALSE(page.date);
    EXPECT_NE(page.time.wYear, 0);  // today's date in the time picker
    // 200 letters between blanks. The blanks go in both places, but the data keep only the first
    // 127 letters while the registry gets all 200.
    page.billingCode = u"  " + std::u16string(200, u'b') + u" ";
    page.priorityItem = 0;
    page.scheduleOn = true;
    page.time.wHour = 13;
    page.time.wMinute = 5;
    page.date = page.time;  // not read back: dates are not allowed
    applySchedulePage(page, data, settings);
    EXPECT_EQ(data.billingCodeText(), std::u16string(127, u'b'));
    EXPECT_EQ(formtest::getString("HKCU", keys::kOptions, u"BillingCode"), std::u16string(200, u'b'));
    EXPECT_EQ(data.priorityHigh, 1);
    EXPECT_EQ(data.priorityLow, 0);
    EXPECT_EQ(data.scheduleOn, 1);
    EXPECT_EQ(data.schedule.wHour, 13);
    // A year of 0 together with dateSet 0 marks a schedule that has only a time of day.
    EXPECT_EQ(data.schedule.wYear, 0);
    EXPECT_EQ(data.dateSet, 0);

    page.dateAllowed = true;
    // SYSTEMTIME holds the day of the week before the day of the month, so the 0 is the weekday
    // and the 9 is the day.
    page.date = w32::SYSTEMTIME{2027, 3, 0, 9, 0, 0, 0, 0};
    applySchedulePage(page, data, settings);
    EXPECT_EQ(data.dateSet, 1);
    EXPECT_EQ(data.schedule.wDay, 9);
    // Without a date the flag must go back to 0, or the date applied before would stay in force.
    page.date.reset();
    applySchedulePage(page, data, settings);
    EXPECT_EQ(data.dateSet, 0);
}

TEST_F(OptionsTest, ServerUrlParseAndBuild) {
    // The scheme must be lower-case http or https, the host must not be empty, and a port from 1
    // to 65535 must be given. What follows the digits is ignored, as in "8443/" and "65535x". A
    // host of 255 characters passes, one of 4000 does not.
    struct Row { std::u16string url; bool ok, http; std::u16string host; int port; } rows[] = {
        {u"https://fax.example.com:8443/", true, false, u"fax.example.com", 8443},
        {u"http://10.0.0.1:80", true, true, u"10.0.0.1", 80},
        {u"http://h:65535x", true, true, u"h", 65535},
        {u"ftp://fax.example.com:21", false, false, u"", -1},
        {u"https://fax.example.com", false, false, u"", -1},
        {u"HTTPS://fax.example.com:8443", false, false, u"", -1},
        {u"https://:8443", false, false, u"", -1},
        {u"https://h:0", false, false, u"", -1},
        {u"https://h:65536", false, false, u"", -1},
        {u"https://h:99999999999999999999", false, false, u"", -1},
        {u"https://h:-80", false, false, u"", -1},
        {u"https://" + std::u16string(255, u'a') + u":1", true, false, std::u16string(255, u'a'), 1},
        {u"https://" + std::u16string(4000, u'a') + u":1", false, false, u"", -1},
    };
    for (const auto& r : rows) {
        // A failed parse must overwrite all three outputs with false, an empty host and -1, so
        // they start with other values.
        bool http = true;
        std::u16string host = u"x";
        int port = 7;
        EXPECT_EQ(ParseServerUrl(r.url, http, host, port), r.ok) << w32::text::utf16ToUtf8(r.url);
        EXPECT_EQ(http, r.http);
        EXPECT_EQ(host, r.host);
        EXPECT_EQ(port, r.port);
    }
    EXPECT_EQ(BuildServerUrl(true, u"h", 80), u"http://h:80");
    EXPECT_EQ(BuildServerUrl(false, u"fax", 8555), u"https://fax:8555");

    // A stored URL that does not parse shows the defaults.
    data.wsApi = 1;
    formtest::setString("HKCU", keys::kClientConfig, u"ServerUrl", u"ftp://x:1");
    auto c = ctx();
    ServerPage page = loadServerPage(2, c);
    EXPECT_EQ(page.host, u"127.0.0.1");
    EXPECT_EQ(page.port, 8555);
    formtest::setString("HKCU", keys::kClientConfig, u"ServerUrl", u"https://fax:8443/");
    page = loadServerPage(2, c);
    EXPECT_EQ(page.host, u"fax");
    EXPECT_TRUE(page.https);
}

TEST_F(OptionsTest, SmtpModeChecks) {
    // Mode 3 also checks the port, but after the empty fields: no server and port 0 give 2601, not
    // 2603. For the address the first @ counts, which needs text on both sides: "a@b@" passes,
    // "ab@" does not.
    struct Row { int installMode; std::u16string sender, server; int port; int result; } rows[] = {
        {1, u"a@b", u"mail", 25, 0},
        {1, u" a@b ", u" mail ", 0, 0},  // the port is not checked in modes 1 and 2
        {1, u"@b", u"mail", 25, 2602},
        {1, u"ab@", u"mail", 25, 2602},
        {1, u"@", u"mail", 25, 2602},
        {2, u"a@b@", u"mail", 25, 0},
        {1, u"", u"mail", 25, 2601},
        {3, u"a@b", u"", 0, 2601},
        {3, u"a@b", u"mail", 0, 2603},
        {3, u"@b", u"mail", 25, 2602},
    };
    for (const auto& r : rows) {
        ServerPage page;
        page.mode = 2;
        page.sender = r.sender;
        page.smtp.server = r.server;
        page.smtp.port = r.port;
        EXPECT_EQ(validateServerPage(page, r.installMode), r.result) << w32::text::utf16ToUtf8(r.sender);
        if (r.result == 0) {
            // The check trims the page itself, so what is stored afterwards is the trimmed
            // address.
            EXPECT_EQ(page.sender, trimmed(r.sender));
        }
    }
    // Blanks around the number are accepted, other characters are not: "2x" fails here, although
    // the URL parser above ignores what follows its port.
    EXPECT_EQ(parsePortField(u" 25 "), 25);
    EXPECT_FALSE(parsePortField(u"0"));
    EXPECT_FALSE(parsePortField(u"65536"));
    EXPECT_FALSE(parsePortField(u"2x"));
}

TEST_F(OptionsTest, GatewaySwitchBindsFirstThenStores) {
    bindSmtp();
    prog.addGateway("bxwsapi.cgw");
    // Set before the switch, so the newly loaded gateway already describes itself as the web
    // service; the flags checked below depend on it.
    gw.configure({"description=Ulv Brevonix WS API Fax Service Gateway", "caps=0,2,4,6,7"});
    ServerPage page = [&] { auto c = ctx(); return loadServerPage(2, c); }();
    page.mode = 1;
    page.host = u"fax.example.com";
    page.port = 8443;
    page.https = true;
    auto c = ctx();
    ASSERT_TRUE(applyServerPage(page, serverStartMode(data), c, nullptr));
    EXPECT_EQ(formtest::getString("HKCU", keys::kClient, u"clientgateway"), w(prog.dir() + "/bxwsapi.cgw"));
    // Built from the page's fields, without a slash at the end.
    EXPECT_EQ(formtest::getString("HKCU", keys::kClientConfig, u"ServerUrl"), u"https://fax.example.com:8443");
    EXPECT_EQ(data.wsApi, 1);
    // The two gateway flags change together; with both set the form would take one gateway for two
    // kinds.
    EXPECT_EQ(data.smtpGateway, 0);
    EXPECT_TRUE(binding.first.loaded());
    EXPECT_TRUE(ui.exits.empty());
}

TEST_F(OptionsTest, FailedGatewaySwitchKeepsTheOldBinding) {
    bindSmtp();
    const std::u16string smtpPath = formtest::getString("HKCU", keys::kClient, u"clientgateway");
    // The module handle shows whether the binding still uses the same loaded library, which the
    // stored path alone could not tell.
    const w32::HMODULE oldModule = binding.first.module();
    // A file that does not load, then a gateway whose logon fails.
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            prog.addBroken("bxwsapi.cgw");
        } else {
            prog.addGateway("bxwsapi.cgw");
            gw.configure({"description=Ulv Brevonix WS API Fax Service Gateway", "caps=0,2,4,6,7", "logon=3"});
        }
        // The box looked at below must come from this round.
        ui.boxes.clear();
        ServerPage page;
        page.mode = 1;
        page.sender = u"ann@example.com";
        page.host = u"fax";
        page.port = 1;
        auto c = ctx();
        bool applied = true;
        // In these tests a message box that ends the process throws ProcessExit. A failed switch
        // must report false and let the form go on, so nothing may be thrown.
        ASSERT_NO_THROW(applied = applyServerPage(page, serverStartMode(data), c, nullptr)) << round;
        EXPECT_FALSE(applied) << round;
        EXPECT_TRUE(ui.exits.empty());
        ASSERT_FALSE(ui.boxes.empty());
        // Searched for rather than compared, since the box may hold more text than this sentence.
        EXPECT_NE(ui.boxes.back().text.find(text(ids::kGatewayUnusable)), std::u16string::npos);
        EXPECT_EQ(formtest::getString("HKCU", keys::kClient, u"clientgateway"), smtpPath);
        EXPECT_EQ(binding.first.module(), oldModule);
        EXPECT_EQ(data.smtpGateway, 1);
        EXPECT_EQ(data.wsApi, 0);
        // Starts as true, so the check below proves that the lookup found no value: the server URL
        // must not be stored when the bind fails.
        bool found = true;
        formtest::getString("HKCU", keys::kClientConfig, u"ServerUrl", &found);
        EXPECT_FALSE(found);
    }
    // The old gateway still sends.
    gw.configure({"description=Brevonix SMTP Gateway", "caps=0,2,4,6,7"});
    // The second round left the test gateway with a failing logon and another description, so its
    // answers are set back before the old module is asked.
    EXPECT_EQ(binding.first.cgwGetCaps(CGW_CAP_SENDMESSAGEEX), 1);
}

TEST_F(OptionsTest, ConnectionTestThroughTheGatewayExport) {
    // No gateway file: nothing at all.
    EXPECT_FALSE(testServerConnection(prog.dir(), u"https://fax:8555"));
    // A gateway without the export: nothing either.
    prog.addGateway("bxwsapi.cgw");
    // The result is optional: no value means that no test could be run, which differs from 0, the
    // answer of a test that ran.
    EXPECT_FALSE(testServerConnection(prog.dir(), u"https://fax:8555"));
    prog.addTestConnection();
    box.setEnv("ULV_TESTWSAPI_ANSWER", "1");
    EXPECT_EQ(testServerConnection(prog.dir(), u"https://fax:8555"), 1);
    box.setEnv("ULV_TESTWSAPI_ANSWER", "0");
    EXPECT_EQ(testServerConnection(prog.dir(), u"http://h:1"), 0);
    // One line for each call that reached the export, in order; the two attempts before it was
    // added left none.
    EXPECT_EQ(ulvtest::readFile(gw.dir() + "/testconnection.txt"), "https://fax:8555\nhttp://h:1\n");
}

TEST_F(OptionsTest, OnlinePageServiceHostStoresPort25) {
    bindSmtp();
    prog.addGateway("onx.cgw");
    data.smtpServer = u"other.example.com";
    // Mode 3 is a mail server of the user's own, mode 2 the mail host of the service; the server
    // name in the data tells them apart.
    EXPECT_EQ(onlineStartMode(1, data), 3);
    data.smtpServer = serviceSmtpHost();
    EXPECT_EQ(onlineStartMode(1, data), 2);
    OnlinePage page;
    page.mode = 2;
    page.sender = u"ann@example.com";
    // None of these may be stored in mode 2: the service's host, port 25 and an empty account take
    // the place of typed, 2525 and acct.
    page.smtp = {u"typed", 2525, u"acct", u"secret", true, true, true};
    auto c = ctx();
    ASSERT_TRUE(applyOnlinePage(page, 3, c));  // 3 to 2: no switch
    EXPECT_EQ(formtest::getString("HKCU", keys::kIntranet, u"smtp"), serviceSmtpHost());
    w32::DWORD port = 0;
    ASSERT_TRUE(formtest::getDword("HKCU", keys::kIntranet, u"smtpport", &port));
    EXPECT_EQ(port, 25u);
    EXPECT_EQ(formtest::getString("HKCU", keys::kIntranet, u"smtp_account"), u"");

    // To the web service: onx.cgw is bound and the account stored scrambled.
    gw.configure({"description=Ulv Online Fax Service Gateway", "caps=0,2,4,6,7,9"});
    page.mode = 1;
    page.userId = u"ann";
    page.password = u"pa55";
    // Going from 2 to 1 changes the gateway file, so this call binds again, unlike the one before.
    ASSERT_TRUE(applyOnlinePage(page, 2, c));
    EXPECT_EQ(formtest::getString("HKCU", keys::kClient, u"clientgateway"), w(prog.dir() + "/onx.cgw"));
    EXPECT_EQ(data.onlineService, 1);
    EXPECT_EQ(formtest::getString("HKCU", keys::kOnx, u"userid"), u"ann");
    const std::u16string stored = formtest::getString("HKCU", keys::kOnx, u"password");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(u"pa55"), std::u16string::npos);
    // A new data object can have the password only from the registry, so this proves that the
    // stored form can be read back.
    CFaxData again;
    CFormSettings reader(again, *shared);
    reader.GetONXRegInfo();
    EXPECT_EQ(again.onlinePassword, u"pa55");
}

}  // namespace
