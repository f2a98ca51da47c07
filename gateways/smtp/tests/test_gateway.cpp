// The gateway end to end: loaded as the hosts load it, configured through
// the registry, sending to a real SMTP server on loopback; what arrived is
// read back with Python's email package.
#include <dirent.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <set>

#include "cgw/clientgateway.h"
#include "peerprocess.h"
#include "sandbox.h"
#include "smtppeer.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/module.h"
#include "w32/text.h"

using smtptest::SmtpPeer;
using ulvhlps::registry_c;

namespace {

// Machine settings (InstallMode, Online, the domains) go under kConfig in localmachine, the user's
// server and login settings under kIntranet in currentuser. The constants hold no root, so each
// call has to name the matching one.
constexpr const char16_t* kConfig = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config";
constexpr const char16_t* kIntranet = u"SOFTWARE\\Ulv FAX & VOICE\\Intranet";

// Members are initialised in the order they are declared, so module has to stay first: the lookups
// after it use its value.
struct Gateway {
    w32::HMODULE module = w32::LoadLibraryA(BXSMTPGW_MODULE);
    cgwSendMessageEx_t send = reinterpret_cast<cgwSendMessageEx_t>(w32::GetProcAddress(module, "cgwSendMessageEx"));
    cgwGetCaps_t caps = reinterpret_cast<cgwGetCaps_t>(w32::GetProcAddress(module, "cgwGetCaps"));
    cgwGetInfo_t info = reinterpret_cast<cgwGetInfo_t>(w32::GetProcAddress(module, "cgwGetInfo"));
    cgwAddressBook_t book = reinterpret_cast<cgwAddressBook_t>(w32::GetProcAddress(module, "cgwAddressBook"));
};
// The module is loaded by the first call, which SetUp makes after the fixture's sandbox exists,
// and then stays loaded for the whole process. Every test shares it; only the registry and the
// folders change between them.
Gateway& gateway() {
    static Gateway g;
    return g;
}

// A failed ASSERT in a void helper records the failure and leaves this helper only; the test that
// called it runs on.
void setDword(w32::DWORD root, const char16_t* key, const char16_t* name, w32::DWORD v) {
    registry_c k(root);
    ASSERT_TRUE(k.open(key, registry_c::writeaccess));
    k.setdword(name, v);
}
void setString(w32::DWORD root, const char16_t* key, const char16_t* name, const std::u16string& v) {
    registry_c k(root);
    ASSERT_TRUE(k.open(key, registry_c::writeaccess));
    k.setstring(name, v.c_str(), 0);
}
// Widens char by char and decodes no UTF-8, so the input has to be ASCII, as the paths used here
// are. Text with other characters is written as a u"" literal instead.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A folder that cannot be opened gives an empty list, the same as an empty one. The names come in
// readdir's order, so a caller that expects several has to sort them first.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

// std::copy writes no terminator and strncpy stops at 63 characters; the zeros from r{} end all
// three strings. The lengths of the names are not checked here, so they must fit their fields.
RecipientRecord recipient(const char* number, const char16_t* first = u"", const char16_t* last = u"") {
    RecipientRecord r{};
    std::strncpy(r.faxNumber, number, 63);
    std::u16string f = first, l = last;
    std::copy(f.begin(), f.end(), r.firstName);
    std::copy(l.begin(), l.end(), r.lastName);
    return r;
}

// One job with its storage.
struct Job {
    // rec holds bare pointers into the vectors and strings below it, so the Job has to outlive the
    // send and must not be copied or moved once finish() has run.
    SendMessageExRecord rec{};
    std::vector<RecipientRecord> recipients;
    std::vector<std::u16string> paths, names;
    std::vector<CGWATTACH> attachments;
    std::u16string subject, body;
    // Call this last. Adding to a vector or assigning a string afterwards can move its storage and
    // leave rec pointing at freed memory.
    void finish() {
        rec.recipients = recipients.data();
        rec.recipientCount = static_cast<std::uint32_t>(recipients.size());
        attachments.clear();
        // paths and names run in parallel: entry i of one belongs to entry i of the other, so they
        // have to be filled and cleared together.
        for (std::size_t i = 0; i < paths.size(); ++i) attachments.push_back({0, paths[i].c_str(), names[i].c_str()});
        rec.attachments = attachments.data();
        rec.attachmentCount = static_cast<std::uint32_t>(attachments.size());
        // An empty subject leaves both the pointer null and the flag unset, which is how a test
        // asks for a mail without a subject.
        if (!subject.empty()) {
            rec.subject = subject.c_str();
            rec.flags |= CGW_F_SUBJECT;
        }
        if (!body.empty()) rec.body = body.c_str();
    }
};

class SmtpGateway : public ::testing::Test {
protected:
    // Sets the base that the tests vary: fax recipients become number@DomainFax and the job file
    // goes along. No port is set, as each test starts its own server and then calls usePort.
    void SetUp() override {
        ASSERT_NE(gateway().module, nullptr);
        ASSERT_NE(gateway().send, nullptr);
        peerDir = box.path("peer");
        ASSERT_EQ(::mkdir(peerDir.c_str(), 0700), 0);
        setDword(registry_c::localmachine, kConfig, u"InstallMode", 2);
        setDword(registry_c::localmachine, kConfig, u"Online", 0);
        setString(registry_c::localmachine, kConfig, u"DomainFax", u"fax.example");
        setString(registry_c::localmachine, kConfig, u"DomainSMS", u"sms.example");
        setString(registry_c::currentuser, kIntranet, u"sender", u"ann@office.example");
        setString(registry_c::currentuser, kIntranet, u"smtp", u"127.0.0.1");
    }
    void usePort(int port) { setDword(registry_c::currentuser, kIntranet, u"smtpport", static_cast<w32::DWORD>(port)); }
    // The gateway reads the password in scrambled form, so it is scrambled before it is stored.
    // The login stays switched on for later sends in the same test until smtp_useauth is set back
    // to 0.
    void useAuth(const std::u16string& account, const std::u16string& password) {
        w32::WCHAR scrambled[256] = {};
        ASSERT_TRUE(ulvhlps::hlp_scrambler::scramblestringw(password.c_str(), scrambled, 256));
        setDword(registry_c::currentuser, kIntranet, u"smtp_useauth", 1);
        setString(registry_c::currentuser, kIntranet, u"smtp_account", account);
        setString(registry_c::currentuser, kIntranet, u"smtp_password", scrambled);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string p = box.path(name);
        ulvtest::writeFile(p, bytes);
        return p;
    }
    // A fax to 0123 and 0456 with a body file and one binary attachment.
    Job standardJob() {
        // The job is returned without finish(), so a test can still change its recipients, flags,
        // paths or body before the pointers are taken.
        Job j;
        j.recipients = {recipient("0123", u"Ann", u"Lee"), recipient("0456")};
        j.rec.flags = CGW_F_HIGHRES | CGW_F_BODYFILE;
        j.body = u16(write("body.txt", "\xEF\xBB\xBFHello fax\r\n"));
        std::string bytes;
        // The cast keeps the low 8 bits, so i = 37 gives 259 and is stored as 3. As 7 is odd, 256
        // steps pass through every byte value, NUL, CR and LF included, which shows up any
        // encoding that is not binary-proof.
        for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7);
        attachmentBytes = bytes;
        j.paths.push_back(u16(write("page.tif", bytes)));
        j.names.push_back(u"page.tif");
        j.subject = u"Grüße";
        return j;
    }
    // Nothing of the call's own is left in the private temporary folder.
    void expectNoTemporaryFile() {
        // The list is also empty when the folder was never made, so a send that fails before it
        // needs the folder passes too.
        EXPECT_EQ(entries(w32::folders::userTemp()), std::vector<std::string>{});
    }

    ulvtest::Sandbox box;
    std::string peerDir;
    std::string attachmentBytes;
};

// The loop variable is unsigned, because a signed char such as 0xEF would give a negative index.
// 0xEF becomes "ef", in the lower case that the mails' "hex" values are compared in.
std::string hexOf(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

}  // namespace

TEST_F(SmtpGateway, EntryPointsAnswerTheirFixedValues) {
    // Index 5 is left out because its answer depends on the contact source, which the next test
    // covers. The pairs with 10 and -1 show that an index outside the known ones answers 0.
    const std::pair<int, int> caps[] = {{0, 1}, {1, 0}, {2, 1}, {3, 0}, {4, 1}, {6, 1}, {7, 1}, {8, 0}, {9, 1}, {10, 0}, {-1, 0}};
    for (auto [index, answer] : caps) EXPECT_EQ(gateway().caps(index), answer) << index;
    GatewayInfoRecord info{};
    gateway().info(&info);
    EXPECT_STREQ(info.name, "SMTP.CDO");
    EXPECT_STREQ(info.description, "Brevonix SMTP CDO Messaging System Gateway");
    EXPECT_EQ(gateway().book(nullptr, nullptr, nullptr), CGW_E_NOCALLBACK);
}

// The address-book capability follows bxaddrbk beside the gateway: it answers
// 1 only while a contact source is configured and readable.
TEST_F(SmtpGateway, AddressBookCapabilityFollowsTheContactSource) {
    constexpr const char16_t* kClient = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client";
    // The three answers come from one loaded module with only the setting changed between them, so
    // the gateway has to look again on each call and must not keep its first answer.
    EXPECT_EQ(gateway().caps(5), 0);
    const std::string folder = box.path("contacts");
    ASSERT_TRUE(ulvtest::writeFile(folder + "/ann.vcf",
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\n"
                                   "TEL;TYPE=WORK,FAX:0123\r\nEND:VCARD\r\n"));
    setString(registry_c::currentuser, kClient, u"ContactsPath", u16(folder));
    EXPECT_EQ(gateway().caps(5), 1);
    setString(registry_c::currentuser, kClient, u"ContactsPath", u16(folder + "/missing"));
    EXPECT_EQ(gateway().caps(5), 0);
}

TEST_F(SmtpGateway, SinkModeMailCarriesBodyJobFileAndAttachment) {
    SmtpPeer peer(peerDir, {});
    ASSERT_GT(peer.port(), 0);
    usePort(peer.port());
    Job job = standardJob();
    job.finish();
    ASSERT_EQ(gateway().send(nullptr, &job.rec), CGW_OK);
    // Read without a wait: the test relies on the server having stored the mail by the time send
    // returns CGW_OK.
    ASSERT_EQ(peer.mailCount(), 1);

    auto env = peer.envelope(1);
    EXPECT_EQ(env["mail_from"], "ann@office.example");
    EXPECT_EQ(env["rcpt_tos"], (nlohmann::json{"0123@fax.example", "0456@fax.example"}));
    EXPECT_FALSE(env["tls"].get<bool>());

    auto m = peer.mail(1);
    ASSERT_TRUE(m.is_object());
    EXPECT_EQ(m["defects"], 0);
    EXPECT_EQ(m["x_receiver"], (nlohmann::json{"0123@fax.example", "0456@fax.example"}));
    // Each address in "To" is followed by a semicolon, the last one too, while x_receiver lists
    // the addresses one by one.
    EXPECT_EQ(m["to"], "0123@fax.example;0456@fax.example;");
    EXPECT_EQ(m["from"], "ann@office.example");
    EXPECT_EQ(m["x_sender"], "ann@office.example");
    EXPECT_EQ(m["subject"], "Grüße");
    EXPECT_EQ(m["mime_version"], "1.0");
    auto parts = m["parts"];
    // The order is body, job file, attachment. Other tests rely on it when they read parts[0] as
    // the body and parts[1] as the job file.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]["content_type"], "text/plain");
    EXPECT_EQ(parts[0]["encoding"], "base64");
    // The body file's byte order mark has to arrive with the rest, so the comparison is on bytes
    // and not on decoded text.
    EXPECT_EQ(parts[0]["hex"], hexOf("\xEF\xBB\xBFHello fax\r\n"));
    EXPECT_EQ(parts[1]["content_type"], "application/octet-stream");
    EXPECT_EQ(parts[1]["encoding"], "quoted-printable");
    EXPECT_TRUE(std::regex_match(parts[1]["filename"].get<std::string>(), std::regex("[0-9A-F]{8}\\.bxd")));
    std::string bxd = parts[1]["text"];
    EXPECT_NE(bxd.find("<resolution><![CDATA[high]]></resolution>"), std::string::npos);
    EXPECT_NE(bxd.find("<firstname><![CDATA[Ann]]></firstname>"), std::string::npos);
    EXPECT_LT(bxd.find("<number><![CDATA[0123]]></number>"), bxd.find("<number><![CDATA[0456]]></number>"));
    EXPECT_EQ(parts[2]["filename"], "page.tif");
    EXPECT_EQ(parts[2]["encoding"], "base64");
    EXPECT_EQ(parts[2]["hex"], hexOf(attachmentBytes));
    expectNoTemporaryFile();
}

// The modes and switches that change the envelope, the headers or the parts.
TEST_F(SmtpGateway, ModesAndBodyForms) {
    struct Case {
        const char* name;
        int installMode;
        bool sms, online, bodyText, subject;
        std::vector<std::string> rcpt;
        std::vector<std::string> xReceiver;
        std::size_t parts;
    };
    // Three parts are body, job file and attachment; online mode drops the job file, which leaves
    // two. In the mailbox case the mail goes to one address although the job has two recipients,
    // because install mode 3 sends to faxmailbox.
    const Case cases[] = {
        {"sms sink", 1, true, false, false, true, {"0123@sms.example", "0456@sms.example"}, {"0123@sms.example", "0456@sms.example"}, 3},
        {"mailbox", 3, false, false, false, true, {"faxbox@server.example"}, {"faxbox@server.example"}, 3},
        {"online: no job file", 2, false, true, false, true, {"0123@fax.example", "0456@fax.example"}, {"0123@fax.example", "0456@fax.example"}, 2},
        {"body as text, no subject", 2, false, false, true, false, {"0123@fax.example", "0456@fax.example"}, {"0123@fax.example", "0456@fax.example"}, 3},
    };
    SmtpPeer peer(peerDir, {});
    ASSERT_GT(peer.port(), 0);
    usePort(peer.port());
    // Set for all the cases, so those with install mode 1 or 2 also show that a configured mailbox
    // is ignored there.
    setString(registry_c::currentuser, kIntranet, u"faxmailbox", u"faxbox@server.example");
    // One server takes the mails of all cases and numbers them from 1, so n is both the count
    // expected after a send and the number of that case's mail.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are written in every round, because the registry keeps what the last case
        // set: Online left at 1 by the third case would take the job file out of the fourth.
        setDword(registry_c::localmachine, kConfig, u"InstallMode", static_cast<w32::DWORD>(c.installMode));
        setDword(registry_c::localmachine, kConfig, u"Online", c.online ? 1 : 0);
        Job job = standardJob();
        if (c.sms) job.rec.flags |= CGW_F_SMS;
        if (!c.subject) job.subject.clear();
        if (c.bodyText) {
            // The flag decides how body is read: as a path with CGW_F_BODYFILE, as the text itself
            // with CGW_F_BODYTEXT. One has to be cleared when the other is set.
            job.rec.flags = (job.rec.flags & ~CGW_F_BODYFILE) | CGW_F_BODYTEXT;
            job.body = u"Body as text é";
        }
        job.finish();
        ASSERT_EQ(gateway().send(nullptr, &job.rec), CGW_OK);
        ASSERT_EQ(peer.mailCount(), ++n);
        EXPECT_EQ(peer.envelope(n)["rcpt_tos"], nlohmann::json(c.rcpt));
        auto m = peer.mail(n);
        EXPECT_EQ(m["x_receiver"], nlohmann::json(c.xReceiver));
        EXPECT_EQ(m["parts"].size(), c.parts);
        if (!c.subject) EXPECT_TRUE(m["subject"].is_null());
        // The job's text holds no byte order mark, so the gateway has to put it in front. The
        // literal is split because a hex escape takes in every hex digit that follows, and the B
        // of "Body" is one.
        if (c.bodyText) EXPECT_EQ(m["parts"][0]["text"], "\xEF\xBB\xBF" "Body as text é");
        if (c.sms) EXPECT_NE(m["parts"][1]["text"].get<std::string>().find("<sms>"), std::string::npos);
        expectNoTemporaryFile();
    }
}

// TLS by STARTTLS and implicitly, with AUTH LOGIN, against a test CA.
TEST_F(SmtpGateway, TlsAndLogin) {
    std::string certs = box.path("certs");
    ASSERT_EQ(::mkdir(certs.c_str(), 0700), 0);
    ASSERT_TRUE(smtptest::makeTestCertificates(certs));
    struct Case {
        const char* name;
        const char* mode;
        bool ssl;
        bool auth;
        const char16_t* serverPrefix;
        bool wrongCa;
        int result;
        bool tls;
    };
    const Case cases[] = {
        {"STARTTLS with login", "--starttls", true, true, u"", false, CGW_OK, true},
        {"login over plain settings upgrades to STARTTLS", "--starttls", false, true, u"", false, CGW_OK, true},
        {"implicit TLS with login", "--implicit", false, true, u"smtps://", false, CGW_OK, true},
        {"STARTTLS against another CA", "--starttls", true, false, u"", true, CGW_E_SEND, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c is a reference into the array, so &c - cases is its index. Each case gets a folder of
        // its own, and so the server started there counts its mails from 1 again.
        std::string dir = peerDir + "/" + std::to_string(&c - cases);
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        SmtpPeer peer(dir, {c.mode, certs + "/server.pem", certs + "/server.key", "--auth", "fax:s3cret"});
        ASSERT_GT(peer.port(), 0);
        usePort(peer.port());
        setString(registry_c::currentuser, kIntranet, u"smtp", std::u16string(c.serverPrefix) + u"127.0.0.1");
        setDword(registry_c::currentuser, kIntranet, u"smtp_usessl", c.ssl ? 1 : 0);
        setString(registry_c::currentuser, kIntranet, u"smtp_cafile",
                  u16(c.wrongCa ? "/etc/ssl/certs/ca-certificates.crt" : certs + "/ca.pem"));
        // The else branch is needed because an earlier case has left smtp_useauth at 1.
        if (c.auth) useAuth(u"fax", u"s3cret");
        else setDword(registry_c::currentuser, kIntranet, u"smtp_useauth", 0);
        Job job = standardJob();
        job.finish();
        EXPECT_EQ(gateway().send(nullptr, &job.rec), c.result);
        if (c.result == CGW_OK) {
            ASSERT_EQ(peer.mailCount(), 1);
            EXPECT_EQ(peer.envelope(1)["tls"].get<bool>(), c.tls);
            EXPECT_EQ(peer.envelope(1)["authenticated"].get<bool>(), c.auth);
        } else {
            EXPECT_EQ(peer.mailCount(), 0);
        }
        expectNoTemporaryFile();
    }
}

// Failures: their result codes, nothing delivered, nothing left behind.
TEST_F(SmtpGateway, FailuresGiveTheirCodes) {
    // The name is more than a label: the loop compares it to choose the setup, so a case renamed
    // here has to be renamed in those comparisons too.
    struct Case {
        const char* name;
        int result;
    };
    const Case cases[] = {
        {"no server", CGW_E_SEND},
        {"refused recipient", CGW_E_SEND},
        {"missing attachment", CGW_E_OPENATTACH},
        {"unreadable body", CGW_E_CREATEBODY},
        {"empty sender", CGW_E_GENERIC},
        {"empty mail", CGW_E_GENERIC},
        {"login configured, server offers none", CGW_E_SEND},
        {"sender outside ASCII", CGW_E_GENERIC},
        {"recipient number with a line break", CGW_E_UNKNOWNRECIP},
        {"no Intranet key", CGW_E_GENERIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        std::string dir = peerDir + "/" + std::to_string(&c - cases);
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        // The optional lets the two branches build the server with different options although
        // SmtpPeer cannot be copied. It ends with the round, which stops the server.
        std::optional<SmtpPeer> peer;
        // Only the second of the two recipients is refused. The mail must not go to 0123 alone
        // either, so mailCount has to stay 0.
        if (name == "refused recipient") peer.emplace(dir, std::vector<std::string>{"--refuse", "0456@fax.example"});
        else peer.emplace(dir, std::vector<std::string>{});
        ASSERT_GT(peer->port(), 0);
        // The sender is refused before any connection: a server that is not
        // there would give 4.
        usePort(name == "no server" || name == "sender outside ASCII" ? smtptest::closedPort() : peer->port());
        // The settings that a case may change are put back first; "empty mail", for one, leaves
        // Online at 1.
        setDword(registry_c::localmachine, kConfig, u"Online", 0);
        setString(registry_c::currentuser, kIntranet, u"sender",
                  name == "empty sender"           ? u""
                  : name == "sender outside ASCII" ? u"änn@office.example"
                                                   : u"ann@office.example");
        setDword(registry_c::currentuser, kIntranet, u"smtp_useauth", 0);
        Job job = standardJob();
        if (name == "missing attachment") job.paths[0] = u16(box.path("gone.tif"));
        if (name == "unreadable body") job.body = u16(box.path("nobody.txt"));
        // Online mode drops the job file, the cleared flag drops the body and the cleared lists
        // drop the attachment, so there is no part left to send.
        if (name == "empty mail") {
            setDword(registry_c::localmachine, kConfig, u"Online", 1);
            job.rec.flags &= ~CGW_F_BODYFILE;
            job.paths.clear();
            job.names.clear();
        }
        if (name == "login configured, server offers none") useAuth(u"fax", u"s3cret");
        // Put into an SMTP command as it is, this number would end the line and start a second
        // command, RSET. The gateway has to refuse it as an unknown recipient.
        if (name == "recipient number with a line break") std::strcpy(job.recipients[1].faxNumber, "0456\r\nRSET");
        // This removes the server, port and sender written above as well, so it has to come after
        // them.
        if (name == "no Intranet key") {
            registry_c user(registry_c::currentuser);
            user.deletetree(kIntranet);
        }
        job.finish();
        EXPECT_EQ(gateway().send(nullptr, &job.rec), c.result);
        EXPECT_EQ(peer->mailCount(), 0);
        expectNoTemporaryFile();
        // The loop writes the port, sender and login switch in each round but not the server,
        // which SetUp wrote once. It is put back here so that a case added after this one finds
        // it.
        if (name == "no Intranet key") setString(registry_c::currentuser, kIntranet, u"smtp", u"127.0.0.1");
    }
}

// Headers longer than a line: 100 recipients with 14-digit numbers, and a
// subject holding a 1,100-character link, reach the server in lines of at
// most 998 octets, and the server reads "To" and the subject as they were.
TEST_F(SmtpGateway, LongHeadersFoldAndReadBackUnchanged) {
    SmtpPeer peer(peerDir, {});
    ASSERT_GT(peer.port(), 0);
    usePort(peer.port());
    // 20 characters of address and 1,080 letters make 1,100, with no blank at which a header line
    // could be folded.
    const std::u16string link = u"https://example.com/" + std::u16string(1080, u'a');
    struct Case {
        const char* name;
        int recipients;
        std::u16string subject;
    };
    // One "To" entry takes 27 characters: 14 digits, 12 for @fax.example and the semicolon. 37
    // entries make 999, just over the 998 allowed in a line, and 100 make 2,700, so both lists
    // have to be folded.
    const Case cases[] = {
        {"100 recipients", 100, u"Grüße aus Köln"},
        {"a pasted link", 1, u"See " + link + u" today"},
        {"37 recipients and the link alone", 37, link},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = standardJob();
        job.recipients.clear();
        std::string list;
        for (int i = 0; i < c.recipients; ++i) {
            // Counting from 1000 keeps the last part at four digits (1000 to 1099), so every
            // number has 14 digits and none occurs twice.
            std::string number = "4922112345" + std::to_string(1000 + i);
            job.recipients.push_back(recipient(number.c_str()));
            list += number + "@fax.example;";
        }
        job.subject = c.subject;
        job.finish();
        ASSERT_EQ(gateway().send(nullptr, &job.rec), CGW_OK);
        ASSERT_EQ(peer.mailCount(), ++n);
        EXPECT_EQ(peer.envelope(n)["rcpt_tos"].size(), static_cast<std::size_t>(c.recipients));
        auto m = peer.mail(n);
        EXPECT_LE(m["longest_header_line"].get<int>(), 998);
        EXPECT_EQ(m["to_unfolded"], list);
        EXPECT_EQ(m["subject"], w32::text::utf16ToUtf8(c.subject));
        EXPECT_EQ(m["defects"], 0);
    }
}

// With a login configured, TLS is required; smtp_allowplainauth 1 lets the
// login go over a session without TLS, and the log says so.
TEST_F(SmtpGateway, LoginWithoutTlsOnlyWhenAllowed) {
    SmtpPeer peer(peerDir, {"--auth", "fax:s3cret"});
    ASSERT_GT(peer.port(), 0);
    usePort(peer.port());
    useAuth(u"fax", u"s3cret");
    const std::string log = box.path("home/.local/share/ulv/log/bxsmtpgw.ulv_log.txt");
    Job job = standardJob();
    job.finish();
    // The server offers a login but no STARTTLS, so the gateway has to give up before the password
    // is sent.
    EXPECT_EQ(gateway().send(nullptr, &job.rec), CGW_E_SEND);
    EXPECT_EQ(peer.mailCount(), 0);
    EXPECT_NE(ulvtest::readFile(log).find("a login is sent only over TLS"), std::string::npos);

    setDword(registry_c::currentuser, kIntranet, u"smtp_allowplainauth", 1);
    // The same record is sent again: nothing in job has changed since finish(), so its pointers
    // still hold. The new setting has to count without the module being loaded again.
    EXPECT_EQ(gateway().send(nullptr, &job.rec), CGW_OK);
    ASSERT_EQ(peer.mailCount(), 1);
    EXPECT_TRUE(peer.envelope(1)["authenticated"].get<bool>());
    EXPECT_FALSE(peer.envelope(1)["tls"].get<bool>());
    EXPECT_NE(ulvtest::readFile(log).find("the login went to the server without TLS"), std::string::npos);
    expectNoTemporaryFile();
}

// A send that is killed leaves no mail behind; its job file, which holds
// the job's name while the mail is on its way, and what a killed send of an
// older gateway left are removed by the next send, while the files of a
// live send stay.
TEST_F(SmtpGateway, KilledSendsLeaveNoMailAndTheirJobFilesGo) {
    const std::string temp = w32::folders::userTemp();
    ASSERT_TRUE(w32::folders::makePrivateDir(temp));
    // Declared outside the block because the list is compared once more after the sender and the
    // server are gone.
    std::vector<std::string> held;
    {
        std::string holdDir = peerDir + "/hold";
        ASSERT_EQ(::mkdir(holdDir.c_str(), 0700), 0);
        SmtpPeer peer(holdDir, {"--hold", "120"});
        ASSERT_GT(peer.port(), 0);
        usePort(peer.port());
        std::string page = write("page.bin", std::string(200000, 'p'));
        // The sender is stopped while the server holds its mail.
        ulvtest::PeerProcess sender({SMTP_LOAD_PROGRAM, BXSMTPGW_MODULE, "1", page}, holdDir + "/holding");
        ASSERT_EQ(sender.port(), 1);
        // Listed while the sender is still running. The one name expected below is the job file,
        // so the mail itself must not show up in the folder even during the send.
        held = entries(temp);
    }
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(std::regex_match(held[0], std::regex("[0-9A-F]{8}\\.bxd")));
    // Ending the sender removed nothing, so the file is still there for the next send to clear.
    EXPECT_EQ(entries(temp), held);

    // The next send has to remove the first two. The empty cgw00FF.tmp may belong to a sender that
    // has yet to open it, and notes.txt does not have a gateway name, so both have to stay.
    ulvtest::writeFile(temp + "/cgw1A2B.tmp", "a mail of a killed send");
    ulvtest::writeFile(temp + "/0A1B2C3D.bxd", "<brevonixdata/>");
    ulvtest::writeFile(temp + "/cgw00FF.tmp", "");  // a name just taken, not yet opened
    ulvtest::writeFile(temp + "/notes.txt", "someone else's");
    // The open handle shares reading but not deletion, as a running sender's would. Name pattern
    // and content match 0A1B2C3D.bxd, so the handle is all that tells the two apart.
    w32::HANDLE live = w32::CreateFileA((temp + "/0A1B2C3E.bxd").c_str(), w32::GENERIC_READ | w32::GENERIC_WRITE,
                                        w32::FILE_SHARE_READ, nullptr, w32::CREATE_NEW, 0, nullptr);
    ASSERT_NE(live, w32::INVALID_HANDLE_VALUE);
    w32::DWORD done = 0;
    ASSERT_TRUE(w32::WriteFile(live, "<brevonixdata/>", 15, &done, nullptr));

    SmtpPeer peer(peerDir, {});
    ASSERT_GT(peer.port(), 0);
    usePort(peer.port());
    Job job = standardJob();
    job.finish();
    EXPECT_EQ(gateway().send(nullptr, &job.rec), CGW_OK);
    std::vector<std::string> left = entries(temp);
    std::sort(left.begin(), left.end());
    // The killed sender's own file, held[0], has to be gone as well, and so does the job file of
    // the send just made. The list is in byte order to match the sorted one.
    EXPECT_EQ(left, (std::vector<std::string>{"0A1B2C3E.bxd", "cgw00FF.tmp", "notes.txt"}));
    // Closed only after the check, because the file counts as live just as long as the handle is
    // open.
    w32::CloseHandle(live);
}

// Senders in several processes at once give every job file a name of its
// own: the fax server keys a job by it while the mail is on its way. And no
// send fails: each sender's sweep of leftovers tries the others' live job
// files, and a refused try must not make their own opens fail.
TEST_F(SmtpGateway, ConcurrentSendersGiveEveryJobFileItsOwnName) {
    constexpr int kJobsEach = 10;
    const int processCounts[] = {4, 8, 5, 8, 6, 8, 7, 8};
    std::string page = write("page.bin", std::string(20000, 'p'));
    // Searched in the raw mail, where the file name may stand with or without quotes. Group 1 is
    // the name alone.
    const std::regex jobName("filename=\"?([0-9A-F]{8}\\.bxd)");
    for (int run = 0; run < static_cast<int>(std::size(processCounts)); ++run) {
        const int kProcesses = processCounts[run];
        std::string folder = peerDir + "/run" + std::to_string(run);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        SmtpPeer peer(folder, {});
        ASSERT_GT(peer.port(), 0);
        usePort(peer.port());
        std::vector<pid_t> senders;
        std::string count = std::to_string(kJobsEach);
        for (int p = 0; p < kProcesses; ++p) {
            // posix_spawn wants char* without const, hence the casts and data(). The new process
            // gets its own copy of the strings, so count and page can serve every sender.
            char* argv[] = {const_cast<char*>(SMTP_LOAD_PROGRAM), const_cast<char*>(BXSMTPGW_MODULE),
                            count.data(), page.data(), nullptr};
            pid_t pid = -1;
            ASSERT_EQ(::posix_spawn(&pid, SMTP_LOAD_PROGRAM, nullptr, nullptr, argv, environ), 0);
            senders.push_back(pid);
        }
        // Each sender gets 60 s; one that has not ended by then is killed.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (pid_t pid : senders) {
            int status = -1;
            pid_t got = 0;
            // waitpid comes before the clock in the condition, so each sender is asked at least
            // once. One that ended while an earlier one was waited for is collected even after the
            // deadline, which all of them share.
            while ((got = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
                ::usleep(10000);
            // The second waitpid collects the killed process. got stays 0, so the check below
            // fails for it whatever status says.
            if (got == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
            EXPECT_TRUE(got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run;
        }
        ASSERT_EQ(peer.mailCount(), kProcesses * kJobsEach);
        std::set<std::string> names;
        for (int n = 1; n <= peer.mailCount(); ++n) {
            // The match refers into raw and does not copy it, so the text needs a variable that
            // lives as long as m.
            std::string raw = ulvtest::readFile(peer.mailPath(n));
            std::smatch m;
            ASSERT_TRUE(std::regex_search(raw, m, jobName)) << peer.mailPath(n);
            names.insert(m[1]);
        }
        // The set drops repeats: if two of 80 mails shared a name, 79 would be left.
        EXPECT_EQ(names.size(), static_cast<std::size_t>(kProcesses * kJobsEach)) << "run " << run;
    }
    expectNoTemporaryFile();
}
