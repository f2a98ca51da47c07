// The handle engine: the file layout it writes byte for byte, the directory
// reader and its bounds, the raw read and write calls, and the handle table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "faxfiles.h"
#include "faxtiff/bxpages.h"
#include "sandbox.h"
#include "handles.h"
#include "sysio.h"

using faxtest::TiffBuilder;
using faxtest::Line;

namespace {

// Puts the value together from the highest byte down. The cast to an unsigned byte matters: a char
// of 0x80 or more may be negative, and its sign bits would spoil the bytes already shifted in.
// There is no bounds check, so at + 3 must lie inside the string.
std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
    return v;
}
// The shift binds tighter than the OR, so the second byte becomes the high half: 10 00 reads as
// 16.
std::uint16_t le16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

// Fails WriteFile calls while armed (all, or only those of one size).
class FailingWrites : public SystemCalls {
public:
    std::atomic<bool> armed{false};
    std::atomic<std::uint32_t> onlysize{0};
    w32::BOOL WriteFile(w32::HANDLE file, w32::LPCVOID buffer, w32::DWORD toWrite, w32::LPDWORD written,
                        w32::LPOVERLAPPED overlapped) override {
        if (armed && (onlysize == 0 || onlysize == toWrite)) {
            // A short write: half of the bytes reach the file.
            w32::DWORD half = toWrite / 2, done = 0;
            // The bytes really go to the file, so the engine has a partial block to deal with, not
            // just an error code. A 214-byte directory leaves 107 bytes behind, a 7-byte write
            // leaves 3.
            SystemCalls::WriteFile(file, buffer, half, &done, overlapped);
            // The call still reports success. Only a caller that compares the written count with
            // the size it asked for sees the failure.
            if (written) *written = done;
            return 1;
        }
        return SystemCalls::WriteFile(file, buffer, toWrite, written, overlapped);
    }
};

// Puts the failing calls under the engine for one scope. The destructor's body runs before the
// member calls is destroyed, so the engine is given nullptr while the object it used still exists.
struct Injected {
    FailingWrites calls;
    Injected() { bxpages::setsys(&calls); }
    ~Injected() { bxpages::setsys(nullptr); }
};

// gtest builds a new fixture for each test, so each test has a Sandbox of its own and names such
// as bad.tif can be used again.
class Engine : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    std::string path(const std::string& name) { return box.path(name); }

    // A created file with pages of coded white lines through tiffEncodeLine.
    void makefile(const std::string& p, const std::vector<int>& linesperpage) {
        // An ASSERT that fails in here leaves only this helper. The calling test goes on and has
        // to notice the incomplete file by its own checks.
        int h = -1;
        ASSERT_EQ(tiffCreateFile(p.c_str(), &h), 0);
        auto white = faxtest::whiteline();
        for (int lines : linesperpage) {
            // Built anew for each page because tiffAppendPage may write into it: a fill order of 0
            // comes back as 2. The values turn up in the directory as resolution 204 by 196, width
            // 1728, compression 3 and T4Options 4.
            tiffpageinfo_s d{204, 196, 1728, 0, 2, 0, 3, 4, 0, 0};
            ASSERT_EQ(tiffAppendPage(h, &d), 0);
            // 216 bytes are the 1728 pixels of a row at eight to the byte.
            for (int i = 0; i < lines; ++i) ASSERT_EQ(tiffEncodeLine(h, white.data(), 216, 1), 0);
        }
        ASSERT_EQ(tiffCloseFile(h), 0);
    }
};

TEST_F(Engine, WrittenDirectoriesByteForByte) {
    const std::string p = path("two.tif");
    makefile(p, {3, 2});
    const std::string f = faxtest::readfile(p);
    // The length is given because the text holds a zero byte, where a plain literal would end.
    ASSERT_EQ(f.substr(0, 4), std::string("II\x2a\0", 4));
    const std::uint32_t first = le32(f, 4);
    EXPECT_EQ(first, 8u);
    // First page: 3 lines, the first with a leading EOL: 2 + 3 * 5 bytes.
    struct Expect {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    auto check = [&](std::uint32_t dir, std::uint32_t lines, std::uint32_t bytes) {
        // A page is one block of 214 bytes followed by its data: 2 for the entry count, 16 entries
        // of 12 (192), 4 for the link to the next directory, and two rationals of 8. So the link
        // is at 194, the resolutions are at 198 and 206, and the data starts at 214.
        const std::uint32_t data = dir + 214;
        const Expect entries[16] = {
            {254, 4, 1, 2},        {256, 3, 1, 1728},    {257, 4, 1, lines},    {258, 3, 1, 1},
            {259, 3, 1, 3},        {262, 3, 1, 0},       {266, 3, 1, 2},        {273, 4, 1, data},
            {277, 3, 1, 1},        {278, 4, 1, lines},   {279, 4, 1, bytes},    {282, 5, 1, dir + 198},
            {283, 5, 1, dir + 206}, {284, 3, 1, 1},      {292, 4, 1, 4},        {296, 3, 1, 2},
        };
        EXPECT_EQ(le16(f, dir), 16);
        for (int i = 0; i < 16; ++i) {
            std::size_t at = dir + 2 + 12 * i;
            EXPECT_EQ(le16(f, at), entries[i].tag) << i;
            EXPECT_EQ(le16(f, at + 2), entries[i].type) << entries[i].tag;
            EXPECT_EQ(le32(f, at + 4), entries[i].count) << entries[i].tag;
            // SHORT values are compared as four bytes too. In a little-endian file the value comes
            // first, so this also requires the two unused bytes after it to be zero.
            EXPECT_EQ(le32(f, at + 8), entries[i].value) << entries[i].tag;
        }
        EXPECT_EQ(le32(f, dir + 198), 204u);
        EXPECT_EQ(le32(f, dir + 202), 1u);
        EXPECT_EQ(le32(f, dir + 206), 196u);
        EXPECT_EQ(le32(f, dir + 210), 1u);
        // The bytes are in fill order 2, lowest bit first. B2 59 01 turned round is 4D 9A 80, or
        // 010011011 00110101 and seven zero bits: the codes for a white run of 1728 and one of 0,
        // then padding to the byte. The 00 80 on either side is the EOL, 00 01 when turned round,
        // which makes five bytes for each line.
        EXPECT_EQ(f.substr(data, 7), std::string("\x00\x80\xB2\x59\x01\x00\x80", 7));
        // The link to the next directory, which the caller follows to the second page; 0 ends the
        // chain.
        return le32(f, dir + 194);
    };
    std::uint32_t second = check(first, 3, 17);
    // The second directory follows the first page's data directly, at 8 + 214 + 17 = 239. With its
    // own 214 bytes and 12 of data the file ends at 465, so nothing may stand between the blocks
    // or after them.
    EXPECT_EQ(second, 8u + 214 + 17);
    EXPECT_EQ(check(second, 2, 12), 0u);
    EXPECT_EQ(f.size(), second + 214 + 12);

    // libtiff agrees: two clean pages of white lines.
    std::string out;
    EXPECT_EQ(faxtest::run("tiffinfo -D '" + p + "'", &out), 0) << out;
    // Matches both "Error" and "error", since tiffinfo can print a complaint and still exit with
    // 0.
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    auto pages = faxtest::readwithlibtiff(p);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lines.size(), 3u);
    for (const auto& l : pages[1].lines) EXPECT_EQ(l, faxtest::whiteline());
    EXPECT_EQ(tiffCountPages(p.c_str()), 2);
}

TEST_F(Engine, OpenRefusesWhatIsNotATiff) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"big-endian, first directory 0", std::string("MM\0\x2a\0\0\0\0", 8) + std::string(200, '\0')},
        {"big-endian, not 42", std::string("MM\x2a\0\0\0\0\x08", 8) + std::string(200, '\0')},
        {"first directory 0", std::string("II\x2a\0\0\0\0\0", 8)},
        {"not 42", std::string("II\x2b\0\x08\0\0\0", 8)},
        {"short header", std::string("II\x2a\0", 4)},
    };
    for (const auto& c : cases) {
        const std::string p = path("bad.tif");
        ASSERT_TRUE(faxtest::writefile(p, c.bytes));
        // A value no call here would set, so the check below shows that a refused open leaves the
        // caller's variable alone.
        int h = 77;
        EXPECT_EQ(tiffOpenFile(p.c_str(), &h), -1) << c.name;
        EXPECT_EQ(h, 77) << c.name;
        EXPECT_EQ(tiffCountPages(p.c_str()), 0) << c.name;
    }
    // The slots stayed free: the next open takes slot 0.
    const std::string good = path("good.tif");
    makefile(good, {1});
    int h = -1;
    ASSERT_EQ(tiffOpenFile(good.c_str(), &h), 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(tiffCloseFile(h), 0);
    // The slot is empty after the first close, so a second close of the same handle is refused.
    // 256 and -1 are the first numbers outside the table on either side.
    EXPECT_EQ(tiffCloseFile(h), -1);
    EXPECT_EQ(tiffCloseFile(256), -1);
    EXPECT_EQ(tiffCloseFile(-1), -1);
    EXPECT_EQ(tiffInvertPage(), -1);
}

// A one-page file of hand-made entries; the strips' data is `data`.
std::string handmade(const std::vector<TiffBuilder::Entry>& extra, std::uint32_t* dataat = nullptr,
                     const std::string& data = std::string(150, 'x'), std::uint32_t den = 1) {
    TiffBuilder b;
    std::uint32_t at = b.blob(data);
    // A den of 0 makes the horizontal resolution 204/0, which is how the zero denominator case is
    // built without an entry of its own.
    std::uint32_t xr = b.rational(204, den), yr = b.rational(196, 1);
    std::vector<TiffBuilder::Entry> e = {{256, 3, 1, 1728}, {257, 4, 1, 10}, {259, 3, 1, 3},
                                         {266, 3, 1, 2},    {282, 5, 1, xr}, {283, 5, 1, yr}};
    // Set as soon as the caller brings StripOffsets or StripByteCounts. Neither default is added
    // then, so a case that names one of them alone gets a directory without the other.
    bool strips = false;
    // An extra entry takes the place of the default with the same tag, and is appended if there is
    // none. {259, 3, 1, 4} thus turns the compression from 3 to 4 and leaves the other entries as
    // they are.
    for (const auto& x : extra) {
        if (x.tag == 273 || x.tag == 279) strips = true;
        bool replaced = false;
        for (auto& y : e)
            if (y.tag == x.tag) y = x, replaced = true;
        if (!replaced) e.push_back(x);
    }
    if (!strips) {
        e.push_back({273, 4, 1, at});
        e.push_back({279, 4, 1, static_cast<std::uint32_t>(data.size())});
    }
    b.directory(e);
    if (dataat) *dataat = at;
    return b.bytes();
}

TEST_F(Engine, DirectoryReaderTagsAndRefusals) {
    struct Case {
        const char* name;
        std::vector<TiffBuilder::Entry> entries;
        std::uint32_t den;
        int plain, g4;  // find-first results without and with Group 4 accepted
    } cases[] = {
        {"compression 3", {}, 1, 0, 0},
        {"compression 7", {{259, 3, 1, 7}}, 1, 0, 0},
        {"compression 4", {{259, 3, 1, 4}}, 1, -1, 0},
        {"compression 1", {{259, 3, 1, 1}}, 1, -1, -1},
        {"resolution not rational", {{282, 4, 1, 204}}, 1, -1, -1},
        {"zero denominator", {}, 0, -1, -1},
        {"strip counts disagree", {{273, 4, 2, 8}, {279, 4, 1, 150}}, 1, -1, -1},
        {"strip array beyond the file", {{273, 4, 1000000000, 8}}, 1, -1, -1},
        {"strip element of 8 bytes", {{273, 5, 1, 8}}, 1, -1, -1},
    };
    for (const auto& c : cases) {
        const std::string p = path("dir.tif");
        ASSERT_TRUE(faxtest::writefile(p, handmade(c.entries, nullptr, std::string(150, 'x'), c.den)));
        for (int g4 = 0; g4 < 2; ++g4) {
            int h = -1;
            // The open succeeds for all of these files, the unusable ones too. The entries are
            // judged only when the page is looked for.
            ASSERT_EQ(tiffOpenFile(p.c_str(), &h), 0) << c.name;
            // The setting belongs to the handle and has to come between the open and the search.
            // Without it compression 4 is refused; with it compression 1 still is.
            if (g4) bxpages::setacceptg4(h, 1);
            tiffpageinfo_s d{};
            EXPECT_EQ(tiffFindFirstPage(h, &d), g4 ? c.g4 : c.plain) << c.name << " g4 " << g4;
            EXPECT_EQ(tiffCloseFile(h), 0);
        }
    }
    const std::string p = path("g4.tif");
    ASSERT_TRUE(faxtest::writefile(p, handmade({{259, 3, 1, 4}})));
    EXPECT_EQ(tiffIsGroup4Tiff(p.c_str()), 1);
    EXPECT_EQ(tiffIsColourTiff(p.c_str()), 0);
    ASSERT_TRUE(faxtest::writefile(p, handmade({{259, 3, 1, 7}})));
    EXPECT_EQ(tiffIsColourTiff(p.c_str()), 1);
    EXPECT_EQ(tiffIsGroup4Tiff(p.c_str()), 0);
}

TEST_F(Engine, StripsAreReadAcrossSeeks) {
    // Two strips of 100 and 50 bytes, apart; and three SHORT offsets.
    TiffBuilder b;
    std::string a(100, 'a'), c(50, 'c');
    std::uint32_t at1 = b.blob(a);
    b.blob("gap");
    std::uint32_t at2 = b.blob(c);
    std::string arr;
    // Copies the offset as this machine holds it in memory, so the array is little-endian only on
    // a little-endian host.
    for (std::uint32_t v : {at1, at2}) arr += std::string(reinterpret_cast<const char*>(&v), 4);
    std::uint32_t offs = b.blob(arr);
    std::string cnt;
    for (std::uint32_t v : {100u, 50u}) cnt += std::string(reinterpret_cast<const char*>(&v), 4);
    std::uint32_t cnts = b.blob(cnt);
    std::uint32_t yr = b.rational(98, 1);
    // There is no ImageWidth and no XResolution here, and the page must be found all the same.
    // With a count of 2 the strip entries hold the position of an array, not the value itself.
    b.directory({{257, 4, 1, 5}, {259, 3, 1, 3}, {266, 3, 1, 2}, {273, 4, 2, offs}, {279, 4, 2, cnts},
                 {283, 5, 1, yr}});
    const std::string p = path("strips.tif");
    ASSERT_TRUE(faxtest::writefile(p, b.bytes()));
    int h = -1;
    ASSERT_EQ(tiffOpenFile(p.c_str(), &h), 0);
    tiffpageinfo_s d{};
    ASSERT_EQ(tiffFindFirstPage(h, &d), 0);
    EXPECT_EQ(d.bytecount, 150u);
    EXPECT_EQ(d.stripoffset, at1);
    EXPECT_EQ(d.yres, 98);
    unsigned char buf[400];
    int remaining = -1;
    // All 100 bytes of the first strip and 20 of the second. The three bytes of "gap" between them
    // must not appear, so the reader has to seek in the middle of a call.
    EXPECT_EQ(tiffReadDataFast(h, buf, 120, 1, 0, &remaining), 120);  // droplines ignored: a normal page
    EXPECT_EQ(remaining, 30);
    // Asks for more than the page has left and gets just the 30 bytes. The call after it returns
    // 0, which is the end of the page and not an error.
    EXPECT_EQ(tiffReadDataFast(h, buf + 120, 200, 0, 0, &remaining), 30);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 150), a + c);
    EXPECT_EQ(tiffReadDataFast(h, buf, 10, 0, 0, &remaining), 0);
    ASSERT_EQ(tiffRewindPage(h), 0);
    EXPECT_EQ(tiffReadData(h, buf, 400, 0, 1, &remaining), 150);
    // 0x61 is 01100001, and 10000110 from the other end.
    EXPECT_EQ(buf[0], 0x86);  // 'a' bit-reversed
    EXPECT_EQ(tiffCloseFile(h), 0);

    // SHORT offsets from the value's offset; 40,000 stays 40,000.
    TiffBuilder s;
    // Filler that puts the offsets 40000 to 40004 inside the file. They are above 32767 on
    // purpose: read as signed 16-bit numbers, 40000 would become -25536.
    std::uint32_t big = s.blob(std::string(40010, 'z'));
    (void)big;
    std::string shorts;
    for (std::uint16_t v : {40000, 40002, 40004}) shorts += std::string(reinterpret_cast<const char*>(&v), 2);
    std::uint32_t so = s.blob(shorts);
    std::uint32_t yr2 = s.rational(196, 1);
    // The same array serves as offsets and as byte counts. The counts add up to 120006, about
    // three times the size of the file.
    s.directory({{259, 3, 1, 3}, {273, 3, 3, so}, {279, 3, 3, so}, {283, 5, 1, yr2}});
    ASSERT_TRUE(faxtest::writefile(p, s.bytes()));
    ASSERT_EQ(tiffOpenFile(p.c_str(), &h), 0);
    ASSERT_EQ(tiffFindFirstPage(h, &d), 0);
    EXPECT_EQ(d.stripoffset, 40000u);
    // The counts add up to more than the file holds: clamped to its size.
    EXPECT_EQ(d.bytecount, static_cast<std::uint32_t>(s.bytes().size()));
    EXPECT_EQ(tiffCloseFile(h), 0);
}

TEST_F(Engine, DroppingLinesKeepsEveryOtherCodedLine) {
    // EOL L1 EOL L2 EOL L3 EOL L4 with byte-aligned EOLs, both fill orders.
    for (int fillorder = 1; fillorder <= 2; ++fillorder) {
        const std::string eol = fillorder == 2 ? std::string("\x00\x80", 2) : std::string("\x00\x01", 2);
        // Markers to tell the lines apart. None of the bytes is zero, so no line contains a run of
        // zeros long enough to pass for an EOL.
        const std::string l[4] = {"\x11\x12", "\x21\x22", "\x31\x32", "\x41\x42"};
        std::string data;
        for (const auto& x : l) data += eol + x;
        TiffBuilder b;
        std::uint32_t at = b.blob(data);
        // 196 lines to the inch is what makes dropping apply. At 98, as in the strips test, the
        // same argument is ignored.
        std::uint32_t yr = b.rational(196, 1);
        b.directory({{259, 3, 1, 3}, {266, 3, 1, static_cast<std::uint32_t>(fillorder)}, {273, 4, 1, at},
                     {279, 4, 1, static_cast<std::uint32_t>(data.size())}, {283, 5, 1, yr}});
        const std::string p = path("drop.tif");
        ASSERT_TRUE(faxtest::writefile(p, b.bytes()));
        int h = -1;
        ASSERT_EQ(tiffOpenFile(p.c_str(), &h), 0);
        // The page information is optional: a null pointer just selects the page.
        ASSERT_EQ(tiffFindFirstPage(h, nullptr), 0);
        unsigned char buf[64];
        int remaining = -1;
        int n = tiffReadDataFast(h, buf, 64, 1, 0, &remaining);
        // A failed read returns -1, which would turn into a huge length for the string. The max
        // makes it an empty string that fails the comparison instead.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(std::max(n, 0))),
                  eol + l[1] + eol + l[3])
            << fillorder;
        // Of the 16 bytes only 8 are returned, but the dropped lines count as read, so nothing
        // remains.
        EXPECT_EQ(remaining, 0);
        EXPECT_EQ(tiffCloseFile(h), 0);
    }
}

TEST_F(Engine, WriteDataKeepsFillInsideThePageAndCountsEols) {
    const std::string p = path("w.tif");
    int h = -1;
    ASSERT_EQ(tiffCreateFile(p.c_str(), &h), 0);
    tiffpageinfo_s d{204, 196, 1728, 0, 0, 0, 3, 4, 0, 0};
    ASSERT_EQ(tiffAppendPage(h, &d), 0);
    // The fill order was passed as 0, and the append writes the one it chose back into the
    // caller's structure.
    EXPECT_EQ(d.fillorder, 2);
    unsigned char a[] = {0xFF, 0xFF, 0x12, 0x34};
    // 0xFF at the front is no fill here, because code bytes follow it in the same call.
    EXPECT_EQ(tiffWriteData(h, a, 4, 0), 4);
    unsigned char b[] = {0x56, 0xFF, 0xFF};
    EXPECT_EQ(tiffWriteData(h, b, 3, 0), 1);  // the two 0xFF wait
    unsigned char c[] = {0x00, 0x80, 0xFF};   // an EOL: the held 0xFF were code bytes
    // The two held bytes go out first, then 00 80: four in all. The last 0xFF is held in its turn.
    EXPECT_EQ(tiffWriteData(h, c, 3, 0), 4);
    unsigned char e[] = {0x00, 0x80};
    // Returns 0 for success where tiffWriteData returns a byte count. The held 0xFF still goes out
    // ahead of these two bytes, as the file's content below shows.
    EXPECT_EQ(tiffCopyData(h, e, 2), 0);
    unsigned char r[] = {0x01, 0xFF};  // reversed: 0x80, 0xFF
    EXPECT_EQ(tiffWriteData(h, r, 2, 1), 1);
    // The bits are reversed in the caller's own buffer, so the buffer is changed after the call.
    EXPECT_EQ(r[0], 0x80);
    unsigned char tail[] = {0xFF, 0xFF, 0xFF};
    // Nothing but fill, so nothing is written. With the one held before, four 0xFF are waiting at
    // the close, which drops them.
    EXPECT_EQ(tiffWriteData(h, tail, 3, 0), 0);
    ASSERT_EQ(tiffCloseFile(h), 0);
    const std::string f = faxtest::readfile(p);
    EXPECT_EQ(f.substr(8 + 214), std::string("\xFF\xFF\x12\x34\x56\xFF\xFF\x00\x80\xFF\x00\x80\x80", 13));
    // The value of the eleventh entry: 8 for the file header, 2 for the entry count, ten entries
    // of 12, then 8 into the entry. The 13 bytes are 4 + 1 + 4 + 3 + 1 from the calls above.
    EXPECT_EQ(le32(f, 8 + 2 + 10 * 12 + 8), 13u);  // StripByteCounts: trailing fill dropped
    // ImageLength: the two lines the EOLs end, and the coded bits after the
    // last EOL (0x80) as a line of their own.
    EXPECT_EQ(le32(f, 8 + 2 + 2 * 12 + 8), 3u);
}

// Pages written from coded data have as many rows as the data has lines,
// whether the EOLs follow the lines (with the leading EOL of a page),
// precede them, or end the page with the end-of-page code.
TEST_F(Engine, CopiedDataHasAsManyRowsAsLines) {
    const std::vector<Line> lines = faxtest::randompage(5, 4);
    std::vector<std::string> coded;
    for (const auto& l : lines) {
        unsigned char out[512];
        int size = sizeof out;
        // size goes in as the room in out and comes back as the length of the coded line, so it is
        // set again for each line.
        ASSERT_EQ(EncodeLine(0, out, &size, l.data(), 216, 1), 0);
        coded.emplace_back(reinterpret_cast<char*>(out), static_cast<std::size_t>(size) - 2);  // without its EOL
    }
    const std::string eol("\x00\x80", 2);
    // The three forms hold 6, 5 and 11 EOLs for the same five lines, so a row count taken from the
    // number of EOLs alone would be right for only one of them.
    std::string after = eol, before, rtc = eol;
    for (const auto& c : coded) {
        after += c + eol;
        before += eol + c;
        rtc += c + eol;
    }
    // With the EOL after the last line these make six in a row, the T.4 end-of-page code. They
    // must not add rows.
    for (int k = 0; k < 5; ++k) rtc += eol;
    struct Case {
        const char* name;
        std::string data;
        bool copy;  // tiffCopyData, else tiffWriteData
    } cases[] = {{"EOL after each line", after, true}, {"EOL before each line", before, true},
                 {"end-of-page code", rtc, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = path("rows.tif");
        int h = -1;
        ASSERT_EQ(tiffCreateFile(p.c_str(), &h), 0);
        tiffpageinfo_s d{204, 196, 1728, 0, 2, 0, 3, 4, 0, 0};
        ASSERT_EQ(tiffAppendPage(h, &d), 0);
        // A copy, because the calls take a buffer they are allowed to change.
        std::string data = c.data;
        auto* bytes = reinterpret_cast<unsigned char*>(data.data());
        if (c.copy) ASSERT_EQ(tiffCopyData(h, bytes, static_cast<int>(data.size())), 0);
        else ASSERT_GT(tiffWriteData(h, bytes, static_cast<int>(data.size()), 0), 0);
        ASSERT_EQ(tiffCloseFile(h), 0);
        const auto pages = faxtest::readwithlibtiff(p);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].height, 5);
        EXPECT_TRUE(pages[0].lines == lines);
    }
}

TEST_F(Engine, HandleTableHas256Slots) {
    const std::string p = path("one.tif");
    makefile(p, {1});
    std::vector<std::string> copies;
    std::vector<int> handles;
    for (int i = 0; i < 257; ++i) {
        copies.push_back(path("c" + std::to_string(i) + ".tif"));
        std::filesystem::copy_file(p, copies.back());
        int h = -1;
        int r = tiffOpenFile(copies.back().c_str(), &h);
        if (i < 256) {
            ASSERT_EQ(r, 0) << i;
            handles.push_back(h);
        } else {
            // The 257th open finds no free slot and must fail without disturbing the 256 handles
            // in use, which are all closed with success below.
            EXPECT_EQ(r, -1);
        }
    }
    void* fh = nullptr;
    EXPECT_EQ(tiffGetFileHandle(handles[5], &fh), 0);
    EXPECT_NE(fh, nullptr);
    for (int h : handles) EXPECT_EQ(tiffCloseFile(h), 0);
    // The same number that worked before the close is refused now, so a stale handle does not
    // reach a file.
    EXPECT_EQ(tiffGetFileHandle(handles[5], &fh), -1);
}

TEST_F(Engine, ALoopingChainEnds) {
    TiffBuilder b;
    std::uint32_t at = b.blob("data");
    std::uint32_t yr = b.rational(196, 1);
    std::vector<TiffBuilder::Entry> e = {{259, 3, 1, 3}, {273, 4, 1, at}, {279, 4, 1, 4}, {283, 5, 1, yr}};
    std::uint32_t d1 = b.directory(e);
    b.directory(e);
    b.link(b.lastlink(), d1);  // the second page links back to the first
    const std::string p = path("loop.tif");
    ASSERT_TRUE(faxtest::writefile(p, b.bytes()));
    // The chain runs first, second, first again and never comes to a link of 0. The count has to
    // notice the repeat, and gives each page once.
    EXPECT_EQ(tiffCountPages(p.c_str()), 2);
}

TEST_F(Engine, AFailedAppendLeavesTheChainAsItWas) {
    const std::string p = path("fail.tif");
    int h = -1;
    ASSERT_EQ(tiffCreateFile(p.c_str(), &h), 0);
    tiffpageinfo_s d{204, 196, 1728, 0, 2, 0, 3, 4, 0, 0};
    ASSERT_EQ(tiffAppendPage(h, &d), 0);
    auto white = faxtest::whiteline();
    ASSERT_EQ(tiffEncodeLine(h, white.data(), 216, 1), 0);
    {
        Injected inj;
        // Only a write of exactly this size is cut short, which relies on the engine writing the
        // whole directory block in one call. If the block's size changes, this number must follow
        // or nothing fails.
        inj.calls.onlysize = 214;  // the directory of the next page
        inj.calls.armed = true;
        EXPECT_EQ(tiffAppendPage(h, &d), -1);
    }
    // The normal calls are back by now, so the close can finish the first page, and it succeeds in
    // spite of the failed append.
    ASSERT_EQ(tiffCloseFile(h), 0);
    EXPECT_EQ(tiffCountPages(p.c_str()), 1);
    auto pages = faxtest::readwithlibtiff(p);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].lines.size(), 1u);
    // Header, one directory and one line with its leading EOL: 229 bytes. The half directory of
    // 107 bytes that did reach the file must be gone again.
    EXPECT_EQ(faxtest::readfile(p).size(), 8u + 214 + 7);
}

TEST_F(Engine, DataThatDidNotReachTheFileFailsTheClose) {
    const std::string p = path("short.tif");
    int h = -1;
    ASSERT_EQ(tiffCreateFile(p.c_str(), &h), 0);
    tiffpageinfo_s d{204, 196, 1728, 0, 2, 0, 3, 4, 0, 0};
    ASSERT_EQ(tiffAppendPage(h, &d), 0);
    auto white = faxtest::whiteline();
    {
        Injected inj;
        // onlysize stays 0, so every write is cut short, whatever its size.
        inj.calls.armed = true;
        EXPECT_EQ(tiffEncodeLine(h, white.data(), 216, 1), -1);
        unsigned char x[] = {0x12, 0x34};
        EXPECT_EQ(tiffWriteData(h, x, 2, 0), -1);
    }
    // Writing works again at this point, so the close can fail only because the handle still knows
    // of the earlier loss. The incomplete file is removed as well, so no one takes it for a
    // finished fax.
    EXPECT_EQ(tiffCloseFile(h), -1);
    EXPECT_FALSE(std::filesystem::exists(p));
}

}  // namespace
