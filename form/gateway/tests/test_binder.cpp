// The gateway binder against the test gateway, and the recipient record's
// wire form.
#include <gtest/gtest.h>

#include <cstring>

#include "cgw/gatewaybinder.h"
#include "cgw/records.h"
#include "sandbox.h"
#include "testgateway_client.h"
#include "w32/module.h"
#include "w32/text.h"

namespace {

// Covers the nine required pointers; cgwAddressBookError is left out because Load succeeds without
// it.
bool allNineBound(const GatewayBinder& b) {
    return b.cgwGetCaps && b.cgwGetInfo && b.cgwLogon && b.cgwLogonEx && b.cgwLogoff && b.cgwSendMessage &&
           b.cgwSendMessageEx && b.cgwAddressBook && b.cgwInitAddressBook;
}
// Also asks loaded(), so a module kept without its pointers would fail the check too.
bool noneBound(const GatewayBinder& b) {
    return !b.cgwGetCaps && !b.cgwGetInfo && !b.cgwLogon && !b.cgwLogonEx && !b.cgwLogoff && !b.cgwSendMessage &&
           !b.cgwSendMessageEx && !b.cgwAddressBook && !b.cgwInitAddressBook && !b.loaded();
}

// Runs the same steps through both overloads of Load, since they open the library by different
// calls before they meet in bind.
TEST(GatewayBinder, BindsAllNineByNarrowAndWidePath) {
    ulvtest::Sandbox box;
    testgw::Control gw(box);
    for (bool wide : {false, true}) {
        GatewayBinder b;
        int r = wide ? b.Load(w32::text::utf8ToUtf16(testgw::path()).c_str()) : b.Load(testgw::path().c_str());
        ASSERT_EQ(r, 1) << wide;
        EXPECT_TRUE(allNineBound(b));
        GatewayInfoRecord info{};
        b.cgwGetInfo(&info);
        EXPECT_STREQ(info.name, "TEST");
        EXPECT_EQ(b.Unload(), 1);
        // Unload has to reset the pointers as well as free the library, or they would lead into
        // unloaded code.
        EXPECT_TRUE(noneBound(b));
    }
}

// The path with true names a gateway that lacks one required export. Load must answer 0, keep none
// of the names it did find and free the module.
TEST(GatewayBinder, RefusesAndUnloadsAGatewayWithEightNames) {
    ulvtest::Sandbox box;
    testgw::Control gw(box);
    GatewayBinder b;
    EXPECT_EQ(b.Load(testgw::path(true).c_str()), 0);
    EXPECT_TRUE(noneBound(b));
    // The module is no longer loaded in the process.
    EXPECT_EQ(w32::GetModuleHandleA(testgw::path(true).c_str()), nullptr);
    // The wide overload has to refuse it in the same way.
    EXPECT_EQ(b.Load(w32::text::utf8ToUtf16(testgw::path(true)).c_str()), 0);
    EXPECT_TRUE(noneBound(b));
}

// None of these calls has a library to work with: Unload on an empty binder still answers 1, and
// Load answers 0 for a missing file, a null path and an empty one.
TEST(GatewayBinder, MissingFileEmptyPathAndEmptyUnload) {
    ulvtest::Sandbox box;
    int warnings = 0;
    GatewayBinder b;
    EXPECT_EQ(b.Unload(), 1);
    EXPECT_EQ(b.Load(box.path("none.cgw").c_str()), 0);
    EXPECT_EQ(b.Load(w32::text::utf8ToUtf16(box.path("none.cgw")).c_str(),
                     [&](const std::u16string&, const std::u16string&) { ++warnings; }),
              0);
    EXPECT_EQ(warnings, 0);  // only error 31 warns
    // The cast picks the narrow overload; a bare nullptr would fit both.
    EXPECT_EQ(b.Load(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(b.Load(""), 0);
    EXPECT_TRUE(noneBound(b));
}

// Load releases the old library before it tries the new one, so a refused second gateway does not
// bring the first one back.
TEST(GatewayBinder, LoadingAgainReplacesTheModule) {
    ulvtest::Sandbox box;
    testgw::Control gw(box);
    GatewayBinder b;
    ASSERT_EQ(b.Load(testgw::path().c_str()), 1);
    EXPECT_EQ(b.Load(testgw::path(true).c_str()), 0);
    EXPECT_TRUE(noneBound(b));
    // Shows that the first library was really freed, not just forgotten by the binder.
    EXPECT_EQ(w32::GetModuleHandleA(testgw::path().c_str()), nullptr);
}

TEST(GatewayBinder, CapabilitiesAsTheTestSetsThem) {
    ulvtest::Sandbox box;
    testgw::Control gw(box);
    GatewayBinder b;
    ASSERT_EQ(b.Load(testgw::path().c_str()), 1);
    // Pairs of index and expected answer, with -1 and 10 lying just outside the range from 0 to 9.
    struct Case { std::int32_t index; std::int32_t answer; } defaults[] = {
        {-1, 0}, {0, 1}, {1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}, {6, 1}, {7, 1}, {8, 0}, {9, 1}, {10, 0}};
    for (auto c : defaults) EXPECT_EQ(b.cgwGetCaps(c.index), c.answer) << c.index;
    // Reaches the gateway that is already loaded, without another Load. The new list replaces the
    // defaults as a whole: index 1 turns to 1, and index 0, which was 1, turns to 0.
    gw.configure({"caps=1,3,5"});
    EXPECT_EQ(b.cgwGetCaps(1), 1);
    EXPECT_EQ(b.cgwGetCaps(0), 0);
    EXPECT_EQ(b.cgwGetCaps(5), 1);
}

// A library that loads and a file that does not exist both give 0, so the caller cannot tell them
// apart.
TEST(GatewayBinder, TestConnectionNeedsTheExport) {
    ulvtest::Sandbox box;
    EXPECT_EQ(cgw::callTestConnection(testgw::path().c_str(), "https://host:443"), 0);
    EXPECT_EQ(cgw::callTestConnection(box.path("none.cgw").c_str(), "https://host:443"), 0);
    // callTestConnection must free the library it loaded, whatever the result was.
    EXPECT_EQ(w32::GetModuleHandleA(testgw::path().c_str()), nullptr);
}

// Pins the byte layout with plain numbers, so a changed field size or order shows up here. A name
// field takes 64 units or 128 bytes: firstName starts at 4 and company at 4 + 128 = 132.
TEST(RecipientWire, FieldsAtTheirOffsetsLittleEndian) {
    RecipientRecord r{};
    ASSERT_TRUE(cgw::setField(r.firstName, u"Ann"));
    ASSERT_TRUE(cgw::setField(r.company, u"Acme \u00e9"));
    ASSERT_TRUE(cgw::setField(r.faxNumber, "0123"));
    ASSERT_TRUE(cgw::setField(r.lastName, u"Lee"));
    ASSERT_TRUE(cgw::setField(r.department, u"Ops"));
    ASSERT_TRUE(cgw::setField(r.email, "a@b.c"));
    ASSERT_TRUE(cgw::setField(r.voiceNumber, "99"));
    auto bytes = cgw::encodeRecipient(r);
    EXPECT_EQ(bytes.size(), 1092u);
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
    EXPECT_EQ(bytes[4], 'A');
    EXPECT_EQ(bytes[5], 0);
    // The accented letter is the sixth unit of the company, index 5, so its low byte lies 2 * 5 =
    // 10 bytes into the field.
    EXPECT_EQ(bytes[132 + 10], 0xE9);  // 'é' as UTF-16LE
    EXPECT_EQ(bytes[132 + 11], 0x00);
    // The company takes 256 units or 512 bytes, which puts the fax number at 132 + 512 = 644.
    // Comparing 5 bytes includes the terminator.
    EXPECT_EQ(std::memcmp(&bytes[644], "0123", 5), 0);
    EXPECT_EQ(bytes[708], 'L');
    EXPECT_EQ(bytes[836], 'O');
    EXPECT_EQ(std::memcmp(&bytes[964], "a@b.c", 6), 0);
    // The last field starts at 1028 and takes 64 bytes, which gives the total of 1092.
    EXPECT_EQ(std::memcmp(&bytes[1028], "99", 3), 0);

    RecipientRecord back{};
    ASSERT_TRUE(cgw::decodeRecipient(bytes.data(), bytes.size(), back));
    EXPECT_EQ(cgw::fieldText(back.company), u"Acme \u00e9");
    EXPECT_EQ(cgw::fieldText(back.voiceNumber), "99");
}

TEST(RecipientWire, WrongSizesAndUnterminatedFields) {
    // With every byte set, a field can end only where decodeRecipient writes a zero itself.
    std::vector<std::uint8_t> raw(1092, 'x');  // no terminator anywhere
    RecipientRecord r{};
    // One byte too few and one too many are refused just like an empty block.
    for (std::size_t size : {0u, 1091u, 1093u}) EXPECT_FALSE(cgw::decodeRecipient(raw.data(), size, r)) << size;
    EXPECT_FALSE(cgw::decodeRecipient(nullptr, 1092, r));
    ASSERT_TRUE(cgw::decodeRecipient(raw.data(), raw.size(), r));
    // The last element is sacrificed to the terminator: 64 - 1 = 63 characters, and 256 - 1 = 255
    // for the company.
    EXPECT_EQ(cgw::fieldText(r.faxNumber).size(), 63u);
    EXPECT_EQ(cgw::fieldText(r.firstName).size(), 63u);
    EXPECT_EQ(cgw::fieldText(r.company).size(), 255u);
    EXPECT_EQ(cgw::fieldText(r.voiceNumber).size(), 63u);
}

TEST(RecipientFields, TooLongIsRefusedNotCut) {
    RecipientRecord r{};
    EXPECT_TRUE(cgw::setField(r.company, std::u16string(255, u'c')));
    EXPECT_FALSE(cgw::setField(r.company, std::u16string(300, u'c')));
    // The refusal also wiped the 255 letters stored just before, so no old text is left in the
    // field.
    EXPECT_EQ(cgw::fieldText(r.company), u"");
    EXPECT_TRUE(cgw::setField(r.faxNumber, std::string(63, '1')));
    EXPECT_FALSE(cgw::setField(r.faxNumber, std::string(64, '1')));
    SendMessageExtraRecord x{};
    // The limit is passed explicitly here: 255 units fit and 256 do not.
    EXPECT_TRUE(cgw::setField(x.billingCode, std::u16string(255, u'b'), kCgwBillingCodeChars));
    EXPECT_FALSE(cgw::setField(x.billingCode, std::u16string(256, u'b'), kCgwBillingCodeChars));
}

}  // namespace
