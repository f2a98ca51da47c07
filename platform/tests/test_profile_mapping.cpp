// Ini-file mapping: profile calls for a mapped file read and write the
// registry locations its IniFileMapping key names.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "sandbox.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/profile.h"
#include "w32/registry.h"

using namespace w32;

namespace {

// Ends in a backslash so that a file name can be appended directly. A further "\\Options" after
// the file name gives the subkey form that maps single keys of a section.
const std::u16string kMapping = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\";

// Creates the key with its whole path if needed and stores text as REG_SZ. The byte count includes
// the terminator, so "1" is stored as (1 + 1) * 2 = 4 bytes. An empty name sets the key's default
// value. A failed ASSERT leaves this helper but does not stop the calling test.
void regSet(HKEY root, const std::u16string& path, const char16_t* name, const std::u16string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * 2)),
              0);
    RegCloseKey(key);
}

// A missing key, a missing value and a failed query all come back as nullopt, which is what the
// EXPECT_FALSE checks on this function rely on. The stored type is not looked at.
std::optional<std::u16string> regGet(HKEY root, const std::u16string& path, const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != 0) return std::nullopt;
    char16_t buf[256] = {};
    // Keeps the last two of the 512 bytes out of reach, so the zeroed buffer still ends the text
    // when the data was stored without a terminator.
    DWORD size = sizeof buf - 2, type = 0;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (rc != 0) return std::nullopt;
    return std::u16string(buf);
}

bool regKeyExists(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != 0) return false;
    RegCloseKey(key);
    return true;
}

// Google Test builds a new fixture, and with it a new box, for each test. The tests reuse
// bxprog.ini with different mappings and count on starting without those of another test.
class Mapping : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    // Path of the real file on disk, for checking what the profile calls did to it; the profile
    // calls themselves get the bare name.
    std::string ini(const std::string& name) { return folders::windowsFolder() + "/" + name; }
    // The mapping itself always goes to HKEY_LOCAL_MACHINE, even when its target is a USR:
    // location. An empty section sets the default value, which covers the sections without a value
    // of their own.
    void map(const std::u16string& file, const char16_t* section, const std::u16string& target) {
        regSet(HKEY_LOCAL_MACHINE, kMapping + file, section, target);
    }
    std::u16string get(const char16_t* section, const char16_t* key, const char16_t* file,
                       const char16_t* def = u"<default>") {
        // The call returns the length without the terminator, so n characters are the whole value.
        // The default "<default>" tells a key found nowhere from one with an empty value.
        char16_t buf[256];
        DWORD n = GetPrivateProfileStringW(section, key, def, buf, 256, file);
        return std::u16string(buf, n);
    }
    // A list result with its NULs made visible as '|'.
    std::u16string list(const char16_t* section, const char16_t* file) {
        // A null key asks for the key names of a section, a null section for the section names.
        // Every name ends in a NUL and n leaves out only the closing extra one: "General" and
        // "Local" give 8 + 6 = 14 characters, shown as "General|Local|".
        char16_t buf[512];
        DWORD n = GetPrivateProfileStringW(section, nullptr, u"", buf, 512, file);
        std::u16string s(buf, n);
        for (auto& c : s)
            if (c == 0) c = u'|';
        return s;
    }
};

// The installer's mapping: the default value maps every section to a subkey
// named after it.
TEST_F(Mapping, DefaultValueMapsEverySectionToItsSubkey) {
    // Where the mapping below leads: SYS: stands for HKEY_LOCAL_MACHINE\SOFTWARE, and the section
    // name is added as a last subkey, so [General] lives in data\General.
    const std::u16string data = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini";
    map(u"bxprog.ini", u"", u"SYS:Ulv FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini");
    // ClientProgram gets a different value in the registry, while OnlyInFile and [Local] exist
    // just here, so each later read shows which of the two sources answered.
    const std::string fileBytes = "[General]\r\nClientProgram=from file\r\nOnlyInFile=f\r\n[Local]\r\nx=1\r\n";
    ASSERT_TRUE(ulvtest::writeFile(ini("bxprog.ini"), fileBytes));

    EXPECT_TRUE(WritePrivateProfileStringW(u"General", u"ClientProgram", u"bxform", u"bxprog.ini"));
    EXPECT_EQ(regGet(HKEY_LOCAL_MACHINE, data + u"\\General", u"ClientProgram"), u"bxform");
    EXPECT_EQ(ulvtest::readFile(ini("bxprog.ini")), fileBytes);  // the file stays untouched

    // Read back, also with another case and a full path to a file of that name.
    EXPECT_EQ(get(u"general", u"CLIENTPROGRAM", u"bxprog.ini"), u"bxform");
    EXPECT_EQ(get(u"General", u"ClientProgram", u"/elsewhere/BXPROG.INI"), u"bxform");
    char abuf[32];
    // 6 is the length of "bxform" without its terminator; the A form follows the same mapping.
    EXPECT_EQ(GetPrivateProfileStringA("General", "ClientProgram", "", abuf, sizeof abuf, "bxprog.ini"), 6u);
    // A key the registry lacks falls back to the file (no '@').
    EXPECT_EQ(get(u"General", u"OnlyInFile", u"bxprog.ini"), u"f");
    // The list joins both sources, and ClientProgram, present in both, appears once.
    EXPECT_EQ(list(u"General", u"bxprog.ini"), u"ClientProgram|OnlyInFile|");
    EXPECT_EQ(list(nullptr, u"bxprog.ini"), u"General|Local|");

    // Deleting the section removes its key; the file's copy shows again.
    EXPECT_TRUE(WritePrivateProfileStringW(u"General", nullptr, nullptr, u"bxprog.ini"));
    EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, data + u"\\General"));
    EXPECT_EQ(get(u"General", u"ClientProgram", u"bxprog.ini"), u"from file");
    EXPECT_EQ(ulvtest::readFile(ini("bxprog.ini")), fileBytes);

    // The installer's reload request changes nothing.
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, u"bxprog.ini"));
}

// One file with five mapped sections, each with its own prefixes. '!' also writes the file, '@'
// stops reads from falling back to it, and '#' alone behaves here like no prefix. Prefixes
// combine, and usr: is taken without regard to case.
TEST_F(Mapping, PrefixesOfANamedSectionValue) {
    struct Case {
        const char16_t* section;
        std::u16string target;
        HKEY root;
        // The target written out in full: USR: adds nothing below HKEY_CURRENT_USER, while SYS:
        // adds SOFTWARE, so SYS:T\logon becomes SOFTWARE\T\logon.
        std::u16string path;
        bool fileWritten;
        bool fileRead;  // a value missing in the registry comes from the file
    } cases[] = {
        {u"User", u"USR:Software\\Ulv FAX & VOICE\\bxprog", HKEY_CURRENT_USER, u"Software\\Ulv FAX & VOICE\\bxprog",
         false, true},
        {u"Both", u"!USR:Software\\T\\both", HKEY_CURRENT_USER, u"Software\\T\\both", true, true},
        {u"RegOnly", u"@SYS:T\\regonly", HKEY_LOCAL_MACHINE, u"SOFTWARE\\T\\regonly", false, false},
        {u"Logon", u"#SYS:T\\logon", HKEY_LOCAL_MACHINE, u"SOFTWARE\\T\\logon", false, true},
        {u"All", u"!@#usr:Software\\T\\all", HKEY_CURRENT_USER, u"Software\\T\\all", true, false},
    };
    for (const auto& c : cases) map(u"ulv_log.ini", c.section, c.target);
    for (const auto& c : cases) {
        // Narrows the name character by character, which works because the section names in the
        // table are ASCII.
        std::string name(c.section, c.section + std::char_traits<char16_t>::length(c.section));
        // Starts each case from a file with just its own section. The old value of k would show
        // through if a read missed the registry.
        ASSERT_TRUE(ulvtest::writeFile(ini("ulv_log.ini"), "[" + name + "]\nfileonly=f\nk=old\n"));
        const std::string before = ulvtest::readFile(ini("ulv_log.ini"));
        EXPECT_TRUE(WritePrivateProfileStringW(c.section, u"k", u"new", u"ulv_log.ini")) << name;
        EXPECT_EQ(regGet(c.root, c.path, u"k"), u"new") << name;
        const std::string after = ulvtest::readFile(ini("ulv_log.ini"));
        // With '!' just the value of k changes, and the other line and the LF line ends stay.
        // Otherwise the file must match byte for byte.
        EXPECT_EQ(after, c.fileWritten ? "[" + name + "]\nfileonly=f\nk=new\n" : before) << name;
        EXPECT_EQ(get(c.section, u"k", u"ulv_log.ini"), u"new") << name;
        EXPECT_EQ(get(c.section, u"fileonly", u"ulv_log.ini"), c.fileRead ? u"f" : u"<default>") << name;
    }
    // Sections the mapping does not name stay in the file (there is no default value).
    EXPECT_TRUE(WritePrivateProfileStringW(u"Plain", u"p", u"1", u"ulv_log.ini"));
    // The new section takes over the LF line ends of the existing file; a file made from nothing
    // gets CRLF, as the odd.ini test shows.
    EXPECT_NE(ulvtest::readFile(ini("ulv_log.ini")).find("[Plain]\np=1"), std::string::npos);
    EXPECT_EQ(get(u"Plain", u"p", u"ulv_log.ini"), u"1");
}

TEST_F(Mapping, SubkeyMapsSingleKeysAndTheRest) {
    // Here the section is a subkey of the file's key: a named value maps the one ini key of that
    // name, and the default value maps the others. The target names a registry key, and the ini
    // key becomes a value inside it.
    regSet(HKEY_LOCAL_MACHINE, kMapping + u"bxclient.ini\\Options", u"Special", u"USR:Software\\T\\special");
    regSet(HKEY_LOCAL_MACHINE, kMapping + u"bxclient.ini\\Options", u"", u"SYS:T\\options");
    EXPECT_TRUE(WritePrivateProfileStringW(u"Options", u"special", u"1", u"bxclient.ini"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Options", u"Other", u"2", u"bxclient.ini"));
    EXPECT_EQ(regGet(HKEY_CURRENT_USER, u"Software\\T\\special", u"special"), u"1");
    EXPECT_EQ(regGet(HKEY_LOCAL_MACHINE, u"SOFTWARE\\T\\options", u"Other"), u"2");
    // A key with a mapping of its own must not also land in the location for the rest.
    EXPECT_FALSE(regGet(HKEY_LOCAL_MACHINE, u"SOFTWARE\\T\\options", u"special"));
    EXPECT_FALSE(std::filesystem::exists(ini("bxclient.ini")));
    EXPECT_EQ(get(u"Options", u"SPECIAL", u"bxclient.ini"), u"1");
    EXPECT_EQ(GetPrivateProfileIntW(u"Options", u"other", 0, u"bxclient.ini"), 2u);
    // Keys mapped one by one are listed as the mapping spells them.
    EXPECT_EQ(list(u"Options", u"bxclient.ini"), u"Special|Other|");
    EXPECT_EQ(list(nullptr, u"bxclient.ini"), u"Options|");

    // A null value deletes the key at its own mapped location. No file exists to fall back to, so
    // the next read gives the default.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Options", u"Special", nullptr, u"bxclient.ini"));
    EXPECT_FALSE(regGet(HKEY_CURRENT_USER, u"Software\\T\\special", u"special"));
    EXPECT_EQ(get(u"Options", u"Special", u"bxclient.ini"), u"<default>");
}

TEST_F(Mapping, SectionCallsGoThroughTheMapping) {
    map(u"bxprog.ini", u"", u"SYS:Ulv\\m");
    // The pairs are separated by NULs, and the literal's own terminator supplies the second
    // closing NUL. Blanks around names and values are dropped, so " b = two " is stored as b with
    // "two".
    EXPECT_TRUE(WritePrivateProfileSectionW(u"General", u"a=1\0 b = two \0", u"bxprog.ini"));
    EXPECT_EQ(regGet(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Ulv\\m\\General", u"b"), u"two");
    char16_t buf[64];
    DWORD n = GetPrivateProfileSectionW(u"general", buf, 64, u"bxprog.ini");
    // n is 4 + 6 = 10 for "a=1" and "b=two" with their NULs, and n + 1 takes in the closing one.
    // The explicit 11 is needed because a string built from the literal alone would stop at its
    // first NUL.
    EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"a=1\0b=two\0\0", 11));
    // Replacing drops the keys not given again.
    EXPECT_TRUE(WritePrivateProfileSectionW(u"General", u"c=3\0", u"bxprog.ini"));
    EXPECT_FALSE(regGet(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Ulv\\m\\General", u"a"));
    EXPECT_EQ(get(u"General", u"c", u"bxprog.ini"), u"3");
    EXPECT_FALSE(std::filesystem::exists(ini("bxprog.ini")));
}

TEST_F(Mapping, UnusableMappingTextsLeaveTheFileInCharge) {
    map(u"odd.ini", u"Sec", u"HKLM\\Software\\X");  // no USR:/SYS: prefix
    EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", u"k", u"v", u"odd.ini"));
    // The whole text shows that the write went to a newly made file, with CRLF line ends.
    EXPECT_EQ(ulvtest::readFile(ini("odd.ini")), "[Sec]\r\nk=v\r\n");
    EXPECT_EQ(get(u"Sec", u"k", u"odd.ini"), u"v");
}

}  // namespace
