// The selection: the callback sequence for persons and groups, the stop
// protocol, groups nested ten deep, groups that contain each other, the
// picker's outcomes, and the log texts on the way.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "mapibook/addressbook.h"
#include "mapibook/pickermodel.h"
#include "mapibook/selection.h"
#include "mapibook/settings.h"
#include "w32/text.h"

namespace {

using mapibook::ContactBook;

// These tests run the selection end to end and check it from two sides: the records handed to the
// callback and the lines written to the log. Walk calls deliverChosen on a loaded fixture book,
// while Select goes through the stored settings and puts a ScriptedPicker in place of the dialog.
// The record function is the callback, and a Calls object travels as its context, so whole
// delivery sequences can be compared as strings. Settings have to be stored before the selection
// or check that reads them. Calls keeps growing over several selections in one test unless it is
// reset.
struct Calls {
    std::vector<std::string> names;  // "given surname fax" per callback
    int stopAfter = -1;              // answer 0 on this call (0-based)
};

// Null fields become "-", so the expected strings tell a missing value from an empty one. The stop
// test uses the index of the call just recorded: with stopAfter = 0 the first call has size 1, 1 -
// 1 equals 0, and 0 is answered. The default -1 can't match, because the index starts at 0.
int record(const MapiRecipientRecord* r, void* context) {
    auto* calls = static_cast<Calls*>(context);
    auto wide = [](const char16_t* s) { return s ? w32::text::utf16ToUtf8(s) : std::string("-"); };
    calls->names.push_back(wide(r->givenName) + " " + wide(r->surname) + " " + (r->faxNumber ? r->faxNumber : "-"));
    return static_cast<int>(calls->names.size()) - 1 == calls->stopAfter ? 0 : 1;
}

class Walk : public testing::Test {
protected:
    // GoogleTest makes a new Walk for each test, so book and sandbox are fresh and calls starts
    // empty.
    void SetUp() override { book = mbtest::loadBook(mbtest::fixtureSet(sandbox)); }
    // Tests name contacts by display name and get the index here, so they don't depend on the
    // order in which the fixtures are loaded.
    std::size_t at(const char* name) { return mbtest::indexOf(book, name); }
    int deliver(std::vector<std::size_t> chosen, bool mobile = false) {
        return mapibook::deliverChosen(book, chosen, record, &calls, mobile);
    }
    ulvtest::Sandbox sandbox;
    ContactBook book;
    Calls calls;
};

TEST_F(Walk, PersonsAndGroupMembersInOrder) {
    mbtest::LogCapture log;
    EXPECT_EQ(deliver({at("Bob Builder"), at("Team"), at("Carol Cell")}), BXAB_OK);
    EXPECT_EQ(calls.names, (std::vector<std::string>{"Bob Builder +1 555 0100", "Alice Ärger +49 30 2222",
                                                     "Bob Builder +1 555 0100", "Carol Cell -"}));
    EXPECT_TRUE(log.has("Distribution list found"));
    // Four records are delivered, yet this line and the callback line below are expected twice, so
    // neither is written once per record.
    EXPECT_EQ(log.count("mailuser list found\n"), 2u);
    EXPECT_TRUE(log.has("DisplayName: urn:uuid:missing-member"));  // an unknown member is passed over
    EXPECT_TRUE(log.has("IAddrBook::OpenEntry() = 0x8004010f"));
    EXPECT_EQ(log.count("Callback suceeded"), 2u);
    EXPECT_EQ(log.count("Releasing mapiprop...done"), 4u);
}

TEST_F(Walk, MobileSwitchPutsTheMobileInTheFaxField) {
    EXPECT_EQ(deliver({at("Alice Ärger"), at("Bob Builder"), at("Carol Cell")}, true), BXAB_OK);
    // Bob has no mobile and gets "-", although he has a fax number: the switch replaces the
    // field's source and does not fall back. Carol is the reverse case, without a fax but with a
    // mobile.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"Alice Ärger +49 170 3333", "Bob Builder -",
                                                     "Carol Cell +44 7700 900000"}));
}

TEST_F(Walk, StopOnAPersonEndsTheSelection) {
    calls.stopAfter = 0;
    EXPECT_EQ(deliver({at("Alice Ärger"), at("Bob Builder"), at("Team")}), BXAB_E_STOPPED);
    EXPECT_EQ(calls.names.size(), 1u);
}

TEST_F(Walk, StopInsideAGroupEndsTheSelection) {
    calls.stopAfter = 0;
    EXPECT_EQ(deliver({at("Team"), at("Carol Cell")}), BXAB_E_STOPPED);
    // The 0 answered for Alice inside the group has to end the group and the outer selection too:
    // neither the member Bob nor the separately chosen Carol may follow.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"Alice Ärger +49 30 2222"}));
}

TEST_F(Walk, NestedGroupsAreExpandedTenLevelsBelowTheChosenOne) {
    mbtest::LogCapture log;
    EXPECT_EQ(deliver({at("Level 0")}), BXAB_OK);
    ASSERT_EQ(calls.names.size(), 11u);  // levels 0 to 10
    EXPECT_EQ(calls.names.front(), "Person L0 +1 000 0000");
    EXPECT_EQ(calls.names.back(), "Person L10 +1 000 0010");
    std::size_t entries = 0;
    // rfind with position 0 is a prefix test, and its bool adds 0 or 1 to the count.
    for (const auto& l : log.lines()) entries += l.rfind(">> DoDistributionList(", 0) == 0;
    EXPECT_EQ(entries, 12u);  // level 11 is entered and returns at once
    // One fewer than the entries: the level that returns at once does not write this closing line.
    EXPECT_EQ(log.count("<< DoDistributionList() = 0x0"), 11u);
}

TEST_F(Walk, GroupsThatContainEachOtherAreWalkedOnce) {
    mbtest::LogCapture log;
    EXPECT_EQ(deliver({at("Ring A"), at("Ring B")}), BXAB_OK);
    // Ring B is reached from Ring A and is then also chosen itself, but its person comes once. The
    // memory of walked groups therefore spans the whole selection, not one chosen entry. Persons
    // are not held back this way: Bob is delivered twice in PersonsAndGroupMembersInOrder.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"Dan Direct +33 1 5555", "Carol Cell -"}));
    std::size_t entries = 0;
    for (const auto& l : log.lines()) entries += l.rfind(">> DoDistributionList(", 0) == 0;
    EXPECT_EQ(entries, 2u);
}

TEST_F(Walk, MembersMissingFromTheBookAreLookedUp) {
    std::vector<std::string> asked;
    mapibook::MemberLookup lookup = [&](const std::string& reference, mapibook::Contact& member, std::string&) {
        asked.push_back(reference);
        // None means that no such contact exists; the member is skipped and the selection still
        // ends with BXAB_OK.
        if (reference != "urn:uuid:missing-member") return mapibook::ContactSource::Lookup::None;
        member.kind = mapibook::Contact::Group;  // a group the book did not hold, with one known member
        member.displayName = "Late group";
        // The found group is expanded like one from the book: "dan-uid" is resolved in the book,
        // while "cn=nobody" goes back to this lookup, which gives the second entry in asked.
        member.members = {"dan-uid", "cn=nobody"};
        return mapibook::ContactSource::Lookup::Found;
    };
    EXPECT_EQ(mapibook::deliverChosen(book, {at("Team")}, record, &calls, false, lookup), BXAB_OK);
    EXPECT_EQ(calls.names, (std::vector<std::string>{"Alice Ärger +49 30 2222", "Bob Builder +1 555 0100",
                                                     "Dan Direct +33 1 5555"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"urn:uuid:missing-member", "cn=nobody"}));
}

// A member whose lookup failed is no member that names no contact: the
// others are delivered, the selection is not reported whole, and the
// members that could not be read are told with the reason. After the first
// failure the source is not asked again within the selection.
TEST_F(Walk, MembersWhoseLookupFailedAreToldAndFailTheSelection) {
    ContactBook group;
    auto person = [](const char* uid, const char* surname) {
        mapibook::Contact c;
        c.uid = uid;
        // No given name is set, and the expected "- One -" shows that an empty one reaches the
        // callback as null.
        c.surname = c.displayName = surname;
        return c;
    };
    mapibook::Contact g;
    g.kind = mapibook::Contact::Group;
    g.displayName = "Sales";
    g.members = {"p1", "uid=x1,dc=example", "p2", "uid=x2,dc=example", "uid=gone,dc=example"};
    // The group is added first, so index 0 in the calls below means the group.
    group.add(g);
    group.add(person("p1", "One"));
    group.add(person("p2", "Two"));
    std::vector<std::string> asked;
    mapibook::MemberLookup lookup = [&](const std::string& reference, mapibook::Contact&, std::string& error) {
        asked.push_back(reference);
        error = "ldap://dir: timed out after 10 s";
        return mapibook::ContactSource::Lookup::Failed;
    };
    std::string unread;
    EXPECT_EQ(mapibook::deliverChosen(group, {0}, record, &calls, false, lookup, &unread), BXAB_E_FAILED);
    EXPECT_EQ(calls.names, (std::vector<std::string>{"- One -", "- Two -"}));
    // One question but three lines in unread: the error of the first failure is repeated for the
    // later members that the book does not hold. Two, listed after the failure, is still delivered
    // from the book.
    EXPECT_EQ(asked, (std::vector<std::string>{"uid=x1,dc=example"}));
    EXPECT_EQ(unread,
              "uid=x1,dc=example: ldap://dir: timed out after 10 s\n"
              "uid=x2,dc=example: ldap://dir: timed out after 10 s\n"
              "uid=gone,dc=example: ldap://dir: timed out after 10 s");
    // A callback that ends the selection still ends it as stopped.
    calls = Calls{};
    // Calls was reset because its two old names would shift the index. Stopping on the second
    // record comes after the failed lookup, so this checks that the stop outranks the failure in
    // the result.
    calls.stopAfter = 1;
    EXPECT_EQ(mapibook::deliverChosen(group, {0}, record, &calls, false, lookup, &unread), BXAB_E_STOPPED);
}

class ScriptedPicker : public mapibook::Picker {
public:
    Result answer = Chosen;
    std::vector<std::string> names;
    std::string caption;
    Result pick(const std::string& c, mapibook::PickerModel& model, std::vector<std::size_t>& chosen) override {
        caption = c;
        // Indices are filled in whatever the answer is, so the cancelled and failed cases prove
        // that the caller ignores them.
        for (const auto& n : names) chosen.push_back(mbtest::indexOf(model.book(), n));
        return answer;
    }
};

class Select : public Walk {
protected:
    // Settings are read again on each call, so a test can change them between two selections.
    int select() {
        return mapibook::selectFromSources(mapibook::readSourceSettings(), picker, "Pick", record, &calls, false);
    }
    ScriptedPicker picker;
};

TEST_F(Select, FromTheConfiguredFolder) {
    mbtest::setSetting(mapibook::kValueVCardPath, mbtest::fixtureSet(sandbox));
    picker.names = {"Dan Direct", "Team"};
    mbtest::LogCapture log;
    EXPECT_EQ(select(), BXAB_OK);
    EXPECT_EQ(picker.caption, "Pick");
    // Dan, then Alice and Bob from Team; the group's unknown member adds no call.
    EXPECT_EQ(calls.names.size(), 3u);
    for (const char* line : {">> InitABList()", "<< InitABList() = 0", "Setting dialog parameters...",
                             "Showing the address book...", "Calling IAddrBook::PrepareRecips()",
                             "Number of selected users is: 2"})
        EXPECT_TRUE(log.has(line)) << line;
}

TEST_F(Select, OutcomesWithoutCallbacks) {
    mbtest::setSetting(mapibook::kValueVCardPath, mbtest::fixtureSet(sandbox));
    picker.names = {"Dan Direct"};
    picker.answer = mapibook::Picker::Cancelled;
    EXPECT_EQ(select(), BXAB_OK);
    picker.answer = mapibook::Picker::Failed;
    EXPECT_EQ(select(), BXAB_E_FAILED);
    picker.answer = mapibook::Picker::Chosen;
    // Accepting with no rows selected is a success without callbacks, not a failure.
    picker.names.clear();
    EXPECT_EQ(select(), BXAB_OK);
    EXPECT_TRUE(calls.names.empty());

    mbtest::setSetting(mapibook::kValueVCardPath, sandbox.path("nowhere"));
    mbtest::LogCapture log;
    EXPECT_EQ(select(), BXAB_E_FAILED);
    EXPECT_TRUE(log.has("<< InitABList() = 80004005"));
    EXPECT_FALSE(log.has("Showing the address book..."));
    EXPECT_TRUE(calls.names.empty());
}

TEST_F(Select, NoCallbackGivesMinusFourWithTheEntryAndResultLogged) {
    mbtest::setSetting(mapibook::kValueVCardPath, mbtest::fixtureSet(sandbox));
    mbtest::LogCapture log;
    EXPECT_EQ(mapibook::selectRec(0x1234, "Pick", nullptr, &calls, 0, picker), BXAB_E_NOCALLBACK);
    EXPECT_EQ(picker.caption, "");  // the picker was never shown
    // Comparing the complete log shows that nothing happens between entry and result, even though
    // a readable source is configured.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{">> ABSelectRec(0x1234,0x0)\n", "<< ABSelectRec() = -4"}));
}

TEST_F(Select, MobileSwitchOfTheCallReachesTheRecords) {
    mbtest::setSetting(mapibook::kValueVCardPath, mbtest::fixtureSet(sandbox));
    picker.names = {"Alice Ärger"};
    EXPECT_EQ(mapibook::selectRec(0, "Pick", record, &calls, 1, picker), BXAB_OK);
    EXPECT_EQ(mapibook::selectRec(0, "Pick", record, &calls, 0, picker), BXAB_OK);
    // Both selections append to the same calls: the mobile number first, then the fax number, so
    // the switch does not carry over to the next call.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"Alice Ärger +49 170 3333", "Alice Ärger +49 30 2222"}));
}

TEST_F(Select, CheckAnswersOneExactlyWhenASourceCanBeRead) {
    EXPECT_EQ(mapibook::checkAddressBook(mapibook::readSourceSettings()), 0);
    mbtest::setSetting(mapibook::kValueVCardPath, sandbox.path("nowhere"));
    EXPECT_EQ(mapibook::checkAddressBook(mapibook::readSourceSettings()), 0);
    mbtest::setSetting(mapibook::kValueLdapUri, "not a uri");
    EXPECT_EQ(mapibook::checkAddressBook(mapibook::readSourceSettings()), 0);
    // The .invalid domain is reserved and never resolves, so a 1 here means the check accepts a
    // well-formed URI without reaching the server. The vCard path is still unreadable, so one
    // usable source is enough.
    mbtest::setSetting(mapibook::kValueLdapUri, "ldap://directory.invalid:389");
    mbtest::LogCapture log;
    EXPECT_EQ(mapibook::checkAddressBook(mapibook::readSourceSettings()), 1);
    EXPECT_TRUE(log.has(">> BXABCheckMapi()"));
    EXPECT_TRUE(log.has("<< BXABCheckMapi() = 1"));
    mbtest::setSetting(mapibook::kValueLdapUri, "");
    // The path may name a single vCard file instead of a folder.
    mbtest::setSetting(mapibook::kValueVCardPath, mbtest::fixtureSet(sandbox) + "/alice.vcf");
    EXPECT_EQ(mapibook::checkAddressBook(mapibook::readSourceSettings()), 1);
}

}  // namespace
