#include "ulvhlps/textfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testfolder.h"

using namespace ulvhlps;
using namespace ulvhlps::testing;

namespace {

// Reads every piece with readline(buffer, size) into a guarded buffer and
// checks that nothing past size was written.
std::vector<std::string> pieces(const std::string& path, int size, std::vector<int>* results = nullptr) {
    textfile_c file;
    std::vector<std::string> out;
    if (!file.open(path.c_str(), 0, 0)) return out;
    std::vector<char> buf(static_cast<std::size_t>(size) + 16, '#');
    for (int guard = 0; guard < 1000; ++guard) {
        int r = file.readline(buf.data(), size);
        for (std::size_t i = static_cast<std::size_t>(size); i < buf.size(); ++i)
            EXPECT_EQ(buf[i], '#') << "written past the size at " << i;
        if (results) results->push_back(r);
        if (r < 0) break;
        out.emplace_back(buf.data(), static_cast<std::size_t>(r));
    }
    return out;
}

}  // namespace

TEST(TextFile, ReadLineBounds) {
    TestFolder t;
    std::string f = t.path("lines.txt");
    using V = std::vector<std::string>;
    struct Case {
        std::string content;
        int size;
        V lines;
    } cases[] = {
        {"ab\r\ncd", 10, {"ab", "cd"}},
        {"ab\ncd\r\n", 10, {"ab\ncd"}},          // a lone LF stays in the line
        {"ab\rcd\r\n", 10, {"ab\rcd"}},          // so does a lone CR
        {"\r\n\r\nx", 10, {"", "", "x"}},        // empty lines give 0
        {"abcdefgh\r\n", 5, {"abcd", "efgh", ""}},  // pieces of size - 1; the CR LF behind a full piece is a line of its own
        {"abc\r\ndef", 4, {"abc", "", "def"}},
        {"ab\r\ncd", 4, {"ab", "cd"}},            // CR as the last unit that fits: the pair still ends the line
        {"abcd", 2, {"a", "b", "c", "d"}},
        {"", 10, {}},
        {std::string(300, 'x') + "\r\nyy", 256, {std::string(255, 'x'), std::string(45, 'x'), "yy"}},
    };
    for (const auto& c : cases) {
        writebytes(f, c.content);
        EXPECT_EQ(pieces(f, c.size), c.lines) << c.content.substr(0, 20) << " / " << c.size;
    }
    // An embedded zero ends the counted length.
    writebytes(f, std::string("ab\0cd\r\n", 7));
    EXPECT_EQ(pieces(f, 10), V{"ab"});

    // Bad arguments.
    writebytes(f, "ab\r\n");
    textfile_c file;
    ASSERT_EQ(file.open(f.c_str(), 0, 0), 1);
    char one[1] = {'#'};
    EXPECT_EQ(file.readline(nullptr, 10), -1);
    EXPECT_EQ(file.readline(one, 0), -1);
    EXPECT_EQ(file.readline(one, 1), -1);  // no unit would fit
    EXPECT_EQ(one[0], '#');
}

TEST(TextFile, LineOffsetsAndReset) {
    TestFolder t;
    std::string f = t.path("lines.txt");
    writebytes(f, "ab\r\ncd\r\nlast");
    textfile_c file;
    ASSERT_EQ(file.open(f.c_str(), 0, 0), 1);
    char buf[10];
    std::vector<int> offsets;
    EXPECT_EQ(file.readline(buf, 10), 2);
    EXPECT_EQ(file.getlineoffset(), 0u);
    EXPECT_EQ(file.readline(buf, 10), 2);
    EXPECT_EQ(file.getlineoffset(), 4u);
    string_c s;
    EXPECT_EQ(file.readline(s), 4);
    EXPECT_STREQ(s.getstring(), "last");
    EXPECT_EQ(file.getlineoffset(), 8u);
    EXPECT_EQ(file.readline(s), -1);
    // After a seek the buffer must be reset to read from the new position.
    file.seek(4);
    file.resetbuffer();
    EXPECT_EQ(file.readline(buf, 10), 2);
    EXPECT_STREQ(buf, "cd");
    EXPECT_EQ(file.getlineoffset(), 4u);
}

TEST(TextFile, WriteLineAndHexDump) {
    TestFolder t;
    std::string f = t.path("out.txt");
    textfile_c file;
    ASSERT_EQ(file.create(f.c_str(), 2), 1);
    EXPECT_EQ(file.writeline("abc"), 3);
    EXPECT_EQ(file.writeline(""), 0);
    EXPECT_EQ(file.writeline(nullptr), -1);
    unsigned char data[18];
    for (int i = 0; i < 18; ++i) data[i] = static_cast<unsigned char>(0x41 + i);
    EXPECT_EQ(file.writehexdump(data, 18), 1);
    EXPECT_EQ(file.writehexdump(nullptr, 18), 0);
    EXPECT_EQ(file.writehexdump(data, 0), 0);
    unsigned char ctl[3] = {0x00, 0x7F, 0xE9};
    EXPECT_EQ(file.writehexdump(ctl, 3), 1);
    file.close();
    EXPECT_EQ(readbytes(f),
              "abc\r\n"
              "\r\n"
              " 00000000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP\r\n"
              " 00000010  51 52 .. .. .. .. .. ..  .. .. .. .. .. .. .. ..  QR\r\n"
              " 00000000  00 7F E9 .. .. .. .. ..  .. .. .. .. .. .. .. ..  ..\xE9\r\n");
}

TEST(TextFileWide, UnitsLinesAndOffsets) {
    TestFolder t;
    std::string f = t.path("wide.txt");
    std::u16string content = u"h\u00e9\r\nline\ntwo\r\nz";
    writebytes(f, std::string(reinterpret_cast<const char*>(content.data()), content.size() * 2) + "\x01");
    textfilew_c file;
    ASSERT_EQ(file.open(wide(f).c_str(), 0, 0), 1);
    char16_t buf[4 + 8];
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(file.readline(buf, 4), 2);
    EXPECT_EQ(std::u16string(buf), u"h\u00e9");
    EXPECT_EQ(file.getlineoffset(), 0u);
    EXPECT_EQ(file.readline(buf, 4), 3);  // a piece of size - 1 units
    EXPECT_EQ(std::u16string(buf), u"lin");
    for (int i = 4; i < 12; ++i) EXPECT_EQ(buf[i], u'#');
    EXPECT_EQ(file.getlineoffset(), 8u);  // bytes: four units in
    stringw_c s;
    EXPECT_EQ(file.readline(s), 5);
    EXPECT_EQ(std::u16string(s.getstring()), u"e\ntwo");
    EXPECT_EQ(file.getlineoffset(), 14u);
    EXPECT_EQ(file.readchar(), u'z');
    EXPECT_EQ(file.readchar(), 0);  // the odd byte at the end is no unit
    EXPECT_EQ(file.readline(s), -1);

    std::string g = t.path("wout.txt");
    textfilew_c out;
    ASSERT_EQ(out.create(wide(g).c_str(), 1), 1);
    EXPECT_EQ(out.writeline(u"ab\u00e9"), 6);
    EXPECT_EQ(out.writeline(nullptr), -1);
    out.close();
    EXPECT_EQ(readbytes(g), std::string("a\0b\0\xE9\0\r\0\n\0", 10));
}
