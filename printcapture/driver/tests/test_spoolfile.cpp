// The backend's job file: folder checks, exclusive creation, ownership, and
// nothing left behind on failure.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bxprint/announce.h"
#include "bxprint/spoolfile.h"
#include "sandbox.h"

using namespace bxprint;

namespace {

// Counts what is in the folder besides "." and "..". A folder that cannot be opened gives 0, just
// like an empty one.
int entries(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
        closedir(d);
    }
    return n;
}

}  // namespace

TEST(SpoolFile, WritesThePrivateFileOfTheOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "SKIPPED: needs root (the backend hands files to their owners)";
    ulvtest::Sandbox box;
    const std::string root = box.path("spool/");
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    const uid_t nobody = 65534;
    SpoolFile f;
    ASSERT_TRUE(f.create(root, "nobody", nobody, 65534)) << f.error();
    ASSERT_TRUE(f.write("<sf>", 4));
    // The job file is already in the owner's folder before commit, which is why a failed job has
    // something to clean up.
    EXPECT_EQ(entries(root + "nobody"), 1);
    const std::string path = f.commit();
    ASSERT_FALSE(path.empty()) << f.error();
    EXPECT_EQ(path.rfind(root + "nobody/{", 0), 0u);
    // The 7 is the length of "nobody/". The rest leaves 42 characters for the file name, which
    // starts with a brace.
    EXPECT_EQ(path.size(), root.size() + 7 + 38 + 4);
    struct stat st;
    // The test made only the spool root, so the owner's folder, its owner and its mode 0700 come
    // from create.
    ASSERT_EQ(stat((root + "nobody").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ulvtest::readFile(path), "<sf>");
}

// Checks both ways to give up a job: an explicit abort after a write, and destruction without
// commit. The owner's folder may stay, but it must be empty.
TEST(SpoolFile, AbortLeavesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "SKIPPED: needs root";
    ulvtest::Sandbox box;
    const std::string root = box.path("spool/");
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    {
        SpoolFile f;
        ASSERT_TRUE(f.create(root, "root", 0, 0));
        ASSERT_TRUE(f.write("x", 1));
        f.abort();
    }
    {
        SpoolFile f;  // destroyed without commit
        ASSERT_TRUE(f.create(root, "root", 0, 0));
    }
    EXPECT_EQ(entries(root + "root"), 0);
}

TEST(SpoolFile, RefusesUnsafeFolders) {
    if (geteuid() != 0) GTEST_SKIP() << "SKIPPED: needs root";
    ulvtest::Sandbox box;
    const std::string open = box.path("open/"), linked = box.path("linked/"), foreign = box.path("foreign/");
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    // mkdir's mode is reduced by the umask, for example 0777 to 0755 with 022. The chmod makes the
    // folder really writable for everyone.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(linked.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(foreign.c_str(), 0755), 0);
    // The link leads to an existing folder, so creation would not fail merely because the target
    // is missing.
    ASSERT_EQ(symlink("/tmp", (linked + "nobody").c_str()), 0);
    ASSERT_EQ(mkdir((foreign + "nobody").c_str(), 0700), 0);
    ASSERT_EQ(chown((foreign + "nobody").c_str(), 1, 1), 0);  // someone else's
    struct Case {
        std::string root, owner;
    };
    // In turn: a root open to everyone, a linked owner folder, one owned by another user, an owner
    // name that leads out of the root, and a missing root. Each must fail and leave an error text.
    for (const Case& c : {Case{open, "nobody"}, Case{linked, "nobody"}, Case{foreign, "nobody"},
                          Case{linked, "../x"}, Case{box.path("missing/"), "nobody"}}) {
        SpoolFile f;
        EXPECT_FALSE(f.create(c.root, c.owner, 65534, 65534)) << c.root << c.owner;
        EXPECT_FALSE(f.error().empty());
    }
}

// The path has 8 UTF-16 units, as the two UTF-8 bytes C3 A9 become the single unit 00E9. That
// makes 16 bytes, low byte first, with the fourth unit at bytes 6 and 7.
TEST(Announce, MessageIsUtf16WithoutTerminator) {
    const std::string m = jobPathMessage("/a/\xC3\xA9.bxk");
    ASSERT_EQ(m.size(), 2u * 8);
    // The length is given explicitly, since a plain literal would end at its zero byte.
    EXPECT_EQ(m.substr(0, 2), std::string("/\0", 2));
    EXPECT_EQ(static_cast<unsigned char>(m[6]), 0xE9);
    EXPECT_EQ(m[7], '\0');
}
