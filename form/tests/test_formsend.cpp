// bxformsend, the form's sender without windows, run as a script runs it:
// its exit status when no gateway can be bound, and the password it stores
// from standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "bxform/settings.h"
#include "formfixture.h"
#include "smtpsettings/smtpsettings.h"
#include "testgateway_client.h"
#include "ulvhlps/registry.h"
#include "w32/text.h"

namespace {

using namespace bxform;

const std::string kProgram = std::string(ULV_PROGRAM_DIR) + "/bxformsend";

// Runs bxformsend with the file `input` as its standard input (the child
// inherits this process's); its exit status, -1 when it did not end in time.
int run(const std::vector<std::string>& args, const std::string& input) {
    int saved = dup(STDIN_FILENO);
    int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (saved < 0 || in < 0) return -1;
    dup2(in, STDIN_FILENO);
    close(in);
    int status = formtest::runProgram(kProgram, args, [] {});
    dup2(saved, STDIN_FILENO);
    close(saved);
    return status;
}

struct FormSend : formtest::Fixture, ::testing::Test {
    testgw::Control gw{box};
    std::string input = box.path("stdin");

    void SetUp() override {
        ulvtest::writeFile(input, "");
        gw.configure({});
        formtest::setDword("HKLM", keys::kClientConfig, u"InstallMode", 1);
        formtest::setString("HKCU", keys::kClient, u"clientgateway", w32::text::utf8ToUtf16(testgw::path()));
    }
};

}  // namespace

// A script is told the fax did not go out when no gateway could be bound.
TEST_F(FormSend, NoGatewayBoundExitsNonZero) {
    const std::vector<std::string> fax = {"-to", "0123", "-subject", "s", "-body", "b"};
    EXPECT_EQ(run(fax, input), 0);
    ASSERT_EQ(gw.calls("cgwSendMessageEx").size(), 1u);

    struct Case {
        const char* name;
        std::function<void(FormSend&)> prepare;
    };
    const Case cases[] = {
        {"a text file as gateway",
         [](FormSend& t) {
             std::string path = t.box.path("gateway.cgw");
             ulvtest::writeFile(path, "not a module\n");
             formtest::setString("HKCU", keys::kClient, u"clientgateway", w32::text::utf8ToUtf16(path));
         }},
        {"a missing gateway file",
         [](FormSend& t) {
             formtest::setString("HKCU", keys::kClient, u"clientgateway",
                                 w32::text::utf8ToUtf16(t.box.path("missing.cgw")));
         }},
        {"a gateway with eight exports",
         [](FormSend&) {
             formtest::setString("HKCU", keys::kClient, u"clientgateway", w32::text::utf8ToUtf16(testgw::path(true)));
         }},
        {"no InstallMode",
         [](FormSend&) {
             ulvhlps::registry_c k(ulvhlps::registry_c::localmachine);
             ASSERT_TRUE(k.open(keys::kClientConfig, ulvhlps::registry_c::readwriteaccess));
             k.deletevalue(u"InstallMode");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gw.clearCalls();
        c.prepare(*this);
        int status = run(fax, input);
        EXPECT_GT(status, 0);
        EXPECT_TRUE(gw.calls("cgwSendMessageEx").empty());
    }
}

// The password comes from standard input, never from the command line, and
// is stored scrambled where the form's connection page stores it.
TEST_F(FormSend, StorePasswordReadsStandardInput) {
    const std::string secret = "s3cr\xC3\xA9t pass";
    ulvtest::writeFile(input, secret + "\r\n");
    ASSERT_EQ(run({"-store-password"}, input), 0);
    bool found = false;
    std::u16string stored = formtest::getString("HKCU", keys::kIntranet, u"smtp_password", &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(w32::text::utf16ToUtf8(stored).find("s3cr"), std::string::npos);  // scrambled
    EXPECT_EQ(smtpsettings::unscramblePassword(stored), w32::text::utf8ToUtf16(secret));
    // The form reads it back as its connection page shows it.
    CFaxData data;
    CFormSettings settings{data, *shared};
    settings.GetSMTPRegInfo();
    EXPECT_EQ(data.smtpPassword, w32::text::utf8ToUtf16(secret));

    ulvtest::writeFile(input, "");
    EXPECT_NE(run({"-store-password"}, input), 0);
    EXPECT_EQ(run({"-store-password", "s3cret"}, input), 2);
    EXPECT_EQ(smtpsettings::unscramblePassword(formtest::getString("HKCU", keys::kIntranet, u"smtp_password")),
              w32::text::utf8ToUtf16(secret));
}
