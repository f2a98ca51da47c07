// Transfer codecs: the encoders' line rules, the decoders' tolerance, the
// choice of encoding by field value, and a cross-check with Python's
// base64, binascii, quopri and email.header on random inputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "mimetest.h"
#include <unistd.h>

#include "w32/file.h"
#include "w32/text.h"

using namespace mime;
using mimetest::Lib;

namespace {

// QPBinary is quoted-printable with the binary flag set, which encodes line ends as well.
enum class Enc { Base64, QP, QPBinary, UU };

// Sends in through a sandbox file, one encoder and a second file, and returns what arrived there.
// The reader and the writer live in an inner scope, so both are gone before the output is read
// back.
std::string encode(Lib& lib, Enc e, const std::string& in, int dotStuffing = 0) {
    StreamRef src = lib.file(in);
    StreamRef dst = lib.output();
    {
        CStreamTextReader r(lib.ctx());
        r.Attach(src.get());
        CLazyStreamWriter w(dst.get(), lib.ctx());
        switch (e) {
        // Base64 takes no dot flag: its alphabet has no dot, so no line can start with one.
        case Enc::Base64: Base64EncodeStream(r, w); break;
        case Enc::QP: QuotedPrintableEncodeStream(r, w, dotStuffing); break;
        case Enc::QPBinary: QuotedPrintableEncodeStream(r, w, dotStuffing, true); break;
        case Enc::UU: UUEncodeStream(r, w, dotStuffing); break;
        }
        // The writer may still hold bytes, which have to reach dst before readAll looks at it.
        w.Flush();
    }
    return mimetest::readAll(dst.get());
}

// Feeds lines the way the parser does: the first as it is, later ones after
// CR LF; `lines` split at CR LF.
std::string decode(Lib& lib, TransferEncoding e, const std::string& text) {
    StreamRef dst = lib.output();
    {
        auto d = CreateDecoder(e, dst.get(), lib.ctx());
        std::size_t start = 0;
        bool first = true;
        // For ab CR LF cd the decoder gets Write of ab, Put of CR, Put of LF and Write of cd. Text
        // that ends in CR LF gives one more, empty line, so the closing line end is passed on too.
        for (;;) {
            std::size_t eol = text.find("\r\n", start);
            std::string line = text.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
            if (!first) {
                d->Put('\r');
                d->Put('\n');
            }
            first = false;
            d->Write(line.data(), static_cast<unsigned>(line.size()));
            if (eol == std::string::npos) break;
            start = eol + 2;
        }
        d->Finish();
    }
    return mimetest::readAll(dst.get());
}

// Saving and parsing have a column each because they differ on one value: b is Binary when saving
// and Base64 when parsing. The first two rows show that case and outer blanks do not count, while
// base64x shows that the whole value must match and that unknown values fall back to Identity.
TEST(MimeCodecs, EncodingChoiceByFieldValue) {
    struct Case {
        const char* value;
        TransferEncoding save, parse;
    } cases[] = {
        {"  Base64  ", TransferEncoding::Base64, TransferEncoding::Base64},
        {"BASE64", TransferEncoding::Base64, TransferEncoding::Base64},
        {"quoted-printable", TransferEncoding::QuotedPrintable, TransferEncoding::QuotedPrintable},
        {"uuencode", TransferEncoding::UUEncode, TransferEncoding::UUEncode},
        {"x-uuencode", TransferEncoding::UUEncode, TransferEncoding::UUEncode},
        {"x-uue", TransferEncoding::UUEncode, TransferEncoding::UUEncode},
        {"binary", TransferEncoding::Binary, TransferEncoding::Binary},
        {"b", TransferEncoding::Binary, TransferEncoding::Base64},
        {"7bit", TransferEncoding::Identity, TransferEncoding::Identity},
        {"8bit", TransferEncoding::Identity, TransferEncoding::Identity},
        {"", TransferEncoding::Identity, TransferEncoding::Identity},
        {"base64x", TransferEncoding::Identity, TransferEncoding::Identity},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodingForSave(c.value), c.save) << c.value;
        EXPECT_EQ(EncodingForParse(c.value), c.parse) << c.value;
    }
    // A field that is missing altogether counts as an empty one.
    EXPECT_EQ(EncodingForSave(nullptr), TransferEncoding::Identity);
}

TEST(MimeCodecs, Base64StreamLines) {
    Lib lib;
    std::string b57 = encode(lib, Enc::Base64, std::string(57, 'x'));
    // 57 bytes are 19 groups of 3 and give 76 characters, a full line, plus CR LF.
    EXPECT_EQ(b57.size(), 78u);
    EXPECT_EQ(b57.substr(76), "\r\n");
    std::string b58 = encode(lib, Enc::Base64, std::string(58, 'x'));
    // The 58th byte opens a second line with one padded group, 78 + 4. That short last line gets
    // no CR LF, unlike a full one.
    EXPECT_EQ(b58.size(), 82u);
    EXPECT_EQ(b58.substr(0, 78), b57);
    EXPECT_EQ(b58.substr(78), "eA==");
    EXPECT_EQ(encode(lib, Enc::Base64, ""), "");
    // Across the encoder's own blocks: every full line ends with CR LF.
    std::string big(57 * 2000 + 5, 'q');
    std::string eb = encode(lib, Enc::Base64, big);
    // 2000 full lines of 78, then 5 bytes that make two groups, 8 characters, without a line end.
    EXPECT_EQ(eb.size(), 78u * 2000 + 8);
    EXPECT_EQ(Base64DecodeString(eb), big);
}

TEST(MimeCodecs, Base64PaddingOfStringAndStream) {
    Lib lib;
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"", ""}};
    // One table drives the string encoder, the stream encoder and the string decoder, so the three
    // have to agree on 0, 1 and 2 padding characters and on empty input.
    for (const Case& c : cases) {
        EXPECT_EQ(Base64EncodeString(c.in), c.out);
        EXPECT_EQ(encode(lib, Enc::Base64, c.in), c.out);
        EXPECT_EQ(Base64DecodeString(c.out), c.in);
    }
}

TEST(MimeCodecs, Base64StringDecodeStaysInBounds) {
    // Inputs that stop inside a group or hold foreign characters. Two characters left over carry
    // one byte and three carry two, but a single one has just 6 bits and gives nothing. Foreign
    // characters are skipped without breaking the group, so Y*W!Jj reads as YWJj.
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"YQ", "a"},         {"YWI", "ab"},      {"Y", ""},          {"YWJjZA", "abcd"},
        {"YW\r\nJj", "abc"}, {"Y*W!Jj", "abc"},  {"YQ=", "a"},       {"=", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Base64DecodeString(c.in), c.out) << c.in;
}

TEST(MimeCodecs, QuotedPrintableEncoderTable) {
    Lib lib;
    // 100 letters are split by a soft break into 76 and 24. Only the pair CR LF stays a line end;
    // a CR or LF alone is data and becomes =0D or =0A, so CR CR LF gives =0D and then a line end.
    struct Case {
        std::string in;
        // With 1, a dot that opens an output line is doubled. This also holds after a soft break:
        // in the last case the dot follows 76 letters, lands first on the new line and becomes
        // two.
        int dots;
        std::string out;
    } cases[] = {
        {std::string(100, 'a'), 0, std::string(76, 'a') + "=\r\n" + std::string(24, 'a')},
        {"a=b", 0, "a=3Db"},
        {"a\r\nb", 0, "a\r\nb"},
        {"a\rb", 0, "a=0Db"},
        {"a\nb", 0, "a=0Ab"},
        {"a\r", 0, "a=0D"},
        {"a\r\r\nb", 0, "a=0D\r\nb"},
        {"\xE9t\xE9", 0, "=E9t=E9"},
        {"tab\there", 0, "tab\there"},
        // White space that would end a line is encoded, so that decoders
        // that strip it lose nothing.
        {"a \r\nb\t", 0, "a=20\r\nb=09"},
        {".a\r\n.b", 1, "..a\r\n..b"},
        {".a\r\n.b", 0, ".a\r\n.b"},
        {std::string(76, 'a') + ".b", 1, std::string(76, 'a') + "=\r\n..b"},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(lib, Enc::QP, c.in, c.dots), c.out) << c.in;
    // Bodies that are not text keep their line ends as bytes.
    EXPECT_EQ(encode(lib, Enc::QPBinary, "a\r\nb\rc\n"), "a=0D=0Ab=0Dc=0A");
    EXPECT_EQ(encode(lib, Enc::QPBinary, std::string(80, '\n')),
              [] {
                  std::string s;
                  // The expected text has a soft break before the escapes with index 26, 52 and
                  // 78, so no escape is split between lines. Testing i first keeps a break from
                  // opening the text.
                  for (int i = 0; i < 80; ++i) s += (i && i % 26 == 0 ? "=\r\n=0A" : "=0A");
                  return s;
              }());
}

TEST(MimeCodecs, UUEncoderLines) {
    Lib lib;
    // A uuencoded line starts with its byte count plus 32, and 14 + 32 is 46, the dot. That makes
    // 14 bytes the right length to try dot stuffing, which puts one more dot in front and changes
    // nothing else.
    std::string e = encode(lib, Enc::UU, std::string(14, 'x'));
    EXPECT_EQ(e[0], '.');
    EXPECT_EQ(e.substr(e.size() - 2), "\r\n");
    std::string d = encode(lib, Enc::UU, std::string(14, 'x'), 1);
    EXPECT_EQ(d, "." + e);
    // A zero 6-bit value is a grave accent, never a space.
    std::string z = encode(lib, Enc::UU, std::string(3, '\0'));
    // The count 3 + 32 is 35, the # sign, and three zero bytes make four 6-bit values of 0.
    EXPECT_EQ(z, "#````\r\n");
    std::string two = encode(lib, Enc::UU, std::string(46, 'y'));
    // A full line holds 45 bytes, and 45 + 32 is 77, the letter M; the 46th byte needs a second
    // line.
    EXPECT_EQ(two.substr(0, 1), "M");
    // The last CR LF is cut off because decode would pass it on as one more, empty line.
    EXPECT_EQ(decode(lib, TransferEncoding::UUEncode, two.substr(0, two.size() - 2)), std::string(46, 'y'));
}

TEST(MimeCodecs, DecodersTable) {
    Lib lib;
    // The uuencoded rows build on #86)C, which is abc: # stands for 3 bytes, and 8, 6, ) and C
    // less 32 are 24, 22, 9 and 35, the four 6-bit values of those letters. A $ in front claims 4
    // bytes. Where a 9 follows, its 25 moved up by two bits is 100, the letter d; where it is
    // missing, the fourth byte is 0.
    struct Case {
        TransferEncoding enc;
        std::string in;
        // The Base64 row with YWJjZA expects abc, while Base64DecodeString makes abcd of the same
        // text: the stream decoder drops an open last group and the string decoder keeps it. In
        // the last uuencoded row, c less 32 is 67, more than 6 bits can hold, so that whole line
        // is dropped.
        std::string out;
    } cases[] = {
        {TransferEncoding::QuotedPrintable, "=E9=e9", "\xE9\xE9"},
        {TransferEncoding::QuotedPrintable, "=ZX", "=ZX"},
        {TransferEncoding::QuotedPrintable, "soft=\r\nbreak", "softbreak"},
        {TransferEncoding::QuotedPrintable, "a_b\r\nc", "a_b\r\nc"},
        {TransferEncoding::QuotedPrintable, "open=", "open"},
        {TransferEncoding::Base64, "YWJj\r\nZGVm", "abcdef"},
        {TransferEncoding::Base64, "YW*Jj", "abc"},
        {TransferEncoding::Base64, "YQ==", "a"},
        {TransferEncoding::Base64, "YWI=", "ab"},
        {TransferEncoding::Base64, "YWJjZA", "abc"},  // a last group left open writes nothing
        {TransferEncoding::Identity, "as\r\nis", "as\r\nis"},
        {TransferEncoding::UUEncode, "#86)C", "abc"},
        // As uudecode and Python's binascii read them: characters the line
        // lacks count as 0, characters beyond the count are left, a space
        // is 0 as a grave accent is.
        {TransferEncoding::UUEncode, "$86)C", std::string("abc\0", 4)},
        {TransferEncoding::UUEncode, "$86)C`````", std::string("abc\0", 4)},
        {TransferEncoding::UUEncode, "$86)C````", std::string("abc\0", 4)},
        {TransferEncoding::UUEncode, "$86)C9   ", "abcd"},
        {TransferEncoding::UUEncode, "$86)C9", "abcd"},
        {TransferEncoding::UUEncode, "`", ""},
        {TransferEncoding::UUEncode, " ", ""},
        // "begin" and "end" lines are no data, nor is text after "end" or a
        // line outside the alphabet.
        {TransferEncoding::UUEncode, "begin 644 a.txt\r\n#86)C\r\n \r\nend\r\n#86)C\r\nbye", "abc"},
        {TransferEncoding::UUEncode, "Here it is:\r\nbegin 644 a\r\n#86)C\r\nEND  \r\n", "abc"},
        {TransferEncoding::UUEncode, "#86)c\r\n#86)C", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(lib, c.enc, c.in), c.out) << static_cast<int>(c.enc) << " " << c.in;
}

TEST(MimeCodecs, UUDecoderRefusesBytes) {
    Lib lib;
    StreamRef dst = lib.output();
    CUUDecoder d(dst.get(), lib.ctx());
    // A line end may come byte by byte, which is how decode sends it, so these two calls must not
    // throw. The data byte after them must.
    d.Put('\r');
    d.Put('\n');
    try {
        d.Put('x');
        FAIL() << "no exception";
    } catch (const CNotImplException& e) {
        EXPECT_EQ(e.GetCode(), w32::E_NOTIMPL);
        EXPECT_EQ(std::u16string(e.GetMessage()), u"UUDecoder does not support writing on byte basis");
    }
}

std::string readFile(const std::string& p) { return ulvtest::readFile(p); }

// Works in both directions: the first loop writes each input and its encoded forms for
// crosscheck.py, and the last loop decodes the files with py names and compares them with the
// inputs kept in raws and texts. The number in a file name is the index into both vectors, so the
// two loops have to count alike.
TEST(MimeCodecs, CrossCheckWithPython) {
    // A machine without this interpreter skips the test and does not fail it.
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    Lib lib;
    std::string dir = lib.path("cross");
    w32::CreateDirectoryA(dir.c_str(), nullptr);
    // The fixed seed gives the same inputs on each run, so a case number from a failure message
    // can be looked at again. Adding or removing a call to rng changes the inputs after it.
    std::mt19937 rng(20261215);
    const int kCases = 60;
    std::vector<std::string> raws;
    std::vector<std::u16string> texts;
    for (int i = 0; i < kCases; ++i) {
        // The first 20 cases have 0 to 7 bytes, where empty input and open groups are likely; the
        // others have up to 2999, enough for many lines.
        std::size_t len = rng() % (i < 20 ? 8 : 3000);
        std::string raw(len, '\0');
        int kind = i % 3;  // binary, any text bytes, CR LF text with blanks before line ends
        const char alphabet[] = "ab .=\t\r\nxyz\xE9";
        const char lines[] = "ab .=\t\t  x\xE9";  // CR LF only, blanks before line ends
        // sizeof counts the closing zero of each literal, so the indexes take 1 off to keep it out
        // of the data. In the third kind a CR LF is stored as a pair and k moves on by one more;
        // the test of k + 1 keeps the pair inside the string.
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (kind == 0)
                raw[k] = static_cast<char>(rng() & 0xFF);
            else if (kind == 1)
                raw[k] = alphabet[rng() % (sizeof alphabet - 1)];
            else if (k + 1 < raw.size() && rng() % 12 == 0)
                raw[k] = '\r', raw[++k] = '\n';
            else
                raw[k] = lines[rng() % (sizeof lines - 1)];
        }
        raws.push_back(raw);
        std::u16string text;
        std::size_t tl = rng() % 90;
        for (std::size_t k = 0; k < tl; ++k) {
            // 0 to 3 give a lower-case letter, 4 a space, 5 and 6 a character from 0xC0 to 0x1BF,
            // 7 and 8 one from 0x4E00 to 0x5DFF, and 9 one beyond 0xFFFF. That last kind adds two
            // units, so text can be longer than tl.
            unsigned r = rng() % 10;
            if (r < 4)
                text.push_back(static_cast<char16_t>('a' + rng() % 26));
            else if (r < 5)
                text.push_back(u' ');
            else if (r < 7)
                text.push_back(static_cast<char16_t>(0xC0 + rng() % 0x100));
            else if (r < 9)
                text.push_back(static_cast<char16_t>(0x4E00 + rng() % 0x1000));
            else {
                char32_t cp = 0x1F600 + rng() % 64;
                // UTF-16 needs a surrogate pair here: 0x1F600 less 0x10000 is 0xF600, whose upper
                // ten bits give 0xD83D and lower ten bits 0xDE00.
                text.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            }
        }
        texts.push_back(text);
        std::string n = std::to_string(i);
        ASSERT_TRUE(ulvtest::writeFile(dir + "/raw_" + n + ".bin", raw));
        ASSERT_TRUE(ulvtest::writeFile(dir + "/b64_" + n + ".txt", encode(lib, Enc::Base64, raw)));
        ASSERT_TRUE(ulvtest::writeFile(dir + "/qp_" + n + ".txt", encode(lib, Enc::QP, raw)));
        ASSERT_TRUE(ulvtest::writeFile(dir + "/uu_" + n + ".txt", encode(lib, Enc::UU, raw)));
        ASSERT_TRUE(ulvtest::writeFile(dir + "/text_" + n + ".txt", w32::text::utf16ToUtf8(text)));
        ASSERT_TRUE(ulvtest::writeFile(dir + "/word_" + n + ".txt", lib.ctx()->EncodeHeaderValue(text.c_str(), 1)));
    }
    // 2>&1 sends the script's error text into the same pipe, so that it appears in the failure
    // message.
    std::string cmd = "/usr/bin/python3 " MIME_TEST_DIR "/crosscheck.py " + dir + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    // All output is collected before pclose, which waits for the script and returns its status.
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int rc = pclose(p);
    // EXPECT lets the loop below run even when the script reports a difference, so both directions
    // are seen in one run.
    EXPECT_EQ(rc, 0) << out;
    for (int i = 0; i < kCases; ++i) {
        std::string n = std::to_string(i);
        EXPECT_EQ(decode(lib, TransferEncoding::Base64, readFile(dir + "/pyb64_" + n + ".txt")), raws[i]) << i;
        // Python's quoted-printable encoder works on lines: CR LF text only.
        if (i % 3 == 2) {
            std::string qp = decode(lib, TransferEncoding::QuotedPrintable, readFile(dir + "/pyqp_" + n + ".txt"));
            EXPECT_EQ(qp, raws[i]) << i;
        }
        // Python's uuencoder writes a space for 0, as classic uuencode does.
        EXPECT_EQ(decode(lib, TransferEncoding::UUEncode, readFile(dir + "/pyuu_" + n + ".txt")), raws[i]) << i;
        // Python folds between words; unfolded, only the space stays.
        std::string word = readFile(dir + "/pyword_" + n + ".txt");
        std::erase(word, '\n');
        EXPECT_EQ(lib.ctx()->DecodeHeaderValue(word.c_str()), texts[i]) << i << " " << word;
    }
}

}  // namespace
