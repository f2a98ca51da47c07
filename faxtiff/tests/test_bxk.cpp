// The printed-job converter: the tag reader, and jobs made from a PBM image
// (set bit black, one <sl216> block per row) converted and read back with
// libtiff and ImageMagick.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <filesystem>

#include "bxkconvert.h"
#include "bxkreader.h"
#include "faxfiles.h"
#include "faxtiff/bxpages.h"
#include "sandbox.h"
#include "sysio.h"
#include "w32/error.h"
#include "w32/text.h"

using faxtest::Line;
using namespace bxpages;

namespace {

// Collects a (code, argument) pair per tag until kBxkEnd, which stays in the list as its last
// entry, so each expected list must end with it. The argument is zeroed before each read, so a tag
// without a number shows 0 and not the previous tag's value.
std::vector<std::pair<int, std::uint32_t>> tags(const std::string& bytes) {
    memorysource src(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    BxkReader r(src);
    std::vector<std::pair<int, std::uint32_t>> out;
    for (;;) {
        std::uint32_t arg = 0;
        int code = r.readtag(arg);
        out.push_back({code, arg});
        if (code == kBxkEnd) return out;
    }
}

// Case and blanks inside a tag do not count: <BPP 2 4> reads as bpp 24. Bytes outside tags are
// skipped, a < inside an unfinished tag starts a new one, and an unclosed tag at the end gives
// nothing. A number too large is held at 0x7FFFFFFF.
TEST(BxkReader, TagsByPrefixWithTheirArguments) {
    struct Case {
        std::string bytes;
        std::vector<std::pair<int, std::uint32_t>> expect;
    } cases[] = {
        {"<Send Block 216>", {{kBxkSendBlock, 216}, {kBxkEnd, 0}}},
        {"junk<WhiteLines 600><ws7>", {{kBxkWhiteLines, 600}, {kBxkWs, 7}, {kBxkEnd, 0}}},
        {"< a b < s p >", {{kBxkStartPage, 0}, {kBxkEnd, 0}}},
        {"<bpp 8><bpp24><BPP 2 4>", {{kBxkUnknown, 0}, {kBxkBpp, 24}, {kBxkBpp, 24}, {kBxkEnd, 0}}},
        {"<sf><op><ol><a4><fr><nr><lt><lg><a5><ep><ef><abort><portrait><Landscape><200x100><dina4>",
         {{kBxkStartFax, 0}, {kBxkPortrait, 0}, {kBxkLandscape, 0}, {kBxkA4, 0}, {kBxkFine, 0}, {kBxkNormal, 0},
          {kBxkLetter, 0}, {kBxkLegal, 0}, {kBxkA5, 0}, {kBxkStopPage, 0}, {kBxkStopFax, 0}, {kBxkAbort, 0},
          {kBxkPortrait, 0}, {kBxkLandscape, 0}, {kBxkNormal, 0}, {kBxkA4, 0}, {kBxkEnd, 0}}},
        {"<><-!-><zz><sp", {{kBxkUnknown, 0}, {kBxkEnd, 0}}},
        {"<sl99999999999999999999>", {{kBxkSendBlock, 0x7FFFFFFF}, {kBxkEnd, 0}}},
        // 200 characters: cut after 127, the rest skipped up to the next <.
        {"<" + std::string(127, 'x') + "sp" + std::string(71, 'y') + "><ep>",
         {{kBxkUnknown, 0}, {kBxkStopPage, 0}, {kBxkEnd, 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(tags(c.bytes), c.expect) << c.bytes;
}

struct Pbm {
    int width = 0, height = 0;
    std::vector<Line> rows;  // 216 bytes, set bit black, padded white
};

// Reads the binary kind of PBM. Other input gives an empty Pbm, which the fixture's height check
// then rejects.
Pbm readpbm(const std::string& bytes) {
    Pbm p;
    std::size_t pos = 0;
    auto token = [&]() {
        while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
        std::size_t start = pos;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
        return bytes.substr(start, pos - start);
    };
    if (token() != "P4") return p;
    p.width = std::stoi(token());
    p.height = std::stoi(token());
    // Exactly one whitespace byte separates the height from the pixels. Skipping more, as token()
    // does, could swallow pixel bytes that happen to have a whitespace value.
    ++pos;
    const int stride = (p.width + 7) / 8;
    for (int y = 0; y < p.height; ++y) {
        Line l(216, 0);
        // Rows are packed to whole bytes, so row y starts at y * stride. A row wider than 1728
        // pixels is cut at 216 bytes, a narrower one keeps the zero (white) fill.
        for (int i = 0; i < stride && i < 216; ++i) l[i] = static_cast<std::uint8_t>(bytes[pos + y * stride + i]);
        // Clears the unused low bits of the last byte, which would otherwise count as black
        // pixels. At width % 8 = 3, 0xFF00 >> 3 is 0x1FE0, whose low byte 0xE0 keeps the three
        // leftmost pixels.
        if (p.width % 8 && stride <= 216) l[stride - 1] &= static_cast<std::uint8_t>(0xFF00 >> (p.width % 8));
        p.rows.push_back(l);
    }
    return p;
}

// Jobs and PBM rows set a bit for black, while pages read with libtiff set it for white; this
// turns one into the other. The line is taken by value, so the caller's row stays as it was.
Line invert(Line l) {
    for (auto& b : l) b = static_cast<std::uint8_t>(~b);
    return l;
}

class Convert : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    Pbm pbm;

    // Draws the text afresh for each test in that test's own sandbox. The size checks make sure
    // there is a real drawing and that it fits the 1728-pixel line uncut; when one fails, gtest
    // skips the test body.
    void SetUp() override {
        const std::string p = box.path("text.pbm");
        ASSERT_EQ(faxtest::run("sh -c \"pbmtext -builtin fixed 'ULVFAX 0123 test page' | pbmpscale 5 > '" + p + "'\""),
                  0);
        pbm = readpbm(faxtest::readfile(p));
        ASSERT_GT(pbm.height, 50);
        ASSERT_LT(pbm.width, 1728);
    }

    // The header must already open the page, since the blocks follow it directly. Each row must
    // hold exactly the 216 bytes its tag announces, or the reader would look for the next tag at
    // the wrong place.
    std::string job(const std::string& header, const std::vector<Line>& rows, const std::string& trailer = "<ep><ef>") {
        std::string s = header;
        for (const auto& r : rows) s += "<sl216>" + std::string(r.begin(), r.end());
        return s + trailer;
    }

    // Each call overwrites job.bxk in the sandbox, so a test can convert many jobs in turn. The
    // result is the converter's own: 0 on success, -1 on failure.
    int convert(const std::string& bytes, const std::string& out) {
        const std::string in = box.path("job.bxk");
        faxtest::writefile(in, bytes);
        return tiffConvertBxk(in.c_str(), out.c_str());
    }
};

TEST_F(Convert, PbmJobsBecomePixelEqualPages) {
    struct Case {
        const char* name;
        std::string header;
        int lines;    // coded lines of the page
        int shift;    // rows the drawing moves down (landscape)
        int yres;
    };
    const int h = pbm.height;
    const Case cases[] = {
        {"fine A4", "<sf><op><a4><fr><sp>", 2287, 0, 196},
        {"normal A4", "<sf><op><a4><nr><sp>", 1143, 0, 98},
        {"landscape", "<sf><ol><a4><fr><sp>", 2287, (2287 - h) / 2, 196},
        {"letter", "<sf><op><lt><fr><sp>", 2148, 0, 196},
        {"legal", "<sf><op><lg><fr><sp>", 2733, 0, 196},
    };
    for (const auto& c : cases) {
        const std::string out = box.path("out.tif");
        ASSERT_EQ(convert(job(c.header, pbm.rows), out), 0) << c.name;
        auto pages = faxtest::readwithlibtiff(out);
        ASSERT_EQ(pages.size(), 1u) << c.name;
        EXPECT_EQ(pages[0].width, 1728);
        EXPECT_EQ(pages[0].yres, c.yres) << c.name;
        ASSERT_EQ(static_cast<int>(pages[0].lines.size()), c.lines) << c.name;
        for (int y = 0; y < c.lines; ++y) {
            int src = y - c.shift;
            Line expect = src >= 0 && src < h ? invert(pbm.rows[src]) : faxtest::whiteline();
            ASSERT_EQ(pages[0].lines[y], expect) << c.name << " line " << y;
        }
        std::string info;
        EXPECT_EQ(faxtest::run("tiffinfo -D '" + out + "'", &info), 0);
        // Matches both "Error" and "error" in what tiffinfo prints.
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    }
    // ImageMagick agrees with the padded PBM for the fine page.
    const std::string out = box.path("fine.tif"), padded = box.path("padded.pbm");
    ASSERT_EQ(convert(job("<sf><op><a4><fr><sp>", pbm.rows), out), 0);
    ASSERT_EQ(faxtest::run("sh -c \"pnmpad -white -width=1728 -halign=0 -height=2287 -valign=0 '" +
                           box.path("text.pbm") + "' > '" + padded + "'\""),
              0);
    std::string ae;
    faxtest::run("compare -metric AE '" + out + "' '" + padded + "' null:", &ae);
    // AE is the count of differing pixels. A whole number other than zero does not begin with 0,
    // so the first character decides, whatever follows it.
    EXPECT_EQ(ae.substr(0, 1), "0") << ae;
}

// <WhiteLines> takes finer units than page rows: 600 skips 100 rows on a fine page and 50 on a
// normal one. <ws 7> on a normal page skips 3, half rounded down. A skip past the end leaves the
// page at its full length without the black line. The jobs name no paper size and still get the
// line counts of A4.
TEST_F(Convert, BlankLinesBlocksAndLimits) {
    struct Case {
        const char* name;
        std::string body;
        int blackrow;  // the row of the one black line, -1 for none
        int lines;
    } cases[] = {
        {"whitelines on a fine page", "<fr><sp><WhiteLines 600><sl216>", 100, 2287},
        {"whitelines on a normal page", "<nr><sp><WhiteLines 600><sl216>", 50, 1143},
        {"ws on a normal page", "<nr><sp><ws 7><sl216>", 3, 1143},
        {"ws beyond the page", "<fr><sp><ws 99999999999><sl216>", -1, 2287},
    };
    for (const auto& c : cases) {
        const std::string out = box.path("b.tif");
        // The body ends in an open <sl216>, so these 216 bytes are its black line.
        ASSERT_EQ(convert(c.body + std::string(216, '\xFF') + "<ep>", out), 0) << c.name;
        auto pages = faxtest::readwithlibtiff(out);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(static_cast<int>(pages[0].lines.size()), c.lines) << c.name;
        for (int y = 0; y < c.lines; ++y)
            ASSERT_EQ(pages[0].lines[y], y == c.blackrow ? Line(216, 0) : faxtest::whiteline()) << c.name << " " << y;
    }
    // sl 300: 216 bytes make the line, 84 (holding a tag) are discarded.
    std::string block = std::string(216, '\xFF') + "<ep>" + std::string(80, '\x00');
    const std::string out = box.path("c.tif");
    ASSERT_EQ(convert("<sp><sl 300>" + block + "<sl216>" + std::string(216, '\x0F') + "<ep>", out), 0);
    auto pages = faxtest::readwithlibtiff(out);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].lines[0], Line(216, 0));
    EXPECT_EQ(pages[0].lines[1], Line(216, 0xF0));
    // More blocks than the raster holds: the rest is read and discarded.
    std::string many = "<lg><sp>";
    // A legal page has 2733 lines, so blocks 0 to 2732 are white and fill it, and the seven left
    // over are black.
    for (int i = 0; i < 2740; ++i) many += "<sl216>" + std::string(216, i < 2733 ? '\x00' : '\xFF');
    ASSERT_EQ(convert(many + "<ep><sp><sl216>" + std::string(216, '\xFF') + "<ep>", out), 0);
    pages = faxtest::readwithlibtiff(out);
    ASSERT_EQ(pages.size(), 2u);
    // Black here would mean that a surplus block had overwritten the last line.
    EXPECT_EQ(pages[0].lines.back(), faxtest::whiteline());
    EXPECT_EQ(pages[1].lines[0], Line(216, 0));
}

// A page counts once <ep> has closed it: without that tag even a complete block gives -1, while a
// missing <ef> does no harm.
TEST_F(Convert, FailuresLeaveNoOutput) {
    const std::string out = box.path("none.tif");
    EXPECT_EQ(tiffConvertBxk(box.path("missing.bxk").c_str(), out.c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(out));
    // A job that writes no page made no fax.
    EXPECT_EQ(convert("<sf><op><a4><fr><sp><sl216>" + std::string(216, 'x'), out), -1);
    EXPECT_FALSE(std::filesystem::exists(out));
    // A block cut short by the end of the file.
    EXPECT_EQ(convert("<sp><sl216>" + std::string(100, 'x'), out), -1);
    EXPECT_FALSE(std::filesystem::exists(out));
    // A job that ends without stopfax still counts.
    EXPECT_EQ(convert("<sp><sl216>" + std::string(216, 'x') + "<ep>", out), 0);
    EXPECT_TRUE(std::filesystem::exists(out));
    // Looks through the sandbox after failed and successful runs alike, as neither may leave a
    // .part file behind.
    for (const auto& e : std::filesystem::directory_iterator(box.dir()))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// The job itself, by its name, a link or a second name, is never the
// output: refused (access denied) with the job and every name as they were.
TEST_F(Convert, TheJobIsNeverItsOwnOutput) {
    const std::string in = box.path("job.bxk"), link = box.path("link.tif"), second = box.path("second.tif");
    const std::string bytes = job("<sf><op><a4><fr><sp>", pbm.rows);
    ASSERT_TRUE(faxtest::writefile(in, bytes));
    std::filesystem::create_symlink(in, link);
    std::filesystem::create_hard_link(in, second);
    // The fourth name is the same path spelled differently, so comparing the strings would not
    // catch it.
    for (const std::string& out : {in, link, second, box.dir() + "/./job.bxk"}) {
        SCOPED_TRACE(out);
        // Clears the error of the previous turn, which would otherwise satisfy the check below.
        w32::SetLastError(0);
        EXPECT_EQ(tiffConvertBxk(in.c_str(), out.c_str()), -1);
        EXPECT_EQ(w32::GetLastError(), w32::ERROR_ACCESS_DENIED);
        EXPECT_EQ(faxtest::readfile(in), bytes);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        // The job has two names, itself and second.tif. Had either been replaced by a new file,
        // the count would drop to 1.
        EXPECT_EQ(std::filesystem::hard_link_count(in), 2u);
    }
    const std::u16string wide = w32::text::toWide(in);
    EXPECT_EQ(tiffConvertBxkW(wide.c_str(), wide.c_str()), -1);
    EXPECT_EQ(faxtest::readfile(in), bytes);
    // Beside it, the job converts.
    EXPECT_EQ(tiffConvertBxk(in.c_str(), box.path("out.tif").c_str()), 0);
    EXPECT_EQ(faxtest::readwithlibtiff(box.path("out.tif")).size(), 1u);
}

// Short writes of the coded page (the 16 KB writer's flushes).
class ShortWrites : public SystemCalls {
public:
    w32::BOOL WriteFile(w32::HANDLE file, w32::LPCVOID buffer, w32::DWORD toWrite, w32::LPDWORD written,
                        w32::LPOVERLAPPED overlapped) override {
        // Passes on at most 1000 bytes, so a larger write can succeed and still report fewer bytes
        // than were asked for.
        if (toWrite > 1000) toWrite = 1000;
        return SystemCalls::WriteFile(file, buffer, toWrite, written, overlapped);
    }
};

TEST_F(Convert, InjectedShortWritesFailTheConversion) {
    const std::string out = box.path("short.tif");
    // A file from an earlier run stays as it was.
    ASSERT_TRUE(faxtest::writefile(out, "earlier"));
    ShortWrites calls;
    setsys(&calls);
    int r = convert(job("<sf><op><a4><fr><sp>", pbm.rows), out);
    // Must come before calls goes out of scope, and before any check that could leave the test
    // early, since setsys was given the address of a local object.
    setsys(nullptr);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(faxtest::readfile(out), "earlier");
}

TEST_F(Convert, ColourJobsBecomeJpegPages) {
    // A5 colour page: red rows, then blue rows.
    std::string s = "<sf><op><a5><fr><bpp 24><sp>";
    const int width = 1687;
    for (int y = 0; y < 20; ++y) {
        std::string row;
        // The explicit length 3 is needed because the zero bytes would otherwise end the string. A
        // row is 1687 * 3 = 5061 bytes, announced as <sl5061>.
        for (int x = 0; x < width; ++x) row += y < 10 ? std::string("\xFF\x00\x00", 3) : std::string("\x00\x00\xFF", 3);
        s += "<sl" + std::to_string(row.size()) + ">" + row;
    }
    s += "<WhiteLines 60><ep><ef>";
    const std::string out = box.path("colour.tif");
    ASSERT_EQ(convert(s, out), 0);
    EXPECT_EQ(tiffIsColourTiff(out.c_str()), 1);
    std::string info;
    EXPECT_EQ(faxtest::run("tiffinfo '" + out + "'", &info), 0) << info;
    TIFF* t = TIFFOpen(out.c_str(), "r");
    ASSERT_NE(t, nullptr);
    std::uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    EXPECT_EQ(w, 1687u);
    EXPECT_EQ(h, 1143u);
    std::vector<std::uint32_t> rgba(std::size_t(w) * h);
    // Top-left orientation puts the page's first row first, so pixel (x, y) is at y * w + x.
    ASSERT_EQ(TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0), 1);
    TIFFClose(t);
    // JPEG does not keep exact values, so each channel may be off by up to 39.
    auto near = [](std::uint32_t px, int r, int g, int b) {
        return std::abs(int(TIFFGetR(px)) - r) < 40 && std::abs(int(TIFFGetG(px)) - g) < 40 &&
               std::abs(int(TIFFGetB(px)) - b) < 40;
    };
    // Rows 2 and 15 lie inside the red rows 0 to 9 and the blue rows 10 to 19, away from the edge
    // between them where JPEG blends colours. Row 500 is far below the coded rows and must be
    // white.
    EXPECT_TRUE(near(rgba[2 * w + 100], 255, 0, 0));
    EXPECT_TRUE(near(rgba[15 * w + 100], 0, 0, 255));
    EXPECT_TRUE(near(rgba[500 * w + 100], 255, 255, 255));
}

}  // namespace
