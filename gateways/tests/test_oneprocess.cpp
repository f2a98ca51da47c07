// The online gateway onx.cgw and the web-service API gateway bxwsapi.cgw in
// one process with the message form's core: the form binds one as its
// gateway (ClientGateway) and the other as the second (ClientGateway2), and
// a send goes to the loopback online service and the fake fax server, both
// on TLS with one test authority. The form's cover-list client, which
// carries the fax web service's schema itself, calls the same online service
// between the gateways' sends: three modules' schema code, one runtime.
#include <gtest/gtest.h>

#include "ulvsoap/runtime.h"  // before any generated header
#include "FaxWSLoopH.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bxform/coverlist.h"
#include "bxform/formcore.h"
#include "fakefaxserver.h"
#include "gatewayhost.h"
#include "onxtest.h"
#include "wire_capture.h"
#include "ulvhlps/registry.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace {

using ulvhlps::registry_c;

constexpr const char16_t* kClientKey = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client";
constexpr const char16_t* kCoverHistoryKey = onxtest::kCoverHistoryKey;

std::u16string userString(const char16_t* key, const char16_t* name) {
    registry_c k(registry_c::currentuser);
    if (!k.open(key, registry_c::readaccess)) return u"(no key)";
    w32::WCHAR buffer[512] = {};
    if (!k.getstring(name, buffer, 512)) return u"(none)";
    return std::u16string(w32::text::view(buffer));
}

// The gateways' folder, as an installation lays it out: the online gateway
// tests' copy of onx.cgw with the test authority as "cacerts.pem", joined by
// bxwsapi.cgw and the contact source, made once for the program.
const std::string& gatewayFolder() {
    static const std::string folder = [] {
        const std::string f = onxtest::gatewayCopy().folder;
        for (const char* module : {BXWSAPI_MODULE, BXADDRBK_MODULE})
            std::filesystem::copy_file(module, f + "/" + std::filesystem::path(module).filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
        return f;
    }();
    return folder;
}
std::string onxPath() { return gatewayFolder() + "/onx.cgw"; }
std::string wsApiPath() { return gatewayFolder() + "/bxwsapi.cgw"; }

// What the online service saw of each SendFaxEx.
struct OnlineSeen {
    std::vector<std::string> numbers;
    std::vector<std::string> coverNames;
};

// A configured client for both gateways: the online account with its
// sent-jobs database and the online service (fax and account services on
// one host), the fake fax server with the sender's address, the cover page
// chosen last; every server on TLS with the one test authority.
class BothGateways : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string& folder = gatewayFolder();
        ASSERT_FALSE(folder.empty());
        client = std::make_unique<onxtest::OnlineClient>();
        client->box.setEnv("BXOSTAGING", std::nullopt);
        loopback::clearHandlers();
        fax = std::make_unique<wsapitest::FakeFaxServer>(client->copy.pki.serverPem);
        serveOnline();
        wsapitest::setMachineDword(wsapitest::kConfigKey, u"InstallMode", 1);
        wsapitest::setServerUrl(fax->address());
        wsapitest::setUserString(wsapitest::kIntranetKey, u"sender", "ann@office.example");
        onxtest::setUserString(kCoverHistoryKey, u"CPLastSel", u"Business");
        registry_c history(registry_c::currentuser);
        ASSERT_TRUE(history.open(kCoverHistoryKey, registry_c::writeaccess));
        history.setdword(u"CPEnabled", 1);
    }
    void TearDown() override { loopback::clearHandlers(); }

    void serveOnline() {
        loopback::on<FaxWSLoop::_ns1__SendFaxEx, FaxWSLoop::_ns1__FaxSendExResponse>(
            "SendFaxEx", [this](struct soap* s, auto& request, auto& response) {
                if (request.Recipients)
                    for (auto* r : request.Recipients->item) seen.numbers.push_back(r->RecipFaxNumber);
                if (request.JobDetails) seen.coverNames.push_back(request.JobDetails->CoverName);
                response.return_ = onlineAccepts;
                response.FaxJobIds = FaxWSLoop::soap_new_ns1__FaxJobIds(s);
                auto* id = FaxWSLoop::soap_new_ns1__FaxJobId(s);
                id->JobId = "J-" + std::to_string(seen.numbers.size());
                response.FaxJobIds->item.push_back(id);
                return SOAP_OK;
            });
        loopback::on<FaxWSLoop::_ns1__GetFaxCoverList, FaxWSLoop::_ns1__FaxCoverResponse>(
            "GetFaxCoverList", [this](struct soap* s, auto& request, auto& response) {
                coverListUsers.push_back(request.UserID);
                response.return_ = true;
                response.FaxCoverList = FaxWSLoop::soap_new_ns1__FaxCoverList(s);
                for (const char* name : {"Standard.12", "Memo", "Legal.3"}) {
                    auto* cover = FaxWSLoop::soap_new_ns1__FaxCover(s);
                    cover->FaxCoverName = name;
                    response.FaxCoverList->item.push_back(cover);
                }
                response.WSError = FaxWSLoop::soap_new_ns1__WSError(s);
                return SOAP_OK;
            });
    }

    // The form's gateway settings: the first by the client's setting, the
    // second by "ClientGateway2" of bxclient.ini.
    void configure(const std::string& first, const std::string& second) {
        onxtest::setUserString(kClientKey, u"clientgateway", onxtest::u16(first));
        ASSERT_TRUE(ulvtest::writeFile(w32::folders::windowsFolder() + "/bxclient.ini",
                                       "[Options]\r\nClientGateway2=" + second + "\r\n"));
    }

    // A fax with a body, a subject and one attachment to one number.
    bxform::ComposedMessage fax1(bxform::CFormCore& core, const std::string& number) {
        bxform::ComposedMessage m;
        m.recipients.SaveRecipient({u"Ann", u"Lee", u"Acme", u"", u"", onxtest::u16(number), u""});
        m.subject = u"Hello";
        m.body = u"First line\r\nSecond line";
        const std::string page = client->write("page one.tif", std::string("II*\0fax page", 12));
        EXPECT_GE(core.data.addAttachment(onxtest::u16(page), 0), 0);
        return m;
    }

    // The sent-jobs rows as "job|number".
    std::string sentRows() const {
        std::string out;
        for (const std::string& row : onxtest::rows(client->database)) {
            const std::size_t job = row.find('|');
            const std::size_t time = row.find('|', job + 1);
            const std::size_t number = row.find('|', time + 1);
            const std::size_t end = row.find('|', number + 1);
            out += row.substr(0, job) + "|" + row.substr(number + 1, end - number - 1) + "\n";
        }
        return out;
    }

    std::string wsApiLog() const {
        return ulvtest::readFile(client->box.path("home/.local/share/ulv/log/cgwWSAPI.ulv_log.txt"));
    }

    std::unique_ptr<onxtest::OnlineClient> client;
    std::unique_ptr<wsapitest::FakeFaxServer> fax;
    bool onlineAccepts = true;
    OnlineSeen seen;
    std::vector<std::string> coverListUsers;
};

// The fax server's gateway as the form's gateway and the online gateway as
// the second: one send reaches both services, the job recorded as sent by
// the online gateway.
TEST_F(BothGateways, WsApiFirstOnlineSecondBothSend) {
    configure(wsApiPath(), onxPath());
    bxform::ConsoleMessageBoxUi ui;
    bxform::CFormCore core(ui);
    ASSERT_TRUE(core.loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    ASSERT_EQ(core.bind(), 1);
    EXPECT_EQ(core.data.wsApi, 1);
    EXPECT_EQ(core.data.onlineService, 0);
    ASSERT_TRUE(core.binding->second.loaded());
    GatewayInfoRecord firstInfo{}, secondInfo{};
    core.binding->first.cgwGetInfo(&firstInfo);
    core.binding->second.cgwGetInfo(&secondInfo);
    EXPECT_STREQ(firstInfo.name, "BXWSAPI");
    EXPECT_STREQ(secondInfo.name, "ONX");

    bxform::ComposedMessage m = fax1(core, "+41 44 000 00 00");
    ASSERT_EQ(core.send(m), 1);
    EXPECT_EQ(core.sender->lastResult(), CGW_OK);

    // The fax server: the fax with the sender, its attachment and the body file.
    ASSERT_TRUE(fax->waitForRequests(1));
    ASSERT_EQ(fax->requests().size(), 1u);
    const std::string request = fax->requests()[0];
    EXPECT_EQ(loopback::requestLine(request), "POST /brevonix/wsapi HTTP/1.1");
    const std::string xml = wsapitest::requestXml(request);
    EXPECT_NE(xml.find("<ns2:Email>ann@office.example</ns2:Email>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns2:FaxNumber>+41 44 000 00 00</ns2:FaxNumber>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns2:Filename>page one.tif</ns2:Filename>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns2:Filename>BodyFile.txt</ns2:Filename>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns2:Subject>Hello</ns2:Subject>"), std::string::npos) << xml;

    // The online service: the same number, the cover page chosen last, the
    // job recorded as sent.
    EXPECT_EQ(seen.numbers, std::vector<std::string>{"+41 44 000 00 00"});
    EXPECT_EQ(seen.coverNames, std::vector<std::string>{"Business"});
    EXPECT_EQ(sentRows(), "J-1|+41 44 000 00 00\n");
}

// The online gateway as the form's gateway sends and records the job. The
// form reads the sender's address only for an SMTP or web-service gateway
// of its own, so the copy for bxwsapi.cgw carries none and is refused before
// any traffic; the form ignores the second gateway's answer.
TEST_F(BothGateways, OnlineFirstSendsAndTheCopyWithoutSenderIsRefused) {
    configure(onxPath(), wsApiPath());
    bxform::ConsoleMessageBoxUi ui;
    bxform::CFormCore core(ui);
    ASSERT_TRUE(core.loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    ASSERT_EQ(core.bind(), 1);
    EXPECT_EQ(core.data.onlineService, 1);
    EXPECT_EQ(core.data.wsApi, 0);
    ASSERT_TRUE(core.binding->second.loaded());
    EXPECT_TRUE(core.data.senderEmail.empty());

    bxform::ComposedMessage m = fax1(core, "0123");
    ASSERT_EQ(core.send(m), 1);
    EXPECT_EQ(seen.numbers, std::vector<std::string>{"0123"});
    EXPECT_EQ(sentRows(), "J-1|0123\n");
    EXPECT_EQ(core.sender->lastResult(), CGW_E_GENERIC);  // the copy's answer
    EXPECT_TRUE(fax->requests().empty());
    const std::string log = wsApiLog();
    EXPECT_NE(log.find("No Sender Email specified"), std::string::npos) << log;
}

// The second gateway's refusal does not undo the first's send, and a refused
// job is not recorded as sent.
TEST_F(BothGateways, SecondGatewaysRefusalLeavesTheFirstsSend) {
    onlineAccepts = false;
    configure(wsApiPath(), onxPath());
    bxform::ConsoleMessageBoxUi ui;
    bxform::CFormCore core(ui);
    ASSERT_TRUE(core.loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    ASSERT_EQ(core.bind(), 1);
    bxform::ComposedMessage m = fax1(core, "0123");
    EXPECT_EQ(core.send(m), 1);
    ASSERT_TRUE(fax->waitForRequests(1));
    EXPECT_EQ(seen.numbers, std::vector<std::string>{"0123"});
    EXPECT_EQ(sentRows(), "");
    EXPECT_NE(core.sender->lastResult(), CGW_OK);
}

// The form's schema code (the cover-list client), onx's and bxwsapi's, each
// carrying its own generated code for its services, called in turn in one
// process: each call is answered, none disturbs the others.
TEST_F(BothGateways, FormAndGatewaySchemasCallEachInTurn) {
    configure(wsApiPath(), onxPath());
    bxform::ConsoleMessageBoxUi ui;
    bxform::CFormCore core(ui);
    ASSERT_TRUE(core.loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    ASSERT_EQ(core.bind(), 1);
    // The account as the form's online pages hold it.
    core.data.onlineUserId = u"ann";
    core.data.onlinePassword = u"s3cret-pw";

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        {
            bxform::CCoverListClient coverList(core.data, client->copy.pki.caFile);
            coverList.FetchCoverList();
            EXPECT_EQ(coverList.lastResult(), SOAP_OK);
        }
        EXPECT_EQ(coverListUsers.size(), static_cast<std::size_t>(round));
        EXPECT_EQ(userString(kCoverHistoryKey, u"CP0"), u"Standard.12");
        EXPECT_EQ(userString(kCoverHistoryKey, u"CP1"), u"Legal.3");

        while (core.data.attachmentCount() > 0) core.data.removeAttachment(0);
        bxform::ComposedMessage m = fax1(core, "0123");
        ASSERT_EQ(core.send(m), 1);
        EXPECT_EQ(core.sender->lastResult(), CGW_OK);
        EXPECT_EQ(seen.numbers.size(), static_cast<std::size_t>(round));
        ASSERT_TRUE(fax->waitForRequests(round));
    }
    EXPECT_EQ(coverListUsers, (std::vector<std::string>{"ann", "ann"}));
    EXPECT_EQ(sentRows(), "J-1|0123\nJ-2|0123\n");
}

}  // namespace
