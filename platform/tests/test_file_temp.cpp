// The temporary folder and names, full and long path names, free space.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sandbox.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/text.h"

using namespace w32;

namespace {

// Upper-case hex without padding, as the tests expect it: folder "/t", prefix "cgw" and 0x1A give
// "/t/cgw1A.tmp". A 32-bit number needs at most eight digits, so 16 bytes are enough.
std::string hexName(const std::string& folder, const std::string& prefix, UINT n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", n);
    return folder + "/" + prefix + buf + ".tmp";
}

}  // namespace

TEST(TempPath, IsTheUsersPrivateFolder) {
    ulvtest::Sandbox box;
    std::string expected = folders::userTemp() + "/";
    EXPECT_EQ(expected, box.dir() + "/run/ulv/tmp/");
    char buf[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, buf);
    EXPECT_EQ(std::string(buf, n), expected);
    // A buffer that is too small yields the size needed, counting the terminator, whereas success
    // yields the length without it. Hence the extra 1 here and not above.
    EXPECT_EQ(GetTempPathA(3, buf), expected.size() + 1);
    WCHAR wbuf[MAX_PATH];
    n = GetTempPathW(MAX_PATH, wbuf);
    EXPECT_EQ(std::u16string(wbuf, n), text::utf8ToUtf16(expected));
    struct stat st;
    ASSERT_EQ(stat(expected.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: full access for the owner and
    // none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TempFileName, CreatesExclusivelyAndSkipsTakenNames) {
    ulvtest::Sandbox box;
    std::string dir = box.path("t");
    mkdir(dir.c_str(), 0700);
    char name[MAX_PATH];
    // Only the first three characters of the prefix count, so "cgwxyz" must end up as "cgw" in the
    // name.
    UINT first = GetTempFileNameA(dir.c_str(), "cgwxyz", 0, name);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(std::string(name), hexName(dir, "cgw", first));
    struct stat st;
    ASSERT_EQ(stat(name, &st), 0);
    EXPECT_EQ(st.st_size, 0);

    // The next number is taken by someone else: it is skipped and left alone.
    UINT taken = (first + 1) & 0xFFFF ? (first + 1) & 0xFFFF : 1;
    // After 0xFFFF the masked sum is 0, which is the failure value, so the number wraps to 1
    // instead.
    ASSERT_TRUE(ulvtest::writeFile(hexName(dir, "cgw", taken), "theirs"));
    // The folder now ends in a slash, yet the name must come out with a single one.
    UINT second = GetTempFileNameA((dir + "/").c_str(), "cgw", 0, name);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_NE(second, taken);
    EXPECT_EQ(std::string(name), hexName(dir, "cgw", second));
    EXPECT_EQ(ulvtest::readFile(hexName(dir, "cgw", taken)), "theirs");

    // A given number only forms the name.
    WCHAR wname[MAX_PATH];
    std::u16string wdir = text::utf8ToUtf16(dir);
    EXPECT_EQ(GetTempFileNameW(wdir.c_str(), u"ANO", 0xBEEF, wname), 0xBEEFu);
    EXPECT_EQ(std::u16string(wname), text::utf8ToUtf16(dir + "/ANOBEEF.tmp"));
    EXPECT_NE(stat((dir + "/ANOBEEF.tmp").c_str(), &st), 0);

    EXPECT_EQ(GetTempFileNameA(box.path("missing").c_str(), "x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST(FullPathName, ResolvesAsText) {
    ulvtest::Sandbox box;
    // The current directory belongs to the whole process, so it is saved here and put back at the
    // end for later tests.
    char saved[4096];
    ASSERT_GT(GetCurrentDirectoryA(sizeof saved, saved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(box.dir().c_str()));
    char cwd[4096];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string here = cwd;
    // Resolution works on the text alone. In "./x/../y//z.tif" the dot vanishes, ".." cancels x
    // and the double slash collapses, leaving y/z.tif; ".." at the root stays at the root.
    struct Case {
        std::string in, out, filePart;
    } cases[] = {
        {"a.txt", here + "/a.txt", "a.txt"},
        {"./x/../y//z.tif", here + "/y/z.tif", "z.tif"},
        {"/one/two/../three", "/one/three", "three"},
        {"/../..", "/", ""},
        {"/var/spool/", "/var/spool/", ""},
    };
    for (const Case& c : cases) {
        char buf[4096];
        char* part = nullptr;
        DWORD n = GetFullPathNameA(c.in.c_str(), sizeof buf, buf, &part);
        EXPECT_EQ(std::string(buf, n), c.out) << c.in;
        // A null file part counts as empty, so paths ending in a slash may report either.
        EXPECT_EQ(part ? std::string(part) : std::string(), c.filePart) << c.in;
    }
    WCHAR wbuf[4096];
    WCHAR* wpart = nullptr;
    // The size is in characters, not bytes, so sizeof wbuf would overstate it.
    DWORD n = GetFullPathNameW(u"/grüße/brief.txt", 4096, wbuf, &wpart);
    EXPECT_EQ(std::u16string(wbuf, n), u"/grüße/brief.txt");
    ASSERT_TRUE(wpart);
    EXPECT_EQ(std::u16string(wpart), u"brief.txt");
    char tiny[4];
    // Seven characters plus the terminator make 8, more than the 4 available.
    EXPECT_EQ(GetFullPathNameA("/abcdef", sizeof tiny, tiny, nullptr), 8u);
    ASSERT_TRUE(SetCurrentDirectoryA(saved));
}

TEST(LongPathName, IsThePathWhenItExists) {
    ulvtest::Sandbox box;
    std::string p = box.path("Server.dll");
    ASSERT_TRUE(ulvtest::writeFile(p, ""));
    char buf[MAX_PATH];
    std::snprintf(buf, sizeof buf, "%s", p.c_str());
    EXPECT_EQ(GetLongPathNameA(buf, buf, sizeof buf), p.size());  // in place
    EXPECT_EQ(std::string(buf), p);
    EXPECT_EQ(GetLongPathNameA(box.path("gone").c_str(), buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    ULARGE_INTEGER freeToCaller, total, totalFree;
    EXPECT_TRUE(GetDiskFreeSpaceExA(box.dir().c_str(), &freeToCaller, &total, &totalFree));
    EXPECT_GT(total.QuadPart, 0u);
    // The caller's share can be smaller than the total, for instance when the file system reserves
    // blocks.
    EXPECT_LE(freeToCaller.QuadPart, totalFree.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExA(box.path("gone").c_str(), &freeToCaller, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
