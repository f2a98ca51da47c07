// Attributes, folders, deleting, copying, moving and replacing files.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "sandbox.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/text.h"

using namespace w32;

namespace {

// Reads a folder into a set, so that a test can compare its contents whatever order readdir gives
// them in. Dot files stay in the set, so a leftover hidden file shows up too. A folder that cannot
// be opened gives an empty set.
std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Masks off the file type and keeps the permission bits with setuid, setgid and sticky. stat
// follows a link to its target. A file that cannot be read with stat gives 0, which matches none
// of the modes expected below.
mode_t modeOf(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(Attributes, OfFilesAndFolders) {
    ulvtest::Sandbox box;
    ASSERT_TRUE(ulvtest::writeFile(box.path("plain.txt"), "12345"));
    ASSERT_TRUE(ulvtest::writeFile(box.path(".hidden"), ""));
    ASSERT_TRUE(ulvtest::writeFile(box.path("ro"), ""));
    // chmod sets the mode exactly, whatever the umask did when the file was created. With no write
    // bit left the file has to report FILE_ATTRIBUTE_READONLY.
    chmod(box.path("ro").c_str(), 0444);
    mkdir(box.path("dir").c_str(), 0755);
    // The error separates a missing last name (ERROR_FILE_NOT_FOUND) from a path that breaks
    // earlier (ERROR_PATH_NOT_FOUND). "plain.txt/below" is of the second kind, since a file stands
    // where a folder is needed.
    struct Case {
        std::string name;
        DWORD attributes;
        DWORD error;
    } cases[] = {
        {"plain.txt", FILE_ATTRIBUTE_ARCHIVE, ERROR_SUCCESS},
        {".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, ERROR_SUCCESS},
        {"ro", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, ERROR_SUCCESS},
        {"dir", FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS},
        {"missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"nodir/missing", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {"plain.txt/below", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        std::u16string wide = text::utf8ToUtf16(box.path(c.name));
        // The wide call is followed at once by the check of the last error, before the narrow call
        // can change it. The narrow form has to give the same attributes.
        EXPECT_EQ(GetFileAttributesW(wide.c_str()), c.attributes) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_EQ(GetFileAttributesA(box.path(c.name).c_str()), c.attributes) << c.name;
    }

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(box.path("plain.txt").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // FILETIME counts 100 ns since 1601: now is after 2020 (0x01D5C000... high part).
    EXPECT_GT(data.ftLastWriteTime.dwHighDateTime, 0x01D5C000u);
    // The two 32-bit halves are joined by hand into one count of 100 ns ticks.
    std::uint64_t write = (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // 11644473600 is the number of seconds from 1601 to 1970, which moves Unix time to the
    // FILETIME epoch. Ten million ticks of 100 ns make a second.
    std::uint64_t now = (std::uint64_t(time(nullptr)) + 11644473600ull) * 10000000ull;
    // Both values are unsigned, so the smaller is taken from the larger; the other way round the
    // difference would wrap to a huge number. One hour of difference is allowed.
    EXPECT_LT(write > now ? write - now : now - write, 3600ull * 10000000ull);
    EXPECT_FALSE(GetFileAttributesExA(box.path("missing").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Attributes, ReadOnlyTogglesWriteBits) {
    ulvtest::Sandbox box;
    std::string p = box.path("doc.tif");
    ASSERT_TRUE(ulvtest::writeFile(p, "x"));
    // Starts with group write set, to show later that the old mode is not remembered.
    chmod(p.c_str(), 0664);
    ASSERT_TRUE(SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    // 0664 without the three write bits 0222 is 0444.
    EXPECT_EQ(modeOf(p), 0444u);
    // On POSIX, removing a name depends on the rights of the folder and not on the mode of the
    // file, so DeleteFileA has to look at the write bits itself.
    EXPECT_FALSE(DeleteFileA(p.c_str()));  // as on Windows
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL));
    // Clearing read-only gives back the owner's write bit: 0444 with 0200 is 0644. The group write
    // bit of the first 0664 stays off.
    EXPECT_EQ(modeOf(p), 0644u);
    // FILE_ATTRIBUTE_NORMAL is a value for setting; a plain file reads back as
    // FILE_ATTRIBUTE_ARCHIVE.
    EXPECT_EQ(GetFileAttributesA(p.c_str()), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(DeleteFileA(p.c_str()));
    EXPECT_FALSE(DeleteFileA(p.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Folders, CreateRemoveAndCurrent) {
    ulvtest::Sandbox box;
    std::string d = box.path("out");
    EXPECT_TRUE(CreateDirectoryA(d.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(d.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA(box.path("no/such").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // This one file serves three checks: it keeps the folder from being removed, it is the wrong
    // kind of target for RemoveDirectoryA, and it is later deleted by its bare name.
    ASSERT_TRUE(ulvtest::writeFile(d + "/f", ""));
    EXPECT_FALSE(RemoveDirectoryA(d.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFileA(d.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(RemoveDirectoryA((d + "/f").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

    // The current folder belongs to the whole process. It is saved here and put back below, or
    // later tests would run inside a folder that this test removes.
    char saved[4096];
    ASSERT_GT(GetCurrentDirectoryA(sizeof saved, saved), 0u);
    std::u16string wd = text::utf8ToUtf16(d);
    ASSERT_TRUE(SetCurrentDirectoryW(wd.c_str()));
    WCHAR cwd[4096];
    DWORD n = GetCurrentDirectoryW(4096, cwd);
    // The path of the sandbox may lead through a link, while the current folder is reported with
    // links resolved. realpath makes the two comparable; its buffer comes from malloc, hence the
    // free.
    char* real = realpath(d.c_str(), nullptr);
    ASSERT_TRUE(real);
    EXPECT_EQ(std::u16string(cwd, n), text::utf8ToUtf16(real));
    free(real);
    // On success the result leaves out the terminating null; for a buffer that is too small it
    // counts it. A path of 20 characters gives 20 in the first case and 21 in the second.
    EXPECT_EQ(GetCurrentDirectoryW(2, cwd), n + 1);  // too small: the size needed
    // Shows that relative names start at the new current folder. It also empties the folder, which
    // the RemoveDirectoryA at the end needs.
    EXPECT_TRUE(DeleteFileA("f"));
    EXPECT_FALSE(SetCurrentDirectoryA("missing"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(SetCurrentDirectoryA(saved));
    EXPECT_TRUE(RemoveDirectoryA(d.c_str()));
}

TEST(CopyFile, FailIfExistsAndReplace) {
    ulvtest::Sandbox box;
    std::string src = box.path("src.tif"), dst = box.path("dst.tif");
    ASSERT_TRUE(ulvtest::writeFile(src, "new contents"));
    chmod(src.c_str(), 0640);
    // Access and write time, both set to a moment in 2001. A target written during the test cannot
    // have that time by chance, so finding it there proves that it was copied.
    timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, src.c_str(), old, 0);
    ASSERT_TRUE(ulvtest::writeFile(dst, "old"));

    // With TRUE as the last argument an existing target is an error, and its old contents have to
    // survive.
    EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(ulvtest::readFile(dst), "old");

    EXPECT_TRUE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(ulvtest::readFile(dst), "new contents");
    // The target takes mode and write time from the source, not just the bytes. ReplaceFileA goes
    // the other way and keeps the mode of the file it replaces.
    EXPECT_EQ(modeOf(dst), 0640u);
    struct stat st;
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

    std::string fresh = box.path("fresh.tif");
    EXPECT_TRUE(CopyFileA(src.c_str(), fresh.c_str(), TRUE));
    EXPECT_EQ(ulvtest::readFile(fresh), "new contents");

    EXPECT_FALSE(CopyFileA(box.path("missing").c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFileA(src.c_str(), box.path("no/dir/x").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Read-only targets are not replaced.
    chmod(fresh.c_str(), 0444);
    // The roles change here: dst is now the source, and fresh, just made read-only, is the target.
    EXPECT_FALSE(CopyFileA(dst.c_str(), fresh.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // No temporary files are left behind.
    EXPECT_EQ(listing(box.dir()), (std::set<std::string>{"dst.tif", "fresh.tif", "home", "root", "run", "src.tif"}));
}

TEST(CopyFile, ReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
    ulvtest::Sandbox box;
    std::string src = box.path("src"), victim = box.path("victim"), link = box.path("link");
    ASSERT_TRUE(ulvtest::writeFile(src, "payload"));
    ASSERT_TRUE(ulvtest::writeFile(victim, "precious"));
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    EXPECT_TRUE(CopyFileA(src.c_str(), link.c_str(), FALSE));
    EXPECT_EQ(ulvtest::readFile(victim), "precious");
    struct stat st;
    // lstat looks at the name itself. stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ulvtest::readFile(link), "payload");

    // Also a dangling link counts as an existing target for fail-if-exists.
    ASSERT_EQ(symlink(box.path("nowhere").c_str(), box.path("dangling").c_str()), 0);
    // A check for the target that follows links would find nothing behind this one and go on, so
    // existence has to be judged by the name itself.
    EXPECT_FALSE(CopyFileA(src.c_str(), box.path("dangling").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // Moving reports the same situation with another code than copying: ERROR_ALREADY_EXISTS in
    // place of ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFileExA(src.c_str(), box.path("dangling").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST(MoveFile, ReplaceAndErrors) {
    ulvtest::Sandbox box;
    std::string a = box.path("a.job"), b = box.path("b.job");
    ASSERT_TRUE(ulvtest::writeFile(a, "A"));
    ASSERT_TRUE(ulvtest::writeFile(b, "B"));
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // MoveFileA has no flags and behaves like MoveFileExA with 0: it does not replace a target.
    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ulvtest::readFile(b), "B");
    EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(ulvtest::readFile(b), "A");
    EXPECT_EQ(GetFileAttributesA(a.c_str()), INVALID_FILE_ATTRIBUTES);

    std::u16string wb = text::utf8ToUtf16(b), wc = text::utf8ToUtf16(box.path("c.job"));
    EXPECT_TRUE(MoveFileW(wb.c_str(), wc.c_str()));
    EXPECT_EQ(ulvtest::readFile(box.path("c.job")), "A");
    // a.job went away with the first successful move, so the source is what is missing here, even
    // with replacing allowed.
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFileExA(box.path("c.job").c_str(), box.path("no/dir").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A null target together with the delay flag asks for a deletion at the next start of the
    // system. That is refused and not silently dropped.
    EXPECT_FALSE(MoveFileExA(box.path("c.job").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    mkdir(box.path("d").c_str(), 0755);
    // MOVEFILE_REPLACE_EXISTING covers files; a folder at the target is refused.
    EXPECT_FALSE(MoveFileExA(box.path("c.job").c_str(), box.path("d").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(MoveFileExA(box.path("d").c_str(), box.path("e").c_str(), 0));  // folders move too
}

// The contents move along by one place: work becomes doc, doc becomes doc.bak, and the old backup
// "v0" is gone.
TEST(ReplaceFile, KeepsABackupAndTheReplacedMode) {
    ulvtest::Sandbox box;
    std::string doc = box.path("doc"), work = box.path("work"), bak = box.path("doc.bak");
    ASSERT_TRUE(ulvtest::writeFile(doc, "v1"));
    chmod(doc.c_str(), 0640);
    ASSERT_TRUE(ulvtest::writeFile(work, "v2"));
    ASSERT_TRUE(ulvtest::writeFile(bak, "v0"));
    EXPECT_TRUE(ReplaceFileA(doc.c_str(), work.c_str(), bak.c_str(), 0, nullptr, nullptr));
    EXPECT_EQ(ulvtest::readFile(doc), "v2");
    EXPECT_EQ(ulvtest::readFile(bak), "v1");
    // The mode comes from the replaced doc, not from work, which was never given 0640.
    EXPECT_EQ(modeOf(doc), 0640u);
    EXPECT_EQ(GetFileAttributesA(work.c_str()), INVALID_FILE_ATTRIBUTES);
    // The file to be replaced has to exist. doc is the replacement in this call, and the listing
    // below shows that the failure did not use it up.
    EXPECT_FALSE(ReplaceFileA(box.path("missing").c_str(), doc.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(listing(box.dir()), (std::set<std::string>{"doc", "doc.bak", "home", "root", "run"}));
}
