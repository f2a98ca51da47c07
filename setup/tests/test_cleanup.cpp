// Clean-up, password scrambling and the environment checks.
#include <filesystem>

#include "bxsetuphlp/exports.h"
#include "setupfixture.h"
#include "ulvhlps/hlp.h"
#include "ulvmsi/msi.h"
#include "w32/registry.h"

using namespace setuptest;

namespace {

constexpr const char* kOptions = "SOFTWARE\\Ulv FAX & VOICE\\bxform Options";

class Cleanup : public SetupTest {};

// The second call, with both trees already gone, must succeed as well. The neighbouring Brevonix
// key has to survive although its name begins the same as the removed Brevonix Client.
TEST_F(Cleanup, UninstallRemovesTheClientSettings) {
    setstring("SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config", "x", "1");
    setstring(std::string(kOptions) + "\\Deep", "x", "1");
    setstring("SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Config", "keep", "1");
    EXPECT_EQ(bxsetuphlp_clientuninstallcleanup(), 1);
    EXPECT_FALSE(haskey("SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client"));
    EXPECT_FALSE(haskey(kOptions));
    EXPECT_EQ(getstring("SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Config", "keep"), "1");
    EXPECT_EQ(bxsetuphlp_clientuninstallcleanup(), 1);
}

// Follows one value through its states: absent, plain, scrambled, scrambled again without change,
// then replaced by a new plain text.
TEST_F(Cleanup, EncpassScramblesOnce) {
    EXPECT_EQ(bxsetuphlp_encpass(), 1);  // nothing to do: only the key appears
    EXPECT_TRUE(haskey(kOptions));
    EXPECT_FALSE(hasvalue(kOptions, "smtp_password"));
    setstring(kOptions, "smtp_password", "secret");
    EXPECT_EQ(bxsetuphlp_encpass(), 1);
    std::string once = getstring(kOptions, "smtp_password");
    // Two letters per byte: the 6 bytes of "secret" become 12.
    EXPECT_EQ(once.size(), 12u);
    char plain[16] = {};
    ulvhlps::hlp_c::unscramblestring(once.c_str(), plain);
    EXPECT_STREQ(plain, "secret");
    EXPECT_EQ(bxsetuphlp_encpass(), 1);  // the check sum says: scrambled already
    EXPECT_EQ(getstring(kOptions, "smtp_password"), once);
    // A new plain password is scrambled again; its value type is kept.
    w32::HKEY key = nullptr;
    // Opened through the registry API itself, because the test has to choose the value type and
    // query it afterwards, which the fixture's helpers do not offer.
    ASSERT_EQ(w32::RegCreateKeyExW(w32::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Ulv FAX & VOICE\\bxform Options", 0, nullptr,
                                   0, w32::KEY_READ | w32::KEY_SET_VALUE, nullptr, &key, nullptr),
              0);
    const char16_t value[] = u"pw";
    // sizeof counts bytes with the terminating null: three char16_t, so 6.
    ASSERT_EQ(w32::RegSetValueExW(key, u"smtp_password", 0, w32::REG_EXPAND_SZ,
                                  reinterpret_cast<const w32::BYTE*>(value), sizeof value),
              0);
    EXPECT_EQ(bxsetuphlp_encpass(), 1);
    w32::DWORD type = 0;
    ASSERT_EQ(w32::RegQueryValueExW(key, u"smtp_password", nullptr, &type, nullptr, nullptr), 0);
    EXPECT_EQ(type, w32::REG_EXPAND_SZ);
    w32::RegCloseKey(key);
    EXPECT_EQ(getstring(kOptions, "smtp_password").size(), 4u);
}

// The call returns 0 for the refused password too, so only the property and the log show the
// difference.
TEST_F(Cleanup, EncpassMsiRefusesLongPasswords) {
    std::vector<std::string> log;
    ulvmsi::setlog([&](const std::string& t) { log.push_back(t); });
    // 200 + 30 letters and four two-byte characters make 238 bytes, hence the 476 letters expected
    // below.
    ulvmsi::setproperty("SMTPPASSWORD", std::string(200, 'a') + std::string(30, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");  // 238 bytes
    EXPECT_EQ(bxsetuphlp_encpassMSI(ulvmsi::session()), 0u);
    EXPECT_EQ(ulvmsi::properties()["SMTPPASSWORD"].size(), 476u);  // two letters per byte
    std::string toolong(200, 'a');
    // 200 + 30 * 2 = 260 bytes but only 230 characters, so this passes only if the limit is
    // counted in bytes.
    for (int i = 0; i < 30; ++i) toolong += "\xc3\xa9";  // 260 bytes
    ulvmsi::setproperty("SMTPPASSWORD", toolong);
    EXPECT_EQ(bxsetuphlp_encpassMSI(ulvmsi::session()), 0u);
    EXPECT_EQ(ulvmsi::properties()["SMTPPASSWORD"], toolong);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "EncryptPassword: success");
    EXPECT_NE(log[1].find("longer than 255 bytes"), std::string::npos);
    // The callback refers to the local log vector and must not outlive it.
    ulvmsi::setlog(nullptr);
}

// The result tells whether the class is registered at all. The flag is 1 when there is no
// registration or when it leads to an existing file of another name; it is 0 for the expected
// file, a missing file or an empty path.
TEST_F(Cleanup, InprocServerCheck) {
    std::string dir = root() + "/lib";
    std::filesystem::create_directories(dir);
    touch(dir + "/viewer.so");
    touch(dir + "/other.so");
    std::filesystem::create_symlink(dir + "/viewer.so", dir + "/v.so");
    const std::string key = "Software\\Classes\\clsid\\{C1}\\InprocServer32";
    struct row {
        const char* registered;  // nullptr: no key
        int result, flag;
    } rows[] = {
        {nullptr, 0, 1},
        {"viewer.so", 1, 0},   // missing file
        {"/lib/OTHER.SO", 1, 1},  // names match without case
        {"/lib/other.so", 1, 1},
        {"/lib/VIEWER.SO", 1, 0},
        {"/lib/v.so", 1, 0},   // the long form names the expected file
        {"", 1, 0},
    };
    for (auto& r : rows) {
        // Drops Software\Classes, so that a row does not see the key of the row before.
        SetUp();
        if (r.registered) {
            std::string path = r.registered;
            // The rows write /lib for the sandbox's folder: "/lib/v.so" loses its first 4
            // characters and becomes dir + "/v.so".
            if (path.rfind("/lib/", 0) == 0) path = dir + path.substr(4);
            if (std::string(r.registered) == "/lib/OTHER.SO" || std::string(r.registered) == "/lib/VIEWER.SO")
                path = dir + "/" + std::string(r.registered).substr(5);
            setstring(key, "", path);
        }
        // 7 is neither expected answer, so a flag left unwritten shows up.
        int flag = 7;
        EXPECT_EQ(bxsetuphlp_checkinprocserver("{C1}", "viewer.so", &flag), r.result) << (r.registered ? r.registered : "-");
        EXPECT_EQ(flag, r.flag) << (r.registered ? r.registered : "-");
    }
    int flag = 7;
    EXPECT_EQ(bxsetuphlp_checkinprocserver("", "viewer.so", &flag), 0);
    EXPECT_TRUE(logged("bxsetuphlp_checkinprocserver _ invalid parameter(s)."));
}

TEST_F(Cleanup, FixedAnswers) {
    char buf[8] = "x";
    EXPECT_EQ(bxsetuphlp_browseformachine(0, "Pick", buf, sizeof buf), 0);
    EXPECT_EQ(bxsetuphlp_isterminalserverinstalled(), 0);
    EXPECT_EQ(bxsetuphlp_checkadsi(), 0);
}

}  // namespace
