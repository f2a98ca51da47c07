// The record handed to the callback: which number and address each field
// gets, the mobile switch, and the record's own rules (size, null texts,
// UTF-16 names, texts that look like formats).
#include <gtest/gtest.h>

#include "mapibook/record.h"
#include "sandbox.h"

namespace {

using mapibook::Contact;
using mapibook::Email;
using mapibook::Phone;

// The default 101 is the value the vCard reader's tests expect for a number without a preference.
// It sorts after a stated one, so a row passes 1 to mark a number as primary.
Phone tel(const char* n, Phone::Kind k, Phone::Place p, int pref = 101) { return Phone{n, k, p, pref}; }

// One row holds the contact's numbers and addresses, the switch, and the three texts the filled
// record must show.
struct FieldCase {
    const char* name;
    std::vector<Phone> phones;
    std::vector<Email> emails;
    // When true, the mobile number is expected in the fax field. There is no fall back to a fax
    // number: a contact with only a work fax gives null.
    bool mobile;
    const char* fax;  // nullptr: none
    // Null here and in email also means that the record's field must be null, not an empty text.
    const char* voice;
    const char* email;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase. Reports then show the row's name instead of its raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// Where several numbers compete, the expected one stands last, so taking simply the first match
// fails. In voice_business_first the work number wins even over one with preference 1. A home
// voice number is not used at all: no_fax_is_null has one and still expects a null voice field.
const FieldCase kFields[] = {
    {"business_fax_first",
     {tel("home", Phone::Fax, Phone::Home), tel("primary", Phone::Fax, Phone::NoPlace), tel("biz", Phone::Fax, Phone::Work)},
     {}, false, "biz", nullptr, nullptr},
    {"primary_fax_before_home",
     {tel("home", Phone::Fax, Phone::Home), tel("primary", Phone::Fax, Phone::NoPlace)}, {}, false, "primary", nullptr,
     nullptr},
    {"home_fax_last", {tel("home", Phone::Fax, Phone::Home), tel("cell", Phone::Mobile, Phone::NoPlace)}, {}, false,
     "home", nullptr, nullptr},
    {"no_fax_is_null", {tel("cell", Phone::Mobile, Phone::NoPlace), tel("v", Phone::Voice, Phone::Home)}, {}, false,
     nullptr, nullptr, nullptr},
    {"mobile_switch_takes_the_mobile",
     {tel("biz", Phone::Fax, Phone::Work), tel("cell", Phone::Mobile, Phone::NoPlace)}, {}, true, "cell", nullptr,
     nullptr},
    {"mobile_switch_without_mobile_is_null", {tel("biz", Phone::Fax, Phone::Work)}, {}, true, nullptr, nullptr, nullptr},
    {"voice_business_first",
     {tel("other", Phone::Voice, Phone::NoPlace), tel("prim", Phone::Voice, Phone::NoPlace, 1),
      tel("biz", Phone::Voice, Phone::Work)},
     {}, false, nullptr, "biz", nullptr},
    {"voice_primary_before_other",
     {tel("other", Phone::Voice, Phone::NoPlace), tel("prim", Phone::Voice, Phone::NoPlace, 1)}, {}, false, nullptr,
     "prim", nullptr},
    {"voice_other_last", {tel("home", Phone::Voice, Phone::Home), tel("other", Phone::Voice, Phone::NoPlace)}, {},
     false, nullptr, "other", nullptr},
    {"email_smtp", {}, {{"a@b.c", "SMTP", 101}}, false, nullptr, nullptr, "a@b.c"},
    {"email_smtp_any_case", {}, {{"a@b.c", "smtp", 101}}, false, nullptr, nullptr, "a@b.c"},
    {"email_without_type_kept", {}, {{"a@b.c", "", 101}}, false, nullptr, nullptr, "a@b.c"},
    {"email_x400_is_null", {}, {{"C=DE;S=X", "X400", 101}}, false, nullptr, nullptr, nullptr},
};

class RecordFields : public testing::TestWithParam<FieldCase> {};

TEST_P(RecordFields, ChoosesTheNumberAndAddress) {
    ulvtest::Sandbox sandbox;
    const FieldCase& c = GetParam();
    Contact contact;
    contact.phones = c.phones;
    contact.emails = c.emails;
    mapibook::RecordFiller filler;
    const MapiRecipientRecord& r = filler.fill(contact, c.mobile);
    // Compares contents rather than pointers, and keeps null apart from an empty text. Building a
    // std::string from a null pointer would be undefined.
    auto text = [](const char* s) { return s ? std::string(s) : std::string("<null>"); };
    EXPECT_EQ(text(r.faxNumber), text(c.fax));
    EXPECT_EQ(text(r.voiceNumber), text(c.voice));
    EXPECT_EQ(text(r.email), text(c.email));
}

// Row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Choices, RecordFields, testing::ValuesIn(kFields),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Record, SizeNamesAndClearingBetweenContacts) {
    ulvtest::Sandbox sandbox;
    // One filler serves both contacts, so a text left over from the first would show up in the
    // second.
    mapibook::RecordFiller filler;
    Contact full;
    full.givenName = "Zoë";
    full.surname = "%s%n%x";
    // The clef lies outside the basic plane and needs two UTF-16 units, which a unit-by-unit
    // conversion would get wrong.
    full.company = "Ünited 𝄞";
    full.department = "R&D";
    full.phones = {tel("+1 2", Phone::Fax, Phone::Work)};
    const MapiRecipientRecord& r = filler.fill(full, false);
    EXPECT_EQ(r.size, sizeof(MapiRecipientRecord));
    EXPECT_EQ(std::u16string(r.givenName), u"Zoë");
    EXPECT_EQ(std::u16string(r.surname), u"%s%n%x");
    EXPECT_EQ(std::u16string(r.company), u"Ünited 𝄞");
    EXPECT_EQ(std::u16string(r.department), u"R&D");
    EXPECT_STREQ(r.faxNumber, "+1 2");

    // All checks on r come before this second fill, so they do not depend on whether the record is
    // reused.
    const MapiRecipientRecord& empty = filler.fill(Contact{}, false);
    EXPECT_EQ(empty.size, sizeof(MapiRecipientRecord));
    // The names are UTF-16 and the numbers plain char, so the casts give the list one type and
    // make the check compare addresses.
    for (const void* p : {static_cast<const void*>(empty.givenName), static_cast<const void*>(empty.surname),
                          static_cast<const void*>(empty.company), static_cast<const void*>(empty.department),
                          static_cast<const void*>(empty.voiceNumber), static_cast<const void*>(empty.faxNumber),
                          static_cast<const void*>(empty.email)})
        EXPECT_EQ(p, nullptr);
}

}  // namespace
