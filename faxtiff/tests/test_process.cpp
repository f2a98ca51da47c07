// Page processing: merges checked against libtiff and its tools, the output
// written beside its path, the operations on page buffers, header templates
// with a fixed clock, the mixed road with ImageMagick's JPEG pages and the
// Group 4 road.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "faxfiles.h"
#include "faxtiff/bitmap.h"
#include "faxtiff/process.h"
#include "pageops.h"
#include "sandbox.h"
#include "t4decoder.h"
#include "ulvhlps/hlp.h"

using faxtest::Line;
using faxtest::Page;

namespace {

// Builds a page 1728 pixels wide whose lines come from faxtest::randompage. The callers give each
// page a seed of its own, so that a merge which swaps or repeats pages shows up when the lines are
// compared. In these tests yres 196 means fine and 98 normal resolution.
Page makepage(int lines, unsigned seed, int yres = 196) {
    Page p;
    p.width = 1728;
    p.height = lines;
    p.yres = yres;
    p.lines = faxtest::randompage(lines, seed);
    return p;
}

// A page with every pixel black: 216 bytes make 1728 pixels, and a clear bit is black. Called with
// 0 lines it gives a shell that carries only width and resolution, to which a test assigns its own
// lines.
Page blackpage(int lines, int yres = 196) {
    Page p;
    p.width = 1728;
    p.height = lines;
    p.yres = yres;
    p.lines.assign(lines, Line(216, 0x00));
    return p;
}

// Counts the clear bits, since a set bit is white in a Line. A byte 0xF0 adds 4 and 0x00 adds 8,
// so a wholly black line gives 216 * 8 = 1728.
int blackpixels(const Line& l) {
    int n = 0;
    for (auto b : l) n += 8 - __builtin_popcount(b);
    return n;
}

// Shared by all tests and only ever appended to by recordprogress, so a test must clear it before
// a run whose messages it checks; otherwise the indexes and counts include those of earlier runs.
std::vector<std::string> g_progress;
void recordprogress(const char* text) { g_progress.emplace_back(text); }

// Gives the same moment on every call: Tuesday, 5 March 2024, 14:07:09. The weekday counts from
// Sunday as 0, so it must stay 2 if the date stays, or a long date that prints the day name would
// contradict itself. Fields not set here are zero from the first assignment.
void fixedclock(w32::SYSTEMTIME* t) {
    *t = {};
    t->wYear = 2024;
    t->wMonth = 3;
    t->wDay = 5;
    t->wDayOfWeek = 2;
    t->wHour = 14;
    t->wMinute = 7;
    t->wSecond = 9;
}

// googletest builds a new fixture for each test, so each has its own Sandbox and file names such
// as out.tif can be used again from test to test without meeting.
class Process : public ::testing::Test {
protected:
    ulvtest::Sandbox box;

    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns one. When writing fails, the failure is recorded and the test goes on with the
    // path.
    std::string write(const std::string& name, const std::vector<Page>& pages) {
        const std::string p = box.path(name);
        EXPECT_TRUE(faxtest::writewithlibtiff(p, pages));
        return p;
    }

    // Turns the containers into the two terminated arrays that tiffProcessEx takes: the path list
    // ends with a null pointer, the operations with TIFFOP_END, so callers must add neither. The
    // inputs are held by value, which keeps the strings behind the c_str() pointers alive until
    // the call returns. The result is passed on as it is: 1 for success, 0 for failure.
    int process(std::vector<std::string> inputs, const std::string& out, std::vector<tiffop_s> ops, int option,
                tiffprogress_f progress = nullptr) {
        std::vector<const char*> list;
        for (auto& s : inputs) list.push_back(s.c_str());
        list.push_back(nullptr);
        ops.push_back({TIFFOP_END, 0});
        return tiffProcessEx(list.data(), out.c_str(), ops.data(), option, progress);
    }

    // Looks for work files by the text ".part", dot included, in the paths directly inside the
    // sandbox. The files that tiffsplit writes as part_aaa.tif and so on have no dot before "part"
    // and do not count.
    bool leftovers() const {
        for (auto& e : std::filesystem::directory_iterator(box.dir()))
            if (e.path().string().find(".part") != std::string::npos) return true;
        return false;
    }
};

TEST_F(Process, MergeEqualsInputsUnderLibtiffAndItsTools) {
    // Six pages in files of 2, 1 and 3, with the only normal-resolution page at index 2 of the
    // output, between fine ones.
    const auto a = write("a.tif", {makepage(300, 1), makepage(250, 2)});
    const auto b = write("b.tif", {makepage(120, 3, 98)});
    const auto c = write("c.tif", {makepage(90, 4), makepage(80, 5), makepage(70, 6)});
    const std::string out = box.path("out.tif");
    g_progress.clear();
    ASSERT_EQ(process({a, b, c}, out, {}, 1, recordprogress), 1);
    // Without operations each page reports three messages, so 6 pages give 18. An operation adds a
    // message of its own between loading and saving.
    EXPECT_EQ(g_progress.size(), 6u * 3);
    EXPECT_EQ(g_progress[0], "loading page...");
    EXPECT_EQ(g_progress[1], "saving...");
    EXPECT_EQ(g_progress[2], "ready...");

    // Every page as libtiff decodes it, a normal page at fine spacing.
    std::vector<Page> want;
    // The expectation is read back from the input files rather than taken from the generated
    // pages, so both sides of the comparison went through the same decoder.
    for (const auto& f : {a, b, c})
        for (auto& p : faxtest::readwithlibtiff(f)) want.push_back(p);
    const auto got = faxtest::readwithlibtiff(out);
    ASSERT_EQ(got.size(), 6u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].yres, 196) << i;
        std::vector<Line> lines;
        for (auto& l : want[i].lines) {
            lines.push_back(l);
            // Option 1 writes every page at 196, so a page of 98 has each line doubled to keep its
            // height on paper: the 120 lines of b.tif must come out as 240.
            if (want[i].yres < 100) lines.push_back(l);
        }
        EXPECT_EQ(got[i].lines, lines) << "page " << i;
    }

    std::string report;
    // The -D switch makes tiffinfo decompress the image data too, so a strip that cannot be
    // decoded is reported and not only a bad directory.
    EXPECT_EQ(faxtest::run("tiffinfo -D '" + out + "'", &report), 0) << report;
    // The first letter is left out so that both "Error" and "error" are found.
    EXPECT_EQ(report.find("rror"), std::string::npos) << report;
    // Split by libtiff, each page equals the same page merged alone.
    ASSERT_EQ(faxtest::run("tiffsplit '" + out + "' '" + box.path("part_") + "'"), 0);
    // The three pages of c.tif stand at the end of the merged file. tiffsplit names its files aaa,
    // aab, aac and so on, so the fourth page, aad, matches page aaa of the file merged alone, and
    // the sixth, aaf, matches aac.
    const auto single = box.path("single.tif");
    ASSERT_EQ(process({c}, single, {}, 1), 1);
    ASSERT_EQ(faxtest::run("tiffsplit '" + single + "' '" + box.path("one_") + "'"), 0);
    std::string diff;
    EXPECT_EQ(faxtest::run("tiffcmp '" + box.path("part_aad.tif") + "' '" + box.path("one_aaa.tif") + "'", &diff), 0)
        << diff;
    EXPECT_EQ(faxtest::run("tiffcmp '" + box.path("part_aaf.tif") + "' '" + box.path("one_aac.tif") + "'", &diff), 0)
        << diff;
    EXPECT_FALSE(leftovers());
}

TEST_F(Process, OptionZeroWritesNormalPages) {
    // Both pages have an odd number of lines, so that halving the fine one leaves a last line
    // without a partner.
    const auto normal = write("n.tif", {makepage(101, 7, 98)});
    const auto fine = write("f.tif", {makepage(101, 8, 196)});
    ASSERT_EQ(process({normal}, box.path("n0.tif"), {}, 0), 1);
    ASSERT_EQ(process({fine}, box.path("f0.tif"), {}, 0), 1);
    const auto n0 = faxtest::readwithlibtiff(box.path("n0.tif"));
    const auto f0 = faxtest::readwithlibtiff(box.path("f0.tif"));
    ASSERT_EQ(n0.size(), 1u);
    ASSERT_EQ(f0.size(), 1u);
    EXPECT_EQ(n0[0].yres, 98);
    EXPECT_EQ(n0[0].lines, faxtest::readwithlibtiff(normal)[0].lines);
    ASSERT_EQ(f0[0].lines.size(), 51u);
    const auto src = faxtest::readwithlibtiff(fine)[0].lines;
    for (int k = 0; k < 51; ++k) EXPECT_EQ(f0[0].lines[k], src[2 * k]) << k;
}

TEST_F(Process, OutputNamingAnInputReadsItWhole) {
    const auto a = write("a.tif", {makepage(200, 11), makepage(210, 12)});
    const auto b = write("b.tif", {makepage(220, 13)});
    // Must be read before the run, because the run replaces a.tif, which is both the first input
    // and the output.
    auto want = faxtest::readwithlibtiff(a);
    want.push_back(faxtest::readwithlibtiff(b)[0]);
    ASSERT_EQ(process({a, b}, a, {}, 1), 1);
    const auto got = faxtest::readwithlibtiff(a);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i].lines, want[i].lines) << i;
    EXPECT_FALSE(leftovers());
}

TEST_F(Process, MissingAndEmptyInputs) {
    const auto a = write("a.tif", {makepage(100, 21)});
    const auto c = write("c.tif", {makepage(100, 22), makepage(100, 23)});
    const auto missing = box.path("missing.tif");
    // The missing file stands between two good ones and is passed over without failing the run: 1
    // + 0 + 2 pages give 3.
    ASSERT_EQ(process({a, missing, c}, box.path("out.tif"), {}, 1), 1);
    EXPECT_EQ(tiffCountPages(box.path("out.tif").c_str()), 3);

    // Only a missing input: failure, and nothing at the output path.
    const auto none = box.path("none.tif");
    EXPECT_EQ(process({missing}, none, {}, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(none));

    // A file without pages is processed but gives no page: failure, and an
    // earlier file at the output path stays as it was.
    const auto empty = box.path("empty.tif");
    // The eight bytes are a bare little-endian TIFF header whose offset to the first directory is
    // 0, meaning that no page follows. The length is given explicitly because the text holds zero
    // bytes, at which a plain C string would end.
    ASSERT_TRUE(faxtest::writefile(empty, std::string("II\x2a\0\0\0\0\0", 8)));
    const auto keep = box.path("keep.tif");
    ASSERT_TRUE(faxtest::writefile(keep, "earlier"));
    EXPECT_EQ(process({empty}, keep, {}, 1), 0);
    EXPECT_EQ(faxtest::readfile(keep), "earlier");

    // Null arguments.
    const char* list[] = {a.c_str(), nullptr};
    tiffop_s end[] = {{TIFFOP_END, 0}};
    // Each call passes one null among the three required pointers and valid values for the others,
    // so the failure can only come from that one. The progress callback may be null, as the
    // successful runs without one show.
    EXPECT_EQ(tiffProcessEx(nullptr, keep.c_str(), end, 1, nullptr), 0);
    EXPECT_EQ(tiffProcessEx(list, nullptr, end, 1, nullptr), 0);
    EXPECT_EQ(tiffProcessEx(list, keep.c_str(), nullptr, 1, nullptr), 0);
    EXPECT_FALSE(leftovers());
}

// ---- operations on page buffers ---------------------------------------------

std::vector<std::uint8_t> whitebuffer(int lines) { return std::vector<std::uint8_t>(std::size_t(lines) * 216, 0xFF); }
// Clears the bit of one pixel in a buffer of 216 bytes per line, the leftmost pixel being the
// highest bit. For x = 100 that is byte 12 and mask 0x80 >> 4 = 0x08, which turns 0xFF into 0xF7.
// Line and x are not checked and must lie within the page.
void setblack(std::vector<std::uint8_t>& page, int line, int x) {
    page[std::size_t(line) * 216 + x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
}
bool isblack(const std::vector<std::uint8_t>& page, int line, int x) {
    return !(page[std::size_t(line) * 216 + x / 8] & (0x80 >> (x % 8)));
}

TEST(PageOps, EnhanceRemovesLonePixels) {
    auto page = whitebuffer(5);
    setblack(page, 2, 100);
    // With threshold 4 a pixel stays or turns white when more than 4 of the nine in its window are
    // white. The lone black pixel sees 8 white ones, itself being the ninth, and so do its
    // neighbours, so the whole page ends white.
    ASSERT_TRUE(bxpages::enhancepage(page.data(), 5, 4));
    EXPECT_EQ(page, whitebuffer(5));

    std::vector<std::uint8_t> black(5 * 216, 0x00);
    black[2 * 216 + 10] = 0x10;  // one white pixel
    ASSERT_TRUE(bxpages::enhancepage(black.data(), 5, 4));
    // Only this byte is compared, not the page: at a corner of a black page five of the nine
    // window pixels lie outside and count as white, and 5 > 4 turns the corner white.
    EXPECT_EQ(black[2 * 216 + 10], 0x00);

    // Threshold 5 blackens a pixel with four black neighbours among nine.
    auto four = whitebuffer(3);
    for (int x : {99, 100, 101}) setblack(four, 0, x);
    setblack(four, 1, 99);
    auto copy = four;
    ASSERT_TRUE(bxpages::enhancepage(four.data(), 3, 5));
    EXPECT_TRUE(isblack(four, 1, 100));
    ASSERT_TRUE(bxpages::enhancepage(copy.data(), 3, 4));
    EXPECT_FALSE(isblack(copy, 1, 100));
    // One line cannot be filtered by three lines: left as it is.
    auto one = whitebuffer(1);
    setblack(one, 0, 5);
    EXPECT_FALSE(bxpages::enhancepage(one.data(), 1, 4));
    EXPECT_TRUE(isblack(one, 0, 5));
}

// The rule as stated: white where more than `threshold` of the nine pixels
// around (outside the page white) are white.
std::vector<std::uint8_t> referencefilter(const std::vector<std::uint8_t>& page, int lines, int threshold) {
    // The bounds are tested first, so isblack is never asked for a pixel outside the buffer, and
    // whatever lies outside counts as white. This decides the edges: an edge pixel away from the
    // corners starts with 3 white, a corner with 5.
    auto white = [&](int y, int x) {
        return y < 0 || y >= lines || x < 0 || x >= 1728 || !isblack(page, y, x);
    };
    // The result goes to a second buffer so that each pixel is judged by the unfiltered page.
    // Written in place, a pixel changed earlier would alter the count of those after it.
    std::vector<std::uint8_t> out = whitebuffer(lines);
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < 1728; ++x) {
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) n += white(y + dy, x + dx);
            if (n <= threshold) setblack(out, y, x);
        }
    return out;
}

TEST(PageOps, EnhanceEqualsTheNinePixelRule) {
    // Random text-like lines and noise, edges of the line included.
    const auto lines = faxtest::randompage(40, 77);
    std::vector<std::uint8_t> page;
    // Joins the lines into one block without gaps, the layout in which setblack and enhancepage
    // find line y at y * 216.
    for (const auto& l : lines) page.insert(page.end(), l.begin(), l.end());
    std::mt19937 rng(5);
    for (int i = 0; i < 3000; ++i) setblack(page, rng() % 40, rng() % 1728);
    // Forces the four corners black, where the window leaves the page on two sides at once. The
    // random pixels alone would not be certain to hit them.
    for (int y : {0, 39}) setblack(page, y, 0), setblack(page, y, 1727);
    for (int threshold : {4, 5}) {
        auto got = page;
        ASSERT_TRUE(bxpages::enhancepage(got.data(), 40, threshold));
        EXPECT_EQ(got, referencefilter(page, 40, threshold)) << threshold;
    }
}

TEST(PageOps, InterpolateMergesEveryPairUpToTheLast) {
    // Lines are merged in pairs, 0 with 1 and 2 with 3, and both lines of a pair receive the black
    // pixels of either. The black pixels are set in the second line of each pair, so that the
    // first can only be black through the merge.
    auto page = whitebuffer(4);
    setblack(page, 1, 10);
    setblack(page, 3, 20);
    bxpages::interpolatepage(page.data(), 4);
    EXPECT_TRUE(isblack(page, 0, 10));
    EXPECT_TRUE(isblack(page, 1, 10));
    EXPECT_TRUE(isblack(page, 2, 20));  // the last pair too
    EXPECT_TRUE(isblack(page, 3, 20));
    auto odd = whitebuffer(3);
    setblack(odd, 2, 7);
    bxpages::interpolatepage(odd.data(), 3);
    EXPECT_FALSE(isblack(odd, 1, 7));
    EXPECT_TRUE(isblack(odd, 2, 7));
}

TEST_F(Process, EnhanceChoosesPagesByParameterAndResolution) {
    // A lone black pixel on a page of each resolution; which pages lose it.
    Page fine = blackpage(0), normal = blackpage(0, 98);
    fine.lines.assign(300, faxtest::whiteline());
    normal.lines = fine.lines;
    // The run covers pixel 500 alone, its end being exclusive. Lines around it are white, so the
    // filter is bound to remove it wherever it is applied.
    fine.lines[100] = faxtest::blackruns({{500, 501}});
    normal.lines[100] = fine.lines[100];
    const auto f = write("fine.tif", {fine});
    const auto n = write("normal.tif", {normal});
    struct Case {
        std::intptr_t param;
        bool fineclean, normalclean;
    };
    // The table fixes the meaning of the parameter: 0 filters pages of both resolutions, 1 only
    // normal ones, 2 only fine ones and 3 neither.
    for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{2, true, false}, Case{3, false, false}}) {
        const auto of = box.path("of.tif"), on = box.path("on.tif");
        ASSERT_EQ(process({f}, of, {{TIFFOP_ENHANCE, c.param}}, 1), 1);
        ASSERT_EQ(process({n}, on, {{TIFFOP_ENHANCE, c.param}}, 1), 1);
        const auto pf = faxtest::readwithlibtiff(of), pn = faxtest::readwithlibtiff(on);
        ASSERT_EQ(pf.size(), 1u);
        ASSERT_EQ(pn.size(), 1u);
        EXPECT_EQ(blackpixels(pf[0].lines[100]) == 0, c.fineclean) << c.param;
        EXPECT_EQ(blackpixels(pn[0].lines[200]) == 0, c.normalclean) << c.param;
    }
}

TEST_F(Process, InterpolateKeepsEveryBlackPixelAtNormalResolution) {
    Page fine = blackpage(0);
    fine.lines.assign(10, faxtest::whiteline());
    fine.lines[3] = faxtest::blackruns({{30, 40}});
    fine.lines[9] = faxtest::blackruns({{50, 60}});  // in the last pair
    const auto f = write("fine.tif", {fine});
    const auto out = box.path("out.tif");
    g_progress.clear();
    ASSERT_EQ(process({f}, out, {{TIFFOP_INTERPOLATE, 0}}, 0, recordprogress), 1);
    EXPECT_EQ(g_progress[1], "interpolating...");
    const auto got = faxtest::readwithlibtiff(out);
    ASSERT_EQ(got[0].lines.size(), 5u);
    EXPECT_EQ(got[0].lines[1], fine.lines[3]);
    EXPECT_EQ(got[0].lines[4], fine.lines[9]);

    // A normal page is left alone.
    Page normal = fine;
    normal.yres = 98;
    const auto n = write("normal.tif", {normal});
    ASSERT_EQ(process({n}, out, {{TIFFOP_INTERPOLATE, 0}}, 0), 1);
    EXPECT_EQ(faxtest::readwithlibtiff(out)[0].lines, normal.lines);
}

// ---- header and footer --------------------------------------------------------

TEST(HeaderLine, TokensAndPieces) {
    // Set for the whole process, so it also governs the time and date tokens of the later calls in
    // this test, until it is taken back at the end.
    bxpages::setprocessclock(fixedclock);
    struct Case {
        const char16_t* tmpl;
        std::u16string want;
    };
    // The pieces between the bars are joined by eight spaces and the whole gets two spaces on
    // either side. Hence an empty template gives four spaces, and the empty middle piece of "a||b"
    // leaves two gaps of eight, sixteen spaces in a row. Tokens are found in any letter case.
    for (const Case& c : {Case{u"Fax|Page <page> of <totalpages>", u"  Fax        Page 2 of 3  "},
                          Case{u"<PAGE>/<Page> <TotalPages>", u"  2/2 3  "}, Case{u"", u"    "},
                          Case{u"a||b", u"  a                b  "}}) {
        EXPECT_EQ(bxpages::headerline(c.tmpl, 2, 3), c.want);
    }
    w32::SYSTEMTIME t{};
    fixedclock(&t);
    w32::WCHAR time[255], date[255], longdate[255];
    // The expected texts come from the same helpers with the same fixed time, so the test checks
    // which value goes where without tying itself to one date format. The last argument of
    // getdatestringw chooses the short form (0) or the long one (1).
    ASSERT_TRUE(ulvhlps::hlp_c::gettimestringw(time, 255, &t));
    ASSERT_TRUE(ulvhlps::hlp_c::getdatestringw(date, 255, &t, 0));
    ASSERT_TRUE(ulvhlps::hlp_c::getdatestringw(longdate, 255, &t, 1));
    EXPECT_EQ(bxpages::headerline(u"<time>|<DATE>|<longdate>", 1, 1),
              u"  " + std::u16string(time) + u"        " + date + u"        " + longdate + u"  ");
    // The value of a token that holds its own name ends.
    EXPECT_EQ(bxpages::headerline(std::u16string(600, u'x').c_str(), 1, 1).size(), 510u);
    // Takes the fixed clock away again, so that it does not carry over into tests that run later
    // in the same process.
    bxpages::setprocessclock(nullptr);
}

TEST_F(Process, HeaderAndFooterBlackOnWhite) {
    // Two heights in one file, so that a single run shows a page that gets its bands and one too
    // short for them.
    const auto f = write("black.tif", {blackpage(400), blackpage(200)});
    const rendertext_s rt{u"Page <page> of <totalpages>", "Arial", 12, 1};
    const auto out = box.path("out.tif");
    // The parameter of a header or footer operation is the address of a rendertext_s, carried as
    // an integer. Nothing keeps the struct alive for the call, so it must exist until the run is
    // over, as this local does.
    ASSERT_EQ(process({f}, out, {{TIFFOP_HEADER, reinterpret_cast<std::intptr_t>(&rt)},
                                 {TIFFOP_FOOTER, reinterpret_cast<std::intptr_t>(&rt)}},
                      1),
              1);
    const auto got = faxtest::readwithlibtiff(out);
    ASSERT_EQ(got.size(), 2u);
    const auto& lines = got[0].lines;
    ASSERT_EQ(lines.size(), 400u);
    // The band: mostly white lines with black text; the page black below it.
    int h = 0;
    while (h < 400 && blackpixels(lines[h]) < 1728 / 2) ++h;
    // The count stops at the first line that is at least half black, that is 864 pixels or more,
    // and so gives the height of the band.
    EXPECT_GE(h, 12);
    EXPECT_LE(h, 24);
    int text = 0;
    // Adds up the black inside the band, so that an empty white strip does not pass as a header.
    for (int k = 0; k < h; ++k) text += blackpixels(lines[k]);
    EXPECT_GT(text, 50);
    EXPECT_EQ(blackpixels(lines[h + 5]), 1728);
    // The footer ends at the second-to-last line; the last line is the page's.
    EXPECT_LT(blackpixels(lines[398]), 1728 / 2);
    EXPECT_EQ(blackpixels(lines[399]), 1728);
    EXPECT_EQ(blackpixels(lines[399 - h - 2]), 1728);
    // A page of 200 lines gets no band.
    for (const auto& l : got[1].lines) EXPECT_EQ(blackpixels(l), 1728);

    // A text taller than the page is not drawn.
    std::u16string tall;
    for (int i = 0; i < 40; ++i) tall += u"line\n";
    // Takes its pointer only after the loop has finished the string, since appending may move the
    // characters. The run still succeeds; only the band is left out.
    const rendertext_s big{tall.c_str(), "Arial", 12, 0};
    const auto f2 = write("black2.tif", {blackpage(300)});
    ASSERT_EQ(process({f2}, out, {{TIFFOP_HEADER, reinterpret_cast<std::intptr_t>(&big)}}, 1), 1);
    const auto plain = faxtest::readwithlibtiff(out);
    ASSERT_EQ(plain.size(), 1u);
    for (const auto& l : plain[0].lines) EXPECT_EQ(blackpixels(l), 1728);
}

TEST_F(Process, TotalPagesCountsOnlyReadableInputs) {
    // The number drawn is compared with the same text rendered alone.
    const auto a = write("a.tif", {blackpage(300)});
    const auto b = write("b.tif", {blackpage(300)});
    // Three inputs are named but one is missing, so the total drawn must be 2 on both pages.
    const rendertext_s rt{u"<page>/<totalpages>", "Liberation Sans", 14, 1};
    const auto out = box.path("out.tif");
    ASSERT_EQ(process({a, box.path("missing.tif"), b}, out, {{TIFFOP_HEADER, reinterpret_cast<std::intptr_t>(&rt)}},
                      1),
              1);
    const auto got = faxtest::readwithlibtiff(out);
    ASSERT_EQ(got.size(), 2u);
    for (int page = 0; page < 2; ++page) {
        // Rebuilds the expected page: black as the input, with the band drawn on it from the
        // finished text. That text carries the two spaces on either side which headerline adds.
        // The template in the struct stays empty because drawband is given the text separately.
        std::vector<std::uint8_t> buf(300 * 216, 0x00);
        const rendertext_s plain{u"", "Liberation Sans", 14, 1};
        const std::u16string text = page == 0 ? u"  1/2  " : u"  2/2  ";
        ASSERT_TRUE(bxpages::drawband(buf.data(), 300, plain, text, false));
        for (int k = 0; k < 300; ++k)
            ASSERT_EQ(got[page].lines[k], Line(buf.begin() + k * 216, buf.begin() + (k + 1) * 216))
                << "page " << page << " line " << k;
    }
}

// ---- mixed and Group 4 roads --------------------------------------------------

class Roads : public Process {
protected:
    // The strips are 16 rows high, so 200 rows make 13 strips, the last with 8 rows. The number
    // lets a test see whether strips were carried over one by one or the page was laid out anew.
    // The two commands are joined so that a failure of either gives a status other than 0.
    std::string jpegtiff(const std::string& name) {
        const auto p = box.path(name);
        EXPECT_EQ(faxtest::run("convert -size 300x200 gradient:red-blue '" + box.path("g.png") +
                               "' && convert '" + box.path("g.png") + "' -compress jpeg -define tiff:rows-per-strip=16 '" + p + "'"),
                  0);
        return p;
    }
    // Pixel difference of two images by ImageMagick (0 when equal).
    std::string differ(const std::string& a, const std::string& b) {
        // The exit status is left unread, because compare also returns a nonzero one when the
        // images merely differ. The answer is the printed count of differing pixels, and "null:"
        // throws the difference image away.
        std::string out;
        faxtest::run("compare -metric AE '" + a + "' '" + b + "' null:", &out);
        return out;
    }
};

TEST_F(Roads, JpegPagesCopiedAndFaxPagesProcessedInOneOutput) {
    const auto jpeg = jpegtiff("colour.tif");
    const auto fax = write("fax.tif", {makepage(150, 41)});
    // Both orders are run, since the copied page may have to open the output or be added after a
    // processed one.
    for (bool jpegfirst : {true, false}) {
        const auto out = box.path(jpegfirst ? "out1.tif" : "out2.tif");
        g_progress.clear();
        ASSERT_EQ(process(jpegfirst ? std::vector<std::string>{jpeg, fax} : std::vector<std::string>{fax, jpeg}, out,
                          {{TIFFOP_ENHANCE, 3}}, 1, recordprogress),
                  1);
        // Two pages with four messages each: loading, enhancing, saving, ready. The copied JPEG
        // page reports the same steps as the fax page, though its pixels stay as they are.
        EXPECT_EQ(g_progress.size(), 8u);
        EXPECT_EQ(g_progress[1], "enhancing...");
        std::string info;
        EXPECT_EQ(faxtest::run("tiffinfo -D '" + out + "'", &info), 0) << info;
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
        // Page indexes of the JPEG page and the fax page in the output, one being 0 and the other
        // 1.
        const int jp = jpegfirst ? 0 : 1, fp = 1 - jp;
        // The JPEG page decodes to the input's pixels; the fax page to the
        // input's lines.
        EXPECT_EQ(differ(jpeg, out + "[" + std::to_string(jp) + "]"), "0");
        TIFF* t = TIFFOpen(out.c_str(), "r");
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(TIFFSetDirectory(t, static_cast<tdir_t>(jp)), 1);
        std::uint16_t comp = 0;
        TIFFGetField(t, TIFFTAG_COMPRESSION, &comp);
        EXPECT_EQ(comp, COMPRESSION_JPEG);
        EXPECT_EQ(TIFFNumberOfStrips(t), 13u);  // strips copied one by one
        std::vector<std::uint32_t> rgba(300 * 200);
        EXPECT_EQ(TIFFReadRGBAImage(t, 300, 200, rgba.data(), 1), 1);
        TIFFClose(t);
        const auto pages = faxtest::readwithlibtiff(out);
        ASSERT_EQ(pages.size(), 2u);
        // The lines can be compared with the input directly because parameter 3 of TIFFOP_ENHANCE
        // filters pages of neither resolution.
        EXPECT_EQ(pages[fp].lines, faxtest::readwithlibtiff(fax)[0].lines);
    }
}

TEST_F(Roads, AJpegPageWithoutItsDataFailsTheRun) {
    // A JPEG page whose strip claims more bytes than the file holds is
    // neither copied nor turned into an empty fax page.
    faxtest::TiffBuilder t;
    const std::uint32_t data = t.blob(std::string(64, '\x55'));
    // Each entry is tag, type, count and value, type 3 being a 16-bit and 4 a 32-bit number. They
    // describe a JPEG-compressed page of 64 x 64 whose single strip starts at the 64-byte blob but
    // claims 1 << 30 bytes, a gigabyte.
    t.directory({{256, 3, 1, 64}, {257, 3, 1, 64}, {258, 3, 1, 8}, {259, 3, 1, 7}, {262, 3, 1, 6},
                 {273, 4, 1, data}, {277, 3, 1, 1}, {278, 3, 1, 64}, {279, 4, 1, 1u << 30}});
    const auto bad = box.path("bad.tif");
    ASSERT_TRUE(faxtest::writefile(bad, t.bytes()));
    const auto fax = write("fax.tif", {makepage(100, 51)});
    const auto out = box.path("out.tif");
    // The good fax page comes first, so the failure arises when a page has already been handled.
    // The result must be no file at all rather than one with only the first page.
    EXPECT_EQ(process({fax, bad}, out, {}, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(leftovers());
}

TEST_F(Roads, Group4PagesGetTheBandsWithTheirTextAsItStands) {
    const auto fax = write("fax.tif", {blackpage(300), blackpage(250)});
    const auto g4 = box.path("g4.tif");
    ASSERT_EQ(faxtest::run("tiffcp -c g4 '" + fax + "' '" + g4 + "'"), 0);
    ASSERT_EQ(tiffIsGroup4Tiff(g4.c_str()), 1);
    const rendertext_s rt{u"Page <page>", "Arial", 12, 1};
    // tiffProcess is called directly here, without the process helper, so the closing TIFFOP_END
    // has to be written out.
    tiffop_s ops[] = {{TIFFOP_HEADER, reinterpret_cast<std::intptr_t>(&rt)}, {TIFFOP_END, 0}};
    const auto out = box.path("out.tif");
    g_progress.clear();
    ASSERT_EQ(tiffProcess(g4.c_str(), out.c_str(), ops, 1, recordprogress), 1);
    // This road sends no message for a page that goes well; what arrives through the callback here
    // is a report of something that failed.
    EXPECT_TRUE(g_progress.empty());
    const auto got = faxtest::readwithlibtiff(out);
    ASSERT_EQ(got.size(), 2u);
    Bitmap_1bpp band;
    // One band serves for both pages: the "<page>" in the template is not replaced on this road,
    // so the header cannot differ from page to page.
    ASSERT_TRUE(band.RenderText(&rt, 1, 1));
    const int h = band.InfoHeader().height;
    ASSERT_GT(h, 0);
    for (const auto& page : got) {
        for (int k = 0; k < h; ++k) {
            // The band's row k (stored bottom first, set bit black).
            const unsigned char* row = band.Pixels().data() + std::size_t(h - 1 - k) * 216;
            // Band and page differ in two ways. The band's first stored row is its lowest, so row
            // k from the top is stored row h - 1 - k, and its set bits are black where those of a
            // Line are white, so every byte is inverted.
            Line want(row, row + 216);
            for (auto& b : want) b = static_cast<std::uint8_t>(~b);
            ASSERT_EQ(page.lines[k], want) << k;
        }
        EXPECT_EQ(blackpixels(page.lines[h]), 1728);
    }
    TIFF* t = TIFFOpen(out.c_str(), "r");
    ASSERT_NE(t, nullptr);
    std::uint16_t comp = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &comp);
    EXPECT_EQ(comp, COMPRESSION_CCITTFAX4);
    TIFFClose(t);

    // A page of another width keeps its pixels: the band is reported, not
    // laid askew.
    const auto wide = box.path("wide.tif");
    ASSERT_EQ(faxtest::run("convert -size 2480x300 xc:black -compress group4 '" + wide + "'"), 0);
    g_progress.clear();
    // The run counts as successful although the band could not be laid on; the callback is the
    // only place where that shows.
    ASSERT_EQ(tiffProcess(wide.c_str(), out.c_str(), ops, 1, recordprogress), 1);
    ASSERT_EQ(g_progress.size(), 1u);
    // rfind with start 0 can only match at the very beginning, so a result of 0 means that the
    // message starts with this text. The rest of it is left open.
    EXPECT_EQ(g_progress[0].rfind("Bitmap_1bpp::Superimpose():  ", 0), 0u) << g_progress[0];
    std::string diff;
    faxtest::run("compare -metric AE '" + wide + "' '" + out + "' null:", &diff);
    EXPECT_EQ(diff, "0");

    // A missing input is no Group 4 file: the fax road, which fails
    // without a page to report.
    g_progress.clear();
    EXPECT_EQ(tiffProcess(box.path("missing.tif").c_str(), out.c_str(), ops, 1, recordprogress), 0);
    EXPECT_TRUE(g_progress.empty());
}

// An operation list with nothing but its end, for runs that only pass pages through.
const tiffop_s kNoOps[] = {{TIFFOP_END, 0}};

// Grey, colour and palette pages after a Group 4 fax page, and a wide
// min-is-black one: each as libtiff reads it, black where darker than half.
TEST_F(Roads, Group4RoadTurnsPagesOfEveryKindBlackWhereDarkerThanHalf) {
    const auto in = box.path("kinds.tif");
    std::vector<faxtest::ImagePage> pages = {faxtest::group4page(1728, 60, PHOTOMETRIC_MINISWHITE, 5)};
    for (auto& p : faxtest::colourpages(11)) pages.push_back(p);
    pages.push_back(faxtest::group4page(2464, 50, PHOTOMETRIC_MINISBLACK, 6));
    ASSERT_TRUE(faxtest::writeimage(in, pages));
    // Makes sure that the file takes the Group 4 road at all. It does so although only its first
    // and last pages are Group 4 and those between are of other kinds.
    ASSERT_EQ(tiffIsGroup4Tiff(in.c_str()), 1);
    const auto out = box.path("out.tif");
    g_progress.clear();
    ASSERT_EQ(tiffProcess(in.c_str(), out.c_str(), kNoOps, 1, recordprogress), 1);
    EXPECT_TRUE(g_progress.empty());
    // The expectation is worked out from the input file by the same helper that reads the output,
    // so page sizes and pixels can be compared one to one.
    const auto want = faxtest::darkpixels(in), got = faxtest::darkpixels(out);
    ASSERT_EQ(want.size(), pages.size());
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].width, want[i].width) << i;
        ASSERT_EQ(got[i].height, want[i].height) << i;
        std::size_t differ = 0;
        // Differences are counted and checked once per page, so a bad page gives one message with
        // its number instead of one for every pixel.
        for (std::size_t k = 0; k < want[i].black.size(); ++k) differ += got[i].black[k] != want[i].black[k];
        EXPECT_EQ(differ, 0u) << "page " << i;
    }
}

// Grey pages with alpha after a Group 4 page, laid over white as the viewer
// lays them: an unassociated alpha's grey is premultiplied (rounded) before
// the paper's 255 - alpha is added, an associated one's is so already.
TEST_F(Roads, Group4RoadLaysGreyPagesWithAlphaOverWhite) {
    struct Pixel {
        int photometric, extra;
        std::uint8_t stored, alpha;
        bool black;  // over white: below 128
    };
    // The pairs sit close to the limit on purpose. Stored 92 and 93 with alpha 200 fall on 127 and
    // 128, and cutting 72.9 down to 72 instead of rounding would make the second 127 and black.
    // The opaque 127 and 128 test the limit itself, without any blending.
    const Pixel cases[] = {
        {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, 60, 180, true},    // 42 + 75 = 117
        {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, 92, 200, true},    // 72 + 55 = 127
        {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, 93, 200, false},   // 72.9 rounds to 73: 128
        {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, 0, 140, true},     // 0 + 115
        {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, 0, 0, false},      // transparent
        {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, 127, 255, true},   // opaque
        {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, 128, 255, false},  // opaque
        {PHOTOMETRIC_MINISWHITE, EXTRASAMPLE_UNASSALPHA, 195, 180, true},   // grey 60: 117
        {PHOTOMETRIC_MINISWHITE, EXTRASAMPLE_UNASSALPHA, 255, 0, false},    // transparent
        {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA, 40, 180, true},    // 40 + 75 = 115
        {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA, 60, 180, false},   // 60 + 75 = 135
        {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA, 0, 0, false},      // transparent
    };
    // A page has one photometric value and one kind of alpha, so the cases are spread over three
    // pages. They take 7, 2 and 3 cases, which at 8 pixels each gives widths of 56, 16 and 24.
    const int kinds[][2] = {{PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA},
                            {PHOTOMETRIC_MINISWHITE, EXTRASAMPLE_UNASSALPHA},
                            {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA}};
    // A page of each kind, a run of 8 x 2 pixels for each of its cases.
    std::vector<faxtest::ImagePage> pages = {faxtest::group4page(1728, 30, PHOTOMETRIC_MINISWHITE, 4)};
    std::vector<std::vector<Pixel>> pagecases;
    for (const auto& kind : kinds) {
        std::vector<Pixel> own;
        for (const auto& c : cases)
            if (c.photometric == kind[0] && c.extra == kind[1]) own.push_back(c);
        faxtest::ImagePage p;
        p.width = static_cast<int>(own.size()) * 8;
        p.height = 2;
        p.photometric = kind[0];
        p.samples = 2;
        p.alpha = kind[1];
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // Grey and alpha lie next to each other for each pixel, and x / 8 picks the case
                // whose run of eight the pixel belongs to.
                p.data.push_back(own[std::size_t(x / 8)].stored);
                p.data.push_back(own[std::size_t(x / 8)].alpha);
            }
        pages.push_back(p);
        pagecases.push_back(own);
    }
    const auto in = box.path("alpha.tif"), out = box.path("out.tif");
    ASSERT_TRUE(faxtest::writeimage(in, pages));
    ASSERT_EQ(tiffProcess(in.c_str(), out.c_str(), kNoOps, 1, recordprogress), 1);
    const auto got = faxtest::darkpixels(out);
    ASSERT_EQ(got.size(), pages.size());
    for (std::size_t i = 0; i < pagecases.size(); ++i) {
        // Shifted by one because page 0 is the Group 4 page that leads the file and has no entry
        // in pagecases.
        const auto& page = got[i + 1];
        ASSERT_EQ(page.width, pages[i + 1].width) << i;
        ASSERT_EQ(page.height, 2) << i;
        for (std::size_t j = 0; j < pagecases[i].size(); ++j) {
            const Pixel& c = pagecases[i][j];
            int differ = 0;
            for (int y = 0; y < 2; ++y)
                for (std::size_t x = j * 8; x < j * 8 + 8; ++x)
                    differ += page.black[std::size_t(y) * page.width + x] != c.black;
            EXPECT_EQ(differ, 0) << "photometric " << c.photometric << " extra " << c.extra << " stored "
                                 << int(c.stored) << " alpha " << int(c.alpha);
        }
    }
}

// A Group 4 page libtiff's decoder reports errors for fails the run, the
// page reader's width or another, first page or later: the output path
// keeps what it held, and no work file is left.
TEST_F(Roads, DamagedGroup4PagesFailTheRunAndLeaveTheOutputAlone) {
    const auto out = box.path("out.tif");
    // Eight combinations: two widths, two photometric values, and the damage in the first or the
    // second page.
    for (int width : {1728, 2464})
        for (int photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK})
            for (int page : {0, 1}) {
                const auto good = box.path("good.tif"), bad = box.path("bad.tif");
                ASSERT_TRUE(faxtest::writeimage(good, {faxtest::group4page(width, 400, photometric, 8),
                                                       faxtest::group4page(width, 300, photometric, 9)}));
                ASSERT_TRUE(faxtest::writefile(bad, faxtest::damagedstrip(faxtest::readfile(good), 40, page)));
                // Checks the premise: libtiff must really complain about the damaged file, or the
                // failure expected below would say nothing about decoder errors.
                ASSERT_GT(faxtest::rgbaerrors(bad), 0);
                // Written anew in every round, because the undamaged run at the end of a round
                // replaces the file.
                ASSERT_TRUE(faxtest::writefile(out, "what was there"));
                const auto what = std::to_string(width) + " " + std::to_string(photometric) + " page " +
                                  std::to_string(page);
                g_progress.clear();
                EXPECT_EQ(tiffProcess(bad.c_str(), out.c_str(), kNoOps, 1, recordprogress), 0) << what;
                EXPECT_EQ(faxtest::readfile(out), "what was there") << what;
                EXPECT_FALSE(leftovers()) << what;
                // Exactly one message is expected: the run ends at the page it cannot read and
                // reports it once.
                ASSERT_EQ(g_progress.size(), 1u) << what;
                EXPECT_EQ(g_progress[0].rfind("Bitmap_1bpp::CreateBitmapFromTiff():  Can't read the page", 0), 0u)
                    << g_progress[0];
                // The same file undamaged goes through.
                EXPECT_EQ(tiffProcess(good.c_str(), out.c_str(), kNoOps, 1, nullptr), 1) << what;
            }
}

// ---- pages the mixed road copies ------------------------------------------------

// Pages of 16-bit and float samples, big-endian and little-endian, read as
// libtiff reads their source, through tiffProcessEx with a fax page after
// them (one output of both orders' pages) and through tiffProcess; one
// that does not decode fails the run.
TEST_F(Roads, WideSamplesOfEitherByteOrderReadAsTheirSource) {
    const auto big = box.path("big.tif"), little = box.path("little.tif");
    const auto pages = faxtest::widepages(3);
    // The last argument asks for big-endian order; the second file is written without it. Merging
    // both puts pages of either source order into one output.
    ASSERT_TRUE(faxtest::writeimage(big, pages, true));
    ASSERT_TRUE(faxtest::writeimage(little, faxtest::widepages(4)));
    const auto fax = write("fax.tif", {makepage(120, 61)});
    const auto bigpages = faxtest::decodedpages(big), littlepages = faxtest::decodedpages(little);
    ASSERT_EQ(bigpages.size(), pages.size());
    ASSERT_EQ(littlepages.size(), pages.size());
    // Compares a run of pages of the output, beginning at index from, with all pages of one
    // source. The size is asserted first so that the indexing stays in range. Strings are compared
    // with == inside EXPECT_TRUE, so that a failure prints only the part before the colon and not
    // the pixel data.
    auto expectsame = [&](const std::vector<std::string>& got, const std::vector<std::string>& want, std::size_t from) {
        ASSERT_GE(got.size(), from + want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(got[from + i] == want[i])
                << "page " << i << ": " << want[i].substr(0, want[i].find(':')) << ", compression "
                << pages[i].compression << ", predictor " << pages[i].predictor;
    };

    const auto out = box.path("out.tif");
    ASSERT_EQ(process({big, little, fax}, out, {}, 1), 1);
    const auto merged = faxtest::decodedpages(out);
    // The pages of both sources and then the fax page: with n pages in each source, big-endian
    // ones start at 0, little-endian ones at n, and the fax page is the last, at 2n.
    ASSERT_EQ(merged.size(), 2 * pages.size() + 1);
    expectsame(merged, bigpages, 0);
    expectsame(merged, littlepages, pages.size());
    EXPECT_EQ(faxtest::readwithlibtiff(out).back().lines, faxtest::readwithlibtiff(fax)[0].lines);

    const auto alone = box.path("alone.tif");
    ASSERT_EQ(tiffProcess(big.c_str(), alone.c_str(), kNoOps, 1, nullptr), 1);
    expectsame(faxtest::decodedpages(alone), bigpages, 0);

    // Such a page with a strip libtiff cannot decode fails the run, and the
    // output keeps what it held.
    const auto bad = box.path("bad.tif");
    ASSERT_TRUE(faxtest::writeimage(bad, {pages[2]}, true));  // 16-bit RGB, LZW
    std::string bytes = faxtest::readfile(bad);
    {
        TIFF* t = TIFFOpen(bad.c_str(), "r");
        ASSERT_NE(t, nullptr);
        std::uint64_t* offsets = nullptr;
        ASSERT_EQ(TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets), 1);
        // Overwrites 40 bytes inside the second strip with as many others, so the file keeps its
        // length and all offsets in it stay right. The offsets array belongs to the TIFF handle
        // and must be used before TIFFClose.
        bytes.replace(static_cast<std::size_t>(offsets[1]) + 20, 40, std::string(40, '\xFF'));
        TIFFClose(t);
    }
    ASSERT_TRUE(faxtest::writefile(bad, bytes));
    // Makes sure that the overwritten bytes do stop the decoder. Without this check the failure of
    // the run could have another cause.
    ASSERT_EQ(faxtest::decodedpages(bad), std::vector<std::string>{"unreadable"});
    ASSERT_TRUE(faxtest::writefile(out, "what was there"));
    EXPECT_EQ(process({fax, bad}, out, {}, 1), 0);
    EXPECT_EQ(faxtest::readfile(out), "what was there");
    EXPECT_FALSE(leftovers());
}

// Each page as libtiff's RGBA reading gives it; empty for a page it does
// not take.
std::vector<std::vector<std::uint32_t>> rgbapages(const std::string& path) {
    std::vector<std::vector<std::uint32_t>> pages;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return pages;
    // TIFFOpen has already loaded the first directory, so the page is read before the step to the
    // next one. The loop ends when no further directory can be read.
    do {
        std::uint32_t width = 0, height = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
        std::vector<std::uint32_t> pixels(std::size_t(width) * height);
        char why[1024];
        // The last argument makes libtiff stop at the first error, so a page decoded only in part
        // counts as unread too. Clearing the pixels marks such a page while keeping its place in
        // the list.
        if (!TIFFRGBAImageOK(t, why) || TIFFReadRGBAImage(t, width, height, pixels.data(), 1) != 1) pixels.clear();
        pages.push_back(pixels);
    } while (TIFFReadDirectory(t) > 0);
    TIFFClose(t);
    return pages;
}

// Pages whose colours hang on tags beside their samples: a CIELab page
// with a D65 white point, YCbCr with Rec. 709 coefficients and studio
// range, a separated page of inks that are not CMYK (which libtiff's RGBA
// reading refuses). Each is copied so that it reads as its source.
TEST_F(Roads, ColourPagesKeepTheTagsTheirColoursAreReadBy) {
    const auto in = box.path("colours.tif");
    {
        TIFF* t = TIFFOpen(in.c_str(), "w");
        ASSERT_NE(t, nullptr);
        std::mt19937 random(9);
        // The tags are set again in every round, because each TIFFWriteDirectory closes a page and
        // the next starts with none of them.
        for (int kind = 0; kind < 3; ++kind) {
            const std::uint32_t width = 40, height = 12;
            const std::uint16_t samples = kind == 2 ? 4 : 3;
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
            if (kind == 0) {
                float d65[] = {0.3127f, 0.3290f};
                TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
                TIFFSetField(t, TIFFTAG_WHITEPOINT, d65);
            } else if (kind == 1) {
                float rec709[] = {0.2126f, 0.7152f, 0.0722f};
                float studio[] = {16, 235, 128, 240, 128, 240};
                TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
                // Set to 1, 1 because libtiff otherwise assumes 2, 2 for YCbCr. The strip would
                // then have another size and its bytes another arrangement.
                TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
                TIFFSetField(t, TIFFTAG_YCBCRCOEFFICIENTS, rec709);
                TIFFSetField(t, TIFFTAG_REFERENCEBLACKWHITE, studio);
            } else {
                TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
                TIFFSetField(t, TIFFTAG_INKSET, INKSET_MULTIINK);
            }
            // The size follows from the tags, so it may be asked for only after they are set. One
            // strip holds the whole page: 40 * 12 * 3 = 1440 bytes for the first two kinds and 40
            // * 12 * 4 = 1920 for the separated one.
            std::vector<std::uint8_t> data(static_cast<std::size_t>(TIFFStripSize(t)));
            for (auto& b : data) b = static_cast<std::uint8_t>(random());
            ASSERT_EQ(TIFFWriteEncodedStrip(t, 0, data.data(), static_cast<tmsize_t>(data.size())),
                      static_cast<tmsize_t>(data.size()));
            ASSERT_EQ(TIFFWriteDirectory(t), 1);
        }
        TIFFClose(t);
    }
    const auto want = rgbapages(in);
    ASSERT_EQ(want.size(), 3u);
    ASSERT_FALSE(want[0].empty());
    ASSERT_FALSE(want[1].empty());
    // The separated page is expected to be refused, so its entry is empty on both sides and the
    // RGBA comparison shows only that it is still refused. Its samples are covered by the
    // comparison of decodedpages at the end.
    ASSERT_TRUE(want[2].empty());
    const auto out = box.path("out.tif");
    ASSERT_EQ(tiffProcess(in.c_str(), out.c_str(), kNoOps, 1, nullptr), 1);
    const auto got = rgbapages(out);
    ASSERT_EQ(got.size(), want.size());
    const char* names[] = {"CIELab", "YCbCr", "separated"};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(got[i] == want[i]) << names[i];
    EXPECT_EQ(faxtest::decodedpages(out), faxtest::decodedpages(in));
}

}  // namespace
