// Which gateway the address book program loads, and its address book asked
// once.
#include <gtest/gtest.h>

#include "bxbook/gatewayloader.h"
#include "sandbox.h"
#include "testgateway_client.h"
#include "w32/folders.h"
#include "w32/profile.h"
#include "w32/text.h"

namespace {

std::u16string u16(const std::string& s) { return w32::text::utf8ToUtf16(s); }

// ASSERT_TRUE returns from this helper only, so after a failed copy the calling test runs on.
void copy(const std::string& from, const std::string& to) {
    ASSERT_TRUE(ulvtest::writeFile(to, ulvtest::readFile(from)));
}

}  // namespace

TEST(Gateway, IniValueElseTheFirstCgwByName) {
    ulvtest::Sandbox box;
    const std::string folder = box.path("prog");
    // Zeta is copied before Beta, so being picked first cannot come from the order of creation.
    // The alpha.txt below sorts before both but has the wrong extension.
    copy(testgw::path(), folder + "/zeta.cgw");
    copy(testgw::path(true), folder + "/Beta.cgw");
    ulvtest::writeFile(folder + "/alpha.txt", "");
    EXPECT_EQ(bxbook::clientGatewayPath(u16(folder)), u16(folder + "/Beta.cgw"));
    EXPECT_EQ(bxbook::clientGatewayPath(u16(box.path("empty"))), u"");

    ASSERT_TRUE(w32::folders::makeDirs(w32::folders::windowsFolder()));
    ASSERT_TRUE(w32::WritePrivateProfileStringW(u"Options", u"ClientGateway", u16(testgw::path()).c_str(),
                                                u"bxclient.ini"));
    // The INI value wins over the folder search and may point outside the program folder.
    EXPECT_EQ(bxbook::clientGatewayPath(u16(folder)), u16(testgw::path()));

    // The first file by name lacks an entry point: refused, nothing loaded.
    GatewayBinder binder;
    int warnings = 0;
    auto warn = [&](const std::u16string&, const std::u16string&) { ++warnings; };
    EXPECT_FALSE(bxbook::loadClientGateway(binder, u16(folder + "/Beta.cgw"), warn));
    EXPECT_FALSE(binder.loaded());
    EXPECT_FALSE(bxbook::loadClientGateway(binder, u16(folder + "/missing.cgw"), warn));
    EXPECT_FALSE(bxbook::loadClientGateway(binder, u"", warn));
    // None of the three refusals above called the warning callback.
    EXPECT_EQ(warnings, 0);
    // The same binder can still load a gateway after the failed attempts.
    EXPECT_TRUE(bxbook::loadClientGateway(binder, u16(folder + "/zeta.cgw"), warn));
    EXPECT_EQ(binder.Unload(), 1);
    // Unloading again with nothing loaded also reports success.
    EXPECT_EQ(binder.Unload(), 1);
}

TEST(Gateway, AddressBookCapabilityIsAskedOnce) {
    ulvtest::Sandbox box;
    testgw::Control control(box);
    // The list lacks 5, the capability that the later part of this test adds to make the address
    // book available.
    control.configure({"caps=0,2,4"});
    GatewayBinder binder;
    ASSERT_TRUE(bxbook::loadClientGateway(binder, u16(testgw::path()), {}));
    bxbook::GatewayAddressBook book(binder);
    EXPECT_FALSE(book.show(nullptr, nullptr, nullptr));
    EXPECT_FALSE(book.show(nullptr, nullptr, nullptr));
    // Two calls to show led to one query, so the object remembers the answer, even a negative one.
    EXPECT_EQ(control.calls("cgwGetCaps").size(), 1u);
    EXPECT_TRUE(control.calls("cgwAddressBook").empty());

    control.configure({"caps=5", "contact=Ann|Lee|Acme|Ops|0123|a@x.org|555"});
    // A new object is needed because the first one keeps its earlier answer.
    bxbook::GatewayAddressBook yes(binder);
    // The callback is passed as a plain function pointer and cannot capture, so the counter is
    // static; it is reset in case the test runs repeatedly in one process.
    static int got;
    got = 0;
    auto cb = [](const RecipientRecord* r, void*) -> std::int32_t {
        ++got;
        return 1;
    };
    EXPECT_EQ(yes.show(nullptr, nullptr, cb), std::optional<std::int32_t>(CGW_OK));
    EXPECT_EQ(got, 1);
    control.configure({"caps=5", "addressbook=5"});
    // An error from the gateway comes back as a value, while an empty result means that it offers
    // no address book.
    EXPECT_EQ(yes.show(nullptr, nullptr, cb), std::optional<std::int32_t>(CGW_E_ADDRESSBOOK));
}
