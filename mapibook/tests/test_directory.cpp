// The directory source against a real directory (slapd on loopback): a
// group whose members were not among the entries read, chosen after the
// directory closed the idle connection or once it has gone; and the
// certificate check, which no ldaprc file of the current folder or the home
// folder switches off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "childprogram.h"
#include "mapibook/addressbook.h"
#include "mapibook/ldapsource.h"
#include "mapibook/pickermodel.h"
#include "sandbox.h"
#include "slapdirectory.h"
#include "test_pki.h"
#include "w32/text.h"
#include "waits.h"

namespace {

using mbtest::SlapDirectory;

std::vector<std::string> g_delivered;

int deliver(const MapiRecipientRecord* r, void*) {
    auto wide = [](const char16_t* s) { return s ? w32::text::utf16ToUtf8(s) : std::string("-"); };
    g_delivered.push_back(wide(r->givenName) + " " + wide(r->surname) + " " + (r->faxNumber ? r->faxNumber : "-"));
    return 1;
}

// Searches the directory for the group, so that its members are not among
// the entries read, lets something happen while the picker is open, then
// takes the group.
class GroupPicker : public mapibook::Picker {
public:
    std::function<void()> meanwhile;
    std::size_t shown = 0;
    Result pick(const std::string&, mapibook::PickerModel& model, std::vector<std::size_t>& chosen) override {
        if (!model.search(QStringLiteral("Sales"))) return Failed;
        shown = model.book().size();
        meanwhile();
        for (std::size_t i = 0; i < model.book().size(); ++i)
            if (model.book().at(i).displayName == "Sales") chosen.push_back(i);
        return Chosen;
    }
};

const std::vector<std::string> kEveryMember = {"Ann Arbor +49 30 1001", "Bob Baker +49 30 1002",
                                               "Cat Cole +49 30 1003", "Dan Dale +49 30 1004"};

// The picker left open until the directory closed the idle connection: a
// member lookup that fails on it is tried again on a fresh one, and every
// member reaches the caller. With the directory gone, the members are not
// skipped as references that name no contact: the selection fails and says
// which members could not be read, and why.
TEST(RealDirectory, GroupMembersAfterTheConnectionWasLost) {
    ulvtest::Sandbox box;
    SlapDirectory::Options options;
    options.idleTimeout = 1;
    SlapDirectory directory(box.path("slapd"), options);
    ASSERT_TRUE(directory.started()) << ulvtest::readFile(box.path("slapd/slapd.log"));
    mapibook::SourceSettings settings;
    settings.ldapUri = directory.uri();
    settings.ldapBase = SlapDirectory::kBase;

    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        int result;
        std::vector<std::string> delivered;
    };
    const Case cases[] = {
        {"idle connection closed by the directory",
         [&] {
             EXPECT_TRUE(ulvtest::waitUntil([&] { return mbtest::peerClosedConnectionTo(directory.port()); }));
         },
         BXAB_OK, kEveryMember},
        {"directory gone", [&] { directory.stop(); }, BXAB_E_FAILED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(directory.start());
        g_delivered.clear();
        GroupPicker picker;
        picker.meanwhile = c.meanwhile;
        EXPECT_EQ(mapibook::selectFromSources(settings, picker, "Pick", deliver, nullptr, false), c.result);
        EXPECT_EQ(picker.shown, 1u);  // the group alone: its members are looked up
        EXPECT_EQ(g_delivered, c.delivered);
        if (c.result != BXAB_E_FAILED) continue;
        std::ostringstream told;
        for (const char* uid : {"ann", "bob", "cat", "dan"})
            told << (uid[0] == 'a' ? "" : "\n") << SlapDirectory::memberDn(uid) << ": " << directory.uri()
                 << ": Can't contact LDAP server";
        EXPECT_EQ(std::string(mapibook::lastFailure()), told.str());
    }
}

// A member reference to an entry the directory does not have names no
// contact; one the directory could not be asked for is a failure.
TEST(RealDirectory, MissingEntryIsToldApartFromAFailedLookup) {
    ulvtest::Sandbox box;
    SlapDirectory directory(box.path("slapd"), {});
    ASSERT_TRUE(directory.started()) << ulvtest::readFile(box.path("slapd/slapd.log"));
    mapibook::SourceSettings settings;
    settings.ldapUri = directory.uri();
    mapibook::LdapSource source(settings);
    mapibook::Contact member;
    std::string error;
    EXPECT_EQ(source.lookup(SlapDirectory::memberDn("bob"), member, error), mapibook::ContactSource::Lookup::Found);
    EXPECT_EQ(member.displayName, "Bob Baker");
    EXPECT_EQ(source.lookup(SlapDirectory::memberDn("nobody"), member, error), mapibook::ContactSource::Lookup::None);
    directory.stop();
    EXPECT_EQ(source.lookup(SlapDirectory::memberDn("bob"), member, error), mapibook::ContactSource::Lookup::Failed);
    EXPECT_EQ(error, "Can't contact LDAP server");
}

// The library reads ldaprc files from the current folder and the home
// folder, which another user may have placed there. None of them turns the
// certificate check off or adds an authority: a directory whose
// certificate the machine does not trust is refused, over ldaps:// and over
// StartTLS before a bind. The user's own environment may name an authority.
TEST(RealDirectory, NoLdaprcFileSwitchesTheCertificateCheckOff) {
    ulvtest::Sandbox box;
    const loopback::TestPki pki = loopback::makeTestPki(box.path(""));
    SlapDirectory::Options options;
    options.certFile = box.path("server.crt");
    options.keyFile = box.path("server.key");
    SlapDirectory directory(box.path("slapd"), options);
    ASSERT_TRUE(directory.started()) << ulvtest::readFile(box.path("slapd/slapd.log"));
    const std::string shared = box.path("shared");
    std::filesystem::create_directories(shared);
    std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const std::string home = std::getenv("HOME");  // the sandbox's

    const std::string refused = ": the TLS handshake failed, the directory's certificate was not accepted\n";
    struct Case {
        const char* name;
        std::string file;  // the ldaprc planted, empty: none
        std::string text;
        bool startTls;
        std::string caInEnvironment;
        std::string expected;  // the whole result, or the end of a refusal
    };
    const Case cases[] = {
        {"REQCERT never in the current folder", shared + "/ldaprc", "TLS_REQCERT never\n", false, "", refused},
        {"REQCERT never, StartTLS before the bind", shared + "/ldaprc", "TLS_REQCERT never\n", true, "", refused},
        {"another authority in the current folder", shared + "/ldaprc", "TLS_CACERT " + pki.caFile + "\n", false,
         "", refused},
        {"REQCERT allow in the home folder", home + "/ldaprc", "TLS_REQCERT allow\n", false, "", refused},
        {"REQCERT never in the home folder's .ldaprc", home + "/.ldaprc", "tls_reqcert never\n", true, "", refused},
        {"the authority named in the environment", "", "", false, pki.caFile, "read 5"},
        {"the same over StartTLS", "", "", true, pki.caFile, "read 5"},
        // No fallback to the library's defaults when the rules cannot be set.
        {"an authority file that is missing", "", "", false, box.path("missing.pem"),
         "TLS could not be set up with the trusted authorities " + box.path("missing.pem")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.file.empty()) {
            ASSERT_TRUE(ulvtest::writeFile(c.file, c.text));
        }
        box.setEnv("LDAPTLS_CACERT",
                   c.caInEnvironment.empty() ? std::nullopt : std::optional<std::string>(c.caInEnvironment));
        std::vector<std::string> args = {shared, box.path("result"), c.startTls ? directory.uri() : directory.ldapsUri(),
                                         SlapDirectory::kBase};
        if (c.startTls) args.insert(args.end(), {SlapDirectory::kAdminDn, SlapDirectory::kAdminPassword});
        const int code = ulvtest::runProgram(ulvtest::helperProgram("mapibook_ldapread"), args, {}, 60000);
        const std::string result = ulvtest::readFile(box.path("result"));
        if (c.expected == refused) {
            EXPECT_EQ(code, 1);
            EXPECT_TRUE(result.size() > refused.size() && result.substr(result.size() - refused.size()) == refused)
                << result;
        } else {
            EXPECT_EQ(code, c.expected.rfind("read ", 0) == 0 ? 0 : 1);
            EXPECT_EQ(result, c.expected + "\n");
        }
        if (!c.file.empty()) std::filesystem::remove(c.file);
    }
}

}  // namespace
