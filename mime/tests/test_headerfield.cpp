// Header fields: parsing a header line, comments in "Content-" fields,
// folding, encoded words both ways, parameters and their helpers.
#include <gtest/gtest.h>

#include <memory>

#include "mimetest.h"
#include "w32/text.h"

using namespace mime;
using mimetest::Lib;
using mimetest::MemoryStream;
using mimetest::u16;

namespace {

TEST(MimeHeaderField, ParseHeaderLineTable) {
    Lib lib;
    // One space or tab after the colon belongs to the syntax and is dropped; a second one is part
    // of the value. A blank or a non-ASCII byte in the name means the line is no field, but an
    // empty name is accepted. Comments are cut only from "Content-" fields, outside quotes and
    // with nesting, and the blanks around them stay: "a (x) b" becomes "a  b".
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
        // ParseHeaderLine returns an object the caller owns, or null when the line is no field.
        std::unique_ptr<CHeaderField> f(ParseHeaderLine(c.line, lib.ctx()));
        ASSERT_EQ(f != nullptr, c.field) << c.line;
        // For a rejected line there is no object to look at, so the name and value in that row are
        // mere fillers.
        if (!f) continue;
        EXPECT_EQ(f->Name(), c.name) << c.line;
        EXPECT_EQ(f->Value(), c.value) << c.line;
    }
}

TEST(MimeHeaderField, DecodeHeaderValueTable) {
    Lib lib;
    // White space between two encoded words is dropped, but next to plain text it stays: "a" and
    // "b" join to "ab", then " x c" follows. In Q words '_' stands for a blank, and an '=' without
    // two characters after it stays text. The encoding letter may be in either case; any letter
    // other than B or Q leaves the whole word as text.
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
        // Fields as short as they can be; '?' and "?=" may stand inside.
        {"=?utf-8?Q?a?= =?utf-8?B?Yg==?=", "ab"},
        {"=?utf-8?B?YQ==?==?utf-8?B?Yg==?=", "ab"},
        {"=?utf-8?Q?a?=b?=", "ab?="},
        {"=?utf-8?Q?a?b?=", "a?b"},
        {"=?utf-8?Q?=3F?=?=", "?" "?="},
        {"=?a?=b?Q?c?=", "c"},  // charset "a?=b": the ANSI code page
        // Unterminated words and empty fields stay text.
        {"x =?utf-8?B?YQ==?= =?utf-8?Q?open", "x a =?utf-8?Q?open"},
        {"=?utf-8?B?YQ==", "=?utf-8?B?YQ=="},
        {"=??Q?a?=", "=??Q?a?="},
        {"=?utf-8?Q?" "?=", "=?utf-8?Q?" "?="},
        {"=?utf-8??a?=", "=?utf-8??a?="},
    };
    // The result is compared as UTF-8 so that the table can hold readable text.
    for (const Case& c : cases) EXPECT_EQ(mimetest::u8(lib.ctx()->DecodeHeaderValue(c.in)), c.out) << c.in;
}

TEST(MimeHeaderField, HostileEncodedWordsStayText) {
    Lib lib;
    std::string hostile;
    hostile = "=?";
    // Builds 40002 characters in which every '?' could end a field, yet no "?=" ever closes a
    // word.
    for (int i = 0; i < 20000; ++i) hostile += "a?";
    std::string value = "=?utf-8?B?YQ==?= " + hostile;
    // The good word in front is still decoded, and the blank after it stays because what follows
    // is text and not another word.
    EXPECT_EQ(lib.ctx()->DecodeHeaderValue(value.c_str()), u"a " + A2U(hostile.c_str()));
}

// The words of an encoded value: each at most 75 characters, holding whole
// UTF-8 characters, every word but the last a multiple of 3 bytes (no '='
// padding) unless the text has no such cut.
TEST(MimeHeaderField, EncodeHeaderValueWords) {
    Lib lib;
    CUtils* u = lib.ctx();
    EXPECT_EQ(u->EncodeHeaderValue(u"Grüße", 1), "=?utf-8?B?R3LDvMOfZQ==?=");
    std::u16string ascii(100, u'a');
    // Plain ASCII that needs no encoding passes through unchanged, even when it is longer than one
    // encoded word may be.
    EXPECT_EQ(u->EncodeHeaderValue(ascii.c_str(), 1), std::string(100, 'a'));
    EXPECT_EQ(u->EncodeHeaderValue(u"", 1), "");
    // 70 two-byte characters: three words of 42 bytes and one of 14.
    std::u16string seventy(70, u'é');
    // 21 characters of 2 bytes give 42 bytes, or 56 Base64 characters, and 68 with the 12 of the
    // frame. 45 bytes would also fit, with 72, but would cut a character in half, so 42 is the
    // largest size divisible by both 2 and 3. The 140 bytes of the text are then 3 times 42 and
    // 14.
    std::string e21;
    for (int i = 0; i < 21; ++i) e21 += "\xC3\xA9";
    std::string w42 = "=?utf-8?B?" + Base64EncodeString(e21) + "?=";
    EXPECT_EQ(u->EncodeHeaderValue(seventy.c_str(), 1),
              w42 + " " + w42 + " " + w42 + " =?utf-8?B?" + Base64EncodeString(e21.substr(0, 14)) + "?=");
    // With 0 as the second argument the text is not split: it stays one word without blanks,
    // however long it gets.
    EXPECT_EQ(u->EncodeHeaderValue(seventy.c_str(), 0).find(' '), std::string::npos);

    struct Case {
        const char* name;
        std::u16string text;
        bool padFree;  // a multiple-of-3 cut exists everywhere
    };
    std::u16string noThirds;  // "aaé" repeated: no character boundary falls on a multiple of 3
    // Each "aé" has 3 bytes and a single 'a' goes in front, so characters end at bytes 1, 2, 4, 5,
    // 7, 8 and so on, never at a multiple of 3.
    for (int i = 0; i < 30; ++i) noThirds += u"aé";
    noThirds = u"a" + noThirds;
    const Case cases[] = {
        {"German", u"Rechnung für März: Grüße aus Köln, Düsseldorf und Mönchengladbach — Übersicht äöüß", true},
        {"Greek", u"Τιμολόγιο Μαρτίου: χαιρετίσματα από την Αθήνα και τη Θεσσαλονίκη, επισυναπτόμενα έγγραφα", true},
        {"CJK", u"三月份发票：来自北京和上海的问候，请查收附件中的文件和数据表，谢谢您的合作与支持", true},
        {"emoji", u"😀😁😂🤣😃😄😅😆😉😊😋😎😍😘🥰😗😙😚🙂🤗🤩🤔🤨😐😑😶🙄😏😣😥", true},
        {"no cut on thirds", noThirds, false},
        {"ASCII run too long to fold", std::u16string(901, u'x'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string v = u->EncodeHeaderValue(c.text.c_str(), 1);
        EXPECT_EQ(u->DecodeHeaderValue(v.c_str()), c.text);
        std::vector<std::string> words;
        // Splits at blanks, which cannot occur inside a Base64 word. After the last word sp is
        // v.size(), so at becomes one more than that and the loop ends.
        for (std::size_t at = 0, sp; at <= v.size(); at = sp + 1) {
            sp = v.find(' ', at);
            if (sp == std::string::npos) sp = v.size();
            words.push_back(v.substr(at, sp - at));
        }
        // At least two words are needed, or the padding check below, which skips the last word,
        // would test nothing.
        ASSERT_GT(words.size(), 1u);
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string& w = words[i];
            // 75 characters is the limit RFC 2047 sets for one encoded word.
            EXPECT_LE(w.size(), 75u) << w;
            // This has to stop the test on failure: the next line cuts off exactly these 10
            // characters and the closing "?=", 12 in all.
            ASSERT_EQ(w.rfind("=?utf-8?B?", 0), 0u) << w;
            std::string bytes = Base64DecodeString(w.substr(10, w.size() - 12));
            // A character split between two words would leave half a sequence in each, which
            // decodes to U+FFFD.
            EXPECT_EQ(w32::text::utf8ToUtf16(bytes).find(u'\uFFFD'), std::u16string::npos) << w;
            // The last word takes whatever is left, so it may end in '=' padding.
            if (c.padFree && i + 1 < words.size()) {
                EXPECT_EQ(bytes.size() % 3, 0u) << w;
            }
        }
    }
    // A run that still fits a line stays plain.
    std::u16string run900 = u"see " + std::u16string(900, u'x');
    EXPECT_EQ(u->EncodeHeaderValue(run900.c_str(), 1), w32::text::utf16ToUtf8(run900));
}

// Returns the field as it goes to the stream, name and folded value. Write adds no line end after
// the value, so the tests can compare the result exactly.
std::string written(Lib& lib, CHeaderField& f) {
    MemoryStream out;
    {
        CLazyStreamWriter w(&out, lib.ctx());
        f.Write(w);
        // The writer buffers, so its data has to be flushed before the memory stream is read.
        w.Flush();
    }
    return out.data;
}

TEST(MimeHeaderField, FoldingBreaksOnlyWhereEnoughIsLeft) {
    Lib lib;
    std::string v118(118, 'x');
    // Blanks at 10, 20 and so on up to 110 offer plenty of places to break. The line still stays
    // whole, because too little would be left after a break.
    for (int i = 10; i < 118; i += 10) v118[i] = ' ';
    CHeaderField a("X-Long", v118, lib.ctx());
    EXPECT_EQ(written(lib, a), "X-Long: " + v118);

    std::string v200;
    while (v200.size() < 200) v200 += "word ";
    v200.resize(200);
    CHeaderField b("X-Words", v200, lib.ctx());
    // The search starts at 79 within the value, not counting the name. Blanks stand at 4, 9, 14
    // and so on, so this one is at 79 itself and the first line holds 9 + 79 = 88 characters.
    std::size_t firstBreak = v200.find(' ', 79);
    std::string wb = written(lib, b);
    EXPECT_EQ(wb.substr(0, wb.find("\r\n")), "X-Words: " + v200.substr(0, firstBreak));
    std::string unfoldedWords = wb.substr(9);
    // Only the line ends are removed. The break goes in front of a blank already in the value, and
    // that blank begins the next line, so nothing else was added.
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
    // A break after a comma has no blank to use, so a tab is written in its place. Three
    // characters have to go to get the list back.
    for (std::size_t p; (p = unfolded.find("\r\n\t")) != std::string::npos;) unfolded.erase(p, 3);
    EXPECT_EQ(unfolded, list);
    CHeaderField subject("Subject", list, lib.ctx());
    EXPECT_EQ(written(lib, subject), "Subject: " + list);
    // The gateway's lists end every address with ';'.
    std::string sink;
    // Each address takes 27 characters, so the 2700 in all cannot stay on one line. There are no
    // blanks or commas, which leaves the ';' as the only place to break.
    for (int i = 0; i < 100; ++i) sink += "+4922112345" + std::to_string(100 + i) + "@fax.example;";
    CHeaderField sinkTo("To", sink, lib.ctx());
    std::string st = written(lib, sinkTo);
    for (std::size_t at = 0, e; at < st.size(); at = e + 2) {
        e = st.find("\r\n", at);
        if (e == std::string::npos) e = st.size();
        // 998 characters, without the line end, is the longest line the Internet message format
        // allows.
        EXPECT_LE(e - at, 998u);
    }
    EXPECT_NE(st.find(";\r\n\t"), std::string::npos);
    std::string sinkUnfolded = st.substr(4);
    for (std::size_t p; (p = sinkUnfolded.find("\r\n\t")) != std::string::npos;) sinkUnfolded.erase(p, 3);
    EXPECT_EQ(sinkUnfolded, sink);
    // Encoded words: every continuation line holds one word within 76
    // characters, inside a quoted file name too.
    for (const char* name : {"Subject", "Content-Disposition"}) {
        SCOPED_TRACE(name);
        std::u16string text(200, u'ü');
        // 200 characters of 2 bytes make 400 bytes. At 42 bytes a word, as above, that gives nine
        // full words and one of 22 bytes.
        std::string words = lib.ctx()->EncodeHeaderValue(text.c_str(), 1);
        // The quoted form puts the blanks between the words inside quotes. They must still serve
        // as break points, unlike the blank in a plain quoted name further down.
        std::string value = std::string(name) == "Subject" ? words : "attachment; filename=" + QuoteValue(words);
        CHeaderField f(name, value, lib.ctx());
        std::string out = written(lib, f);
        for (std::size_t at = 0, e; at < out.size(); at = e + 2) {
            e = out.find("\r\n", at);
            if (e == std::string::npos) e = out.size();
            if (at == 0) continue;  // the name and the first word
            // The blank that separates two words starts the continuation line, so removing the
            // line ends alone restores the value.
            EXPECT_EQ(out[at], ' ');
            EXPECT_LE(e - at, 76u) << out.substr(at, e - at);
        }
        std::string unfolded = out;
        for (std::size_t p; (p = unfolded.find("\r\n")) != std::string::npos;) unfolded.erase(p, 2);
        EXPECT_EQ(unfolded, std::string(name) + ": " + value);
    }
    // Quoted white space is no break point.
    std::string quoted = "attachment; filename=\"" + std::string(60, 'a') + " " + std::string(60, 'b') + "\"";
    // The value has 144 characters, more than the 118 that stayed whole above, and still no break
    // may appear, since one inside the quotes would alter the file name.
    CHeaderField cd("Content-Disposition", quoted, lib.ctx());
    EXPECT_EQ(written(lib, cd), "Content-Disposition: " + quoted);
}

TEST(MimeHeaderField, ValuesAndCache) {
    Lib lib;
    CHeaderField f("Subject", "=?utf-8?B?R3LDvMOfZQ==?=", lib.ctx());
    EXPECT_EQ(f.GetValueW(), u"Grüße");
    // GetValueW has already decoded the old value, so SetValue must discard that cached text or
    // the next line would still see "Grüße".
    EXPECT_TRUE(f.SetValue("plain"));
    EXPECT_EQ(f.GetValueW(), u"plain");
    EXPECT_FALSE(f.SetValue("evil\r\nBcc: victim@example.com"));
    // The explicit length of 8 carries the zero byte into the call; as a plain C string the value
    // would end after "nul".
    EXPECT_FALSE(f.SetValue(std::string_view("nul\0byte", 8)));
    EXPECT_EQ(f.Value(), "plain");
    // SetValueW accepts the line end that SetValue refuses, because encoding hides it: the raw
    // value has no '\r', and decoding gives the whole text back.
    f.SetValueW(u"Grüße\r\nBcc: x");
    EXPECT_EQ(f.Value().find('\r'), std::string::npos);
    EXPECT_EQ(f.GetValueW(), u"Grüße\r\nBcc: x");
}

TEST(MimeHeaderField, ParametersAndHelpers) {
    Lib lib;
    CUtils* u = lib.ctx();
    EXPECT_EQ(u->GetHeaderParameter("attachment; filename=\"a;b.txt\"", "filename"), u"a;b.txt");
    // When a parameter occurs twice, the last one wins.
    EXPECT_EQ(u->GetHeaderParameter("attachment; filename=first; filename=second", "filename"), u"second");
    // Parameter names match in any case, blanks around the '=' are skipped, and an encoded word is
    // decoded even inside quotes.
    EXPECT_EQ(u->GetHeaderParameter("attachment;  filename = \"=?utf-8?B?R3LDvMOfZQ==?=.pdf\"", "FILENAME"),
              u"Grüße.pdf");
    EXPECT_EQ(u->GetHeaderParameter("attachment; filename=\"say \\\"hi\\\" \\\\ bye\"", "filename"),
              u"say \"hi\" \\ bye");
    EXPECT_EQ(u->GetHeaderParameter("filename=\"x\"", "filename"), u"");  // the main value is no parameter
    // A parameter without '=' gives an empty string, the same result as a missing one, so callers
    // cannot tell the two apart.
    EXPECT_EQ(u->GetHeaderParameter("attachment; size", "size"), u"");

    using V = std::vector<std::string>;
    // A separator at the end adds no empty piece, but two in a row do, as the next line shows.
    EXPECT_EQ(SplitParameters("a;b;", ';'), (V{"a", "b"}));
    EXPECT_EQ(SplitParameters("a;;b", ';'), (V{"a", "", "b"}));
    // A separator inside quotes does not split, and the pieces keep their quotes; UnquoteValue is
    // what removes them.
    EXPECT_EQ(SplitParameters("a;\"b;c\";d", ';'), (V{"a", "\"b;c\"", "d"}));
    // The escaped quote does not close the quoted part, so the ';' after it is still protected.
    EXPECT_EQ(SplitParameters("a;\"b\\\";c\";d", ';'), (V{"a", "\"b\\\";c\"", "d"}));
    EXPECT_EQ(SplitParameters("", ';'), V{});

    // Reading stops at the closing quote, and whatever follows is dropped.
    EXPECT_EQ(UnquoteValue("\"abc\" rest"), "abc");
    EXPECT_EQ(UnquoteValue("\\\"abc"), "abc");
    EXPECT_EQ(UnquoteValue("plain"), "plain");
    // A backslash escapes only a quote or another backslash, so a Windows path without quotes
    // comes through whole.
    EXPECT_EQ(UnquoteValue("C:\\dir\\f.txt"), "C:\\dir\\f.txt");  // other backslashes stay
    EXPECT_EQ(QuoteValue("a\"b\\c"), "\"a\\\"b\\\\c\"");

    EXPECT_EQ(HexPairToByte('E', '9'), 0xE9);
    EXPECT_EQ(HexPairToByte('e', '9'), 0xE9);
    EXPECT_EQ(HexPairToByte('0', '0'), 0);
    // An invalid digit in either place gives -1. Valid pairs give 0 to 255, so the result has to
    // be kept in a type wider than a byte until it has been checked.
    EXPECT_EQ(HexPairToByte('G', '0'), -1);
    EXPECT_EQ(HexPairToByte('0', 'z'), -1);
}

}  // namespace
