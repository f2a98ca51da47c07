// bxutf8conv loaded by path, as its callers load it: formats, conversions
// both ways (cross-checked with iconv and Python's strict codecs), the
// examined width, and what a failed conversion leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "bxutf8conv.h"
#include "sandbox.h"
#include "targetrig.h"
#include "tools.h"
#include "w32/module.h"

namespace {

using GetFormat = int (*)(const char*, int*);
using ToUtf8 = int (*)(const char*, const char*);
using FromUtf8 = int (*)(const char*, const char*, std::uint32_t);
using Examine = int (*)(const char*, int*);

// U+FEFF in UTF-8. None of its three bytes is zero, so the plain literal is taken whole; rows with
// a zero byte have to give std::string a length instead.
const std::string kMark = "\xEF\xBB\xBF";

// The module and its four entry points are static and looked up once for the suite, while box_
// belongs to the fixture object, which gtest builds anew for each test. Files therefore do not
// pass from one test to the next, but the loaded library, with whatever state it keeps, does.
class Converter : public testing::Test {
protected:
    static void SetUpTestSuite() {
        module_ = w32::LoadLibraryA(ULV_PROGRAM_DIR "/bxutf8conv.so");
        // A fatal assert leaves the function here, before the lookups would be made with a null
        // module.
        ASSERT_NE(module_, nullptr);
        // The casts are not checked by the compiler: the aliases above must match the exported
        // signatures by hand, or the calls go wrong at run time.
        getFormat_ = reinterpret_cast<GetFormat>(w32::GetProcAddress(module_, "bxutf8conv_gettextfileformat"));
        toUtf8_ = reinterpret_cast<ToUtf8>(w32::GetProcAddress(module_, "bxutf8conv_converttextfiletoUTF8"));
        fromUtf8_ = reinterpret_cast<FromUtf8>(w32::GetProcAddress(module_, "bxutf8conv_convertUTF8textfileto"));
        examine_ = reinterpret_cast<Examine>(w32::GetProcAddress(module_, "bxutf8conv_examineUTF8textfile"));
        // One check for the four lookups, so a missing export stops here and not as a call through
        // a null pointer inside a test.
        ASSERT_TRUE(getFormat_ && toUtf8_ && fromUtf8_ && examine_);
    }

    // Reports a failed write with EXPECT, because a fatal assert cannot be used in a function that
    // returns a value. The helpers below pass fixed names, so within one test a case writes over
    // the file of the case before it.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = box_.path(name);
        EXPECT_TRUE(ulvtest::writeFile(path, bytes));
        return path;
    }
    int formatOf(const std::string& bytes) {
        // No format has the value -1, so a call that returns 0 without setting its output still
        // fails the comparison.
        int format = -1;
        EXPECT_EQ(getFormat_(file("fmt.txt", bytes).c_str(), &format), 0);
        return format;
    }
    // Converts bytes with flags; the result code, and the output in *out.
    int fromUtf8(const std::string& bytes, std::uint32_t flags, std::string* out) {
        const std::string dst = box_.path("out.bin");
        // Clears the output of the previous case. Without this, a failed conversion could be
        // judged by an old file, and the callers' check that no output exists would mean nothing.
        // Removing a file that is not there is no error.
        std::filesystem::remove(dst);
        // The path string from file() is a temporary that lives until the call has returned, so
        // its c_str() holds for the whole conversion.
        const int r = fromUtf8_(file("in.txt", bytes).c_str(), dst.c_str(), flags);
        *out = ulvtest::readFile(dst);
        return r;
    }
    int toUtf8(const std::string& bytes, std::string* out) {
        const std::string dst = box_.path("out.bin");
        // Same reason as in fromUtf8: both helpers share out.bin, and a test looks for its absence
        // after a failure.
        std::filesystem::remove(dst);
        const int r = toUtf8_(file("in.txt", bytes).c_str(), dst.c_str());
        *out = ulvtest::readFile(dst);
        return r;
    }
    // Passes the caller's pointer straight on; the callers preset the width to -1 to see whether
    // it was set.
    int widthOf(const std::string& bytes, int* width) { return examine_(file("ex.txt", bytes).c_str(), width); }
    // Names in the sandbox folder other than the test's own files.
    int leftovers() {
        int n = 0;
        // Looks at names directly in the folder, not in subfolders. rfind with position 0 can
        // match just at the start, so this is a test for the prefix "u8c"; other names are not
        // counted.
        for (const auto& e : std::filesystem::directory_iterator(box_.dir()))
            if (e.path().filename().string().rfind("u8c", 0) == 0) ++n;
        return n;
    }

    ulvtest::Sandbox box_;
    static inline w32::HMODULE module_ = nullptr;
    static inline GetFormat getFormat_ = nullptr;
    static inline ToUtf8 toUtf8_ = nullptr;
    static inline FromUtf8 fromUtf8_ = nullptr;
    static inline Examine examine_ = nullptr;
};

// The codes are 1 for the UTF-8 mark, 2 for FF FE, 3 for FE FF, 4 for the text &#xFEFF; and 0 for
// the rest. A mark has to be complete: EF BB without BF gives 0, and so does &#xFEFF without its
// semicolon. An empty file is format 0 and not an error.
TEST_F(Converter, FormatsByTheirFirstBytes) {
    const struct {
        std::string bytes;
        int format;
    } cases[] = {
        {"", 0},
        {"\xFF", 0},
        {"ab", 0},
        {"\xEF\xBB", 0},
        {kMark, 1},
        {kMark + "text", 1},
        {"\xFF\xFE", 2},
        {std::string("\xFE\xFF\x00\x41", 4), 3},
        {"&#xFEFF;", 4},
        {"&#xFEFF;&#x00E9;", 4},
        {"&#xFEFF", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(formatOf(c.bytes), c.format) << testing::PrintToString(c.bytes);
}

TEST_F(Converter, BadArgumentsAndMissingFiles) {
    int out = 0;
    // The source is real and marked, so where it is used below the other argument is what causes
    // the refusal.
    const std::string src = file("a.txt", kMark + "x");
    EXPECT_EQ(getFormat_(nullptr, &out), 5);
    EXPECT_EQ(getFormat_("", &out), 5);
    EXPECT_EQ(getFormat_(src.c_str(), nullptr), 5);
    // A name that cannot be opened gives 2, apart from the 5 for null or empty arguments.
    EXPECT_EQ(getFormat_(box_.path("missing").c_str(), &out), 2);
    EXPECT_EQ(toUtf8_(src.c_str(), ""), 5);
    EXPECT_EQ(toUtf8_(box_.path("missing").c_str(), box_.path("o").c_str()), 2);
    EXPECT_EQ(examine_(src.c_str(), nullptr), 5);
    EXPECT_EQ(examine_(box_.path("missing").c_str(), &out), 2);
    EXPECT_EQ(fromUtf8_(src.c_str(), nullptr, 1), 5);
    // Targets run from 0 to 4, so 5 is refused as an argument, and the next check makes sure that
    // no destination was created on the way.
    EXPECT_EQ(fromUtf8_(src.c_str(), box_.path("o5").c_str(), 5), 5);
    EXPECT_FALSE(std::filesystem::exists(box_.path("o5")));
    // The source exists here; the 2 comes from the destination's folder, which does not.
    EXPECT_EQ(fromUtf8_(src.c_str(), box_.path("nofolder/o").c_str(), 1), 2);
}

// Unmarked input is read as ISO 8859-1, so E9 becomes C3 A9. A surrogate pair is joined before it
// is written: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, in UTF-8 F0 9F 98 80. An
// unpaired surrogate gives 4, as does a source that starts with &#xFEFF;.
TEST_F(Converter, ToUtf8) {
    const struct {
        std::string in;
        int result;
        std::string out;  // without the mark
    } cases[] = {
        {std::string("\xFF\xFE\x41\x00", 4), 0, "A"},
        {std::string("\xFE\xFF\x00\x41\x20\xAC", 6), 0, "A\xE2\x82\xAC"},
        {std::string("\xFF\xFE", 2), 0, ""},                               // a file with only a mark
        {std::string("\xFF\xFE\x41\x00\x42", 5), 0, "A"},                  // odd length: the last byte ignored
        {std::string("\xFF\xFE\xFF\xFE\x42\x00", 6), 0, "B"},              // U+FEFF inside is not written
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), 0, "\xF0\x9F\x98\x80"},  // a pair is one character
        {std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), 0, "\xF0\x9F\x98\x80"},
        {std::string("\xFF\xFE\x00\xDE\x41\x00", 6), 4, ""},               // lone low surrogate
        {std::string("\xFF\xFE\x3D\xD8\x41\x00", 6), 4, ""},               // high surrogate, no partner
        {std::string("\xFF\xFE\x3D\xD8", 4), 4, ""},                       // high surrogate at the end
        {"\xE9t\xE9", 0, "\xC3\xA9t\xC3\xA9"},                             // ISO 8859-1
        {std::string("a\0b", 3), 0, std::string("a\0b", 3)},
        {"", 0, ""},
        {"&#xFEFF;&#x00E9;", 4, ""},                                       // references: no conversion
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(toUtf8(c.in, &out), c.result) << testing::PrintToString(c.in);
        if (c.result == 0) {
            // Successful output starts with the mark even when the source is empty, so the table
            // leaves it out and it is added here.
            EXPECT_EQ(out, kMark + c.out) << testing::PrintToString(c.in);
        } else {
            // After a failure the destination must not exist at all; an empty or half-written file
            // would be wrong too.
            EXPECT_FALSE(std::filesystem::exists(box_.path("out.bin"))) << testing::PrintToString(c.in);
        }
    }
    EXPECT_EQ(leftovers(), 0);
}

TEST_F(Converter, ToUtf8CopiesUtf8AsItStands) {
    // C0 AF is an overlong form and 80 a stray continuation byte. Decoding would lose both, so
    // their survival shows that a source already marked as UTF-8 is copied and not decoded.
    const std::string bytes = kMark + "\xC0\xAF stays \x80";
    std::string out;
    EXPECT_EQ(toUtf8(bytes, &out), 0);
    EXPECT_EQ(out, bytes);
}

// Sources of every kind, made by Python, converted as iconv converts them.
TEST_F(Converter, ToUtf8AgreesWithIconv) {
    // run() leaves the status alone when popen fails, and python() returns early when the script
    // cannot be written. Starting from -1 makes both cases fail the assert below.
    int status = -1;
    // The sample steps through the code points on both sides of the surrogates, which cannot be
    // encoded alone, and skips U+FEFF, which the converter does not write. Python's utf-16 codec
    // puts a mark in front by itself, utf-16-be does not, so be.txt gets FE FF by hand. latin.txt
    // starts with 01 02, which is no mark, and is therefore read as ISO 8859-1.
    utf8test::python(
        "import os\n"
        "d = os.environ['XDG_RUNTIME_DIR']\n"
        "t = ''.join(chr(c) for c in list(range(1, 0xD800, 7)) + list(range(0xE000, 0x110000, 331)) if c != 0xFEFF)\n"
        "open(d + '/le.txt', 'wb').write(t.encode('utf-16'))\n"
        "open(d + '/be.txt', 'wb').write(b'\\xfe\\xff' + t.encode('utf-16-be'))\n"
        "open(d + '/latin.txt', 'wb').write(bytes(range(1, 256)))\n",
        &status);
    ASSERT_EQ(status, 0);
    // The script ended with 0, so the variable is set: os.environ would have raised an error
    // otherwise, and a string cannot be built from null.
    const std::string dir = std::getenv("XDG_RUNTIME_DIR");
    const struct {
        const char* name;
        const char* iconvFrom;
    } cases[] = {{"le.txt", "UTF-16"}, {"be.txt", "UTF-16"}, {"latin.txt", "ISO-8859-1"}};
    for (const auto& c : cases) {
        const std::string src = dir + "/" + c.name;
        const std::string dst = src + ".utf8";
        ASSERT_EQ(toUtf8_(src.c_str(), dst.c_str()), 0) << c.name;
        int rc = -1;
        // With UTF-16 as the source, iconv takes the byte order from the mark and does not pass
        // the mark on, so kMark is added for the comparison.
        const std::string want = utf8test::run(std::string("iconv -f ") + c.iconvFrom + " -t UTF-8 " + src, &rc);
        // Stops when iconv is absent or rejects the sample, since its output would then be no
        // reference.
        ASSERT_EQ(rc, 0) << c.name;
        EXPECT_EQ(ulvtest::readFile(dst), kMark + want) << c.name;
    }
}

// A row's result follows from its flags, and a successful one must match to the byte, mark
// included. The literals "a\x80" "b" are split because a hex escape takes as many hex digits as
// follow, so the b would otherwise become part of the escape.
TEST_F(Converter, FromUtf8Targets) {
    const std::string euro = "\xE2\x82\xAC", emoji = "\xF0\x9F\x98\x80";
    const struct {
        std::string in;
        // The low digit picks the target: 0 is ISO 8859-1, 1 UTF-8, 2 UTF-16 with the low byte
        // first, 3 with the high byte first, 4 ASCII with references. 0x20000 leaves out the
        // target's mark; 0x10000 accepts a source without the UTF-8 mark, which otherwise gives 4.
        std::uint32_t flags;
        int result;
        // Holds the whole file, unlike the table in ToUtf8, because the mark depends on target and
        // flags. Target 0 has no mark even without 0x20000.
        std::string out;
    } cases[] = {
        {kMark + "a\xC3\xA9", 4, 0, "&#xFEFF;a&#x00E9;"},
        {kMark + "\xC3\xA9", 0x20000, 0, "\xE9"},
        {kMark + "\xC3\xA9" + euro, 0x20000, 4, ""},  // U+20AC has no ISO 8859-1 form
        {kMark + "A\xC3\xA9" + euro, 1, 0, kMark + "A\xC3\xA9" + euro},
        {kMark + "A" + euro, 2, 0, std::string("\xFF\xFE\x41\x00\xAC\x20", 6)},
        {kMark + "A" + euro, 3, 0, std::string("\xFE\xFF\x00\x41\x20\xAC", 6)},
        {kMark + emoji, 1, 0, kMark + emoji},
        {kMark + emoji, 2 | 0x20000, 0, std::string("\x3D\xD8\x00\xDE", 4)},
        {kMark + emoji, 3 | 0x20000, 0, std::string("\xD8\x3D\xDE\x00", 4)},
        {kMark + emoji, 4 | 0x20000, 0, "&#x1F600;"},
        {kMark + emoji, 0, 4, ""},
        {kMark + "a\x80" "b", 1 | 0x20000, 0, "ab"},               // stray continuation dropped
        {kMark + "\xC0\xAF" "x", 1 | 0x20000, 0, "x"},             // overlong rejected
        {kMark + "\xED\xA0\x80" "x", 1 | 0x20000, 0, "x"},         // encoded surrogate rejected
        {kMark + "\xF4\x90\x80\x80" "x", 1 | 0x20000, 0, "x"},     // above U+10FFFF rejected
        {kMark + "\xF8\x88\x80\x80\x80" "x", 1 | 0x20000, 0, "x"},  // five-byte form rejected
        {kMark + std::string("a\0b", 3), 1 | 0x20000, 0, "ab"},   // zero bytes never enter the window
        {kMark + "a\xEF\xBB\xBF" "b", 0, 0, "ab"},                // U+FEFF dropped
        {kMark, 2, 0, "\xFF\xFE"},                                // a file with only a mark
        {"plain", 1, 4, ""},
        {"plain\xC3\xA9", 0x10000 | 1, 0, kMark + "plain\xC3\xA9"},
        {std::string("\xFF\xFE\x41\x00", 4), 0x10000 | 0x20000 | 1, 0, "A"},      // any source: undecodable bytes dropped
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(fromUtf8(c.in, c.flags, &out), c.result) << testing::PrintToString(c.in) << " " << c.flags;
        if (c.result == 0) {
            EXPECT_EQ(out, c.out) << testing::PrintToString(c.in) << " " << c.flags;
        } else {
            // Target 0 can fail in the middle of the text, as with the euro sign after a
            // convertible character; the part already converted must not show up as a file.
            EXPECT_FALSE(std::filesystem::exists(box_.path("out.bin")));
        }
    }
    EXPECT_EQ(leftovers(), 0);
}

// A character that straddles every position of the 31-byte window's first
// fill decodes whole.
TEST_F(Converter, SequenceAcrossTheWindow) {
    // The range covers the window's edge whether or not the mark takes up its first three bytes.
    // With the mark counted, the four-byte character lies across bytes 30 and 31 for pads 25 to
    // 27; without it, for pads 28 to 30. The three-byte character behind it crosses at pads 22 and
    // 23, or 25 and 26.
    for (int pad = 20; pad <= 40; ++pad) {
        const std::string text = std::string(pad, 'x') + "\xF0\x9F\x98\x80" + "\xE2\x82\xAC" + "y";
        std::string out;
        ASSERT_EQ(fromUtf8(kMark + text, 1 | 0x20000, &out), 0);
        EXPECT_EQ(out, text) << pad;
        int width = -1;
        ASSERT_EQ(widthOf(kMark + text, &width), 0);
        // The euro sign alone would give 1, so 2 shows that the four-byte character was recognized
        // across the edge.
        EXPECT_EQ(width, 2) << pad;
    }
}

// Arbitrary bytes behind a mark convert as Python's strict decoder reads
// them, each undecodable byte dropped (and U+FEFF left out).
TEST_F(Converter, FromUtf8AgreesWithPython) {
    // Preset for the same reason as in the iconv test: a script that never ran must not pass as a
    // success.
    int status = -1;
    // The fixed seed keeps a failure repeatable. About six draws in ten take a piece from the
    // list, whole characters mixed with broken sequences; the others are single bytes from 1 to
    // 255. Zero is left out because the converter drops it while Python would keep it as a
    // character. U+FEFF is removed from the expected text, and each want file then gets its
    // target's mark in front.
    utf8test::python(
        "import os, random\n"
        "d = os.environ['XDG_RUNTIME_DIR']\n"
        "r = random.Random(7)\n"
        "pieces = [b'a', b'\\xc3\\xa9', b'\\xe2\\x82\\xac', b'\\xf0\\x9f\\x98\\x80', b'\\xef\\xbb\\xbf', b'\\xc0\\xaf',\n"
        "          b'\\xed\\xa0\\x80', b'\\xf4\\x90\\x80\\x80', b'\\xe2\\x82', b'\\x80', b'\\xff', b'\\xf8\\x88\\x80\\x80\\x80']\n"
        "src = b'\\xef\\xbb\\xbf' + b''.join(r.choice(pieces) if r.random() < 0.6 else bytes([r.randrange(1, 256)])\n"
        "                                   for _ in range(20000))\n"
        "t = src.decode('utf-8', 'ignore').replace('\\ufeff', '')\n"
        "open(d + '/src.txt', 'wb').write(src)\n"
        "open(d + '/want1.txt', 'wb').write(b'\\xef\\xbb\\xbf' + t.encode('utf-8'))\n"
        "open(d + '/want2.txt', 'wb').write(t.encode('utf-16'))\n"
        "open(d + '/want3.txt', 'wb').write(b'\\xfe\\xff' + t.encode('utf-16-be'))\n"
        "open(d + '/want4.txt', 'wb').write(('&#xFEFF;' + ''.join(c if ord(c) < 128 else '&#x%04X;' % ord(c) for c in t)).encode('ascii'))\n",
        &status);
    ASSERT_EQ(status, 0);
    const std::string dir = std::getenv("XDG_RUNTIME_DIR");
    const std::string src = dir + "/src.txt";
    // The number is both the flags value and the suffix of the want file. Without 0x20000 the
    // marks are written, as the want files have them. Target 0 is not run, because the euro sign
    // among the pieces would make it fail with 4.
    for (int target = 1; target <= 4; ++target) {
        const std::string dst = dir + "/got" + std::to_string(target) + ".txt";
        ASSERT_EQ(fromUtf8_(src.c_str(), dst.c_str(), target), 0) << target;
        // Compares inside EXPECT_TRUE so that a mismatch names the target and does not print two
        // long files of arbitrary bytes.
        EXPECT_TRUE(ulvtest::readFile(dst) == ulvtest::readFile(dir + "/want" + std::to_string(target) + ".txt"))
            << "target " << target;
    }
}

// The widest character decides, wherever it stands: an accented Latin letter gives 0, the euro
// sign 1 and U+1F600 2, even with narrower characters after it. ED A0 80 would raise the width to
// 1 if it were taken as U+D800. A source without the mark gives 4.
TEST_F(Converter, ExaminedWidth) {
    const struct {
        std::string in;
        int result;
        int width;
    } cases[] = {
        {kMark + "abc\xC3\xA9", 0, 0},
        {kMark, 0, 0},
        {kMark + "a\xE2\x82\xAC", 0, 1},
        {kMark + "\xF0\x9F\x98\x80" "a", 0, 2},
        {kMark + "\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x82\xAC", 0, 2},
        {kMark + "\xED\xA0\x80\xE0\x82\x80", 0, 0},  // encoded surrogate, overlong: not characters
        {kMark + "\xEF\xBB\xBF", 0, 0},              // U+FEFF does not count
        {"abc", 4, -1},
    };
    for (const auto& c : cases) {
        int width = -1;
        EXPECT_EQ(widthOf(c.in, &width), c.result) << testing::PrintToString(c.in);
        // The width is compared after a success alone; the -1 in the failing row is a filler.
        if (c.result == 0) {
            EXPECT_EQ(width, c.width) << testing::PrintToString(c.in);
        }
    }
}

TEST_F(Converter, AFailedConversionLeavesTheDestinationAsItWas) {
    // The three failures below have different causes: a character without an ISO 8859-1 form, a
    // lone low surrogate and a source of references. They share one destination, so a single look
    // at the end finds damage by any of them.
    const std::string dst = file("keep.txt", "old contents");
    EXPECT_EQ(fromUtf8_(file("s1.txt", kMark + "\xE2\x82\xAC").c_str(), dst.c_str(), 0), 4);
    EXPECT_EQ(toUtf8_(file("s2.txt", std::string("\xFF\xFE\x00\xDC", 4)).c_str(), dst.c_str()), 4);
    EXPECT_EQ(toUtf8_(file("s3.txt", "&#xFEFF;x").c_str(), dst.c_str()), 4);
    EXPECT_EQ(ulvtest::readFile(dst), "old contents");
    EXPECT_EQ(leftovers(), 0);
}

TEST_F(Converter, ReplacesTheDestinationKeepingItsModeAndConvertsInPlace) {
    const std::string dst = file("dest.txt", "old");
    // Set explicitly so that the mode does not depend on the umask the test runs under; the
    // converted file must still have it.
    ASSERT_EQ(chmod(dst.c_str(), 0640), 0);
    EXPECT_EQ(toUtf8_(file("latin.txt", "\xE9").c_str(), dst.c_str()), 0);
    EXPECT_EQ(ulvtest::readFile(dst), kMark + "\xC3\xA9");
    // The struct keyword is needed because the function stat hides the type of the same name.
    struct stat st {};
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The file goes through two conversions onto itself: FF FE 41 00 becomes EF BB BF 41 and then
    // FE FF 00 41. The second call has no 0x10000, so it relies on the mark the first one wrote.
    // Emptying the destination before the source is read would lose the text.
    const std::string same = file("same.txt", std::string("\xFF\xFE\x41\x00", 4));
    EXPECT_EQ(toUtf8_(same.c_str(), same.c_str()), 0);
    EXPECT_EQ(ulvtest::readFile(same), kMark + "A");
    EXPECT_EQ(fromUtf8_(same.c_str(), same.c_str(), 3), 0);
    EXPECT_EQ(ulvtest::readFile(same), std::string("\xFE\xFF\x00\x41", 4));
    // Marked UTF-8 is copied and not decoded, so copying a file onto itself is tried separately.
    const std::string marked = file("marked.txt", kMark + "m");
    EXPECT_EQ(toUtf8_(marked.c_str(), marked.c_str()), 0);
    EXPECT_EQ(ulvtest::readFile(marked), kMark + "m");
    EXPECT_EQ(leftovers(), 0);
}

// A conversion onto every kind of name, under umask 022: a link's file gets
// the text and the link stays, a file with other names keeps them, a device
// or a FIFO's reader takes it, a socket or folder is refused; a new file
// takes the source's mode (0640).
TEST_F(Converter, WritesEveryKindOfDestinationAsItIs) {
    const std::string src = file("latin1.txt", "\xE9");
    // 0640 can be told from the usual mode of a new file: 0666 under umask 022 gives 0644, while
    // 0640 passes through that umask unchanged.
    ASSERT_EQ(chmod(src.c_str(), 0640), 0);
    for (ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
        const std::string folder = box_.path(std::string("out-") + ulvtest::targetKindName(kind));
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ulvtest::TargetRig rig(folder, kind, "dest.txt");
        // A kind that cannot be set up here is passed over and does not count as a failure.
        if (!rig.available()) continue;
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        // The umask belongs to the whole process, so it is changed for this one call and put back
        // before anything else creates files.
        const mode_t old = umask(022);
        const int r = toUtf8_(src.c_str(), rig.name().c_str());
        umask(old);
        // The text is compared where the rig can hand it back, from a FIFO's reader or from a
        // destination that holds content; other kinds are left to check().
        if (kind == ulvtest::TargetKind::fifo || rig.holdsContent()) {
            EXPECT_EQ(rig.received(), kMark + "\xC3\xA9");
        }
        // Success is not asserted here, since some kinds are to be refused; the rig is told
        // whether the call succeeded and judges the outcome for its kind.
        EXPECT_TRUE(rig.check(r == 0)) << r;
        struct stat st {};
        if (kind == ulvtest::TargetKind::absent && stat(rig.file().c_str(), &st) == 0) {
            EXPECT_EQ(st.st_mode & 0777, 0640u);
        }
    }
}

}  // namespace
