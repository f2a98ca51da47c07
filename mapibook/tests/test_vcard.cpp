// The vCard reader: the three versions, line folding, encodings and
// charsets, structured values, types, groups, and cards that must be left
// out without losing their neighbours.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fixtures.h"
#include "otheruser.h"
#include "mapibook/vcard.h"
#include "mapibook/vcardsource.h"
#include "w32/text.h"

namespace {

using mapibook::Contact;
using mapibook::parseVCards;
using mapibook::Phone;

// Runs a python3 script over a file, its output written to `said`; the
// shell's status.
int runPython(const char* script, const std::string& file, const std::string& said, const char* redirect = "") {
    return std::system(("/usr/bin/python3 -c \"" + std::string(script) + "\" '" + file + "' > '" + said + "'" + redirect)
                           .c_str());
}

std::string phones(const Contact& c) {
    std::string out;
    for (const Phone& p : c.phones) {
        static const char* kinds[] = {"voice", "fax", "mobile", "pager", "other"};
        static const char* places[] = {"", "work", "home"};
        out += std::string(kinds[p.kind]) + "/" + places[p.place] + "/" + std::to_string(p.pref) + "=" + p.number + " ";
    }
    return out;
}

// Text as UTF-16 of either byte order, after its byte order mark when asked.
std::string utf16(const std::string& utf8, bool little, bool mark) {
    std::string out = !mark ? "" : little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : w32::text::utf8ToUtf16(utf8)) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

struct CardCase {
    const char* name;
    const char* text;
    const char* display;
    const char* given;
    const char* surname;
    const char* company;
    const char* department;
    const char* email;      // first address after ordering, "" none
    const char* emailType;  // its kind
    const char* phones;
};

void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }

const CardCase kCards[] = {
    {"v21_quoted_printable_and_charset",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
     "FN;CHARSET=UTF-8;QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BC=\r\nller\r\n"
     "ORG:Werk;Einkauf\r\nTEL;WORK;FAX:+49 89 1\r\nTEL;CELL;VOICE:+49 171 2\r\nEMAIL;INTERNET:j@example.de\r\n"
     "END:VCARD\r\n",
     "Jürgen Müller", "Jürgen", "Müller", "Werk", "Einkauf", "j@example.de", "SMTP",
     "fax/work/101=+49 89 1 mobile//101=+49 171 2 "},
    {"v30_folding_escapes_and_group_prefix",
     "BEGIN:VCARD\nVERSION:3.0\nFN:Anne\n  Example\nN:Example\\;Jr;Anne;;;\nitem1.ORG:A\\, B Inc.;R\\;D\n"
     "item1.TEL;TYPE=home,voice:+1 2\nTEL;TYPE=\"work,voice\",pref:+1 3\nEMAIL;TYPE=X400:x400-address\n"
     "EMAIL;TYPE=INTERNET,PREF:anne@example.com\nEND:VCARD\n",
     "Anne Example", "Anne", "Example;Jr", "A, B Inc.", "R;D", "anne@example.com", "SMTP",
     "voice/work/1=+1 3 voice/home/101=+1 2 "},
    {"v40_tel_uri_pref_and_windows_1252_fallback",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ren\xE9\r\nTEL;VALUE=uri;TYPE=\"voice\";PREF=2:tel:+33-1-2\r\n"
     "TEL;VALUE=uri;TYPE=fax;PREF=1:tel:+33-1-3\r\nEMAIL:rene@example.fr\r\nEND:VCARD\r\n",
     "René", "", "René", "", "", "rene@example.fr", "", "fax//1=+33-1-3 voice//2=+33-1-2 "},
    {"base64_value_and_embedded_card",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=BASE64:S2xhcmE=\r\nN:;Klara\r\n"
     "AGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:Agent\r\nTEL:999\r\nEND:VCARD\r\nTEL:+1 4\r\nEND:VCARD\r\n",
     "Klara", "Klara", "", "", "", "", "", "voice//101=+1 4 "},
};

class VCardCards : public testing::TestWithParam<CardCase> {};

TEST_P(VCardCards, ReadsTheFieldsOfTheCard) {
    const CardCase& c = GetParam();
    auto result = parseVCards(c.text, "test.vcf");
    ASSERT_EQ(result.contacts.size(), 1u);
    EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
    const Contact& got = result.contacts.front();
    EXPECT_EQ(got.displayName, c.display);
    EXPECT_EQ(got.givenName, c.given);
    EXPECT_EQ(got.surname, c.surname);
    EXPECT_EQ(got.company, c.company);
    EXPECT_EQ(got.department, c.department);
    EXPECT_EQ(got.emails.empty() ? "" : got.emails.front().address, c.email);
    EXPECT_EQ(got.emails.empty() ? "" : got.emails.front().type, c.emailType);
    EXPECT_EQ(phones(got), c.phones);
    EXPECT_EQ(got.origin, "test.vcf");
}

INSTANTIATE_TEST_SUITE_P(Versions, VCardCards, testing::ValuesIn(kCards),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VCardGroups, KindGroupKeepsItsMembersInOrder) {
    auto result = parseVCards("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Team\r\nKIND:Group\r\nUID:t\r\n"
                              "MEMBER:urn:uuid:1\r\nMEMBER:mailto:a@b.c\r\nEND:VCARD\r\n",
                              "g.vcf");
    ASSERT_EQ(result.contacts.size(), 1u);
    EXPECT_EQ(result.contacts[0].kind, Contact::Group);
    EXPECT_EQ(result.contacts[0].surname, "");
    EXPECT_EQ(result.contacts[0].members, (std::vector<std::string>{"urn:uuid:1", "mailto:a@b.c"}));
}

struct BadCase {
    const char* name;
    const char* card;
    const char* problem;  // part of the message
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

const BadCase kBad[] = {
    {"unknown_version", "BEGIN:VCARD\r\nVERSION:5.0\r\nFN:X\r\nEND:VCARD\r\n", "unsupported version"},
    {"line_without_colon", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN X\r\nEND:VCARD\r\n", "without a property"},
    {"too_many_members",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nMEMBER:a\r\nMEMBER:b\r\nMEMBER:c\r\nEND:VCARD\r\n",
     "more members"},
    {"name_too_long", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:0123456789012345678901234567890123456789\r\nEND:VCARD\r\n",
     "longer than the limit"},
    {"number_too_long",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nitem1.TEL;TYPE=work:01234567890123456789012345678901234\r\nEND:VCARD\r\n",
     "longer than the limit"},
};

class VCardBad : public testing::TestWithParam<BadCase> {};

TEST_P(VCardBad, LeavesOutTheCardAndKeepsItsNeighbours) {
    mapibook::VCardLimits limits;
    limits.maxMembers = 2;
    limits.maxLineBytes = 32;
    std::string text = std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Before\r\nEND:VCARD\r\n") + GetParam().card +
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:After\r\nEND:VCARD\r\n";
    auto result = parseVCards(text, "bad.vcf", limits);
    ASSERT_EQ(result.contacts.size(), 2u);
    EXPECT_EQ(result.contacts[0].displayName, "Before");
    EXPECT_EQ(result.contacts[1].displayName, "After");
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].message.find(GetParam().problem), std::string::npos) << result.problems[0].message;
    EXPECT_EQ(result.problems[0].line, 5u);
}

INSTANTIATE_TEST_SUITE_P(Malformed, VCardBad, testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture, sound, key or note longer than the limit costs only itself:
// the card keeps its name and numbers, and the left-out property is reported.
TEST(VCardBad, OversizedPropertiesThePickerNeverShowsAreLeftOutAlone) {
    mapibook::VCardLimits limits;
    limits.maxLineBytes = 64;
    const std::string big(200, 'A');
    for (const char* property : {"PHOTO;ENCODING=b;TYPE=JPEG", "item2.LOGO;ENCODING=b", "SOUND", "KEY", "NOTE",
                                 "photo;VALUE=uri"}) {
        SCOPED_TRACE(property);
        // Folded over several lines, as a photo usually is.
        std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\n" + std::string(property) + ":" +
                           big.substr(0, 40) + "\r\n " + big.substr(40) + "\r\nTEL;TYPE=work,fax:+1 555\r\nEND:VCARD\r\n";
        auto result = parseVCards(text, "p.vcf", limits);
        ASSERT_EQ(result.contacts.size(), 1u);
        EXPECT_EQ(result.contacts[0].displayName, "Ann Lee");
        ASSERT_EQ(result.contacts[0].phones.size(), 1u);
        EXPECT_EQ(result.contacts[0].phones[0].number, "+1 555");
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_TRUE(result.problems[0].cardKept);
        EXPECT_EQ(result.problems[0].line, 4u);
        EXPECT_NE(result.problems[0].message.find("left out"), std::string::npos);
    }
}

TEST(VCardBad, UnendedCardsAreReportedAndGarbageIsPassedOver) {
    auto result = parseVCards("garbage\r\n\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Unended\r\n"
                              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kept\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut off",
                              "x.vcf");
    ASSERT_EQ(result.contacts.size(), 1u);
    EXPECT_EQ(result.contacts[0].displayName, "Kept");
    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_EQ(result.problems[0].line, 3u);
    EXPECT_EQ(result.problems[1].line, 10u);
    for (const auto& p : result.problems) EXPECT_NE(p.message.find("without END"), std::string::npos);
}

// Phones export lines ending CR CR LF: one line end, also before a folded
// line and after a quoted-printable soft break. The cards read as with CR LF
// (the folded one as python3-vobject reads it with CR LF; it refuses the CR CR
// LF file and soft breaks), and a bad card is still reported by the line a
// reader of the file counts.
TEST(VCardLineEnds, CrCrLfIsOneLineEnd) {
    ulvtest::Sandbox sandbox;
    const std::string folded =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann\r\n  Lee\r\nTEL;TYPE=cell:+1 555\r\nEND:VCARD\r\n";
    const std::string crlf = folded +
                             "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M=C3=BCller;Bob\r\n"
                             "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Bob M=C3=BC=\r\nller\r\n"
                             "TEL;WORK;FAX:+49 89 1\r\nEND:VCARD\r\n";
    std::string crcrlf;  // each CR LF as CR CR LF
    for (std::size_t i = 0; i < crlf.size(); ++i) {
        if (crlf.compare(i, 2, "\r\n") == 0) crcrlf += '\r';
        crcrlf += crlf[i];
    }

    const std::string file = sandbox.path("folded.vcf"), said = sandbox.path("vobject.txt");
    ASSERT_TRUE(ulvtest::writeFile(file, folded));
    const char* script =
        "import sys, vobject\n"
        "with open(sys.argv[1], newline='') as f:\n"
        "    for c in vobject.readComponents(f.read()):\n"
        "        print(c.fn.value + '|' + c.tel.value)\n";
    ASSERT_EQ(runPython(script, file, said), 0);
    EXPECT_EQ(ulvtest::readFile(said), "Ann Lee|+1 555\n");

    const auto want = parseVCards(crlf, "phone.vcf");
    auto got = parseVCards(crcrlf, "phone.vcf");
    EXPECT_TRUE(got.problems.empty()) << got.problems.front().message;
    ASSERT_EQ(got.contacts.size(), 2u);
    ASSERT_EQ(want.contacts.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(got.contacts[i].displayName, want.contacts[i].displayName);
        EXPECT_EQ(got.contacts[i].surname, want.contacts[i].surname);
        EXPECT_EQ(phones(got.contacts[i]), phones(want.contacts[i]));
    }
    EXPECT_EQ(got.contacts[0].displayName + "|" + got.contacts[0].phones.at(0).number, "Ann Lee|+1 555");
    EXPECT_EQ(got.contacts[1].displayName, "Bob M\u00fcller");

    got = parseVCards(crcrlf + "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN X\r\r\nEND:VCARD\r\r\n", "phone.vcf");
    EXPECT_EQ(got.contacts.size(), 2u);
    ASSERT_EQ(got.problems.size(), 1u);
    EXPECT_EQ(got.problems[0].line, 15u);
}

// A file as Windows programs and phones save them: a UTF-8 byte order mark,
// a 2.1 backslash that escapes nothing, a card without VERSION and Android's
// street of two lines continued after a backslash. Every card reads as
// python3-vobject reads the text Python decodes from the file (utf-8-sig,
// unreadable lines passed over).
TEST(VCardPeers, ReadsTheCardsVobjectReads) {
    ulvtest::Sandbox sandbox;
    const std::string text =
        "\xEF\xBB\xBF"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:A;B\\C\r\nFN:B\\C A\r\nTEL;WORK;FAX:+1 2\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nTEL;TYPE=fax:+1 3\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John;;;\r\nFN:John Doe\r\n"
        "ADR;HOME:;;Main Street 1\\\r\nSecond floor;Town;;12345;\r\nTEL;CELL:+1 4\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Roe\\, Jr;Rita\\;Mae;;;\r\nFN:Rita Roe\r\nTEL:+1 5\r\nEND:VCARD\r\n";
    const std::string file = sandbox.path("windows.vcf"), said = sandbox.path("vobject.txt");
    ASSERT_TRUE(ulvtest::writeFile(file, text));
    const char* script =
        "import sys, vobject\n"
        "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
        "    for c in vobject.readComponents(f.read(), ignoreUnreadable=True):\n"
        "        print('|'.join([c.fn.value, c.n.value.family, c.n.value.given, c.tel.value]))\n";
    ASSERT_EQ(runPython(script, file, said, " 2>/dev/null"), 0);

    const auto result = parseVCards(text, "windows.vcf");
    EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
    std::string ours;
    for (const Contact& c : result.contacts)
        ours += c.displayName + "|" + c.surname + "|" + c.givenName + "|" + c.phones.at(0).number + "\n";
    EXPECT_EQ(ours, ulvtest::readFile(said));
    EXPECT_EQ(ours,
              "B\\C A|A|B\\C|+1 2\n"
              "Ann Lee|Lee|Ann|+1 3\n"
              "John Doe|Doe|John|+1 4\n"
              "Rita Roe|Roe, Jr|Rita;Mae|+1 5\n");
}

// Byte order marks as Windows programs write them: before a folded first
// line, before each of several files joined into one, and before UTF-16 text
// of either byte order. Every card is read, none is lost in silence.
TEST(VCardPeers, ByteOrderMarksAndUtf16) {
    const std::string ann = "BEGIN:VC\r\n ARD\r\nVERSION:3.0\r\nFN:J\u00fcrgen\r\n A\r\nTEL:+1 2\r\nEND:VCARD\r\n";
    const std::string bob = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bob\r\nTEL:+1 3\r\nEND:VCARD\r\n";
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a mark before a folded first line", bom + ann + bob},
        {"files joined, each with its mark", bom + ann + bom + bob},
        {"UTF-16, little end first", utf16(ann + bob, true, true)},
        {"UTF-16, big end first", utf16(ann + bob, false, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = parseVCards(c.text, "windows.vcf");
        EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
        std::string names;
        for (const Contact& contact : result.contacts) names += contact.displayName + "|" + phones(contact) + "\n";
        EXPECT_EQ(names, "J\u00fcrgenA|voice//101=+1 2 \nBob|voice//101=+1 3 \n");
    }
}

// Files that state their own encoding, and a card of the version written as
// "4": a UTF-8 byte order mark before cards that still say Windows-1252 (the
// text is UTF-8; the charset names only quoted-printable bytes), and UTF-16
// of either byte order without a mark. Each reads as python3-vobject reads
// the text Python decodes from the file in that encoding.
TEST(VCardPeers, ReadsFilesThatStateTheirEncodingAsVobjectDoes) {
    ulvtest::Sandbox sandbox;
    auto card = [](const char* version, const std::string& props) {
        return "BEGIN:VCARD\r\nVERSION:" + std::string(version) + "\r\n" + props +
               "ORG:Werk;Einkauf\r\nTEL;TYPE=work,fax:+49 89 1\r\nEMAIL:j@example.de\r\nEND:VCARD\r\n";
    };
    const std::string joerg = card("3.0", "FN:J\u00f6rg M\u00fcller\r\nN:M\u00fcller;J\u00f6rg;;;\r\n");
    const struct {
        const char* name;
        const char* encoding;  // Python's name for the file's encoding
        std::string text;
        const char* read;
    } cases[] = {
        {"UTF-8 with a mark, cards saying Windows-1252", "utf-8-sig",
         "\xEF\xBB\xBF" +
             card("2.1", "FN;CHARSET=Windows-1252:J\u00f6rg M\u00fcller\r\nN;CHARSET=Windows-1252:M\u00fcller;J\u00f6rg\r\n") +
             card("2.1", "FN;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:Ren=E9 Roe\r\n"
                         "N;CHARSET=Windows-1252:Roe;Ren\u00e9\r\n"),
         "J\u00f6rg M\u00fcller|M\u00fcller|J\u00f6rg|+49 89 1|j@example.de|Werk|Einkauf\n"
         "Ren\u00e9 Roe|Roe|Ren\u00e9|+49 89 1|j@example.de|Werk|Einkauf\n"},
        {"VERSION:4", "utf-8", card("4", "FN:Ann Lee\r\nN:Lee;Ann;;;\r\n") + joerg,
         "Ann Lee|Lee|Ann|+49 89 1|j@example.de|Werk|Einkauf\n"
         "J\u00f6rg M\u00fcller|M\u00fcller|J\u00f6rg|+49 89 1|j@example.de|Werk|Einkauf\n"},
        {"UTF-16 without a mark, little end first", "utf-16-le", utf16("\r\n" + joerg + joerg, true, false),
         "J\u00f6rg M\u00fcller|M\u00fcller|J\u00f6rg|+49 89 1|j@example.de|Werk|Einkauf\n"
         "J\u00f6rg M\u00fcller|M\u00fcller|J\u00f6rg|+49 89 1|j@example.de|Werk|Einkauf\n"},
        {"UTF-16 without a mark, big end first", "utf-16-be", utf16(joerg, false, false),
         "J\u00f6rg M\u00fcller|M\u00fcller|J\u00f6rg|+49 89 1|j@example.de|Werk|Einkauf\n"},
    };
    const std::string file = sandbox.path("cards.vcf"), said = sandbox.path("vobject.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ulvtest::writeFile(file, c.text));
        const std::string script = std::string("import sys, vobject\n"
                                               "with open(sys.argv[1], encoding='") +
                                   c.encoding +
                                   "', newline='') as f:\n"
                                   "    for c in vobject.readComponents(f.read()):\n"
                                   "        print('|'.join([c.fn.value, c.n.value.family, c.n.value.given, "
                                   "c.tel.value, c.email.value] + c.org.value))\n";
        ASSERT_EQ(runPython(script.c_str(), file, said), 0);
        EXPECT_EQ(ulvtest::readFile(said), c.read);

        const auto result = parseVCards(c.text, "cards.vcf");
        EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
        std::string ours;
        for (const Contact& contact : result.contacts)
            ours += contact.displayName + "|" + contact.surname + "|" + contact.givenName + "|" +
                    contact.phones.at(0).number + "|" + contact.emails.at(0).address + "|" + contact.company + "|" +
                    contact.department + "\n";
        EXPECT_EQ(ours, c.read);
    }
}

// Text with zero bytes that gives no card (UTF-16 without a mark that does
// not begin with a card) is not passed over without a word.
TEST(VCardPeers, TextWithZeroBytesAndNoCardIsReported) {
    std::string text;
    for (char ch : std::string("X-NOTE:exported\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n"))
        text += std::string{ch, '\0'};
    const auto result = parseVCards(text, "wide.vcf");
    EXPECT_TRUE(result.contacts.empty());
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].message.find("zero bytes"), std::string::npos) << result.problems[0].message;
}

class VCardFolder : public testing::Test {
protected:
    ulvtest::Sandbox sandbox;
};

TEST_F(VCardFolder, ReadsTheVobjectFixturesAndLogsTheMalformedCard) {
    std::string dir = mbtest::fixtureSet(sandbox);
    ulvtest::writeFile(dir + "/notes.txt", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Not a card file\r\nEND:VCARD\r\n");
    mbtest::LogCapture log;
    mapibook::ContactBook book = mbtest::loadBook(dir);
    // 4 persons, the team, 12 levels of list and person, two rings.
    EXPECT_EQ(book.size(), 4u + 1u + 24u + 2u);
    EXPECT_EQ(book.at(0).displayName, "Alice Ärger");  // files in name order
    const Contact& alice = book.at(0);
    EXPECT_EQ(alice.company, "Example Ltd");
    EXPECT_EQ(alice.department, "Sales");
    EXPECT_EQ(book.resolve("urn:uuid:AAAAAAAA-0000-0000-0000-000000000001"), std::optional<std::size_t>(0));
    EXPECT_EQ(book.resolve("mailto:Alice@Example.com"), std::optional<std::size_t>(0));
    EXPECT_FALSE(book.resolve("urn:uuid:missing-member").has_value());
    EXPECT_TRUE(log.has("Skipping a malformed vCard at line 1 of " + dir +
                        "/broken.vcf: line without a property name and value (line 4)"));
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("Not a card file"), std::string::npos);
}

// A folder of hundreds of files (read by several threads at once): the cards
// come in the files' name order and the problems are logged in that order,
// each once.
TEST_F(VCardFolder, AFolderOfManyFilesKeepsTheNameOrder) {
    const std::string dir = sandbox.path("many");
    auto name = [](int i) {
        char n[16];
        std::snprintf(n, sizeof n, "c%03d", i);
        return std::string(n);
    };
    for (int i = 0; i < 300; ++i) {
        const std::string card = i == 150 ? "BEGIN:VCARD\r\nVERSION:3.0\r\nFN broken\r\nEND:VCARD\r\n"
                                          : "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name(i) + "\r\nEND:VCARD\r\n";
        ASSERT_TRUE(ulvtest::writeFile(dir + "/" + name(i) + ".vcf", card));
    }
    ASSERT_EQ(::mkdir((dir + "/c200x.vcf").c_str(), 0700), 0);
    mbtest::LogCapture log;
    mapibook::ContactBook book;
    std::string error;
    ASSERT_TRUE(mapibook::VCardSource(dir).read("", book, error)) << error;
    ASSERT_EQ(book.size(), 299u);
    for (std::size_t k = 0, i = 0; k < book.size(); ++k, ++i) {
        if (i == 150) ++i;
        ASSERT_EQ(book.at(k).displayName, name(int(i)));
    }
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Skipping a malformed vCard at line 1 of " + dir +
                                   "/c150.vcf: line without a property name and value (line 3)",
                               "Skipping the vCard file " + dir + "/c200x.vcf: not a regular file"}));
}

TEST_F(VCardFolder, ReadabilityOfFilesAndFolders) {
    std::string dir = sandbox.path("cards");
    ulvtest::writeFile(dir + "/one.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:One\r\nEND:VCARD\r\n");
    EXPECT_TRUE(mapibook::VCardSource(dir).readable());
    EXPECT_TRUE(mapibook::VCardSource(dir + "/one.vcf").readable());
    EXPECT_FALSE(mapibook::VCardSource(dir + "/none.vcf").readable());
    EXPECT_FALSE(mapibook::VCardSource("").readable());
    mapibook::ContactBook book;
    std::string error;
    EXPECT_FALSE(mapibook::VCardSource(dir + "/none.vcf").read("", book, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(mapibook::VCardSource(dir + "/one.vcf").read("", book, error));
    EXPECT_EQ(book.size(), 1u);
}

// A vCard folder others may write (sticky, as /tmp): a link that another
// user (uid 65534) placed there to the user's private card is not followed,
// and logged; the user's own link there, and the shared cards, are read.
TEST_F(VCardFolder, ALinkAnotherUserPlacedInASharedFolderIsNotFollowed) {
    if (ulvtest::asOtherUser([] { return 0; }) != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(::chmod(sandbox.dir().c_str(), 0755), 0);  // the other user reaches the shared folders
    auto card = [](const std::string& name) { return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nEND:VCARD\r\n"; };
    const std::string mine = sandbox.path("mine");
    ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
    ASSERT_TRUE(ulvtest::writeFile(mine + "/secret.vcf", card("Secret Sam")));
    ASSERT_TRUE(ulvtest::writeFile(mine + "/own.vcf", card("Own Olga")));
    ASSERT_EQ(::chmod((mine + "/secret.vcf").c_str(), 0600), 0);
    // Sticky and open to all as /tmp, open to all without the sticky bit,
    // and a team's folder the other user may write through its group.
    for (mode_t mode : {mode_t(01777), mode_t(0777), mode_t(0770)}) {
        SCOPED_TRACE(mode);
        const std::string shared = sandbox.path("shared" + std::to_string(mode));
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chown(shared.c_str(), 0, ulvtest::kOtherUid), 0);
        ASSERT_EQ(::chmod(shared.c_str(), mode), 0);
        ASSERT_TRUE(ulvtest::writeFile(shared + "/team.vcf", card("Team Tom")));
        ASSERT_EQ(::symlink((mine + "/own.vcf").c_str(), (shared + "/mine.vcf").c_str()), 0);
        const std::string planted = shared + "/planted.vcf";
        ASSERT_EQ(ulvtest::asOtherUser([&] { return ::symlink((mine + "/secret.vcf").c_str(), planted.c_str()); }), 0);
        mbtest::LogCapture log;
        mapibook::ContactBook book;
        std::string error;
        ASSERT_TRUE(mapibook::VCardSource(shared).read("", book, error)) << error;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < book.size(); ++i) names.push_back(book.at(i).displayName);
        EXPECT_EQ(names, (std::vector<std::string>{"Own Olga", "Team Tom"}));
        EXPECT_TRUE(log.has("Skipping the vCard file " + planted +
                            ": a link another user placed in a shared folder is not followed"));
    }
}

}  // namespace
