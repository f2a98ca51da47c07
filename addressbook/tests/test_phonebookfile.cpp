// The phone book store against byte-level fixtures written by make_fpb.py.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "bxbook/phonebookfile.h"
#include "bxbook/storedtext.h"
#include "fixtures.h"
#include "otheruser.h"
#include "sandbox.h"
#include "smalldisk.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/text.h"

using namespace std::string_literals;

using bxbook::PhoneBookEntry;
using bxbook::PhoneBookFile;
using bxtest::entry;
using bxtest::u16;

namespace {

std::string hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Every field of a contact, for messages that show what differs.
std::string fields(const PhoneBookEntry& e) {
    return bxtest::utf8(e.firstName) + "|" + bxtest::utf8(e.lastName) + "|" + bxtest::utf8(e.company) + "|" +
           bxtest::utf8(e.department) + "|" + bxtest::utf8(e.group) + "|" + e.email + "|" + e.faxNumber + "|" +
           e.voiceNumber;
}

struct CodePage {
    explicit CodePage(unsigned cp) { w32::text::detail::setAnsiCodePage(cp); }
    ~CodePage() { w32::text::detail::setAnsiCodePage(0); }
};

// Writes the file until its disk is full.
bool fillDisk(const std::string& filler) {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    return ::close(fd) == 0;
}

class FileTest : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    std::string path(const std::string& name) { return box.path(name); }
    // For the tests of folders shared with another user: the sandbox open to
    // that user, and the user's private folder (0700) with a book of one
    // contact under the given name; its path.
    std::string privateBook(const std::string& name) {
        EXPECT_EQ(::chmod(box.dir().c_str(), 0755), 0);
        const std::string mine = path("private"), book = mine + "/" + name;
        EXPECT_EQ(::mkdir(mine.c_str(), 0700), 0);
        PhoneBookFile f;
        EXPECT_EQ(f.Create(u16(book), u"Personal"), 1);
        EXPECT_EQ(f.Add(entry("Pat", "Private", "9")), 1u);
        return book;
    }
};

}  // namespace

TEST_F(FileTest, NewBookAndFirstAddMatchTheFixtureByteForByte) {
    PhoneBookFile book;
    ASSERT_EQ(book.Create(u16(path("mine.fpb")), u"Persönlich"), 1);
    ASSERT_TRUE(bxtest::makeBook(path("empty.fpb"), R"({"name": "Persönlich", "hint": 1})"));
    EXPECT_EQ(ulvtest::readFile(path("mine.fpb")).size(), 324u);
    EXPECT_EQ(hex(ulvtest::readFile(path("mine.fpb"))), hex(ulvtest::readFile(path("empty.fpb"))));
    EXPECT_EQ(book.DisplayName(), u"Persönlich");

    EXPECT_EQ(book.Add(entry("Ann", "Lee", "+44 20 123", "Sales", "Acme, Inc.", "ann@example.com", "Ops", "555")),
              1u);
    ASSERT_TRUE(bxtest::makeBook(path("one.fpb"), R"({"name": "Persönlich", "hint": 1, "slots": [
        {"group": "Sales", "first": "Ann", "last": "Lee", "company": "Acme, Inc.", "department": "Ops",
         "email": "ann@example.com", "fax": "+44 20 123", "voice": "555"}]})"));
    EXPECT_EQ(ulvtest::readFile(path("mine.fpb")).size(), 1029u);
    EXPECT_EQ(hex(ulvtest::readFile(path("mine.fpb"))), hex(ulvtest::readFile(path("one.fpb"))));
}

TEST_F(FileTest, FixtureBookReadsFieldByField) {
    ASSERT_TRUE(bxtest::makeBook(path("b.fpb"), R"({"name": "Shared", "hint": 3, "slots": [
        {"group": "Sales", "first": "Ann", "last": "Lee", "fax": "1"},
        {"state": 1, "first": "Gone", "fax": "2"},
        {"state": 7, "first": "Odd", "fax": "3"},
        {"group": "SALES", "first": "Bob", "last": "Ng", "company": "Zürich AG", "fax": "4", "email": "b@x.org"}]})"));
    PhoneBookFile book;
    ASSERT_EQ(book.Open(u16(path("b.fpb"))), 1);
    EXPECT_EQ(book.DisplayName(), u"Shared");
    PhoneBookEntry e;
    // The filter compares without case; free slots and unknown states are not listed.
    EXPECT_EQ(book.FindFirst(e, u"sales"), 1u);
    EXPECT_EQ(bxtest::utf8(e.firstName), "Ann");
    EXPECT_EQ(book.FindNext(e, u"sales"), 4u);
    EXPECT_EQ(bxtest::utf8(e.company), "Zürich AG");
    EXPECT_EQ(std::string(e.email), "b@x.org");
    EXPECT_EQ(book.FindNext(e, u"sales"), 0u);
    std::vector<std::uint32_t> all;
    ASSERT_TRUE(book.List([&](std::uint32_t i, const PhoneBookEntry&) { all.push_back(i); }));
    EXPECT_EQ(all, (std::vector<std::uint32_t>{1, 4}));
    // Read takes any slot, with its state.
    ASSERT_EQ(book.Read(2, e), 1);
    EXPECT_EQ(e.flag, 1);
    EXPECT_EQ(bxtest::utf8(e.firstName), "Gone");
    EXPECT_EQ(book.Read(5, e), 0);
    // A slot of an unknown state is not reused: the scan from hint 3 passes it.
    EXPECT_EQ(book.Add(entry("New", "One", "5")), 5u);
}

TEST_F(FileTest, SlotReuseAndFreeSlotHint) {
    PhoneBookFile book;
    ASSERT_EQ(book.Create(u16(path("h.fpb")), u"H"), 1);
    auto hint = [&] {
        std::string b = ulvtest::readFile(path("h.fpb"));
        return std::uint32_t(std::uint8_t(b[72])) | std::uint32_t(std::uint8_t(b[73])) << 8;
    };
    struct Step {
        const char* op;
        std::uint32_t arg, result, hintAfter;
    } steps[] = {
        {"add", 0, 1, 1}, {"add", 0, 2, 2}, {"add", 0, 3, 3}, {"delete", 2, 1, 2},
        {"add", 0, 2, 2}, {"add", 0, 4, 4}, {"delete", 4, 1, 4}, {"delete", 1, 1, 1},
        {"add", 0, 1, 1}, {"add", 0, 4, 4}, {"delete", 9, 0, 4},
    };
    for (const auto& s : steps) {
        std::uint32_t r = std::string(s.op) == "add" ? book.Add(entry("A", "B", "1")) : book.Delete(s.arg);
        EXPECT_EQ(r, s.result) << s.op << " " << s.arg;
        EXPECT_EQ(hint(), s.hintAfter) << s.op << " " << s.arg;
    }
    EXPECT_EQ(ulvtest::readFile(path("h.fpb")).size(), 324u + 4 * 705);
}

// The hint is whatever the last client wrote: a damaged one never makes an
// add write past the slots the file holds.
TEST_F(FileTest, DamagedFreeSlotHintNeverWritesPastTheEnd) {
    struct Case {
        std::uint32_t hint, added;
    } cases[] = {
        {0, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 4}, {1000000, 4}, {0xFFFFFFFFu, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        std::string p = path("d" + std::to_string(c.hint) + ".fpb");
        ASSERT_TRUE(bxtest::makeBook(p, R"({"name": "D", "hint": )" + std::to_string(c.hint) + R"(, "slots": [
            {"first": "A", "fax": "1"}, {"state": 1, "first": "Gone", "fax": "2"}, {"first": "C", "fax": "3"}]})"));
        PhoneBookFile book;
        ASSERT_EQ(book.Open(u16(p)), 1);
        EXPECT_EQ(book.Add(entry("New", "One", "5")), c.added);
        EXPECT_EQ(ulvtest::readFile(p).size(), 324u + 705 * std::max<std::uint32_t>(3, c.added));
        std::vector<std::uint32_t> listed;
        ASSERT_TRUE(book.List([&](std::uint32_t i, const PhoneBookEntry&) { listed.push_back(i); }));
        EXPECT_EQ(listed.size(), 3u);
    }
}

TEST_F(FileTest, StoredTextsAreCutOnCharacterBoundariesAndReadLeniently) {
    struct Case {
        std::string text;
        std::size_t storedBytes;  // after the mark
        std::string readBack;
    };
    const std::string e40 = [] { std::string s; for (int i = 0; i < 40; ++i) s += "é"; return s; }();
    const Case cases[] = {
        {std::string(70, 'x'), 60, std::string(70, 'x').substr(0, 60)},
        {"", 0, ""},
        {e40, 60, e40.substr(0, 60)},                   // 30 whole characters
        {"ab€€€€€€€€€€€€€€€€€€€€", 59, "ab€€€€€€€€€€€€€€€€€€€"},  // 2 + 19 * 3: the 20th euro does not fit
    };
    for (const auto& c : cases) {
        std::string stored = bxbook::EncodeStoredText(u16(c.text), 64);
        EXPECT_EQ(stored.substr(0, 3), "\xEF\xBB\xBF");
        EXPECT_EQ(stored.size() - 3, c.storedBytes) << c.text;
        EXPECT_EQ(w32::text::utf16ToUtf8(bxbook::DecodeStoredText(stored)), c.readBack);
    }
    // Through a file: what a client that cut inside a character wrote reads
    // back without the broken character instead of as nothing.
    std::string cut = "efbbbf" + hex(e40.substr(0, 59));
    ASSERT_TRUE(bxtest::makeBook(path("c.fpb"), R"({"name": "C", "slots": [
        {"raw": {"first": ")" + cut + R"(", "last": "6162"}, "fax": "1"}, {"first": "", "fax": "2"}]})"));
    PhoneBookFile book;
    ASSERT_EQ(book.Open(u16(path("c.fpb"))), 1);
    PhoneBookEntry e;
    ASSERT_EQ(book.Read(1, e), 1);
    EXPECT_EQ(bxtest::utf8(e.firstName), e40.substr(0, 58));
    EXPECT_EQ(bxtest::utf8(e.lastName), "ab");  // two bytes without a mark: the ANSI code page
    ASSERT_EQ(book.Read(2, e), 1);
    EXPECT_EQ(bxtest::utf8(e.firstName), "");
    std::string bytes = ulvtest::readFile(path("c.fpb"));
    EXPECT_EQ(hex(bytes.substr(324 + 705 + 65, 4)), "efbbbf00");
}

// Books of Windows clients hold their names in code page 1252 without the
// mark: they read correctly under 1252 and under UTF-8, and an edit rewrites
// only the field that changed.
TEST_F(FileTest, OlderBooksInTheAnsiCodePage) {
    for (unsigned cp : {1252u, 65001u}) {
        SCOPED_TRACE(cp);
        CodePage codePage(cp);
        ASSERT_TRUE(bxtest::makeBook(path("old.fpb"), R"({"name": "Alt", "legacy": "cp1252", "slots": [
            {"legacy": "cp1252", "ansi": "cp1252", "first": "Jürgen", "last": "Weiß", "company": "Acme",
             "email": "jü@x.de", "fax": "1"}]})"));
        PhoneBookFile book;
        ASSERT_EQ(book.Open(u16(path("old.fpb"))), 1);
        EXPECT_EQ(book.DisplayName(), u"Alt");
        PhoneBookEntry e;
        ASSERT_EQ(book.Read(1, e), 1);
        EXPECT_EQ(bxtest::utf8(e.firstName), "Jürgen");
        EXPECT_EQ(bxtest::utf8(e.lastName), "Weiß");
        EXPECT_EQ(std::string(e.email), "j\xFC@x.de");  // 8-bit fields stay in the code page
        const std::string before = ulvtest::readFile(path("old.fpb"));
        // Unchanged, every byte stays; the changed company is written with the mark.
        ASSERT_EQ(book.Update(e, 1), 1);
        EXPECT_EQ(ulvtest::readFile(path("old.fpb")), before);
        bxbook::setWide(e.company, u"Acmé");
        ASSERT_EQ(book.Update(e, 1), 1);
        std::string bytes = ulvtest::readFile(path("old.fpb"));
        EXPECT_EQ(bytes.substr(324 + 65, 7), "J\xFCrgen\0"s);
        EXPECT_EQ(bytes.substr(324 + 129, 5), "Wei\xDF\0"s);
        EXPECT_EQ(bytes.substr(324 + 193, 9), "\xEF\xBB\xBF" "Acm\xC3\xA9\0"s);
        EXPECT_EQ(bytes.substr(324 + 513, 8), "j\xFC@x.de\0"s);
        ASSERT_EQ(book.Read(1, e), 1);
        EXPECT_EQ(bxtest::utf8(e.company), "Acmé");
    }
}

TEST_F(FileTest, HeaderCheckLengthCheckAndPathLimit) {
    struct Case {
        const char* json;
        int opens;
    } cases[] = {
        {R"({"name": "ok"})", 1},
        {R"({"name": "w2", "words": [1, 2]})", 0},
        {R"({"name": "w1", "words": [2, 3]})", 0},
        {R"({"name": "fpx", "magic": "FPX"})", 0},
        {R"({"name": "short", "truncate": 323})", 0},
        {R"({"name": "empty", "truncate": 0})", 0},
        // Cut inside a contact, also at its first byte.
        {R"({"name": "cut", "slots": [{"first": "A", "fax": "1"}, {"first": "B", "fax": "2"}], "truncate": 1500})", 0},
        {R"({"name": "cut1", "slots": [{"first": "A", "fax": "1"}, {"first": "B", "fax": "2"}], "truncate": 1030})", 0},
        {R"({"name": "whole", "slots": [{"first": "A", "fax": "1"}, {"first": "B", "fax": "2"}]})", 1},
        // A piece of a free slot: room an unfinished add set aside.
        {R"({"name": "room", "slots": [{"first": "A", "fax": "1"}, {"state": 1}], "truncate": 1100})", 1},
    };
    PhoneBookFile book;
    ASSERT_EQ(book.Create(u16(path("current.fpb")), u"Current"), 1);
    for (const auto& c : cases) {
        ASSERT_TRUE(bxtest::makeBook(path("x.fpb"), c.json));
        EXPECT_EQ(book.Open(u16(path("x.fpb"))), c.opens) << c.json;
        if (!c.opens) {
            EXPECT_EQ(book.lastError(), bxbook::kDamagedBookError) << c.json;
            EXPECT_EQ(book.path(), u16(path("current.fpb")));  // unchanged
        }
        book.Open(u16(path("current.fpb")));
    }
    std::u16string tooLong = u16(path("")) + std::u16string(520 - box.dir().size(), u'a') + u".fpb";
    EXPECT_EQ(book.Create(tooLong, u"L"), 0);
    EXPECT_EQ(book.lastError(), w32::ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(book.Open(tooLong), 0);
    EXPECT_EQ(book.path(), u16(path("current.fpb")));
}

// A book that another program empties or cuts inside a contact while it is
// open: every operation refuses it and leaves its bytes, where an add would
// have written past the cut and a listing shown half a contact. Room an add
// set aside and never finished is passed over, and the next add cuts it off
// and takes that slot.
TEST_F(FileTest, ABookCutOrEmptiedWhileOpenIsRefused) {
    const std::string p = path("c.fpb");
    const std::string json = R"({"name": "C", "hint": 3, "slots": [{"first": "Ann", "fax": "1"},
        {"first": "Bob", "fax": "2", "email": "bob@x.org", "voice": "22"}]})";
    for (std::uint64_t length : {0u, 100u, 324u + 705 + 600, 324u + 705 + 1}) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(bxtest::makeBook(p, json));
        PhoneBookFile book;
        ASSERT_EQ(book.Open(u16(p)), 1);
        ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(length)), 0);
        const std::string before = ulvtest::readFile(p);
        PhoneBookEntry e;
        EXPECT_EQ(book.Add(entry("New", "One", "5")), 0u);
        EXPECT_EQ(book.lastError(), bxbook::kDamagedBookError);
        EXPECT_EQ(book.Read(1, e), 0);
        EXPECT_EQ(book.lastError(), bxbook::kDamagedBookError);
        EXPECT_EQ(book.Update(entry("Ann", "Lee", "1"), 1), 0);
        EXPECT_EQ(book.Delete(1), 0);
        EXPECT_EQ(book.SetGroup(1, u"G"), 0);
        EXPECT_EQ(book.FindFirst(e), 0u);
        EXPECT_FALSE(book.List([](std::uint32_t, const PhoneBookEntry&) {}));
        EXPECT_EQ(book.lastError(), bxbook::kDamagedBookError);
        EXPECT_TRUE(ulvtest::readFile(p) == before) << "a refused book was changed";
    }
    ASSERT_TRUE(bxtest::makeBook(p, R"({"name": "R", "hint": 3, "slots": [{"first": "Ann", "fax": "1"},
        {"state": 1, "first": "Gone", "fax": "2"}, {"first": "Cy", "fax": "3"}, {"state": 1}]})"));
    ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(bxbook::slotOffset(4) + 300)), 0);
    PhoneBookFile book;
    ASSERT_EQ(book.Open(u16(p)), 1);
    std::vector<std::uint32_t> listed;
    ASSERT_TRUE(book.List([&](std::uint32_t i, const PhoneBookEntry&) { listed.push_back(i); }));
    EXPECT_EQ(listed, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(book.Add(entry("Dee", "Day", "4")), 4u);
    EXPECT_EQ(ulvtest::readFile(p).size(), bxbook::slotOffset(5));
    PhoneBookEntry e;
    ASSERT_EQ(book.Read(4, e), 1);
    EXPECT_EQ(fields(e), fields(entry("Dee", "Day", "4")));
}

TEST_F(FileTest, UpdateSetGroupDeleteKeepOrTouchOnlyTheirBytes) {
    ASSERT_TRUE(bxtest::makeBook(path("t.fpb"), R"({"name": "T", "slots": [
        {"first": "Ann", "last": "Lee", "group": "Sales", "fax": "1", "tail": 170}]})"));
    PhoneBookFile book;
    ASSERT_EQ(book.Open(u16(path("t.fpb"))), 1);
    PhoneBookEntry e;
    ASSERT_EQ(book.Read(1, e), 1);
    bxbook::setWide(e.firstName, u"Al");
    const auto before = book.bytesWritten();
    ASSERT_EQ(book.Update(e, 1), 1);
    EXPECT_EQ(book.bytesWritten() - before, 705u);
    std::string b = ulvtest::readFile(path("t.fpb"));
    EXPECT_EQ(hex(b.substr(324 + 65, 8)), "efbbbf416c0000aa");  // the old bytes after the text stay
    ASSERT_EQ(book.SetGroup(1, nullptr), 1);
    b = ulvtest::readFile(path("t.fpb"));
    EXPECT_EQ(b.substr(324 + 1, 64), std::string(64, '\0'));
    ASSERT_EQ(book.SetGroup(1, u"Verkauf"), 1);
    ASSERT_EQ(book.Read(1, e), 1);
    EXPECT_EQ(bxtest::utf8(e.group), "Verkauf");
    // Refusals: a non-zero flag, an index past the end.
    e.flag = 1;
    EXPECT_EQ(book.Update(e, 1), 0);
    e.flag = 0;
    EXPECT_EQ(book.Update(e, 2), 0);
    EXPECT_EQ(book.SetGroup(2, u"x"), 0);
    EXPECT_EQ(book.Delete(2), 0);
    EXPECT_EQ(ulvtest::readFile(path("t.fpb")).size(), 1029u);
}

TEST_F(FileTest, StaleSlotIsNeverTakenForTheListedContact) {
    PhoneBookFile mine, other;
    ASSERT_EQ(mine.Create(u16(path("s.fpb")), u"S"), 1);
    ASSERT_EQ(other.Open(u16(path("s.fpb"))), 1);
    auto ann = entry("Ann", "Lee", "1"), bob = entry("Bob", "Ng", "2");
    ASSERT_EQ(mine.Add(ann), 1u);
    PhoneBookEntry listed;
    ASSERT_EQ(mine.Read(1, listed), 1);
    // Deleted by the other program: every guarded change and read refuses.
    ASSERT_EQ(other.Delete(1), 1);
    PhoneBookEntry got;
    EXPECT_EQ(mine.ReadExpected(1, listed, got), 0);
    EXPECT_EQ(mine.lastError(), bxbook::kStaleSlotError);
    EXPECT_EQ(mine.SetGroup(1, u"G", &listed), 0);
    EXPECT_EQ(mine.Delete(1, &listed), 0);
    // Reused for another contact: still refused, and the other contact is untouched.
    ASSERT_EQ(other.Add(bob), 1u);
    EXPECT_EQ(mine.ReadExpected(1, listed, got), 0);
    EXPECT_EQ(mine.Update(entry("Ann", "Lee", "9"), 1, &listed), 0);
    EXPECT_EQ(mine.Delete(1, &listed), 0);
    ASSERT_EQ(mine.Read(1, got), 1);
    EXPECT_TRUE(got == bob);
    // Unchanged: accepted.
    EXPECT_EQ(mine.ReadExpected(1, got, listed), 1);
    EXPECT_EQ(mine.Delete(1, &got), 1);
}

TEST_F(FileTest, CreateIsExclusiveAndFailuresAreReported) {
    PhoneBookFile book;
    ASSERT_TRUE(ulvtest::writeFile(path("theirs.fpb"), "not mine"));
    EXPECT_EQ(book.Create(u16(path("theirs.fpb")), u"Mine"), 0);
    EXPECT_EQ(book.lastError(), w32::ERROR_FILE_EXISTS);
    EXPECT_EQ(ulvtest::readFile(path("theirs.fpb")), "not mine");
    EXPECT_EQ(book.Create(u16(path("no/such/folder.fpb")), u"X"), 0);
    EXPECT_NE(book.lastError(), 0u);

    // A write that the file system refuses makes Add fail.
    ASSERT_EQ(book.Create(u16(path("full.fpb")), u"Full"), 1);
    struct rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 324 + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::uint32_t added = book.Add(entry("Ann", "Lee", "1"));
    const auto error = book.lastError();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(added, 0u);
    EXPECT_NE(error, 0u);

    // A read-only book refuses every change.
    ASSERT_TRUE(w32::SetFileAttributesW(u16(path("full.fpb")).c_str(), w32::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(book.Add(entry("Ann", "Lee", "1")), 0u);
    EXPECT_EQ(book.lastError(), w32::ERROR_ACCESS_DENIED);
}

TEST_F(FileTest, WritersAreRefusedWhileAnotherHandleIsOpen) {
    PhoneBookFile book;
    ASSERT_EQ(book.Create(u16(path("l.fpb")), u"L"), 1);
    book.setSharingWaitMs(0);
    w32::HANDLE reader = w32::CreateFileW(u16(path("l.fpb")).c_str(), w32::GENERIC_READ, w32::FILE_SHARE_READ,
                                          nullptr, w32::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, w32::INVALID_HANDLE_VALUE);
    EXPECT_EQ(book.Add(entry("A", "B", "1")), 0u);
    EXPECT_EQ(book.lastError(), w32::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(book.Open(u16(path("l.fpb"))), 1);  // readers share
    w32::CloseHandle(reader);
    EXPECT_EQ(book.Add(entry("A", "B", "1")), 1u);
}

// Two users share a folder of phone books; the other one (uid 65534) owns
// Team.fpb there and puts something else under its name once the user has
// it open. Whatever comes, the user's writes never reach the user's private
// book, and a book the name no longer leads to is refused.
TEST_F(FileTest, ABookInAFolderOthersMayWriteIsRefusedOnceItsNameLeadsElsewhere) {
    if (ulvtest::asOtherUser([] { return 0; }) != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string personal = privateBook("Personal.fpb"), mine = path("private");
    const std::string privateBytes = ulvtest::readFile(personal);
    enum class Plant { link, fifo, hardlink, otherbook };
    const struct {
        const char* what;
        unsigned folderMode;
        Plant plant;
    } cases[] = {
        {"link, sticky folder", 01777, Plant::link},
        {"link, folder without the sticky bit", 0777, Plant::link},
        {"link, folder its group may write", 0770, Plant::link},
        {"FIFO", 01777, Plant::fifo},
        {"second name of the private book", 01777, Plant::hardlink},
        {"another book under the name", 01777, Plant::otherbook},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shared = path("shared" + std::to_string(++n)), team = shared + "/Team.fpb";
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chown(shared.c_str(), 0, ulvtest::kOtherUid), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        PhoneBookFile book;
        book.setSharingWaitMs(0);
        ASSERT_EQ(book.Create(u16(team), u"Team"), 1);
        ASSERT_EQ(book.Add(entry("Tom", "Team", "1")), 1u);
        ASSERT_EQ(::chown(team.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
        ASSERT_EQ(book.Open(u16(team)), 1);
        const bxbook::BookIdentity listed = book.identity();
        if (c.plant == Plant::hardlink) {
            // Where the system lets a user link another's file (no
            // protected_hardlinks), as root does here.
            ASSERT_EQ(::rename(team.c_str(), (shared + "/Team.old").c_str()), 0);
            ASSERT_EQ(::link(personal.c_str(), team.c_str()), 0);
        } else {
            ASSERT_EQ(ulvtest::asOtherUser([&] {
                if (::rename(team.c_str(), (shared + "/Team.old").c_str()) != 0) return 1;
                switch (c.plant) {
                    case Plant::link: return ::symlink(personal.c_str(), team.c_str()) == 0 ? 0 : 2;
                    case Plant::fifo: return ::mkfifo(team.c_str(), 0666) == 0 ? 0 : 3;
                    default: {
                        PhoneBookFile theirs;
                        return theirs.Create(u16(team), u"Team") == 1 ? 0 : 4;
                    }
                }
            }),
                      0);
        }
        // The open book: its name no longer leads to it.
        EXPECT_EQ(book.Add(entry("Ann", "Lee", "2")), 0u);
        EXPECT_EQ(book.lastError(), bxbook::kUnsafeBookError);
        EXPECT_EQ(book.Delete(1), 0);
        PhoneBookEntry e;
        EXPECT_EQ(book.FindFirst(e), 0u);
        // Opened again by the name, as listed: refused, the open book stays.
        EXPECT_EQ(book.Open(u16(team), &listed), 0);
        EXPECT_EQ(book.lastError(), bxbook::kUnsafeBookError);
        EXPECT_EQ(book.identity(), listed);
        PhoneBookFile fresh;
        fresh.setSharingWaitMs(0);
        if (c.plant == Plant::otherbook) {
            // Not listed before: a shared book like any other.
            EXPECT_EQ(fresh.Open(u16(team)), 1);
        } else {
            EXPECT_EQ(fresh.Open(u16(team)), 0);
            EXPECT_EQ(fresh.lastError(), bxbook::kUnsafeBookError);
        }
        EXPECT_TRUE(ulvtest::readFile(personal) == privateBytes) << "the private book was changed";
        // The team's book itself, under its other name, holds only its own.
        PhoneBookFile old;
        ASSERT_EQ(old.Open(u16(shared + "/Team.old")), 1);
        ASSERT_EQ(old.FindFirst(e), 1u);
        EXPECT_EQ(fields(e), fields(entry("Tom", "Team", "1")));
        EXPECT_EQ(old.FindNext(e), 0u);
    }
    // In the user's own folder a link is the user's: followed as before.
    ASSERT_EQ(::symlink("Personal.fpb", (mine + "/Link.fpb").c_str()), 0);
    PhoneBookFile viaLink;
    ASSERT_EQ(viaLink.Open(u16(mine + "/Link.fpb")), 1);
    EXPECT_EQ(viaLink.Add(entry("Lou", "Link", "3")), 2u);
}

// The team's folder is out of other users' reach by its bits, but another
// user (uid 65534) owns it, or may replace it through the folder above it
// that all may write: a link that user puts under the team book's name
// between the listing and an add leads nothing into the user's private
// book, neither by the name nor through a folder put in the team folder's
// place.
TEST_F(FileTest, ABookInAFolderAnotherUserMayChangeButNotWriteIsRefusedOnceItsNameLeadsElsewhere) {
    if (ulvtest::asOtherUser([] { return 0; }) != 0) GTEST_SKIP() << "needs root to act as another user";
    // Named as the team's book, so that a team folder swapped for a link to
    // the private folder leads the name to it.
    const std::string personal = privateBook("Team.fpb"), mine = path("private");
    const std::string privateBytes = ulvtest::readFile(personal);
    enum class Swap { bookForLink, folderForOne, folderForLink };
    const struct {
        const char* what;
        bool othersOwn;  // else the user's folder 0755 in a folder all may write
        Swap swap;
    } cases[] = {
        {"a folder another user owns, 0755: the book swapped for a link", true, Swap::bookForLink},
        {"under a folder all may write: the folder swapped for one with a link", false, Swap::folderForOne},
        {"under a folder all may write: the folder swapped for a link to the private one", false, Swap::folderForLink},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string above = path("above" + std::to_string(++n));
        ASSERT_EQ(::mkdir(above.c_str(), 0755), 0);
        const std::string shared = above + "/team", team = shared + "/Team.fpb";
        ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
        if (c.othersOwn) {
            ASSERT_EQ(::chown(shared.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
        } else {
            ASSERT_EQ(::chmod(above.c_str(), 0777), 0);
        }
        PhoneBookFile book;
        book.setSharingWaitMs(0);
        ASSERT_EQ(book.Create(u16(team), u"Team"), 1);
        ASSERT_EQ(book.Add(entry("Tom", "Team", "1")), 1u);
        ASSERT_EQ(book.Open(u16(team)), 1);
        const bxbook::BookIdentity listed = book.identity();
        ASSERT_EQ(ulvtest::asOtherUser([&] {
            switch (c.swap) {
                case Swap::bookForLink:
                    return ::rename(team.c_str(), (shared + "/Team.old").c_str()) == 0 &&
                                   ::symlink(personal.c_str(), team.c_str()) == 0
                               ? 0
                               : 1;
                case Swap::folderForOne:
                    return ::rename(shared.c_str(), (above + "/team.old").c_str()) == 0 &&
                                   ::mkdir(shared.c_str(), 0755) == 0 &&
                                   ::symlink(personal.c_str(), team.c_str()) == 0
                               ? 0
                               : 2;
                default:
                    return ::rename(shared.c_str(), (above + "/team.old").c_str()) == 0 &&
                                   ::symlink(mine.c_str(), shared.c_str()) == 0
                               ? 0
                               : 3;
            }
        }),
                  0);
        EXPECT_EQ(book.Add(entry("Ann", "Lee", "2")), 0u);
        EXPECT_EQ(book.lastError(), bxbook::kUnsafeBookError);
        // Opened again by the name, as listed (the page does so before each command).
        EXPECT_EQ(book.Open(u16(team), &listed), 0);
        EXPECT_EQ(book.lastError(), bxbook::kUnsafeBookError);
        EXPECT_EQ(book.identity(), listed);
        // Nor by a fresh open that has no listing to compare (the other
        // user's link is not followed), and no new book goes that way.
        PhoneBookFile fresh;
        EXPECT_EQ(fresh.Open(u16(team)), 0);
        EXPECT_EQ(fresh.lastError(), bxbook::kUnsafeBookError);
        if (c.swap == Swap::folderForLink) {
            EXPECT_EQ(fresh.Create(u16(shared + "/New.fpb"), u"New"), 0);
            EXPECT_EQ(fresh.lastError(), bxbook::kUnsafeBookError);
        }
        EXPECT_EQ(::access((mine + "/New.fpb").c_str(), F_OK), -1) << "a book was made in the private folder";
        EXPECT_TRUE(ulvtest::readFile(personal) == privateBytes) << "the private book was changed";
    }
    // The user's own folder below a sticky folder all may write (as /tmp) is
    // the user's alone: its links are followed as before.
    const std::string sticky = path("sticky"), own = sticky + "/own";
    ASSERT_EQ(::mkdir(sticky.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(personal.c_str(), (own + "/Link.fpb").c_str()), 0);
    PhoneBookFile viaLink;
    ASSERT_EQ(viaLink.Open(u16(own + "/Link.fpb")), 1);
    EXPECT_EQ(viaLink.Add(entry("Lou", "Link", "3")), 2u);
}

// A book on a disk that fills up: every add that finds no room is refused
// and leaves the book byte for byte as it was; once there is room again,
// the book reads as before and takes the next contact whole.
TEST_F(FileTest, ARefusedAddOnAFullDiskLeavesTheBookAsItWas) {
    ulvtest::SmallDisk disk(path("small"), "64k");
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs of its own here (needs root and a private mount namespace)";
    const std::string file = path("small/Book.fpb"), filler = path("small/filler");
    PhoneBookFile book;
    ASSERT_EQ(book.Create(u16(file), u"Small"), 1);
    std::map<std::uint32_t, std::string> added;  // by slot
    for (const auto& e : {entry("Ann", "Lee", "1", "Sales", "Acme", "ann@acme.example", "", "11"),
                          entry("Bob", "Ng", "2", "", "Acme", "bob@acme.example", "", "22")})
        added[book.Add(e)] = fields(e);
    ASSERT_EQ(added.size(), 2u);
    ASSERT_EQ(book.Delete(1), 1);  // a free slot to reuse first
    added.erase(1);
    ASSERT_TRUE(fillDisk(filler));
    int refused = 0;
    for (int i = 0; i < 12 && refused < 2; ++i) {
        const PhoneBookEntry e = entry("Cy" + std::to_string(i), "Oh", "3" + std::to_string(i), "", "Oh Ltd",
                                       "cy@oh.example", "Sales", "33");
        const std::string before = ulvtest::readFile(file);
        if (const std::uint32_t index = book.Add(e)) {
            added[index] = fields(e);
            continue;
        }
        ++refused;
        EXPECT_EQ(book.lastError(), w32::ERROR_DISK_FULL);
        const std::string after = ulvtest::readFile(file);
        EXPECT_TRUE(after == before) << "a refused add changed the book: " << before.size() << " bytes before, "
                                     << after.size() << " after";
    }
    ASSERT_EQ(refused, 2) << "the disk never filled";
    // A new book on the full disk is refused and leaves no file.
    PhoneBookFile created;
    EXPECT_EQ(created.Create(u16(path("small/New.fpb")), u"New"), 0);
    EXPECT_EQ(created.lastError(), w32::ERROR_DISK_FULL);
    EXPECT_EQ(::access(path("small/New.fpb").c_str(), F_OK), -1);
    ASSERT_EQ(::unlink(filler.c_str()), 0);
    PhoneBookFile again;
    ASSERT_EQ(again.Open(u16(file)), 1);
    auto listed = [&] {
        std::map<std::uint32_t, std::string> out;
        EXPECT_TRUE(again.List([&](std::uint32_t i, const PhoneBookEntry& e) { out[i] = fields(e); }));
        return out;
    };
    EXPECT_EQ(listed(), added);
    const PhoneBookEntry last = entry("Dee", "Day", "4", "", "Day Inc", "dee@day.example", "", "44");
    const std::uint32_t index = again.Add(last);
    EXPECT_EQ(index, added.rbegin()->first + 1);
    added[index] = fields(last);
    EXPECT_EQ(listed(), added);
    EXPECT_EQ(ulvtest::readFile(file).size(), bxbook::slotOffset(index) + bxbook::kSlotSize);
}

// A batch add leaves the book byte for byte as the same adds one by one do,
// takes the same slots and stops where they stop. Each book is made twice
// the same way: one gets the adds, the other the batch.
TEST_F(FileTest, ABatchAddLeavesTheBytesOfTheSameAddsOneByOne) {
    constexpr std::uint32_t kLastSlot = 0xFFFFFFFFu / bxbook::kSlotSize;
    const std::vector<PhoneBookEntry> entries = {
        entry("Ann", "Lee", "1", "Sales", "Acme", "ann@acme.example", "Ops", "11"),
        entry("Bob", "Ng", "2"),
        entry(std::string(80, 'F'), "Müller", "3", "", std::string(300, 'c')),
        entry("", "", ""),
        entry("Cy", "Oh", "+1 555 0100", "Board"),
    };
    const std::string sharedFolder = path("team");
    ASSERT_EQ(::mkdir(sharedFolder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(sharedFolder.c_str(), 01777), 0);
    const std::string threeWithFree = R"({"name": "F", "hint": 1, "slots": [
        {"first": "A", "fax": "1"}, {"state": 1, "first": "Gone", "fax": "2"}, {"first": "C", "fax": "3"},
        {"state": 7, "first": "Odd"}, {"state": 1}, {"first": "E", "fax": "5"}]})";
    const struct Case {
        const char* what;
        std::string json;       // the book, or empty for a new one
        std::uint64_t growTo;   // its length made this (all zeros: contacts in use), or 0
        std::string folder;     // where it lies
        std::uint64_t compareFrom;  // the bytes compared: the header and those from here
        std::vector<std::uint32_t> slots;
        std::size_t count = 5;  // how many of the entries the batch holds
    } cases[] = {
        {"new book", "", 0, box.dir(), 0, {1, 2, 3, 4, 5}},
        {"free slots reused first, a slot neither free nor in use passed over", threeWithFree, 0, box.dir(), 0,
         {2, 5, 7, 8, 9}},
        {"free slots before the hint left", R"({"name": "H", "hint": 3, "slots": [
            {"state": 1}, {"first": "B"}, {"first": "C"}, {"state": 1}]})", 0, box.dir(), 0, {4, 5, 6, 7, 8}},
        {"a book one slot short of its limit", R"({"name": "L", "hint": )" + std::to_string(kLastSlot - 1) + "}",
         bxbook::slotOffset(kLastSlot), box.dir(), bxbook::slotOffset(kLastSlot - 1), {kLastSlot}},
        {"a book in a folder others may write", threeWithFree, 0, sharedFolder, 0, {2, 5, 7, 8, 9}},
        {"a batch of one into a free slot", threeWithFree, 0, box.dir(), 0, {2}, 1},
        {"a batch of one past the end", R"({"name": "E", "hint": 1, "slots": [{"first": "A"}]})", 0, box.dir(), 0,
         {2}, 1},
        {"a book at its last slot", R"({"name": "L", "hint": )" + std::to_string(kLastSlot) + "}",
         bxbook::slotOffset(kLastSlot + 1), box.dir(), bxbook::slotOffset(kLastSlot), {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string one = c.folder + "/one" + std::to_string(++n) + ".fpb";
        const std::string batch = c.folder + "/batch" + std::to_string(n) + ".fpb";
        PhoneBookFile byOne, byBatch;
        for (const std::string& p : {one, batch}) {
            if (c.json.empty()) {
                PhoneBookFile made;
                ASSERT_EQ(made.Create(u16(p), u"New"), 1);
            } else {
                ASSERT_TRUE(bxtest::makeBook(p, c.json));
            }
            if (c.growTo) ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(c.growTo)), 0);
        }
        ASSERT_EQ(byOne.Open(u16(one)), 1);
        ASSERT_EQ(byBatch.Open(u16(batch)), 1);
        std::vector<std::uint32_t> added;
        w32::DWORD refusal = 0;
        const std::vector<PhoneBookEntry> some(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(c.count));
        for (const PhoneBookEntry& e : some) {
            if (const std::uint32_t index = byOne.Add(e)) {
                added.push_back(index);
            } else if (!refusal) {
                refusal = byOne.lastError();
            }
        }
        ASSERT_EQ(added, c.slots) << "the adds one by one";
        std::vector<std::uint32_t> indices;
        EXPECT_EQ(byBatch.AddBatch(some, indices), c.slots.size());
        EXPECT_EQ(indices, c.slots);
        if (c.slots.size() < some.size()) {
            EXPECT_EQ(refusal, w32::ERROR_HANDLE_DISK_FULL);
            EXPECT_EQ(byBatch.lastError(), refusal);
        }
        auto bytes = [&](const std::string& p) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            std::string head(bxbook::kHeaderSize, '\0'), tail;
            EXPECT_EQ(::pread(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
            char buffer[65536];
            for (off_t at = static_cast<off_t>(std::max<std::uint64_t>(c.compareFrom, bxbook::kHeaderSize));;) {
                const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
                if (got <= 0) break;
                tail.append(buffer, static_cast<std::size_t>(got));
                at += got;
            }
            ::close(fd);
            return hex(head) + "|" + hex(tail);
        };
        EXPECT_EQ(bytes(batch), bytes(one));
    }
}

// A batch add is refused whole, before anything is written, when its book's
// name leads to another file than the one opened, or an entry is not one to
// add (a flag other than in use).
TEST_F(FileTest, ABatchAddIsRefusedWholeForAReplacedBookOrAnEntryNotInUse) {
    if (ulvtest::asOtherUser([] { return 0; }) != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string personal = privateBook("Personal.fpb");
    const std::string privateBytes = ulvtest::readFile(personal);
    const std::string shared = path("shared"), team = shared + "/Team.fpb";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    PhoneBookFile book;
    book.setSharingWaitMs(0);
    ASSERT_EQ(book.Create(u16(team), u"Team"), 1);
    ASSERT_EQ(::chown(team.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);  // the team's book
    ASSERT_EQ(book.Open(u16(team)), 1);
    std::vector<std::uint32_t> indices{99};
    PhoneBookEntry notInUse = entry("Free", "Slot", "1");
    notInUse.flag = bxbook::kSlotFree;
    EXPECT_EQ(book.AddBatch({entry("A", "B", "1"), notInUse}, indices), 0u);
    EXPECT_EQ(book.lastError(), w32::ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(indices.empty());
    EXPECT_EQ(ulvtest::readFile(team).size(), bxbook::kHeaderSize);
    EXPECT_EQ(book.AddBatch({}, indices), 0u);
    EXPECT_EQ(ulvtest::readFile(team).size(), bxbook::kHeaderSize);

    // Another user swaps a link to the private book in under the name.
    ASSERT_EQ(ulvtest::asOtherUser([&] {
                  return ::rename(team.c_str(), (shared + "/Team.old").c_str()) == 0 &&
                                 ::symlink(personal.c_str(), team.c_str()) == 0
                             ? 0
                             : 1;
              }),
              0);
    EXPECT_EQ(book.AddBatch({entry("A", "B", "1"), entry("C", "D", "2")}, indices), 0u);
    EXPECT_EQ(book.lastError(), bxbook::kUnsafeBookError);
    EXPECT_TRUE(ulvtest::readFile(personal) == privateBytes);
}

// On a disk without room for the whole batch, the batch is refused and the
// book stays as it was (a free slot to reuse included); with room again the
// same batch goes in.
TEST_F(FileTest, ABatchAddOnAFullDiskLeavesTheBookAsItWas) {
    ulvtest::SmallDisk disk(path("small"), "64k");
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs of its own here (needs root and a private mount namespace)";
    const std::string file = path("small/Book.fpb"), filler = path("small/filler");
    PhoneBookFile book;
    ASSERT_EQ(book.Create(u16(file), u"Small"), 1);
    ASSERT_EQ(book.Add(entry("Ann", "Lee", "1")), 1u);
    ASSERT_EQ(book.Add(entry("Bob", "Ng", "2")), 2u);
    ASSERT_EQ(book.Delete(1), 1);
    ASSERT_TRUE(fillDisk(filler));
    std::vector<PhoneBookEntry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(entry("Cy" + std::to_string(i), "Oh", std::to_string(i)));
    const std::string before = ulvtest::readFile(file);
    std::vector<std::uint32_t> indices;
    EXPECT_EQ(book.AddBatch(entries, indices), 0u);
    EXPECT_EQ(book.lastError(), w32::ERROR_DISK_FULL);
    EXPECT_TRUE(indices.empty());
    EXPECT_TRUE(ulvtest::readFile(file) == before) << "a refused batch changed the book";
    ASSERT_EQ(::unlink(filler.c_str()), 0);
    ASSERT_EQ(book.AddBatch(entries, indices), entries.size());
    EXPECT_EQ(indices.front(), 1u);
    EXPECT_EQ(indices.back(), 41u);
    std::uint32_t listed = 0;
    ASSERT_TRUE(book.List([&](std::uint32_t, const PhoneBookEntry&) { ++listed; }));
    EXPECT_EQ(listed, 41u);
}
