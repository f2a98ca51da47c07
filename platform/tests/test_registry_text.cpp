// The .reg text: export and import round trip of every type, the accepted
// encodings and headers, deletions, and rejection of bad input with nothing
// changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox.h"
#include "w32/error.h"
#include "w32/registry.h"
#include "w32/text.h"

using namespace w32;

namespace {

// Drives the registry's .reg text functions and checks the results through the plain Reg* calls.
// Most tests seed keys with set, pass text through registry::exportKey or registry::importText,
// then read the outcome back with valuesOf or keyExists. Values are compared as raw bytes, so
// string terminators, odd sizes and byte order count as well as the visible text. The round trip
// tests delete the exported tree before importing it, since otherwise the old values would satisfy
// the comparison.
constexpr LONG OK = 0;

// Copies the UTF-16 code units in memory order, two bytes each. No terminator is added: a test
// that wants one passes a string with an explicit length, such as u"x\0" with 2, which gives four
// bytes.
std::string bytesOf(std::u16string_view w) { return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 2); }

// One registry value with its data as raw bytes, so a REG_SZ with a terminator differs from one
// without. The defaulted comparison is exact, also in the case of the name.
struct Val {
    std::u16string name;
    DWORD type;
    std::string data;
    bool operator==(const Val&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as Val.
void PrintTo(const Val& v, std::ostream* os) {
    *os << text::utf16ToUtf8(v.name) << " type " << v.type << " data";
    // The loop variable is unsigned so that a byte such as 0xff prints as ff and not sign-extended
    // as ffffffff. The stream goes back to decimal after each byte because std::hex would
    // otherwise stick.
    for (unsigned char c : v.data) *os << ' ' << std::hex << static_cast<int>(c) << std::dec;
}

// Lists a key's values in enumeration order, which the expected vectors have to match. A key that
// cannot be opened gives an empty list, the same as a key without values; use keyExists to tell
// them apart.
std::vector<Val> valuesOf(HKEY root, const char16_t* path) {
    std::vector<Val> out;
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &h) != OK) return out;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD cch = 256, type = 0, cb = 0;
        // Passing no data buffer asks for the size alone, which then sizes the string for the
        // second call. A failure of any kind ends the listing, so value names in these tests must
        // fit the 256-unit buffer with their terminator.
        if (RegEnumValueW(h, i, name, &cch, nullptr, &type, nullptr, &cb) != OK) break;
        std::string data(cb, '\0');
        // The first call replaced the capacity with the length of the name, so it has to be
        // restored before the buffer is used again.
        cch = 256;
        RegEnumValueW(h, i, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &cb);
        out.push_back({name, type, data});
    }
    RegCloseKey(h);
    return out;
}

// Any failure to open counts as absent, not just a missing key.
bool keyExists(HKEY root, const char16_t* path) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &h) != OK) return false;
    RegCloseKey(h);
    return true;
}

// Creates the key, with missing parents, and stores one value. ASSERT_EQ needs a function
// returning void, and on failure it leaves only this helper: the calling test is marked failed but
// runs on.
void set(HKEY root, const char16_t* path, const Val& v) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), OK);
    ASSERT_EQ(RegSetValueExW(h, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                             static_cast<DWORD>(v.data.size())),
              OK);
    RegCloseKey(h);
}

const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

class RegText : public ::testing::Test {
protected:
    ulvtest::Sandbox sandbox;
};

TEST_F(RegText, ExportAndImportRoundTripEveryType) {
    std::string longBinary;
    // Bytes 0 to 199 include values above 127, and at three characters a byte they need about 600
    // characters, which forces the export to use continuation lines.
    for (int i = 0; i < 200; ++i) longBinary.push_back(static_cast<char>(i));
    // The entries stand in the order valuesOf returns them, because the final comparison is
    // element by element. Explicit lengths keep the embedded zeros: u"one\0two\0\0" with 9 holds
    // two strings and the closing empty one. Several entries do not fit their type, such as a
    // two-byte REG_DWORD or text without a terminator, and must come back with exactly those
    // bytes.
    const std::vector<Val> values = {
        {u"", REG_SZ, bytesOf(std::u16string(u"default\0", 8))},
        {u"binary", REG_BINARY, longBinary},
        {u"dword", REG_DWORD, std::string("\x01\x00\x00\x80", 4)},
        {u"empty binary", REG_BINARY, ""},
        {u"expand", REG_EXPAND_SZ, bytesOf(std::u16string(u"%ULV_ROOT%\\etc\0", 14))},
        {u"multi", REG_MULTI_SZ, bytesOf(std::u16string(u"one\0two\0\0", 9))},
        {u"none", REG_NONE, ""},
        {u"odd type", 0x20, "\x05"},
        {u"quote \" and \\ in name", REG_SZ, bytesOf(std::u16string(u"C:\\Ulv \"FAX\"\0", 13))},
        {u"qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {u"short dword", REG_DWORD, "\x01\x02"},
        {u"text with line break", REG_SZ, bytesOf(std::u16string(u"a\r\nb\0", 5))},
        {u"text without terminator", REG_SZ, bytesOf(u"abc")},
        {u"\u00fcml\u00e4ut", REG_SZ, bytesOf(std::u16string(u"\u20ac \u00e4\0", 4))},
    };
    for (const auto& v : values) set(HKEY_CURRENT_USER, u"Software\\Round\\Trip", v);
    set(HKEY_CURRENT_USER, u"Software\\Round\\Trip\\Child", {u"x", REG_DWORD, std::string(4, '\0')});
    set(HKEY_CURRENT_USER, u"Software\\Round\\Empty\\Leaf", {u"y", REG_SZ, std::string(2, '\0')});

    std::string file;
    ASSERT_EQ(registry::exportKey(HKEY_CURRENT_USER, u"Software\\Round", &file), OK);
    ASSERT_GE(file.size(), 2u);
    // The byte order mark of UTF-16 little endian.
    EXPECT_EQ(file.substr(0, 2), "\xFF\xFE");
    // Skips the two bytes of the mark and halves the rest to get the count of code units.
    std::string utf8 = text::utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(file.data() + 2),
                                                        (file.size() - 2) / 2));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(utf8.rfind(kHeader + "[HKEY_CURRENT_USER\\Software\\Round]\r\n", 0), 0u) << utf8;
    // The stored bytes 01 00 00 80 are little endian, so the number written is 80000001.
    EXPECT_NE(utf8.find("\"dword\"=dword:80000001\r\n"), std::string::npos);
    EXPECT_NE(utf8.find("\"quote \\\" and \\\\ in name\"=\"C:\\\\Ulv \\\"FAX\\\"\"\r\n"), std::string::npos);
    EXPECT_NE(utf8.find("\"qword\"=hex(b):01,02,03,04,05,06,07,08\r\n"), std::string::npos);
    EXPECT_NE(utf8.find("@=\"default\"\r\n"), std::string::npos);
    // Measures each line between CRLF pairs. The lengths are UTF-8 bytes, so a non-ASCII character
    // counts more than once and the limit of 80 is, if anything, stricter.
    for (size_t start = 0, end; (end = utf8.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 80u) << utf8.substr(start, end - start);

    ASSERT_EQ(registry::deleteTree(HKEY_CURRENT_USER, u"Software\\Round"), OK);
    auto result = registry::importText(file);
    ASSERT_EQ(result.error, OK) << result.message;
    EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, u"Software\\Round\\Trip"), values);
    EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, u"Software\\Round\\Trip\\Child").size(), 1u);
    // A parent key without values of its own must not cost its subkey.
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, u"Software\\Round\\Empty\\Leaf"));
}

TEST_F(RegText, ReadsUtf8AndRegedit4AndAppliesDeletions) {
    set(HKEY_LOCAL_MACHINE, u"Software\\Old\\Sub", {u"v", REG_DWORD, std::string(4, '\0')});
    set(HKEY_LOCAL_MACHINE, u"Software\\Keep", {u"gone", REG_DWORD, std::string(4, '\0')});
    // Mixes the lenient forms: a UTF-8 mark, bare LF, a comment, the short root name, spaces
    // around the equals sign and a continued hex list. The literal is split before the last e of
    // the text because that letter is a hex digit and would otherwise join the \x9F escape.
    const std::string utf8 =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n"
        "\n"
        "; a comment\n"
        "[-HKEY_LOCAL_MACHINE\\Software\\Old]\n"
        "[HKLM\\Software\\Keep]\n"
        "\"gone\"=-\n"
        "\"text\" = \"Gr\xC3\xBC\xC3\x9F" "e\"\n"
        "\"bin\"=hex:01,02,\\\n"
        "   03\n"
        "[HKEY_CLASSES_ROOT\\.tif]\n"
        "@=\"TIFImage.Document\"\n";
    auto r = registry::importText(utf8);
    ASSERT_EQ(r.error, OK) << r.message;
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, u"Software\\Old"));
    // "gone" is removed while its key stays, and bin comes first here although the text sets it
    // last.
    EXPECT_EQ(valuesOf(HKEY_LOCAL_MACHINE, u"Software\\Keep"),
              (std::vector<Val>{{u"bin", REG_BINARY, "\x01\x02\x03"},
                                {u"text", REG_SZ, bytesOf(std::u16string(u"Gr\u00fc\u00dfe\0", 6))}}));
    // What is written under HKEY_CLASSES_ROOT is found under Software\Classes of the machine root.
    EXPECT_EQ(valuesOf(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.tif").size(), 1u);

    // REGEDIT4: ANSI text, also inside hex(2) and hex(7) data.
    const std::string four =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Four]\r\n\"s\"=\"x\"\r\n"
        "\"e\"=hex(2):25,41,25,00\r\n\"d\"=dword:0000000a\r\n"
        "\"z\"=dword:0ffffffff\r\n\"zero\"=dword:000000000000\r\n";
    // In this format the hex(2) bytes are single-byte text: 25,41,25,00 is "%A%" with its
    // terminator and is stored as four UTF-16 units, eight bytes. Extra leading zeros are accepted
    // in a dword as long as the number fits 32 bits, so 0ffffffff becomes ffffffff.
    r = registry::importText(four);
    ASSERT_EQ(r.error, OK) << r.message;
    EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, u"Software\\Four"),
              (std::vector<Val>{{u"d", REG_DWORD, std::string("\x0a\0\0\0", 4)},
                                {u"e", REG_EXPAND_SZ, bytesOf(std::u16string(u"%A%\0", 4))},
                                {u"s", REG_SZ, bytesOf(std::u16string(u"x\0", 2))},
                                {u"z", REG_DWORD, std::string(4, '\xff')},
                                {u"zero", REG_DWORD, std::string(4, '\0')}}));
}

TEST_F(RegText, BadInputIsRejectedWithItsLineAndChangesNothing) {
    const std::string good = "[HKEY_CURRENT_USER\\Software\\Partial]\r\n\"a\"=dword:00000001\r\n";
    struct Case {
        std::string body;
        size_t line;
        const char* message;
    } cases[] = {
        {"\"x\"=\"y\"\r\n", 3, "before the first [key]"},  // header line 1, blank line 2
        {good + "\"b\"=dword:1234567890\r\n", 5, "1 to 8 hex digits"},
        {good + "\"b\"=dword:0100000000\r\n", 5, "a value of 32 bits"},
        {good + "\"b\"=dword:0fffffffz\r\n", 5, "hex digit expected"},
        {good + "\"b\"=hex:01,zz\r\n", 5, "hex digit expected"},
        {good + "\"b\"=hex:01 02\r\n", 5, "','"},
        {good + "\"b\"=hex:01,\\", 5, "continuation line missing"},
        {good + "\"b\"=hex:01,\\\r\n", 5, "continuation line missing"},
        {good + "\"b\"=hex:01,\\\r\n\r\n\"c\"=dword:1\r\n", 5, "continuation line missing"},
        {good + "\"b\"=hex:01,02,\r\n", 5, "after the last ','"},
        {good + "\"b\"=hex:01,\\\r\n  02,\\\r\n  03,\r\n", 5, "after the last ','"},
        {good + "\"b\"=hex:01,\\\r\n  02,\\\r\n  zz\r\n", 5, "hex digit expected"},
        {good + "\"b\"=hex(7):61,00,\\\r\n  00 00\r\n", 5, "','"},
        {good + "\"b\"=\"open\r\n", 5, "closing '\"' missing"},
        {good + "\"b\"\"c\"\r\n", 5, "'=' expected"},
        {good + "\"b\"=word:1\r\n", 5, "unknown value"},
        {good + "[HKEY_NOWHERE\\x]\r\n", 5, "unknown root key"},
        {good + "[HKEY_USERS\\x]\r\n", 5, "HKEY_USERS cannot be changed"},
        {good + "[HKEY_CURRENT_USER\\x\r\n", 5, "']' expected"},
        {good + "[-HKEY_CURRENT_USER]\r\n", 5, "root key cannot be deleted"},
        {good + "[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\r\n", 5, "longer than 255"},
        {good + "garbage\r\n", 5, "unexpected text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto r = registry::importText(kHeader + c.body);
        EXPECT_EQ(r.error, static_cast<LONG>(ERROR_BAD_FORMAT));
        EXPECT_EQ(r.line, c.line);
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        // The message itself has to begin with the line number, in agreement with the separate
        // field.
        EXPECT_EQ(r.message.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << r.message;
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, u"Software\\Partial"));
        // The check without import must report the same line as the import.
        EXPECT_EQ(registry::checkText(kHeader + c.body).line, c.line);
    }
    // Without a header the first line is already at fault, even though the key line is well
    // formed.
    auto r = registry::importText("[HKEY_CURRENT_USER\\Software\\Partial]\r\n");
    EXPECT_EQ(r.line, 1u);
    EXPECT_NE(r.message.find("not a registry file"), std::string::npos);
    EXPECT_EQ(registry::importText("").error, static_cast<LONG>(ERROR_BAD_FORMAT));
}

TEST_F(RegText, AValueOfAMebibyteRoundTrips) {
    std::string big(1u << 20, '\0');
    // A fixed seed and unsigned arithmetic, which wraps modulo 2 to the 32nd, give the same bytes
    // on every run.
    std::uint32_t x = 12345;
    for (auto& c : big) {
        x = x * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        c = static_cast<char>(x >> 24);
    }
    set(HKEY_CURRENT_USER, u"Software\\Big", {u"blob", REG_BINARY, big});
    std::string file;
    ASSERT_EQ(registry::exportKey(HKEY_CURRENT_USER, u"Software\\Big", &file), OK);
    ASSERT_EQ(registry::deleteTree(HKEY_CURRENT_USER, u"Software\\Big"), OK);
    auto r = registry::importText(file);
    ASSERT_EQ(r.error, OK) << r.message;
    auto values = valuesOf(HKEY_CURRENT_USER, u"Software\\Big");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].type, static_cast<DWORD>(REG_BINARY));
    // Compares inside EXPECT_TRUE so that a failure prints the size and not a mebibyte of bytes.
    EXPECT_TRUE(values[0].data == big) << "size " << values[0].data.size();
}

// The format is line based, so a name holding CR or LF refuses the export as a whole. The problem
// text shows the break escaped, as \n or \r.
TEST_F(RegText, NamesWithLineBreaksAreNotExported) {
    struct Case {
        const char16_t* key;
        const char16_t* value;
        const char* problem;
    } cases[] = {
        {u"Software\\Lines\\A", u"with\nLF", "the value name \"with\\nLF\" under HKEY_CURRENT_USER\\Software\\Lines\\A"},
        {u"Software\\Lines\\B", u"with\rCR", "the value name \"with\\rCR\""},
        {u"Software\\Lines\\C\\key\r\nname", u"v", "the key name \"HKEY_CURRENT_USER\\Software\\Lines\\C\\key\\r\\nname\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        set(HKEY_CURRENT_USER, c.key, {c.value, REG_DWORD, std::string(4, '\0')});
        // The preset content shows that a refused export leaves the caller's string alone.
        std::string file = "untouched", problem;
        EXPECT_EQ(registry::exportKey(HKEY_CURRENT_USER, u"Software\\Lines", &file, &problem),
                  static_cast<LONG>(ERROR_INVALID_DATA));
        EXPECT_EQ(file, "untouched");
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        // The cases share the exported parent, so a leftover bad name from one would be reported
        // in the next.
        ASSERT_EQ(registry::deleteTree(HKEY_CURRENT_USER, u"Software\\Lines"), OK);
    }
    // The key asked for itself.
    set(HKEY_CURRENT_USER, u"Software\\Odd\nKey", {u"v", REG_DWORD, std::string(4, '\0')});
    std::string file;
    EXPECT_EQ(registry::exportKey(HKEY_CURRENT_USER, u"Software\\Odd\nKey", &file), static_cast<LONG>(ERROR_INVALID_DATA));
}

TEST_F(RegText, LimitsAreEnforced) {
    // The limits are small enough for short inputs to cross them; each case is meant to trip the
    // one its message names.
    registry::ImportLimits limits;
    limits.maxLineLength = 100;
    limits.maxValueSize = 8;
    limits.maxKeyDepth = 3;
    limits.maxFileSize = 400;
    const std::string key = "[HKEY_CURRENT_USER\\Software\\L]\r\n";
    struct Case {
        std::string body;
        const char* message;
    } cases[] = {
        {key + "\"s\"=\"" + std::string(120, 's') + "\"\r\n", "line longer than 100"},
        {key + "\"b\"=hex:01,02,03,04,05,\\\r\n 06,07,08,09\r\n", "value larger than 8"},
        {key + "\"s\"=\"12345\"\r\n", "value larger than 8"},  // 12 bytes of UTF-16 with terminator
        {"[HKEY_CURRENT_USER\\a\\b\\c\\d]\r\n", "deeper than 3"},
        {key + std::string(400, ';') + "\r\n", "file larger than 400"},
    };
    // The last case breaks two limits, with a line of 400 characters in a text of more than 400,
    // and expects the file size message, so that check has to come before the line length.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto r = registry::importText(kHeader + c.body, limits);
        EXPECT_EQ(r.error, static_cast<LONG>(ERROR_BAD_FORMAT));
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    }
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, u"Software\\L"));
    // A value exactly at the limit passes: "123" and its terminator are four units, eight bytes.
    EXPECT_EQ(registry::importText(kHeader + key + "\"s\"=\"123\"\r\n", limits).error, OK);
}

// Root names match in long or short form and in either case, but only as a whole component, so
// HKLMX is not HKLM. A trailing backslash is dropped, and a root alone gives an empty subkey.
TEST_F(RegText, KeyPathsAndRootNames) {
    struct Case {
        const char16_t* path;
        bool ok;
        HKEY root;
        const char16_t* sub;
    } cases[] = {
        {u"HKLM\\Software\\X", true, HKEY_LOCAL_MACHINE, u"Software\\X"},
        {u"hkey_current_user\\A\\", true, HKEY_CURRENT_USER, u"A"},
        {u"HKCR", true, HKEY_CLASSES_ROOT, u""},
        {u"HKU\\.DEFAULT", true, HKEY_USERS, u".DEFAULT"},
        {u"HKLMX\\A", false, nullptr, u""},
        {u"", false, nullptr, u""},
    };
    for (const auto& c : cases) {
        HKEY root = nullptr;
        std::u16string sub;
        EXPECT_EQ(registry::parseKeyPath(c.path, &root, &sub), c.ok) << text::utf16ToUtf8(c.path);
        // For a rejected path only the return value is checked, so the root and sub columns of
        // those rows are fillers.
        if (c.ok) {
            EXPECT_EQ(root, c.root);
            EXPECT_EQ(sub, c.sub);
        }
    }
    EXPECT_EQ(registry::rootName(HKEY_LOCAL_MACHINE), u"HKEY_LOCAL_MACHINE");
    // A handle that is no predefined root yields an empty name.
    EXPECT_EQ(registry::rootName(reinterpret_cast<HKEY>(std::uintptr_t{0x1000})), u"");
}

}  // namespace
