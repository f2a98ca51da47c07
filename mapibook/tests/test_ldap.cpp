// The directory source: filter escaping and building, the mapping of
// entries to contacts, what "readable" means for a URI, and scripted
// directories on loopback: one that hangs up on every request, one whose
// certificate is not trusted, and ones that never finish the TLS handshake.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "hangup_server.h"
#include "mapibook/ldapsource.h"
#include "mapibook/record.h"
#include "pipechild.h"
#include "sandbox.h"
#include "scripteddirectory.h"
#include "test_pki.h"
#include "waits.h"

namespace {

struct EscapeCase {
    std::string in;
    std::string out;
};

TEST(LdapFilter, EscapesTheAssertionValue) {
    const EscapeCase cases[] = {
        {"plain name", "plain name"},
        {"a*b", "a\\2ab"},
        {"(x)", "\\28x\\29"},
        {"back\\slash", "back\\5cslash"},
        {std::string("nul\0byte", 8), "nul\\00byte"},
        {"*)(uid=*))(|(uid=*", "\\2a\\29\\28uid=\\2a\\29\\29\\28|\\28uid=\\2a"},
        {"Jürgen", "Jürgen"},  // UTF-8 stands as it is
    };
    for (const auto& c : cases) EXPECT_EQ(mapibook::escapeFilterValue(c.in), c.out) << c.in;
}

TEST(LdapFilter, BuildsFromTheSettingAndTheSearchText) {
    EXPECT_EQ(mapibook::buildLdapFilter("", ""), mapibook::kDefaultLdapFilter);
    EXPECT_EQ(mapibook::buildLdapFilter("objectClass=person", ""), "(objectClass=person)");
    EXPECT_EQ(mapibook::buildLdapFilter("(objectClass=person)", "a*)"),
              "(&(objectClass=person)(|(cn=*a\\2a\\29*)(sn=*a\\2a\\29*)(givenName=*a\\2a\\29*)(mail=*a\\2a\\29*)"
              "(o=*a\\2a\\29*)))");
}

TEST(LdapMapping, PersonEntryBecomesAContact) {
    mapibook::LdapAttributes a = {
        {"objectClass", {"top", "inetOrgPerson"}},
        {"cn", {"Erika Mustermann"}},
        {"givenName", {"Erika"}},
        {"SN", {"Mustermann"}},
        {"o", {"Beispiel AG"}},
        {"ou", {"Vertrieb"}},
        {"mail", {"erika@example.de"}},
        {"telephoneNumber", {"+49 30 1"}},
        {"facsimileTelephoneNumber", {"+49 30 2"}},
        {"mobile", {"+49 170 3"}},
    };
    mapibook::Contact c = mapibook::contactFromLdap("uid=erika,ou=people,dc=example,dc=de", a, "ldap://x");
    EXPECT_EQ(c.kind, mapibook::Contact::Person);
    EXPECT_EQ(c.uid, "uid=erika,ou=people,dc=example,dc=de");
    EXPECT_EQ(c.displayName, "Erika Mustermann");
    EXPECT_EQ(c.surname, "Mustermann");
    EXPECT_EQ(c.department, "Vertrieb");
    auto f = mapibook::chooseFields(c, false);
    EXPECT_EQ(f.fax.value_or("-"), "+49 30 2");
    EXPECT_EQ(f.voice.value_or("-"), "+49 30 1");
    EXPECT_EQ(f.email.value_or("-"), "erika@example.de");
    EXPECT_EQ(mapibook::chooseFields(c, true).fax.value_or("-"), "+49 170 3");
}

TEST(LdapMapping, GroupEntryKeepsItsMemberDns) {
    mapibook::LdapAttributes a = {{"objectclass", {"groupOfNames"}},
                                  {"cn", {"Sales"}},
                                  {"member", {"uid=a,dc=x", "uid=b,dc=x"}},
                                  {"uniqueMember", {"uid=c,dc=x"}}};
    mapibook::ContactBook book;
    book.add(mapibook::contactFromLdap("cn=sales,dc=x", a, "ldap://x"));
    book.add(mapibook::contactFromLdap("uid=b,dc=x", {{"cn", {"B"}}}, "ldap://x"));
    const auto& g = book.at(0);
    EXPECT_EQ(g.kind, mapibook::Contact::Group);
    EXPECT_EQ(g.members, (std::vector<std::string>{"uid=a,dc=x", "uid=b,dc=x", "uid=c,dc=x"}));
    EXPECT_EQ(book.resolve("UID=B,DC=X"), std::optional<std::size_t>(1));
    EXPECT_EQ(book.at(1).surname, "B");  // a person known only by its cn
}

TEST(LdapSource, ReadableMeansAWellFormedUriAndSendsNothing) {
    auto source = [](const char* uri) {
        mapibook::SourceSettings s;
        s.ldapUri = uri;
        return mapibook::LdapSource(s);
    };
    EXPECT_TRUE(source("ldap://127.0.0.1:1").readable());
    EXPECT_TRUE(source("ldaps://directory.example.com").readable());
    EXPECT_FALSE(source("").readable());
    EXPECT_FALSE(source("http://example.com").readable());
    // A closed port on loopback: the read fails with a reason, quickly.
    mapibook::ContactBook book;
    std::string error;
    EXPECT_FALSE(source("ldap://127.0.0.1:1").read("", book, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(book.size(), 0u);
    // Member lookups: only DNs are asked for; a directory that cannot be
    // reached fails the lookup with its reason (it is no missing entry).
    mapibook::Contact member;
    auto closed = source("ldap://127.0.0.1:1");
    using Lookup = mapibook::ContactSource::Lookup;
    EXPECT_EQ(closed.lookup("urn:uuid:1234", member, error), Lookup::None);
    EXPECT_EQ(closed.lookup("not=a=valid,,dn", member, error), Lookup::None);
    EXPECT_EQ(closed.lookup("uid=a,dc=example,dc=com", member, error), Lookup::Failed);
    EXPECT_EQ(error, "Can't contact LDAP server");
}

// The authorities a directory's certificate is checked against come from
// the machine's configuration file as the library reads it (a keyword in
// any case, blanks or tabs, the last line counts), or from the user's
// environment.
TEST(LdapTrust, TakesTheAuthoritiesOfTheMachineFileOrTheEnvironment) {
    ulvtest::Sandbox box;
    const std::string conf = box.path("ldap.conf");
    ASSERT_TRUE(ulvtest::writeFile(conf,
                                   "# TLS_CACERT /commented\n"
                                   "TLS_CACERT /first.pem\n"
                                   "  tls_cacert\t/etc/ssl/certs/ca-certificates.crt  \r\n"
                                   "TLS_CACERTDIR\n"
                                   "TLS_REQCERT never\n"
                                   "TLS_CACERTDIR /etc/ssl/certs\n"));
    mapibook::LdapTrust trust = mapibook::machineLdapTrust(conf);
    EXPECT_EQ(trust.caFile, "/etc/ssl/certs/ca-certificates.crt");
    EXPECT_EQ(trust.caDir, "/etc/ssl/certs");
    trust = mapibook::machineLdapTrust(box.path("missing.conf"));
    EXPECT_EQ(trust.caFile, "");
    EXPECT_EQ(trust.caDir, "");
    box.setEnv("LDAPTLS_CACERT", "/home/ann/ca.pem");
    EXPECT_EQ(mapibook::machineLdapTrust(conf).caFile, "/home/ann/ca.pem");
}

}  // namespace

// Why an ldaps:// read failed is told apart: a directory whose certificate
// this side does not trust (its authority is not the system's), one that
// resets the connection at the ClientHello, and an address where nothing
// listens.
TEST(LdapSource, FailedHandshakeTellsWhoseFaultItIs) {
    ulvtest::Sandbox box;
    const loopback::TestPki pki = loopback::makeTestPki(box.path(""));
    const ulvtest::PipeChildEnd end = ulvtest::runWithDefaultPipeSignal([&pki] {
        int failures = 0;
        auto read = [](const std::string& uri) {
            mapibook::SourceSettings s;
            s.ldapUri = uri;
            mapibook::LdapSource source(s);
            mapibook::ContactBook book;
            std::string error;
            return source.read("", book, error) ? std::string("read") : error;
        };
        {
            loopback::HangUpServer untrusted(pki.serverPem, loopback::HangUp::AfterHandshake);
            if (read("ldaps://" + untrusted.hostAndPort()) !=
                "Can't contact LDAP server: the TLS handshake failed, the directory's certificate was not accepted")
                failures |= 1;
        }
        {
            mbtest::ScriptedDirectory resets(mbtest::ScriptedDirectory::ResetAtFirstRequest);
            if (read(resets.uri("ldaps")) != "Can't contact LDAP server: the directory closed the connection") failures |= 2;
        }
        if (read("ldaps://127.0.0.1:1") != "Can't contact LDAP server") failures |= 4;
        return failures;
    });
    ASSERT_TRUE(end.exited) << end.how;
    EXPECT_EQ(end.code, 0);
}

// A directory that hangs up fails the read and the lookup with a reason; the
// host, which leaves SIGPIPE at its default, goes on. Anonymous and with a
// login (which first asks for TLS).
TEST(LdapSource, DirectoryThatHangsUpFailsTheReadWithoutEndingTheHost) {
    for (bool login : {false, true}) {
        SCOPED_TRACE(login ? "with a login" : "anonymous");
        const ulvtest::PipeChildEnd end = ulvtest::runWithDefaultPipeSignal([login] {
            mbtest::ScriptedDirectory directory(mbtest::ScriptedDirectory::ResetAtFirstRequest);
            mapibook::SourceSettings s;
            s.ldapUri = directory.uri();
            if (login) {
                s.ldapBindDn = "cn=ann,dc=example,dc=com";
                s.ldapPassword = "pw";
            }
            int failures = 0;
            {
                mapibook::LdapSource source(s);
                mapibook::ContactBook book;
                std::string error;
                if (source.read("", book, error) || error.empty()) ++failures;
                if (source.read("ann", book, error)) ++failures;  // connects again
                mapibook::Contact member;
                if (source.lookup("uid=a,dc=example,dc=com", member, error) != mapibook::ContactSource::Lookup::Failed)
                    ++failures;
            }
            return failures;
        });
        ASSERT_TRUE(end.exited) << end.how;
        EXPECT_EQ(end.code, 0);
    }
}

namespace {

mapibook::SourceSettings silentSettings(const mbtest::ScriptedDirectory& directory, mbtest::ScriptedDirectory::Mode mode) {
    mapibook::SourceSettings s;
    s.ldapUri = directory.uri();
    if (mode == mbtest::ScriptedDirectory::SilentAfterStartTls) {
        s.ldapBindDn = "cn=ann,dc=example,dc=com";
        s.ldapPassword = "pw";
    }
    return s;
}

struct SilentCase {
    const char* name;
    mbtest::ScriptedDirectory::Mode mode;
};
const SilentCase kSilentCases[] = {{"ldaps, ClientHello never answered", mbtest::ScriptedDirectory::Silent},
                                   {"StartTLS answered, then silent", mbtest::ScriptedDirectory::SilentAfterStartTls}};

// Runs body(source) against each silent directory in a child, so that a
// read that never ends fails the test instead of holding it; body answers 0
// when all is well.
void forEachSilentDirectory(const std::function<int(mapibook::LdapSource&)>& body) {
    for (const SilentCase& c : kSilentCases) {
        SCOPED_TRACE(c.name);
        const ulvtest::PipeChildEnd end = ulvtest::runWithDefaultPipeSignal(
            [&] {
                mbtest::ScriptedDirectory directory(c.mode);
                mapibook::LdapSource source(silentSettings(directory, c.mode));
                return body(source);
            },
            40);
        ASSERT_TRUE(end.exited) << end.how;
        EXPECT_EQ(end.code, 0);
    }
}

}  // namespace

// A directory that never finishes the TLS handshake fails the read within
// the time-out, with that as its reason.
TEST(LdapSource, HandshakeThatNeverEndsTimesOut) {
    forEachSilentDirectory([](mapibook::LdapSource& source) {
        mapibook::ContactBook book;
        std::string error;
        return source.read("", book, error) || error != "timed out after 10 s" ? 1 : 0;
    });
}

// A stopped read ends at once, told as stopped, not as the time-out.
TEST(LdapSource, StopEndsAHandshakeInProgress) {
    forEachSilentDirectory([](mapibook::LdapSource& source) {
        std::atomic<bool> done{false};
        std::string error;
        std::thread reader([&] {
            mapibook::ContactBook book;
            source.read("", book, error);
            done = true;
        });
        // Stop until the read ends: a stop before the connection exists
        // ends it as soon as the socket is there.
        while (!ulvtest::waitUntil([&] { return done.load(); }, std::chrono::milliseconds(50))) source.stop();
        reader.join();
        return error == "stopped" ? 0 : 1;
    });
}

// A directory that ignores the size limit (here one that never ends its
// answer) gives no more than the limit: the search is given up there, the
// entries up to it are taken as with a directory that keeps the limit, and
// the next read starts on a fresh connection.
TEST(LdapSource, DirectoryThatIgnoresTheSizeLimitGivesNoMoreThanIt) {
    const ulvtest::PipeChildEnd end = ulvtest::runWithDefaultPipeSignal(
        [] {
            mbtest::ScriptedDirectory directory(mbtest::ScriptedDirectory::Endless);
            mapibook::SourceSettings s;
            s.ldapUri = directory.uri();
            mapibook::LdapSource source(s);
            int failures = 0;
            for (int read = 0; read < 2; ++read) {
                mapibook::ContactBook book;
                std::string error;
                if (!source.read("", book, error)) failures |= 1;
                if (book.size() != static_cast<std::size_t>(mapibook::LdapSource::kSizeLimit)) failures |= 2;
                if (book.size() && book.at(book.size() - 1).displayName != "Person 1999") failures |= 4;
            }
            return failures;
        },
        60);
    ASSERT_TRUE(end.exited) << end.how;
    EXPECT_EQ(end.code, 0);
}
