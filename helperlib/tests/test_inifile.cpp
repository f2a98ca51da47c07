/*
 * Checks inifile_c against real ini files in the Windows folder, in the program's own folder and
 * behind a registry mapping. An object is first bound to a file and then to a section; reads,
 * writes and key deletions need both, while deleting a section needs only the file. Small helpers
 * write a file named after the running test and turn a read into one comparable string. Written
 * values are read back past the object, from disk or through registry_c, to show that they
 * arrived.
 */
#include "ulvhlps/inifile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "sandbox.h"
#include "ulvhlps/registry.h"
#include "w32/folders.h"
#include "w32/module.h"
#include "w32/registry.h"

using ulvhlps::inifile_c;
using w32::DWORD;

namespace {

// A bare ini name of the test's own in the Windows folder, with content.
std::string iniFile(const std::string& content) {
    // The test's own name keeps tests from sharing a file. The bare name is returned because
    // setfile with 0 looks in the Windows folder.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->name()) + ".ini";
    EXPECT_TRUE(ulvtest::writeFile(w32::folders::windowsFolder() + "/" + name, content));
    return name;
}

// Gives a failed getstring its own marker text, which keeps a refusal apart from a default that
// was handed out. size must not exceed the 64 bytes of buf.
std::string get(inifile_c& ini, const char* key, const char* def = "<none>", int size = 64) {
    char buf[64] = "untouched";
    return ini.getstring(key, def, buf, size) ? std::string(buf) : std::string("<fail>");
}

}  // namespace

TEST(IniFile, States) {
    std::string first = iniFile("[s]\nk=first\n");
    inifile_c ini;
    char buf[16];
    DWORD n = 0;
    EXPECT_EQ(ini.setsection("s"), 0);  // no file yet
    EXPECT_EQ(ini.deletesection("s"), 0);
    ASSERT_EQ(ini.setfile(first.c_str(), 0, nullptr), 1);
    EXPECT_EQ(ini.setfile("other.ini", 0, nullptr), 0);  // keeps the first
    // No section: the key operations refuse.
    EXPECT_EQ(ini.getstring("k", "d", buf, 16), 0);
    EXPECT_EQ(ini.getnumber("k", 1, &n), 0);
    EXPECT_EQ(ini.setstring("k", "v"), 0);
    EXPECT_EQ(ini.deletekey("k"), 0);
    ASSERT_EQ(ini.setsection("s"), 1);
    EXPECT_EQ(get(ini, "k"), "first");
    EXPECT_EQ(ini.clearsection(), 1);
    EXPECT_EQ(get(ini, "k"), "<fail>");
    // Null texts refuse.
    ASSERT_EQ(ini.setsection("s"), 1);
    EXPECT_EQ(ini.getstring("k", nullptr, buf, 16), 0);
    EXPECT_EQ(ini.getstring(nullptr, "d", buf, 16), 0);
    EXPECT_EQ(ini.getstring("k", "d", buf, 0), 0);
    EXPECT_EQ(ini.setstring("k", nullptr), 0);
    EXPECT_EQ(ini.setfile(nullptr, 0, nullptr), 0);
    // After close another file can be bound.
    EXPECT_EQ(ini.close(), 1);
    EXPECT_EQ(get(ini, "k"), "<fail>");
    EXPECT_EQ(ini.setfile("other.ini", 0, nullptr), 1);
}

TEST(IniFile, ReadsAndWrites) {
    std::string name = iniFile("[a]\nlong=0123456789\nkeep=1\n[b]\nx=1\n");
    inifile_c ini;
    ASSERT_EQ(ini.setfile(name.c_str(), 0, nullptr), 1);
    ASSERT_EQ(ini.setsection("a"), 1);
    // A missing key still counts as success and yields the default; otherwise the failure marker
    // would come back.
    EXPECT_EQ(get(ini, "missing", "dflt"), "dflt");
    EXPECT_EQ(get(ini, "long", "", 5), "0123");  // cut to fit
    EXPECT_EQ(ini.setstring("new", "v a l"), 1);
    EXPECT_EQ(ini.setnumber("seven", 7), 1);
    EXPECT_EQ(ini.deletekey("keep"), 1);
    // deletesection needs no current section and removes the named one.
    ini.clearsection();
    EXPECT_EQ(ini.deletesection("b"), 1);
    // Reads the file while ini is still open, so the changes must reach the disk without waiting
    // for close.
    std::string text = ulvtest::readFile(w32::folders::windowsFolder() + "/" + name);
    EXPECT_NE(text.find("new=v a l"), std::string::npos) << text;
    EXPECT_NE(text.find("seven=7"), std::string::npos) << text;
    EXPECT_EQ(text.find("keep"), std::string::npos) << text;
    EXPECT_EQ(text.find("[b]"), std::string::npos) << text;
}

TEST(IniFile, NarrowTextIsCutWholeCharacters) {
    // The literal is split before e because e is a hex digit and would be taken into the escape
    // \x9F.
    std::string name = iniFile("\xEF\xBB\xBF[s]\nk=Gr\xC3\xBC\xC3\x9F" "e\n");  // UTF-8 with BOM
    inifile_c ini;
    ASSERT_EQ(ini.setfile(name.c_str(), 0, nullptr), 1);
    ASSERT_EQ(ini.setsection("s"), 1);
    EXPECT_EQ(get(ini, "k"), "Gr\xC3\xBC\xC3\x9F" "e");
    // Six bytes leave five for text. Gr and the two bytes \xC3\xBC take four; \xC3\x9F needs two
    // more, so it is left out whole.
    EXPECT_EQ(get(ini, "k", "", 6), "Gr\xC3\xBC");
}

TEST(IniFile, Numbers) {
    std::string name = iniFile("[n]\nmixed=12ab3\nneg=-5\nempty=\nbig=99999999999\n");
    inifile_c ini;
    ASSERT_EQ(ini.setfile(name.c_str(), 0, nullptr), 1);
    ASSERT_EQ(ini.setsection("n"), 1);
    // Digits are gathered and other characters skipped, so 12ab3 gives 123 and -5 gives 5. An
    // empty value gives 0, not the default 9. Values above 2147483647 are held at that limit,
    // defaults included: 4294967295 comes back as 2147483647.
    struct Case {
        const char* key;
        DWORD def;
        DWORD want;
    } cases[] = {
        {"mixed", 0, 123},      {"neg", 0, 5},          {"missing", 17, 17},
        {"missing", 4294967295u, 2147483647u},          {"empty", 9, 0},
        {"big", 0, 2147483647u},
    };
    for (const auto& c : cases) {
        // None of the expected values equals this start value, so a call that leaves n alone is
        // caught.
        DWORD n = 0xDEAD;
        EXPECT_EQ(ini.getnumber(c.key, c.def, &n), 1) << c.key;
        EXPECT_EQ(n, c.want) << c.key << " default " << c.def;
    }
}

TEST(IniFile, BesideTheModule) {
    char16_t program[4096];
    ASSERT_GT(w32::GetModuleFileNameW(nullptr, program, 4096), 0u);
    std::u16string p(program);
    std::string dir(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(p.rfind(u'/') + 1));
    // The name is this run's own: other runs of the program share its folder.
    const std::string name = "helperlib_inifile_beside." + std::to_string(getpid()) + "." +
                             std::to_string(std::random_device{}()) + ".ini";
    const std::string path = dir + name;
    // Removes the file on leaving the test, also when an ASSERT returns early. It refers to path,
    // which must therefore be declared first.
    struct Remove {
        const std::string& path;
        ~Remove() { std::remove(path.c_str()); }
    } remove{path};
    ASSERT_TRUE(ulvtest::writeFile(path, "[s]\nk=beside\n"));
    inifile_c ini;
    EXPECT_EQ(ini.setfile(name.c_str(), 1, nullptr), 1);
    ini.setsection("s");
    EXPECT_EQ(get(ini, "k"), "beside");
    // A module that is not loaded gives no path and binds no file.
    inifile_c none;
    EXPECT_EQ(none.setfile("x.ini", 1, reinterpret_cast<w32::HMODULE>(0x1234)), 0);
    EXPECT_EQ(none.setfile("x.ini", 0, nullptr), 1);
}

TEST(IniFile, ThroughIniFileMapping) {
    // bxprog.ini mapped to HKCU\Software\Ulv\bxprog\<section>.
    ulvhlps::registry_c map(ulvhlps::registry_c::localmachine);
    // The key is named after the ini file, and the section name is added to the mapped path, which
    // is why the values go under Options below.
    ASSERT_EQ(map.open("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\bxprog.ini", 3), 1);
    ASSERT_EQ(map.setstring(u"", u"USR:Software\\Ulv\\bxprog", 0), 1);
    map.close();
    ulvhlps::registry_c user(ulvhlps::registry_c::currentuser);
    ASSERT_EQ(user.open("Software\\Ulv\\bxprog\\Options", 3), 1);
    ASSERT_EQ(user.setstring("Mode", "from registry", 0), 1);
    ASSERT_EQ(user.setstring("Count", "41", 0), 1);
    user.close();
    // A file of the same name says otherwise: the mapping wins.
    ASSERT_TRUE(ulvtest::writeFile(w32::folders::windowsFolder() + "/bxprog.ini", "[Options]\nMode=from file\n"));

    inifile_c ini;
    ASSERT_EQ(ini.setfile("bxprog.ini", 0, nullptr), 1);
    ASSERT_EQ(ini.setsection("Options"), 1);
    EXPECT_EQ(get(ini, "Mode"), "from registry");
    DWORD n = 0;
    EXPECT_EQ(ini.getnumber("Count", 0, &n), 1);
    EXPECT_EQ(n, 41u);
    EXPECT_EQ(ini.setnumber("Count", 42), 1);
    // Reads through registry_c, past ini: the 42 must be in the registry, where the mapping sent
    // the write.
    ASSERT_EQ(user.open("Software\\Ulv\\bxprog\\Options", 0), 1);
    char buf[16];
    EXPECT_EQ(user.getstring("Count", buf, 16), 1);
    EXPECT_STREQ(buf, "42");
}
