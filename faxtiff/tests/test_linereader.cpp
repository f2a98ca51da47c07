// The page reader and the line API: pages decoded line by line and whole,
// lines coded again, pages from 1-bit images and drawn into them.
#include <gtest/gtest.h>

#include "faxfiles.h"
#include "faxtiff/bxpages.h"
#include "handles.h"
#include "memdecoder.h"
#include "sandbox.h"

using faxtest::Line;

namespace {

// Tests reading and writing single fax lines, whole-page decoding, and the conversion between
// pages and 1-bit images. The fixture writes a page through the line API and closes it, then
// reopens it with the handle placed on the first page, which the reading calls need. Lines are 216
// bytes for 1728 pixels, with a set bit for white, so expected and decoded lines compare byte for
// byte. Other tests build their input by hand or let libtiff read the result back.
class LineApi : public ::testing::Test {
protected:
    ulvtest::Sandbox box;

    // One page of the given lines through tiffEncodeLine.
    std::string write(const std::string& name, const std::vector<Line>& lines, int yres = 196) {
        std::string p = box.path(name);
        int h = -1;
        EXPECT_EQ(tiffCreateFile(p.c_str(), &h), 0);
        // The length is given as 0 because the lines follow one at a time after the page has been
        // appended.
        tiffpageinfo_s d{204, static_cast<std::uint16_t>(yres), 1728, 0, 2, 0, 3, 4, 0, 0};
        EXPECT_EQ(tiffAppendPage(h, &d), 0);
        for (const auto& l : lines) EXPECT_EQ(tiffEncodeLine(h, l.data(), 216, 1), 0);
        EXPECT_EQ(tiffCloseFile(h), 0);
        return p;
    }

    int open(const std::string& p) {
        int h = -1;
        EXPECT_EQ(tiffOpenFile(p.c_str(), &h), 0);
        // The description is not wanted here, so null is passed; the call is made to put the
        // handle on page one.
        EXPECT_EQ(tiffFindFirstPage(h, nullptr), 0);
        return h;
    }

    // Decodes a coded line back (it ends with an EOL).
    static Line decode(const unsigned char* coded, int n) {
        bxpages::memlinereader_s r(coded, static_cast<std::size_t>(n), 1);
        // Zero bits are black, so any part of the line that the reader left unwritten would show
        // up as black in the comparison.
        std::uint8_t out[216] = {};
        EXPECT_EQ(r.readline(out, 216), 216);
        return Line(out, out + 216);
    }
};

TEST_F(LineApi, PagesDecodeWholeAtFineResolution) {
    auto lines = faxtest::randompage(1100, 3);
    for (int yres : {196, 98}) {
        auto p = write("page.tif", lines, yres);
        int h = open(p);
        bxpages::tiffpagereader_c reader;
        reader.bind(h, bxpages::slot(h));
        ASSERT_EQ(reader.decodepage(), 1);
        const int factor = yres > 100 ? 1 : 2;
        ASSERT_EQ(reader.pagelines(), 1100 * factor);
        for (int i = 0; i < 1100 * factor; ++i)
            ASSERT_EQ(Line(reader.page() + i * 216, reader.page() + i * 216 + 216), lines[i / factor]) << i;
        EXPECT_EQ(reader.errorlines(), 0);
        EXPECT_EQ(reader.linewhite(3 * factor), 1);  // line 3 of randompage is white
        EXPECT_EQ(reader.linewhite(0), 0);
        EXPECT_EQ(tiffCloseFile(h), 0);
    }
}

TEST_F(LineApi, ReadLineExPairsFineLines) {
    Line a = faxtest::blackruns({{0, 100}}), b = faxtest::blackruns({{50, 200}});
    Line both = faxtest::blackruns({{0, 200}});
    struct Case {
        int yres, flags;
        std::vector<Line> expect;
    } cases[] = {
        {196, 0, {a, b, a, b}}, {196, 1, {a, a}}, {196, 3, {both, both}}, {98, 3, {a, b, a, b}},
    };
    for (const auto& c : cases) {
        auto p = write("pairs.tif", {a, b, a, b}, c.yres);
        int h = open(p);
        std::vector<Line> got;
        unsigned char out[2048];
        for (int n; (n = tiffReadLineEx(h, out, sizeof out, 0, c.flags)) > 0;) got.push_back(decode(out, n));
        EXPECT_EQ(got, c.expect) << c.yres << " " << c.flags;
        // Once the page is used up the result is -1, while the closed handle at the end of this
        // test gives 0. The loop above stops on either.
        EXPECT_EQ(tiffReadLine(h, out, sizeof out, 0), -1);
        EXPECT_EQ(tiffCloseFile(h), 0);
    }
    auto p = write("white.tif", {faxtest::whiteline()});
    int h = open(p);
    unsigned char out[64];
    // A white line codes to a few bytes, so the 42 returned comes from the 40 asked for as the
    // fourth argument, not from the line itself.
    EXPECT_EQ(tiffReadLineEx(h, out, sizeof out, 40, 0), 42);
    EXPECT_EQ(tiffCloseFile(h), 0);
    EXPECT_EQ(tiffReadLineEx(h, out, sizeof out, 0, 0), 0);
}

TEST_F(LineApi, AnInvalidCodeCostsOneLineAndTheReaderResumes) {
    // EOL, line A, EOL, seven zeros and a one, EOL, line B, EOL.
    Line a = faxtest::blackruns({{10, 20}}), b = faxtest::blackruns({{30, 40}});
    auto code = [](const Line& l) {
        unsigned char out[512];
        // n goes in as the room in the buffer and comes back as the number of bytes coded.
        int n = sizeof out;
        EncodeLine(0, out, &n, l.data(), 216, 1);
        return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
    };
    // The lengths are spelled out because the literals hold zero bytes, at which a plain string
    // constructor would stop. Bits are sent lowest first, so 00 80 is fifteen zeros and a one, an
    // EOL, and a single 80 is seven zeros and a one.
    std::string data = std::string("\x00\x80", 2) + code(a) + std::string("\x80\x01\x00\x80", 4) + code(b);
    faxtest::TiffBuilder t;
    std::uint32_t at = t.blob(data);
    std::uint32_t yr = t.rational(196, 1);
    // The data and the resolution are placed before the directory, which needs their offsets.
    // Entries stand in rising tag order, as TIFF asks, and no ImageWidth is given, yet lines are
    // still read at 216 bytes.
    t.directory({{257, 4, 1, 3}, {259, 3, 1, 3}, {266, 3, 1, 2}, {273, 4, 1, at},
                 {279, 4, 1, static_cast<std::uint32_t>(data.size())}, {283, 5, 1, yr}});
    std::string p = box.path("bad.tif");
    ASSERT_TRUE(faxtest::writefile(p, t.bytes()));
    int h = open(p);
    bxpages::tiffpagereader_c& r = bxpages::slot(h)->reader;
    std::uint8_t line[216];
    ASSERT_EQ(r.readline(line, 216), 216);
    EXPECT_EQ(Line(line, line + 216), a);
    // The second call passes over the bad line and returns B at once; the loss shows only in
    // errorlines. Three lines are declared, but two are delivered.
    ASSERT_EQ(r.readline(line, 216), 216);
    EXPECT_EQ(Line(line, line + 216), b);
    EXPECT_EQ(r.errorlines(), 1);
    EXPECT_EQ(r.readline(line, 216), 0);
    EXPECT_EQ(r.readline(line, 100), 0);
    EXPECT_EQ(tiffCloseFile(h), 0);
}

TEST_F(LineApi, PagesFromOneBitImages) {
    auto rows = faxtest::randompage(40, 9);
    std::vector<std::uint8_t> bits;
    for (const auto& r : rows) bits.insert(bits.end(), r.begin(), r.end());
    // The image points into bits, so the vector must not grow or go away while the image is in
    // use.
    faxbitmap_s image{1728, 40, 216, bits.data()};
    struct Case {
        const char* name;
        bool describe;
        int yres;
        int step;
    } cases[] = {{"default", false, 0, 1}, {"normal", true, 98, 2}, {"fine", true, 196, 1}};
    for (const auto& c : cases) {
        std::string p = box.path("bitmap.tif");
        int h = -1;
        ASSERT_EQ(tiffCreateFile(p.c_str(), &h), 0);
        tiffpageinfo_s d{204, static_cast<std::uint16_t>(c.yres), 1728, 0, 2, 0, 3, 4, 0, 0};
        EXPECT_EQ(tiffAppendPageFromBitmap(h, c.describe ? &d : nullptr, &image, 1728, 40), 1) << c.name;
        // Both refused calls come while the file is open with one good page, so the page count
        // below also shows that they added nothing. Success is 1 here, unlike the 0 of
        // tiffAppendPage.
        EXPECT_EQ(tiffAppendPageFromBitmap(h, nullptr, &image, 1700, 40), 0);
        EXPECT_EQ(tiffAppendPageFromBitmap(h, nullptr, nullptr, 1728, 40), 0);
        ASSERT_EQ(tiffCloseFile(h), 0);
        auto pages = faxtest::readwithlibtiff(p);
        ASSERT_EQ(pages.size(), 1u) << c.name;
        std::vector<Line> expect;
        // A page described as 98 lines per inch keeps every second row of the image, rows 0, 2 and
        // so on to 38, which makes 20 lines. Without a description the page is written at 196 with
        // all 40.
        for (int i = 0; i < 40; i += c.step) expect.push_back(rows[i]);
        EXPECT_EQ(pages[0].lines, expect) << c.name;
        EXPECT_EQ(pages[0].yres, c.yres ? c.yres : 196) << c.name;
    }
}

TEST_F(LineApi, DisplayScalesThePageKeepingBlack) {
    // A page of 200 lines, a black block at 864..1728 x 100..200 and one
    // black pixel line at row 10.
    std::vector<Line> lines(200, faxtest::whiteline());
    for (int i = 100; i < 200; ++i) lines[i] = faxtest::blackruns({{864, 1728}});
    lines[10] = faxtest::blackruns({{0, 1728}});
    auto p = write("show.tif", lines);
    // The target starts black, so a white pixel proves that something was drawn, and a black one
    // below row 50 that the drawing stayed inside its rectangle.
    std::vector<std::uint8_t> bits(54 * 100, 0x00);  // 432 x 100, black
    faxbitmap_s target{432, 100, 54, bits.data()};
    // Pages count from 1, so 0 and 2 both lie outside this one-page file.
    EXPECT_EQ(tiffDisplayPage(p.c_str(), 0, &target, 0, 0, 432, 50), 0);
    EXPECT_EQ(tiffDisplayPage(p.c_str(), 2, &target, 0, 0, 432, 50), 0);
    EXPECT_EQ(tiffDisplayPage(box.path("none.tif").c_str(), 1, &target, 0, 0, 432, 50), 0);
    ASSERT_NE(tiffDisplayPage(p.c_str(), 1, &target, 0, 0, 432, 50), 0);
    // The leftmost pixel is the highest bit of its byte: x 10, y 2 is byte 109 shifted right by 5.
    auto pixel = [&](int x, int y) { return (bits[y * 54 + x / 8] >> (7 - x % 8)) & 1; };
    EXPECT_EQ(pixel(10, 0), 1);
    EXPECT_EQ(pixel(10, 2), 0);   // the one-pixel line survives the shrinking (rows 8..11)
    // Both directions shrink by 4, 1728 to 432 and 200 to 50. Pixel 100, 30 therefore shows source
    // column 400, left of the block, and pixel 300, 30 shows column 1200 in row 120, inside it.
    EXPECT_EQ(pixel(100, 30), 1);
    EXPECT_EQ(pixel(300, 30), 0);  // the block
    EXPECT_EQ(pixel(10, 60), 0);   // outside the rectangle: untouched
}

}  // namespace
