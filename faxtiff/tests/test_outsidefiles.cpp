// Fax files as other programs write them, through every export that reads
// pages: modified Huffman pages without EOLs, pages narrower than a fax
// line, big-endian files, a tag given twice, a page read in the other bit
// order, a page of which no line decodes. Inputs are made with libtiff (or
// by hand), results read back with libtiff; a failure leaves the input byte
// for byte and no output.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "faxfiles.h"
#include "faxtiff/bxpagecut.h"
#include "faxtiff/bxpages.h"
#include "faxtiff/process.h"
#include "faxtiff/repair.h"
#include "faxtiff/sff.h"
#include "sandbox.h"
#include "t4encoder.h"

using faxtest::Line;

namespace {

void quiet(const char*, const char*, va_list) {}

struct FaxSpec {
    int width = 1728;
    int faxmode = FAXMODE_CLASSF;  // libtiff's: FAXMODE_NOEOL writes no EOLs
    int t4options = GROUP3OPT_FILLBITS;
    int fillorder = FILLORDER_LSB2MSB;
    bool bigendian = false;
};

// One fine page of the given lines (the first `width` pixels of each),
// written by libtiff.
bool writefax(const std::string& path, const std::vector<Line>& lines, const FaxSpec& s) {
    TIFF* t = TIFFOpen(path.c_str(), s.bigendian ? "wb" : "wl");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(s.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(lines.size()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, static_cast<std::uint32_t>(s.t4options));
    TIFFSetField(t, TIFFTAG_FAXMODE, s.faxmode);
    TIFFSetField(t, TIFFTAG_FILLORDER, s.fillorder);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 196.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(lines.size()));
    bool ok = true;
    std::uint32_t y = 0;
    for (const auto& l : lines) {
        Line row(l.begin(), l.begin() + (s.width + 7) / 8);
        for (auto& b : row) b = static_cast<std::uint8_t>(~b);
        ok = TIFFWriteScanline(t, row.data(), y++, 0) >= 0 && ok;
    }
    TIFFClose(t);
    return ok;
}

// The lines of every page by libtiff, and each page's width.
std::vector<Line> linesof(const std::string& path, std::vector<int>* widths = nullptr) {
    std::vector<Line> all;
    for (const auto& p : faxtest::readwithlibtiff(path)) {
        all.insert(all.end(), p.lines.begin(), p.lines.end());
        if (widths) widths->push_back(p.width);
    }
    return all;
}

// Lines cut to a page's width, the rest white, as readwithlibtiff gives
// a narrow page.
std::vector<Line> narrowed(std::vector<Line> lines, int width) {
    for (auto& l : lines)
        for (int x = width; x < 1728; ++x) l[static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    return lines;
}

class OutsideFiles : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    void SetUp() override {
        TIFFSetErrorHandler(quiet);
        TIFFSetWarningHandler(quiet);
        std::filesystem::create_directories(dir());
    }
    std::string dir() const { return box.path("work"); }
    std::string path(const std::string& name) const { return dir() + "/" + name; }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The exports that read pages, each run on in.tif into out.tif (or in
    // place): the result, and whether it counts as success.
    struct Road {
        const char* name;
        std::function<bool(const std::string& in, const std::string& out)> run;
        bool inplace = false;
    };
    std::vector<Road> roads() {
        return {
            {"tiffRecoverFaxEx", [](auto& in, auto& out) { return tiffRecoverFaxEx(in.c_str(), out.c_str(), 1) == 1; }},
            {"tiffTruncate", [](auto& in, auto& out) { return tiffTruncate(in.c_str(), out.c_str(), 1, 1000, nullptr) == 1; }},
            {"tiffCutLongPages",
             [](auto& in, auto& out) { return tiffCutLongPages(in.c_str(), out.c_str(), 5000, nullptr) == 1; }},
            {"tiffProcess",
             [](auto& in, auto& out) {
                 const tiffop_s ops[] = {{TIFFOP_END, 0}};
                 return tiffProcess(in.c_str(), out.c_str(), ops, 1, nullptr) == 1;
             }},
            {"SFF out and back",
             [this](auto& in, auto& out) {
                 const std::string sff = path("round.sff");
                 const bool ok = tiffConvertTiff2Sff(in.c_str(), sff.c_str(), 1, -1) == 0 &&
                                 tiffConvertSff2Tiff(sff.c_str(), out.c_str()) == 0;
                 std::filesystem::remove(sff);
                 return ok;
             }},
            {"tiffRecoverFax", [](auto& in, auto&) { return tiffRecoverFax(in.c_str()) == kRecoverRepaired; }, true},
        };
    }

    // Every road keeps every line of the page.
    void everyroadkeeps(const std::string& bytes, const std::vector<Line>& lines) {
        const std::string in = path("in.tif"), out = path("out.tif");
        for (const auto& r : roads()) {
            SCOPED_TRACE(r.name);
            ASSERT_TRUE(faxtest::writefile(in, bytes));
            ASSERT_TRUE(r.run(in, out));
            std::vector<int> widths;
            EXPECT_TRUE(linesof(r.inplace ? in : out, &widths) == lines);
            EXPECT_EQ(widths, std::vector<int>{1728});
            std::filesystem::remove(out);
        }
        ASSERT_TRUE(faxtest::writefile(in, bytes));
        unsigned good = 0, bad = 9;
        EXPECT_EQ(tiffAnalyze(in.c_str(), &good, &bad, nullptr), 1);
        EXPECT_EQ(good, lines.size());
        EXPECT_EQ(bad, 0u);
        std::string said;
        EXPECT_EQ(faxtest::run(std::string(ULV_PROGRAM_DIR) + "/bxtiffanalyze " + in, &said), 0) << said;
        std::filesystem::remove(path("in.txt"));
    }

    // Every road fails, leaves the input as it was and writes nothing; the
    // analysis program ends 1 and says why.
    void everyroadrefuses(const std::string& bytes, const std::string& reason) {
        const std::string in = path("in.tif"), out = path("out.tif");
        for (const auto& r : roads()) {
            SCOPED_TRACE(r.name);
            ASSERT_TRUE(faxtest::writefile(in, bytes));
            EXPECT_FALSE(r.run(in, out));
            EXPECT_EQ(faxtest::readfile(in), bytes);
            EXPECT_EQ(files(), std::vector<std::string>{"in.tif"});
        }
        unsigned good = 7, bad = 7;
        EXPECT_EQ(tiffAnalyze(in.c_str(), &good, &bad, path("in.txt").c_str()), 0);
        EXPECT_EQ(good, 7u);
        std::string said;
        EXPECT_EQ(faxtest::run(std::string(ULV_PROGRAM_DIR) + "/bxtiffanalyze " + in, &said), 1) << said;
        EXPECT_NE(said.find(reason), std::string::npos) << said;
        EXPECT_EQ(files(), std::vector<std::string>{"in.tif"});
    }
};

// Pages coded without EOLs (T4Options 0: each line starts where the one
// before ended), and pages whose lines carry their EOL after them with no
// EOL before the first: every line is read.
TEST_F(OutsideFiles, PagesWithoutLeadingOrAnyEolsKeepEveryLine) {
    const std::vector<Line> lines = faxtest::randompage(300, 21);
    const std::string made = path("made.tif");
    FaxSpec noeol;
    noeol.faxmode = FAXMODE_NORTC | FAXMODE_NOEOL;
    noeol.t4options = 0;
    ASSERT_TRUE(writefax(made, lines, noeol));
    const std::string bytes = faxtest::readfile(made);
    // No EOL in the data (an EOL holds eleven 0 bits in a row): libtiff's
    // coder wrote the runs only.
    const auto strips = faxtest::rawstrips(made, 0);
    std::filesystem::remove(made);
    ASSERT_EQ(strips.size(), 1u);
    int zeros = 0, most = 0;
    for (const char c : strips[0])
        for (int bit = 0; bit < 8; ++bit) {
            zeros = (static_cast<unsigned char>(c) >> bit & 1) ? 0 : zeros + 1;
            most = std::max(most, zeros);
        }
    EXPECT_LT(most, 11);
    everyroadkeeps(bytes, lines);

    // The project's coder with its EOL after each line, none before the first.
    std::string data;
    for (const auto& l : lines) {
        std::uint8_t out[4096];
        const int n = bxpages::T4LineEncoder(l.data(), 216, out, sizeof out, 0, 1);
        data.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    }
    faxtest::TiffBuilder b;
    const std::uint32_t at = b.blob(data), yres = b.rational(196, 1);
    b.directory({{256, 3, 1, 1728}, {257, 3, 1, 300}, {258, 3, 1, 1}, {259, 3, 1, 3}, {262, 3, 1, 0}, {266, 3, 1, 2},
                 {273, 4, 1, at}, {278, 3, 1, 300}, {279, 4, 1, static_cast<std::uint32_t>(data.size())},
                 {283, 5, 1, yres}, {292, 4, 1, 4}});
    everyroadkeeps(b.bytes(), lines);
}

// Pages of another width than 1728: every export that decodes them fails
// (they would be widened), nothing is written; unstripify, which copies
// the coded data, keeps the width and every line.
TEST_F(OutsideFiles, NarrowPagesAreRefusedByEveryDecodingExport) {
    const std::vector<Line> lines = faxtest::randompage(16, 5);
    for (const auto& [width, height] : {std::pair{16, 16}, std::pair{32, 2}}) {
        SCOPED_TRACE(width);
        const std::string made = path("made.tif");
        FaxSpec s;
        s.width = width;
        const std::vector<Line> page(lines.begin(), lines.begin() + height);
        ASSERT_TRUE(writefax(made, page, s));
        const std::string bytes = faxtest::readfile(made);
        std::filesystem::remove(made);
        everyroadrefuses(bytes, "1728 pixels");

        const std::string in = path("in.tif");
        ASSERT_TRUE(faxtest::writefile(in, bytes));
        EXPECT_EQ(tiffUnstripify(in.c_str()), 1);
        std::vector<int> widths;
        EXPECT_TRUE(linesof(in, &widths) == narrowed(page, width));
        EXPECT_EQ(widths, std::vector<int>{width});
        std::filesystem::remove(in);
    }
}

// Big-endian files (as tiffcp -B and fax2tiff write them) read as
// little-endian ones do.
TEST_F(OutsideFiles, BigEndianFilesReadThroughEveryExport) {
    const std::vector<Line> lines = faxtest::randompage(200, 8);
    const std::string little = path("little.tif"), big = path("big.tif");
    ASSERT_TRUE(writefax(little, lines, FaxSpec{}));
    ASSERT_EQ(faxtest::run("tiffcp -B '" + little + "' '" + big + "'"), 0);
    const std::string bytes = faxtest::readfile(big);
    ASSERT_EQ(bytes.substr(0, 2), "MM");
    std::filesystem::remove(little);
    std::filesystem::remove(big);
    everyroadkeeps(bytes, lines);

    FaxSpec s;
    s.bigendian = true;
    s.t4options = 0;
    s.fillorder = FILLORDER_MSB2LSB;
    ASSERT_TRUE(writefax(big, lines, s));
    EXPECT_EQ(tiffCountPages(big.c_str()), 1);
    const std::string in = path("in.tif");
    std::filesystem::rename(big, in);
    EXPECT_EQ(tiffUnstripify(in.c_str()), 1);
    EXPECT_TRUE(linesof(in) == lines);
}

// A tag given twice counts as its first entry says, as libtiff reads it:
// unstripify rewrites the page at the width libtiff gives it.
TEST_F(OutsideFiles, ATagGivenTwiceCountsOnce) {
    const std::vector<Line> lines = faxtest::randompage(40, 2);
    std::string data("\x00\x80", 2);
    for (const auto& l : lines) {
        std::uint8_t out[4096];
        const int n = bxpages::T4LineEncoder(l.data(), 216, out, sizeof out, 0, 1);
        data.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    }
    for (const auto& [first, second] : {std::pair{1728u, 1000u}, std::pair{1000u, 1728u}}) {
        SCOPED_TRACE(first);
        faxtest::TiffBuilder b;
        const std::uint32_t at = b.blob(data), yres = b.rational(196, 1);
        b.directory({{256, 3, 1, first}, {256, 3, 1, second}, {257, 3, 1, 40}, {258, 3, 1, 1}, {259, 3, 1, 3},
                     {262, 3, 1, 0}, {266, 3, 1, 2}, {273, 4, 1, at}, {278, 3, 1, 40},
                     {279, 4, 1, static_cast<std::uint32_t>(data.size())}, {283, 5, 1, yres}, {292, 4, 1, 4}});
        const std::string in = path("in.tif");
        ASSERT_TRUE(faxtest::writefile(in, b.bytes()));
        std::vector<int> before;
        linesof(in, &before);
        ASSERT_EQ(before, std::vector<int>{static_cast<int>(first)});
        ASSERT_EQ(tiffUnstripify(in.c_str()), 1);
        std::vector<int> widths;
        const auto got = linesof(in, &widths);
        EXPECT_EQ(widths, before);
        if (first == 1728) {
            EXPECT_TRUE(got == lines);
            unsigned good = 0;
            EXPECT_EQ(tiffAnalyze(in.c_str(), &good, nullptr, nullptr), 1);
            EXPECT_EQ(good, 40u);
        }
        std::filesystem::remove(in);
    }
}

// A page of which no line decodes is never written as a result: read in
// the other bit order than its data, or holding only refused lines.
TEST_F(OutsideFiles, APageWithoutADecodableLineIsNeverWritten) {
    // Short dashes in a slanted pattern: read in the other bit order no
    // line of them decodes (each EOL, at a byte's end, then ends in
    // eight 0 bits only).
    std::vector<Line> lines;
    for (int y = 0; y < 60; ++y) {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < 1728; ++x)
            if ((x * 7 + y * 3) % 23 < 5) runs.push_back({x, x + 1});
        lines.push_back(faxtest::blackruns(runs));
    }
    for (const int fillorder : {FILLORDER_LSB2MSB, FILLORDER_MSB2LSB}) {
        SCOPED_TRACE(fillorder);
        const std::string in = path("in.tif"), out = path("out.tif");
        FaxSpec s;
        s.fillorder = fillorder;
        ASSERT_TRUE(writefax(in, lines, s));
        const int right = fillorder == FILLORDER_LSB2MSB ? 1 : 0;
        EXPECT_EQ(tiffRecoverFaxEx(in.c_str(), out.c_str(), !right), 0);
        EXPECT_EQ(files(), std::vector<std::string>{"in.tif"});
        ASSERT_EQ(tiffRecoverFaxEx(in.c_str(), out.c_str(), right), 1);
        EXPECT_TRUE(linesof(out) == lines);
        // In place the order that decodes wins.
        EXPECT_EQ(tiffRecoverFax(in.c_str()), kRecoverRepaired);
        EXPECT_TRUE(linesof(in) == lines);
        std::filesystem::remove(in);
        std::filesystem::remove(out);
    }

    // Data that holds no line: an EOL, then only invalid codes.
    std::string data("\x00\x80", 2);
    for (int i = 0; i < 5; ++i) data += std::string("\x80\x00\x80", 3);
    faxtest::TiffBuilder b;
    const std::uint32_t at = b.blob(data), yres = b.rational(196, 1);
    b.directory({{256, 3, 1, 1728}, {257, 3, 1, 5}, {258, 3, 1, 1}, {259, 3, 1, 3}, {262, 3, 1, 0}, {266, 3, 1, 2},
                 {273, 4, 1, at}, {278, 3, 1, 5}, {279, 4, 1, static_cast<std::uint32_t>(data.size())},
                 {283, 5, 1, yres}, {292, 4, 1, 4}});
    everyroadrefuses(b.bytes(), "no line decodes");
}

}  // namespace
