/*
 * Checks registry_c, which holds a root and at most one open key, and reads, writes, enumerates
 * and deletes below them. Test data is mostly stored and looked up with direct registry calls, so
 * that a mistake in the class cannot hide itself. Enumerations share one index, which moves on
 * with every entry until reset. The last test puts a counting object into the provider slot, and
 * the class has to pick it up at its next call. Tests work below base(), a key name made from the
 * test and the run, so one test's entries do not disturb another's.
 */
#include "ulvhlps/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "w32/error.h"
#include "w32/providers.h"
#include "w32/registry.h"

using ulvhlps::registry_c;
using namespace w32;

namespace {

// Counts the runs of the tests in this process (--gtest_repeat), so that a
// test run again starts on keys of its own.
int runs = 0;
class RunCount : public ::testing::EmptyTestEventListener {
    void OnTestIterationStart(const ::testing::UnitTest&, int iteration) override { runs = iteration; }
};
// This initializer runs before main starts the tests, so the first run is seen too. The listener
// list takes ownership of the object, and the comma expression only yields a value for the
// constant.
[[maybe_unused]] const bool kRunCounted = (::testing::UnitTest::GetInstance()->listeners().Append(new RunCount), true);

// Each test works below a key of its own in the sandbox's user hive.
std::u16string base() {
    // This is null outside a running test, so base() can only be called from within one.
    // RegistryOpen.AccessModes in the first run gives RegistryOpen_AccessModes_0.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(runs);
    return u"Software\\ulvhlps\\" + std::u16string(name.begin(), name.end());
}
// Each unit is cut to one byte, which is right for ASCII only; the keys and computer names passed
// in are ASCII.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

bool exists(const std::u16string& path) {
    HKEY k = nullptr;
    // Opens without creating, so asking does not change the answer.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != 0) return false;
    RegCloseKey(k);
    return true;
}

// Creates the key with any missing parents and stores the bytes as given. The size counts bytes,
// so the caller decides whether a terminator is stored. A failed ASSERT leaves only this helper,
// not the test that called it.
void setraw(const std::u16string& path, const char16_t* name, DWORD type, const void* data, DWORD size) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    ASSERT_EQ(RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), size), 0);
    RegCloseKey(k);
}

DWORD typeof_(const std::u16string& path, const char16_t* name) {
    HKEY k = nullptr;
    DWORD type = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != 0) return 0;
    // Without a data buffer only the type is asked for.
    RegQueryValueExW(k, name, nullptr, &type, nullptr, nullptr);
    RegCloseKey(k);
    return type;
}

}  // namespace

TEST(RegistryOpen, AccessModes) {
    struct Case {
        // 0 opens only a key that exists, 1 to 3 create a missing one, and other numbers are
        // refused.
        int access;
        int opens;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // Gives each case its own key: -1 becomes a, 0 becomes b, and 4 becomes f. A key created
        // by one case cannot help the next.
        std::u16string key = base() + u"\\" + char16_t(u'a' + c.access + 1);
        registry_c r(registry_c::currentuser);
        EXPECT_EQ(r.open(key.c_str(), c.access), c.opens) << c.access;
        // A refused mode must not leave a key behind either.
        EXPECT_EQ(exists(key), c.opens == 1) << c.access;
        // What was created opens for reading afterwards.
        if (c.opens) {
            registry_c again(registry_c::currentuser);
            EXPECT_EQ(again.open(key.c_str(), 0), 1);
        }
    }
}

TEST(RegistryOpen, OneKeyAtATime) {
    std::u16string first = base() + u"\\first", second = base() + u"\\second";
    registry_c r(registry_c::currentuser);
    ASSERT_EQ(r.open(first.c_str(), 3), 1);
    // A second open without close is refused, and it must do so before creating the key.
    EXPECT_EQ(r.open(second.c_str(), 3), 0);
    EXPECT_FALSE(exists(second));
    // The first key stays open and usable.
    EXPECT_EQ(r.setdword(u"n", 7), 1);
    DWORD n = 0;
    EXPECT_EQ(r.getdword(u"n", &n), 1);
    EXPECT_EQ(n, 7u);
    // close returns 0 here, unlike open and the value calls, where 1 means success.
    EXPECT_EQ(r.close(), 0);
    EXPECT_EQ(r.getdword(u"n", &n), 0);  // nothing open
    EXPECT_EQ(r.open(second.c_str(), 3), 1);
}

TEST(RegistryOpen, BadArgumentsAndRoots) {
    // 7 is not the number of a root, so no open can succeed, not even one that may create.
    registry_c none(7);
    EXPECT_EQ(none.open(u"Software", 0), 0);
    EXPECT_EQ(none.open(u"Software", 3), 0);
    registry_c r(registry_c::currentuser);
    // The casts choose the wide or narrow overload, which a bare nullptr would leave open.
    EXPECT_EQ(r.open(static_cast<const char16_t*>(nullptr), 0), 0);
    EXPECT_EQ(r.open(static_cast<const char*>(nullptr), 0), 0);
    // The default root is the machine's.
    registry_c machine;
    EXPECT_EQ(machine.open("SOFTWARE\\ulvhlps\\machine", 3), 1);
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ulvhlps\\machine", 0, KEY_READ, &k), 0);
    RegCloseKey(k);
}

TEST(RegistryOpen, ComputerNames) {
    std::u16string key = base();
    // Little-endian bytes of the number 5. The size 4 leaves out the literal's own terminator.
    setraw(key, u"v", REG_DWORD, "\x05\0\0\0", 4);
    struct Case {
        // Separators around the name and white space anywhere in it are dropped, so " local host
        // \t" is localhost. A dot stands for this computer as well.
        const char16_t* computer;
        int opens;
    } cases[] = {
        {u"localhost", 1},     {u"\\\\localhost", 1}, {u"localhost\\", 1}, {u"localhost/", 1},
        {u" local host \t", 1}, {u"\\\\.", 1},         {u"otherhost", 0},   {u"\\\\otherhost\\", 0},
    };
    for (const auto& c : cases) {
        registry_c r(registry_c::currentuser);
        EXPECT_EQ(r.open(key.c_str(), 0, c.computer), c.opens) << narrow(c.computer);
        DWORD v = 0;
        // After a failed open there is no key to read from, so the call gives 0 and v keeps its 0.
        EXPECT_EQ(r.getdword(u"v", &v), c.opens);
        EXPECT_EQ(v, c.opens ? 5u : 0u);
        // A failed connection leaves the object closed: a local open works.
        if (!c.opens) {
            EXPECT_EQ(r.open(key.c_str(), 0), 1);
        }
    }
    registry_c r(registry_c::currentuser);
    EXPECT_EQ(r.open(narrow(key).c_str(), 0, "\\\\localhost\\"), 1);
}

TEST(RegistryValues, TypedReads) {
    registry_c r(registry_c::currentuser);
    ASSERT_EQ(r.open(base().c_str(), 3), 1);
    ASSERT_EQ(r.setstring(u"s", u"abc", 0), 1);
    // The last argument chooses the type: 0 stores REG_SZ, 1 stores REG_EXPAND_SZ.
    ASSERT_EQ(r.setstring(u"e", u"%HOME%\\x", 1), 1);
    ASSERT_EQ(r.setstring(u"one", u"A", 0), 1);
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(r.setbinary(u"b", bytes, 6), 1);
    ASSERT_EQ(r.setbinary(u"short", bytes, 2), 1);
    EXPECT_EQ(typeof_(base(), u"s"), REG_SZ);
    EXPECT_EQ(typeof_(base(), u"e"), REG_EXPAND_SZ);
    EXPECT_EQ(typeof_(base(), u"b"), REG_BINARY);

    char16_t w[16];
    EXPECT_EQ(r.getstring(u"e", w, 16), 1);
    EXPECT_EQ(std::u16string(w), u"%HOME%\\x");  // not expanded

    // "abc" needs 4 characters with its terminator.
    EXPECT_EQ(r.getstring(u"s", w, 4), 1);
    EXPECT_EQ(std::u16string(w), u"abc");
    EXPECT_EQ(r.getstring(u"s", w, 3), 0);

    // A missing value fails and leaves the buffer as it was.
    std::memcpy(w, u"keep", 10);
    EXPECT_EQ(r.getstring(u"missing", w, 16), 0);
    EXPECT_EQ(std::u16string(w), u"keep");

    // getdword takes any value of at most 4 bytes.
    DWORD d = 0xFFFFFFFF;
    // "A" and its terminator take two bytes each, together just the 4 that fit. The low half holds
    // the letter.
    EXPECT_EQ(r.getdword(u"one", &d), 1);
    EXPECT_EQ(d & 0xFFFF, DWORD(u'A'));
    // Set beforehand to show that a shorter value replaces only the low bytes: 01 02 turns CCDD
    // into 0201, and AABB stays.
    d = 0xAABBCCDD;
    EXPECT_EQ(r.getdword(u"short", &d), 1);
    EXPECT_EQ(d, 0xAABB0201u);
    // Six bytes do not fit a DWORD, so the read fails instead of being cut.
    EXPECT_EQ(r.getdword(u"b", &d), 0);

    unsigned char got[6] = {};
    EXPECT_EQ(r.getbinary(u"b", got, 6), 1);
    EXPECT_EQ(std::memcmp(got, bytes, 6), 0);
    EXPECT_EQ(r.getbinary(u"b", got, 5), 0);
    // getstring gives the bytes of any value, terminated.
    EXPECT_EQ(r.getbinary(u"one", got, 4), 1);
    // The two bytes 01 02 form one unit, 0x0201, and the terminator is added after it.
    EXPECT_EQ(r.getstring(u"short", w, 16), 1);
    EXPECT_EQ(w[0], char16_t(0x0201));
    EXPECT_EQ(w[1], 0);

    // Empty data and a null pointer are both refused, so nothing is stored under x.
    EXPECT_EQ(r.setbinary(u"x", bytes, 0), 0);
    EXPECT_EQ(r.setbinary(u"x", nullptr, 4), 0);
    EXPECT_EQ(r.deletevalue(u"s"), 1);
    EXPECT_EQ(r.deletevalue(u"s"), 0);
}

TEST(RegistryValues, UnterminatedAndOddStoredText) {
    // Six bytes are three units. getstring adds the terminator itself, so the buffer needs room
    // for four.
    setraw(base(), u"raw", REG_SZ, u"xyz", 6);     // no terminator stored
    setraw(base(), u"odd", REG_BINARY, "\x41\x00\x42", 3);
    registry_c r(registry_c::currentuser);
    ASSERT_EQ(r.open(base().c_str(), 0), 1);
    char16_t w[8];
    EXPECT_EQ(r.getstring(u"raw", w, 4), 1);
    EXPECT_EQ(std::u16string(w), u"xyz");
    EXPECT_EQ(r.getstring(u"raw", w, 3), 0);  // no room for the terminator
    EXPECT_EQ(r.getstring(u"odd", w, 8), 1);
    // 41 00 is a whole unit, the lone 42 only half of one. It is completed with a zero byte and
    // comes out as B.
    EXPECT_EQ(std::u16string(w), u"AB");
}

TEST(RegistryValues, NarrowText) {
    registry_c r(registry_c::currentuser);
    ASSERT_EQ(r.open(narrow(base()).c_str(), 3), 1);
    // The literal is split because the e would otherwise be read as another hex digit of \x9F.
    ASSERT_EQ(r.setstring("name", "Gr\xC3\xBC\xC3\x9F" "e", 0), 1);  // UTF-8 "Grüße"
    char16_t w[16];
    EXPECT_EQ(r.getstring(u"name", w, 16), 1);
    EXPECT_EQ(std::u16string(w), u"Gr\u00FC\u00DFe");
    char n[16];
    EXPECT_EQ(r.getstring("name", n, 16), 1);
    EXPECT_STREQ(n, "Gr\xC3\xBC\xC3\x9F" "e");
    // Cut to the byte size, never inside a character.
    EXPECT_EQ(r.getstring("name", n, 6), 1);
    EXPECT_STREQ(n, "Gr\xC3\xBC");
    DWORD d = 0;
    ASSERT_EQ(r.setdword("d", 42), 1);
    EXPECT_EQ(r.getdword("d", &d), 1);
    EXPECT_EQ(d, 42u);
}

TEST(RegistryEnum, KeysThenValuesShareTheIndex) {
    std::u16string key = base();
    // The values go into the subkeys, so the key itself has just the three values stored next.
    for (const char16_t* sub : {u"k1", u"k2"}) setraw(key + u"\\" + sub, u"x", REG_DWORD, "\0\0\0\0", 4);
    for (const char16_t* name : {u"v1", u"v2", u"v3"}) setraw(key, name, REG_SZ, u"t", 4);
    registry_c r(registry_c::currentuser);
    ASSERT_EQ(r.open(key.c_str(), 0), 1);
    char16_t w[32];
    std::vector<std::u16string> keys, values;
    while (r.enumkey(w, 32)) keys.push_back(w);
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"k1", u"k2"}));
    // Without reset the value enumeration starts at index 2.
    while (r.enumvalue(w, 32)) values.push_back(w);
    // Two keys were found, and the call that found no third did not move the index. v1 at 0 and v2
    // at 1 are therefore missed.
    EXPECT_EQ(values, (std::vector<std::u16string>{u"v3"}));
    r.reset();
    values.clear();
    while (r.enumvalue(w, 32)) values.push_back(w);
    EXPECT_EQ(values, (std::vector<std::u16string>{u"v1", u"v2", u"v3"}));
    // close and open leave the index.
    r.close();
    ASSERT_EQ(r.open(key.c_str(), 0), 1);
    // The index still stands at 3 after the three values, so there is nothing more to find until
    // reset.
    EXPECT_EQ(r.enumvalue(w, 32), 0);
}

TEST(RegistryEnum, NamesThatDoNotFitArePassedOver) {
    std::u16string key = base();
    for (const char16_t* sub : {u"a", u"bbbbbbbbbb", u"c"}) setraw(key + u"\\" + sub, u"x", REG_DWORD, "\0\0\0\0", 4);
    setraw(key, u"a", REG_SZ, u"1", 4);
    setraw(key, u"bbbbbbbbbb", REG_SZ, u"2", 4);
    setraw(key, u"c", REG_SZ, u"3", 4);
    setraw(key, u"\u00FC\u00FC", REG_SZ, u"4", 4);  // 2 UTF-16 units, 4 UTF-8 bytes
    registry_c r(registry_c::currentuser);
    ASSERT_EQ(r.open(key.c_str(), 0), 1);
    // Room for three characters and the terminator, too little for the ten b's.
    char16_t w[4];
    std::vector<std::u16string> got;
    while (r.enumkey(w, 4)) got.push_back(w);
    // A long name does not end the loop: the same call walks on to the next entry, so c comes from
    // the second call.
    EXPECT_EQ(got, (std::vector<std::u16string>{u"a", u"c"}));
    r.reset();
    got.clear();
    while (r.enumvalue(w, 4)) got.push_back(w);
    EXPECT_EQ(got, (std::vector<std::u16string>{u"a", u"c", u"\u00FC\u00FC"}));
    // The narrow form passes over a name whose ANSI form does not fit.
    r.reset();
    char n[4];
    std::vector<std::string> names;
    while (r.enumvalue(n, 4)) names.push_back(n);
    // The two ü take four bytes in UTF-8, and with the terminator that is one more than n holds.
    // In UTF-16 they did fit.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
}

TEST(RegistryEnum, TypedValues) {
    std::u16string key = base();
    setraw(key, u"a_dword", REG_DWORD, "\x09\0\0\0", 4);
    setraw(key, u"b_long_string_name", REG_SZ, u"skip", 10);
    setraw(key, u"c_str", REG_SZ, u"first", 12);
    setraw(key, u"d_bin", REG_BINARY, "\x01\x02", 2);
    setraw(key, u"e_exp", REG_EXPAND_SZ, u"%X%", 8);
    setraw(key, u"f_big", REG_SZ, u"much too long for the data", 54);
    // Three units: the m, its terminator, and the one that ends the list.
    setraw(key, u"g_multi", REG_MULTI_SZ, u"m\0\0", 6);
    setraw(key, u"h_be", REG_DWORD_BIG_ENDIAN, "\0\0\0\x02", 4);

    registry_c r(registry_c::currentuser);
    ASSERT_EQ(r.open(key.c_str(), 0), 1);
    // Seven characters and the terminator each: a_dword just fits, b_long_string_name is too long
    // as a name, and f_big has data that is too long.
    char16_t name[8], data[8];
    std::vector<std::u16string> strings;
    while (r.enumstringvalue(name, 8, data, 8)) strings.push_back(std::u16string(name) + u"=" + data);
    // All three text types count as strings. Of the REG_MULTI_SZ list only the part up to its
    // first terminator shows here.
    EXPECT_EQ(strings, (std::vector<std::u16string>{u"c_str=first", u"e_exp=%X%", u"g_multi=m"}));

    r.reset();
    DWORD d = 0;
    std::vector<std::u16string> dwords;
    while (r.enumdwordvalue(name, 8, &d)) dwords.push_back(std::u16string(name) + char16_t(u'0' + (d & 0xF)));
    // The big-endian value is accepted, but its bytes are not swapped: 00 00 00 02 is read as
    // 0x02000000, whose lowest four bits are 0.
    EXPECT_EQ(dwords, (std::vector<std::u16string>{u"a_dword9", u"h_be0"}));

    r.reset();
    unsigned char bin[4];
    ASSERT_EQ(r.enumbinaryvalue(name, 8, bin, 4), 1);
    EXPECT_EQ(std::u16string(name), u"d_bin");
    EXPECT_EQ(bin[1], 2);
    // d_bin is the only REG_BINARY value, so the search runs to the end and fails.
    EXPECT_EQ(r.enumbinaryvalue(name, 8, bin, 4), 0);

    // Without a data buffer only the names come; narrow too.
    r.reset();
    char n[8];
    std::vector<std::string> names;
    while (r.enumstringvalue(n, 8, static_cast<char*>(nullptr), 0)) names.push_back(n);
    // f_big appears now because only its data was too long. b_long_string_name stays out, since
    // its name still does not fit.
    EXPECT_EQ(names, (std::vector<std::string>{"c_str", "e_exp", "f_big", "g_multi"}));
}

TEST(RegistryDelete, KeysAndTrees) {
    std::u16string key = base();
    setraw(key + u"\\leaf", u"v", REG_DWORD, "\0\0\0\0", 4);
    // Creates tree and a on the way, which gives deletetree more than one level to remove.
    setraw(key + u"\\tree\\a\\b", u"v", REG_DWORD, "\0\0\0\0", 4);
    setraw(key + u"\\tree\\c", u"v", REG_SZ, u"x", 4);
    setraw(key + u"\\tree", u"top", REG_SZ, u"x", 4);
    registry_c r(registry_c::currentuser);

    // Refused while a key is open, even when the subkey exists.
    ASSERT_EQ(r.open(key.c_str(), 0), 1);
    // The path runs from the root, not from the open key. It names an existing key, so the refusal
    // can only come from the key being open.
    EXPECT_EQ(r.deletekey((key + u"\\leaf").c_str()), 0);
    EXPECT_EQ(r.deletetree((key + u"\\tree").c_str()), 0);
    EXPECT_TRUE(exists(key + u"\\leaf"));
    EXPECT_TRUE(exists(key + u"\\tree\\a\\b"));
    r.close();

    EXPECT_EQ(r.deletekey((key + u"\\tree").c_str()), 0);  // has subkeys
    EXPECT_TRUE(exists(key + u"\\tree"));
    EXPECT_EQ(r.deletekey((key + u"\\leaf").c_str()), 1);
    EXPECT_FALSE(exists(key + u"\\leaf"));
    EXPECT_EQ(r.deletetree(narrow(key + u"\\tree").c_str()), 1);
    EXPECT_FALSE(exists(key + u"\\tree"));
    // Only the named subtree goes; the key above it stays.
    EXPECT_TRUE(exists(key));
    EXPECT_EQ(r.deletetree((key + u"\\tree").c_str()), 0);  // gone already

    // An empty subkey would be the whole root: refused, the hive stays.
    EXPECT_EQ(r.deletetree(u""), 0);
    EXPECT_EQ(r.deletetree(""), 0);
    EXPECT_TRUE(exists(key));
}

namespace {

// Passes every call on and counts them; can answer value reads itself.
class CountingRegistry : public ulvhlps::CSystemRegistry {
public:
    int calls = 0;
    bool failEnum = false;
    LONG RegOpenKeyExW(HKEY key, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY result) override {
        ++calls;
        return CSystemRegistry::RegOpenKeyExW(key, subkey, options, access, result);
    }
    LONG RegQueryValueExW(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE data, LPDWORD size) override {
        ++calls;
        // Acts like a real read into a buffer that is missing or too small: it reports an error
        // and writes nothing.
        if (!data || !size || *size < 4) return static_cast<LONG>(ERROR_MORE_DATA);
        // 42 in little-endian bytes, unlike the 1 that the test stores, so the number shows who
        // answered.
        std::memcpy(data, "\x2A\0\0\0", 4);
        *size = 4;
        return 0;
    }
    LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD namesize, LPDWORD reserved, LPDWORD type,
                       LPBYTE data, LPDWORD size) override {
        ++calls;
        // Not the error for a name that is too long, so the enumeration has no reason to try the
        // next index.
        if (failEnum) return static_cast<LONG>(ERROR_INVALID_HANDLE);
        return CSystemRegistry::RegEnumValueW(key, index, name, namesize, reserved, type, data, size);
    }
};

// Holds a replacement in the slot for the length of a block. The guard must end before the object
// it was given, because the slot keeps only a pointer.
struct ProviderGuard {
    explicit ProviderGuard(ulvhlps::ISystemRegistry* r) {
        // The parameter type has already turned the pointer into the interface's address, which
        // has to happen before it becomes a void pointer.
        providers::set(ulvhlps::kRegistryProviderSlot, static_cast<void*>(r));
    }
    // Empties the slot, and does not bring back an object that was there before the guard.
    ~ProviderGuard() { providers::set(ulvhlps::kRegistryProviderSlot, nullptr); }
};

}  // namespace

TEST(RegistryProvider, ReplacementReachesEveryOperation) {
    std::u16string key = base();
    setraw(key, u"real", REG_DWORD, "\x01\0\0\0", 4);
    CountingRegistry counting;
    // Made before the slot is filled, so the test also shows that the class looks for its provider
    // when it makes a call, not when it is built.
    registry_c r(registry_c::currentuser);
    {
        ProviderGuard guard(&counting);
        ASSERT_EQ(r.open(key.c_str(), 0), 1);
        DWORD d = 0;
        EXPECT_EQ(r.getdword(u"real", &d), 1);
        EXPECT_EQ(d, 42u);  // answered by the replacement
        // One call for the open and one for the read.
        EXPECT_EQ(counting.calls, 2);
        // An enumeration that fails for another reason than a long name ends
        // at once instead of walking on.
        counting.failEnum = true;
        char16_t name[8];
        EXPECT_EQ(r.enumstringvalue(name, 8, static_cast<char16_t*>(nullptr), 0), 0);
        EXPECT_EQ(r.enumvalue(name, 8), 0);
        // One further call for each of the two enumerations.
        EXPECT_EQ(counting.calls, 4);
    }
    // An empty slot restores the default calls.
    DWORD d = 0;
    // The replacement had passed the open on, so the key handle is a real one and still works. The
    // read now gives the stored 1.
    EXPECT_EQ(r.getdword(u"real", &d), 1);
    EXPECT_EQ(d, 1u);
    EXPECT_EQ(counting.calls, 4);
}
