// Computer and user names, the version answer, the environment and the
// system folders, with the Windows size rules.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "sandbox.h"
#include "w32/error.h"
#include "w32/system.h"

using namespace w32;

namespace {

std::string expectedComputerName() {
    // One byte more than is passed to gethostname, so the zeroed last byte ends the string even if
    // the name is cut.
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    std::string name(host);
    // Without a dot, find returns npos and substr keeps the whole name; "web1.lan" becomes "web1"
    // and then "WEB1".
    name = name.substr(0, name.find('.'));
    // toupper is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

TEST(System, ComputerNameAndItsBufferRule) {
    const std::string want = expectedComputerName();
    ASSERT_FALSE(want.empty());
    char buf[256];
    DWORD size = sizeof buf;
    ASSERT_TRUE(GetComputerNameA(buf, &size));
    EXPECT_EQ(std::string(buf), want);
    // On success the size excludes the terminator; on failure, below, it is the size needed with
    // it. A four-letter name gives 4 here and 5 there.
    EXPECT_EQ(size, want.size());

    WCHAR wbuf[256];
    size = 256;
    ASSERT_TRUE(GetComputerNameW(wbuf, &size));
    EXPECT_EQ(std::u16string(wbuf), std::u16string(want.begin(), want.end()));

    size = static_cast<DWORD>(want.size());  // no room for the terminator
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameA(buf, &size));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, want.size() + 1);
}

TEST(System, UserNameCountsTheTerminator) {
    // The expected name is that of the effective user, not the real one; the two differ in a
    // set-uid process.
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    const std::string want = pw->pw_name;
    char buf[UNLEN + 1];
    DWORD size = sizeof buf;
    ASSERT_TRUE(GetUserNameA(buf, &size));
    EXPECT_EQ(std::string(buf), want);
    // Unlike GetComputerNameA, success here counts the terminator, so success and failure report
    // the same number.
    EXPECT_EQ(size, want.size() + 1);

    WCHAR wbuf[UNLEN + 1];
    size = UNLEN + 1;
    ASSERT_TRUE(GetUserNameW(wbuf, &size));
    EXPECT_EQ(std::u16string(wbuf), std::u16string(want.begin(), want.end()));

    // One character has room for the terminator alone, too little for any name that is not empty.
    size = 1;
    EXPECT_FALSE(GetUserNameA(buf, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, want.size() + 1);
}

TEST(System, VersionIsWindows7Sp1) {
    OSVERSIONINFOA plain{};
    // The size field tells the call which structure it was given, so it must be set first.
    plain.dwOSVersionInfoSize = sizeof plain;
    ASSERT_TRUE(GetVersionExA(&plain));
    EXPECT_EQ(plain.dwMajorVersion, 6u);
    EXPECT_EQ(plain.dwMinorVersion, 1u);
    EXPECT_EQ(plain.dwBuildNumber, 7601u);
    EXPECT_EQ(plain.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_STREQ(plain.szCSDVersion, "Service Pack 1");

    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    // The extended structure begins with the same fields as the plain one, which makes the cast
    // work; the larger size asks for the service pack and product fields too.
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, 6u);
    EXPECT_EQ(ex.wServicePackMajor, 1);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    EXPECT_EQ(std::u16string(ex.szCSDVersion), u"Service Pack 1");

    OSVERSIONINFOA wrong{};
    // 12 bytes match neither structure, so the call refuses instead of filling a part.
    wrong.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExA(&wrong));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Environment, GetSetAndSizeRules) {
    ulvtest::Sandbox sandbox;
    sandbox.setEnv("ULVTEST_VALUE", "12345");
    sandbox.setEnv("ULVTEST_EMPTY", "");
    // nullopt stands for a variable that is not set, as opposed to the empty one above.
    sandbox.setEnv("ULVTEST_MISSING", std::nullopt);

    char buf[16];
    EXPECT_EQ(GetEnvironmentVariableA("ULVTEST_VALUE", buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "12345");
    EXPECT_EQ(GetEnvironmentVariableA("ulvtest_value", buf, sizeof buf), 5u);  // names have no case

    char small[4] = {'x', 'x', 'x', 'x'};
    // The five characters need 6 with the terminator and only 4 fit. A result below the buffer
    // size means success, a larger one is the size to ask for.
    EXPECT_EQ(GetEnvironmentVariableA("ULVTEST_VALUE", small, sizeof small), 6u);  // needed, with terminator
    EXPECT_EQ(small[0], 'x');                                                      // nothing written
    EXPECT_EQ(GetEnvironmentVariableA("ULVTEST_VALUE", nullptr, 0), 6u);

    // A return of 0 can mean empty or missing, and only the last error tells them apart. Starting
    // from another error shows that the empty case really sets ERROR_SUCCESS.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetEnvironmentVariableA("ULVTEST_EMPTY", buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // exists, empty
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetEnvironmentVariableA("ULVTEST_MISSING", buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

    ASSERT_TRUE(SetEnvironmentVariableW(u"ULVTEST_MISSING", u"\u00e9t\u00e9"));
    WCHAR wbuf[16];
    // The wide count is in UTF-16 units: three here, though the same text takes five bytes in
    // UTF-8.
    EXPECT_EQ(GetEnvironmentVariableW(u"ULVTEST_MISSING", wbuf, 16), 3u);
    EXPECT_EQ(std::u16string(wbuf), u"\u00e9t\u00e9");
    EXPECT_EQ(std::string(getenv("ULVTEST_MISSING")), "\xc3\xa9t\xc3\xa9");  // the kernel side is UTF-8
    // A null value deletes the variable, where an empty string would leave it set.
    ASSERT_TRUE(SetEnvironmentVariableA("ULVTEST_MISSING", nullptr));
    EXPECT_EQ(GetEnvironmentVariableA("ULVTEST_MISSING", buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

    // The first '=' ends the name in an environment entry, so a name cannot contain one.
    EXPECT_FALSE(SetEnvironmentVariableA("BAD=NAME", "1"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SetEnvironmentVariableA("", "1"));
}

TEST(Environment, ExpandKeepsUnknownNames) {
    ulvtest::Sandbox sandbox;
    sandbox.setEnv("ULVTEST_A", "alpha");
    sandbox.setEnv("ULVTEST_B", "b b");
    sandbox.setEnv("ULVTEST_NONE", std::nullopt);
    // An unknown name keeps both its percent signs, and its closing one does not open the next
    // name: in "%ULVTEST_NONE%ULVTEST_A%" the rest is plain text. A sign without a partner also
    // stays.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"%ULVTEST_A%", "alpha"},
        {"x%ULVTEST_A%y%ULVTEST_B%z", "xalphayb bz"},
        {"%ulvtest_a%", "alpha"},
        {"%ULVTEST_NONE%\\file", "%ULVTEST_NONE%\\file"},
        {"100% sure", "100% sure"},
        {"%%", "%%"},
        {"%ULVTEST_NONE%ULVTEST_A%", "%ULVTEST_NONE%ULVTEST_A%"},
        {"a%ULVTEST_A", "a%ULVTEST_A"},
    };
    for (const Case& c : cases) {
        char buf[64];
        const DWORD n = ExpandEnvironmentStringsA(c.in, buf, sizeof buf);
        EXPECT_STREQ(buf, c.out) << c.in;
        // The count includes the terminator also on success, unlike GetEnvironmentVariableA.
        EXPECT_EQ(n, std::string(c.out).size() + 1) << c.in;
    }
    char small[3] = {'q', 'q', 'q'};
    // "alpha" and its terminator need 6 characters; with room for 3 the size is returned and the
    // buffer is left alone.
    EXPECT_EQ(ExpandEnvironmentStringsA("%ULVTEST_A%", small, sizeof small), 6u);
    EXPECT_EQ(small[0], 'q');
    WCHAR wbuf[32];
    EXPECT_EQ(ExpandEnvironmentStringsW(u"[%ULVTEST_B%]", wbuf, 32), 6u);
    EXPECT_EQ(std::u16string(wbuf), u"[b b]");
}

TEST(System, SystemAndWindowsFolderAreTheWindowsFolder) {
    ulvtest::Sandbox sandbox;
    // Both calls must answer this one folder inside the sandbox.
    const std::string want = sandbox.dir() + "/root/etc/ulv";
    char buf[1024];
    EXPECT_EQ(GetSystemDirectoryA(buf, sizeof buf), want.size());
    EXPECT_EQ(std::string(buf), want);
    WCHAR wbuf[1024];
    EXPECT_EQ(GetWindowsDirectoryW(wbuf, 1024), want.size());
    EXPECT_EQ(std::u16string(wbuf), std::u16string(want.begin(), want.end()));
    // A buffer of exactly the path's length lacks the place for the terminator, so the size needed
    // comes back instead of the length.
    EXPECT_EQ(GetWindowsDirectoryA(buf, static_cast<UINT>(want.size())), want.size() + 1);  // too small
}
