// Programs sharing a phone book: two reading while a third one writes, and
// an import killed while it writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <set>
#include <vector>

#include "bxbook/phonebookfile.h"
#include "bxbook/storedtext.h"
#include "fixtures.h"
#include "sandbox.h"
#include "waits.h"

TEST(Sharing, TwoReadersWhileOneWrites) {
    ulvtest::Sandbox box;
    const std::string path = box.path("shared.fpb");
    bxbook::PhoneBookFile book;
    ASSERT_EQ(book.Create(bxtest::u16(path), u"Shared"), 1);
    const std::string helper = ulvtest::helperProgram("bxbook_bookload");
    pid_t r1 = bxtest::spawn({helper, "read", path, "300"});
    pid_t r2 = bxtest::spawn({helper, "read", path, "300"});
    pid_t w = bxtest::spawn({helper, "write", path, "300"});
    ASSERT_GT(r1, 0);
    ASSERT_GT(r2, 0);
    ASSERT_GT(w, 0);
    EXPECT_EQ(bxtest::waitFor(w, 90000), 0);
    EXPECT_EQ(bxtest::waitFor(r1, 90000), 0);
    EXPECT_EQ(bxtest::waitFor(r2, 90000), 0);
    EXPECT_EQ(ulvtest::readFile(path).size(), 324u + 300 * 705);
}

// The contacts of an import of lines "N<k>,L<k>,C<k>,,,<k>," into a new
// book: every one whole and in the slot of its line, none missing before the
// last; what is wrong, or empty.
std::string checkImported(const std::string& path, std::uint32_t& contacts) {
    bxbook::PhoneBookFile book;
    contacts = 0;
    if (!book.Open(bxtest::u16(path))) return "refused (error " + std::to_string(book.lastError()) + ")";
    std::string wrong;
    const bool listed = book.List([&](std::uint32_t index, const bxbook::PhoneBookEntry& e) {
        const std::string n = std::to_string(index);
        const std::string got = bxtest::utf8(e.firstName) + "," + bxtest::utf8(e.lastName) + "," +
                                bxtest::utf8(e.company) + "," + e.faxNumber;
        if (index != contacts + 1 || got != "N" + n + ",L" + n + ",C" + n + "," + n)
            wrong += " slot " + n + ": '" + got + "'";
        ++contacts;
    });
    if (!listed) return "not listed (error " + std::to_string(book.lastError()) + ")";
    return wrong;
}

// An import killed (SIGKILL) while the book grows, at several points: the
// book then lists only whole contacts, in the slots of their lines, and no
// room an add had set aside reads as a contact; the next add takes the slot
// after the last contact and leaves the book whole. Before the kill, the
// importer is stopped each time the book has grown and a copy of the book
// as it stands then (as a kill there would leave it) must read the same way.
TEST(Sharing, AnImportKilledMidwayLeavesOnlyWholeContacts) {
    ulvtest::Sandbox box;
    constexpr int kLines = 20000;
    const std::string list = box.path("list.txt");
    {
        std::string text;
        for (int k = 1; k <= kLines; ++k) {
            const std::string n = std::to_string(k);
            text += "N" + n + ",L" + n + ",C" + n + ",,," + n + ",\r\n";
        }
        ASSERT_TRUE(ulvtest::writeFile(list, text));
    }
    const std::string helper = ulvtest::helperProgram("bxbook_bookload");
    auto size = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    };
    const std::string snapshot = box.path("snapshot.fpb");
    for (std::uint32_t killAt : {2u, 90u, 300u, 1200u}) {
        SCOPED_TRACE(killAt);
        const std::string path = box.path("book" + std::to_string(killAt) + ".fpb");
        {
            bxbook::PhoneBookFile book;
            ASSERT_EQ(book.Create(bxtest::u16(path), u"Import"), 1);
        }
        const pid_t importer = bxtest::spawn({helper, "import", path, list});
        ASSERT_GT(importer, 0);
        // An importer left by a failed check is ended with the check.
        struct Ender {
            pid_t pid;
            ~Ender() {
                if (pid > 0) bxtest::waitFor(pid, ::kill(pid, SIGKILL) == 0 ? ulvtest::kStartWaitMs : 0);
            }
        } ender{importer};
        std::uint64_t seen = size(path);
        for (;;) {
            // The next growth of the book, then the importer held there.
            const auto until = std::chrono::steady_clock::now() + ulvtest::kStartWait;
            while (size(path) == seen && ulvtest::running(importer) && std::chrono::steady_clock::now() < until)
                sched_yield();
            ASSERT_NE(size(path), seen) << "the book stopped growing";
            ASSERT_EQ(::kill(importer, SIGSTOP), 0);
            siginfo_t info{};
            ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(importer), &info, WSTOPPED | WEXITED), 0);
            if (info.si_code != CLD_STOPPED) ender.pid = -1;  // reaped
            ASSERT_EQ(info.si_code, CLD_STOPPED) << "the import ended before it was killed";
            seen = size(path);
            if (seen >= bxbook::slotOffset(killAt)) break;
            ASSERT_TRUE(ulvtest::writeFile(snapshot, ulvtest::readFile(path)));
            std::uint32_t contacts = 0;
            const std::string wrong = checkImported(snapshot, contacts);
            ASSERT_EQ(wrong, "") << "the book at " << seen << " bytes";
            ASSERT_EQ(::kill(importer, SIGCONT), 0);
        }
        ASSERT_EQ(::kill(importer, SIGKILL), 0);
        ender.pid = -1;
        EXPECT_EQ(bxtest::waitFor(importer, ulvtest::kStartWaitMs), -1);

        std::uint32_t contacts = 0;
        EXPECT_EQ(checkImported(path, contacts), "");
        // The book had grown to killAt - 1 whole slots; the last of them may
        // have been stopped before its in-use mark.
        EXPECT_GE(contacts + 2, killAt);
        bxbook::PhoneBookFile book;
        ASSERT_EQ(book.Open(bxtest::u16(path)), 1);
        // The next batch, then the next add, follow on from the last contact.
        std::vector<std::uint32_t> indices;
        ASSERT_EQ(book.AddBatch({bxtest::entry("Batch", "One", "1"), bxtest::entry("Batch", "Two", "2")}, indices), 2u);
        EXPECT_EQ(indices, (std::vector<std::uint32_t>{contacts + 1, contacts + 2}));
        const std::uint32_t next = book.Add(bxtest::entry("Next", "One", "1"));
        EXPECT_EQ(next, contacts + 3);
        EXPECT_EQ(size(path), bxbook::slotOffset(next) + bxbook::kSlotSize);
        std::uint32_t listed = 0;
        ASSERT_TRUE(book.List([&](std::uint32_t, const bxbook::PhoneBookEntry&) { ++listed; }));
        EXPECT_EQ(listed, contacts + 3);
    }
}

// A book whose creation is killed at the write of its header (the creator's
// files limited to 0 bytes): no file without a header is left under the
// book's name to be refused at every listing and to keep a new book from
// being made there.
TEST(Sharing, ABookCreationKilledAtItsHeaderLeavesNoBook) {
    ulvtest::Sandbox box;
    const std::string path = box.path("Default.fpb");
    const pid_t creator = bxtest::spawn({ulvtest::helperProgram("bxbook_bookload"), "create", path, "0"});
    ASSERT_GT(creator, 0);
    EXPECT_EQ(bxtest::waitFor(creator, ulvtest::kStartWaitMs), -1) << "the creator was not stopped by its limit";
    struct stat st {};
    EXPECT_NE(::lstat(path.c_str(), &st), 0) << "a file of " << st.st_size << " bytes was left";
    bxbook::PhoneBookFile book;
    ASSERT_EQ(book.Create(bxtest::u16(path), u"Default"), 1) << book.lastError();
    EXPECT_EQ(ulvtest::readFile(path).size(), bxbook::kHeaderSize);
}

// Two imports into one book at once, one of them killed (SIGKILL) while
// both add: the other one's contacts are all there, every contact is whole
// and listed once, and the book takes a further add at its end.
TEST(Sharing, TwoImportsAtOnceOneKilled) {
    ulvtest::Sandbox box;
    auto listOf = [&](const std::string& name, int from, int count) {
        std::string text;
        for (int k = from; k < from + count; ++k) {
            const std::string n = std::to_string(k);
            text += "N" + n + ",L" + n + ",C" + n + ",,," + n + ",\r\n";
        }
        EXPECT_TRUE(ulvtest::writeFile(box.path(name), text));
        return box.path(name);
    };
    const std::string killedList = listOf("killed.txt", 1, 20000), keptList = listOf("kept.txt", 100000, 2000);
    const std::string helper = ulvtest::helperProgram("bxbook_bookload");
    for (std::uint32_t killAt : {40u, 400u}) {
        SCOPED_TRACE(killAt);
        const std::string path = box.path("book" + std::to_string(killAt) + ".fpb");
        {
            bxbook::PhoneBookFile book;
            ASSERT_EQ(book.Create(bxtest::u16(path), u"Import"), 1);
        }
        const pid_t killed = bxtest::spawn({helper, "import", path, killedList});
        const pid_t kept = bxtest::spawn({helper, "import", path, keptList});
        ASSERT_GT(killed, 0);
        ASSERT_GT(kept, 0);
        struct stat st {};
        const auto until = std::chrono::steady_clock::now() + ulvtest::kStartWait;
        while ((::stat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) < bxbook::slotOffset(killAt)) &&
               ulvtest::running(killed) && std::chrono::steady_clock::now() < until)
            sched_yield();
        EXPECT_TRUE(ulvtest::running(killed)) << "the import ended before it was killed";
        ::kill(killed, SIGKILL);
        EXPECT_EQ(bxtest::waitFor(killed, ulvtest::kStartWaitMs), -1);
        ASSERT_EQ(bxtest::waitFor(kept, 90000), 0) << "the other import was refused";

        bxbook::PhoneBookFile book;
        ASSERT_EQ(book.Open(bxtest::u16(path)), 1);
        std::set<int> seen;
        std::string wrong;
        std::uint32_t last = 0;
        ASSERT_TRUE(book.List([&](std::uint32_t index, const bxbook::PhoneBookEntry& e) {
            const std::string n = e.faxNumber;
            const std::string got = bxtest::utf8(e.firstName) + "," + bxtest::utf8(e.lastName) + "," +
                                    bxtest::utf8(e.company);
            if (n.empty() || got != "N" + n + ",L" + n + ",C" + n || !seen.insert(std::stoi(n)).second)
                wrong += " slot " + std::to_string(index) + ": '" + got + "," + n + "'";
            last = index;
        }));
        EXPECT_EQ(wrong, "");
        int keptFound = 0;
        for (int k : seen) keptFound += k >= 100000;
        EXPECT_EQ(keptFound, 2000);
        const std::uint32_t next = book.Add(bxtest::entry("Next", "One", "1"));
        EXPECT_EQ(next, last + 1);
        EXPECT_EQ(ulvtest::readFile(path).size(), bxbook::slotOffset(next) + bxbook::kSlotSize);
    }
}

// A program adding contacts one by one while another imports into the same
// book in batches: every contact of both whole and listed once, each add in
// the slot it was given, no slot taken twice and none left between them.
TEST(Sharing, AddsWhileAnImportAddsBatches) {
    ulvtest::Sandbox box;
    constexpr int kLines = 20000;
    const std::string list = box.path("list.txt"), path = box.path("book.fpb");
    {
        std::string text;
        for (int k = 1; k <= kLines; ++k) {
            const std::string n = std::to_string(k);
            text += "N" + n + ",L" + n + ",C" + n + ",,," + n + ",\r\n";
        }
        ASSERT_TRUE(ulvtest::writeFile(list, text));
        bxbook::PhoneBookFile book;
        ASSERT_EQ(book.Create(bxtest::u16(path), u"Import"), 1);
    }
    const pid_t importer = bxtest::spawn({ulvtest::helperProgram("bxbook_bookload"), "import", path, list});
    ASSERT_GT(importer, 0);
    bxbook::PhoneBookFile book;
    ASSERT_EQ(book.Open(bxtest::u16(path)), 1);
    // The adds start once the import has begun to write.
    {
        struct stat st {};
        const auto until = std::chrono::steady_clock::now() + ulvtest::kStartWait;
        while (::stat(path.c_str(), &st) == 0 && st.st_size == static_cast<off_t>(bxbook::kHeaderSize) &&
               ulvtest::running(importer) && std::chrono::steady_clock::now() < until)
            sched_yield();
    }
    std::map<std::uint32_t, std::string> added;
    for (int j = 1; j <= 5000 && (j <= 3 || ulvtest::running(importer)); ++j) {
        const std::string x = "x" + std::to_string(j);
        const std::uint32_t index = book.Add(bxtest::entry("X" + std::to_string(j), "Y", x));
        ASSERT_NE(index, 0u) << book.lastError();
        ASSERT_TRUE(added.emplace(index, x).second) << "slot " << index << " given twice";
    }
    ASSERT_EQ(bxtest::waitFor(importer, 90000), 0) << "the import was refused";

    std::set<int> seen;
    std::string wrong;
    std::uint32_t count = 0, last = 0;
    ASSERT_TRUE(book.List([&](std::uint32_t index, const bxbook::PhoneBookEntry& e) {
        ++count;
        last = index;
        const std::string n = e.faxNumber;
        if (const auto it = added.find(index); it != added.end()) {
            if (n != it->second || bxtest::utf8(e.firstName) != "X" + n.substr(1)) wrong += " add at " + std::to_string(index);
            return;
        }
        const std::string got = bxtest::utf8(e.firstName) + "," + bxtest::utf8(e.lastName) + "," + bxtest::utf8(e.company);
        if (n.empty() || got != "N" + n + ",L" + n + ",C" + n || !seen.insert(std::stoi(n)).second)
            wrong += " slot " + std::to_string(index) + ": '" + got + "," + n + "'";
    }));
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kLines));
    EXPECT_EQ(count, kLines + added.size());
    EXPECT_EQ(last, count);
    EXPECT_EQ(ulvtest::readFile(path).size(), bxbook::slotOffset(count + 1));
}
