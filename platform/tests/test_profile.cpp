// The profile functions on ini files: reading rules, cut results, lists,
// byte-for-byte edits, encodings, limits.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "child_process.h"
#include "fifoguard.h"
#include "otheruser.h"
#include "sandbox.h"
#include "targetrig.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/profile.h"
#include "w32/text.h"
#include "w32/userfile.h"

using namespace w32;

namespace {

class Profile : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    std::string ini(const std::string& name = "test.ini") { return folders::windowsFolder() + "/" + name; }
    void put(const std::string& bytes, const std::string& name = "test.ini") {
        ASSERT_TRUE(ulvtest::writeFile(ini(name), bytes));
    }
    std::string content(const std::string& name = "test.ini") { return ulvtest::readFile(ini(name)); }

    struct Got {
        DWORD ret;
        std::u16string text;  // buffer content up to size (NULs kept for lists)
    };
    // GetPrivateProfileStringW with null-able names; returns the whole buffer.
    Got get(const char16_t* section, const char16_t* key, const char16_t* def, DWORD size,
            const char16_t* file = u"test.ini") {
        std::u16string buf(size + 1, u'#');
        DWORD ret = GetPrivateProfileStringW(section, key, def, buf.data(), size, file);
        buf.resize(size);
        return {ret, buf};
    }
    std::string value(const char* section, const char* key, const char* def = "") {
        char buf[256];
        DWORD n = GetPrivateProfileStringA(section, key, def, buf, sizeof buf, "test.ini");
        return std::string(buf, n);
    }
};

const char kSample[] =
    "; leading comment\r\n"
    "[General]\r\n"
    "  Plain =  value with spaces  \r\n"
    "Quoted=\"  quoted  \"\r\n"
    "Single='single'\r\n"
    "Mismatch=\"abc'\r\n"
    "OnlyQuote=\"\r\n"
    "Empty=\r\n"
    "Inner=a \"b\" c ; not a comment\r\n"
    "NoEquals line\r\n"
    ";Hidden=1\r\n"
    "Tabbed\t=\tx\t\r\n"
    "\r\n"
    "[general]\r\n"
    "Plain=second section ignored\r\n"
    "Extra=only in the second\r\n"
    "[Dups]\r\n"
    "k=first\r\n"
    "K=second\r\n"
    "[  Spaced Name  ]\r\n"
    "a=1\r\n"
    "[\xC3\x84rger]\r\n"
    "\xC3\xA4=umlaut\r\n";

TEST_F(Profile, ValuesAreTrimmedUnquotedAndFoundWithoutCase) {
    put(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* want;
    } cases[] = {
        {"General", "Plain", "", "value with spaces"},
        {"GENERAL", "plain", "", "value with spaces"},
        {"  General ", " PLAIN\t", "", "value with spaces"},
        {"General", "Quoted", "", "  quoted  "},
        {"General", "Single", "", "single"},
        {"General", "Mismatch", "", "\"abc'"},
        {"General", "OnlyQuote", "", "\""},
        {"General", "Empty", "dflt", ""},
        {"General", "Inner", "", "a \"b\" c ; not a comment"},
        {"General", "NoEquals line", "dflt", ""},
        {"General", "Tabbed", "", "x"},
        {"General", ";Hidden", "dflt", "dflt"},
        {"General", "Extra", "dflt", "dflt"},           // duplicate section: the first wins
        {"Dups", "k", "", "first"},                      // duplicate key: the first wins
        {"Spaced Name", "A", "", "1"},
        {"\xC3\xA4RGER", "\xC3\x84", "", "umlaut"},      // case-blind beyond ASCII
        {"General", "Missing", "def  \t", "def"},        // trailing blanks of the default go
        {"General", "Missing", "  lead", "  lead"},      // leading ones stay
        {"Nowhere", "Plain", "d", "d"},
    };
    for (const auto& c : cases) EXPECT_EQ(value(c.section, c.key, c.def), c.want) << c.section << "/" << c.key;
    char buf[16];
    EXPECT_EQ(GetPrivateProfileStringA("General", "Missing", nullptr, buf, sizeof buf, "test.ini"), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST_F(Profile, ResultsAreCutToTheBuffer) {
    put("[s]\nv=abcdef\n");
    struct Case {
        const char16_t* key;
        const char16_t* def;
        DWORD size;
        DWORD ret;
        std::u16string buf;
    } cases[] = {
        {u"v", u"", 0, 0, u""},
        {u"v", u"", 1, 0, std::u16string(1, 0)},
        {u"v", u"", 2, 1, std::u16string(u"a\0", 2)},
        {u"v", u"", 6, 5, std::u16string(u"abcde\0", 6)},
        {u"v", u"", 7, 6, std::u16string(u"abcdef\0", 7)},
        {u"none", u"xyz", 2, 1, std::u16string(u"x\0", 2)},
        {u"none", u"xyz", 4, 3, std::u16string(u"xyz\0", 4)},
    };
    for (const auto& c : cases) {
        Got g = get(u"s", c.key, c.def, c.size);
        EXPECT_EQ(g.ret, c.ret) << c.size;
        EXPECT_EQ(g.text, c.buf) << c.size;
    }
    get(u"s", u"v", u"", 3);
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
}

TEST_F(Profile, SectionAndKeyListsAreDoubleNulTerminatedAndCut) {
    put("[A]\nx=1\ny=2\n[B]\n[a]\nz=3\n[C]\n");
    const std::u16string full(u"A\0B\0C\0\0", 7);
    struct Case {
        DWORD size;
        DWORD ret;
        std::u16string buf;
    } cases[] = {
        {7, 6, full},
        {20, 6, full + std::u16string(13, u'#')},
        {6, 4, std::u16string(u"A\0B\0\0\0", 6)},
        {5, 3, std::u16string(u"A\0B\0\0", 5)},
        {4, 2, std::u16string(u"A\0\0\0", 4)},
        {2, 0, std::u16string(u"\0\0", 2)},
        {1, 0, std::u16string(1, 0)},
    };
    for (const auto& c : cases) {
        Got g = get(nullptr, nullptr, u"ignored", c.size);
        EXPECT_EQ(g.ret, c.ret) << c.size;
        EXPECT_EQ(g.text, c.buf.substr(0, c.size)) << c.size;
    }
    std::u16string buf(16, u'#');
    EXPECT_EQ(GetPrivateProfileSectionNamesW(buf.data(), 16, u"test.ini"), 6u);
    EXPECT_EQ(buf.substr(0, 7), full);

    Got keys = get(u"a", nullptr, u"", 10);
    EXPECT_EQ(keys.ret, 4u);
    EXPECT_EQ(keys.text.substr(0, 5), std::u16string(u"x\0y\0\0", 5));
    // A section without keys, or none at all, gives the default, also ended as a list.
    Got none = get(u"B", nullptr, u"dd", 6);
    EXPECT_EQ(none.ret, 2u);
    EXPECT_EQ(none.text.substr(0, 4), std::u16string(u"dd\0\0", 4));
    EXPECT_EQ(get(u"Q", nullptr, nullptr, 4).text.substr(0, 2), std::u16string(u"\0\0", 2));
}

TEST_F(Profile, EmptyAndMissingFilesGiveEmptyListsAndDefaults) {
    put("");
    EXPECT_EQ(get(nullptr, nullptr, nullptr, 4).text.substr(0, 2), std::u16string(u"\0\0", 2));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    Got g = get(u"s", u"k", u"fallback", 20, u"missing.ini");
    EXPECT_EQ(g.ret, 8u);
    EXPECT_EQ(g.text.substr(0, 9), std::u16string(u"fallback\0", 9));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(get(nullptr, nullptr, nullptr, 4, u"missing.ini").ret, 0u);
    EXPECT_FALSE(std::filesystem::exists(ini("missing.ini")));
}

TEST_F(Profile, SectionListsEntriesWithoutComments) {
    put(kSample);
    char buf[512];
    DWORD n = GetPrivateProfileSectionA("general", buf, sizeof buf, "test.ini");
    std::string want = std::string("Plain=value with spaces\0", 24) + std::string("Quoted=\"  quoted  \"\0", 20) +
           std::string("Single='single'\0", 16) + std::string("Mismatch=\"abc'\0", 15) +
           std::string("OnlyQuote=\"\0", 12) + std::string("Empty=\0", 7) +
           std::string("Inner=a \"b\" c ; not a comment\0", 30) + std::string("NoEquals line\0", 14) +
           std::string("Tabbed=x\0", 9);
    EXPECT_EQ(n, want.size());
    EXPECT_EQ(std::string(buf, n + 1), want + '\0');
    // Cut: size - 2, two NULs at the end.
    n = GetPrivateProfileSectionA("General", buf, 10, "test.ini");
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(std::string(buf, 10), std::string("Plain=va\0\0", 10));
    EXPECT_EQ(GetPrivateProfileSectionA("nowhere", buf, sizeof buf, "test.ini"), 0u);
    EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
}

TEST_F(Profile, IntegersAsWindowsReadsThem) {
    put("[n]\na=42\nb=-5\nc=+7\nd=0x1F\ne=102abc\nf=abc\ng=\nh=  12  \ni=0b101\nj=0o17\nk=4294967297\n");
    struct Case {
        const char* key;
        UINT want;
    } cases[] = {
        {"a", 42},  {"b", static_cast<UINT>(-5)}, {"c", 7},  {"d", 31}, {"e", 102}, {"f", 0},
        {"g", 99},  {"h", 12}, {"i", 5},  {"j", 15}, {"k", 1},  {"missing", 99},
    };
    for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntA("n", c.key, 99, "test.ini"), c.want) << c.key;
    EXPECT_EQ(GetPrivateProfileIntW(u"N", u"D", 0, u"test.ini"), 31u);
    EXPECT_EQ(GetPrivateProfileIntW(u"n", u"x", -3, u"none.ini"), static_cast<UINT>(-3));
}

// Every write keeps each other line as it was, byte for byte.
TEST_F(Profile, WritesChangeOnlyTheirLines) {
    const std::string original =
        "; top comment\r\n"
        "[One]\r\n"
        "  alpha = 1   \r\n"
        "; about beta\r\n"
        "beta=2\r\n"
        "\r\n"
        "; about Two\r\n"
        "[Two]\r\n"
        "gamma=3\r\n"
        "[Three]\r\n"
        "delta=4";  // no line end at the end
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
        std::string want;
    } cases[] = {
        {"change", "one", "ALPHA", "10",
         "; top comment\r\n[One]\r\n  alpha = 10\r\n; about beta\r\nbeta=2\r\n\r\n; about Two\r\n[Two]\r\ngamma=3\r\n"
         "[Three]\r\ndelta=4"},
        {"same value", "One", "beta", "2", original},
        {"add to section", "One", "eps", "5",
         "; top comment\r\n[One]\r\n  alpha = 1   \r\n; about beta\r\nbeta=2\r\neps=5\r\n\r\n; about Two\r\n[Two]\r\n"
         "gamma=3\r\n[Three]\r\ndelta=4"},
        {"add to last section", "Three", "zeta", "6",
         "; top comment\r\n[One]\r\n  alpha = 1   \r\n; about beta\r\nbeta=2\r\n\r\n; about Two\r\n[Two]\r\ngamma=3\r\n"
         "[Three]\r\ndelta=4\r\nzeta=6\r\n"},
        {"new section", "Four", "eta", "7",
         "; top comment\r\n[One]\r\n  alpha = 1   \r\n; about beta\r\nbeta=2\r\n\r\n; about Two\r\n[Two]\r\ngamma=3\r\n"
         "[Three]\r\ndelta=4\r\n[Four]\r\neta=7\r\n"},
        {"delete key", "One", "beta", nullptr,
         "; top comment\r\n[One]\r\n  alpha = 1   \r\n; about beta\r\n\r\n; about Two\r\n[Two]\r\ngamma=3\r\n"
         "[Three]\r\ndelta=4"},
        {"delete missing key", "One", "nothing", nullptr, original},
        {"delete section", "ONE", nullptr, nullptr,
         "; top comment\r\n\r\n; about Two\r\n[Two]\r\ngamma=3\r\n[Three]\r\ndelta=4"},
        {"delete last section", "Three", nullptr, nullptr,
         "; top comment\r\n[One]\r\n  alpha = 1   \r\n; about beta\r\nbeta=2\r\n\r\n; about Two\r\n[Two]\r\n"
         "gamma=3\r\n"},
    };
    for (const auto& c : cases) {
        put(original);
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, "test.ini")) << c.name;
        EXPECT_EQ(content(), c.want) << c.name;
    }
    // No temporary file is left beside it.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(folders::windowsFolder())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(Profile, NewFilesAndSectionsFollowTheLineEndsOfTheFile) {
    put("[a]\nx=1\n");
    EXPECT_TRUE(WritePrivateProfileStringW(u"b", u"y", u"2", u"test.ini"));
    EXPECT_EQ(content(), "[a]\nx=1\n[b]\ny=2\n");
    // A new file (and the Windows folder) is created, ANSI with CR LF.
    std::filesystem::remove_all(folders::windowsFolder());
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v\xC3\xA9", "fresh.ini"));
    EXPECT_EQ(content("fresh.ini"), "[S]\r\nk=v\xC3\xA9\r\n");
    // Deleting from a missing file succeeds and creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, "other.ini"));
    EXPECT_FALSE(std::filesystem::exists(ini("other.ini")));
}

TEST_F(Profile, PathsWithAFolderAreTakenAsTheyStand) {
    std::string dir = box.path("work");
    std::filesystem::create_directories(dir + "/sub");
    const auto before = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "rel", "sub/r.ini"));
    EXPECT_EQ(ulvtest::readFile(dir + "/sub/r.ini"), "[s]\r\nk=rel\r\n");
    EXPECT_EQ(value("s", "k", "none"), "none");  // not the Windows folder's test.ini
    std::string abs = dir + "/sub/r.ini";
    char buf[8];
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, sizeof buf, abs.c_str()), 3u);
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", "nofolder/x.ini"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    std::filesystem::current_path(before);
}

// A narrow name with bytes that are not UTF-8 names that very file (bare in
// the Windows folder, or with a folder of such a name), read back by it; a
// wide name holding a surrogate without its pair names none and is refused.
TEST_F(Profile, NamesThatAreNotUtf8NameThatVeryFile) {
    const std::string folder = box.path("d\xE9");
    std::filesystem::create_directories(folder);
    const std::string files[] = {"bare\xFF.ini", folder + "/in\xE9\xFF.ini"};
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "exact", name.c_str()));
        const std::string path = name[0] == '/' ? name : ini(name);
        EXPECT_EQ(ulvtest::readFile(path), "[s]\r\nk=exact\r\n");
        char buf[16] = {};
        EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, sizeof buf, name.c_str()), 5u);
        EXPECT_STREQ(buf, "exact");
        EXPECT_TRUE(WritePrivateProfileSectionA("t", "a=1\0", name.c_str()));
        EXPECT_EQ(GetPrivateProfileIntA("t", "a", 0, name.c_str()), 1u);
    }
    // Nothing under another name (U+FFFD for the bytes).
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"in\xE9\xFF.ini"});
    for (const auto& e : std::filesystem::directory_iterator(folders::windowsFolder()))
        EXPECT_EQ(e.path().filename().string().find("\xEF\xBF\xBD"), std::string::npos) << e.path();

    const std::u16string lone = u"lone" + std::u16string(1, char16_t(0xD800)) + u".ini";
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", lone.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    for (const auto& e : std::filesystem::directory_iterator(folders::windowsFolder()))
        EXPECT_EQ(e.path().filename().string().rfind("lone", 0), std::string::npos) << e.path();
}

TEST_F(Profile, Utf16FilesAreReadAndWrittenBackAsUtf16) {
    auto utf16 = [](const std::u16string& s) {
        std::string b = "\xFF\xFE";
        for (char16_t c : s) {
            b.push_back(static_cast<char>(c & 0xFF));
            b.push_back(static_cast<char>(c >> 8));
        }
        return b;
    };
    const std::u16string body = u"; Kommentar\r\n[Gr\u00FC\u00DFe]\r\nName= \u00C4rger \U0001F600 \r\nOther=1\r\n";
    put(utf16(body));
    char16_t buf[32];
    DWORD n = GetPrivateProfileStringW(u"GR\u00DC\u00DFE", u"name", u"", buf, 32, u"test.ini");
    EXPECT_EQ(std::u16string(buf, n), u"\u00C4rger \U0001F600");
    EXPECT_EQ(value("Gr\xC3\xBC\xC3\x9F" "e", "Name"), "\xC3\x84rger \xF0\x9F\x98\x80");
    EXPECT_TRUE(WritePrivateProfileStringW(u"Gr\u00FC\u00DFe", u"Other", u"\u20AC", u"test.ini"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Neu", u"k", u"v", u"test.ini"));
    EXPECT_EQ(content(), utf16(u"; Kommentar\r\n[Gr\u00FC\u00DFe]\r\nName= \u00C4rger \U0001F600 \r\nOther=\u20AC\r\n"
                               u"[Neu]\r\nk=v\r\n"));
    // A surrogate pair is never split by a cut.
    n = GetPrivateProfileStringW(u"Gr\u00FC\u00DFe", u"Name", u"", buf, 8, u"test.ini");
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(std::u16string(buf, 6), u"\u00C4rger ");
    EXPECT_EQ(buf[6], 0);
}

TEST_F(Profile, Utf8WithBomIsReadAsUtf8AndKeepsItsBom) {
    put("\xEF\xBB\xBF[s]\r\nk=\xE2\x82\xAC\r\n");
    EXPECT_EQ(value("s", "k"), "\xE2\x82\xAC");
    EXPECT_TRUE(WritePrivateProfileStringA("s", "n", "\xC3\xA9", "test.ini"));
    EXPECT_EQ(content(), "\xEF\xBB\xBF[s]\r\nk=\xE2\x82\xAC\r\nn=\xC3\xA9\r\n");
}

TEST_F(Profile, AnsiCutNeverSplitsAUtf8Sequence) {
    put("[s]\nk=\xC3\xA4\xC3\xB6\xC3\xBC\n");
    char buf[8] = {};
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, 4, "test.ini"), 3u);
    EXPECT_EQ(std::string(buf, 4), std::string("\xC3\xA4\0\0", 4));
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, 7, "test.ini"), 6u);
    EXPECT_STREQ(buf, "\xC3\xA4\xC3\xB6\xC3\xBC");
}

TEST_F(Profile, AnsiCutNeverSplitsADoubleByteCharacter) {
    text::detail::setAnsiCodePage(932);
    EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"\u3042\u3044\u3046", u"test.ini"));
    char buf[8] = {};
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, 4, "test.ini"), 3u);
    EXPECT_EQ(std::string(buf, 4), std::string("\x82\xA0\0\0", 4));
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, 7, "test.ini"), 6u);
    EXPECT_STREQ(buf, "\x82\xA0\x82\xA2\x82\xA4");
    text::detail::setAnsiCodePage(0);
}

TEST_F(Profile, WriteSectionReplacesItsEntries) {
    put("[a]\nx=1\n; inner\ny=2\n; about b\n[b]\nz=3\n");
    EXPECT_TRUE(WritePrivateProfileSectionA("A", "p=1\0q = 2\0plain line\0", "test.ini"));
    EXPECT_EQ(content(), "[a]\np=1\nq = 2\nplain line\n; about b\n[b]\nz=3\n");
    EXPECT_EQ(value("a", "q"), "2");
    EXPECT_TRUE(WritePrivateProfileSectionW(u"new", u"k=v\0", u"test.ini"));
    EXPECT_EQ(value("new", "k"), "v");
    EXPECT_TRUE(WritePrivateProfileSectionA("b", nullptr, "test.ini"));
    EXPECT_EQ(content(), "[a]\np=1\nq = 2\nplain line\n; about b\n[new]\nk=v\n");
}

TEST_F(Profile, RefusedWritesLeaveTheFileAlone) {
    const std::string original = "[s]\nk=1\n";
    put(original);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"s", "k", "line\r\n[x]"}, {"s", "a=b", "v"}, {"s", ";k", "v"}, {"s", "[k", "v"},
        {"s]x", "k", "v"},         {"s\n", "k", "v"}, {nullptr, "k", "v"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, "test.ini")) << c.key;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_FALSE(WritePrivateProfileSectionA("s", "ok=1\0[evil]\0", "test.ini"));
    EXPECT_EQ(content(), original);
    // All three null asks to flush a cache: FALSE, as on Windows, and nothing written.
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, u"test.ini"));
    EXPECT_EQ(content(), original);
}

TEST_F(Profile, FilesOverTheLimitAreNeitherReadNorWritten) {
    std::string big = "[s]\nk=v\n" + std::string(profile::kMaxFileBytes, ';');
    put(big);
    EXPECT_EQ(value("s", "k", "d"), "d");
    EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "w", "test.ini"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(content().size(), big.size());
}

// Ini files come from shares and folders that others write: a FIFO there,
// or a link to one, is refused at once by reads and writes alike, as a
// folder or a device is, and stays as it was.
TEST_F(Profile, WhatIsNotAFileIsRefusedWithoutWaiting) {
    std::filesystem::create_directories(folders::windowsFolder());
    ASSERT_EQ(mkfifo(ini("fifo.ini").c_str(), 0666), 0);
    ASSERT_EQ(symlink(ini("fifo.ini").c_str(), ini("tofifo.ini").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", ini("device.ini").c_str()), 0);
    std::filesystem::create_directory(ini("folder.ini"));
    for (const char* name : {"fifo.ini", "tofifo.ini", "device.ini", "folder.ini"}) {
        SCOPED_TRACE(name);
        char buf[16] = {};
        DWORD got = 1, readError = 0, writeError = 0;
        BOOL wrote = TRUE;
        EXPECT_TRUE(ulvtest::returnsWithoutPeer(ini("fifo.ini"), [&] {
            got = GetPrivateProfileStringA("s", "k", "d", buf, sizeof buf, ini(name).c_str());
            readError = GetLastError();
            wrote = WritePrivateProfileStringA("s", "k", "v", ini(name).c_str());
            writeError = GetLastError();
        }));
        EXPECT_EQ(got, 1u);
        EXPECT_STREQ(buf, "d");
        EXPECT_EQ(readError, ERROR_ACCESS_DENIED);
        EXPECT_FALSE(wrote);
        EXPECT_EQ(writeError, ERROR_ACCESS_DENIED);
    }
    struct stat st;
    ASSERT_EQ(lstat(ini("fifo.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(ini("tofifo.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Every kind of ini name a writer can meet, under a tight and a usual umask:
// a link's file is written and the link kept, a file with other names keeps
// them on its inode, a new file takes 0666 within the umask, a replaced one
// its mode; what is not a file (a device, a FIFO with its reader, a socket,
// a folder) is refused and left as it was. Root's file in a folder that
// another user exchanges with a look-alike holding a link to root's private
// file, write after write, gets neither that file's content nor is it
// written through the link: the old file is read from the very folder the
// new one goes to.
TEST_F(Profile, EveryKindOfIniNameIsWrittenAsItIsOrRefused) {
    std::vector<ulvtest::TargetKind> kinds = ulvtest::allTargetKinds();
    kinds.push_back(ulvtest::TargetKind::folderswap);
    for (mode_t mask : {mode_t(077), mode_t(022)}) {
        for (ulvtest::TargetKind kind : kinds) {
            const std::string folder = box.path("inis" + std::to_string(mask) + ulvtest::targetKindName(kind));
            std::filesystem::create_directories(folder);
            ulvtest::TargetRig rig(folder, kind, "app.ini", "[s]\r\nk=old\r\n");
            if (!rig.available()) continue;
            SCOPED_TRACE(testing::Message() << ulvtest::targetKindName(kind) << " umask " << std::oct << mask);
            const mode_t old = ::umask(mask);
            BOOL wrote = FALSE, anyWrote = FALSE;
            DWORD error = 0;
            for (int round = 0; round < rig.rounds(); ++round) {
                SetLastError(0);
                wrote = WritePrivateProfileStringA("s", "k", "new", rig.name().c_str());
                error = GetLastError();
                anyWrote |= wrote;
            }
            ::umask(old);
            if (kind == ulvtest::TargetKind::folderswap) {
                EXPECT_TRUE(rig.check(anyWrote));
                if (anyWrote) EXPECT_EQ(rig.received(), "[s]\r\nk=new\r\n");
            } else if (rig.holdsContent()) {
                EXPECT_TRUE(wrote) << error;
                EXPECT_EQ(rig.received(), "[s]\r\nk=new\r\n");
                EXPECT_TRUE(rig.check(wrote));
                struct stat st {};
                ASSERT_EQ(::stat(rig.file().c_str(), &st), 0);
                if (kind == ulvtest::TargetKind::absent || kind == ulvtest::TargetKind::danglinglink) {
                    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
                }
            } else {
                // Not a file: refused at once, and the node is still what it was.
                EXPECT_FALSE(wrote);
                EXPECT_EQ(error, ERROR_ACCESS_DENIED);
                // (check() takes a device or FIFO refused here for one written.)
                EXPECT_TRUE(rig.check(kind == ulvtest::TargetKind::neverread ? false : !rig.refused()));
            }
        }
    }
}

TEST_F(Profile, OverlongLinesAreKeptButNotRead) {
    std::string longLine = "long=" + std::string(profile::kMaxLineChars, 'x') + "\n";
    put("[s]\n" + longLine + "k=1\n");
    EXPECT_EQ(value("s", "long", "d"), "d");
    EXPECT_EQ(value("s", "k"), "1");
    EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "2", "test.ini"));
    EXPECT_EQ(content(), "[s]\n" + longLine + "k=2\n");
}

TEST_F(Profile, WinIniCalls) {
    EXPECT_TRUE(WriteProfileStringA("Ports", "ULV", "file"));
    EXPECT_EQ(ulvtest::readFile(ini("win.ini")), "[Ports]\r\nULV=file\r\n");
    char buf[16];
    EXPECT_EQ(GetProfileStringA("ports", "ulv", "", buf, sizeof buf), 4u);
    EXPECT_TRUE(WriteProfileStringW(u"Ports", u"n", u"12"));
    EXPECT_EQ(GetProfileIntW(u"Ports", u"n", 0), 12u);
    EXPECT_EQ(GetProfileIntA("Ports", "none", 3), 3u);
    char16_t wbuf[16];
    EXPECT_EQ(GetProfileStringW(u"Ports", u"ULV", u"", wbuf, 16), 4u);
}

// A privileged writer in a shared folder follows the links of root (or its
// own) as every writer does, but not a link another user put there: that
// could lead the write onto any file of the machine.
TEST_F(Profile, PrivilegedWritesFollowNoLinkOfAnotherUser) {
    auto other = ulvtest::otherUser();
    if (!other) GTEST_SKIP() << "needs root and the user nobody";
    const std::string shared = box.path("shared"), secret = box.path("secret.conf"), safe = box.path("safe");
    std::filesystem::create_directories(shared);
    std::filesystem::create_directories(safe);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    struct Case {
        const char* what;
        std::string link;   // made here, pointing at `to`
        std::string to;
        bool othersLink;    // owned by the other user
        std::string write;  // the path given to the writer
        std::string lands;  // where the write lands when allowed
    } cases[] = {
        {"the file is another user's link", shared + "/a.ini", secret, true, shared + "/a.ini", ""},
        {"a folder on the way is another user's link", shared + "/dir", safe, true, shared + "/dir/b.ini", ""},
        {"root's link to another user's link", shared + "/c.ini", shared + "/a.ini", false, shared + "/c.ini", ""},
        {"root's own link", shared + "/d.ini", safe + "/d.ini", false, shared + "/d.ini", safe + "/d.ini"},
        {"a relative link of root", shared + "/e.ini", "../safe/e.ini", false, shared + "/e.ini", safe + "/e.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ulvtest::writeFile(secret, "keep\n"));
        ASSERT_EQ(symlink(c.to.c_str(), c.link.c_str()), 0);
        if (c.othersLink) {
            ASSERT_EQ(lchown(c.link.c_str(), other->uid, other->gid), 0);
        }
        SetLastError(0);
        BOOL ok = WritePrivateProfileStringA("s", "k", "v", c.write.c_str());
        EXPECT_EQ(ulvtest::readFile(secret), "keep\n");
        struct stat st;
        EXPECT_EQ(lstat(c.link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        if (c.lands.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        } else {
            EXPECT_TRUE(ok) << GetLastError();
            EXPECT_EQ(ulvtest::readFile(c.lands), "[s]\r\nk=v\r\n");
        }
    }
}

// Writers killed between making their temporary file (or work folder) and
// renaming it leave it beside the ini; the next write removes those whose
// writer is gone.
TEST_F(Profile, AWriteRemovesTheTemporaryFilesOfKilledWriters) {
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    ulvtest::Child alive({"/bin/sleep", "30"});
    ASSERT_GT(alive.pid(), 0);
    const std::string d = std::to_string(dead), a = std::to_string(alive.pid());
    put("[s]\r\nold=1\r\n");
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {".test.ini." + d + ".0.tmp", true},
        {".test.ini." + d + ".4294967295.tmp", true},
        {".test.ini." + a + ".3.tmp", false},   // its writer still runs
        {".other.ini." + d + ".0.tmp", false},  // another file's
        {".test.ini." + d + ".x.tmp", false},
        {".test.ini." + d + ".tmp", false},
        {"test.ini." + d + ".0.tmp", false},
        {".test.ini.bak", false},
    };
    for (const auto& c : cases) ASSERT_TRUE(ulvtest::writeFile(ini(c.name), "partial"));
    // Work folders of the writer of users' files, with what was in them.
    const Case folders[] = {
        {".test.ini." + d + ".Ab3dEf", true},
        {".test.ini." + a + ".Ab3dEf", false},  // its writer still runs
        {".other.ini." + d + ".Ab3dEf", false},
        {".test.ini." + d + ".Ab3", false},
    };
    for (const auto& c : folders) ASSERT_TRUE(ulvtest::writeFile(ini(c.name) + "/test.ini", "partial"));
    EXPECT_TRUE(WritePrivateProfileStringA("s", "new", "2", "test.ini"));
    EXPECT_EQ(content(), "[s]\r\nold=1\r\nnew=2\r\n");
    for (const auto& c : cases) {
        struct stat st;
        EXPECT_EQ(lstat(ini(c.name).c_str(), &st) != 0, c.removed) << c.name;
    }
    for (const auto& c : folders) {
        struct stat st;
        EXPECT_EQ(lstat(ini(c.name).c_str(), &st) != 0, c.removed) << c.name;
    }
}

// A writer's ini in a folder another user may write, with that user's file
// planted beside it.
struct PlantedFileCase {
    const char* what;
    std::string folder;
    mode_t mode;
    uid_t writer, planter;
};

// What killed writers left is removed only when it is the writing user's
// own: another user's file of such a name stays, in a sticky folder written
// by root and in a folder open to all written by a user.
TEST_F(Profile, AWriteRemovesNoOtherUsersTemporaryFile) {
    if (!ulvtest::otherUser()) GTEST_SKIP() << "needs root and the user nobody";
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    ASSERT_EQ(chmod(box.dir().c_str(), 0755), 0);
    const std::string runtime = box.path("runtime");
    std::filesystem::create_directories(runtime);
    ASSERT_EQ(chown(runtime.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
    ASSERT_TRUE(folders::makeMachineRuntime());  // where a user without a home takes turns
    const uid_t root = 0, other = ulvtest::kOtherUid;
    const PlantedFileCase cases[] = {
        {"root's write in a sticky folder", box.path("sticky"), 01777, root, other},
        {"a user's write in a folder open to all", box.path("open"), 0777, other, root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(c.folder);
        ASSERT_EQ(chmod(c.folder.c_str(), c.mode), 0);
        const std::string file = c.folder + "/x.ini", mine = c.folder + "/.x.ini." + std::to_string(dead) + ".0.tmp",
                          theirs = c.folder + "/.x.ini." + std::to_string(dead) + ".1.tmp";
        for (const auto& [path, owner] : {std::pair{mine, c.writer}, std::pair{theirs, c.planter}}) {
            ASSERT_TRUE(ulvtest::writeFile(path, "partial"));
            ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
        }
        auto write = [&] { return WritePrivateProfileStringA("s", "k", "v", file.c_str()) ? 0 : 1; };
        const int status = c.writer == root ? write() : ulvtest::asOtherUser([&] {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            return write();
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ulvtest::readFile(file), "[s]\r\nk=v\r\n");
        EXPECT_FALSE(std::filesystem::exists(mine));
        EXPECT_EQ(ulvtest::readFile(theirs), "partial");
    }
}

// Writers in parallel lose none of each other's changes.
TEST_F(Profile, ParallelWritersKeepEveryChange) {
    constexpr int kEach = 40;
    auto writer = [](char tag) {
        for (int i = 0; i < kEach; ++i) {
            std::string key = std::string(1, tag) + std::to_string(i);
            WritePrivateProfileStringA("s", key.c_str(), "v", "test.ini");
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    for (char tag : {'a', 'b'})
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(value("s", (std::string(1, tag) + std::to_string(i)).c_str()), "v") << tag << i;
}

// Writers of one user into an ini file they may write in a folder they may
// not (no lock file can be made beside it; the file is written into) take
// turns: every change stays.
TEST_F(Profile, WritersOfOneUserIntoAFileOfAClosedFolderKeepEveryChange) {
    const std::string folder = box.path("closed"), runtime = box.path("runtime"), file = folder + "/x.ini";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(runtime);
    ASSERT_EQ(chmod(box.dir().c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(runtime.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
    ASSERT_TRUE(ulvtest::writeFile(file, "[s]\r\n"));
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    ASSERT_TRUE(folders::makeMachineRuntime());  // where a user without a home takes turns
    constexpr int kEach = 40;
    const int status = ulvtest::asOtherUser([&] {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        int failed = 0;
        auto writer = [&](char tag) {
            for (int i = 0; i < kEach; ++i) {
                const std::string key = std::string(1, tag) + std::to_string(i);
                if (!WritePrivateProfileStringA("s", key.c_str(), "v", file.c_str())) ++failed;
            }
        };
        std::thread a(writer, 'a'), b(writer, 'b');
        a.join();
        b.join();
        return failed == 0 ? 0 : 1;
    });
    if (status == -1) GTEST_SKIP() << "needs root and the user nobody";
    EXPECT_EQ(status, 0) << "a write failed";
    for (char tag : {'a', 'b'})
        for (int i = 0; i < kEach; ++i) {
            char buf[16];
            const std::string key = std::string(1, tag) + std::to_string(i);
            const DWORD n = GetPrivateProfileStringA("s", key.c_str(), "", buf, sizeof buf, file.c_str());
            EXPECT_EQ(std::string(buf, n), "v") << key;
        }
}

TEST(ProfileDocument, ParsesAnyBytesAndKeepsThem) {
    const std::string inputs[] = {
        "",
        "no section\nkey=v",
        "[unterminated\nk=v\r\n\r\r\n[]\n=empty key\n",
        std::string("\xFF\xFE[\0s\0]\0\n\0k\0=\0v\0x", 19),  // odd byte at the end
        "\xEF\xBB\xBF",
        std::string("[s]\nk=\xFF\xFE\x80\n", 10),          // invalid UTF-8 kept as it was
    };
    for (const auto& in : inputs) {
        auto doc = profile::Document::parse(in);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->serialize(), in);
    }
    auto doc = profile::Document::parse("[unterminated\nk=v\n[]\n=e\n");
    EXPECT_EQ(doc->value(u"unterminated", u"k"), u"v");
    EXPECT_EQ(doc->value(u"", u""), u"e");
    EXPECT_TRUE(profile::sameName(u" Gr\u00FC\u00DFe ", u"GR\u00DC\u00DFE"));
}

// The one-pass lookup that reads use answers as the parsed document does.
TEST(ProfileDocument, LookupAnswersAsTheParsedDocument) {
    const std::string files[] = {
        "k=before any section\n[a]\nk=1\n[A]\nk=second a\nonly=in second\n[b]\n  K  =  ' quoted '  \nbare\n",
        "[s]\r\nk=\"x\"\r\n; k=comment\r\n[t]\r\nk=t\r\n[s]\r\nz=later\r\n",
        std::string("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\xE9\0\n\0[\0t\0]\0\n\0", 28),
        "\xEF\xBB\xBF[s]\nk=caf\xC3\xA9\n[\xC3\x9C]\nk=u\n",
        "[s]\nlong=" + std::string(profile::kMaxLineChars, 'x') + "\nk=after\n[unterminated\nk=u",
    };
    const std::pair<const char16_t*, const char16_t*> queries[] = {
        {u"a", u"k"},    {u"A", u"only"}, {u"b", u"k"},    {u"b", u"bare"},   {u"s", u"k"},
        {u"s", u"z"},    {u"t", u"k"},    {u"s", u"long"}, {u"\u00FC", u"k"}, {u"unterminated", u"k"},
        {u"none", u"k"}, {u"", u"k"},
    };
    for (const auto& file : files) {
        auto doc = profile::Document::parse(file);
        ASSERT_TRUE(doc);
        for (const auto& [section, key] : queries)
            EXPECT_EQ(profile::Document::lookup(file, section, key), doc->value(section, key))
                << file.substr(0, 40) << " [" << text::utf16ToUtf8(section) << "] " << text::utf16ToUtf8(key);
    }
    EXPECT_EQ(profile::Document::lookup("[b]\nk = ' quoted ' \n", u"B", u"K"), u" quoted ");
    EXPECT_EQ(profile::Document::lookup("[a]\n[a]\nk=1\n", u"a", u"k"), std::nullopt);  // the first [a] wins
    EXPECT_EQ(profile::Document::lookup(std::string(profile::kMaxFileBytes + 1, '\n'), u"a", u"k"), std::nullopt);
}

}  // namespace

// Another user who may open the folder holds its lock, or holds a file of
// theirs where a writer's lock file could be made (a sticky folder open to
// all): a write there is done at once, never after a wait, and the other
// user's file is left as it was.
TEST_F(Profile, AnotherUsersLockStallsNoWrite) {
    auto other = ulvtest::otherUser();
    if (!other) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(chmod(box.dir().c_str(), 0755), 0);
    const std::string folder = box.path("etc"), shared = box.path("shared");
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(shared);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ulvtest::Child onFolder({"/bin/sh", "-c", "exec 9<\"$0\" && flock -s 9 && echo held && exec sleep 60", folder}, {},
                            ulvtest::become, &*other);
    ASSERT_EQ(onFolder.readLine(), "held") << "nobody did not get the folder's lock";
    const std::string planted = shared + "/.ulv-ini." + std::to_string(geteuid()) + ".lock";
    ulvtest::Child onFile({"/bin/sh", "-c", "exec 9>\"$0\" && flock -x 9 && echo held && exec sleep 60", planted}, {},
                          ulvtest::become, &*other);
    ASSERT_EQ(onFile.readLine(), "held") << "nobody did not get its lock file";

    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "v", (folder + "/x.ini").c_str())) << GetLastError();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(ulvtest::readFile(folder + "/x.ini"), "[s]\r\nk=v\r\n");

    for (int i = 0; i < 2; ++i) {  // a first write and one over it
        start = std::chrono::steady_clock::now();
        EXPECT_TRUE(WritePrivateProfileStringA("s", "k", std::to_string(i).c_str(), (shared + "/y.ini").c_str()))
            << GetLastError();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(ulvtest::readFile(shared + "/y.ini"), "[s]\r\nk=" + std::to_string(i) + "\r\n");
    }
    struct stat st {};
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other->uid);
    EXPECT_EQ(st.st_size, 0);
}

// Root's write with another user's XDG_RUNTIME_DIR (kept across su), or with
// one that is gone, takes its turn without that folder: it is done, and
// nothing of root's is made there.
TEST_F(Profile, RootsWriteMakesNothingInARuntimeFolderNotItsOwn) {
    auto other = ulvtest::otherUser();
    if (!other) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(chmod(box.dir().c_str(), 0755), 0);
    const std::string theirs = box.path("theirs"), gone = box.path("gone/run");
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), other->uid, other->gid), 0);
    int i = 0;
    for (const std::string& run : {theirs, gone}) {
        SCOPED_TRACE(run);
        box.setEnv("XDG_RUNTIME_DIR", run);
        const std::string v = std::to_string(i++);
        EXPECT_TRUE(WritePrivateProfileStringA("s", "k", v.c_str(), "test.ini")) << GetLastError();
        EXPECT_EQ(content(), "[s]\r\nk=" + v + "\r\n");
    }
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(theirs, ec));
    EXPECT_FALSE(std::filesystem::exists(box.path("gone"), ec));
}

namespace {

// Each child runs `write` concurrently with the others once all are there:
// their exit codes, in order.
std::vector<int> runTogether(const std::vector<std::function<int()>>& writers) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return {};
    std::vector<pid_t> pids;
    for (const auto& write : writers) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(go[1]);
            char c = 0;
            if (::write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 0) _exit(125);
            _exit(write());
        }
        pids.push_back(pid);
    }
    close(ready[1]);
    close(go[0]);
    for (std::size_t i = 0; i < writers.size(); ++i) {
        char c;
        if (read(ready[0], &c, 1) != 1) break;
    }
    close(go[1]);  // all start at once
    close(ready[0]);
    std::vector<int> codes;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return codes;
}

}  // namespace

// Two writers of one user with different environments (two runtime folders,
// a runtime folder and none at all) writing into one ini take one turn: none
// of the changes each was told were written is lost, in a folder of the
// user's own and in one open to all, for root and for a user without a
// home.
TEST_F(Profile, WritersOfOneUserInTwoEnvironmentsKeepEveryChange) {
    constexpr int kEach = 300;
    ASSERT_EQ(chmod(box.dir().c_str(), 0755), 0);
    const std::string shared = box.path("shared");
    std::filesystem::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_TRUE(folders::makeMachineRuntime());
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        std::string file;
        const char* runtimes[2];  // XDG_RUNTIME_DIR below the sandbox; null: unset
        bool otherUser;
    } cases[] = {
        {"own folder, two runtime folders", ini("own1.ini"), {"run-a", "run-b"}, false},
        {"own folder, a runtime folder and a gone one", ini("own2.ini"), {"run-a", "gone/run"}, false},
        {"folder open to all, two runtime folders", shared + "/open1.ini", {"run-a", "run-b"}, false},
        {"folder open to all, a runtime folder and a gone one", shared + "/open2.ini", {"run-a", "gone/run"}, false},
        {"a user without a home, two runtime folders", shared + "/user.ini", {"run-c", "run-d"}, true},
        {"a user without a home, a runtime folder and none", shared + "/user2.ini", {"run-c", nullptr}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && !root) continue;
        std::vector<std::function<int()>> writers;
        for (int w = 0; w < 2; ++w) {
            std::string runtime;
            if (c.runtimes[w]) {
                runtime = box.path(c.runtimes[w]);
                if (std::string(c.runtimes[w]).find("gone") == std::string::npos) {
                    std::filesystem::create_directories(runtime);
                    ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
                    if (c.otherUser) ASSERT_EQ(chown(runtime.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
                }
            }
            writers.push_back([&c, runtime, w, this] {
                if (c.otherUser) {
                    const ulvtest::Identity nobody{ulvtest::kOtherUid, ulvtest::kOtherUid};
                    ulvtest::become(&nobody);
                    setenv("HOME", box.path("nonexistent").c_str(), 1);
                }
                if (runtime.empty()) unsetenv("XDG_RUNTIME_DIR");
                else setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
                int failed = 0;
                for (int i = 0; i < kEach; ++i) {
                    const std::string key = std::to_string(w) + "-" + std::to_string(i);
                    if (!WritePrivateProfileStringA("s", key.c_str(), "v", c.file.c_str())) ++failed;
                }
                return failed == 0 ? 0 : 1;
            });
        }
        EXPECT_EQ(runTogether(writers), (std::vector<int>{0, 0})) << "a write failed";
        int lost = 0;
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < kEach; ++i) {
                char buf[8];
                const std::string key = std::to_string(w) + "-" + std::to_string(i);
                if (GetPrivateProfileStringA("s", key.c_str(), "", buf, sizeof buf, c.file.c_str()) != 1) ++lost;
            }
        EXPECT_EQ(lost, 0) << "of " << 2 * kEach << " keys";
    }
}

// Root takes its own turn in a folder that is not root's alone: another
// user's file at the name a lock file beside the ini would have refuses no
// write of root's, and is left as it was, in a sticky folder and in one open
// to all (another user's runtime folder kept, as across su).
TEST_F(Profile, ALockFileOfAnotherUserBesideTheIniRefusesNoWrite) {
    if (!ulvtest::otherUser()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(chmod(box.dir().c_str(), 0755), 0);
    ASSERT_TRUE(folders::makeMachineRuntime());
    const std::string theirs = box.path("theirs-run");
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
    const uid_t root = 0, other = ulvtest::kOtherUid;
    const PlantedFileCase cases[] = {
        {"root in a sticky folder", box.path("sticky"), 01777, root, other},
        {"root in a folder open to all", box.path("open"), 0777, root, other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(c.folder);
        ASSERT_EQ(chmod(c.folder.c_str(), c.mode), 0);
        const std::string file = c.folder + "/x.ini",
                          planted = c.folder + "/.ulv-ini." + std::to_string(c.writer) + ".lock";
        ASSERT_TRUE(ulvtest::writeFile(planted, ""));
        ASSERT_EQ(chown(planted.c_str(), c.planter, c.planter), 0);
        auto write = [&] {
            for (const char* v : {"1", "2"})  // a new file and one over it
                if (!WritePrivateProfileStringA("s", "k", v, file.c_str())) return static_cast<int>(GetLastError());
            return 0;
        };
        box.setEnv("XDG_RUNTIME_DIR", theirs);
        EXPECT_EQ(write(), 0) << "the last error";
        EXPECT_EQ(ulvtest::readFile(file), "[s]\r\nk=2\r\n");
        struct stat st {};
        ASSERT_EQ(lstat(planted.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.planter);
        EXPECT_EQ(st.st_size, 0);
    }
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(theirs, ec));
}

namespace {

// What a writer of the test below sees of the file system.
enum class View { whole, runReadOnly, homeReadOnly, homeHidden, otherHostName };

// Enters the view in a child still root (a private mount or host name
// namespace); false when this machine allows none.
bool enterView(View view, const std::string& run, const std::string& home) {
    if (view == View::whole) return true;
    if (view == View::otherHostName) {
        static const char kName[] = "elsewhere-host";
        return ::unshare(CLONE_NEWUTS) == 0 && ::sethostname(kName, sizeof kName - 1) == 0;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (view == View::homeHidden) return ::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    const std::string& at = view == View::runReadOnly ? run : home;
    return ::mount(at.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

}  // namespace

// Two writers of one user into one ini, the second seeing the file system
// apart (the machine's /run or the user's home read-only, the home hidden,
// another host name): every key a writer was told was written is there, and
// every write refused was told why, the write not done. In a folder open to
// all (each writer makes its lock beside the ini) and into a file open to
// all in root's folder, as cp leaves it (the user's lock folder in /run).
TEST_F(Profile, WritersOfOneUserSeeingTheFileSystemApartLoseNothingTheyWereToldWasWritten) {
    if (!ulvtest::otherUser()) GTEST_SKIP() << "needs root and the user nobody";
    constexpr int kEach = 300;
    ASSERT_EQ(chmod(box.dir().c_str(), 0755), 0);
    const std::string shared = box.path("shared"), closed = box.path("closed"), results = box.path("results");
    const std::string run = folders::machinePath("run"), home = folders::machinePath("nonexistent");
    for (const std::string& d : {shared, closed, results}) std::filesystem::create_directories(d);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(results.c_str(), 0777), 0);
    ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folders::root().c_str(), 0755), 0);
    ASSERT_TRUE(folders::makeMachineRuntime());  // as the package makes it at boot
    for (int w = 0; w < 2; ++w) {
        const std::string mine = box.path("run-" + std::to_string(w));
        ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
        ASSERT_EQ(chown(mine.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
    }
    const struct Case {
        const char* what;
        std::string file;
        bool inPlace;   // root's file open to all in root's folder
        bool withHome;  // the user's passwd home is there and the user's own
        View view;      // the second writer's
    } cases[] = {
        {"open folder, /run read-only, no home", shared + "/a.ini", false, false, View::runReadOnly},
        {"open folder, home read-only", shared + "/b.ini", false, true, View::homeReadOnly},
        {"open folder, home hidden", shared + "/c.ini", false, true, View::homeHidden},
        {"open folder, another host name", shared + "/d.ini", false, true, View::otherHostName},
        {"root's file, /run read-only, no home", closed + "/e.ini", true, false, View::runReadOnly},
        {"root's file, home hidden", closed + "/f.ini", true, true, View::homeHidden},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
        if (c.withHome) {
            ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
            ASSERT_EQ(chown(home.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
        }
        if (c.inPlace) {
            ASSERT_TRUE(ulvtest::writeFile(c.file, "[s]\r\n"));
            ASSERT_EQ(chmod(c.file.c_str(), 0666), 0);
        }
        std::vector<std::function<int()>> writers;
        for (int w = 0; w < 2; ++w)
            writers.push_back([&, w] {
                if (!enterView(w == 0 ? View::whole : c.view, run, home)) return 77;
                const ulvtest::Identity nobody{ulvtest::kOtherUid, ulvtest::kOtherUid};
                ulvtest::become(&nobody);
                setenv("HOME", home.c_str(), 1);
                setenv("XDG_RUNTIME_DIR", box.path("run-" + std::to_string(w)).c_str(), 1);
                std::ofstream told(results + "/" + std::to_string(w));
                int untold = 0;
                for (int i = 0; i < kEach; ++i) {
                    const std::string key = std::to_string(w) + "-" + std::to_string(i);
                    if (WritePrivateProfileStringA("s", key.c_str(), "v", c.file.c_str())) told << key << "\n";
                    else if (GetLastError() == 0 || userfile::lastFailure().find("not written") == std::string::npos)
                        ++untold;
                }
                return untold == 0 ? 0 : 3;
            });
        const std::vector<int> codes = runTogether(writers);
        if (codes.size() == 2 && codes[1] == 77) GTEST_SKIP() << "no private namespaces here";
        EXPECT_EQ(codes, (std::vector<int>{0, 0})) << "3: a refusal was not told";
        int lost = 0, written = 0;
        for (int w = 0; w < 2; ++w) {
            std::ifstream told(results + "/" + std::to_string(w));
            for (std::string key; std::getline(told, key); ++written) {
                char buf[8];
                if (GetPrivateProfileStringA("s", key.c_str(), "", buf, sizeof buf, c.file.c_str()) != 1) ++lost;
            }
        }
        EXPECT_EQ(lost, 0) << "of " << written << " keys told written";
        EXPECT_GE(written, kEach) << "the writer seeing the whole file system is refused";
    }
}

// A writer of another user's file open to all in a folder it may not write
// (written into) with no place for its turn (the machine's runtime folder
// not there, and the user may not make it), and a user's writer in a folder
// open to all where another user put a file at the name of its lock: the
// write is refused at once, the file left as it was, and the reason names
// the folder or the lock file and why.
TEST_F(Profile, AWriteWithoutItsTurnIsRefusedNamingWhere) {
    if (!ulvtest::otherUser()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(chmod(box.dir().c_str(), 0755), 0);
    ASSERT_EQ(chmod(folders::root().c_str(), 0755), 0);
    const std::string closed = box.path("closed"), sticky = box.path("sticky"), runtime = box.path("run-nobody");
    std::filesystem::create_directories(closed);
    std::filesystem::create_directories(sticky);
    ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(chown(runtime.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
    std::error_code ec;
    std::filesystem::remove_all(folders::machineRuntime(), ec);
    const std::string lockName = ".ulv-ini." + std::to_string(ulvtest::kOtherUid) + ".lock";
    const std::string inPlace = closed + "/x.ini", beside = sticky + "/y.ini", planted = sticky + "/" + lockName;
    ASSERT_TRUE(ulvtest::writeFile(inPlace, "[s]\r\nk=old\r\n"));
    ASSERT_EQ(chmod(inPlace.c_str(), 0666), 0);
    ASSERT_TRUE(ulvtest::writeFile(planted, ""));
    // Names the writer cannot even open: another user's file only its owner
    // may read, a socket; and another name of the writer's own file open to
    // all, as another user may link it.
    const std::string closedFile = box.path("sticky-0600"), socketAt = box.path("sticky-socket"),
                      linkedAt = box.path("sticky-linked"), notes = linkedAt + "/notes.txt";
    for (const auto& f : {closedFile, socketAt, linkedAt}) {
        std::filesystem::create_directories(f);
        ASSERT_EQ(chmod(f.c_str(), 01777), 0);
    }
    ASSERT_TRUE(ulvtest::writeFile(closedFile + "/" + lockName, ""));
    ASSERT_EQ(chmod((closedFile + "/" + lockName).c_str(), 0600), 0);
    {
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(s, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        const std::string name = socketAt + "/" + lockName;
        ASSERT_LT(name.size(), sizeof at.sun_path);
        std::memcpy(at.sun_path, name.c_str(), name.size());
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        close(s);
    }
    ASSERT_TRUE(ulvtest::writeFile(notes, "notes"));
    ASSERT_EQ(chown(notes.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
    ASSERT_EQ(chmod(notes.c_str(), 0666), 0);
    ASSERT_EQ(link(notes.c_str(), (linkedAt + "/" + lockName).c_str()), 0);
    const struct {
        const char* what;
        std::string file, expected;  // expected: what the reason must name
    } cases[] = {
        {"no place for the turn", inPlace, folders::machineRuntime() + " is not there"},
        {"another user's file at the lock's name", beside, lockName + " in " + sticky + " belongs to another user"},
        {"another user's file of 0600 at the lock's name", closedFile + "/y.ini",
         lockName + " in " + closedFile + " belongs to another user"},
        {"a socket at the lock's name", socketAt + "/y.ini", lockName + " in " + socketAt + " belongs to another user"},
        {"another name of the writer's file at the lock's name", linkedAt + "/y.ini",
         lockName + " in " + linkedAt + " is another name of a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string why = runtime + "/why";
        const int status = ulvtest::asOtherUser([&] {
            setenv("HOME", folders::machinePath("nonexistent").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const auto start = std::chrono::steady_clock::now();
            const bool wrote = WritePrivateProfileStringA("s", "k", "new", c.file.c_str());
            const DWORD code = GetLastError();
            std::ofstream(why) << userfile::lastFailure();
            if (wrote) return 1;
            if (code == 0) return 2;
            return std::chrono::steady_clock::now() - start < std::chrono::seconds(5) ? 0 : 4;
        });
        EXPECT_EQ(status, 0) << "1: written, 2: no error, 4: not at once";
        const std::string reason = ulvtest::readFile(why);
        EXPECT_NE(reason.find("cannot write " + c.file), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.expected), std::string::npos) << reason;
        unlink(why.c_str());
    }
    EXPECT_EQ(ulvtest::readFile(inPlace), "[s]\r\nk=old\r\n");
    for (const auto& f : {beside, closedFile + "/y.ini", socketAt + "/y.ini", linkedAt + "/y.ini"})
        EXPECT_FALSE(std::filesystem::exists(f));
    struct stat st {};
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    ASSERT_EQ(lstat(notes.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(st.st_nlink, 2u);
}
