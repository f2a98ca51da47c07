// The mail settings reader the gateway and the form share.
#include <gtest/gtest.h>

#include "sandbox.h"
#include "smtpsettings/smtpsettings.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include "w32/registry.h"

using ulvhlps::registry_c;

namespace {

// Opens k for writing and returns it. A failed open is reported by EXPECT_TRUE, which lets the
// test run on.
registry_c& open(registry_c& k, const char16_t* key) {
    EXPECT_TRUE(k.open(key, registry_c::readwriteaccess));
    return k;
}

}  // namespace

// Stores one value after another under the same name and reads each back, first as text and then
// as a DWORD.
TEST(SmtpSettings, PortAsDwordOrText) {
    ulvtest::Sandbox box;
    registry_c k(registry_c::currentuser);
    open(k, smtpsettings::kIntranetKey);
    // Covers a leading blank, the upper limit 65535, and texts that give no port: empty, zero, too
    // large and without digits.
    const std::pair<std::u16string, std::optional<int>> texts[] = {
        {u"587", 587}, {u" 2525", 2525}, {u"", std::nullopt}, {u"0", std::nullopt},
        {u"70000", std::nullopt}, {u"abc", std::nullopt}, {u"65535", 65535},
    };
    for (const auto& [text, port] : texts) {
        k.setstring(u"smtpport", text.c_str(), 0);
        EXPECT_EQ(smtpsettings::readPort(w32::HKEY_CURRENT_USER, smtpsettings::kIntranetKey, u"smtpport"), port) << std::string(text.begin(), text.end());
    }
    // Replaces the text by a number under the same name, so readPort now takes its DWORD branch.
    k.setdword(u"smtpport", 465);
    EXPECT_EQ(smtpsettings::readPort(w32::HKEY_CURRENT_USER, smtpsettings::kIntranetKey, u"smtpport"), 465);
    k.setdword(u"smtpport", 0);
    EXPECT_EQ(smtpsettings::readPort(w32::HKEY_CURRENT_USER, smtpsettings::kIntranetKey, u"smtpport"), std::nullopt);
}

// Goes through three states in order: no Intranet key, the machine's key alone, and then the
// user's key beside it. Each state builds on the values written before.
TEST(SmtpSettings, UserKeyThenMachineKeyThenMachineDefaults) {
    ulvtest::Sandbox box;
    EXPECT_FALSE(smtpsettings::readMailSettings().has_value());
    {
        registry_c m(registry_c::localmachine);
        open(m, smtpsettings::kMachineDefaultsKey);
        m.setstring(u"smtp", u"mail.corp.example", 0);
        m.setstring(u"smtpport", u"2525", 0);
        m.setstring(u"smtp_account", u"corp", 0);
        // Stored scrambled, because the reader unscrambles it; the check below expects the clear
        // "pw".
        w32::WCHAR scrambled[64] = {};
        ulvhlps::hlp_scrambler::scramblestringw(u"pw", scrambled, 64);
        m.setstring(u"smtp_password", scrambled, 0);
        m.setdword(u"smtp_useauth", 1);
        // The machine's Intranet key gets a sender and nothing else, so server, port and login
        // have to come from the machine defaults.
        registry_c mi(registry_c::localmachine);
        open(mi, smtpsettings::kIntranetKey);
        mi.setstring(u"sender", u"machine@corp.example", 0);
    }
    auto s = smtpsettings::readMailSettings();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sender, u"machine@corp.example");
    EXPECT_EQ(s->server, u"mail.corp.example");
    EXPECT_EQ(s->port, 2525);
    EXPECT_EQ(s->account, u"corp");
    EXPECT_EQ(s->password, u"pw");
    EXPECT_TRUE(s->useAuth);
    {
        registry_c u(registry_c::currentuser);
        open(u, smtpsettings::kIntranetKey);
        u.setstring(u"sender", u"ann@office.example", 0);
        u.setstring(u"smtp", u"mail.office.example", 0);
        u.setdword(u"smtpport", 587);
        // With these zeros and the two empty texts below, all five login values are present, so
        // the machine defaults must not fill in.
        for (const char16_t* name : {u"smtp_usessl", u"smtp_useauth", u"smtp_usespa"}) u.setdword(name, 0);
        u.setstring(u"smtp_account", u"", 0);
        u.setstring(u"smtp_password", u"", 0);
    }
    s = smtpsettings::readMailSettings();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sender, u"ann@office.example");
    EXPECT_EQ(s->server, u"mail.office.example");
    EXPECT_EQ(s->port, 587);
    // The machine default is 1, but the user's stored 0 wins because it is a value, not a gap.
    EXPECT_FALSE(s->useAuth);
    // Stays empty instead of turning into "corp": an empty account counts as present.
    EXPECT_EQ(s->account, u"");
}
