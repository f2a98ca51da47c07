// The form's online calls against loopback servers: the cover-page list
// from a fax web service generated from the same header (TLS with a test
// CA), and the password reset against an HTTPS web site.
#include <gtest/gtest.h>

#include "ulvsoap/runtime.h"  // before any generated header
#include "FaxWSLoopH.h"

#include <filesystem>

#include "bxform/coverlist.h"
#include "bxform/httpsca.h"
#include "bxform/optionpages.h"
#include "bxform/passwordreset.h"
#include "bxform/settings.h"
#include "childrun.h"
#include "formfixture.h"
#include "hangup_server.h"
#include "pipechild.h"
#include "loopback_server.h"
#include "resetpeer.h"
#include "test_client.h"
#include "test_pki.h"
#include "w32/registry.h"
#include "w32/text.h"

namespace {

using namespace bxform;
using loopback::LoopbackServer;

std::u16string w(const std::string& s) { return w32::text::utf8ToUtf16(s); }

loopback::TestPki pkiIn(const std::string& dir) {
    std::filesystem::create_directories(dir);
    return loopback::makeTestPki(dir);
}

struct Served {
    std::string user, pin;
    int calls = 0;
};

// The service answers with these names (return_ as given) or a fault.
void serveCovers(Served& seen, std::vector<std::string> names, bool result = true, bool fault = false) {
    loopback::on<FaxWSLoop::_ns1__GetFaxCoverList, FaxWSLoop::_ns1__FaxCoverResponse>(
        "GetFaxCoverList", [&seen, names, result, fault](struct soap* s, auto& request, auto& response) {
            ++seen.calls;
            seen.user = request.UserID;
            seen.pin = request.strPIN;
            if (fault) return soap_sender_fault(s, "no such account", nullptr);
            response.return_ = result;
            response.FaxCoverList = FaxWSLoop::soap_new_ns1__FaxCoverList(s);
            for (const auto& name : names) {
                auto* cover = FaxWSLoop::soap_new_ns1__FaxCover(s);
                cover->FaxCoverName = name;
                response.FaxCoverList->item.push_back(cover);
            }
            response.WSError = FaxWSLoop::soap_new_ns1__WSError(s);
            return SOAP_OK;
        });
}

struct CoverListTest : formtest::Fixture, ::testing::Test {
    loopback::TestPki pki = pkiIn(box.path("pki"));
    LoopbackServer server{loopback::Schema::Fax, pki.serverPem};
    CFaxData data;
    Served seen;

    void SetUp() override {
        box.setEnv("BXOSTAGING", std::nullopt);
        loopback::clearHandlers();
        ASSERT_TRUE(loopback::setServiceSetting("ServiceHost", server.hostAndPort()));
        data.onlineUserId = u"ann";
        data.onlinePassword = u"p<&>1";
    }
    void TearDown() override { loopback::clearHandlers(); }
    std::u16string cp(int i, bool* found = nullptr) {
        return formtest::getString("HKCU", keys::kCpHistory, w("CP" + std::to_string(i)).c_str(), found);
    }
    void setCp(int i, const std::u16string& v) {
        formtest::setString("HKCU", keys::kCpHistory, w("CP" + std::to_string(i)).c_str(), v);
    }
    void fetch(const std::string& ca = {}) {
        CCoverListClient client(data, ca.empty() ? pki.caFile : ca);
        client.FetchCoverList();
    }
};

TEST_F(CoverListTest, NamesWithADotInOrderAndTheRestDeleted) {
    for (int i = 0; i < 6; ++i) setCp(i, u"Old.1");
    setCp(7, u"Kept.7");  // after a gap: not deleted
    serveCovers(seen, {"Standard.12", "Memo", "Legal.3"});
    fetch();
    EXPECT_EQ(seen.user, "ann");
    EXPECT_EQ(seen.pin, "p<&>1");
    EXPECT_EQ(cp(0), u"Standard.12");
    EXPECT_EQ(cp(1), u"Legal.3");
    bool found = true;
    for (int i = 2; i < 6; ++i) {
        cp(i, &found);
        EXPECT_FALSE(found) << i;
    }
    EXPECT_EQ(cp(7), u"Kept.7");

    // An empty list deletes from CP0 up to the first gap.
    serveCovers(seen, {});
    fetch();
    cp(0, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(cp(7), u"Kept.7");
}

// A service that answers with 100,000 covers: the history keeps the ten it
// shows, and what an earlier, longer list left after them goes too.
TEST_F(CoverListTest, AHugeAnswerKeepsWhatTheHistoryShows) {
    for (int i = 0; i < 30; ++i) setCp(i, u"Old.1");
    std::vector<std::string> many;
    for (int i = 0; i < 100000; ++i) many.push_back("Cover " + std::to_string(i) + "." + std::to_string(i));
    serveCovers(seen, many);
    {
        CCoverListClient client(data, pki.caFile);
        client.FetchCoverList();
        EXPECT_EQ(client.lastResult(), 0);
    }
    EXPECT_EQ(seen.calls, 1);
    for (int i = 0; i < kCoverHistoryEntries; ++i)
        EXPECT_EQ(cp(i), w("Cover " + std::to_string(i) + "." + std::to_string(i))) << i;
    w32::HKEY key = nullptr;
    ASSERT_EQ(w32::RegOpenKeyExW(w32::HKEY_CURRENT_USER, keys::kCpHistory, 0, w32::KEY_READ, &key), 0);
    w32::DWORD values = 0;
    EXPECT_EQ(w32::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                                    nullptr, nullptr, nullptr),
              0);
    w32::RegCloseKey(key);
    EXPECT_EQ(values, static_cast<w32::DWORD>(kCoverHistoryEntries));
}

// Names the history could not read back (longer than an entry it reads)
// are passed over like names without a dot: one of them at CP0 hid the
// whole list. Other odd names are kept as sent.
TEST_F(CoverListTest, NamesTheHistoryCannotShowArePassedOver) {
    for (int i = 0; i < 12; ++i) setCp(i, u"Old.1");
    const std::string longName = std::string(300, 'L') + ".2";
    const std::vector<std::string> odd = {"Tab\tand \\ slash.4", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5.5", ".6", "a.b.7"};
    std::vector<std::string> names = {"Standard.1", longName};
    names.insert(names.end(), odd.begin(), odd.end());
    serveCovers(seen, names);
    fetch();
    const CoverList list = readCoverList(false, true);
    ASSERT_EQ(list.items.size(), 1 + odd.size());
    EXPECT_EQ(list.items[0].text, u"Standard");
    EXPECT_EQ(list.items[0].number, 1);
    for (std::size_t i = 0; i < odd.size(); ++i) EXPECT_EQ(cp(static_cast<int>(i) + 1), w(odd[i])) << i;
    EXPECT_EQ(list.items[4].text, u"a.b");
    EXPECT_EQ(list.items[4].number, 7);
    bool found = true;
    cp(static_cast<int>(odd.size()) + 1, &found);
    EXPECT_FALSE(found);  // what the earlier list left after them is gone

    // A shorter answer after a longer one: only its entries remain.
    serveCovers(seen, {"Memo.9", longName});
    fetch();
    EXPECT_EQ(cp(0), u"Memo.9");
    cp(1, &found);
    EXPECT_FALSE(found);
}

TEST_F(CoverListTest, FailuresLeaveTheStoredList) {
    setCp(0, u"Old.1");
    // A false answer, a fault, a wrong CA, a missing CA file, no user id.
    serveCovers(seen, {"New.2"}, false);
    fetch();
    EXPECT_EQ(seen.calls, 1);
    serveCovers(seen, {"New.2"}, true, true);
    fetch();
    EXPECT_EQ(seen.calls, 2);
    serveCovers(seen, {"New.2"});
    fetch(pki.otherCaFile);
    {
        CCoverListClient client(data, box.path("none/cacerts.pem"));
        EXPECT_FALSE(client.InitSecureContext());
        client.FetchCoverList();
    }
    data.onlineUserId.clear();
    fetch();
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(cp(0), u"Old.1");

    // An empty password is sent as an empty PIN.
    data.onlineUserId = u"ann";
    data.onlinePassword.clear();
    fetch();
    EXPECT_EQ(seen.calls, 3);
    EXPECT_EQ(seen.pin, "");
    EXPECT_EQ(cp(0), u"New.2");
}

// A service (or a proxy before it) that hangs up while the request goes out
// fails the call and leaves the stored list; the form, which leaves SIGPIPE
// at its default, goes on. Run in a child so that a signal ends only it.
TEST_F(CoverListTest, ServiceThatHangsUpFailsTheCallWithoutEndingTheForm) {
    LOOPBACK_RUN_HANG_UP_TEST_IN_CHILD();
    ulvtest::defaultPipeSignal();
    setCp(0, u"Old.1");
    for (loopback::HangUp when :
         {loopback::HangUp::AfterHandshake, loopback::HangUp::AfterHeaders, loopback::HangUp::RefuseUpload}) {
        SCOPED_TRACE(loopback::hangUpName(when));
        loopback::HangUpServer hangUp(pki.serverPem, when);
        ASSERT_TRUE(loopback::setServiceSetting("ServiceHost", hangUp.hostAndPort()));
        {
            CCoverListClient client(data, pki.caFile);
            EXPECT_FALSE(client.RequestCoverList(data.onlineUserId, data.onlinePassword).has_value());
            client.FetchCoverList();  // again on the same client, as the sheet does
        }
        EXPECT_GE(hangUp.handshakes(), 2);
        EXPECT_EQ(cp(0), u"Old.1");
    }
}

// A list beyond the answers' size bound (16 MB) is refused and the stored
// list stays; one just under it is taken.
TEST_F(CoverListTest, AnAnswerBeyondTheSizeBoundIsRefused) {
    setCp(0, u"Old.1");
    const std::string big(17u << 20, 'n');
    serveCovers(seen, {big + ".1"});
    {
        CCoverListClient client(data, pki.caFile);
        client.FetchCoverList();
        EXPECT_NE(client.lastResult(), 0);
    }
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(cp(0), u"Old.1");
    std::vector<std::string> many(100, std::string(10000, 'n') + ".2");  // 1 MB
    serveCovers(seen, many);
    CCoverListClient client(data, pki.caFile);
    client.FetchCoverList();
    EXPECT_EQ(client.lastResult(), 0);
}

// Without a CA file of its own the client takes the form's HTTPS
// authorities: here the machine value naming the service's private one.
TEST_F(CoverListTest, MachineValueNamesTheAuthority) {
    serveCovers(seen, {"Standard.12"});
    {
        CCoverListClient client(data);
        client.FetchCoverList();
        EXPECT_NE(client.lastResult(), 0);
    }
    ASSERT_TRUE(loopback::setServiceSetting("CaFile", pki.caFile));
    CCoverListClient client(data);
    client.FetchCoverList();
    EXPECT_EQ(client.lastResult(), 0);
    EXPECT_EQ(cp(0), u"Standard.12");
}

TEST_F(CoverListTest, StagingSelectsTheTestServiceAtEachCreation) {
    LoopbackServer test{loopback::Schema::Fax, pki.serverPem};
    ASSERT_TRUE(loopback::setServiceSetting("ServiceTestHost", test.hostAndPort()));
    serveCovers(seen, {"Test.1"});
    box.setEnv("BXOSTAGING", "0");
    fetch();
    EXPECT_TRUE(test.waitForRequests(1));
    EXPECT_EQ(cp(0), u"Test.1");
    EXPECT_TRUE(server.requests().empty());
    box.setEnv("BXOSTAGING", std::nullopt);
    serveCovers(seen, {"Production.2"});
    fetch();
    EXPECT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(cp(0), u"Production.2");
    EXPECT_EQ(test.requests().size(), 1u);
}

struct ResetTest : formtest::Fixture, ::testing::Test {
    loopback::TestPki pki = pkiIn(box.path("pki"));
    formtest::ResetPeer peer{box.path("site"), pki.serverPem};
    HttpOptions options;

    void SetUp() override {
        ASSERT_GT(peer.port(), 0);
        box.setEnv("BXOSTAGING", "1");
        ASSERT_TRUE(loopback::setServiceSetting("WebTestHost", "127.0.0.1:" + std::to_string(peer.port())));
        ASSERT_TRUE(loopback::setServiceSetting("WebHost", "127.0.0.1:1"));
        options.caFile = pki.caFile;
        options.timeoutSeconds = 20;
    }
    // The reset's log, wherever the logging settings of the sandbox put it.
    std::string log() {
        for (const auto& e : std::filesystem::recursive_directory_iterator(box.dir()))
            if (e.path().filename().string().starts_with("BXOResetPassword.log")) return ulvtest::readFile(e.path());
        return {};
    }
};

// A site that hangs up while the request goes out fails the reset as a
// transport failure; the form, which leaves SIGPIPE at its default, goes on.
TEST_F(ResetTest, SiteThatHangsUpFailsTheResetWithoutEndingTheForm) {
    LOOPBACK_RUN_HANG_UP_TEST_IN_CHILD();
    ulvtest::defaultPipeSignal();
    for (loopback::HangUp when :
         {loopback::HangUp::AfterHandshake, loopback::HangUp::AfterHeaders, loopback::HangUp::RefuseUpload}) {
        SCOPED_TRACE(loopback::hangUpName(when));
        loopback::HangUpServer hangUp(pki.serverPem, when);
        ASSERT_TRUE(loopback::setServiceSetting("WebTestHost", hangUp.hostAndPort()));
        EXPECT_NE(RequestPasswordReset(u"ann@example.com", options), reset::kSent);
        EXPECT_GE(hangUp.handshakes(), 1);
    }
}

TEST_F(ResetTest, AnswersMapToResults) {
    struct Row { int status; std::string body; int result; } rows[] = {
        {200, "0", reset::kSent},
        {200, " -2\r\n", reset::kNoAccount},
        {200, "-3", reset::kLocked},
        {200, "7", reset::kOtherAnswer},
        {200, "0 OK", reset::kSent},           // a number, then blanks or a line end
        {200, "0\r\nmail sent", reset::kSent},
        {200, "-2\tno account", reset::kNoAccount},
        {200, "", reset::kOtherAnswer},        // not a number: a failure, not success
        {200, "OK", reset::kOtherAnswer},
        {200, "0OK", reset::kOtherAnswer},
        {200, "<html>0</html>", reset::kOtherAnswer},
        {200, "0<html></html>", reset::kOtherAnswer},
        {404, "0", reset::kTransport},
        {200, std::string(reset::kMaxAnswerBytes + 1, '0'), reset::kTransport},
    };
    for (const auto& r : rows) {
        peer.answer(r.status, r.body);
        EXPECT_EQ(RequestPasswordReset(u"ann@example.com", options), r.result) << r.status << " " << r.body.size();
    }
    EXPECT_NE(log().find("Status code error, value: 404"), std::string::npos);
    EXPECT_EQ(peer.requests().substr(0, peer.requests().find('\n')),
              "/Account/MbxForgotPassword?email=ann%40example.com Ulv Brevonix");
}

// A site whose certificate a private authority signed: trusted once that
// authority is the gateway's "cacerts.pem" beside the form or a machine value
// names it, never without.
TEST_F(ResetTest, PrivateAuthorityOfTheFormsHttpsCalls) {
    peer.answer(200, "0");
    const std::string folder = box.path("program");
    std::filesystem::create_directories(folder);
    EXPECT_EQ(httpsCaFile(folder), "");
    options.caFile = httpsCaFile(folder);  // the system's store alone
    EXPECT_EQ(RequestPasswordReset(u"ann@example.com", options), reset::kTransport);

    std::filesystem::copy_file(pki.caFile, folder + "/cacerts.pem");
    options.caFile = httpsCaFile(folder);
    EXPECT_EQ(options.caFile, folder + "/cacerts.pem");
    EXPECT_EQ(RequestPasswordReset(u"ann@example.com", options), reset::kSent);

    // The machine value wins over the file beside the form.
    ASSERT_TRUE(loopback::setServiceSetting("CaFile", pki.otherCaFile));
    options.caFile = httpsCaFile(folder);
    EXPECT_EQ(RequestPasswordReset(u"ann@example.com", options), reset::kTransport);
    std::filesystem::remove(folder + "/cacerts.pem");
    ASSERT_TRUE(loopback::setServiceSetting("CaFile", pki.caFile));
    options.caFile.clear();  // taken from the settings by the call itself
    EXPECT_EQ(RequestPasswordReset(u"ann@example.com", options), reset::kSent);
}

TEST_F(ResetTest, AddressEncodedUntrustedServerAndMessages) {
    peer.answer(200, "0");
    ASSERT_EQ(RequestPasswordReset(u"a b&c=d@x.example", options), reset::kSent);
    EXPECT_NE(peer.requests().find("?email=a%20b%26c%3Dd%40x.example "), std::string::npos);

    // An untrusted certificate: no request, one failure.
    const std::size_t seen = peer.requests().size();
    options.caFile = pki.otherCaFile;
    EXPECT_EQ(RequestPasswordReset(u"ann@example.com", options), reset::kTransport);
    EXPECT_EQ(peer.requests().size(), seen);
    EXPECT_NE(log().find("failed"), std::string::npos);

    // Without staging the production host (nothing listens there) is asked.
    box.setEnv("BXOSTAGING", std::nullopt);
    EXPECT_EQ(passwordResetUrl(u"x@y"), u"https://127.0.0.1:1/Account/MbxForgotPassword?email=x%40y");
    EXPECT_EQ(RequestPasswordReset(u"x@y", options), reset::kTransport);
    ASSERT_TRUE(loopback::setServiceSetting("WebHost", "evil/path"));
    EXPECT_EQ(passwordResetUrl(u"x@y"), u"https://www.ulvonline.example/Account/MbxForgotPassword?email=x%40y");

    EXPECT_EQ(passwordResetMessage(resources, reset::kSent, u"a@b"), u"A new password has been sent to a@b.");
    EXPECT_EQ(passwordResetMessage(resources, reset::kLocked, u"a@b"),
              u"The account of a@b is locked. Please ask your administrator to unlock a@b.");
    EXPECT_EQ(passwordResetMessage(resources, reset::kNoAccount, u"a@b"), u"There is no online account for a@b.");
    for (int r : {reset::kOtherAnswer, reset::kTransport, reset::kBadUrl, reset::kNoMemory})
        EXPECT_EQ(passwordResetMessage(resources, r, u"a@b"), text(109));
}

}  // namespace
