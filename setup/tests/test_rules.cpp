// Rules export and import through in-memory databases, the rule file's
// line reader, and the user database access they stand on.
#include <filesystem>

#include "bxsetuphlp/exports.h"
#include "memorydb.h"
#include "rulefile.h"
#include "setupfixture.h"
#include "userdb.h"
#include "w32/text.h"

using namespace setuptest;

namespace {

// Runs rule export and import against an in-memory rule database and directory, checks the rule
// line reader by itself, and drives the user database classes through components the tests supply.
// The Rules fixture registers its directory's users under faxusers, and import keeps or drops
// members by that registration, so a test that imports into another database must register them
// there first. Exported files lie under the fixture's root and can be read back by an import.
// UserDb installs a component factory before each test and takes it out afterwards, because the
// factory is set through a free function and would outlast the test.
class Rules : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        // Each user is an id, a name, a mail address and the texts a search finds it by. The mix
        // covers the text an export can pick for a member: a plain name, no name but a mail
        // address, a name with double quotes, and a name with both quote kinds.
        dir.users = {{u"uid-anna", u"Anna Berg", u"anna@example", {u"Anna Berg", u"anna"}},
                     {u"uid-bo", u"", u"bo@example", {u"bo@example"}},
                     {u"uid-quote", u"Jo \"JJ\" Li", u"", {u"Jo \"JJ\" Li"}},
                     {u"uid-both", u"O'Neil \"Ox\"", u"", {}}};
        // Every user the import adds must be a fax user.
        for (auto& u : dir.users) db.add(u"faxusers", u.id, {u.id});
    }
    std::string file(const std::string& name) { return root() + "/" + name; }
    // The entry point takes the address of an interface pointer. A memrules** does not convert to
    // ruledb_i**, so the object's address goes into a local of the interface type first.
    int exportrules(memrules& from, const char* type, const std::string& path) {
        ruledb_i* r = &from;
        dirsearch_i* d = &dir;
        return bxsetuphlp_exportrules_a(&r, &d, 3, type, path.c_str());
    }
    int importrules(memrules& into, const char* type, const std::string& path) {
        ruledb_i* r = &into;
        dirsearch_i* d = &dir;
        return bxsetuphlp_importrules_a(&r, &d, 3, type, path.c_str());
    }
    // Tests index the result, and a database may also hold faxusers rules, so those must be left
    // out. The order of m.rules is kept.
    std::vector<std::shared_ptr<memrule>> oftype(memrules& m, const std::u16string& type) {
        std::vector<std::shared_ptr<memrule>> out;
        for (auto& r : m.rules)
            if (r->type == type) out.push_back(r);
        return out;
    }
    memdir dir;
    memrules db;
};

TEST_F(Rules, ExportWritesOneLinePerRule) {
    // The members show the order of choice: uid-anna is written by name, uid-bo by mail since the
    // name is empty, and uid-gone, which the directory does not have, by the bare id. The printer
    // comes last with the prefix autoprint_.
    db.add(u"did", u"2001", {u"uid-anna", u"uid-bo"}, u"Laser 1");
    db.add(u"did", u"2002", {u"uid-gone"});
    db.add(u"ocr", u"invoice", {u"uid-anna"});
    EXPECT_EQ(exportrules(db, "did", file("did.txt")), 1);
    EXPECT_EQ(ulvtest::readFile(file("did.txt")),
              "\"2001\", \"Anna Berg\", \"bo@example\", \"autoprint_Laser 1\"\r\n"
              "\"2002\", \"uid-gone\"\r\n");
    // A type without rules still counts as success and leaves an empty file. The separate
    // existence check keeps empty text from being taken for a file that was not made.
    EXPECT_EQ(exportrules(db, "csid", file("none.txt")), 1);
    EXPECT_EQ(ulvtest::readFile(file("none.txt")), "");
    EXPECT_TRUE(std::filesystem::exists(file("none.txt")));
}

TEST_F(Rules, RoundTripRestoresValuesPrintersAndMembers) {
    // The comma in the printer name and the double quotes in uid-quote's name both come through
    // only if the writer's quoting and the line reader agree.
    db.add(u"did", u"2001", {u"uid-anna", u"uid-quote"}, u"Laser, 2nd floor");
    db.add(u"did", u"*55#", {u"uid-anna"});
    ASSERT_EQ(exportrules(db, "did", file("did.txt")), 1);
    memrules fresh;
    // Without these faxusers rules the import would still add the did rules, but with no members.
    for (auto& u : dir.users) fresh.add(u"faxusers", u.id, {u.id});
    // The type is given in capitals here and the rules must still be stored under did, which is
    // the spelling oftype compares with.
    ASSERT_EQ(importrules(fresh, "DID", file("did.txt")), 1);
    auto got = oftype(fresh, u"did");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(varianttext(got[0]->props[u"ObjectValue"]), u"2001");
    EXPECT_EQ(varianttext(got[0]->props[u"AP_Assign"]), u"Laser, 2nd floor");
    // The flag bit goes with a printer assignment: it is set here, while ImportLineCases expects
    // flags of 0 when no printer is named.
    EXPECT_EQ(variantint(got[0]->props[u"ObjectFlags"]) & 0x100, 0x100);
    EXPECT_EQ(got[0]->members, (std::vector<std::u16string>{u"uid-anna", u"uid-quote"}));
    EXPECT_EQ(varianttext(got[1]->props[u"ObjectValue"]), u"*55#");
}

TEST_F(Rules, AFieldWithBothQuoteKindsIsNotWritten) {
    db.add(u"did", u"1", {u"uid-anna"});
    db.add(u"did", u"2", {u"uid-both"});
    db.add(u"did", u"3", {u"uid-quote"});
    // The rule that cannot be written stands between two good ones: the result is 0, yet rules 1
    // and 3 are in the file. A result of 0 therefore does not mean that nothing was written.
    EXPECT_EQ(exportrules(db, "did", file("did.txt")), 0);
    EXPECT_EQ(ulvtest::readFile(file("did.txt")), "\"1\", \"Anna Berg\"\r\n\"3\", 'Jo \"JJ\" Li'\r\n");
}

TEST_F(Rules, ImportLineCases) {
    // The comment, the blank line and the line with an empty value add no rule. The other five
    // give four rules because two share the value 2001. They also mix quoted and bare fields, and
    // the last line has no line end.
    touch(file("in.txt"),
          "  ; a comment\r\n"
          "\r\n"
          "\"\", \"Anna Berg\"\r\n"
          "\"+49 (30) 123-45 AbCd*#\", \"Anna Berg\", \"nobody here\", \"AutoPrint_\"\r\n"
          "2001,anna,'bo@example'\r\n"
          "\"2001\", \"autoprint_Hall\"\r\n"
          "\"3003\", \"Anna\nBerg\"\r\n"
          "\"4004\"");
    ASSERT_EQ(importrules(db, "did", file("in.txt")), 1);
    auto got = oftype(db, u"did");
    ASSERT_EQ(got.size(), 4u);
    // For a did value the plus sign, blanks, parentheses and hyphen are dropped and letters are
    // lowered, while * and # stay: "+49 (30) 123-45 AbCd*#" becomes "493012345abcd*#".
    EXPECT_EQ(varianttext(got[0]->props[u"ObjectValue"]), u"493012345abcd*#");
    EXPECT_EQ(varianttext(got[0]->props[u"ObjectDisplay"]), u"493012345abcd*#");
    // The text "nobody here" matches no user and is passed over without failing the line or the
    // import.
    EXPECT_EQ(got[0]->members, std::vector<std::u16string>{u"uid-anna"});
    // AutoPrint_ is recognised in any of the spellings used here, but with no printer name after
    // it the flags stay 0.
    EXPECT_EQ(variantint(got[0]->props[u"ObjectFlags"]), 0);
    // The second line of 2001 adds its printer to the same rule.
    EXPECT_EQ(varianttext(got[1]->props[u"ObjectValue"]), u"2001");
    EXPECT_EQ(got[1]->members, (std::vector<std::u16string>{u"uid-anna", u"uid-bo"}));
    EXPECT_EQ(varianttext(got[1]->props[u"AP_Assign"]), u"Hall");
    // A lone LF stays inside the line: the member field there does not resolve.
    EXPECT_EQ(varianttext(got[2]->props[u"ObjectValue"]), u"3003");
    EXPECT_TRUE(got[2]->members.empty());
    EXPECT_EQ(varianttext(got[3]->props[u"ObjectValue"]), u"4004");
}

TEST_F(Rules, ValuesAreCutAndLowered) {
    touch(file("ocr.txt"), std::string("\"") + std::string(20, 'A') + std::string(20, 'b') + "\", \"anna\"\r\n");
    ASSERT_EQ(importrules(db, "ocr", file("ocr.txt")), 1);
    auto got = oftype(db, u"ocr");
    ASSERT_EQ(got.size(), 1u);
    // Of the 40 characters put in, 31 are kept and lowered: all 20 of the first letter and 11 of
    // the second.
    EXPECT_EQ(varianttext(got[0]->props[u"ObjectValue"]), std::u16string(20, u'a') + std::u16string(11, u'b'));
}

TEST_F(Rules, MembersMustBeFaxUsers) {
    memrules strict;  // no faxusers rules: nobody may be added
    touch(file("in.txt"), "\"9\", \"anna\"\r\n");
    // A member who is not admitted does not fail the import: the result is still 1 and the rule
    // exists, just without members.
    ASSERT_EQ(importrules(strict, "did", file("in.txt")), 1);
    ASSERT_EQ(oftype(strict, u"did").size(), 1u);
    EXPECT_TRUE(oftype(strict, u"did")[0]->members.empty());
}

TEST_F(Rules, TheUserUtilityDecidesFirst) {
    // bxusers.so beside the code (the tests' folder) lets "uid-bo" in and
    // leaves everyone else to the fax-users test.
    memrules strict;
    // Only uid-anna is registered, so uid-bo can get in by way of the utility alone. The expected
    // order is that of the fields in the line.
    strict.add(u"faxusers", u"uid-anna", {u"uid-anna"});
    touch(file("in.txt"), "\"9\", \"bo@example\", \"anna\"\r\n");
    ASSERT_EQ(importrules(strict, "did", file("in.txt")), 1);
    auto got = oftype(strict, u"did");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->members, (std::vector<std::u16string>{u"uid-bo", u"uid-anna"}));
}

TEST_F(Rules, BadArguments) {
    memrules m;
    ruledb_i* r = &m;
    ruledb_i* none = nullptr;
    dirsearch_i* d = &dir;
    // The file holds a valid line, so a 0 from the calls that name it comes from the one argument
    // that is wrong.
    touch(file("in.txt"), "\"1\"\r\n");
    std::string p = file("in.txt");
    EXPECT_EQ(bxsetuphlp_importrules_a(&r, &d, 3, "faxusers", p.c_str()), 0);
    // A null interface pointer and a null address of one are separate cases, and both must be
    // refused before any use.
    EXPECT_EQ(bxsetuphlp_importrules_a(&none, &d, 3, "did", p.c_str()), 0);
    EXPECT_EQ(bxsetuphlp_importrules_a(nullptr, &d, 3, "did", p.c_str()), 0);
    EXPECT_EQ(bxsetuphlp_importrules_a(&r, &d, 3, "did", ""), 0);
    EXPECT_EQ(bxsetuphlp_importrules_a(&r, &d, 3, "did", file("missing.txt").c_str()), 0);
    EXPECT_EQ(bxsetuphlp_exportrules_a(&r, &d, 3, "did", (root() + "/no/such/dir/x").c_str()), 0);
    std::u16string longpath(600, u'a');
    EXPECT_EQ(bxsetuphlp_importrules_w(&r, &d, 3, u"did", longpath.c_str()), 0);
    // No refused call may leave a rule behind, not even a partly built one.
    EXPECT_TRUE(m.rules.empty());
}

TEST(RuleFile, Fields) {
    // Blanks before a field are dropped but those after a bare field stay, as in "b ". Text
    // between a closing quote and the next comma is lost. A comma at the end adds no field, while
    // two commas in a row give an empty one. An unclosed quote runs to the end of the line, commas
    // included. A quoted empty text is one field, where an empty line has none.
    struct row {
        std::u16string line;
        std::vector<std::u16string> fields;
    } rows[] = {
        {u"", {}},
        {u"   ", {}},
        {u"a", {u"a"}},
        {u"a, b ,c", {u"a", u"b ", u"c"}},
        {u"\"a,b\", 'c\"d'", {u"a,b", u"c\"d"}},
        {u"\"a\"junk, b", {u"a", u"b"}},
        {u"\"a\"junk", {u"a"}},
        {u"a,", {u"a"}},
        {u"a,,b", {u"a", u"", u"b"}},
        {u"a, \"open, to the end", {u"a", u"open, to the end"}},
        {u"\"\"", {u""}},
    };
    for (auto& r : rows) EXPECT_EQ(bxsetup::rulefields(r.line), r.fields) << w32::text::utf16ToUtf8(r.line);
    // Double quotes are the usual choice, single quotes are used when the text has a double one,
    // and text with both kinds yields no value because neither can enclose it.
    EXPECT_EQ(bxsetup::quotefield(u"a'b"), std::u16string(u"\"a'b\""));
    EXPECT_EQ(bxsetup::quotefield(u"a\"b"), std::u16string(u"'a\"b'"));
    EXPECT_FALSE(bxsetup::quotefield(u"a'\"b"));
}

class UserDb : public SetupTest {
protected:
    memcomponents comps;
    void SetUp() override {
        SetupTest::SetUp();
        bxsetup::setcomponentfactory(comps.factory());
    }
    void TearDown() override {
        // The factory records into comps, so it must be gone before the fixture and its comps are
        // destroyed. A later test could otherwise call into a dead object.
        bxsetup::setcomponentfactory(nullptr);
        SetupTest::TearDown();
    }
};

TEST_F(UserDb, ConnectionStringsByUserMode) {
    const std::string key = "SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Config";
    struct row {
        unsigned mode;
        int gc;  // -1: not set
        const char* adcs;
        // The connection string expected for the directory. In mode 1 it is built from gc unless
        // adconnectionstring is set, which is then used as it stands; in mode 2 it is built from
        // the server name kept in the configuration database.
        const char16_t* want;
    } rows[] = {
        {1, 1, "", u"directorytype=ad;search=gc"},
        {1, 0, "", u"directorytype=ad"},
        {1, -1, "directorytype=ad;server=dc1", u"directorytype=ad;server=dc1"},
        {2, -1, "", u"DIRECTORYTYPE=EX55;DIRECTORYSERVER=exdir"},
    };
    for (auto& r : rows) {
        // This repeats the SetUp that the test framework already ran, with no TearDown between
        // rows. It does not reset comps, so the recorded opens are cleared by hand; otherwise the
        // count of two would fail from the second row on.
        SetUp();
        comps.opens.clear();
        setdword(key, "usermode", r.mode);
        if (r.gc >= 0) setdword(key, "gc", static_cast<unsigned>(r.gc));
        setstring(key, "adconnectionstring", r.adcs);
        comps.rules->config[u"IBX_Exc_DSAorDOM"] = std::u16string(u"exdir");
        bxsetup::bxulvdb_c db(static_cast<int>(r.mode));
        db.setlogger(true);
        ASSERT_EQ(db.init(u"\\\\faxsrv\\bxserver$", nullptr, 0, 0), 1);
        // The order matters: the configuration database is opened first, at the path given to
        // init, and the user directory second.
        ASSERT_EQ(comps.opens.size(), 2u);
        EXPECT_EQ(comps.opens[0], u"\\\\faxsrv\\bxserver$");
        EXPECT_EQ(comps.opens[1], r.want);
        // No connection string reaches the log.
        for (auto& l : logs) EXPECT_EQ(l.find("directorytype"), std::string::npos) << l;
        EXPECT_EQ(db.init(u"", nullptr, 0, 0), 0);  // already initialised
    }
}

TEST_F(UserDb, OpenFailures) {
    const std::string key = "SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Config";
    setdword(key, "usermode", 1);
    comps.openresult = E_FAIL_;
    {
        bxsetup::bxulvdb_c db(1);
        db.setlogger(true);
        EXPECT_EQ(db.init(u"x", nullptr, 0, 0), 0);  // the configuration database refuses
    }
    setdword(key, "usermode", 2);
    // Opening works again from here on, so the failures below come from the configured name and
    // from the mode.
    comps.openresult = 0;
    comps.rules->config[u"IBX_Exc_DSAorDOM"] = std::u16string(u"exdir;USER=admin");
    bxsetup::bxulvdb_c db(2);
    EXPECT_EQ(db.init(u"x", nullptr, 0, 0), 0);  // ';' would add to the connection string
    setdword(key, "usermode", 7);
    bxsetup::bxulvdb_c other(7);
    other.setlogger(true);
    EXPECT_EQ(other.init(u"x", nullptr, 0, 0), 0);
    EXPECT_TRUE(logged("bxulvdbptr_c::init _ incorrect mail system [7]"));
}

TEST_F(UserDb, RetriesTheDirectoryFiveTimes) {
    setdword("SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Config", "usermode", 1);
    // Counts the attempts and fails each one, so that init uses up its tries.
    struct failingusers : userdb_i {
        int opens = 0;
        HRESULT open(int, const std::u16string&) override {
            ++opens;
            return E_FAIL_;
        }
        HRESULT close() override { return 0; }
        HRESULT search(std::shared_ptr<dirsearch_i>&) override { return E_NOINTERFACE_; }
    } users;
    memrules rules;
    // Opens without error, so init gets past the configuration and reaches the user directory. The
    // rules database is handed to the constructor separately.
    struct okconfig : configdb_i {
        HRESULT open(int, const std::u16string&) override { return 0; }
        HRESULT close() override { return 0; }
        HRESULT rules(std::shared_ptr<ruledb_i>&) override { return E_NOINTERFACE_; }
    } config;
    bxsetup::bxulvdbptr_c db(0, 1, &config, &rules, nullptr, &users, nullptr);
    std::vector<unsigned> pauses;
    // Records the waits in place of sleeping; the real ones would add up to 12 seconds.
    db.setpause([&](unsigned ms) { pauses.push_back(ms); });
    EXPECT_EQ(db.init(u"x", nullptr, 0, 0), 0);
    EXPECT_EQ(users.opens, 5);
    // Five attempts have four pauses between them: there is no wait after the last failure.
    EXPECT_EQ(pauses, (std::vector<unsigned>{3000, 3000, 3000, 3000}));
}

TEST_F(UserDb, LookUps) {
    memdir dir;
    dir.users = {{u"uid-1", u"Anna", u"  ", {u"kind4name"}}};
    memrules rules;
    bxsetup::bxulvdbptr_c db(1, 1, nullptr, &rules, nullptr, nullptr, &dir);
    // The preset text shows whether a failed look-up leaves the caller's string alone, as line by
    // line below it must.
    std::u16string id = u"unchanged";
    EXPECT_EQ(db.resolvetouserid(u"kind4name", id), 1);
    EXPECT_EQ(id, u"uid-1");
    id = u"unchanged";
    EXPECT_EQ(db.resolvetouserid(u"nobody", id), 0);
    EXPECT_EQ(id, u"unchanged");
    std::u16string mail;
    EXPECT_EQ(db.resolvetodefaultmailaddress(u"uid-1", mail, nullptr), 0);  // blank mail
    EXPECT_EQ(db.resolvetouserid(u"", id), 0);
    // LDAP filters: values escaped, attribute names checked.
    dir.finds.clear();
    // The result is not looked at: only the filter handed to the directory counts here.
    db.resolvetouseridex(u"cn", u"a*b(c)\\", id);
    ASSERT_EQ(dir.finds.size(), 1u);
    EXPECT_EQ(dir.finds[0].first, 8);
    // Each special character becomes a backslash and its two-digit hex code, so "a*b" turns into
    // "a\2ab", where the last b is the letter from the value and not part of the code.
    EXPECT_EQ(dir.finds[0].second, u"(&(|(objectClass=Person)(objectClass=group))(cn=a\\2ab\\28c\\29\\5c))");
    dir.finds.clear();
    // A name with filter characters in it, or one that starts with a digit, is refused before a
    // search is made, which is why finds stays empty.
    EXPECT_EQ(db.resolvetouseridex(u"cn)(objectClass=*", u"x", id), 0);
    EXPECT_EQ(db.resolvetouseridex(u"1cn", u"x", id), 0);
    EXPECT_TRUE(dir.finds.empty());
    db.resolvetouseridfromlogin(u"jdoe", id);
    EXPECT_EQ(dir.finds.back().second, u"(&(|(objectClass=Person)(objectClass=group))(sAMAccountName=jdoe))");
}

TEST_F(UserDb, SidAccountAndPersonalInfo) {
    memdir dir;
    dir.users = {{u"uid-1", u"Berg, Anna", u"anna@example", {}, {}}, {u"uid-2", u"Bo Lind Ek", u"", {}, {}}};
    dir.users[0].more[u"ObjectSid"] =
        std::vector<std::uint8_t>{1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x21, 0x02, 0, 0};
    dir.users[0].more[u"ulvWindowsAccount"] = std::u16string(u"EXAMPLE\\anna");
    dir.users[0].more[u"company"] = std::u16string(std::u16string(70, u'c'));
    dir.users[0].more[u"ulvInternetMail"] = std::u16string(u"anna@internet.example");
    memrules rules;
    bxsetup::bxulvdbptr_c db(1, 3, nullptr, &rules, nullptr, nullptr, &dir);
    std::u16string text;
    EXPECT_EQ(db.getsid(u"uid-1", text), 1);
    EXPECT_EQ(text, u"S-1-5-32-545");
    EXPECT_EQ(db.getwindowsaccount(u"uid-1", text), 1);
    EXPECT_EQ(text, u"EXAMPLE\\anna");
    bxsetup::bxulvdbptr_c::personalinfo info;
    EXPECT_EQ(db.getpersonalinfo(u"uid-1", info, 1), 1);
    // With a comma the surname comes first, as in "Berg, Anna". Without one the last word is the
    // surname and all before it the first name, as in "Bo Lind Ek" below.
    EXPECT_EQ(info.firstname, u"Anna");
    EXPECT_EQ(info.lastname, u"Berg");
    // The 70 characters put in are cut to 63.
    EXPECT_EQ(info.company, std::u16string(63, u'c'));
    // ulvInternetMail wins over the user's ordinary mail address when it is present.
    EXPECT_EQ(info.mail, "anna@internet.example");
    EXPECT_EQ(db.getpersonalinfo(u"uid-2", info, 1), 1);
    EXPECT_EQ(info.firstname, u"Bo Lind");
    EXPECT_EQ(info.lastname, u"Ek");
    // With 0 as the last argument the name is not split. As info still holds "Bo Lind" from the
    // call before, this also shows that old contents are cleared.
    EXPECT_EQ(db.getpersonalinfo(u"uid-2", info, 0), 1);
    EXPECT_TRUE(info.firstname.empty());
    EXPECT_EQ(db.getpersonalinfo(u"nobody", info, 1), 0);
}

TEST_F(UserDb, ExchangeMachineNameGoesToTheServerConfiguration) {
    touch(share("faxsrv") + "/bxserver.exe");
    setdword("SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Config", "usermode", 3);
    // The call must open the configuration at the share path built from the server name, store the
    // value and save once.
    EXPECT_EQ(bxsetuphlp_set_exchangemachinename("faxsrv", "exch01"), 1);
    EXPECT_EQ(varianttext(comps.rules->config[u"IBX_Exc_DSAorDOM"]), u"exch01");
    EXPECT_EQ(comps.rules->saves, 1);
    EXPECT_EQ(comps.opens[0], u"\\\\faxsrv\\bxserver$");
    comps.openresult = E_FAIL_;
    // A configuration that cannot be opened must be reported as 0, and so must an empty server
    // name.
    EXPECT_EQ(bxsetuphlp_set_exchangemachinename("faxsrv", "exch02"), 0);
    EXPECT_EQ(bxsetuphlp_set_exchangemachinename("", "exch02"), 0);
    // Without the fax server's components (a client): 0.
    bxsetup::setcomponentfactory(nullptr);
    EXPECT_EQ(bxsetuphlp_set_exchangemachinename("faxsrv", "exch03"), 0);
}

}  // namespace
