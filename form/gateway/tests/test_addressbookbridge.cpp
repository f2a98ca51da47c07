// A contact of the contact-source module as the host receives it: numbers
// required and trimmed, every text cut to its field without splitting a
// character, absent texts empty; no module bound, no picker.
#include <gtest/gtest.h>

#include <string>

#include "cgw/addressbookbridge.h"

namespace {

MapiRecipientRecord contact(const char* fax) {
    MapiRecipientRecord c{};
    c.size = sizeof c;
    c.faxNumber = fax;
    return c;
}

TEST(AddressBookBridge, NumbersAreRequiredAndTrimmed) {
    RecipientRecord r;
    for (const char* none : {static_cast<const char*>(nullptr), "", "   ", "\t \t"}) {
        MapiRecipientRecord c = contact(none);
        EXPECT_FALSE(cgw::fillRecipient(c, r)) << (none ? none : "(null)");
    }
    MapiRecipientRecord c = contact("  +41 44 000 00 00 \t");
    ASSERT_TRUE(cgw::fillRecipient(c, r));
    EXPECT_STREQ(r.faxNumber, "+41 44 000 00 00");
    EXPECT_EQ(r.reserved, 0u);
    EXPECT_EQ(r.firstName[0], 0);
    EXPECT_STREQ(r.email, "");
}

TEST(AddressBookBridge, TextsAreCutToTheirFields) {
    const std::u16string longName(70, u'n');
    const std::u16string longCompany(300, u'c');
    // 62 letters then a pair: the pair does not fit in 63 units and is left out.
    const std::u16string pairAtTheEdge = std::u16string(62, u'a') + u"\U0001F600";
    const std::string longMail(80, 'm');
    MapiRecipientRecord c = contact("0123");
    c.givenName = longName.c_str();
    c.surname = pairAtTheEdge.c_str();
    c.company = longCompany.c_str();
    c.department = u"Sales";
    c.email = longMail.c_str();
    c.voiceNumber = "0456";
    RecipientRecord r;
    ASSERT_TRUE(cgw::fillRecipient(c, r));
    EXPECT_EQ(std::u16string(r.firstName), longName.substr(0, 63));
    EXPECT_EQ(std::u16string(r.lastName), std::u16string(62, u'a'));
    EXPECT_EQ(std::u16string(r.company), longCompany.substr(0, 255));
    EXPECT_EQ(std::u16string(r.department), u"Sales");
    EXPECT_EQ(std::string(r.email), longMail.substr(0, 63));
    EXPECT_STREQ(r.voiceNumber, "0456");
}

TEST(AddressBookBridge, WithoutTheModule) {
    cgw::unbindAddressBook();
    EXPECT_FALSE(cgw::bindAddressBook("/nonexistent/bxaddrbk.so"));
    EXPECT_FALSE(cgw::addressBookBound());
    EXPECT_EQ(cgw::addressBookCheck(), 0);
    auto never = [](const RecipientRecord*, void*) -> std::int32_t { return 1; };
    EXPECT_EQ(cgw::showAddressBook(nullptr, nullptr, nullptr, 0, 101), CGW_E_NOCALLBACK);
    EXPECT_EQ(cgw::showAddressBook(nullptr, nullptr, never, 0, 101), CGW_OK);
}

}  // namespace
