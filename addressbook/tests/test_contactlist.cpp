// Contact list export and import: field splitting, quoting, round trips,
// encodings and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "bxbook/contactlist.h"
#include "bxbook/storedtext.h"
#include "fixtures.h"
#include "sandbox.h"
#include "targetrig.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/text.h"

using bxbook::PhoneBookEntry;
using bxbook::PhoneBookFile;
using bxtest::u16;
using bxtest::utf8;

namespace {

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    for (int k = 1; k <= 7; ++k) {
        // The preset text shows whether a failed call wrote to the buffer; if it did, "<changed>"
        // makes the comparison fail.
        char16_t target[256] = u"untouched";
        if (!bxbook::SplitField(u16(line), k, target, 255)) {
            out.push_back(utf8(target) == "untouched" ? "<none>" : "<changed>");
            continue;
        }
        out.push_back(utf8(target));
    }
    return out;
}

// The seven columns in the order of the list file. The group is left out because the file has no
// column for it.
std::vector<std::string> row(const PhoneBookEntry& e) {
    return {utf8(e.firstName), utf8(e.lastName), utf8(e.company), utf8(e.department),
            std::string(e.email), std::string(e.faxNumber), std::string(e.voiceNumber)};
}

}  // namespace

TEST(ContactList, SplitFieldTable) {
    using V = std::vector<std::string>;
    const std::string N = "<none>";
    // The rows fix the splitting rules. Blanks before a field are dropped and those after an
    // unquoted one are kept, so "  x  " gives "x  ". Either quote character can enclose a field, a
    // doubled one inside stands for itself, and text between the closing quote and the comma is
    // lost, as with "tail". A quote that never closes takes the rest of the line, commas included,
    // which is how 't Hooft swallows Utrecht.
    struct Case {
        std::string line;
        V expect;
    } cases[] = {
        {"John,Smith", {"John", "Smith", N, N, N, N, N}},
        {"' Ann ' , Lee", {" Ann ", "Lee", N, N, N, N, N}},
        {"Gerard,'t Hooft,Utrecht", {"Gerard", "t Hooft,Utrecht", N, N, N, N, N}},
        {"a,,c", {"a", "", "c", N, N, N, N}},
        {"  x  ,\"y, z\"tail,w ", {"x  ", "y, z", "w ", N, N, N, N}},
        {"\"Ann \"\"Nan\"\"\",'O''Brien'", {"Ann \"Nan\"", "O'Brien", N, N, N, N, N}},
        {"\"open,b,c", {"open,b,c", N, N, N, N, N, N}},
        {"1,2,3,4,5,6,7,8", {"1", "2", "3", "4", "5", "6", "7"}},
    };
    for (const auto& c : cases) EXPECT_EQ(fields(c.line), c.expect) << c.line;

    // The limit leaves out the terminator, so 3 characters need a buffer of 4.
    char16_t small[4];
    ASSERT_EQ(bxbook::SplitField(u"abcdef", 1, small, 3), 1);
    EXPECT_EQ(std::u16string(small), u"abc");
    char bytes[8];
    // Each é takes two bytes here: three fill 6 of the 7 allowed, and the last byte would hold
    // only half of the fourth.
    ASSERT_EQ(bxbook::SplitFieldAnsi(u"x,ééééé", 2, bytes, 7), 1);
    EXPECT_EQ(std::string(bytes), "ééé");  // 7 bytes cut to whole characters
}

TEST(ContactList, QuotingRoundTrip) {
    // Each value holds something the line format could misread: a comma, a quote at the start or
    // inside, a semicolon that would turn the line into a comment, or blanks at an end that
    // splitting could drop.
    const std::vector<std::string> values = {"Acme, Inc.", "Ann \"Nan\"", "\"Q",    "'t Hooft", "plain", "", "a'b",
                                             ";Ann",       " Ann ",       "\tTab",  "trail\t",  "a;b"};
    for (const auto& v : values) {
        // The value stands in the first, a middle and, through the next line, the last column,
        // since the start and end of a line have rules of their own.
        PhoneBookEntry e = bxtest::entry(v, "L", "1", "", v);
        std::snprintf(e.voiceNumber, sizeof e.voiceNumber, "%s", v.c_str());  // the line's last field
        std::u16string line = bxbook::contactLine(e);
        PhoneBookEntry back;
        ASSERT_TRUE(bxbook::parseContactLine(line, back)) << utf8(line.c_str());
        EXPECT_EQ(row(back), row(e)) << utf8(line.c_str());
    }
    // A line break inside a field would split the contact for every reader.
    for (const char* broken : {"Acme\r\nWest", "Acme\nWest", "Acme\rWest"}) {
        // Any kind of line break comes back as one space, and the pair \r\n gives one space as
        // well, not two.
        PhoneBookEntry e = bxtest::entry("A", "B", "1", "", broken);
        PhoneBookEntry back;
        ASSERT_TRUE(bxbook::parseContactLine(bxbook::contactLine(e), back));
        EXPECT_EQ(utf8(back.company), "Acme West");
    }
    // The break turns into a leading space, which survives reading only inside quotes.
    EXPECT_EQ(bxbook::quoteField(u"\nx"), u"\" x\"");
    EXPECT_EQ(bxbook::quoteField(u"Acme, Inc."), u"\"Acme, Inc.\"");
    EXPECT_EQ(bxbook::quoteField(u"Ann \"Nan\""), u"\"Ann \"\"Nan\"\"\"");
    EXPECT_EQ(bxbook::quoteField(u"'t Hooft"), u"\"'t Hooft\"");
    // An apostrophe matters only at the start of a field, so this name stays unquoted while 't
    // Hooft above does not.
    EXPECT_EQ(bxbook::quoteField(u"O'Brien"), u"O'Brien");
    PhoneBookEntry e;
    // Blanks before the semicolon do not stop the line from being a comment, and a line of blanks
    // alone is no contact either.
    EXPECT_FALSE(bxbook::parseContactLine(u"   ; comment", e));
    EXPECT_FALSE(bxbook::parseContactLine(u" \t ", e));
}

TEST(ContactList, ExportThenImportGivesTheSameContacts) {
    ulvtest::Sandbox box;
    PhoneBookFile book;
    ASSERT_EQ(book.Create(u16(box.path("a.fpb")), u"A"), 1);
    // This contact has a group so that the check at the end can show that the import leaves it
    // empty.
    ASSERT_EQ(book.Add(bxtest::entry("John", "Smith", "+1 555", "Sales", "Acme, Inc.", "j@acme.com")), 1u);
    ASSERT_EQ(book.Add(bxtest::entry("Gerard", "'t Hooft", "0031", "", "Uni \"U\"", "", "Physics", "42")), 2u);
    ASSERT_EQ(book.Add(bxtest::entry("Zoë", "Ünal", "9")), 3u);
    bxbook::ContactListResult r;
    ASSERT_TRUE(bxbook::ExportContactList(book, u16(box.path("out.txt")), r));
    EXPECT_EQ(r.contacts, 3u);
    // The whole file is compared byte by byte: the UTF-8 mark, a header written as a comment so
    // that the import skips it, \r\n after each line, and a trailing comma where the voice number
    // is empty.
    const std::string text = ulvtest::readFile(box.path("out.txt"));
    EXPECT_EQ(text,
              "\xEF\xBB\xBF; First Name, Last Name, Company, Department, EMail, Fax Number, Voice Number\r\n"
              "John,Smith,\"Acme, Inc.\",,j@acme.com,+1 555,\r\n"
              "Gerard,\"'t Hooft\",\"Uni \"\"U\"\"\",Physics,,0031,42\r\n"
              "Zoë,Ünal,,,,9,\r\n");

    PhoneBookFile other;
    ASSERT_EQ(other.Create(u16(box.path("b.fpb")), u"B"), 1);
    std::vector<std::uint32_t> added;
    // The callback receives the index each contact got in the new book, in file order.
    ASSERT_TRUE(bxbook::ImportContactList(other, u16(box.path("out.txt")),
                                          [&](std::uint32_t i, const PhoneBookEntry&) { added.push_back(i); }, r));
    EXPECT_EQ(r.contacts, 3u);
    EXPECT_EQ(added, (std::vector<std::uint32_t>{1, 2, 3}));
    for (std::uint32_t i = 1; i <= 3; ++i) {
        PhoneBookEntry a, b;
        ASSERT_EQ(book.Read(i, a), 1);
        ASSERT_EQ(other.Read(i, b), 1);
        EXPECT_EQ(row(a), row(b));
        EXPECT_EQ(utf8(b.group), "");  // the group is not carried
    }
}

TEST(ContactList, Utf16BothWaysAndAnsiFilesImportTheSameContacts) {
    ulvtest::Sandbox box;
    // Of the four lines only the first and last are contacts; the comment and the empty line must
    // be passed over without counting.
    const std::u16string text = u"Jürgen,Weiß,Straße AG,,j@x.de,0049 1,\r\n;skip\r\n\r\nAnn,Lee\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : text) {
        // Low byte first, matching the FF FE mark; the second file swaps both the mark and the
        // bytes.
        utf16 += char(c & 0xFF);
        utf16 += char(c >> 8);
    }
    ASSERT_TRUE(ulvtest::writeFile(box.path("u16.txt"), utf16));
    std::string utf16be = "\xFE\xFF";
    for (char16_t c : text) {
        utf16be += char(c >> 8);
        utf16be += char(c & 0xFF);
    }
    ASSERT_TRUE(ulvtest::writeFile(box.path("u16be.txt"), utf16be));
    // A file without a mark is read in the ANSI code page, so 1252 has to stay set during the
    // imports and not just while the file is written.
    w32::text::detail::setAnsiCodePage(1252);
    ASSERT_TRUE(ulvtest::writeFile(box.path("ansi.txt"), w32::text::fromWide(text, 1252)));
    std::vector<std::vector<std::vector<std::string>>> results;
    for (const char* name : {"u16.txt", "ansi.txt", "u16be.txt"}) {
        PhoneBookFile book;
        ASSERT_EQ(book.Create(u16(box.path(std::string(name) + ".fpb")), u"X"), 1);
        bxbook::ContactListResult r;
        std::vector<std::vector<std::string>> got;
        ASSERT_TRUE(bxbook::ImportContactList(book, u16(box.path(name)),
                                              [&](std::uint32_t, const PhoneBookEntry& e) {
                                                  auto rw = row(e);
                                                  // The e-mail is an 8-bit field, so it is converted
                                                  // to UTF-8 like the wide columns while 1252 is still
                                                  // set.
                                                  rw[4] = w32::text::utf16ToUtf8(w32::text::toWide(rw[4]));
                                                  got.push_back(rw);
                                              },
                                              r));
        results.push_back(got);
    }
    // The setting outlives this test, and a failed ASSERT returns at once, so it is set back to 0
    // before the checks below.
    w32::text::detail::setAnsiCodePage(0);
    // Must hold before the first row is indexed further down.
    ASSERT_EQ(results[0].size(), 2u);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[0][0], (std::vector<std::string>{"Jürgen", "Weiß", "Straße AG", "", "j@x.de", "0049 1", ""}));
}

// The export onto every kind of name, under umask 077: a link's file gets
// the list and the link stays, a file with other names keeps them, a device
// or a FIFO's reader takes it, a socket or folder is refused.
TEST(ContactList, ExportWritesEveryKindOfNameAsItIs) {
    ulvtest::Sandbox box;
    PhoneBookFile book;
    ASSERT_EQ(book.Create(u16(box.path("a.fpb")), u"A"), 1);
    ASSERT_EQ(book.Add(bxtest::entry("Ann", "Lee", "1")), 1u);
    bxbook::ContactListResult r;
    // An export to an ordinary new file supplies the bytes that the other targets are compared
    // with.
    ASSERT_TRUE(bxbook::ExportContactList(book, u16(box.path("reference.txt")), r));
    const std::string bytes = ulvtest::readFile(box.path("reference.txt"));
    for (ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
        const std::string folder = box.path(std::string("out-") + ulvtest::targetKindName(kind));
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ulvtest::TargetRig rig(folder, kind, "list.txt");
        // A kind of target that cannot be set up on this machine is passed over, not failed.
        if (!rig.available()) continue;
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        // The umask belongs to the whole process, so it covers just the export and is put back
        // before anything is checked.
        const mode_t old = umask(077);
        const bool ok = bxbook::ExportContactList(book, u16(rig.name()), r);
        umask(old);
        // Contents are compared only where there is something to read back; a refused target has
        // received no list.
        if (kind == ulvtest::TargetKind::fifo || rig.holdsContent()) {
            EXPECT_EQ(rig.received(), bytes);
        }
        EXPECT_TRUE(rig.check(ok));
        struct stat st {};
        if (kind == ulvtest::TargetKind::absent && stat(rig.file().c_str(), &st) == 0) {
            // 0600 is what a umask of 077 leaves of the usual 0666.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
}

TEST(ContactList, FailuresAreReportedAndLeaveTheOldFile) {
    ulvtest::Sandbox box;
    PhoneBookFile book;
    ASSERT_EQ(book.Create(u16(box.path("a.fpb")), u"A"), 1);
    ASSERT_EQ(book.Add(bxtest::entry("Ann", "Lee", "1")), 1u);
    bxbook::ContactListResult r;
    // The folder "missing" does not exist, so the target cannot be created.
    EXPECT_FALSE(bxbook::ExportContactList(book, u16(box.path("missing/out.txt")), r));
    EXPECT_NE(r.error, 0u);
    // A book that went away: the previous list stays as it was.
    ASSERT_TRUE(ulvtest::writeFile(box.path("old.txt"), "old"));
    // The book object stays in use while its file is gone, so the export fails on reading
    // contacts, and it must do so without having emptied old.txt.
    ASSERT_TRUE(w32::DeleteFileW(u16(box.path("a.fpb")).c_str()));
    EXPECT_FALSE(bxbook::ExportContactList(book, u16(box.path("old.txt")), r));
    EXPECT_EQ(ulvtest::readFile(box.path("old.txt")), "old");

    // Here the missing file is the list itself, and the import as a whole fails.
    EXPECT_FALSE(bxbook::ImportContactList(book, u16(box.path("nothere.txt")), {}, r));
    EXPECT_EQ(r.error, w32::ERROR_FILE_NOT_FOUND);
    // Contacts the book refuses are counted and the reason kept.
    ASSERT_TRUE(ulvtest::writeFile(box.path("in.txt"), "a,b,,,,1,\r\nc,d,,,,2,\r\n"));
    // The import still returns true when the book refuses every contact, because the list itself
    // could be read. A caller that needs all contacts must look at skipped too; here both lines
    // count there and error keeps the book's reason.
    EXPECT_TRUE(bxbook::ImportContactList(book, u16(box.path("in.txt")), {}, r));
    EXPECT_EQ(r.contacts, 0u);
    EXPECT_EQ(r.skipped, 2u);
    EXPECT_EQ(r.error, w32::ERROR_FILE_NOT_FOUND);
}
