// The Reg* calls: typed reads and their size rules, names without case,
// enumeration, deletion, roots, remote names, hive files and concurrent
// writer processes, a hive held locked by another program, damaged hives.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "otheruser.h"
#include "sandbox.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/registry.h"
#include "w32/text.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the spawned
// writers run with this process's current environment.
extern char** environ;

using namespace w32;

namespace {

// Typed as LONG, like the results of the Reg* calls, so comparisons do not mix types.
constexpr LONG OK = 0;

// The text as it lies in memory, two bytes per unit and without a terminator: u"abc" gives 6
// bytes. Callers add the two zero bytes where the stored form has them.
std::string bytesOf(std::u16string_view w) {
    return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 2);
}

// Another program's connection to a hive file, holding the hive's write
// lock while it is in a transaction.
class LockHolder {
public:
    // Without SQLITE_OPEN_CREATE the file must already exist, so the tests let a writer process
    // make the hive first.
    explicit LockHolder(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
    // Closing a connection rolls back its open transaction, so the lock also goes away when a test
    // leaves early through an ASSERT.
    ~LockHolder() { sqlite3_close(db_); }
    // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first write.
    // False means the lock was not obtained, for example because another connection holds it.
    bool lock() { return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Nothing was written in the transaction, so rolling back just releases the lock.
    void unlock() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// Runs the writer helper: HKCU\Software\Race gets <tag>_0 .. <tag>_<count-1>.
int runWriter(const char* tag, int count) {
    ulvtest::Child child({ulvtest::helperProgram("ulvtest_regwriter"), tag, std::to_string(count)});
    // Blocks until the writer has ended; the callers take 0 as success.
    return child.wait(30000);
}

class Registry : public ::testing::Test {
protected:
    // Makes missing parent keys too and hands the caller a handle to close. It uses EXPECT because
    // ASSERT cannot be used in a function that returns a value, so after a failure the caller gets
    // null.
    HKEY create(HKEY root, const char16_t* path, DWORD* disposition = nullptr) {
        HKEY h = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, disposition), OK);
        return h;
    }
    // With terminator false the text is stored as bare characters, which the registry allows for
    // REG_SZ: "xy" then takes 4 bytes instead of 6.
    void setString(HKEY h, const char16_t* name, std::u16string_view text, bool terminator = true) {
        std::string data = bytesOf(text);
        if (terminator) data.append(2, '\0');
        ASSERT_EQ(RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  OK);
    }
    void setDword(HKEY h, const char16_t* name, DWORD v) {
        ASSERT_EQ(RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), OK);
    }

    ulvtest::Sandbox sandbox;
};

TEST_F(Registry, TypedReadsFollowTheWindowsSizeRules) {
    HKEY h = create(HKEY_CURRENT_USER, u"Software\\Reads");
    setString(h, u"text", u"abc");
    // The same three characters have two sizes: 8 bytes in UTF-16 with the terminator, but 5 in
    // the UTF-8 of the A calls (c3 a4 62 63 00).
    setString(h, u"umlaut", u"\u00e4bc");
    setString(h, u"bare", u"xy", false);
    setString(h, u"", u"");
    // Four different bytes, so the expected 78 56 34 12 also shows the little-endian order.
    setDword(h, u"number", 0x12345678);

    // Each row is one query with its expected outcome. A buffer that is too small still reports
    // the full size needed: 7 bytes of room for "abc" answers ERROR_MORE_DATA with 8.
    struct Case {
        const char* what;
        bool ansi;
        const char* name;
        DWORD room;  // 0: size query (null buffer)
        LONG result;
        // Type and size after the call. The row for the missing value expects 0xDEAD and 16, which
        // is what went in, so a failed lookup leaves both outputs alone.
        DWORD type, size;
        // Empty means the buffer is not compared. In "\xc3\xa4" "bc" the literal is split because
        // a hex escape runs on over following hex digits, and b and c are such digits.
        std::string data;
    } cases[] = {
        {"W size query includes the terminator", false, "text", 0, OK, REG_SZ, 8, ""},
        {"W exact buffer", false, "text", 8, OK, REG_SZ, 8, bytesOf(u"abc") + std::string(2, '\0')},
        {"W one byte short", false, "text", 7, ERROR_MORE_DATA, REG_SZ, 8, ""},
        {"W stored without terminator", false, "bare", 0, OK, REG_SZ, 4, ""},
        {"A size is the converted size", true, "umlaut", 0, OK, REG_SZ, 5, ""},
        {"A converted text", true, "umlaut", 5, OK, REG_SZ, 5, std::string("\xc3\xa4" "bc", 4) + '\0'},
        {"A too small for the converted text", true, "umlaut", 4, ERROR_MORE_DATA, REG_SZ, 5, ""},
        {"A without terminator stays without", true, "bare", 2, OK, REG_SZ, 2, "xy"},
        {"DWORD", false, "number", 4, OK, REG_DWORD, 4, std::string("\x78\x56\x34\x12", 4)},
        {"DWORD in the A form is not converted", true, "number", 4, OK, REG_DWORD, 4, std::string("\x78\x56\x34\x12", 4)},
        {"DWORD too small", false, "number", 3, ERROR_MORE_DATA, REG_DWORD, 4, ""},
        {"default value by empty name", false, "", 2, OK, REG_SZ, 2, std::string(2, '\0')},
        {"names without case", false, "TEXT", 0, OK, REG_SZ, 8, ""},
        {"missing value", false, "nothing", 16, ERROR_FILE_NOT_FOUND, 0xDEAD, 16, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The start values are recognisable, so an output the call did not set can be told from
        // one it did.
        DWORD type = 0xDEAD, size = c.room;
        std::string buf(c.room, '\x7f');
        // Room 0 has to become a null pointer, since that is what makes the call a pure size
        // query.
        BYTE* data = c.room ? reinterpret_cast<BYTE*>(buf.data()) : nullptr;
        std::u16string wname = text::utf8ToUtf16(c.name);
        LONG r = c.ansi ? RegQueryValueExA(h, c.name, nullptr, &type, data, &size)
                        : RegQueryValueExW(h, wname.c_str(), nullptr, &type, data, &size);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
        if (!c.data.empty()) {
            // Just the reported bytes are compared; the rest of the buffer may still hold the 0x7f
            // filling.
            EXPECT_EQ(buf.substr(0, size), c.data);
        }
    }
    // A null name is the default value too; existence check without outputs.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(h, nullptr, nullptr, nullptr, nullptr, &size), OK);
    // The default value was stored as an empty text, which is its terminator alone: 2 bytes.
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(RegQueryValueExW(h, u"text", nullptr, nullptr, nullptr, nullptr), OK);
    BYTE b[4];
    // A buffer without a size pointer is refused, because its length would be unknown.
    EXPECT_EQ(RegQueryValueExW(h, u"text", nullptr, nullptr, b, nullptr), ERROR_INVALID_PARAMETER);
    RegCloseKey(h);
}

TEST_F(Registry, AnsiWritesConvertTextAndKeepTheCallersTerminators) {
    HKEY h = create(HKEY_CURRENT_USER, u"Software\\Ansi");
    const char with[] = "h\xc3\xa9llo";  // "héllo" in UTF-8, 6 bytes + NUL
    ASSERT_EQ(RegSetValueExA(h, "with", 0, REG_SZ, reinterpret_cast<const BYTE*>(with), sizeof with), OK);
    // One byte less than the array leaves out the NUL. Read back in the W form, this value has 10
    // bytes and the one above 12.
    ASSERT_EQ(RegSetValueExA(h, "without", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(with), sizeof with - 1), OK);
    const char multi[] = "a\0bc\0";  // plus the literal's NUL: "a\0bc\0\0"
    // The array holds 6 bytes: a, NUL, b, c, NUL, NUL. Passing strlen instead would cut the list
    // after "a".
    ASSERT_EQ(RegSetValueExA(h, "multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi), OK);
    const BYTE bin[] = {0xc3, 0xa9};
    ASSERT_EQ(RegSetValueExA(h, "bin", 0, REG_BINARY, bin, 2), OK);

    // Reads through the W form what the A form wrote, so the result is the stored UTF-16 itself
    // and not a text converted back. The 64 bytes are enough for all four values.
    auto wideData = [&](const char16_t* name) {
        DWORD size = 64, type = 0;
        std::string buf(64, '\0');
        EXPECT_EQ(RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size), OK);
        return buf.substr(0, size);
    };
    EXPECT_EQ(wideData(u"with"), bytesOf(std::u16string(u"h\u00e9llo") + u'\0'));
    EXPECT_EQ(wideData(u"without"), bytesOf(u"h\u00e9llo"));
    // The length 6 is given because the text contains NULs of its own.
    EXPECT_EQ(wideData(u"multi"), bytesOf(std::u16string(u"a\0bc\0\0", 6)));
    // These two bytes are also the UTF-8 form of a letter; they must come back unchanged because
    // REG_BINARY is not text.
    EXPECT_EQ(wideData(u"bin"), std::string("\xc3\xa9", 2));
    RegCloseKey(h);
}

TEST_F(Registry, RegQueryValueReadsDefaultValuesAsText) {
    HKEY h = create(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail");
    create(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Empty");
    setString(h, u"", u"Mailer");
    WCHAR buf[16];
    LONG size = sizeof buf;
    EXPECT_EQ(RegQueryValueW(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail", buf, &size), OK);
    // The size counts bytes in the W form too: (6 + 1) * 2 = 14 for "Mailer".
    EXPECT_EQ(size, 14);
    EXPECT_EQ(std::u16string(buf), u"Mailer");
    // The size is both input and output, so it must be set to the buffer's size again before the
    // next call.
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueW(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Empty", buf, &size), OK);  // no default: ""
    EXPECT_EQ(size, 2);
    EXPECT_EQ(buf[0], 0);
    size = 4;
    // A null subkey reads the default value of the handle's own key. The 4 bytes are too few, and
    // the size comes back as the 14 needed.
    EXPECT_EQ(RegQueryValueW(h, nullptr, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 14);
    EXPECT_EQ(RegQueryValueW(HKEY_LOCAL_MACHINE, u"Software\\Clients\\None", buf, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
}

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirFirstCase) {
    DWORD disposition = 0;
    HKEY a = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The same path in other letter cases must open the first key, so a and b are two handles to
    // one key.
    HKEY b = create(HKEY_LOCAL_MACHINE, u"software\\ulv fax & voice\\BREVONIX CLIENT", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    setDword(a, u"InstallMode", 3);
    setDword(b, u"INSTALLMODE", 2);  // the same value: keeps the name "InstallMode"
    DWORD v = 0, size = 4;
    // A third spelling, read through the second handle, finds the later of the two writes.
    EXPECT_EQ(RegQueryValueExW(b, u"installmode", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), OK);
    EXPECT_EQ(v, 2u);
    WCHAR name[64];
    DWORD cch = 64;
    ASSERT_EQ(RegEnumValueW(a, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), OK);
    EXPECT_EQ(std::u16string(name), u"InstallMode");
    // No second value exists, so the two writes above went to one value and not to two that differ
    // by case.
    EXPECT_EQ(RegEnumValueW(a, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &parent), OK);
    cch = 64;
    ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), OK);
    // The key keeps the spelling it was created with, although it was opened later in lower case.
    EXPECT_EQ(std::u16string(name), u"Ulv FAX & VOICE");
    cch = 64;
    EXPECT_EQ(RegEnumKeyExW(parent, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // Beyond ASCII: simple Unicode case folding.
    HKEY u1 = create(HKEY_CURRENT_USER, u"Software\\\u00c4rger\\\u0416");
    HKEY u2 = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\\u00e4RGER\\\u0436", 0, KEY_READ, &u2), OK);
    EXPECT_TRUE(registry::namesEqual(u"\u00c4rger", u"\u00e4RGER"));
    EXPECT_FALSE(registry::namesEqual(u"a", u"b"));
    for (HKEY h : {a, b, parent, u1, u2}) RegCloseKey(h);
}

TEST_F(Registry, EnumerationIsInNameOrderAndSmallBuffersDoNotStick) {
    HKEY h = create(HKEY_CURRENT_USER, u"Software\\Enum");
    // Created in the reverse of the expected order, so the result cannot come from the order of
    // creation.
    for (const char16_t* n : {u"ccc", u"b", u"A"}) RegCloseKey(create(h, n));
    setDword(h, u"zeta", 1);
    setString(h, u"Alpha", u"longer text");

    WCHAR name[8];
    DWORD cch = 8;
    std::vector<std::u16string> names;
    // The call replaces cch with the length of the name, so it is set back to 8 inside each call.
    // Without that, after "A" the buffer would count as one character long.
    for (DWORD i = 0; RegEnumKeyExW(h, i, name, &(cch = 8), nullptr, nullptr, nullptr, nullptr) == OK; ++i)
        names.emplace_back(name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"b", u"ccc"}));

    cch = 3;  // "ccc" needs 4 with its terminator
    EXPECT_EQ(RegEnumKeyExW(h, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    // On ERROR_MORE_DATA the count stays as passed in. The next call asks for the same index again
    // with enough room and succeeds.
    EXPECT_EQ(cch, 3u);
    cch = 4;
    EXPECT_EQ(RegEnumKeyExW(h, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), OK);
    // On success the count leaves out the terminator: room for 4 goes in, a length of 3 comes out.
    EXPECT_EQ(cch, 3u);
    EXPECT_EQ(std::u16string(name), u"ccc");
    char aname[8];
    cch = 4;
    EXPECT_EQ(RegEnumKeyExA(h, 2, aname, &cch, nullptr, nullptr, nullptr, nullptr), OK);
    EXPECT_STREQ(aname, "ccc");
    cch = 8;
    EXPECT_EQ(RegEnumKeyExW(h, 3, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // Values: the name first, then the data with its own size rule.
    BYTE data[8];
    DWORD type = 0, cb = sizeof data;
    cch = 5;
    EXPECT_EQ(RegEnumValueW(h, 0, name, &cch, nullptr, &type, data, &cb), ERROR_MORE_DATA);  // "Alpha" needs 6
    cch = 6;
    EXPECT_EQ(RegEnumValueW(h, 0, name, &cch, nullptr, &type, data, &cb), ERROR_MORE_DATA);  // 24 bytes of data
    // The name fitted this time and is delivered even though the data did not fit.
    EXPECT_EQ(std::u16string(name), u"Alpha");
    // "longer text" has 11 characters: (11 + 1) * 2 = 24 bytes, against the 8 in the buffer.
    EXPECT_EQ(cb, 24u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    cch = 8;
    // cb now holds the 24 from the failed call and would claim more room than data has.
    cb = sizeof data;
    EXPECT_EQ(RegEnumValueW(h, 1, name, &cch, nullptr, &type, data, &cb), OK);
    EXPECT_EQ(std::u16string(name), u"zeta");
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(RegEnumValueW(h, 2, name, &(cch = 8), nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD subkeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values, &maxName, &maxData,
                               nullptr, nullptr),
              OK);
    EXPECT_EQ(subkeys, 3u);
    // Longest subkey name in characters, without a terminator: "ccc". The longest value name below
    // is "Alpha" with 5, while the longest data is counted in bytes with its terminator.
    EXPECT_EQ(maxSub, 3u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 5u);
    EXPECT_EQ(maxData, 24u);
    ASSERT_EQ(RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxData,
                               nullptr, nullptr),
              OK);
    EXPECT_EQ(maxData, 12u);  // the ANSI text with its terminator
    RegCloseKey(h);
}

// Listing a key's values one index after the other, as RegEnumValue's
// callers do, sees each value once in name order, also across thousands of
// values; a change made between two calls, here or by another process,
// gives the next index as it is counted in the changed key.
TEST_F(Registry, ListingManyValuesByIndexFollowsChangesBetweenCalls) {
    // This is the key the writer helper writes to, so its values later land in the very list being
    // read.
    HKEY h = create(HKEY_CURRENT_USER, u"Software\\Race");
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        // The zero padding makes name order equal to number order; without it "m_10" would sort
        // before "m_2".
        std::snprintf(name, sizeof name, "m_%05d", i);
        expected.push_back(name);
        // The data repeats the index, so the loop below can check that name and data come from the
        // same value.
        const DWORD v = static_cast<DWORD>(i);
        ASSERT_EQ(RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), OK);
    }
    // Reads one value by its index. The name is built from the reported length and stays unchanged
    // when the call fails.
    auto at = [&](DWORD index, std::string* name, DWORD* data) {
        char buf[32];
        DWORD cch = sizeof buf, cb = 4, type = 0;
        LONG r = RegEnumValueA(h, index, buf, &cch, nullptr, &type, reinterpret_cast<BYTE*>(data), &cb);
        if (r == OK) name->assign(buf, cch);
        return r;
    };
    std::string name;
    DWORD data = 0;
    for (DWORD i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(at(i, &name, &data), OK) << i;
        ASSERT_EQ(name, expected[i]);
        ASSERT_EQ(data, i);
        if (i == 1500) {
            ASSERT_EQ(at(i, &name, &data), OK);  // the same index again
            ASSERT_EQ(name, expected[i]);
        }
    }
    // The index one past the last value ends the listing.
    EXPECT_EQ(at(static_cast<DWORD>(expected.size()), &name, &data), ERROR_NO_MORE_ITEMS);

    // Changes before the place reached: this process deletes the first value
    // and adds one that sorts first (the index stays the same), then another
    // process adds five that sort first.
    ASSERT_EQ(at(99, &name, &data), OK);
    ASSERT_EQ(RegDeleteValueA(h, "m_00000"), OK);
    ASSERT_EQ(RegSetValueExA(h, "l_first", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), 4), OK);
    ASSERT_EQ(at(100, &name, &data), OK);
    // One value went and one came before this place, "l_first" sorting ahead of the "m_" names, so
    // index 100 is still m_00100.
    EXPECT_EQ(name, expected[100]);
    ASSERT_EQ(RegDeleteValueA(h, "m_00001"), OK);
    ASSERT_EQ(at(101, &name, &data), OK);
    // The list is now l_first, m_00002, m_00003 and so on. Index 1 holds m_00002, so index 101
    // holds m_00102.
    EXPECT_EQ(name, expected[102]);  // one fewer before it
    // The helper adds a_0 to a_4, which sort before l_first. Index 6 then holds m_00002, so index
    // 102 holds m_00098.
    ASSERT_EQ(runWriter("a", 5), 0);
    ASSERT_EQ(at(102, &name, &data), OK);
    EXPECT_EQ(name, expected[98]);  // five more before it
    ASSERT_EQ(at(103, &name, &data), OK);
    EXPECT_EQ(name, expected[99]);
    RegCloseKey(h);
}

TEST_F(Registry, OpenCreateAndAccessRights) {
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Missing", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    DWORD disposition = 0;
    h = create(HKEY_CURRENT_USER, u"Software\\A\\B\\C", &disposition);
    // The disposition speaks for the last key of the path; A and B were made on the way.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    HKEY mid = nullptr;
    // A single backslash at the end is accepted, and KEY_WOW64_32KEY still finds the key made
    // without it. A leading backslash, as in the next call, is an error.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\A\\B\\", 0, KEY_READ | KEY_WOW64_32KEY, &mid), OK);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"\\Software", 0, KEY_READ, &h), ERROR_BAD_PATHNAME);
    // One character more than the 255 that Windows allows in a key name.
    std::u16string longName(256, u'x');
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, longName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                              nullptr),
              ERROR_INVALID_PARAMETER);

    // A read-only handle refuses writes; a write-only one refuses reads.
    DWORD v = 1, size = 4;
    // mid was opened with KEY_READ, and that right is checked on the handle with each call.
    EXPECT_EQ(RegSetValueExW(mid, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
    HKEY w = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\A", 0, KEY_WRITE, &w), OK);
    EXPECT_EQ(RegSetValueExW(w, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), OK);
    EXPECT_EQ(RegQueryValueExW(w, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_ACCESS_DENIED);
    // What counts is the right of the parent handle: asking for just KEY_READ on the new key does
    // not help.
    EXPECT_EQ(RegCreateKeyExW(mid, u"New", 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr), ERROR_ACCESS_DENIED);

    // RegOpenKey / RegCreateKey with an empty subkey give the key itself.
    HKEY same = nullptr;
    EXPECT_EQ(RegOpenKeyW(w, u"", &same), OK);
    // The very same handle comes back, not a second one, so closing it here would also close w.
    EXPECT_EQ(same, w);
    EXPECT_EQ(RegCreateKeyA(w, nullptr, &same), OK);
    EXPECT_EQ(same, w);
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "software\\a\\b", &same), OK);
    // A subkey with a name gives a handle of its own, which is closed separately below.
    EXPECT_NE(same, w);
    EXPECT_EQ(RegFlushKey(same), OK);
    EXPECT_EQ(RegCloseKey(same), OK);
    // A closed handle is no longer known, while closing a predefined root, as in the next check,
    // succeeds.
    EXPECT_EQ(RegCloseKey(same), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), OK);
    for (HKEY k : {mid, w}) RegCloseKey(k);
}

TEST_F(Registry, DeleteRules) {
    HKEY parent = create(HKEY_CURRENT_USER, u"Software\\Del");
    HKEY child = create(parent, u"Child");
    // Put here so that the key created again later can be shown to lack it.
    setDword(child, u"v", 7);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del"), ERROR_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(RegDeleteKeyW(parent, u"Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(parent, nullptr), ERROR_INVALID_PARAMETER);
    // An empty name under a root means the root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(child, u"none"), ERROR_FILE_NOT_FOUND);
    // The value was stored as "v", so deletion ignores case as well, and the second attempt finds
    // nothing.
    EXPECT_EQ(RegDeleteValueW(child, u"V"), OK);
    EXPECT_EQ(RegDeleteValueW(child, u"v"), ERROR_FILE_NOT_FOUND);
    setDword(child, u"v", 7);

    // The key still holds a value and has an open handle; neither prevents the deletion, since
    // just subkeys do.
    EXPECT_EQ(RegDeleteKeyExW(parent, u"CHILD", KEY_WOW64_64KEY, 0), OK);
    // The open handle to the deleted key answers ERROR_KEY_DELETED.
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(child, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExW(child, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
    HKEY again = nullptr;
    // Creating below a deleted key fails too, so nothing can be attached to a parent that is gone.
    EXPECT_EQ(RegCreateKeyExW(child, u"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again, nullptr), ERROR_KEY_DELETED);
    // The handle outlives its key and still has to be closed, which succeeds.
    EXPECT_EQ(RegCloseKey(child), OK);
    // A key created again under the same name is a new key without the old values.
    child = create(parent, u"Child");
    EXPECT_EQ(RegQueryValueExW(child, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(child);
    // The child made again counts as a subkey, so the parent is protected as before.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del"), ERROR_ACCESS_DENIED);

    // The tree deletion takes everything.
    RegCloseKey(create(parent, u"Child\\Deeper\\Deepest"));
    // Works although parent is still an open handle to the key being deleted.
    EXPECT_EQ(registry::deleteTree(HKEY_CURRENT_USER, u"Software\\Del"), OK);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Del\\Child", 0, KEY_READ, &again), ERROR_FILE_NOT_FOUND);
    // The second call finds nothing, so the first one removed the named key too and not just what
    // was below it.
    EXPECT_EQ(registry::deleteTree(HKEY_CURRENT_USER, u"Software\\Del"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry::deleteTree(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
    RegCloseKey(parent);
}

TEST_F(Registry, PredefinedRoots) {
    // Compares the low 32 bits alone, so the check holds whatever the upper half of the pointer
    // contains.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(HKEY_LOCAL_MACHINE) & 0xFFFFFFFFu, 0x80000002u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(HKEY_CLASSES_ROOT) & 0xFFFFFFFFu, 0x80000000u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(HKEY_USERS) & 0xFFFFFFFFu, 0x80000003u);

    // HKEY_CLASSES_ROOT is HKLM\Software\Classes.
    HKEY c = create(HKEY_CLASSES_ROOT, u"CLSID\\{1234}\\InprocServer32");
    setString(c, u"", u"bxaddrbk.so");
    HKEY m = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\clsid\\{1234}\\InprocServer32", 0, KEY_READ, &m),
              OK);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(m, nullptr, nullptr, nullptr, nullptr, &size), OK);
    // Read through the other root, the size matches what was written: "bxaddrbk.so" has 11
    // characters, so (11 + 1) * 2 = 24 bytes.
    EXPECT_EQ(size, 24u);

    // A root given through a 32-bit variable still names its root.
    std::uint32_t stored = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(HKEY_LOCAL_MACHINE));
    // Widening an unsigned number fills the upper half with zeros, giving 0x80000002. The lookup
    // has to accept this form as well as the constant itself.
    HKEY widened = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(stored));
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(widened, u"Software\\Classes", 0, KEY_READ, &k), OK);

    // The other roots are empty and refuse new keys.
    HKEY u = nullptr;
    for (HKEY root : {HKEY_USERS, HKEY_CURRENT_CONFIG}) {
        EXPECT_EQ(RegOpenKeyExW(root, u".DEFAULT", 0, KEY_READ, &u), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(RegCreateKeyExW(root, u"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &u, nullptr),
                  ERROR_ACCESS_DENIED);
        WCHAR name[8];
        DWORD cch = 8;
        EXPECT_EQ(RegEnumKeyExW(root, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    }
    // A number that is neither a root nor a handle given out by an open call.
    EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(std::uintptr_t{0x1234567}), u"x", 0, KEY_READ, &u),
              ERROR_INVALID_HANDLE);
    for (HKEY h : {c, m, k}) RegCloseKey(h);
}

TEST_F(Registry, ConnectRegistryAcceptsOnlyThisComputer) {
    // One byte more than is offered to gethostname, so the name ends in a zero even if it was cut,
    // which gethostname need not ensure.
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string upper = host;
    // toupper is undefined for negative values, hence the cast through unsigned char.
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Case {
        const char* what;
        std::string name;
        // A flag of its own, because a std::string cannot stand for a null pointer.
        bool null;
        LONG result;
    } cases[] = {
        {"null", "", true, OK},
        {"empty", "", false, OK},
        {"dot", ".", false, OK},
        {"dot with backslashes", "\\\\.", false, OK},
        {"localhost", "localhost", false, OK},
        {"LOCALHOST with backslashes", "\\\\LOCALHOST", false, OK},
        {"own host name", host, false, OK},
        {"own host name upper case with backslashes", "\\\\" + upper, false, OK},
        {"another computer", "faxserver-elsewhere", false, ERROR_BAD_NETPATH},
        {"another computer with backslashes", "\\\\faxserver-elsewhere", false, ERROR_BAD_NETPATH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY h = nullptr;
        // Each name goes through both the A and the W form with the same expected result.
        EXPECT_EQ(RegConnectRegistryA(c.null ? nullptr : c.name.c_str(), HKEY_LOCAL_MACHINE, &h), c.result);
        std::u16string w = text::utf8ToUtf16(c.name);
        EXPECT_EQ(RegConnectRegistryW(c.null ? nullptr : w.c_str(), HKEY_LOCAL_MACHINE, &h), c.result);
        if (c.result == OK) {
            // The local computer answers with the root itself, so there is no new handle to close.
            EXPECT_EQ(h, HKEY_LOCAL_MACHINE);
        }
    }
    // The number is checked as well as the name: 53 is its value on Windows.
    EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_NETPATH), 53u);
}

TEST_F(Registry, HiveFilesAndModes) {
    // One write to each hive first, so that the files exist when their modes are read.
    HKEY h = create(HKEY_CURRENT_USER, u"Software\\Modes");
    setDword(h, u"x", 1);
    RegCloseKey(h);
    h = create(HKEY_LOCAL_MACHINE, u"Software\\Modes");
    setDword(h, u"x", 1);
    RegCloseKey(h);
    struct stat st {};
    ASSERT_EQ(stat(sandbox.path("home/.config/ulv/registry/user.db").c_str(), &st), 0);
    // The mask drops the file type bits. 0600 lets the owner alone read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(sandbox.path("home/.config/ulv/registry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The machine hive is its writer's alone; other users read a copy.
    struct {
        const char* file;
        unsigned mode;
    } files[] = {{"root/etc/ulv/registry/private", 0700},
                 {"root/etc/ulv/registry/private/machine.db", 0600},
                 {"root/etc/ulv/registry/private/machine.db-wal", 0600},  // WAL mode: the log kept beside it
                 {"root/etc/ulv/registry/private/machine.db-shm", 0600},
                 {"root/etc/ulv/registry/machine.db", 0644}};
    // Runs in the process that wrote the hives: SQLite removes the -wal and -shm files when the
    // last connection closes, and they would then be missing here.
    for (const auto& f : files) {
        ASSERT_EQ(stat(sandbox.path(f.file).c_str(), &st), 0) << f.file;
        EXPECT_EQ(st.st_mode & 0777, f.mode) << f.file;
    }
    // The readable copy has no shared-memory file beside it, as a database open in WAL mode would.
    EXPECT_NE(stat(sandbox.path("root/etc/ulv/registry/machine.db-shm").c_str(), &st), 0);
}

TEST_F(Registry, TwoWriterProcessesLoseNothing) {
    constexpr int kCount = 150;
    std::string helper = ulvtest::helperProgram("ulvtest_regwriter");
    std::vector<pid_t> pids;
    for (const char* tag : {"first", "second"}) {
        std::string count = std::to_string(kCount);
        // posix_spawn wants pointers to non-const characters. count has to live until the call
        // returns; after that the child has its own copy.
        char* argv[] = {helper.data(), const_cast<char*>(tag), count.data(), nullptr};
        pid_t pid = 0;
        // Both writers are started before the first wait, so that their writes can overlap.
        ASSERT_EQ(posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv, environ), 0);
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // An exit code is there to read just when the process ended by itself, so WIFEXITED comes
        // first; a killed writer counts as failed.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_READ, &h), OK);
    // subkeys starts at 1 so that the 0 expected below must come from the call.
    DWORD values = 0, subkeys = 1;
    ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              OK);
    // The two tags keep the names apart, so 2 * 150 = 300 values must be there; a lost write shows
    // as a smaller number.
    EXPECT_EQ(values, 2u * kCount);
    EXPECT_EQ(subkeys, 0u);
    for (const char* tag : {"first", "second"}) {
        for (int i = 0; i < kCount; ++i) {
            std::string name = std::string(tag) + "_" + std::to_string(i);
            DWORD v = 0, size = 4;
            ASSERT_EQ(RegQueryValueExA(h, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), OK)
                << name;
            // The writer stores the number that is in the name, so a mix-up of values shows as
            // well.
            EXPECT_EQ(v, static_cast<DWORD>(i));
        }
    }
    RegCloseKey(h);
}

TEST_F(Registry, OpeningWhileAnotherProgramHoldsTheWriteLockKeepsTheHiveWritable) {
    // Another process makes the hive, so that this one opens it only while
    // the lock is held.
    ASSERT_EQ(runWriter("before", 1), 0);
    LockHolder other(sandbox.path("home/.config/ulv/registry/user.db"));
    ASSERT_TRUE(other.lock());
    HKEY h = nullptr;
    // Opening with full access must succeed while the other connection holds the write lock. A
    // hive opened as read-only at this moment would fail the writes that follow the unlock.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_ALL_ACCESS, &h), OK);
    // Starts at 7 so that the 0 expected for before_0 must come from the hive.
    DWORD v = 7, size = 4;
    EXPECT_EQ(RegQueryValueExA(h, "before_0", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), OK);
    EXPECT_EQ(v, 0u);
    other.unlock();
    // Uses the handle opened under the lock; opening the key again would not show that this one
    // can write.
    EXPECT_EQ(RegSetValueExW(h, u"after", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), OK);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(h, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), OK);
    RegCloseKey(sub);
    RegCloseKey(h);
}

TEST_F(Registry, ManyWriterProcessesWaitTheirTurnAndNoneFails) {
    constexpr int kWriters = 24, kCount = 40;
    // Makes the hive file, which LockHolder can open but not create. Its one value is the + 1 in
    // the final count.
    ASSERT_EQ(runWriter("first", 1), 0);
    // The writers meet a hive that another program keeps locked for longer
    // than SQLite's own busy wait lasted, then all at once.
    LockHolder other(sandbox.path("home/.config/ulv/registry/user.db"));
    ASSERT_TRUE(other.lock());
    std::vector<std::unique_ptr<ulvtest::Child>> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.push_back(std::make_unique<ulvtest::Child>(std::vector<std::string>{
            ulvtest::helperProgram("ulvtest_regwriter"), "w" + std::to_string(i), std::to_string(kCount)}));
    // Holds the lock for 5.5 seconds after the writers were started, so a writer that gives up
    // early ends with an error.
    std::this_thread::sleep_for(std::chrono::milliseconds(5500));
    other.unlock();
    // The wait comes after all writers were started, so they compete for the lock among themselves
    // too.
    for (int i = 0; i < kWriters; ++i) EXPECT_EQ(writers[static_cast<size_t>(i)]->wait(30000), 0) << "writer " << i;
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_READ, &h), OK);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              OK);
    // 24 * 40 + 1 = 961 values: the tags w0 to w23 keep the names of the writers apart.
    EXPECT_EQ(values, static_cast<DWORD>(kWriters * kCount + 1));
    RegCloseKey(h);
}

TEST_F(Registry, ChangesSurviveTheWriterBeingKilled) {
    // The count is far beyond the 300 lines read below, so the writer is still at work when it is
    // killed. With "report" it prints numbers that the loop reads as values already written.
    ulvtest::Child writer({ulvtest::helperProgram("ulvtest_regwriter"), "killed", "1000000", "report"});
    int last = -1;
    for (int i = 0; i < 300; ++i) {
        auto line = writer.readLine();
        ASSERT_TRUE(line) << "the writer stopped after " << last;
        last = std::stoi(*line);
    }
    // SIGKILL cannot be caught, so the writer gets no chance to close the hive or finish anything.
    ASSERT_EQ(kill(writer.pid(), SIGKILL), 0);
    while (auto line = writer.readLine(2000)) last = std::stoi(*line);  // reported before it died
    writer.killHard();
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_READ, &h), OK);
    // Everything reported up to last must be there. A value stored but not yet reported may follow
    // and is not checked.
    for (int i = 0; i <= last; ++i) {
        std::string name = "killed_" + std::to_string(i);
        DWORD v = 0, size = 4;
        ASSERT_EQ(RegQueryValueExA(h, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), OK) << name;
        EXPECT_EQ(v, static_cast<DWORD>(i));
    }
    EXPECT_EQ(RegFlushKey(h), OK);
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), OK);
    EXPECT_EQ(RegFlushKey(reinterpret_cast<HKEY>(std::uintptr_t{0x1234567})), ERROR_INVALID_HANDLE);
    RegCloseKey(h);
}

TEST_F(Registry, ADamagedHiveAnswersRegistryCorruptToEveryCall) {
    // Not an SQLite database, since it lacks the header such a file begins with.
    const std::string garbage(5000, 'x');
    const std::string userHive = sandbox.path("home/.config/ulv/registry/user.db");
    const std::string machineHive = sandbox.path("root/etc/ulv/registry/machine.db");
    // Written before the first registry call of this test, so the first open already meets the
    // damaged file.
    ASSERT_TRUE(ulvtest::writeFile(userHive, garbage));
    ASSERT_TRUE(ulvtest::writeFile(machineHive, garbage));
    // The same folder mode that HiveFilesAndModes expects, so the content of the file is what the
    // calls stumble over.
    chmod(sandbox.path("home/.config/ulv/registry").c_str(), 0700);
    HKEY h = nullptr;
    DWORD v = 1, size = 4, cch = 8;
    WCHAR name[8];
    BYTE data[8];
    LONG textSize = 8;
    std::string exported;
    // The calls run while this table is being filled, from top to bottom, and the loop afterwards
    // just compares results. They can share their output variables because no output is looked at.
    struct Case {
        const char* what;
        LONG result;
    } cases[] = {
        {"open for reading", RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &h)},
        {"open for writing", RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_ALL_ACCESS, &h)},
        {"open the root again", RegOpenKeyExW(HKEY_CURRENT_USER, u"", 0, KEY_READ, &h)},
        {"create", RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                                   nullptr)},
        {"set", RegSetValueExW(HKEY_CURRENT_USER, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4)},
        {"set (A)", RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4)},
        {"query", RegQueryValueExW(HKEY_CURRENT_USER, u"v", nullptr, nullptr, data, &size)},
        {"query default text", RegQueryValueW(HKEY_CURRENT_USER, u"Software", name, &textSize)},
        {"delete value", RegDeleteValueW(HKEY_CURRENT_USER, u"v")},
        {"delete key", RegDeleteKeyW(HKEY_CURRENT_USER, u"Software")},
        {"delete tree", registry::deleteTree(HKEY_CURRENT_USER, u"Software")},
        {"enumerate keys", RegEnumKeyExW(HKEY_CURRENT_USER, 0, name, &cch, nullptr, nullptr, nullptr, nullptr)},
        {"enumerate values", RegEnumValueW(HKEY_CURRENT_USER, 0, name, &(cch = 8), nullptr, nullptr, nullptr, nullptr)},
        {"key information", RegQueryInfoKeyW(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr)},
        {"flush", RegFlushKey(HKEY_CURRENT_USER)},
        {"export", registry::exportKey(HKEY_CURRENT_USER, u"", &exported)},
        {"import", registry::importText("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n\"a\"=\"b\"\r\n").error},
        {"machine hive", RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &h)},
        {"classes view of the machine hive", RegCreateKeyW(HKEY_CLASSES_ROOT, u".tif", &h)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, static_cast<LONG>(ERROR_REGISTRY_CORRUPT)) << c.what;
    // Nothing was written over the damaged files.
    EXPECT_EQ(ulvtest::readFile(userHive), garbage);
    // The machine hive is checked as well, since the calls through HKEY_CLASSES_ROOT reach it too.
    EXPECT_EQ(ulvtest::readFile(machineHive), garbage);
    // Repaired (here: removed), the hive works again in the same process.
    ASSERT_EQ(unlink(userHive.c_str()), 0);
    // The call makes a new file in place of the removed one. A remembered failure would still
    // answer ERROR_REGISTRY_CORRUPT here.
    EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), OK);
}

}  // namespace

// Root with the HOME and XDG folders of another account (su without "-")
// makes nothing in that account's folders: its user settings go to its own
// home, and the account's own settings written later are still written.
TEST_F(Registry, RootWithAnotherAccountsHomeMakesNothingThere) {
    // Giving folders to another account and running a program as that account both need root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root and the user nobody";
    // Lets other accounts pass through the sandbox folder; without it the writer started below
    // could not reach its home.
    ASSERT_EQ(chmod(sandbox.dir().c_str(), 0755), 0);
    const std::string account = sandbox.path("account");
    // Parents come before children because mkdir makes one level at a time. The empty entry is the
    // home folder itself.
    for (const char* sub : {"", "/.config", "/.local", "/.local/share"}) {
        ASSERT_EQ(mkdir((account + sub).c_str(), 0755), 0) << sub;
        ASSERT_EQ(chown((account + sub).c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
    }
    sandbox.setEnv("HOME", account);
    sandbox.setEnv("XDG_CONFIG_HOME", account + "/.config");
    sandbox.setEnv("XDG_DATA_HOME", account + "/.local/share");
    // Still runs as root, now with the other account's variables, and makes root's first user
    // setting under them.
    HKEY h = create(HKEY_CURRENT_USER, u"Software\\Su");
    setDword(h, u"root", 1);
    RegCloseKey(h);
    // rfind from position 0 is a prefix test: npos means that the path does not begin with the
    // account's folder.
    EXPECT_EQ(folders::userData().rfind(account, 0), std::string::npos) << folders::userData();
    std::vector<std::string> made;
    for (const auto& e : std::filesystem::recursive_directory_iterator(account)) made.push_back(e.path().string());
    // The directory iterator gives no particular order, so the paths are sorted before comparing.
    std::sort(made.begin(), made.end());
    // Exactly the three folders made above, as the iterator does not list the starting folder. An
    // added registry folder or hive file would make the list longer.
    EXPECT_EQ(made, (std::vector<std::string>{account + "/.config", account + "/.local", account + "/.local/share"}))
        << "root made something in the account's home";
    // The account's own program, a process of its own.
    const auto other = ulvtest::otherUser();
    ASSERT_TRUE(other);
    // Started through ulvtest::become with the other user, so this write is made by the account
    // that owns the folders.
    ulvtest::Child writer({ulvtest::helperProgram("ulvtest_regwriter"), "own", "3"}, {}, ulvtest::become, &*other);
    const int status = writer.wait(30000);
    EXPECT_EQ(status, 0) << "the account's own write failed";
    struct stat st {};
    ASSERT_EQ(stat((account + "/.config/ulv/registry/user.db").c_str(), &st), 0);
    // The hive in the account's home belongs to the account, which a file left there by root would
    // not.
    EXPECT_EQ(st.st_uid, ulvtest::kOtherUid);
}
