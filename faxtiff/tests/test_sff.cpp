// SFF conversions: SFF files built record by record and read back through
// libtiff; SFF files written from fax TIFFs checked byte for byte and read by
// sfftobmp, pixel for pixel.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <filesystem>

#include "faxfiles.h"
#include "faxtiff/bxpages.h"
#include "faxtiff/sff.h"
#include "sandbox.h"
#include "t4encoder.h"

using faxtest::Line;
using faxtest::Page;

namespace {

// An SFF file built record by record.
class SffBuilder {
public:
    // Writes a 20-byte document header with numbers low byte first: magic, version, a reserved
    // byte, two 16-bit fields, the offset of the first page, two 32-bit offsets. The first-page
    // offset counts the user data, so 12 bytes of it give 32. The page count at byte 8 stays 0
    // however many pages follow, so the reading tests rely on the records alone.
    explicit SffBuilder(int version = 1, std::string userdata = "") {
        bytes_ = std::string("Sfff", 4);
        bytes_ += static_cast<char>(version);
        bytes_ += '\0';
        add16(0);
        add16(0);
        add16(static_cast<std::uint32_t>(20 + userdata.size()));
        add32(0);
        add32(0);
        bytes_ += userdata;
    }
    // A page record is 0xFE, the header's length, then the header. Bytes after the first three
    // stay zero, the line width included. The length must be at least 1 because h[0] is set
    // unconditionally; a length of 2 leaves the coding out, which one of the failing cases uses.
    SffBuilder& page(int vres, int hres = 0, int coding = 0, int headerlength = 16) {
        bytes_ += '\xFE';
        bytes_ += static_cast<char>(headerlength);
        std::string h(static_cast<std::size_t>(headerlength), '\0');
        h[0] = static_cast<char>(vres);
        if (headerlength > 1) h[1] = static_cast<char>(hres);
        if (headerlength > 2) h[2] = static_cast<char>(coding);
        bytes_ += h;
        return *this;
    }
    // Up to 216 bytes the length itself is the record's first byte; above that a zero byte and a
    // 16-bit length come first. The code must not be empty, since a lone zero byte would open the
    // two-byte form and swallow what follows as a length.
    SffBuilder& coded(const std::string& code) {
        if (code.size() <= 216) {
            bytes_ += static_cast<char>(code.size());
        } else {
            bytes_ += '\0';
            add16(static_cast<std::uint32_t>(code.size()));
        }
        bytes_ += code;
        return *this;
    }
    SffBuilder& line(const Line& l) { return coded(code(l)); }
    // n must be 1 to 37, giving the bytes 217 to 253: white(4) writes 220. With 0 the byte would
    // mean 216 bytes of line data, and with 38 it would be 254, a page header.
    SffBuilder& white(int n) {
        bytes_ += static_cast<char>(216 + n);
        return *this;
    }
    // Appends bytes unchecked, for records the other methods cannot form. Data holding a NUL needs
    // the std::string constructor with a length, or the literal ends at the NUL.
    SffBuilder& raw(const std::string& s) {
        bytes_ += s;
        return *this;
    }
    // The end record is a page header of length zero. Without it the conversion is expected to
    // fail.
    SffBuilder& end() { return raw(std::string("\xFE\0", 2)); }
    const std::string& bytes() const { return bytes_; }

    // One line of 216 bytes, or 1728 pixels, coded by the project's own encoder. The tests also
    // use it for the expected records, so they check the framing around the code, not the code
    // itself; sfftobmp does that further down.
    static std::string code(const Line& l) {
        std::uint8_t out[4096];
        int n = bxpages::T4LineEncoder(l.data(), 216, out, sizeof out, 0, 0);
        return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
    }

private:
    // Low byte first; bits above 16 are dropped.
    void add16(std::uint32_t v) {
        bytes_ += static_cast<char>(v);
        bytes_ += static_cast<char>(v >> 8);
    }
    void add32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>(v >> (8 * i));
    }
    std::string bytes_;
};

const Line kWhite = faxtest::whiteline();
// Runs are pairs of first black pixel and the pixel after the last: here 100 to 199 and the single
// pixel 900.
const Line kA = faxtest::blackruns({{100, 200}, {900, 901}});
const Line kB = faxtest::blackruns({{0, 864}});

// Alternating pixels: the longest coding of a line (more than 216 bytes).
Line alternating() {
    // The line starts with white pixel 0 and ends with black pixel 1727, 864 runs of each colour.
    // At 6 bits for a white and 3 for a black run of one, that is 7776 bits or 972 bytes, well
    // past the one-byte length.
    std::vector<std::pair<int, int>> runs;
    for (int x = 1; x < 1728; x += 2) runs.push_back({x, x + 1});
    return faxtest::blackruns(runs);
}

// Temporary output files carry ".part" in their names. The search looks at the whole path, so the
// directory's own name must not contain it.
std::vector<std::string> leftovers(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().string().find(".part") != std::string::npos) out.push_back(e.path().string());
    return out;
}

class Sff : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    std::string path(const std::string& name) const { return box.path(name); }
    std::string write(const std::string& name, const std::string& bytes) {
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
        // void.
        EXPECT_TRUE(faxtest::writefile(path(name), bytes));
        return path(name);
    }
};

// Vertical resolution 0 must come out as 98 lines per inch and 1 as 196. In the undecodable case
// the bad line adds nothing and 255 0 then repeats kA, so the page has two lines, not three.
TEST_F(Sff, RecordsBecomePagesAndLines) {
    struct Case {
        const char* what;
        std::string sff;
        std::vector<std::vector<Line>> pages;
        std::vector<int> yres;
    } cases[] = {
        {"version 0", SffBuilder(0).page(1).line(kA).end().bytes(), {{kA}}, {196}},
        {"version 1, normal page", SffBuilder(1).page(0).line(kA).end().bytes(), {{kA}}, {98}},
        {"220 adds 4 white lines", SffBuilder().page(1).line(kA).white(4).line(kB).end().bytes(),
         {{kA, kWhite, kWhite, kWhite, kWhite, kB}}, {196}},
        {"255 0 repeats the last good line",
         SffBuilder().page(1).line(kA).raw(std::string("\xFF\0", 2)).end().bytes(), {{kA, kA}}, {196}},
        {"255 0 before any line is white", SffBuilder().page(1).raw(std::string("\xFF\0", 2)).line(kB).end().bytes(),
         {{kWhite, kB}}, {196}},
        {"an undecodable line is dropped, the last good one stays",
         SffBuilder().page(1).line(kA).coded(std::string("\x80\x80\x80", 3)).raw(std::string("\xFF\0", 2)).end().bytes(),
         {{kA, kA}}, {196}},
        {"line data before the first page header is dropped",
         SffBuilder().line(kA).white(3).raw(std::string("\xFF\0", 2)).page(1).line(kB).end().bytes(), {{kB}}, {196}},
        {"user information is skipped",
         SffBuilder().page(1).raw(std::string("\xFF\x03xyz", 5)).line(kA).end().bytes(), {{kA}}, {196}},
        {"user data before the first page, a longer page header",
         SffBuilder(1, "Ulv Brevonix").page(1, 0, 0, 20).line(kB).end().bytes(), {{kB}}, {196}},
        {"a long line in the two-byte form", SffBuilder().page(0).line(alternating()).end().bytes(),
         {{alternating()}}, {98}},
        {"two pages", SffBuilder().page(0).line(kA).page(1).white(2).line(kB).end().bytes(),
         {{kA}, {kWhite, kWhite, kB}}, {98, 196}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string sff = write("in.sff", c.sff), tif = path("out.tif");
        ASSERT_EQ(tiffConvertSff2Tiff(sff.c_str(), tif.c_str()), 0);
        std::vector<Page> pages = faxtest::readwithlibtiff(tif);
        // Stops here on a wrong count, as the loop below indexes the expected pages by the pages
        // read.
        ASSERT_EQ(pages.size(), c.pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].lines, c.pages[i]) << "page " << i + 1;
            EXPECT_EQ(pages[i].yres, c.yres[i]);
            EXPECT_EQ(pages[i].width, 1728);
        }
        std::string out;
        // -D makes tiffinfo decode the image data as well as list the tags. Looking for "rror"
        // catches both "Error" and "error", even when the exit status is 0.
        EXPECT_EQ(faxtest::run("tiffinfo -D " + tif + " >/dev/null", &out), 0) << out;
        EXPECT_EQ(out.find("rror"), std::string::npos) << out;
        // Without this, a conversion that returned 0 but wrote nothing would be judged by the
        // previous case's file.
        std::filesystem::remove(tif);
    }
}

TEST_F(Sff, APageTakesAtMost100000Lines) {
    SffBuilder b;
    b.page(1);
    // 100001 / 37 + 1 is 2703 records, or 100,011 white lines, eleven over the limit. The surplus
    // must be dropped without failing the file, and the next page must start its count afresh.
    for (int i = 0; i < 100001 / 37 + 1; ++i) b.white(37);
    b.page(0).line(kA).end();
    std::string sff = write("in.sff", b.bytes()), tif = path("out.tif");
    ASSERT_EQ(tiffConvertSff2Tiff(sff.c_str(), tif.c_str()), 0);
    TIFF* t = TIFFOpen(tif.c_str(), "r");
    ASSERT_NE(t, nullptr);
    std::uint32_t length = 0;
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
    EXPECT_EQ(length, 100000u);
    ASSERT_TRUE(TIFFReadDirectory(t));
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
    EXPECT_EQ(length, 1u);
    TIFFClose(t);
}

TEST_F(Sff, BadFilesFailAndLeaveTheOutputAsItWas) {
    // The length bytes 01 80 read as 0x8001, or 32,769, and that many bytes do follow, so it is
    // the size that is refused and not a cut file.
    const std::string longlength = std::string("\0\x01\x80", 3) + std::string(32769, '\0');
    struct Case {
        const char* what;
        std::string sff;
    } cases[] = {
        {"version 2", SffBuilder(2).page(1).line(kA).end().bytes()},
        {"no end record", SffBuilder().page(1).line(kA).bytes()},
        {"another magic", "Sffx" + SffBuilder().page(1).line(kA).end().bytes().substr(4)},
        {"a short header", std::string("Sfff\x01\0\0\0", 8)},
        {"an empty file", ""},
        {"vertical resolution 2", SffBuilder().page(2).line(kA).end().bytes()},
        {"horizontal resolution 1", SffBuilder().page(1, 1).line(kA).end().bytes()},
        {"coding 1", SffBuilder().page(1, 0, 1).line(kA).end().bytes()},
        {"a page header too short", SffBuilder().page(1, 0, 0, 2).line(kA).end().bytes()},
        {"line data of 32,769 bytes", SffBuilder().page(1).raw(longlength).end().bytes()},
        {"line data cut by the end of the file", SffBuilder().page(1).raw("\x10\x01\x02").bytes()},
        {"no page", SffBuilder().end().bytes()},
        {"only lines, no page", SffBuilder().line(kA).white(5).end().bytes()},
        {"a second page without lines", SffBuilder().page(1).line(kA).page(1).end().bytes()},
        {"a page whose only line does not decode", SffBuilder().page(1).raw(std::string("\x02\x80\x00", 3)).end().bytes()},
        {"a first page offset beyond the file",
         [] {
             // Bytes 10 and 11 hold the first-page offset; FF 7F turns it from 20 into 32,767, far
             // past the end of this short file.
             std::string s = SffBuilder().page(1).line(kA).end().bytes();
             s[10] = '\xFF';
             s[11] = '\x7F';
             return s;
         }()},
    };
    const std::string tif = path("out.tif");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string sff = write("in.sff", c.sff);
        // Written anew for each case, so that the check below shows this conversion left the
        // output alone. Cases such as the empty second page fail only after a good first page, so
        // output may replace the old file only once all has succeeded.
        ASSERT_TRUE(faxtest::writefile(tif, "earlier file"));
        EXPECT_EQ(tiffConvertSff2Tiff(sff.c_str(), tif.c_str()), -1);
        EXPECT_EQ(faxtest::readfile(tif), "earlier file");
        EXPECT_TRUE(leftovers(box.dir()).empty());
    }
    EXPECT_EQ(tiffConvertSff2Tiff(nullptr, tif.c_str()), -1);
    EXPECT_EQ(tiffConvertSff2Tiff(path("missing.sff").c_str(), tif.c_str()), -1);
    EXPECT_EQ(faxtest::readfile(tif), "earlier file");
}

TEST_F(Sff, AnOutputThatNamesTheInputIsRefused) {
    const std::string bytes = SffBuilder().page(1).line(kA).end().bytes();
    std::string sff = write("in.sff", bytes);
    ASSERT_EQ(link(sff.c_str(), path("hard.sff").c_str()), 0);
    ASSERT_EQ(symlink(sff.c_str(), path("soft.sff").c_str()), 0);
    // A hard link, a symbolic link and a different spelling of the path all reach the same file,
    // so comparing the names as text would not be enough.
    for (const std::string& out : {sff, path("hard.sff"), path("soft.sff"), box.dir() + "/./in.sff"}) {
        EXPECT_EQ(tiffConvertSff2Tiff(sff.c_str(), out.c_str()), -1) << out;
        EXPECT_EQ(faxtest::readfile(sff), bytes);
    }
    // And the other way round.
    std::string tif = path("page.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(tif, {Page{1728, 1, 196, {kA}}}));
    const std::string tifbytes = faxtest::readfile(tif);
    EXPECT_EQ(tiffConvertTiff2Sff(tif.c_str(), tif.c_str(), 1, -1), -1);
    EXPECT_EQ(faxtest::readfile(tif), tifbytes);
}

// The records of an SFF file after its document header.
struct Record {
    int kind;           // first byte; 0 for line data of either form
    std::string data;   // coded bytes or page header
    bool operator==(const Record&) const = default;
};

// Walks the records from offset at, which must be the first byte after the document header and
// user data. Each record must be whole, since lengths are not checked against the end. Both line
// forms become kind 0, so a test of the form has to look at the raw bytes.
std::vector<Record> records(const std::string& s, std::size_t at) {
    std::vector<Record> out;
    while (at < s.size()) {
        // The cast keeps bytes such as 0xFE from turning negative where char is signed, which
        // would break the range tests below.
        auto b = static_cast<std::uint8_t>(s[at++]);
        if (b >= 1 && b <= 216) {
            out.push_back({0, s.substr(at, b)});
            at += b;
        } else if (b == 0) {
            // Low byte first: CC 03 gives 0x3CC, or 972.
            std::size_t n = static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8;
            out.push_back({0, s.substr(at + 2, n)});
            at += 2 + n;
        } else if (b <= 253) {
            out.push_back({b, ""});
        } else {
            // 254 and 255 share this form; the end record comes out as kind 254 with empty data.
            std::size_t n = static_cast<std::uint8_t>(s[at++]);
            out.push_back({b, s.substr(at, n)});
            at += n;
        }
    }
    return out;
}

// Bytes 4 and 5 hold the line width, 0x06C0 or 1728. In prev and next, 1 stands for no page on
// that side and 0 for a neighbour whose offset is not given.
std::string pageheader(int vres, int prev, int next) {
    std::string h(16, '\0');
    h[0] = static_cast<char>(vres);
    h[4] = '\xC0';
    h[5] = '\x06';
    h[8] = static_cast<char>(prev);
    h[12] = static_cast<char>(next);
    return h;
}

// White runs are split into records of at most 37 lines: 100 is 37 + 37 + 26, giving 253, 253,
// 242, and 50 is 37 + 13, giving 253, 229.
TEST_F(Sff, TiffPagesBecomeRecordsByteForByte) {
    std::vector<Line> lines(100, kWhite);
    lines.push_back(kA);
    lines.insert(lines.end(), 50, kWhite);
    std::string tif = path("in.tif"), sff = path("out.sff");
    ASSERT_TRUE(faxtest::writewithlibtiff(tif, {Page{1728, 151, 196, lines}}));
    ASSERT_EQ(tiffConvertTiff2Sff(tif.c_str(), sff.c_str(), 1, -1), 0);
    const std::string s = faxtest::readfile(sff);
    ASSERT_GE(s.size(), 32u);
    // The first-page offset, 0x20, covers the 20 header bytes and 12 bytes of user text.
    EXPECT_EQ(s.substr(0, 32), std::string("Sfff\x01\0\0\0\x01\0\x20\0\0\0\0\0\0\0\0\0Ulv Brevonix", 32));
    std::vector<Record> expect = {{254, pageheader(1, 1, 1)}, {253, ""}, {253, ""}, {242, ""},
                                  {0, SffBuilder::code(kA)},  {253, ""}, {229, ""}, {254, ""}};
    EXPECT_EQ(records(s, 32), expect);
}

TEST_F(Sff, ALineLongerThan216BytesUsesTheTwoByteLength) {
    std::string tif = path("in.tif"), sff = path("out.sff");
    ASSERT_TRUE(faxtest::writewithlibtiff(tif, {Page{1728, 1, 98, {alternating()}}}));
    ASSERT_EQ(tiffConvertTiff2Sff(tif.c_str(), sff.c_str(), 1, -1), 0);
    const std::string s = faxtest::readfile(sff);
    const std::string code = SffBuilder::code(alternating());
    ASSERT_GT(code.size(), 216u);
    ASSERT_GE(s.size(), 32u + 18u + 3u);
    // The line record starts at byte 50: 32 bytes of document header and text, then 18 of page
    // record (two bytes and a 16-byte header). records() hides which form was used, so the zero
    // byte and the length are checked here.
    EXPECT_EQ(s.substr(50, 3), std::string("\0", 1) + static_cast<char>(code.size()) +
                                   static_cast<char>(code.size() >> 8));
    EXPECT_EQ(records(s, 32), (std::vector<Record>{{254, pageheader(0, 1, 1)}, {0, code}, {254, ""}}));
}

// Pages count from 1, a first page of 0 means the start, a last page of -1 the end, and a last
// page past the end is cut to it. The neighbour marks follow the page's place in the TIFF: page 2
// written first still has 0 for the page before it.
TEST_F(Sff, PageRangesFollowTheTiffsNumbering) {
    std::string tif = path("in.tif"), sff = path("out.sff");
    ASSERT_TRUE(faxtest::writewithlibtiff(
        tif, {Page{1728, 1, 196, {kA}}, Page{1728, 1, 98, {kB}}, Page{1728, 1, 196, {alternating()}}}));
    struct Case {
        int first, last;
        std::vector<Record> expect;
    } cases[] = {
        {2, -1,
         {{254, pageheader(0, 0, 0)}, {0, SffBuilder::code(kB)}, {254, pageheader(1, 0, 1)},
          {0, SffBuilder::code(alternating())}, {254, ""}}},
        {1, 1, {{254, pageheader(1, 1, 0)}, {0, SffBuilder::code(kA)}, {254, ""}}},
        {0, 2,
         {{254, pageheader(1, 1, 0)}, {0, SffBuilder::code(kA)}, {254, pageheader(0, 0, 0)},
          {0, SffBuilder::code(kB)}, {254, ""}}},
        {3, 7, {{254, pageheader(1, 0, 1)}, {0, SffBuilder::code(alternating())}, {254, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        ASSERT_EQ(tiffConvertTiff2Sff(tif.c_str(), sff.c_str(), c.first, c.last), 0);
        const std::string s = faxtest::readfile(sff);
        EXPECT_EQ(s.substr(8, 2), std::string("\x03\0", 2));  // the TIFF's page count
        EXPECT_EQ(records(s, 32), c.expect);
    }
    // Ranges without a page, and files that are not fax TIFFs, fail.
    ASSERT_TRUE(faxtest::writefile(sff, "earlier file"));
    // In turn: last before first, two starts beyond the three pages, and a negative last page
    // other than -1.
    for (auto [first, last] : {std::pair{3, 2}, {4, -1}, {5, 10}, {2, -2}}) {
        EXPECT_EQ(tiffConvertTiff2Sff(tif.c_str(), sff.c_str(), first, last), -1) << first << ".." << last;
    }
    std::string junk = write("junk.tif", "not a tiff");
    EXPECT_EQ(tiffConvertTiff2Sff(junk.c_str(), sff.c_str(), 1, -1), -1);
    EXPECT_EQ(tiffConvertTiff2Sff(path("missing.tif").c_str(), sff.c_str(), 1, -1), -1);
    EXPECT_EQ(faxtest::readfile(sff), "earlier file");
    EXPECT_TRUE(leftovers(box.dir()).empty());
}

// A fine and a normal page of text-like lines.
std::vector<Page> sample() {
    Page fine{1728, 0, 196, faxtest::randompage(300, 7)};
    Page normal{1728, 0, 98, faxtest::randompage(120, 8)};
    // Forty more white lines in a row exceed the 37 one record can hold, so the run has to be
    // split. The heights are set afterwards to count them.
    for (int i = 0; i < 40; ++i) normal.lines.insert(normal.lines.begin() + 50, kWhite);
    fine.height = static_cast<int>(fine.lines.size());
    normal.height = static_cast<int>(normal.lines.size());
    return {fine, normal};
}

// An independent decoder reads the file here, so an error that both directions of the converter
// share still shows up.
TEST_F(Sff, SfftobmpReadsTheOutputPixelForPixel) {
    const std::vector<Page> source = sample();
    std::string tif = path("in.tif"), sff = path("out.sff"), back = path("sfftobmp.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(tif, source));
    ASSERT_EQ(tiffConvertTiff2Sff(tif.c_str(), sff.c_str(), 1, -1), 0);
    std::string out;
    // -r keeps normal pages at their own line count.
    ASSERT_EQ(faxtest::run("sfftobmp -q -r -t " + sff + " -o " + back, &out), 0) << out;
    std::vector<Page> pages = faxtest::readwithlibtiff(back);
    ASSERT_EQ(pages.size(), source.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].width, 1728);
        // EXPECT_TRUE on the comparison keeps a failure from printing whole pages of pixels.
        EXPECT_TRUE(pages[i].lines == source[i].lines) << "page " << i + 1;
    }
}

// Checks the resolutions too, which the sfftobmp test leaves out: 196 and 98 have to survive as 1
// and 0 in the page headers.
TEST_F(Sff, ARoundTripGivesTheSamePages) {
    const std::vector<Page> source = sample();
    std::string tif = path("in.tif"), sff = path("out.sff"), back = path("back.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(tif, source, 16));
    ASSERT_EQ(tiffConvertTiff2Sff(tif.c_str(), sff.c_str(), 1, -1), 0);
    ASSERT_EQ(tiffConvertSff2Tiff(sff.c_str(), back.c_str()), 0);
    std::vector<Page> pages = faxtest::readwithlibtiff(back);
    ASSERT_EQ(pages.size(), source.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].yres, source[i].yres);
        EXPECT_TRUE(pages[i].lines == source[i].lines) << "page " << i + 1;
    }
}

}  // namespace
