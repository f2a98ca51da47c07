// Recovery, unstripify and analysis on fax TIFF files made to order: pages
// with refused lines, bytes in the wrong bit order, many strips, pages that
// are not bilevel; results read back with libtiff.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <tiffio.h>

#include <filesystem>

#include "faxfiles.h"
#include "faxtiff/bxpages.h"
#include "faxtiff/repair.h"
#include "recovery.h"
#include "sandbox.h"
#include "sysio.h"
#include "t4encoder.h"
#include "t4tables.h"

using faxtest::Line;
using faxtest::Page;
using faxtest::TiffBuilder;

namespace {

const Line kWhite = faxtest::whiteline();

// Coded page data: an EOL, then each line with its EOL; a refused line is
// a code of seven zeros and a 1 followed by an EOL.
struct CodedPage {
    // Bytes are read least significant bit first, matching HandPage's default FillOrder of 2; a
    // test wanting the other order passes this string through reversed().
    std::string data;
    int lines = 0;
    // The default of 216 bytes is 1728 pixels at eight to the byte. Other widths are passed by
    // hand, as in the analysis test, and the line must then hold at least that many bytes.
    void add(const Line& l, int bytes = 216) {
        std::uint8_t out[4096];
        int n = bxpages::T4LineEncoder(l.data(), bytes, out, sizeof out, 0, 1);
        data.append(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
        ++lines;
    }
    // Least significant bit first, 80 gives the seven zeros and the 1, then 00 80 gives fifteen
    // zeros and a 1, which is an EOL ending on a byte boundary. The explicit length of 3 keeps the
    // NUL byte in the string. The lines counter does not move, so it holds only the lines put in
    // by add().
    void refused() { data += std::string("\x80\x00\x80", 3); }
    // The opening EOL: 00 80 read least significant bit first is fifteen zeros and a 1. A
    // CodedPage with nothing added is therefore a page with an EOL and no line.
    CodedPage() : data("\x00\x80", 2) {}
};

// The tests fill this by position, so the order of the fields matters: {data, 1, 196, 2, 3, 2}
// sets yres 196, FillOrder 2, compression 3 and photometric 2. Moving a field would change the
// meaning of those lists, in most places without a compile error.
struct HandPage {
    std::string data;
    int length = 0;
    int yres = 196;
    int fillorder = 2;  // 0: no tag
    int compression = 3;
    int photometric = 0;
};

// A TIFF with one strip per page, its directory written entry by entry.
std::string handtiff(const std::vector<HandPage>& pages) {
    TiffBuilder b;
    for (const auto& p : pages) {
        // The data and the two fractions go in before the directory, because its entries hold
        // their offsets.
        std::uint32_t data = b.blob(p.data);
        std::uint32_t xres = b.rational(204, 1), yres = b.rational(static_cast<std::uint32_t>(p.yres), 1);
        std::vector<TiffBuilder::Entry> e = {
            {256, 3, 1, 1728}, {257, 4, 1, static_cast<std::uint32_t>(p.length)}, {258, 3, 1, 1},
            {259, 3, 1, static_cast<std::uint32_t>(p.compression)}, {262, 3, 1, static_cast<std::uint32_t>(p.photometric)}};
        // TIFF wants directory entries in ascending tag order. The optional 266 falls between 262
        // and 273, which is why the list is built in two halves around it.
        if (p.fillorder) e.push_back({266, 3, 1, static_cast<std::uint32_t>(p.fillorder)});
        std::vector<TiffBuilder::Entry> rest = {{273, 4, 1, data},
                                                {277, 3, 1, 1},
                                                {278, 4, 1, static_cast<std::uint32_t>(p.length)},
                                                {279, 4, 1, static_cast<std::uint32_t>(p.data.size())},
                                                {282, 5, 1, xres},
                                                {283, 5, 1, yres},
                                                {292, 4, 1, 4},
                                                {296, 3, 1, 2}};
        // Rows per strip (278) equals the page length (257), so the single offset and the single
        // byte count describe the whole page.
        e.insert(e.end(), rest.begin(), rest.end());
        b.directory(e);
    }
    return b.bytes();
}

std::string reversed(std::string s) {
    // The cast to an unsigned byte matters: where char is signed, a byte such as 0x80 would
    // otherwise index the table with a negative number.
    for (auto& c : s) c = static_cast<char>(bxpages::kBitReverse[static_cast<std::uint8_t>(c)]);
    return s;
}

// Joins the lines of all pages, so page boundaries are lost; tests that care about them call
// readwithlibtiff() and look at each page.
std::vector<Line> linesof(const std::string& path) {
    std::vector<Line> all;
    for (const auto& p : faxtest::readwithlibtiff(path)) all.insert(all.end(), p.lines.begin(), p.lines.end());
    return all;
}

// Lets WriteFile fail with nothing written while the other system calls keep the behaviour of
// SystemCalls. It takes effect between setsys(&calls) and setsys(nullptr).
class FailingWrites : public SystemCalls {
public:
    w32::BOOL WriteFile(w32::HANDLE, w32::LPCVOID, w32::DWORD, w32::LPDWORD written, w32::LPOVERLAPPED) override {
        if (written) *written = 0;
        return 0;
    }
};

// Every test works in its own "work" folder inside the sandbox. Because nothing else lives there,
// others() can show whether a call left temporary files behind.
class Repair : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    void SetUp() override { std::filesystem::create_directories(dir()); }
    std::string dir() const { return box.path("work"); }
    std::string path(const std::string& name) const { return dir() + "/" + name; }
    // Returns the path even if the write failed, since EXPECT_TRUE records the failure and goes
    // on. Loops over cases use it to put fresh bytes under the same name.
    std::string write(const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(faxtest::writefile(path(name), bytes));
        return path(name);
    }
    // Files in the folder other than those named.
    std::vector<std::string> others(std::initializer_list<std::string> keep) const {
        std::vector<std::string> out;
        // The order of directory entries is unspecified. The callers compare the result with an
        // empty list, so it does not matter to them.
        for (const auto& e : std::filesystem::directory_iterator(dir())) {
            std::string name = e.path().filename().string();
            if (std::find(keep.begin(), keep.end(), name) == keep.end()) out.push_back(name);
        }
        return out;
    }
};

// Two pages of text-like lines made by libtiff, and their lines.
std::vector<Page> sample() {
    // The pages differ in length and in vertical resolution (196 and 98), so a page that took over
    // its neighbour's values would show.
    return {Page{1728, 0, 196, faxtest::randompage(400, 3)}, Page{1728, 0, 98, faxtest::randompage(200, 4)}};
}

// The expected counterpart of linesof(): the same joining, done on pages in memory.
std::vector<Line> flat(const std::vector<Page>& pages) {
    std::vector<Line> all;
    for (const auto& p : pages) all.insert(all.end(), p.lines.begin(), p.lines.end());
    return all;
}

TEST_F(Repair, RecoveryMeasuresRefusedLinesPerThousand) {
    const std::vector<Line> text = faxtest::randompage(1000, 11);
    CodedPage p1, p2, bad;
    for (int i = 0; i < 1000; ++i) {
        p1.add(text[static_cast<std::size_t>(i)]);
        // Hits i = 5, 38, and so on up to 5 + 33 * 29 = 962, which is 30 refused codes spread
        // among the 1000 good lines of the first page.
        if (i % 33 == 5 && i < 33 * 30) p1.refused();
        p2.add(kWhite);
    }
    for (int i = 0; i < 5; ++i) bad.refused();
    struct Case {
        const char* what;
        std::vector<HandPage> pages;
        int lsbfirst;
        // Refused lines per thousand over the whole file: 30 * 1000 / 2000 = 15 for the two-page
        // case, where the first page alone would give 30. The cases without a copy expect 12345,
        // the value set before the call, so the result must stay untouched.
        unsigned permille;
        // Left empty when the lines of the copy are not compared.
        std::vector<Line> lines;
        bool written = true;
    } cases[] = {
        {"every line decodes", {{p2.data, 1000}}, 1, 0, std::vector<Line>(1000, kWhite)},
        {"a page without lines: no copy", {{CodedPage().data, 0}}, 1, 12345, {}, false},
        {"30 refused lines in 2,000", {{p1.data, 1000}, {p2.data, 1000}}, 1, 15, {}},
        {"no FillOrder tag: read most significant bit first whatever is asked",
         {{reversed(p2.data), 1000, 98, 0}}, 1, 0, std::vector<Line>(1000, kWhite)},
        {"only refused lines: no copy", {{bad.data, 5}}, 1, 12345, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string in = write("in.tif", handtiff(c.pages)), out = path("out.tif");
        unsigned e = 12345;
        ASSERT_EQ(bxpages::recoverfax(in.c_str(), out.c_str(), c.lsbfirst, &e), c.written ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(out), c.written);
        EXPECT_EQ(e, c.permille);
        if (!c.lines.empty()) {
            // Compared inside EXPECT_TRUE so that a mismatch does not print a thousand lines of
            // pixels.
            EXPECT_TRUE(linesof(out) == c.lines);
        }
        // Without this the copy of one case would still be there when the next one checks that no
        // copy was written.
        std::filesystem::remove(out);
    }
}

TEST_F(Repair, RecoveryReadsABitReversedFaxInTheOtherOrder) {
    const std::vector<Line> text = faxtest::randompage(500, 5);
    CodedPage p;
    for (const auto& l : text) p.add(l);
    // Written most significant bit first but tagged FillOrder 2.
    std::string in = write("in.tif", handtiff({{reversed(p.data), 500}})), out = path("out.tif");
    // Both start at values that fail the checks below, so a call that returned 1 without setting
    // its result would be noticed.
    unsigned e1 = 0, e0 = 1;
    ASSERT_EQ(bxpages::recoverfax(in.c_str(), out.c_str(), 1, &e1), 1);
    EXPECT_GT(e1, 10u);
    // The first, badly read copy is still at out.tif, so this also shows that an existing output
    // is replaced.
    ASSERT_EQ(bxpages::recoverfax(in.c_str(), out.c_str(), 0, &e0), 1);
    EXPECT_EQ(e0, 0u);
    EXPECT_TRUE(linesof(out) == text);

    // In place: the first try refuses too much, the second replaces the file.
    EXPECT_EQ(tiffRecoverFax(in.c_str()), kRecoverRepaired);
    EXPECT_TRUE(linesof(in) == text);
    EXPECT_EQ(others({"in.tif", "out.tif"}), std::vector<std::string>{});
}

TEST_F(Repair, RecoverFaxReplacesTheFileWhole) {
    const std::vector<Page> source = sample();
    std::string in = path("in.tif");
    // The last argument is the number of rows per strip: the 400 lines of the first page make 13
    // strips.
    ASSERT_TRUE(faxtest::writewithlibtiff(in, source, 32));
    // Recovery puts a new file in place of the old one, so the permission bits have to be carried
    // over; 0640 is set here to be looked for afterwards.
    ASSERT_EQ(chmod(in.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(in.c_str(), &before), 0);
    EXPECT_EQ(tiffRecoverFax(in.c_str()), kRecoverRepaired);
    EXPECT_TRUE(linesof(in) == flat(source));
    std::vector<Page> pages = faxtest::readwithlibtiff(in);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].yres, 196);
    EXPECT_EQ(pages[1].yres, 98);
    struct stat after {};
    ASSERT_EQ(stat(in.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file was renamed into place
    EXPECT_EQ(others({"in.tif"}), std::vector<std::string>{});

    // When the copies cannot be written the file stays as it was, and the
    // copies go.
    const std::string bytes = faxtest::readfile(in);
    FailingWrites calls;
    // From here each WriteFile that goes through the installed calls fails.
    bxpages::setsys(&calls);
    int r = tiffRecoverFax(in.c_str());
    // Taken out again before any check, because the pointer would outlive the local object it
    // points to.
    bxpages::setsys(nullptr);
    EXPECT_EQ(r, kRecoverFailed);
    EXPECT_EQ(faxtest::readfile(in), bytes);
    EXPECT_EQ(others({"in.tif"}), std::vector<std::string>{});
}

TEST_F(Repair, RecoveryFailuresLeaveTheFileAlone) {
    CodedPage p;
    p.add(kWhite);
    // A page that reads well. Put before a bad page, it makes the failure come after there was
    // already something to copy, so the work done so far has to be discarded.
    HandPage fax{p.data, 1};
    HandPage jpeg{"\xFF\xD8\xFF\xD9", 1, 196, 0, 7, 6};
    HandPage rle{p.data, 1, 196, 2, 2, 0};
    struct Case {
        const char* what;
        // The "no page" case is a bare eight-byte TIFF header whose directory offset is zero. Its
        // length is given because the literal contains NUL bytes.
        std::string bytes;
    } cases[] = {
        {"not a TIFF", "not a tiff at all"},
        {"no page", std::string("II\x2a\0\0\0\0\0", 8)},
        {"a colour page", handtiff({fax, jpeg})},
        {"a second page in a coding the engine does not read", handtiff({fax, rle})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string in = write("in.tif", c.bytes);
        EXPECT_EQ(tiffRecoverFax(in.c_str()), kRecoverFailed);
        EXPECT_EQ(faxtest::readfile(in), c.bytes);
        // The variant with a separate output must refuse the same files; the next check then
        // covers both a partial out.tif and temporary files.
        EXPECT_EQ(tiffRecoverFaxEx(in.c_str(), path("out.tif").c_str(), 1), 0);
        EXPECT_EQ(others({"in.tif"}), std::vector<std::string>{});
    }
    EXPECT_EQ(tiffRecoverFax(nullptr), kRecoverNullPath);
    EXPECT_EQ(tiffRecoverFax(path("missing.tif").c_str()), kRecoverNoFile);
    EXPECT_EQ(tiffRecoverFaxEx(nullptr, path("out.tif").c_str(), 1), 0);
    EXPECT_EQ(tiffRecoverFaxEx(path("missing.tif").c_str(), path("out.tif").c_str(), 1), 0);

    // An output that names the input is refused before anything is written.
    std::string in = write("in.tif", handtiff({fax}));
    const std::string bytes = faxtest::readfile(in);
    EXPECT_EQ(tiffRecoverFaxEx(in.c_str(), in.c_str(), 1), 0);
    // The same file spelled differently, so comparing the two path strings would not be enough to
    // notice it.
    EXPECT_EQ(tiffRecoverFaxEx(in.c_str(), (dir() + "/../work/in.tif").c_str(), 1), 0);
    EXPECT_EQ(faxtest::readfile(in), bytes);
    // The same input with another output name succeeds, which shows that the two refusals above
    // came from the names and not from the file.
    EXPECT_EQ(tiffRecoverFaxEx(in.c_str(), path("out.tif").c_str(), 1), 1);
    EXPECT_TRUE(linesof(path("out.tif")) == std::vector<Line>{kWhite});
}

// Strip offsets and byte counts of each page, by libtiff.
std::vector<std::vector<std::uint64_t>> stripcounts(const std::string& path) {
    std::vector<std::vector<std::uint64_t>> out;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    // An empty result means the file did not open, so callers check the number of pages before
    // indexing where that could happen.
    if (!t) return out;
    // TIFFOpen has already read the first directory, so the loop handles a page before moving to
    // the next.
    do {
        // Holds byte counts only, one for each strip. They are copied because the array belongs to
        // libtiff and does not survive reading the next directory. A page without the field gets
        // an empty list.
        std::vector<std::uint64_t> counts;
        std::uint64_t* c = nullptr;
        if (TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &c))
            for (std::uint32_t i = 0; i < TIFFNumberOfStrips(t); ++i) counts.push_back(c[i]);
        out.push_back(counts);
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return out;
}

std::uint64_t sum(const std::vector<std::uint64_t>& v) {
    std::uint64_t s = 0;
    for (auto x : v) s += x;
    return s;
}

TEST_F(Repair, UnstripifyMakesEveryPageOneStrip) {
    const std::vector<Page> source = sample();
    std::string in = path("in.tif");
    // The first page is cut to 100 lines so that 10 rows per strip give exactly 10 strips.
    ASSERT_TRUE(faxtest::writewithlibtiff(in, {Page{1728, 0, 196, std::vector<Line>(source[0].lines.begin(),
                                                                                   source[0].lines.begin() + 100)},
                                               source[1]},
                                          10));
    const auto before = stripcounts(in);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[0].size(), 10u);
    EXPECT_EQ(tiffUnstripify(in.c_str()), 1);
    const auto after = stripcounts(in);
    ASSERT_EQ(after.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(after[i].size(), 1u);
        // The new strip is as long as the old ones together: coded data is joined as it stands,
        // without padding or coding it again.
        EXPECT_EQ(after[i][0], sum(before[i]));
    }
    std::vector<Page> pages = faxtest::readwithlibtiff(in);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lines.size(), 100u);
    EXPECT_TRUE(pages[1].lines == source[1].lines);
    std::string out;
    EXPECT_EQ(faxtest::run("tiffinfo -D " + in + " >/dev/null", &out), 0) << out;
    // Matches both "Error" and "error", in case the tool reports a problem in its text and still
    // exits with 0.
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    EXPECT_EQ(others({"in.tif"}), std::vector<std::string>{});
}

TEST_F(Repair, UnstripifyKeepsGroup4AndUntaggedPagesReadable) {
    const std::vector<Page> source = sample();
    std::string mh = path("mh.tif"), g4 = path("g4.tif"), g4strips = path("g4strips.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(mh, source, 25));
    std::string out;
    // 10000 rows per strip is more than either page has, so each page becomes one strip and there
    // is nothing to join.
    ASSERT_EQ(faxtest::run("tiffcp -c g4 -r 10000 " + mh + " " + g4, &out), 0) << out;
    // Here the 400 lines become 16 strips. Each Group 4 strip is coded against an imaginary white
    // line above its first row, so a strip appended to another would be decoded against the wrong
    // line.
    ASSERT_EQ(faxtest::run("tiffcp -c g4 -r 25 " + mh + " " + g4strips, &out), 0) << out;
    EXPECT_EQ(tiffUnstripify(g4.c_str()), 1);
    EXPECT_EQ(stripcounts(g4)[0].size(), 1u);
    EXPECT_TRUE(linesof(g4) == flat(source));
    // Group 4 strips do not join without coding them again: refused.
    const std::string bytes = faxtest::readfile(g4strips);
    EXPECT_EQ(tiffUnstripify(g4strips.c_str()), 0);
    EXPECT_EQ(faxtest::readfile(g4strips), bytes);

    // A page without a FillOrder tag is most significant bit first and stays so.
    CodedPage p;
    for (const auto& l : source[1].lines) p.add(l);
    std::string untagged = write("untagged.tif", handtiff({{reversed(p.data), p.lines, 98, 0}}));
    // Shows that the handmade file reads correctly before the call, so a difference afterwards
    // comes from tiffUnstripify.
    ASSERT_TRUE(linesof(untagged) == source[1].lines);
    EXPECT_EQ(tiffUnstripify(untagged.c_str()), 1);
    EXPECT_TRUE(linesof(untagged) == source[1].lines);
}

TEST_F(Repair, UnstripifyRefusesWhatItCannotCopyWhole) {
    CodedPage p;
    p.add(kWhite);
    // As in the recovery test, a good first page in front of a bad one checks that the whole file
    // is refused, not only the page.
    HandPage fax{p.data, 1};
    struct Case {
        const char* what;
        // The photometric case differs from the good page only in its last value, 2 instead of 0,
        // so nothing else can be the cause of that refusal.
        std::string bytes;
    } cases[] = {
        {"a colour page", handtiff({fax, {"\xFF\xD8\xFF\xD9", 1, 196, 0, 7, 6}})},
        {"a page that is not white or black is zero", handtiff({{p.data, 1, 196, 2, 3, 2}})},
        {"a second page that cannot be read", handtiff({fax, {p.data, 1, 196, 2, 1, 0}})},
        {"no page", std::string("II\x2a\0\0\0\0\0", 8)},
        {"not a TIFF", "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string in = write("in.tif", c.bytes);
        EXPECT_EQ(tiffUnstripify(in.c_str()), 0);
        EXPECT_EQ(faxtest::readfile(in), c.bytes);
        EXPECT_EQ(others({"in.tif"}), std::vector<std::string>{});
    }
    EXPECT_EQ(tiffUnstripify(nullptr), 0);
    EXPECT_EQ(tiffUnstripify(path("missing.tif").c_str()), 0);
}

std::vector<std::string> reportlines(const std::string& path) {
    std::string s = faxtest::readfile(path);
    std::vector<std::string> out;
    std::size_t at = 0;
    // Cuts at each CR LF and drops it. Text after the last one is not added to the result but is
    // caught by the check below, since "at" then stops short of the end. A lone LF stays inside
    // its line and makes the comparison fail.
    for (std::size_t e; (e = s.find("\r\n", at)) != std::string::npos; at = e + 2) out.push_back(s.substr(at, e - at));
    EXPECT_EQ(at, s.size()) << "every line ends with CR LF";
    return out;
}

TEST_F(Repair, AnalyzeCountsLinesAndWritesTheReport) {
    CodedPage p1, p2;
    p1.add(kWhite);
    p1.refused();
    p1.add(faxtest::blackruns({{0, 1728}}));
    // Shorter than 1728 pixels: 13 bytes of 8 white pixels each. This is the one line the report
    // counts under "less than".
    p1.add(Line(13, 0xFF), 13);   // 104 pixels
    Line wide(250, 0xFF);  // 2000 pixels: 1000 white, 1000 black
    // Clears one bit per pixel, the leftmost pixel being the highest bit and a set bit being
    // white. For x = 1003 the byte is 125 and the mask 0x80 >> 3 = 0x10.
    for (int x = 1000; x < 2000; ++x) wide[static_cast<std::size_t>(x >> 3)] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
    p2.add(wide, 250);
    p2.refused();
    p2.refused();
    std::string in = write("in.tif", handtiff({{p1.data, 3}, {p2.data, 1, 98}})), report = path("in.txt");
    unsigned good = 0, bad = 0;
    ASSERT_EQ(tiffAnalyze(in.c_str(), &good, &bad, report.c_str()), 1);
    // Counted over both pages: 3 + 1 good lines and 1 + 2 refused ones.
    EXPECT_EQ(good, 4u);
    EXPECT_EQ(bad, 3u);
    const std::string dashes(58, '-');
    // The line numbers start again at 0 on each page and skip refused lines. The size before the
    // arrow stays 216 whatever the width. The percentages fit 100 minus a whole-number quotient: 6
    // * 100 / 216 is 2, giving 98, and 8 * 100 / 216 is 3, giving 97.
    std::vector<std::string> expect = {
        "",
        "analyzing tiff file: '" + in + "', page: 1",
        dashes,
        "scan line:      0, pixels: 1728,  216 ->    5 bytes,  98%",
        "scan line:      1, pixels: 1728,  216 ->    6 bytes,  98%",
        "scan line:      2, pixels:  104,  216 ->    5 bytes,  98%",
        "",
        "analyzing tiff file: '" + in + "', page: 2",
        dashes,
        "scan line:      0, pixels: 2000,  216 ->    8 bytes,  97%",
        "",
        dashes,
        "total good runs: 4",
        "total bad runs: 3",
        "runs with less than 1728 pixels: 1",
        "runs with more than 1728 pixels: 1",
    };
    EXPECT_EQ(reportlines(report), expect);

    // Without a report only the counters; a report that names the file is refused.
    good = bad = 99;
    // Either counter and the report may be null.
    EXPECT_EQ(tiffAnalyze(in.c_str(), &good, nullptr, nullptr), 1);
    EXPECT_EQ(good, 4u);
    const std::string bytes = faxtest::readfile(in);
    good = 99;
    EXPECT_EQ(tiffAnalyze(in.c_str(), &good, &bad, in.c_str()), 0);
    EXPECT_EQ(faxtest::readfile(in), bytes);
    // A refused call leaves the counter at the 99 set before it. It is not set again below, so the
    // last check of this test covers the other failures too.
    EXPECT_EQ(good, 99u);
    std::string junk = write("junk.tif", "junk"), none = write("none.tif", std::string("II\x2a\0\0\0\0\0", 8));
    for (const std::string& f : {junk, none, path("missing.tif")}) {
        EXPECT_EQ(tiffAnalyze(f.c_str(), &good, &bad, path("r.txt").c_str()), 0) << f;
        EXPECT_FALSE(std::filesystem::exists(path("r.txt")));
    }
    EXPECT_EQ(tiffAnalyze(nullptr, &good, &bad, nullptr), 0);
    EXPECT_EQ(good, 99u);
}

TEST_F(Repair, AReportOfAPageOf2000Lines) {
    std::vector<Line> lines = faxtest::randompage(2000, 9);
    // A white line has a known coded length, 5 bytes, so its report line can be compared word for
    // word among the random ones.
    lines[17] = kWhite;
    std::string in = path("in.tif"), report = path("in.txt");
    ASSERT_TRUE(faxtest::writewithlibtiff(in, {Page{1728, 0, 196, lines}}));
    ASSERT_EQ(tiffAnalyze(in.c_str(), nullptr, nullptr, report.c_str()), 1);
    std::vector<std::string> got = reportlines(report);
    int scanlines = 0;
    // Adds 1 for each line that starts with this text; rfind with position 0 looks only at the
    // beginning.
    for (const auto& l : got) scanlines += l.rfind("scan line: ", 0) == 0;
    EXPECT_EQ(scanlines, 2000);
    ASSERT_GT(got.size(), 20u);
    // An empty line, the title and the dashes come first, so scan line n is at index 3 + n.
    EXPECT_EQ(got[3 + 17], "scan line:     17, pixels: 1728,  216 ->    5 bytes,  98%");
    // The report ends with four totals, the good lines being the first of them.
    EXPECT_EQ(got[got.size() - 4], "total good runs: 2000");
}

// A report that cannot be written whole (the file size limit reached on
// the way) fails the analysis, leaves the counters alone and no report; an
// earlier file at the report's name stays as it was.
TEST_F(Repair, AReportThatCannotBeWrittenWholeIsNotLeft) {
    const std::string in = path("in.tif"), report = path("in.txt");
    ASSERT_TRUE(faxtest::writewithlibtiff(in, {Page{1728, 0, 196, faxtest::randompage(2000, 9)}}));
    // The round without an earlier file has to come first, as it expects no file at the report's
    // name; the second round then writes one.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier file" : "new");
        if (earlier) ASSERT_TRUE(faxtest::writefile(report, "earlier report"));
        // The limit and the ignored signal belong to the process, so they are set in a child and
        // do not reach the other tests.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // By default this signal ends the process at the limit. Ignored, the write returns an
            // error instead, which is the path under test.
            signal(SIGXFSZ, SIG_IGN);
            // The report has 2000 scan lines of more than 50 characters, over 100,000 bytes, so
            // the limit is reached partway through.
            const rlimit limit{40000, 40000};
            setrlimit(RLIMIT_FSIZE, &limit);
            unsigned good = 99, bad = 99;
            const int analysed = tiffAnalyze(in.c_str(), &good, &bad, report.c_str());
            // Exit code 0 is a failed analysis with both counters untouched, 2 a failed one that
            // changed them, 1 one that succeeded. _exit skips the exit handlers and the flushing
            // of output buffers copied from the parent.
            _exit(analysed == 0 && good == 99 && bad == 99 ? 0 : analysed == 0 ? 2 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child ended by a signal has no exit code to judge, so the test stops here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 1) << "the analysis succeeded though its report was cut short";
        EXPECT_NE(WEXITSTATUS(status), 2) << "the failed analysis set the counters";
        if (earlier) {
            EXPECT_EQ(faxtest::readfile(report), "earlier report");
        } else {
            EXPECT_FALSE(std::filesystem::exists(report)) << "a cut report was left";
        }
    }
}

TEST_F(Repair, TheAnalysisProgramWritesTheReportBesideTheFile) {
    const std::string program = std::string(ULV_PROGRAM_DIR) + "/bxtiffanalyze";
    CodedPage p;
    p.add(kWhite);
    const std::string fax = handtiff({{p.data, 1}});
    std::string in = write("in.tif", fax), bare = write("fax", fax);
    std::string out;
    ASSERT_EQ(faxtest::run(program + " " + in, &out), 0) << out;
    EXPECT_EQ(out, path("in.txt") + "\n");
    ASSERT_EQ(faxtest::run(program + " " + in, &out), 0) << out;
    // in.txt exists from the first run, so the second run picks a numbered name rather than
    // overwriting it.
    EXPECT_EQ(out, path("in1.txt") + "\n");
    // Both reports name the same input in their title line, so they must match completely.
    EXPECT_EQ(reportlines(path("in1.txt")), reportlines(path("in.txt")));
    // A name without an extension gets one, so the report never replaces it.
    ASSERT_EQ(faxtest::run(program + " " + bare, &out), 0) << out;
    EXPECT_EQ(out, path("fax.txt") + "\n");
    EXPECT_EQ(faxtest::readfile(bare), fax);
    // Exit code 1 stands for a file that could not be analysed, 2 for a call without a file name.
    EXPECT_EQ(faxtest::run(program + " " + path("missing.tif"), &out), 1);
    EXPECT_EQ(faxtest::run(program, &out), 2);
}

TEST(RepairExports, ByNameInTheSharedLibrary) {
    const std::string lib = std::string(ULV_PROGRAM_DIR) + "/libbxpages.so";
    // RTLD_NOW resolves all functions at once, so a library with an undefined function fails here
    // and not at a later call.
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const char* name : {"tiffConvertSff2Tiff", "tiffConvertTiff2Sff", "tiffRecoverFax", "tiffRecoverFaxEx",
                             "tiffUnstripify", "tiffAnalyze"})
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    // The C++ function behind the exports must stay hidden. This is its mangled name, which
    // includes the parameter types, so a change of its signature needs a new string here for the
    // check to keep its meaning.
    EXPECT_EQ(dlsym(h, "_ZN7bxpages10recoverfaxEPKcS1_iPj"), nullptr);
    dlclose(h);
}

}  // namespace
