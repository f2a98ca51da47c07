/*
 * Exercises the making of files that must appear whole or not at all. The caller's writer gets the
 * path of a hidden work file in the target folder, and a file with a final name is left there only
 * when the writer reports success. Writers and the removal of leftovers exclude each other: a
 * removal gives -1 while a writer runs, and a writer gives up when the folder's lock stays taken.
 */
#include "ulvhlps/completefile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testfolder.h"

using namespace ulvhlps;
using namespace ulvhlps::testing;

namespace {

std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(out.begin(), out.end());
    return out;
}

// Writes the file as a converter does: a part file of the default mode
// beside the work file, renamed over it when whole.
bool writelikeaconverter(const std::string& work, const std::string& bytes, bool whole) {
    const std::string part = work + ".part";
    writebytes(part, bytes);
    // Wider than the 0600 expected at the end, so the mode check fails if the finished file simply
    // keeps the converter's mode.
    chmod(part.c_str(), 0644);
    if (!whole) {
        std::remove(part.c_str());
        return false;
    }
    return std::rename(part.c_str(), work.c_str()) == 0;
}

}  // namespace

TEST(CompleteFile, AppearsWholeAndPrivateUnderAUniqueNameOrNotAtAll) {
    TestFolder t;
    std::string seen;
    const std::string made = makecompletefile(t.dir(), ".w-", "fax", "fax", [&](const std::string& work) {
        seen = work;
        // The work file already exists when the writer is called, and it is the folder's only
        // entry.
        EXPECT_EQ(names(t.dir()), std::vector<std::string>{std::filesystem::path(work).filename().string()});
        return writelikeaconverter(work, "II*", true);
    });
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(std::regex_match(std::filesystem::path(seen).filename().string(),
                                 std::regex("\\.w-[0-9]+-[0-9]+\\.fax")));
    EXPECT_EQ(std::filesystem::path(made).parent_path().string(), t.dir());
    EXPECT_TRUE(std::regex_match(std::filesystem::path(made).filename().string(), std::regex("fax[0-9A-F]{8}\\.fax")));
    // One entry is left: neither the work file nor the converter's part file survives beside the
    // result.
    EXPECT_EQ(names(t.dir()), std::vector<std::string>{std::filesystem::path(made).filename().string()});
    EXPECT_EQ(readbytes(made), "II*");
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A writer that fails leaves nothing; a work prefix that is not hidden is refused.
    std::filesystem::remove(made);
    EXPECT_EQ(makecompletefile(t.dir(), ".w-", nullptr, "fax",
                               [&](const std::string& work) { return writelikeaconverter(work, "II", false); }),
              "");
    EXPECT_EQ(makecompletefile(t.dir(), "w-", nullptr, "fax", [](const std::string&) { return true; }), "");
    EXPECT_TRUE(names(t.dir()).empty());
}

TEST(CompleteFile, UnfinishedFilesGoOnlyWhenNoWriterIsAtWork) {
    TestFolder t;
    writebytes(t.path(".w-1-1.fax"), "cut short");
    writebytes(t.path(".w-1-1.fax.1.1.part"), "cut short");
    writebytes(t.path(".other-1-1.fax"), "another writer's");
    writebytes(t.path("w-1-1.fax"), "not hidden");
    writebytes(t.path("outside/kept"), "not the folder's");
    std::filesystem::create_symlink(t.path("outside/kept"), t.path(".w-link"));
    // A converter killed while it built the work file left its work folder.
    writebytes(t.path("..w-1-2.fax.77.AbCdEf/.w-1-2.fax"), "cut short");
    std::filesystem::create_directory(t.path("outside/folder"));
    writebytes(t.path("outside/folder/kept"), "not the folder's");
    std::filesystem::create_directory_symlink(t.path("outside/folder"), t.path("..w-folderlink"));

    // While a writer works, nothing goes, also not its own work file.
    int during = 0;
    const std::string made = makecompletefile(t.dir(), ".w-", nullptr, "fax", [&](const std::string& work) {
        during = removeunfinishedfiles(t.dir(), ".w-");
        // The writer succeeds only if the removal was refused and the old leftover is still there;
        // otherwise made is empty and the test stops below.
        return writelikeaconverter(work, "II", during == -1 && present(t.path(".w-1-1.fax")));
    });
    EXPECT_EQ(during, -1);
    ASSERT_FALSE(made.empty());

    // Three go: the work file .w-1-1.fax, its .part file and the folder ..w-1-2.fax.77.AbCdEf with
    // its content. The two links match by name but stay, and so do their targets.
    EXPECT_EQ(removeunfinishedfiles(t.dir(), ".w-"), 3);
    EXPECT_EQ(names(t.dir()), (std::vector<std::string>{"..w-folderlink", ".other-1-1.fax", ".w-link",
                                                        std::filesystem::path(made).filename().string(), "outside",
                                                        "w-1-1.fax"}));
    EXPECT_EQ(readbytes(t.path("outside/kept")), "not the folder's");
    EXPECT_EQ(readbytes(t.path("outside/folder/kept")), "not the folder's");
    // A prefix without a leading dot is refused, so w-1-1.fax cannot be removed by mistake. The
    // result is -1, not 0, which would mean that nothing was found.
    EXPECT_EQ(removeunfinishedfiles(t.dir(), "w-"), -1);
    EXPECT_EQ(removeunfinishedfiles(t.path("missing"), ".w-"), -1);
}

// A removal that never ends holds up a writer for 2 s at most; it then
// writes nothing.
TEST(CompleteFile, AWriterWaitsForARemovalBoundedly) {
    TestFolder t;
    const int held = open(t.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock belongs to the open file description, so this one also blocks a lock taken through
    // another descriptor in the same process.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    bool called = false;
    EXPECT_EQ(makecompletefile(t.dir(), ".w-", nullptr, "fax",
                               [&](const std::string&) {
                                   called = true;
                                   return true;
                               }),
              "");
    // Closing the only descriptor releases the lock, so it has to stay open until makecompletefile
    // has returned.
    close(held);
    EXPECT_FALSE(called);
    EXPECT_TRUE(names(t.dir()).empty());
}
