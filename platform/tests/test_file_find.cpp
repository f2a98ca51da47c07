// Directory searches: the Windows wildcard rules, order, records and errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sandbox.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/text.h"

using namespace w32;

namespace {

// Gives every test its own folder with the same known names, in mixed case, with one, two or no
// dots, plus a subfolder.
class Find : public testing::Test {
protected:
    void SetUp() override {
        // Each file holds its own name as contents, so its size is the length of the name: 5 bytes
        // for "a.txt", which RecordsAndErrors relies on.
        for (const char* n : {"a", "a.txt", "B.TXT", "ab.txt", "readme", "x.tar.gz", ".profile"})
            ASSERT_TRUE(ulvtest::writeFile(dir + "/" + n, n));
        mkdir((dir + "/sub").c_str(), 0755);
    }

    // All names a search lists, in order; empty with the last error kept when it finds none.
    std::vector<std::string> names(const std::string& pattern) {
        std::vector<std::string> out;
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA((dir + "/" + pattern).c_str(), &d);
        if (h == INVALID_HANDLE_VALUE) return out;
        // FindFirstFileA has already filled in the first record, so it is stored before
        // FindNextFileA overwrites d.
        do out.push_back(d.cFileName);
        while (FindNextFileA(h, &d));
        // Running out of names is told apart from a real failure by the last error, which is read
        // before FindClose could change it.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return out;
    }

    // Must stay above dir: members are initialised in the order of their declaration, and dir is
    // built from box.
    ulvtest::Sandbox box;
    std::string dir = box.path("files");
};

using V = std::vector<std::string>;

}  // namespace

// The expected lists fix the order as well as the names: sorted without regard to case, so "B.TXT"
// comes after "ab.txt".
TEST_F(Find, WindowsWildcards) {
    struct Case {
        const char* pattern;
        V expected;
    } cases[] = {
        {"*.*", {".", "..", ".profile", "a", "a.txt", "ab.txt", "B.TXT", "readme", "sub", "x.tar.gz"}},
        {"*", {".", "..", ".profile", "a", "a.txt", "ab.txt", "B.TXT", "readme", "sub", "x.tar.gz"}},
        {"*.", {".", "..", "a", "readme", "sub"}},  // names without an extension
        {"?.txt", {"a.txt", "B.TXT"}},
        {"??.txt", {"a.txt", "ab.txt", "B.TXT"}},  // '?' before the dot may match nothing
        {"*.TXT", {"a.txt", "ab.txt", "B.TXT"}},
        {"A*", {"a", "a.txt", "ab.txt"}},
        {"a.*", {"a", "a.txt"}},  // ".*" also matches no extension
        {"*.gz", {"x.tar.gz"}},
        {"*.tar", {}},  // '*' before a dot stops at the last dot
        {"x.*.gz", {"x.tar.gz"}},
        {"README", {"readme"}},
        {"sub", {"sub"}},
        {"a?", {"a"}},  // at the end, too
        {"*.t?t", {"a.txt", "ab.txt", "B.TXT"}},
        {"nothing*", {}},
    };
    // An empty expected list stands for a search that fails at its first call, since names() then
    // returns nothing.
    for (const Case& c : cases) EXPECT_EQ(names(c.pattern), c.expected) << c.pattern;
}

TEST_F(Find, RecordsAndErrors) {
    WIN32_FIND_DATAW d;
    // Matches a.txt alone, so the next call already has to report the end.
    std::u16string pattern = text::utf8ToUtf16(dir + "/a.t*");
    HANDLE h = FindFirstFileW(pattern.c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(d.cFileName), u"a.txt");
    // An empty alternate name means that the file has no separate short name.
    EXPECT_EQ(d.cAlternateFileName[0], 0);
    EXPECT_EQ(d.nFileSizeLow, 5u);
    EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_GT(d.ftLastWriteTime.dwHighDateTime, 0x01D5C000u);
    EXPECT_FALSE(FindNextFileW(h, &d));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    // The first FindClose ended the handle, so a second one is an error and not a silent success.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    WIN32_FIND_DATAA a;
    h = FindFirstFileA((dir + "/s*").c_str(), &a);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(a.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(CloseHandle(h));  // CloseHandle ends a search too

    // A folder without a match gives ERROR_FILE_NOT_FOUND, while a folder that is not there gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(FindFirstFileA((dir + "/*.doc").c_str(), &a), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA(box.path("nofolder/*.*").c_str(), &a), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA((dir + "/a/*").c_str(), &a), INVALID_HANDLE_VALUE);  // "a" is a file
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Find, BareNamesSearchTheCurrentFolder) {
    char saved[4096];
    ASSERT_GT(GetCurrentDirectoryA(sizeof saved, saved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    std::vector<std::string> found;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA("*.gz", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(d.cFileName, "x.tar.gz");
    FindClose(h);
    // The current folder is shared by the whole process, so it is put back for the tests that
    // follow.
    ASSERT_TRUE(SetCurrentDirectoryA(saved));
}
