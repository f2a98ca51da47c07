// Header fields: parsing a header line, comments in "Content-" fields,
// folding, encoded words both ways, parameters and their helpers.
#include <gtest/gtest.h>

#include <memory>

#include "mimetest.h"

using namespace mime;
using mimetest::Lib;
using mimetest::MemoryStream;
using mimetest::u16;

namespace {

TEST(MimeHeaderField, ParseHeaderLineTable) {
    Lib lib;
    struct Case {
        const char* line;
        bool field;
        const char* name;
        const char* value;
    } cases[] = {
        {"Subject:Hello", true, "Subject", "Hello"},
        {"Subject: Hello", true, "Subject", "Hello"},
        {"Subject:  Hello", true, "Subject", " Hello"},
        {"Subject:\tHello", true, "Subject", "Hello"},
        {": empty name", true, "", "empty name"},
        {"X Y: z", false, "", ""},
        {"no colon here", false, "", ""},
        {"Caf\xC3\xA9: x", false, "", ""},
        {"Content-Type: text/plain (plain text); charset=us-ascii", true, "Content-Type",
         "text/plain ; charset=us-ascii"},
        {"Content-Type: a (nested (comment) here) b", true, "Content-Type", "a  b"},
        {"Content-Type: a \"(kept)\" b", true, "Content-Type", "a \"(kept)\" b"},
        {"Content-Type: a \\(not\\) b", true, "Content-Type", "a \\not\\ b"},
        // A ')' without its '(' does not swallow the rest.
        {"Content-Type: text/plain); charset=utf-8", true, "Content-Type", "text/plain; charset=utf-8"},
        {"Subject: (not a comment here)", true, "Subject", "(not a comment here)"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CHeaderField> f(ParseHeaderLine(c.line, lib.ctx()));
        ASSERT_EQ(f != nullptr, c.field) << c.line;
        if (!f) continue;
        EXPECT_EQ(f->Name(), c.name) << c.line;
        EXPECT_EQ(f->Value(), c.value) << c.line;
    }
}

TEST(MimeHeaderField, DecodeHeaderValueTable) {
    Lib lib;
    struct Case {
        const char* in;
        const char* out;  // UTF-8
    } cases[] = {
        {"=?utf-8?Q?Gr=C3=BC=C3=9Fe_da?= =?utf-8?B?cw==?=", "Grüße das"},
        {"a =?utf-8?B?YQ==?= b", "a a b"},
        {"=?iso-8859-1?X?abc?=", "=?iso-8859-1?X?abc?="},
        {"=?ISO-8859-1?q?caf=E9?=", "café"},
        {"=?windows-1252?Q?=80?=", "€"},
        {"=?unknown-charset?B?w6k=?=", "é"},  // the ANSI code page (UTF-8 here)
        {"=?utf-8?q?bad=ZZ?=", "bad\xEF\xBF\xBD"},  // a non-hex pair is byte 0xFF
        {"=?utf-8?q?end=4?=", "end=4"},
        {"=?utf-8?B?YQ?=", "a"},  // unpadded Base64 stays within the word
        {"plain text", "plain text"},
        {"=?utf-8?B?YQ==?=\t =?utf-8?B?Yg==?= x =?utf-8?B?Yw==?=", "ab x c"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(mimetest::u8(lib.ctx()->DecodeHeaderValue(c.in)), c.out) << c.in;
}

TEST(MimeHeaderField, HostileEncodedWordsStayText) {
    Lib lib;
    std::string hostile;
    hostile = "=?";
    for (int i = 0; i < 20000; ++i) hostile += "a?";
    std::string value = "=?utf-8?B?YQ==?= " + hostile;
    EXPECT_EQ(lib.ctx()->DecodeHeaderValue(value.c_str()), u"a " + A2U(hostile.c_str()));
}

TEST(MimeHeaderField, EncodeHeaderValueWords) {
    Lib lib;
    CUtils* u = lib.ctx();
    EXPECT_EQ(u->EncodeHeaderValue(u"Grüße", 1), "=?utf-8?B?R3LDvMOfZQ==?=");
    std::u16string ascii(100, u'a');
    EXPECT_EQ(u->EncodeHeaderValue(ascii.c_str(), 1), std::string(100, 'a'));
    EXPECT_EQ(u->EncodeHeaderValue(u"", 1), "");
    std::u16string seventy(70, u'é');
    std::string split = u->EncodeHeaderValue(seventy.c_str(), 1);
    std::string w32b = "=?utf-8?B?" + Base64EncodeString(std::string(64, 'x').replace(0, 64, [] {
                           std::string s;
                           for (int i = 0; i < 32; ++i) s += "\xC3\xA9";
                           return s;
                       }())) + "?=";
    std::string w6 = "=?utf-8?B?" + Base64EncodeString("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9") + "?=";
    EXPECT_EQ(split, w32b + " " + w32b + " " + w6);
    EXPECT_EQ(u->EncodeHeaderValue(seventy.c_str(), 0).find(' '), std::string::npos);
    EXPECT_EQ(u->DecodeHeaderValue(split.c_str()), seventy);
    // A surrogate pair on the 32-unit mark moves whole into the next word.
    std::u16string pairs = std::u16string(31, u'x') + u"\U0001F600" + u"é";
    std::string words = u->EncodeHeaderValue(pairs.c_str(), 1);
    EXPECT_EQ(words, "=?utf-8?B?" + Base64EncodeString(std::string(31, 'x')) + "?= =?utf-8?B?" +
                         Base64EncodeString("\xF0\x9F\x98\x80\xC3\xA9") + "?=");
    EXPECT_EQ(u->DecodeHeaderValue(words.c_str()), pairs);
}

std::string written(Lib& lib, CHeaderField& f) {
    MemoryStream out;
    {
        CLazyStreamWriter w(&out, lib.ctx());
        f.Write(w);
        w.Flush();
    }
    return out.data;
}

TEST(MimeHeaderField, FoldingBreaksOnlyWhereEnoughIsLeft) {
    Lib lib;
    std::string v118(118, 'x');
    for (int i = 10; i < 118; i += 10) v118[i] = ' ';
    CHeaderField a("X-Long", v118, lib.ctx());
    EXPECT_EQ(written(lib, a), "X-Long: " + v118);

    std::string v200;
    while (v200.size() < 200) v200 += "word ";
    v200.resize(200);
    CHeaderField b("X-Words", v200, lib.ctx());
    std::size_t firstBreak = v200.find(' ', 79);
    std::string wb = written(lib, b);
    EXPECT_EQ(wb.substr(0, wb.find("\r\n")), "X-Words: " + v200.substr(0, firstBreak));
    std::string unfoldedWords = wb.substr(9);
    for (std::size_t p; (p = unfoldedWords.find("\r\n")) != std::string::npos;) unfoldedWords.erase(p, 2);
    EXPECT_EQ(unfoldedWords, v200);

    // Commas: address fields break after one, other fields never (the tab
    // a break adds would become part of their text).
    std::string list;
    for (int i = 0; i < 20; ++i) list += "user" + std::to_string(i) + "@example.com,";
    CHeaderField to("To", list, lib.ctx());
    std::string t = written(lib, to);
    EXPECT_NE(t.find(",\r\n\t"), std::string::npos);
    std::string unfolded = t.substr(4);
    for (std::size_t p; (p = unfolded.find("\r\n\t")) != std::string::npos;) unfolded.erase(p, 3);
    EXPECT_EQ(unfolded, list);
    CHeaderField subject("Subject", list, lib.ctx());
    EXPECT_EQ(written(lib, subject), "Subject: " + list);
    // Quoted white space is no break point.
    std::string quoted = "attachment; filename=\"" + std::string(60, 'a') + " " + std::string(60, 'b') + "\"";
    CHeaderField cd("Content-Disposition", quoted, lib.ctx());
    EXPECT_EQ(written(lib, cd), "Content-Disposition: " + quoted);
}

TEST(MimeHeaderField, ValuesAndCache) {
    Lib lib;
    CHeaderField f("Subject", "=?utf-8?B?R3LDvMOfZQ==?=", lib.ctx());
    EXPECT_EQ(f.GetValueW(), u"Grüße");
    EXPECT_TRUE(f.SetValue("plain"));
    EXPECT_EQ(f.GetValueW(), u"plain");
    EXPECT_FALSE(f.SetValue("evil\r\nBcc: victim@example.com"));
    EXPECT_FALSE(f.SetValue(std::string_view("nul\0byte", 8)));
    EXPECT_EQ(f.Value(), "plain");
    f.SetValueW(u"Grüße\r\nBcc: x");
    EXPECT_EQ(f.Value().find('\r'), std::string::npos);
    EXPECT_EQ(f.GetValueW(), u"Grüße\r\nBcc: x");
}

TEST(MimeHeaderField, ParametersAndHelpers) {
    Lib lib;
    CUtils* u = lib.ctx();
    EXPECT_EQ(u->GetHeaderParameter("attachment; filename=\"a;b.txt\"", "filename"), u"a;b.txt");
    EXPECT_EQ(u->GetHeaderParameter("attachment; filename=first; filename=second", "filename"), u"second");
    EXPECT_EQ(u->GetHeaderParameter("attachment;  filename = \"=?utf-8?B?R3LDvMOfZQ==?=.pdf\"", "FILENAME"),
              u"Grüße.pdf");
    EXPECT_EQ(u->GetHeaderParameter("attachment; filename=\"say \\\"hi\\\" \\\\ bye\"", "filename"),
              u"say \"hi\" \\ bye");
    EXPECT_EQ(u->GetHeaderParameter("filename=\"x\"", "filename"), u"");  // the main value is no parameter
    EXPECT_EQ(u->GetHeaderParameter("attachment; size", "size"), u"");

    using V = std::vector<std::string>;
    EXPECT_EQ(SplitParameters("a;b;", ';'), (V{"a", "b"}));
    EXPECT_EQ(SplitParameters("a;;b", ';'), (V{"a", "", "b"}));
    EXPECT_EQ(SplitParameters("a;\"b;c\";d", ';'), (V{"a", "\"b;c\"", "d"}));
    EXPECT_EQ(SplitParameters("a;\"b\\\";c\";d", ';'), (V{"a", "\"b\\\";c\"", "d"}));
    EXPECT_EQ(SplitParameters("", ';'), V{});

    EXPECT_EQ(UnquoteValue("\"abc\" rest"), "abc");
    EXPECT_EQ(UnquoteValue("\\\"abc"), "abc");
    EXPECT_EQ(UnquoteValue("plain"), "plain");
    EXPECT_EQ(UnquoteValue("C:\\dir\\f.txt"), "C:\\dir\\f.txt");  // other backslashes stay
    EXPECT_EQ(QuoteValue("a\"b\\c"), "\"a\\\"b\\\\c\"");

    EXPECT_EQ(HexPairToByte('E', '9'), 0xE9);
    EXPECT_EQ(HexPairToByte('e', '9'), 0xE9);
    EXPECT_EQ(HexPairToByte('0', '0'), 0);
    EXPECT_EQ(HexPairToByte('G', '0'), -1);
    EXPECT_EQ(HexPairToByte('0', 'z'), -1);
}

}  // namespace
