// Fax files as other programs write them, through every export that reads
// pages: modified Huffman pages without EOLs, pages narrower than a fax
// line, big-endian files, a tag given twice, a page read in the other bit
// order, a page of which no line decodes, a page cut short. Inputs are made with libtiff (or
// by hand), results read back with libtiff; a failure leaves the input byte
// for byte and no output.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>

#include "faxfiles.h"
#include "faxtiff/bxpagecut.h"
#include "faxtiff/bxpages.h"
#include "faxtiff/process.h"
#include "faxtiff/repair.h"
#include "faxtiff/sff.h"
#include "faxtiff/tiffpage.h"
#include "sandbox.h"
#include "t4encoder.h"

using faxtest::Line;

namespace {

void quiet(const char*, const char*, va_list) {}

using faxtest::FaxSpec;
using faxtest::writefax;
using faxtest::writefaxpages;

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

// The page of a little-endian file libtiff wrote with its one strip's
// StripByteCounts set to 0 (and its StripOffsets to `offset` when given).
std::string withoutbytecount(std::string bytes, std::uint32_t offset = 0) {
    auto get = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    const std::uint32_t ifd = get(4, 4), n = get(ifd, 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t e = ifd + 2 + std::size_t(i) * 12;
        const std::uint32_t tag = get(e, 2);
        EXPECT_TRUE((tag != 273 && tag != 279) || get(e + 4, 4) == 1);
        if (tag == 279) put(e + 8, 0);
        if (tag == 273 && offset) put(e + 8, offset);
    }
    return bytes;
}

// Each strip's place in a file libtiff reads (none when it cannot).
struct Strip {
    std::uint64_t offset, count;
};
std::vector<Strip> stripsof(const std::string& path) {
    std::vector<Strip> strips;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return strips;
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    if (TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets) && TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts))
        for (std::uint32_t k = 0; k < TIFFNumberOfStrips(t); ++k) strips.push_back({offsets[k], counts[k]});
    TIFFClose(t);
    return strips;
}

// Up to 30 bytes from the middle of a strip overwritten with noise.
void scribble(std::string& bytes, const Strip& strip) {
    for (std::size_t i = 0; i < 30 && i < strip.count; ++i)
        bytes[strip.offset + strip.count / 2 + i] = static_cast<char>(0x5A ^ (i * 37));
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
    // A real page of text, made once.
    static const std::vector<Line>& textpage() {
        static const std::vector<Line> page = faxtest::textpage(faxtest::runfolder("faxtiff_outsidefiles"));
        return page;
    }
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

    // Every road keeps every line of the page (the recovery roads, which
    // take modified Huffman pages only, left out on request).
    void everyroadkeeps(const std::string& bytes, const std::vector<Line>& lines, bool recovery = true,
                        std::size_t pages = 1) {
        const std::string in = path("in.tif"), out = path("out.tif");
        for (const auto& r : roads()) {
            if (!recovery && std::string(r.name).rfind("tiffRecover", 0) == 0) continue;
            SCOPED_TRACE(r.name);
            ASSERT_TRUE(faxtest::writefile(in, bytes));
            ASSERT_TRUE(r.run(in, out));
            std::vector<int> widths;
            EXPECT_TRUE(linesof(r.inplace ? in : out, &widths) == lines);
            EXPECT_EQ(widths, std::vector<int>(pages, 1728));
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

// Pages whose zero bits are black (PhotometricInterpretation 1), as Pillow
// saves every Group 3 and Group 4 page: every export reads them as libtiff
// shows them, and so does the merge of several files (the mixed road for
// Group 4 pages).
TEST_F(OutsideFiles, MinIsBlackPagesReadAsLibtiffShowsThem) {
    const std::vector<Line> lines = faxtest::randompage(120, 31);
    std::string raw;
    for (const auto& l : lines) raw.append(l.begin(), l.end());
    const std::string rawpath = box.path("page.raw"), made = box.path("made.tif");
    ASSERT_TRUE(faxtest::writefile(rawpath, raw));
    // Pillow's raw 1-bit rows are set bit white, as the lines are.
    const std::string pillow =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "Image.frombytes('1', (1728, 120), open(sys.argv[1], 'rb').read())"
        ".save(sys.argv[2], compression=sys.argv[3], dpi=(204, 196))\" '" +
        rawpath + "' '" + made + "' ";
    for (const std::string compression : {"group3", "group4"}) {
        SCOPED_TRACE(compression);
        ASSERT_EQ(faxtest::run(pillow + compression), 0);
        TIFF* t = TIFFOpen(made.c_str(), "r");
        ASSERT_NE(t, nullptr);
        std::uint16_t photometric = 0;
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFClose(t);
        ASSERT_EQ(photometric, PHOTOMETRIC_MINISBLACK);
        ASSERT_TRUE(linesof(made) == lines);
        const std::string bytes = faxtest::readfile(made);
        std::filesystem::remove(made);
        // Recovery takes modified Huffman pages only.
        everyroadkeeps(bytes, lines, compression == "group3");

        const std::string in = path("in.tif"), out = path("out.tif");
        ASSERT_TRUE(faxtest::writefile(in, bytes));
        const char* inputs[] = {in.c_str(), in.c_str(), nullptr};
        const tiffop_s ops[] = {{TIFFOP_END, 0}};
        ASSERT_EQ(tiffProcessEx(inputs, out.c_str(), ops, 1, nullptr), 1);
        std::vector<Line> twice = lines;
        twice.insert(twice.end(), lines.begin(), lines.end());
        EXPECT_TRUE(linesof(out) == twice);
        std::filesystem::remove(out);
    }
}

// Processing a file whose first page is Group 4 reads every page as the
// other roads do: a page whose strip does not decode fails the run (at a
// fax page's width and at another), and a modified Huffman page without
// EOLs after it keeps its lines.
TEST_F(OutsideFiles, Group4ProcessingReadsEveryPageOrFails) {
    const tiffop_s ops[] = {{TIFFOP_END, 0}};
    const std::string in = path("in.tif"), out = path("out.tif"), made = path("made.tif");
    for (const int width : {1728, 2480}) {
        SCOPED_TRACE(width);
        std::vector<Line> lines = faxtest::randompage(120, 17);
        for (auto& l : lines) l.resize(static_cast<std::size_t>(width / 8), 0xFF);
        FaxSpec g4;
        g4.width = width;
        g4.compression = COMPRESSION_CCITTFAX4;
        g4.rowsperstrip = 40;
        ASSERT_TRUE(writefax(made, lines, g4));
        auto strips = faxtest::rawstrips(made, 0);
        std::filesystem::remove(made);
        ASSERT_EQ(strips.size(), 3u);
        for (const bool zeroed : {false, true}) {
            SCOPED_TRACE(zeroed);
            if (zeroed) strips[1].assign(strips[1].size(), '\0');
            faxtest::TiffBuilder b;
            std::string offsets, counts;
            for (const auto& strip : strips) {
                const std::uint32_t at = b.blob(strip), n = static_cast<std::uint32_t>(strip.size());
                offsets.append(reinterpret_cast<const char*>(&at), 4);
                counts.append(reinterpret_cast<const char*>(&n), 4);
            }
            const std::uint32_t offsetsat = b.blob(offsets), countsat = b.blob(counts);
            b.directory({{256, 3, 1, static_cast<std::uint32_t>(width)}, {257, 3, 1, 120}, {258, 3, 1, 1},
                         {259, 3, 1, 4}, {262, 3, 1, 0}, {266, 3, 1, 2}, {273, 4, 3, offsetsat}, {278, 3, 1, 40},
                         {279, 4, 3, countsat}});
            ASSERT_TRUE(faxtest::writefile(in, b.bytes()));
            if (!zeroed) {
                ASSERT_EQ(tiffProcess(in.c_str(), out.c_str(), ops, 1, nullptr), 1);
                const auto got = faxtest::readwithlibtiff(out);
                ASSERT_EQ(got.size(), 1u);
                EXPECT_EQ(got[0].width, width);
                EXPECT_EQ(got[0].height, 120);
                // libtiff's lines as the helper gives them: their first 1728 pixels.
                std::vector<Line> want;
                for (const auto& l : lines) want.emplace_back(l.begin(), l.begin() + 216);
                EXPECT_TRUE(got[0].lines == want);
                std::filesystem::remove(out);
                continue;
            }
            EXPECT_EQ(tiffProcess(in.c_str(), out.c_str(), ops, 1, nullptr), 0);
            EXPECT_EQ(faxtest::readfile(in), b.bytes());
            EXPECT_EQ(files(), std::vector<std::string>{"in.tif"});
        }
        std::filesystem::remove(in);
    }

    // A Group 4 page, then one without EOLs.
    const std::vector<Line> first = faxtest::randompage(80, 3), second = faxtest::randompage(90, 4);
    FaxSpec g4, noeol;
    g4.compression = COMPRESSION_CCITTFAX4;
    noeol.faxmode = FAXMODE_NORTC | FAXMODE_NOEOL;
    noeol.t4options = 0;
    faxtest::TiffBuilder b;
    for (const auto& [lines, spec] : {std::pair{&first, g4}, std::pair{&second, noeol}}) {
        ASSERT_TRUE(writefax(made, *lines, spec));
        const auto strips = faxtest::rawstrips(made, 0);
        std::filesystem::remove(made);
        ASSERT_EQ(strips.size(), 1u);
        const auto rows = static_cast<std::uint32_t>(lines->size());
        const std::uint32_t at = b.blob(strips[0]), yres = b.rational(196, 1);
        std::vector<faxtest::TiffBuilder::Entry> entries = {
            {256, 3, 1, 1728}, {257, 3, 1, rows}, {258, 3, 1, 1}, {259, 3, 1, static_cast<std::uint32_t>(spec.compression)},
            {262, 3, 1, 0},    {266, 3, 1, 2},    {273, 4, 1, at}, {278, 3, 1, rows},
            {279, 4, 1, static_cast<std::uint32_t>(strips[0].size())}, {283, 5, 1, yres}};
        if (spec.compression == COMPRESSION_CCITTFAX3) entries.push_back({292, 4, 1, 0});
        b.directory(entries);
    }
    ASSERT_TRUE(faxtest::writefile(in, b.bytes()));
    ASSERT_EQ(tiffProcess(in.c_str(), out.c_str(), ops, 1, nullptr), 1);
    std::vector<Line> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_TRUE(linesof(out) == both);
}

// Pages whose zero bits are black as libtiff writes them, of every coding
// and in either bit order, alone and in files that mix them with pages
// whose zero bits are white: every export, unstripify and the merge of
// several files keep every line as libtiff shows it.
TEST_F(OutsideFiles, MinIsBlackPagesOfEveryCodingAndMixedWithOthers) {
    FaxSpec mh, black, msb, twod, g4, white;
    for (FaxSpec* s : {&mh, &black, &msb, &twod, &g4}) s->photometric = PHOTOMETRIC_MINISBLACK;
    mh.rowsperstrip = 0;
    msb.fillorder = FILLORDER_MSB2LSB;
    twod.t4options = GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS;
    g4.compression = COMPRESSION_CCITTFAX4;
    const std::vector<Line> a = faxtest::randompage(90, 41), b = faxtest::randompage(70, 42),
                            c = faxtest::randompage(60, 43);
    auto joined = [](std::initializer_list<const std::vector<Line>*> parts) {
        std::vector<Line> all;
        for (const auto* p : parts) all.insert(all.end(), p->begin(), p->end());
        return all;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::vector<Line>, FaxSpec>> pages;
        bool recovery;  // modified Huffman pages only
    };
    const Case cases[] = {
        {"modified Huffman, LSB, strips of 37", {{a, mh}}, true},
        {"modified Huffman, MSB", {{a, msb}}, true},
        {"two-dimensional", {{a, twod}}, false},
        {"Group 4", {{a, g4}}, false},
        // Recovery reads a whole file in one bit order.
        {"black, white, black", {{a, mh}, {b, white}, {c, black}}, true},
        {"Group 4 first, then white and two-dimensional", {{a, g4}, {b, white}, {c, twod}}, false},
        {"white first, then Group 4", {{b, white}, {a, g4}}, false},
    };
    const std::string made = path("made.tif"), in = path("in.tif");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Line> lines;
        for (const auto& page : k.pages) lines.insert(lines.end(), page.first.begin(), page.first.end());
        ASSERT_TRUE(writefaxpages(made, k.pages));
        ASSERT_TRUE(linesof(made) == lines);
        const std::string bytes = faxtest::readfile(made);
        std::filesystem::remove(made);
        everyroadkeeps(bytes, lines, k.recovery, k.pages.size());

        ASSERT_TRUE(faxtest::writefile(in, bytes));
        EXPECT_EQ(tiffCountPages(in.c_str()), static_cast<int>(k.pages.size()));
        EXPECT_EQ(tiffUnstripify(in.c_str()), 1);
        EXPECT_TRUE(linesof(in) == lines);
        std::filesystem::remove(in);
    }

    // Merged with a page whose zero bits are white, in either order.
    const std::string blackfile = path("black.tif"), other = path("white.tif"), out = path("out.tif");
    const tiffop_s ops[] = {{TIFFOP_END, 0}};
    for (const FaxSpec& s : {mh, g4}) {
        SCOPED_TRACE(s.compression);
        ASSERT_TRUE(writefax(blackfile, a, s));
        ASSERT_TRUE(writefax(other, b, white));
        const char* inputs[] = {blackfile.c_str(), other.c_str(), blackfile.c_str(), nullptr};
        ASSERT_EQ(tiffProcessEx(inputs, out.c_str(), ops, 1, nullptr), 1);
        EXPECT_TRUE(linesof(out) == joined({&a, &b, &a}));
        std::filesystem::remove(out);
    }
}

// Group 4 processing and the merge of files of several pages: a page of
// another width keeps its width and lines; a damaged last or middle page,
// or a directory after the first that cannot be read, fails the run and
// writes nothing; a chain that comes back to its first directory ends
// there, as the other roads read it.
TEST_F(OutsideFiles, ProcessingFilesOfSeveralPages) {
    const tiffop_s ops[] = {{TIFFOP_END, 0}};
    const std::string in = path("in.tif"), out = path("out.tif"), made = path("made.tif");
    FaxSpec g4, narrow, mh;
    g4.compression = narrow.compression = COMPRESSION_CCITTFAX4;
    g4.rowsperstrip = narrow.rowsperstrip = 30;
    narrow.width = 1000;
    const std::vector<Line> a = faxtest::randompage(90, 61), b = faxtest::randompage(90, 62);
    ASSERT_TRUE(writefaxpages(made, {{a, g4}, {b, narrow}, {a, mh}}));
    ASSERT_TRUE(faxtest::writefile(in, faxtest::readfile(made)));
    ASSERT_EQ(tiffProcess(in.c_str(), out.c_str(), ops, 1, nullptr), 1);
    auto got = faxtest::readwithlibtiff(out);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].lines == a);
    EXPECT_EQ(got[1].width, 1000);
    EXPECT_TRUE(got[1].lines == narrowed(b, 1000));
    EXPECT_TRUE(got[2].lines == a);
    std::filesystem::remove(out);

    ASSERT_TRUE(writefaxpages(made, {{a, g4}, {b, g4}, {a, g4}}));
    const std::string good = faxtest::readfile(made);
    std::filesystem::remove(made);
    // Each directory's offset, and where its page's last strip lies.
    std::vector<std::uint64_t> directories;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> laststrip;
    ASSERT_TRUE(faxtest::writefile(in, good));
    TIFF* t = TIFFOpen(in.c_str(), "r");
    ASSERT_NE(t, nullptr);
    do {
        directories.push_back(TIFFCurrentDirOffset(t));
        const tstrip_t n = TIFFNumberOfStrips(t);
        laststrip.push_back({TIFFGetStrileOffset(t, n - 1), TIFFGetStrileByteCount(t, n - 1)});
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    ASSERT_EQ(directories.size(), 3u);
    auto zeroed = [&](std::size_t page) {
        std::string bytes = good;
        bytes.replace(laststrip[page].first, laststrip[page].second, laststrip[page].second, '\0');
        return bytes;
    };
    // The file with directory `from` linked to offset `to`.
    auto relinked = [&](std::size_t from, std::uint64_t to) {
        std::string bytes = good;
        const std::size_t at = directories[from];
        const std::size_t entries = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        for (std::size_t i = 0; i < 4; ++i) bytes[at + 2 + entries * 12 + i] = static_cast<char>(to >> (8 * i));
        return bytes;
    };
    const std::pair<const char*, std::string> broken[] = {
        {"middle page damaged", zeroed(1)},
        {"last page damaged", zeroed(2)},
        {"second directory past the end", relinked(0, good.size() + 64)},
        {"second directory in strip data", relinked(0, laststrip[0].first + 1)},
    };
    for (const auto& [what, bytes] : broken) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(faxtest::writefile(in, bytes));
        EXPECT_EQ(tiffProcess(in.c_str(), out.c_str(), ops, 1, nullptr), 0);
        const char* inputs[] = {in.c_str(), nullptr};
        EXPECT_EQ(tiffProcessEx(inputs, out.c_str(), ops, 1, nullptr), 0);
        EXPECT_EQ(faxtest::readfile(in), bytes);
        EXPECT_EQ(files(), std::vector<std::string>{"in.tif"});
    }

    std::vector<Line> all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), a.begin(), a.end());
    ASSERT_TRUE(faxtest::writefile(in, relinked(2, directories[0])));
    ASSERT_EQ(tiffCountPages(in.c_str()), 3);
    ASSERT_EQ(tiffProcess(in.c_str(), out.c_str(), ops, 1, nullptr), 1);
    EXPECT_TRUE(linesof(out) == all);
    std::filesystem::remove(out);
    const char* inputs[] = {in.c_str(), nullptr};
    ASSERT_EQ(tiffProcessEx(inputs, out.c_str(), ops, 1, nullptr), 1);
    EXPECT_TRUE(linesof(out) == all);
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
        // Either order asked for, the order that decodes wins.
        for (const int lsbfirst : {0, 1}) {
            ASSERT_EQ(tiffRecoverFaxEx(in.c_str(), out.c_str(), lsbfirst), 1);
            EXPECT_TRUE(linesof(out) == lines);
            std::filesystem::remove(out);
        }
        // In place the order that decodes wins.
        EXPECT_EQ(tiffRecoverFax(in.c_str()), kRecoverRepaired);
        EXPECT_TRUE(linesof(in) == lines);
        std::filesystem::remove(in);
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

// A real page coded without EOLs, as libtiff writes it with FAXMODE_NOEOL:
// in its default strips of 37 lines (each strip from a byte boundary), with
// and without the RTC that ends the page, in one strip, in one-line strips.
// Every road reads every line; unstripify, which would join the strips with
// their padding bits inside the lines, refuses several strips and leaves
// the file as it was.
TEST_F(OutsideFiles, PagesWithoutEolsInStripsKeepEveryLine) {
    const std::vector<Line>& lines = textpage();
    ASSERT_GT(lines.size(), 2000u);
    struct Case {
        const char* name;
        int faxmode, rowsperstrip;
    } cases[] = {
        {"37-line strips and an RTC", FAXMODE_NOEOL, 0},
        {"37-line strips without an RTC", FAXMODE_NOEOL | FAXMODE_NORTC, 0},
        {"one strip and an RTC", FAXMODE_NOEOL, -1},
        {"one-line strips and an RTC", FAXMODE_NOEOL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string made = path("made.tif");
        FaxSpec s;
        s.faxmode = c.faxmode;
        s.t4options = 0;
        s.rowsperstrip = c.rowsperstrip;
        ASSERT_TRUE(writefax(made, lines, s));
        const std::vector<std::string> data = faxtest::rawstrips(made, 0);
        const std::size_t strips = data.size();
        const std::size_t rows = c.rowsperstrip < 0 ? lines.size() : c.rowsperstrip == 0 ? 37 : 1;
        ASSERT_EQ(strips, (lines.size() + rows - 1) / rows);
        const std::string bytes = faxtest::readfile(made);
        std::filesystem::remove(made);
        everyroadkeeps(bytes, lines);

        const std::string in = path("in.tif");
        ASSERT_TRUE(faxtest::writefile(in, bytes));
        if (strips > 1) {
            EXPECT_EQ(tiffUnstripify(in.c_str()), 0);
            EXPECT_TRUE(faxtest::readfile(in) == bytes);
        } else {
            // libtiff reads lines without EOLs only when told (a pseudo-tag):
            // the data itself must be the same.
            EXPECT_EQ(tiffUnstripify(in.c_str()), 1);
            EXPECT_TRUE(faxtest::rawstrips(in, 0) == data);
        }
        EXPECT_EQ(files(), std::vector<std::string>{"in.tif"});
        std::filesystem::remove(in);
    }

    // Strips without EOLs of which nothing decodes, the last ending with an
    // RTC: the RTC's EOLs are no lines, and every road refuses the page.
    // Noise and RTC read so in either bit order.
    faxtest::TiffBuilder b;
    const std::string noise(40, '\x80');  // seven 0 bits and a 1: invalid codes, no EOL
    std::string rtc;
    for (int i = 0; i < 6; ++i) rtc += std::string("\x00\x00\x08", 3);
    const std::uint32_t s1 = b.blob(noise), s2 = b.blob(noise), s3 = b.blob(noise + rtc);
    const std::uint32_t offsets = b.blob(std::string(reinterpret_cast<const char*>(std::array<std::uint32_t, 3>{s1, s2, s3}.data()), 12));
    const std::uint32_t counts = b.blob(std::string(
        reinterpret_cast<const char*>(std::array<std::uint32_t, 3>{40, 40, 58}.data()), 12));
    const std::uint32_t yres = b.rational(196, 1);
    b.directory({{256, 3, 1, 1728}, {257, 3, 1, 111}, {258, 3, 1, 1}, {259, 3, 1, 3}, {262, 3, 1, 0}, {266, 3, 1, 2},
                 {273, 4, 3, offsets}, {278, 3, 1, 37}, {279, 4, 3, counts}, {283, 5, 1, yres}, {292, 4, 1, 0}});
    everyroadrefuses(b.bytes(), "no line decodes");
}

// The same page without EOLs in 37-line strips, one strip damaged: bytes
// overwritten in its middle, or its byte count cut to half. The other strips'
// lines are all read (a page without EOLs has none to read from after the
// damage); at most the damaged strip's lines are missing, and unstripify,
// which cannot join such strips, still refuses the page. With most strips
// damaged nothing is written as a recovery.
TEST_F(OutsideFiles, ADamagedStripWithoutEolsLosesOnlyItsOwnLines) {
    const std::vector<Line>& lines = textpage();
    ASSERT_GT(lines.size(), 2000u);
    const std::string made = path("made.tif");
    FaxSpec s;
    s.faxmode = FAXMODE_NOEOL;
    s.t4options = 0;
    s.rowsperstrip = 0;
    ASSERT_TRUE(writefax(made, lines, s));
    constexpr std::size_t kStrip = 10, kRows = 37;
    const std::vector<Strip> strips = stripsof(made);
    ASSERT_GT(strips.size(), kStrip + 10);
    const std::uint64_t count = strips[kStrip].count;
    std::uint64_t countentry = 0;
    const std::string good = faxtest::readfile(made);
    std::filesystem::remove(made);
    ASSERT_GT(count, 200u);
    // The strip's byte count among the StripByteCounts values (LONGs).
    const std::string value(reinterpret_cast<const char*>(&count), 4);
    for (std::size_t i = good.find(value); i != std::string::npos; i = good.find(value, i + 1))
        if (i % 2 == 0) countentry = i;
    ASSERT_NE(countentry, 0u);

    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"bytes overwritten", [&](std::string& b) { scribble(b, strips[kStrip]); }},
        {"strip cut to half", [&](std::string& b) {
             const std::uint32_t half = static_cast<std::uint32_t>(count / 2);
             b.replace(countentry, 4, reinterpret_cast<const char*>(&half), 4);
         }},
    };
    const std::string in = path("in.tif"), out = path("out.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        ASSERT_NE(bytes, good);
        for (const auto& r : roads()) {
            SCOPED_TRACE(r.name);
            ASSERT_TRUE(faxtest::writefile(in, bytes));
            ASSERT_TRUE(r.run(in, out));
            const std::vector<Line> got = linesof(r.inplace ? in : out);
            const std::size_t before = kStrip * kRows, after = lines.size() - before - kRows;
            ASSERT_GE(got.size(), lines.size() - kRows);
            ASSERT_LE(got.size(), lines.size());
            EXPECT_TRUE(std::equal(lines.begin(), lines.begin() + static_cast<long>(before), got.begin()));
            EXPECT_TRUE(std::equal(lines.end() - static_cast<long>(after), lines.end(), got.end() - static_cast<long>(after)));
            std::filesystem::remove(out);
        }
        ASSERT_TRUE(faxtest::writefile(in, bytes));
        unsigned goodlines = 0, bad = 0;
        EXPECT_EQ(tiffAnalyze(in.c_str(), &goodlines, &bad, nullptr), 1);
        EXPECT_GE(goodlines, lines.size() - kRows);
        EXPECT_GE(bad, 1u);
        EXPECT_EQ(tiffUnstripify(in.c_str()), 0);
        EXPECT_TRUE(faxtest::readfile(in) == bytes);
        EXPECT_EQ(files(), std::vector<std::string>{"in.tif"});
        std::filesystem::remove(in);
    }

    // Most strips damaged: the page is no longer taken as one without EOLs,
    // and read from stray zeros as EOLs, in either bit order, it gives only
    // lines of noise. Recovery, like every road, refuses it.
    std::string bytes = good;
    {
        ASSERT_TRUE(faxtest::writefile(made, good));  // the strips' places
        const std::vector<Strip> strips = stripsof(made);
        ASSERT_FALSE(strips.empty());
        for (std::size_t k = 0; k < strips.size(); ++k)
            if (k % 2 == 0 || k < 6) scribble(bytes, strips[k]);
        std::filesystem::remove(made);
    }
    everyroadrefuses(bytes, "no line decodes");
}

// Pages without EOLs of other layouts. Rows each from a byte boundary
// (libtiff's FAXMODE_BYTEALIGN; libtiff reads them so as Compression 2), in
// one strip and in 37-line strips with and without an RTC, and a strip whose
// byte count is a byte long (holding the next strip's first byte, or what
// follows the last): every road reads every line, and none counts as
// refused. A page whose ImageLength is below its coded lines, in one strip
// or in strips: every road refuses it, none reads noise from it.
TEST_F(OutsideFiles, PagesWithoutEolsOfOtherLayoutsReadWholeOrNotAtAll) {
    const std::vector<Line>& lines = textpage();
    ASSERT_GT(lines.size(), 2000u);
    struct Case {
        const char* name;
        int faxmode, rowsperstrip;
        int longstrip;  // the strip a byte long, or none
    } cases[] = {
        {"byte-aligned rows in one strip", FAXMODE_NOEOL | FAXMODE_BYTEALIGN, -1, -2},
        {"byte-aligned rows in 37-line strips", FAXMODE_NOEOL | FAXMODE_BYTEALIGN, 0, -2},
        {"byte-aligned rows in 37-line strips without an RTC", FAXMODE_NOEOL | FAXMODE_BYTEALIGN | FAXMODE_NORTC, 0,
         -2},
        {"a strip in the middle a byte long", FAXMODE_NOEOL, 0, 10},
        {"the last strip a byte long, without an RTC", FAXMODE_NOEOL | FAXMODE_NORTC, 0, -1},
    };
    const std::string made = path("made.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaxSpec s;
        s.faxmode = c.faxmode;
        s.t4options = 0;
        s.rowsperstrip = c.rowsperstrip;
        ASSERT_TRUE(writefax(made, lines, s));
        std::string bytes = faxtest::readfile(made);
        if (c.longstrip != -2) bytes = faxtest::withstripbytes(bytes, c.longstrip, 1);
        if (c.faxmode & FAXMODE_BYTEALIGN) {
            // The same data as Compression 2, which libtiff reads as such rows.
            std::string rle = bytes;
            const std::size_t compression = rle.find(std::string("\x03\x01\x03\x00\x01\x00\x00\x00\x03\x00", 10));
            ASSERT_NE(compression, std::string::npos);
            rle[compression + 8] = 2;
            ASSERT_TRUE(faxtest::writefile(made, rle));
            ASSERT_TRUE(linesof(made) == lines);
        }
        std::filesystem::remove(made);
        everyroadkeeps(bytes, lines);
    }

    // Too long a page, in rows one after the other or byte-aligned, in one
    // strip or in strips, alone or after a page that reads: the analysis
    // says what is wrong with it (its width and coding are a fax page's).
    const std::vector<Line> page = faxtest::randompage(300, 21);
    FaxSpec before;
    before.compression = COMPRESSION_CCITTFAX4;
    before.t4options = 0;
    for (const int faxmode : {FAXMODE_NOEOL, FAXMODE_NOEOL | FAXMODE_BYTEALIGN})
        for (const int rowsperstrip : {-1, 1, 7, 0, 128})
            for (const bool second : {false, true}) {
                SCOPED_TRACE(std::to_string(faxmode) + " " + std::to_string(rowsperstrip) + (second ? " second" : ""));
                FaxSpec s;
                s.faxmode = faxmode;
                s.t4options = 0;
                s.rowsperstrip = rowsperstrip;
                s.length = 250;
                if (second) {
                    ASSERT_TRUE(faxtest::writefaxpages(made, {{faxtest::randompage(40, 3), before}, {page, s}}));
                } else {
                    ASSERT_TRUE(writefax(made, page, s));
                }
                const std::string bytes = faxtest::readfile(made);
                std::filesystem::remove(made);
                everyroadrefuses(bytes, "more lines than its ImageLength");
            }
}

// Unstripify joins the strips of a page with EOLs (T4Options 0: no fill
// bits) only when libtiff reads them joined as it reads them apart: a strip
// a byte short ends within a line, and joined that line's codes would run
// into the next strip's EOL and lose the line after it. The page is then
// left as it was; a page as written, or with a strip a byte long, is joined.
TEST_F(OutsideFiles, UnstripifyJoinsStripsOnlyWhenTheyReadAlikeJoined) {
    const std::vector<Line>& lines = textpage();
    ASSERT_GT(lines.size(), 2000u);
    struct Case {
        const char* name;
        int strip, delta;
        bool joins;
    } cases[] = {
        {"as written", 0, 0, true},          {"strip 10 a byte long", 10, 1, true},
        {"strip 3 a byte short", 3, -1, false}, {"strip 33 a byte short", 33, -1, false},
        {"strip 40 a byte short", 40, -1, false},
    };
    const std::string in = path("in.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaxSpec s;
        s.t4options = 0;
        s.rowsperstrip = 0;
        ASSERT_TRUE(writefax(in, lines, s));
        const std::string bytes = faxtest::withstripbytes(faxtest::readfile(in), c.strip, c.delta);
        ASSERT_TRUE(faxtest::writefile(in, bytes));
        const std::vector<Line> before = linesof(in);
        ASSERT_EQ(before.size(), lines.size());
        const int joined = tiffUnstripify(in.c_str());
        if (c.joins) {
            EXPECT_EQ(joined, 1);
        }
        if (joined == 1) {
            EXPECT_EQ(faxtest::rawstrips(in, 0).size(), 1u);
            EXPECT_TRUE(linesof(in) == before);
        } else {
            EXPECT_TRUE(faxtest::readfile(in) == bytes);
        }
        EXPECT_EQ(files(), std::vector<std::string>{"in.tif"});
        std::filesystem::remove(in);
    }
}

// A strip whose byte count runs on over the strips after it: libtiff reads
// its RowsPerStrip lines and no more, then each following strip from its
// own offset, and so does every road (no line read twice, none lost).
TEST_F(OutsideFiles, AStripWhoseByteCountRunsOverTheNextStripsGivesItsOwnLines) {
    const std::vector<Line> lines = faxtest::randompage(400, 17);
    struct Case {
        const char* name;
        int compression, t4options, rowsperstrip, strip;
        bool wholefile;  // the count runs up to the end of the last strip, else half into the second after
    } cases[] = {
        {"modified Huffman, 37-line strips, strip 2", COMPRESSION_CCITTFAX3, 4, 0, 2, false},
        {"modified Huffman, 37-line strips, strip 0 to the end", COMPRESSION_CCITTFAX3, 4, 0, 0, true},
        {"modified Huffman without fill bits, 16-line strips", COMPRESSION_CCITTFAX3, 0, 16, 5, false},
        {"modified Huffman, one-line strips", COMPRESSION_CCITTFAX3, 4, 1, 100, false},
        {"two-dimensional, 37-line strips", COMPRESSION_CCITTFAX3, 5, 0, 3, false},
    };
    const std::string made = path("made.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaxSpec s;
        s.compression = c.compression;
        s.t4options = c.t4options;
        s.rowsperstrip = c.rowsperstrip;
        ASSERT_TRUE(writefax(made, lines, s));
        const std::vector<Strip> strips = stripsof(made);
        ASSERT_GT(strips.size(), static_cast<std::size_t>(c.strip) + 2);
        const auto k = static_cast<std::size_t>(c.strip);
        const std::uint64_t end = c.wholefile ? strips.back().offset + strips.back().count
                                              : strips[k + 2].offset + strips[k + 2].count / 2;
        const std::string bytes = faxtest::withstripbytes(
            faxtest::readfile(made), c.strip, static_cast<int>(end - strips[k].offset - strips[k].count));
        ASSERT_TRUE(faxtest::writefile(made, bytes));
        ASSERT_TRUE(linesof(made) == lines);  // libtiff reads the page as written
        std::filesystem::remove(made);
        everyroadkeeps(bytes, lines, c.t4options != 5);
    }
}

// A page of one strip whose StripByteCounts is 0: libtiff warns and reads
// the strip up to the next structure of the file, and so does every road;
// unstripify writes it whole. With its strip beyond the end of the file
// there is nothing to read, and unstripify refuses it.
TEST_F(OutsideFiles, AStripByteCountOfZeroReadsAsLibtiffReadsIt) {
    const std::vector<Line>& lines = textpage();
    ASSERT_FALSE(lines.empty());
    for (const int compression : {COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4}) {
        SCOPED_TRACE(compression);
        const std::string made = path("made.tif");
        FaxSpec s;
        s.compression = compression;
        ASSERT_TRUE(writefax(made, lines, s));
        const std::string good = faxtest::readfile(made);
        const std::string bytes = withoutbytecount(good);
        ASSERT_NE(bytes, good);
        ASSERT_TRUE(faxtest::writefile(made, bytes));
        ASSERT_TRUE(linesof(made) == lines);  // libtiff reads the page
        std::filesystem::remove(made);
        everyroadkeeps(bytes, lines, compression == COMPRESSION_CCITTFAX3);

        const std::string in = path("in.tif");
        ASSERT_TRUE(faxtest::writefile(in, bytes));
        EXPECT_EQ(tiffUnstripify(in.c_str()), 1);
        EXPECT_TRUE(linesof(in) == lines);
        EXPECT_GE(faxtest::readfile(in).size(), good.size() - 200);
        std::string info;
        EXPECT_EQ(faxtest::run("tiffinfo -D '" + in + "'", &info), 0);
        EXPECT_EQ(info.find("ogus"), std::string::npos) << info;
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;  // no T4Options on a Group 4 page

        const std::string beyond = withoutbytecount(good, static_cast<std::uint32_t>(good.size() + 100));
        ASSERT_TRUE(faxtest::writefile(in, beyond));
        EXPECT_EQ(tiffUnstripify(in.c_str()), 0);
        EXPECT_TRUE(faxtest::readfile(in) == beyond);
        EXPECT_EQ(files(), std::vector<std::string>{"in.tif"});
        std::filesystem::remove(in);
    }
}

// A page of one strip in a file cut inside it, or whose StripOffsets is
// one byte late, the directory before the data (as Pillow writes it): the
// strip runs past the end of the file and libtiff reads no row of it.
// Every export that reads the page refuses it instead of writing its top
// rows over white; the input and whatever was at the output path stay as
// they were, and no work file is left.
TEST_F(OutsideFiles, AOneStripPageRunningPastTheFileEndIsRefusedEverywhere) {
    const std::vector<Line>& lines = textpage();
    ASSERT_FALSE(lines.empty());
    const std::string in = path("in.tif"), out = path("out.tif");
    const std::string kept = "what was there";
    std::vector<std::uint8_t> bits(216 * 400);
    faxbitmap_s target{1728, 400, 216, bits.data()};
    const tiffop_s none[] = {{TIFFOP_END, 0}};
    const char* list[] = {in.c_str(), nullptr};
    const struct {
        const char* name;
        std::function<bool()> run;
    } roads[] = {
        {"tiffProcess", [&] { return tiffProcess(in.c_str(), out.c_str(), none, 1, nullptr) == 1; }},
        {"tiffProcessEx", [&] { return tiffProcessEx(list, out.c_str(), none, 1, nullptr) == 1; }},
        {"tiffTruncate", [&] { return tiffTruncate(in.c_str(), out.c_str(), 1, 1000, nullptr) == 1; }},
        {"tiffCutLongPages", [&] { return tiffCutLongPages(in.c_str(), out.c_str(), 1000, nullptr) == 1; }},
        {"tiffConvertTiff2Sff", [&] { return tiffConvertTiff2Sff(in.c_str(), out.c_str(), 1, -1) == 0; }},
        {"tiffpage_c::load", [&] { tiffpage_c page; return page.load(in.c_str(), 1) == 1; }},
        {"tiffDisplayPage", [&] { return tiffDisplayPage(in.c_str(), 1, &target, 0, 0, 1728, 400) != 0; }},
        {"tiffAnalyze", [&] {
             unsigned good = 0, bad = 0;
             return tiffAnalyze(in.c_str(), &good, &bad, out.c_str()) == 1;
         }},
        {"tiffUnstripify", [&] { return tiffUnstripify(in.c_str()) == 1; }},
    };
    // Whether libtiff reads the page's strip.
    auto libtiffreads = [](const std::string& file) {
        TIFF* t = TIFFOpen(file.c_str(), "r");
        if (!t) return false;
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(t)));
        const bool read = TIFFReadEncodedStrip(t, 0, strip.data(), -1) > 0;
        TIFFClose(t);
        return read;
    };

    FaxSpec group4, twod;
    group4.compression = COMPRESSION_CCITTFAX4;
    twod.t4options = GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS;
    for (const auto& [coding, spec] : {std::pair{"Group 4", group4}, std::pair{"two-dimensional", twod}}) {
        SCOPED_TRACE(coding);
        ASSERT_TRUE(writefax(in, lines, spec));
        const std::string written = faxtest::readfile(in);
        const std::string whole = faxtest::withstripatend(written);
        ASSERT_FALSE(whole.empty());
        const std::size_t start = written.size(), count = whole.size() - written.size();
        const struct {
            const char* what;
            std::string bytes;
        } damages[] = {
            {"cut at 5 %", whole.substr(0, start + count * 5 / 100)},
            {"cut at 50 %", whole.substr(0, start + count / 2)},
            {"cut at 95 %", whole.substr(0, start + count * 95 / 100)},
            {"StripOffsets one byte late", faxtest::withstripatend(written, 1)},
        };
        // The file as it was before the damage goes through every road.
        for (const auto& r : roads) {
            SCOPED_TRACE(r.name);
            ASSERT_TRUE(faxtest::writefile(in, whole));
            ASSERT_TRUE(libtiffreads(in));
            EXPECT_TRUE(r.run());
            std::filesystem::remove(out);
        }
        for (const auto& d : damages) {
            SCOPED_TRACE(d.what);
            ASSERT_TRUE(faxtest::writefile(in, d.bytes));
            ASSERT_FALSE(libtiffreads(in));
            for (const auto& r : roads) {
                SCOPED_TRACE(r.name);
                ASSERT_TRUE(faxtest::writefile(in, d.bytes));
                ASSERT_TRUE(faxtest::writefile(out, kept));
                EXPECT_FALSE(r.run());
                EXPECT_TRUE(faxtest::readfile(in) == d.bytes);
                EXPECT_EQ(faxtest::readfile(out), kept);
                EXPECT_EQ(files(), (std::vector<std::string>{"in.tif", "out.tif"}));
            }
            std::string said;
            EXPECT_EQ(faxtest::run(std::string(ULV_PROGRAM_DIR) + "/bxtiffanalyze " + in, &said), 1);
            EXPECT_NE(said.find("runs past the end of the file"), std::string::npos) << said;
        }
        std::filesystem::remove(out);
    }
    // Unstripify, which copies coded data as it is, refuses a modified
    // Huffman page cut short too.
    ASSERT_TRUE(writefax(in, lines, FaxSpec{}));
    const std::string written = faxtest::readfile(in);
    const std::string whole = faxtest::withstripatend(written);
    const std::string cut = whole.substr(0, written.size() + (whole.size() - written.size()) / 2);
    ASSERT_TRUE(faxtest::writefile(in, cut));
    EXPECT_EQ(tiffUnstripify(in.c_str()), 0);
    EXPECT_TRUE(faxtest::readfile(in) == cut);
    EXPECT_EQ(files(), std::vector<std::string>{"in.tif"});
}

// A dense page written most significant bit first: read in the other
// order its data decodes as noise with many refused lines. A recovery into
// another file asked for either order writes the page's own lines, as the
// recovery in place does.
TEST_F(OutsideFiles, RecoveryIntoAnotherFileKeepsTheBetterOrder) {
    const std::vector<Line>& lines = textpage();
    ASSERT_FALSE(lines.empty());
    for (const int fillorder : {FILLORDER_MSB2LSB, FILLORDER_LSB2MSB}) {
        SCOPED_TRACE(fillorder);
        const std::string in = path("in.tif"), out = path("out.tif");
        FaxSpec s;
        s.fillorder = fillorder;
        ASSERT_TRUE(writefax(in, lines, s));
        for (const int lsbfirst : {1, 0}) {
            SCOPED_TRACE(lsbfirst);
            ASSERT_EQ(tiffRecoverFaxEx(in.c_str(), out.c_str(), lsbfirst), 1);
            EXPECT_TRUE(linesof(out) == lines);
            std::filesystem::remove(out);
        }
        EXPECT_EQ(tiffRecoverFax(in.c_str()), kRecoverRepaired);
        EXPECT_TRUE(linesof(in) == lines);
        EXPECT_EQ(files(), std::vector<std::string>{"in.tif"});
        std::filesystem::remove(in);
    }
}

}  // namespace
