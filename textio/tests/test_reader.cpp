// Text readers: line-break tables for both readers and both modes, long
// lines, choice of reader by mark, conversions and the factories' results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox.h"
#include "textio/textreaderfactory.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/text.h"

using namespace w32;

namespace {

// Checks the text readers by writing exact bytes to a sandbox file, reading them back line by line
// and comparing the result with the expected UTF-16 lines. Most cases go through the fixture's
// readFile, which makes a new file, opens a reader on it, loops with readAll and releases the
// reader. Tests about handles, positions and errors call the factories or constructors themselves,
// because there the file pointer, the ownership and the result codes matter. Expected strings are
// built in UTF-16 and encoded by small helpers, so one text can be tried in several encodings.
std::string utf16le(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

class ReaderTest : public testing::Test {
protected:
    std::string file(const std::string& bytes) {
        // The counter gives each call its own name, so a test can make many files without
        // overwriting one that is still open.
        std::string p = sandbox_.path("in" + std::to_string(++files_) + ".txt");
        EXPECT_TRUE(ulvtest::writeFile(p, bytes));
        return p;
    }
    // Every line, read the way the system's callers loop.
    static std::vector<std::u16string> readAll(CTextReader* r, int mode = CTextReader::LineBreakAny) {
        std::vector<std::u16string> lines;
        r->SetLineBreakMode(mode);
        // The end flag decides when to stop, not the result of ReadLine, so an empty file still
        // yields one empty line. The guard keeps a reader that does not reach its end from hanging
        // the test.
        for (int guard = 0; !r->IsEndOfFile() && guard < 100000; ++guard) {
            const WCHAR* t = nullptr;
            int n = -1;
            if (r->ReadLine(&t, &n)) {
                EXPECT_NE(t, nullptr);
                // The terminator is checked apart from the length, because callers may use the
                // line as a C string.
                EXPECT_EQ(t[n], u'\0');
                lines.emplace_back(t, static_cast<std::size_t>(n));
            }
        }
        return lines;
    }
    std::vector<std::u16string> readFile(const std::string& bytes, int mode = CTextReader::LineBreakAny) {
        CTextReader* r = nullptr;
        EXPECT_EQ(OpenTextReader(file(bytes).c_str(), &r), S_OK);
        // Without a reader the empty list makes the caller's comparison fail instead of crashing
        // here.
        if (!r) return {};
        auto lines = readAll(r, mode);
        r->Release();
        return lines;
    }

    ulvtest::Sandbox sandbox_;
    int files_ = 0;
};

// Mode 1 breaks at CR, LF and CR LF; mode 0 breaks at CR LF alone.
struct BreakCase {
    const char16_t* text;
    int mode;
    std::vector<std::u16string> lines;
};

// A final LF or CR LF opens one more, empty line, but a lone CR at the very end does not: "a\nb\n"
// gives three lines and "a\r" gives one. In "x\r\r\ny" the first CR ends x, and the CR LF after it
// ends an empty line; mode 0 keeps that first CR as part of the text.
const BreakCase kBreakCases[] = {
    {u"a\r\nb\r\n", 1, {u"a", u"b", u""}},
    {u"a\r\nb", 1, {u"a", u"b"}},
    {u"a\r", 1, {u"a"}},
    {u"", 1, {u""}},
    {u"a\nb\n", 1, {u"a", u"b", u""}},
    {u"a\rb\rc", 1, {u"a", u"b", u"c"}},
    {u"x\r\r\ny", 1, {u"x", u"", u"y"}},
    {u"\n\r\n\r", 1, {u"", u"", u""}},
    {u"x\r\r\ny", 0, {u"x\r\r\ny"}},
    {u"x\r\r\ny\r\nz", 0, {u"x\r\r\ny", u"z"}},
    {u"a\nb\rc\r\n", 0, {u"a\nb\rc", u""}},
    {u"a\r", 0, {u"a\r"}},
    {u"a\r\r", 0, {u"a\r\r"}},
    {u"", 0, {u""}},
};

TEST_F(ReaderTest, LineBreaksInBothModesForBothReaders) {
    for (const auto& c : kBreakCases) {
        std::u16string text = c.text;
        // The trace names the mode and text, since a failing table row would otherwise look like
        // the rest.
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " text " << text::utf16ToUtf8(text));
        EXPECT_EQ(readFile("\xEF\xBB\xBF" + text::utf16ToUtf8(text), c.mode), c.lines) << "UTF-8 with mark";
        // The table is plain ASCII, so reading it without a mark gives the same lines as UTF-8
        // does.
        EXPECT_EQ(readFile(text::utf16ToUtf8(text), c.mode), c.lines) << "no mark";
        EXPECT_EQ(readFile("\xFF\xFE" + utf16le(text), c.mode), c.lines) << "UTF-16";
    }
}

TEST_F(ReaderTest, LongLinesComeBackWhole) {
    // Around the inline length and across the read buffers (8,192 bytes /
    // 16,384 bytes), followed by a short line that must not keep any of it.
    for (std::size_t len : {1023u, 1024u, 1025u, 2048u, 8191u, 8192u, 8193u, 20000u}) {
        std::u16string longLine;
        // The pattern repeats every 26 letters and 1,024 leaves a remainder of 10, so a 1,024-unit
        // block copied twice or out of place changes the text.
        for (std::size_t i = 0; i < len; ++i) longLine.push_back(static_cast<char16_t>(u'a' + i % 26));
        std::u16string text = longLine + u"\r\nxy\r\n" + longLine;
        std::vector<std::u16string> want = {longLine, u"xy", longLine};
        SCOPED_TRACE(len);
        EXPECT_EQ(readFile("\xEF\xBB\xBF" + text::utf16ToUtf8(text)), want);
        EXPECT_EQ(readFile("\xFF\xFE" + utf16le(text)), want);
    }
    // A long UTF-8 line of two-byte characters: 1,200 bytes, 600 units.
    std::u16string accents(600, u'\u00E9');
    // The byte count passes 1,024 while the unit count does not, so a mix-up of the two lengths
    // would show.
    EXPECT_EQ(readFile("\xEF\xBB\xBF" + text::utf16ToUtf8(accents)), std::vector<std::u16string>{accents});
}

TEST_F(ReaderTest, MarksChooseTheDecoding) {
    // UTF-16: the length counts units, embedded zeros included; FF FE 00 00
    // is UTF-16 with a leading zero unit.
    EXPECT_EQ(readFile(std::string("\xFF\xFE\x00\x00" "a\x00", 6)), std::vector<std::u16string>{std::u16string(u"\0a", 2)});
    // The last character is a surrogate pair, which must come back as its two units.
    EXPECT_EQ(readFile("\xFF\xFE" + utf16le(u"\u65E5\u672C\U0001F600")),
              std::vector<std::u16string>{u"\u65E5\u672C\U0001F600"});
    // An odd size loses the last byte.
    EXPECT_EQ(readFile(std::string("\xFF\xFE" "a\x00" "b", 5)), std::vector<std::u16string>{u"a"});
    EXPECT_EQ(readFile("\xFF\xFE" "a"), std::vector<std::u16string>{u""});
    // FE FF: big-endian UTF-16, across the reads' boundaries too; an odd
    // last byte is lost as in little-endian files.
    EXPECT_EQ(readFile(std::string("\xFE\xFF" "\x00J\x00\xFC\x00\r\x00\n\xD8\x3D\xDE\x00" "\x00", 15)),
              (std::vector<std::u16string>{u"J\u00FC", u"\U0001F600"}));
    // 9,000 units are 18,000 bytes, more than one 16,384-byte read. The two bytes of U+0416
    // differ, so a swapped pair would read as U+1604.
    std::u16string longLine(9000, u'\u0416');
    std::string be = "\xFE\xFF";
    for (char16_t c : longLine) be += {char(c >> 8), char(c & 0xFF)};
    EXPECT_EQ(readFile(be), std::vector<std::u16string>{longLine});
    // A mark alone is an empty file.
    EXPECT_EQ(readFile("\xEF\xBB\xBF"), std::vector<std::u16string>{u""});
    EXPECT_EQ(readFile("\xFF\xFE"), std::vector<std::u16string>{u""});
}

TEST_F(ReaderTest, InvalidUtf8GivesReplacementCharacters) {
    // C3 starts a two-byte sequence, but "(" cannot continue it, so C3 alone is replaced and "("
    // is kept. FF cannot occur in UTF-8 and gives the second replacement. The literal is split
    // after BF because the hex escape would otherwise take in the letter a.
    EXPECT_EQ(readFile("\xEF\xBB\xBF" "a\xC3(b\xFF\r\n\xE2\x82\xAC"),
              (std::vector<std::u16string>{u"a\uFFFD(b\uFFFD", u"\u20AC"}));
}

TEST_F(ReaderTest, FilesWithoutMarkUseTheAnsiCodePage) {
    // The setting lives outside the fixture and would reach later tests. It is put back before the
    // comparison, and readFile has no fatal assertion that could skip that step.
    text::detail::setAnsiCodePage(1252);
    auto lines = readFile("caf\xE9\r\n\x80");
    text::detail::setAnsiCodePage(0);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"caf\u00E9", u"\u20AC"}));
}

TEST_F(ReaderTest, UnconvertibleLinesAreEmptyButNotNull) {
    std::string p = file("abc\r\ndef");
    CTextReader* r = nullptr;
    // The factory accepts a code page that cannot be converted; the effect shows only in the
    // lines, which count as read but have length 0.
    ASSERT_EQ(OpenTextReaderForCodePage(p.c_str(), 12345, &r), S_OK);
    const WCHAR* t = nullptr;
    int n = -1;
    EXPECT_EQ(r->ReadLine(&t, &n), 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(t[0], u'\0');
    r->Release();
}

TEST_F(ReaderTest, CreateTextReaderLooksAtTheCurrentPosition) {
    // "hello" then a UTF-16 text with its mark.
    std::string p = file("hello" "\xFF\xFE" + utf16le(u"wide\r\n"));
    HANDLE h = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at{};

    // At 5: the mark is taken and skipped.
    at.QuadPart = 5;
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    CTextReader* r = nullptr;
    ASSERT_EQ(CreateTextReader(h, &r), S_OK);
    EXPECT_NE(dynamic_cast<CDBCSTextReader*>(r), nullptr);
    LARGE_INTEGER pos{};
    ASSERT_TRUE(SetFilePointerEx(h, LARGE_INTEGER{}, &pos, FILE_CURRENT));
    // 5 plus the two bytes of the mark. This is checked before readAll, which moves the pointer.
    EXPECT_EQ(pos.QuadPart, 7);
    EXPECT_EQ(readAll(r), (std::vector<std::u16string>{u"wide", u""}));
    r->Release();

    // At 2: no mark, so back to 2 with the ANSI reader.
    at.QuadPart = 2;
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    ASSERT_EQ(CreateTextReader(h, &r), S_OK);
    EXPECT_NE(dynamic_cast<CMBCSTextReader*>(r), nullptr);
    ASSERT_TRUE(SetFilePointerEx(h, LARGE_INTEGER{}, &pos, FILE_CURRENT));
    EXPECT_EQ(pos.QuadPart, 2);
    const WCHAR* t = nullptr;
    int n = 0;
    ASSERT_EQ(r->ReadLine(&t, &n), 1);
    // Only three units are compared, because the mark and UTF-16 bytes that follow in the same
    // line are read as ANSI text here.
    EXPECT_EQ(std::u16string(t, 3), u"llo");
    r->Release();

    // The reader did not own the handle: it still reads.
    char b = 0;
    DWORD got = 0;
    at.QuadPart = 0;
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    EXPECT_TRUE(ReadFile(h, &b, 1, &got, nullptr));
    EXPECT_EQ(b, 'h');
    CloseHandle(h);
}

// The UTF-16 little-endian and UTF-8 marks are skipped even when they do not match the requested
// code page. FE FF is skipped for 1201 but kept as two characters for 1252. The code page, not the
// mark, picks the reader class.
TEST_F(ReaderTest, ForCodePageSkipsAnyMark) {
    struct Case {
        std::string bytes;
        UINT codePage;
        std::u16string line;
        bool utf16Reader;
    };
    const Case cases[] = {
        {"\xFF\xFE" + utf16le(u"\u0416x"), 1200, u"\u0416x", true},
        {utf16le(u"\u0416x"), 1200, u"\u0416x", true},
        {"\xFF\xFE" "caf\xC3\xA9", CP_UTF8, u"caf\u00E9", false},   // a UTF-16 mark, 2 bytes skipped
        {"\xEF\xBB\xBF" "caf\xE9", 1252, u"caf\u00E9", false},     // a UTF-8 mark before 1252 text
        {"caf\xE9", 1252, u"caf\u00E9", false},
        {std::string("\xFE\xFF\x04\x16\x00x", 6), 1201, u"\u0416x", true},
        {std::string("\x04\x16\x00x", 4), 1201, u"\u0416x", true},
        {"\xFE\xFF" "caf\xE9", 1252, u"\u00FE\u00FFcaf\u00E9", false},  // text, not a mark, in 1252
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        // The wide path exercises the UTF-16 overload of the factory.
        std::u16string wide = text::toWide(file(c.bytes), CP_UTF8);
        CTextReader* r = nullptr;
        ASSERT_EQ(OpenTextReaderForCodePage(wide.c_str(), c.codePage, &r), S_OK);
        EXPECT_EQ(dynamic_cast<CDBCSTextReader*>(r) != nullptr, c.utf16Reader);
        EXPECT_EQ(readAll(r), std::vector<std::u16string>{c.line});
        r->Release();
    }
}

TEST_F(ReaderTest, OpenTextReaderOwnsAndClosesTheFile) {
    std::string p = file("one\r\ntwo");
    std::u16string wide = text::toWide(p, CP_UTF8);
    CTextReader* r = nullptr;
    ASSERT_EQ(OpenTextReader(wide.c_str(), &r), S_OK);
    EXPECT_EQ(readAll(r), (std::vector<std::u16string>{u"one", u"two"}));
    // While the reader holds the file, writers are refused (read sharing only).
    EXPECT_EQ(CreateFileA(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    r->Release();
    // Share mode 0 succeeds only when no other handle is open on the file, so this shows that
    // Release closed it.
    HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(ReaderTest, FailuresGiveHresultsAndNoReader) {
    // The pointer starts as a non-null dummy, so a null afterwards shows that the factory cleared
    // it on failure.
    CTextReader* r = reinterpret_cast<CTextReader*>(0x1);
    EXPECT_EQ(OpenTextReader(sandbox_.path("missing.txt").c_str(), &r), static_cast<HRESULT>(0x80070002u));
    EXPECT_EQ(r, nullptr);
    r = reinterpret_cast<CTextReader*>(0x1);
    EXPECT_EQ(OpenTextReader(u"/no/such/folder/x.txt", &r), static_cast<HRESULT>(0x80070003u));
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(OpenTextReader("x", nullptr), E_POINTER);

    // A handle that cannot be read.
    std::string p = file("abc");
    HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    r = reinterpret_cast<CTextReader*>(0x1);
    EXPECT_EQ(CreateTextReader(h, &r), E_ACCESSDENIED);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(CreateTextReader(INVALID_HANDLE_VALUE, &r), E_HANDLE);

    // A read error during ReadLine: 0 and the end flag.
    for (CTextReader* direct : {static_cast<CTextReader*>(new CDBCSTextReader(h)),
                                static_cast<CTextReader*>(new CMBCSTextReader(h, CP_UTF8))}) {
        const WCHAR* t = nullptr;
        int n = 0;
        EXPECT_EQ(direct->IsEndOfFile(), 0);
        EXPECT_EQ(direct->ReadLine(&t, &n), 0);
        EXPECT_EQ(direct->IsEndOfFile(), 1);
        direct->Release();
    }
    CloseHandle(h);
}

}  // namespace
