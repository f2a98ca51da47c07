/*
 * Tests two lists of files in a folder. The first is filled by a search pattern, ordered by
 * creation time and walked with a cursor that getentry, getpath, remove and deletefile act on. It
 * is a snapshot: changes on disk show only after add or refresh. The second hands out unique names
 * without creating the files, and its destructor deletes those that exist unless that is switched
 * off.
 */
#include "ulvhlps/dirfilelist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testfolder.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/tempfilelist.h"
#include "w32/file.h"
#include "w32/time.h"

using namespace ulvhlps;
using namespace ulvhlps::testing;

namespace {

w32::FILETIME created(const std::string& path) {
    w32::WIN32_FILE_ATTRIBUTE_DATA data{};
    w32::GetFileAttributesExA(path.c_str(), w32::GetFileExInfoStandard, &data);
    return data.ftCreationTime;
}

// Creates the file, then polls (bounded) until a new file would get a later
// creation time, so that files made one after another differ in it.
void createinorder(const std::string& path) {
    writebytes(path, "x");
    std::string probe = path + ".probe";
    w32::FILETIME made = created(path);
    for (int i = 0; i < 100000; ++i) {
        // The probe is removed in each round, so that every write makes a new file with a creation
        // time of its own.
        writebytes(probe, "");
        w32::FILETIME now = created(probe);
        std::remove(probe.c_str());
        if (w32::CompareFileTime(&now, &made) > 0) return;
    }
}

// Moves the list's cursor past the last entry, so callers must call first again before they use
// the current entry.
std::vector<std::string> names(dirfilelist_c& list) {
    std::vector<std::string> out;
    dirfileentry e;
    for (int more = list.first(); more; more = list.next())
        if (list.getentry(&e)) out.push_back(e.name);
    return out;
}

}  // namespace

TEST(DirFileList, OrderedByCreationTimeWhateverTheNames) {
    TestFolder t;
    // Made in the order c, a, b, so that sorting by name would give a different list.
    for (const char* n : {"c.txt", "a.txt", "b.txt"}) createinorder(t.path(n));
    writebytes(t.path("other.dat"), "");
    dirfilelist_c list(t.dir().c_str(), "*.txt", -1);
    EXPECT_EQ(names(list), (std::vector<std::string>{"c.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(list.count(), 3);
    EXPECT_STREQ(list.getfolder(), t.dir().c_str());

    // The maximum counts matches as found; 0 lists nothing.
    dirfilelist_c two(t.dir().c_str(), "*.txt", 2);
    EXPECT_EQ(two.count(), 2);
    dirfilelist_c none(t.dir().c_str(), "*.txt", 0);
    EXPECT_EQ(none.isempty(), 1);
    // *.* lists . and .. too; a missing folder or argument gives nothing.
    dirfilelist_c all(t.dir().c_str(), "*.*", -1);
    // Six entries: the three .txt files, other.dat, and the two dot entries.
    EXPECT_EQ(all.count(), 6);
    EXPECT_EQ(all.contains(".."), 1);
    dirfilelist_c missing(t.path("missing").c_str(), "*.*", -1);
    EXPECT_EQ(missing.isempty(), 1);
    dirfilelist_c nofolder(nullptr, "*.*", -1);
    EXPECT_EQ(nofolder.isempty(), 1);
    EXPECT_STREQ(nofolder.getfolder(), "");
}

TEST(DirFileList, CursorAddRemoveDeleteRefresh) {
    TestFolder t;
    createinorder(t.path("one.txt"));
    createinorder(t.path("two.txt"));
    dirfilelist_c list(t.dir().c_str(), "*.txt", -1);
    char path[512];
    ASSERT_EQ(list.first(), 1);
    ASSERT_EQ(list.getpath(path, sizeof path), 1);
    EXPECT_EQ(std::string(path), t.path("one.txt"));
    char small[8];
    EXPECT_EQ(list.getpath(small, sizeof small), 0);  // a cut path would name another file

    // Names are compared without regard to case, in full paths as well as in bare names.
    EXPECT_EQ(list.containspath(t.path("TWO.TXT").c_str()), 1);
    EXPECT_EQ(list.contains("One.Txt"), 1);
    EXPECT_EQ(list.contains("three.txt"), 0);

    // add takes the name from the list's folder, whatever folder the path names.
    createinorder(t.path("three.txt"));
    EXPECT_EQ(list.add("/elsewhere/three.txt"), 1);
    // Only the last part of the path counts, and the list's folder has no absent.txt, so nothing
    // is added.
    EXPECT_EQ(list.add((t.path("sub") + "/absent.txt").c_str()), 0);
    EXPECT_EQ(names(list), (std::vector<std::string>{"one.txt", "two.txt", "three.txt"}));

    // deletefile keeps the entry; refresh then drops it.
    list.first();
    EXPECT_EQ(list.deletefile(), 1);
    EXPECT_FALSE(present(t.path("one.txt")));
    // The entry outlives its file: the count stays 3 until refresh reads the folder again and
    // leaves 2.
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.refresh(), 1);
    EXPECT_EQ(names(list), (std::vector<std::string>{"two.txt", "three.txt"}));

    // Removing the last entry leaves no current entry.
    list.first();
    list.next();
    // The cursor is on three.txt, the last of two entries. two.txt stays in the list, yet the
    // calls below fail until first sets the cursor again.
    EXPECT_EQ(list.remove(), 1);
    EXPECT_EQ(list.next(), 0);
    EXPECT_EQ(list.getentry(nullptr), 0);
    dirfileentry e;
    EXPECT_EQ(list.getentry(&e), 0);
    EXPECT_EQ(list.deletefile(), 0);
    EXPECT_EQ(list.remove(), 0);
    EXPECT_EQ(list.clear(), 0);
    EXPECT_EQ(list.isempty(), 1);
    EXPECT_EQ(list.first(), 0);
}

TEST(TempFileList, NamesAndDeletionAtDestruction) {
    TestFolder t;
    std::vector<std::string> made;
    {
        tempfilelist_c list(t.dir().c_str(), "abcde");
        for (int i = 0; i < 3; ++i) {
            char path[512];
            ASSERT_EQ(list.newfile("x.tmp", path, sizeof path), 1);
            std::string p = path;
            // The prefix abcde is cut to its first three characters.
            EXPECT_EQ(p.substr(0, t.dir().size() + 4), t.dir() + "/abc");
            EXPECT_EQ(p.substr(p.size() - 4), ".tmp");
            // The length is made up of the folder, a separator, 3 prefix characters, 8 characters
            // that make the name unique, and the 4 of .tmp.
            EXPECT_EQ(p.size(), t.dir().size() + 1 + 3 + 8 + 4);
            EXPECT_FALSE(present(p));  // only named
            made.push_back(p);
        }
        writebytes(made[0], "a");
        // made[1] is never written, so the destructor also meets a listed name that has no file.
        writebytes(made[2], "c");
        writebytes(t.path("unlisted.tmp"), "u");
        EXPECT_EQ(list.count(), 3);
        char small[4];
        EXPECT_EQ(list.newfile("x.tmp", small, sizeof small), 0);
        // A name that does not fit the caller's buffer is not listed either, so the count stays 3.
        EXPECT_EQ(list.count(), 3);
    }
    for (const auto& p : made) EXPECT_FALSE(present(p)) << p;
    EXPECT_TRUE(present(t.path("unlisted.tmp")));

    char path[512];
    {
        tempfilelist_c keep(t.dir().c_str(), nullptr);
        EXPECT_EQ(keep.getautodelete(), 1);
        ASSERT_EQ(keep.newfile("bxd", path, sizeof path), 1);
        writebytes(path, "k");
        // Must come before the end of the block, as the destructor reads the setting.
        keep.setautodelete(0);
    }
    EXPECT_TRUE(present(path));

    // Without a folder the temporary folder is used.
    tempfilelist_c temp(nullptr, nullptr);
    char tp[512];
    ASSERT_EQ(hlp_files::gettemppath(tp, sizeof tp), 1);
    EXPECT_STREQ(temp.getfolder(), tp);
    tempfilelist_c empty;
    EXPECT_EQ(empty.newfile(nullptr, path, sizeof path), 0);
}
