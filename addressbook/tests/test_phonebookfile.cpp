// The phone book store against byte-level fixtures written by make_fpb.py.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "bxbook/phonebookfile.h"
#include "bxbook/storedtext.h"
#include "fixtures.h"
#include "sandbox.h"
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

struct CodePage {
    explicit CodePage(unsigned cp) { w32::text::detail::setAnsiCodePage(cp); }
    ~CodePage() { w32::text::detail::setAnsiCodePage(0); }
};

class FileTest : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    std::string path(const std::string& name) { return box.path(name); }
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

TEST_F(FileTest, HeaderCheckAndPathLimit) {
    struct Case {
        const char* json;
        int opens;
    } cases[] = {
        {R"({"name": "ok"})", 1},
        {R"({"name": "w2", "words": [1, 2]})", 0},
        {R"({"name": "w1", "words": [2, 3]})", 0},
        {R"({"name": "fpx", "magic": "FPX"})", 0},
        {R"({"name": "short", "truncate": 323})", 0},
    };
    PhoneBookFile book;
    ASSERT_EQ(book.Create(u16(path("current.fpb")), u"Current"), 1);
    for (const auto& c : cases) {
        ASSERT_TRUE(bxtest::makeBook(path("x.fpb"), c.json));
        EXPECT_EQ(book.Open(u16(path("x.fpb"))), c.opens) << c.json;
        if (!c.opens) {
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
