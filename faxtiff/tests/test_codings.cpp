// Faxes in every coding other programs write (ghostscript's two-dimensional
// Group 3 and Group 4 devices, fax2tiff's two-dimensional output, files that
// mix them with one-dimensional pages, a page the engine cannot read) through
// every export that reads pages. Each export either reproduces libtiff's
// decoding of the file (pixels, pages, their order and resolutions) or
// fails and leaves its input, and any earlier output, as they were.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "faxfiles.h"
#include "faxtiff/bxpagecut.h"
#include "faxtiff/bxpages.h"
#include "faxtiff/process.h"
#include "faxtiff/repair.h"
#include "faxtiff/sff.h"
#include "pageops.h"
#include "sandbox.h"

using faxtest::Line;
using faxtest::Page;

namespace {

// Each of the two pages prints its own number and multiples of it, so pages that are swapped or
// repeated do not compare equal. The slanted line at the foot gives rows that differ a little from
// the row above.
const char* kText = R"(%!PS
/Times-Roman findfont 11 scalefont setfont
1 1 2 { /p exch def
  72 700 moveto (Page ) show p 3 string cvs show
  0 1 40 { /i exch def 60 680 i 14 mul sub moveto
    (Two-dimensional fixture: the quick brown fox jumps over the lazy dog ) show i p mul 5 string cvs show } for
  1 setlinewidth 60 60 moveto 540 90 lineto stroke
  showpage } for
)";

// The flags choose what each test expects. Where engineread is false the page count is 0 and the
// copying exports must fail, though a plain merge must still succeed. Where onedimensional is
// false the recovery calls must fail.
struct Fixture {
    std::string name;
    std::string path;
    bool onedimensional;  // every page modified Huffman
    bool engineread;      // every page a fax page the engine decodes
    // Selects the files on which tiffProcess() is also tried; what counts is the first page, so a
    // file with a Group 4 page further on has false here.
    bool group4first;
};

class Codings : public ::testing::Test {
protected:
    // The fixtures come from running external tools, so they are built once and shared by the
    // tests of the suite. A test must therefore leave them unchanged; one that repairs a file in
    // place takes a copyof() first.
    static std::unique_ptr<ulvtest::Sandbox> box;
    static std::vector<Fixture> fixtures;

    static std::string gs(const std::string& name, const std::string& device, int yres, const std::string& paper) {
        const std::string ps = box->path("text.ps"), out = box->path(name + ".tif");
        faxtest::writefile(ps, kText);
        const std::string cmd = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " -r204x" +
                                std::to_string(yres) + " -sPAPERSIZE=" + paper + " -sOutputFile='" + out + "' '" +
                                ps + "'";
        // A fatal assertion cannot be used in a function that returns a value, so a failed run is
        // reported here and the path is returned all the same.
        EXPECT_EQ(faxtest::run(cmd), 0) << cmd;
        return out;
    }

    static void SetUpTestSuite() {
        box = std::make_unique<ulvtest::Sandbox>();
        const std::string g3 = gs("g3_normal_a4", "tiffg3", 98, "a4");
        const std::string fa4 = gs("g32d_fine_a4", "tiffg32d", 196, "a4");
        const std::string nletter = gs("g32d_normal_letter", "tiffg32d", 98, "letter");
        const std::string flegal = gs("g32d_fine_legal", "tiffg32d", 196, "legal");
        const std::string g4 = gs("g4_fine_a4", "tiffg4", 196, "a4");
        const std::string g4n = gs("g4_normal_a4", "tiffg4", 98, "a4");

        // fax2tiff -6: modified Huffman data coded again two-dimensionally,
        // in strips of 64 rows.
        const std::string mh = box->path("mh.tif"), raw = box->path("page.g3"), f2t = box->path("fax2tiff6.tif");
        EXPECT_TRUE(faxtest::writewithlibtiff(mh, {{1728, 400, 98, faxtest::randompage(400, 23)}}));
        {
            // Takes the coded bytes of the first strip out of the TIFF without decoding them,
            // because fax2tiff wants bare Group 3 data as its input.
            TIFF* t = TIFFOpen(mh.c_str(), "r");
            std::vector<std::uint8_t> data(static_cast<std::size_t>(TIFFRawStripSize(t, 0)));
            TIFFReadRawStrip(t, 0, data.data(), static_cast<tmsize_t>(data.size()));
            TIFFClose(t);
            faxtest::writefile(raw, std::string(data.begin(), data.end()));
        }
        // The bare data has no header, so -3 -1 -A -L state its form: Group 3, one-dimensional,
        // EOLs ending on a byte, low bit first. -6 and -r 64 shape the output: the 400 rows make
        // seven strips, the last of 16 rows.
        EXPECT_EQ(faxtest::run("fax2tiff -3 -1 -A -L -R 98 -6 -r 64 -o '" + f2t + "' '" + raw + "'"), 0);

        // 1-D normal, 2-D fine, Group 4 fine, 2-D normal, fax2tiff's page.
        const std::string mixed = box->path("mixed.tif");
        // Without -c tiffcp keeps the compression of each input page, which is what makes the file
        // a mixture. The pages add up to 2 + 2 + 2 + 2 + 1 = 9.
        EXPECT_EQ(faxtest::run("tiffcp '" + g3 + "' '" + fa4 + "' '" + g4 + "' '" + nletter + "' '" + f2t + "' '" +
                               mixed + "'"),
                  0);
        const std::string g4mixed = box->path("g4_first.tif");
        EXPECT_EQ(faxtest::run("tiffcp '" + g4n + "' '" + nletter + "' '" + g3 + "' '" + g4mixed + "'"), 0);
        // A bilevel LZW page between two fax pages: libtiff reads it, the
        // engine does not.
        const std::string lzwpage = box->path("lzwpage.tif"), lzw = box->path("with_lzw.tif");
        EXPECT_EQ(faxtest::run("tiffcp -c lzw '" + g3 + ",0' '" + lzwpage + "'"), 0);
        // The suffix ,0 or ,1 picks a single page of a file, counted from 0. The page the engine
        // cannot read sits in the middle, so an export that stopped at it or skipped it would lose
        // a page.
        EXPECT_EQ(faxtest::run("tiffcp '" + g3 + ",0' '" + lzwpage + "' '" + g3 + ",1' '" + lzw + "'"), 0);

        fixtures = {{"g3_normal_a4", g3, true, true, false},
                    {"g32d_fine_a4", fa4, false, true, false},
                    {"g32d_normal_letter", nletter, false, true, false},
                    {"g32d_fine_legal", flegal, false, true, false},
                    {"g4_fine_a4", g4, false, true, true},
                    {"fax2tiff6", f2t, false, true, false},
                    {"mixed", mixed, false, true, false},
                    {"g4_first", g4mixed, false, true, true},
                    {"with_lzw", lzw, false, false, false}};
    }
    static void TearDownTestSuite() {
        // Done while the suite ends and not left to the destruction of static objects, whose order
        // across source files is not fixed.
        fixtures.clear();
        box.reset();
    }

    // A page at fine line spacing, as the page buffer and merges hold it.
    static std::vector<Line> fine(const Page& p) {
        // The pages here have 98 or 196 lines per inch, and 100 divides the two. A normal page has
        // each line doubled, so 400 lines become 800.
        if (p.yres > 100) return p.lines;
        std::vector<Line> out;
        for (const auto& l : p.lines) {
            out.push_back(l);
            out.push_back(l);
        }
        return out;
    }

    // The reference every output is held against.
    static std::vector<Page> reference(const Fixture& f) {
        auto pages = faxtest::readwithlibtiff(f.path);
        // The tests compare lines of 216 bytes, which is 1,728 pixels, so a fixture of another
        // width would make their results meaningless.
        for (const auto& p : pages) EXPECT_EQ(p.width, 1728) << f.name;
        return pages;
    }

    // Same pages, each with its own resolution and its own lines.
    static void expectsame(const std::vector<Page>& want, const std::string& path, const std::string& what) {
        const auto got = faxtest::readwithlibtiff(path);
        // The page counts must agree before the loop may index both lists. A fatal failure returns
        // from this helper alone, and the calling test goes on.
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].yres, want[i].yres) << what << " page " << i + 1;
            // Comparing with == inside EXPECT_TRUE reports just the two line counts on a mismatch
            // and does not print whole pages.
            EXPECT_TRUE(got[i].lines == want[i].lines) << what << " page " << i + 1 << ": " << got[i].lines.size()
                                                       << " lines, want " << want[i].lines.size();
        }
    }

    // Same pages at fine spacing (a merge's option word sets the resolution).
    static void expectsamefine(const std::vector<Page>& want, const std::string& path, const std::string& what) {
        const auto got = faxtest::readwithlibtiff(path);
        // Resolutions are left uncompared here. Both sides go through fine(), so a normal page in
        // the reference matches its doubled lines in the merged file.
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(fine(got[i]) == fine(want[i])) << what << " page " << i + 1;
    }

    static std::string copyof(const Fixture& f, const std::string& name) {
        const std::string p = box->path(name);
        // Overwriting is needed because the fixtures take turns with the same copy name.
        std::filesystem::copy_file(f.path, p, std::filesystem::copy_options::overwrite_existing);
        return p;
    }
};

std::unique_ptr<ulvtest::Sandbox> Codings::box;
std::vector<Fixture> Codings::fixtures;

// Put into the output before a call that may fail. Finding this text afterwards shows that the
// failed call did not touch the file.
const std::string kEarlier = "an earlier output";

TEST_F(Codings, ReadsCountsDisplaysAndLinesMatchLibtiff) {
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.name);
        const auto ref = reference(f);
        ASSERT_FALSE(ref.empty());
        // A single page that cannot be read makes the count 0 for the whole file, not the number
        // of pages that can.
        const int count = tiffCountPages(f.path.c_str());
        if (f.engineread) EXPECT_EQ(count, static_cast<int>(ref.size()));
        else EXPECT_EQ(count, 0);

        // The page display: each page drawn at full size.
        for (std::size_t k = 0; k < ref.size(); ++k) {
            const auto want = fine(ref[k]);
            // The 0x55 pattern makes a line that was not drawn differ from both white and black.
            // Normal pages are expected at doubled height, as fine() gives them.
            std::vector<std::uint8_t> bits(want.size() * 216, 0x55);
            faxbitmap_s target{1728, static_cast<int>(want.size()), 216, bits.data()};
            const int drawn = tiffDisplayPage(f.path.c_str(), static_cast<int>(k + 1), &target, 0, 0, 1728,
                                              static_cast<int>(want.size()));
            // In a file the engine does not fully read a page may be refused, but one that is
            // drawn must still be right.
            if (!f.engineread && !drawn) continue;
            ASSERT_EQ(drawn, 1) << "page " << k + 1;
            for (std::size_t y = 0; y < want.size(); ++y)
                ASSERT_EQ(std::memcmp(bits.data() + y * 216, want[y].data(), 216), 0) << "page " << k + 1 << " line " << y;
        }

        // Line and raw reads through a handle: every line coded again as
        // libtiff's line codes, the raw data as the file's strips; the walk
        // may stop at a page the handle does not take, never deliver others.
        TIFF* t = TIFFOpen(f.path.c_str(), "r");
        ASSERT_NE(t, nullptr);
        int h = -1;
        ASSERT_EQ(tiffOpenFile(f.path.c_str(), &h), 0);
        tiffpageinfo_s d{};
        std::size_t k = 0;
        // The handle h and libtiff's t walk the file in step, and k is the index of the page both
        // stand on.
        for (int r = tiffFindFirstPage(h, &d); r == 0; r = tiffFindNextPage(h, &d), ++k) {
            ASSERT_LT(k, ref.size());
            // TIFFOpen() has already read the first directory, so libtiff is moved on from the
            // second page onwards.
            if (k > 0) ASSERT_EQ(TIFFReadDirectory(t), 1);
            std::string strips;
            for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
                std::vector<char> b(static_cast<std::size_t>(TIFFRawStripSize(t, s)));
                TIFFReadRawStrip(t, s, b.data(), static_cast<tmsize_t>(b.size()));
                strips.append(b.data(), b.size());
            }
            std::string data;
            unsigned char buf[4096];
            int left = 1;
            // The strips are delivered end to end in pieces of up to 4,096 bytes until a call
            // returns nothing more, so the pieces are joined before the comparison.
            for (int n; (n = tiffReadDataFast(h, buf, sizeof buf, 0, 0, &left)) > 0;)
                data.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
            EXPECT_EQ(data, strips) << "raw page " << k + 1;
            // Lines are left out of one-dimensional data only.
            ASSERT_EQ(tiffRewindPage(h), 0);
            // Bit 0 of the T4Options tag marks two-dimensional coding. There a line is described
            // by its difference from the line before, so lines cannot be left out, and the call on
            // a fine page must return a negative value.
            const bool twodim = (d.t4options & 1) != 0;
            if (d.yres > 100) EXPECT_EQ(tiffReadDataFast(h, buf, sizeof buf, 1, 0, &left) < 0, twodim);
            // The read just tried may have moved the position within the page, and the line reads
            // below have to start at the first line.
            ASSERT_EQ(tiffRewindPage(h), 0);
            std::size_t lines = 0;
            unsigned char coded[2048], want[2048];
            for (int n; (n = tiffReadLine(h, coded, sizeof coded, 0)) > 0; ++lines) {
                ASSERT_LT(lines, ref[k].lines.size()) << "page " << k + 1;
                int size = sizeof want;
                // tiffReadLine() gives one-dimensional codes, low bit first, whatever the coding
                // of the page. Coding libtiff's decoded line with EncodeLine() must therefore give
                // exactly the same bytes.
                ASSERT_EQ(EncodeLine(0, want, &size, ref[k].lines[lines].data(), 216, 1), 0);
                ASSERT_EQ(std::string(reinterpret_cast<char*>(coded), n), std::string(reinterpret_cast<char*>(want), size))
                    << "page " << k + 1 << " line " << lines;
            }
            EXPECT_EQ(lines, ref[k].lines.size()) << "page " << k + 1;
        }
        // The walk may stop early in the other files, so just here must it have reached every
        // page.
        if (f.onedimensional) EXPECT_EQ(k, ref.size());
        tiffCloseFile(h);
        TIFFClose(t);
    }
}

TEST_F(Codings, CopiesKeepEveryPageOrFailLeavingTheOutput) {
    const std::string out = box->path("out.tif");
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.name);
        const auto ref = reference(f);
        // Kept to show at the end of the loop that none of the exports changed their input.
        const std::string before = faxtest::readfile(f.path);

        // Truncation and cutting (no page is long enough to be cut) keep
        // each page with its own resolution.
        faxtest::writefile(out, kEarlier);
        const int truncated = tiffTruncate(f.path.c_str(), out.c_str(), 1, 0xFFFFFFFFu, nullptr);
        // The content is checked according to the result returned, and the line after these two
        // fixes which result is right for the fixture.
        if (truncated) expectsame(ref, out, "truncate");
        else EXPECT_EQ(faxtest::readfile(out), kEarlier);
        EXPECT_EQ(truncated, f.engineread ? 1 : 0);
        if (ref.size() >= 2) {
            EXPECT_EQ(tiffTruncate(f.path.c_str(), out.c_str(), 2, 2, nullptr), f.engineread ? 1 : 0);
            if (f.engineread) expectsame({ref[1]}, out, "truncate to page 2");
        }

        faxtest::writefile(out, kEarlier);
        // The tallest fixture, legal paper at 196 lines per inch, has about 14 x 196 = 2,744 lines
        // and stays below the piece length of 4,000.
        const int cut = tiffCutLongPages(f.path.c_str(), out.c_str(), 4000, nullptr);
        if (cut) expectsame(ref, out, "cut");
        else EXPECT_EQ(faxtest::readfile(out), kEarlier);
        EXPECT_EQ(cut, f.engineread ? 1 : 0);

        // Merges keep every page: fine output, normal pages' lines doubled.
        const char* list[] = {f.path.c_str(), nullptr};
        const tiffop_s plain[] = {{TIFFOP_END, 0}};
        faxtest::writefile(out, kEarlier);
        // Success is required for every fixture, also for the file with the LZW page that the
        // other exports refuse.
        ASSERT_EQ(tiffProcessEx(list, out.c_str(), plain, 1, nullptr), 1);
        expectsamefine(ref, out, "merge");
        if (f.engineread) {
            const tiffop_s enhance[] = {{TIFFOP_ENHANCE, 0}, {TIFFOP_END, 0}};
            ASSERT_EQ(tiffProcessEx(list, out.c_str(), enhance, 1, nullptr), 1);
            std::vector<Page> want = ref;
            for (auto& p : want) {
                auto lines = fine(p);
                std::vector<std::uint8_t> buf;
                for (const auto& l : lines) buf.insert(buf.end(), l.begin(), l.end());
                // The expected page comes from running the enhancement on the doubled lines as one
                // block of 216 bytes per line. Its last argument depends on the page's original
                // resolution, so it must be chosen before yres is overwritten below.
                bxpages::enhancepage(buf.data(), static_cast<int>(lines.size()), p.yres >= 100 ? 5 : 4);
                p.lines.clear();
                for (std::size_t y = 0; y < lines.size(); ++y) p.lines.emplace_back(buf.begin() + y * 216, buf.begin() + y * 216 + 216);
                // The lines are already doubled. With yres left at 98, fine() would double them a
                // second time in the comparison.
                p.yres = 196;
            }
            expectsamefine(want, out, "merge with enhancement");
        }

        // The Group 4 road keeps each page's resolution.
        if (f.group4first) {
            ASSERT_EQ(tiffProcess(f.path.c_str(), out.c_str(), plain, 1, nullptr), 1);
            expectsame(ref, out, "Group 4 road");
        }

        // SFF out, and back: the same lines at the same spacing.
        const std::string sff = box->path("out.sff"), back = box->path("back.tif");
        // An SFF file left by the fixture before would otherwise look like output of a failed
        // conversion.
        std::filesystem::remove(sff);
        const int sffout = tiffConvertTiff2Sff(f.path.c_str(), sff.c_str(), 1, -1);
        if (sffout == 0) {
            // The SFF conversions return 0 for success and -1 for failure, the reverse of the
            // exports above, which return 1 and 0.
            ASSERT_EQ(tiffConvertSff2Tiff(sff.c_str(), back.c_str()), 0);
            expectsame(ref, back, "SFF");
        } else {
            EXPECT_FALSE(std::filesystem::exists(sff));
        }
        EXPECT_EQ(sffout, f.engineread ? 0 : -1);
        EXPECT_EQ(faxtest::readfile(f.path), before);
    }
}

TEST_F(Codings, RepairsReproduceThePagesOrLeaveTheFileAsItWas) {
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.name);
        const auto ref = reference(f);
        const std::string original = faxtest::readfile(f.path);

        // Recovery codes lines again one by one: only modified Huffman pages.
        const std::string work = copyof(f, "work.tif");
        // The repair is done in place, so it gets a copy and the result is compared with the bytes
        // of the fixture.
        const int recovered = tiffRecoverFax(work.c_str());
        if (recovered == kRecoverRepaired) expectsame(ref, work, "recover");
        else EXPECT_EQ(faxtest::readfile(work), original);
        EXPECT_EQ(recovered, f.onedimensional ? kRecoverRepaired : kRecoverFailed);

        const std::string copy = box->path("recovered.tif");
        std::filesystem::remove(copy);
        std::uint16_t fillorder = FILLORDER_MSB2LSB;
        if (TIFF* t = TIFFOpen(f.path.c_str(), "r")) {
            // Returns the TIFF default when the file has no such tag. The recovery into a copy is
            // told the bit order by its caller, so it has to match the file.
            TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fillorder);
            TIFFClose(t);
        }
        const int ex = tiffRecoverFaxEx(f.path.c_str(), copy.c_str(), fillorder == FILLORDER_LSB2MSB);
        if (ex) expectsame(ref, copy, "recover into a copy");
        else EXPECT_FALSE(std::filesystem::exists(copy));
        EXPECT_EQ(ex, f.onedimensional ? 1 : 0);

        const std::string strips = copyof(f, "strips.tif");
        // Either result is accepted here; what matters is that success keeps the pages and failure
        // keeps the bytes.
        if (tiffUnstripify(strips.c_str())) expectsame(ref, strips, "unstripify");
        else EXPECT_EQ(faxtest::readfile(strips), original);

        const std::string report = box->path("report.txt");
        std::filesystem::remove(report);
        unsigned good = 0, bad = 0;
        const int analysed = tiffAnalyze(f.path.c_str(), &good, &bad, report.c_str());
        EXPECT_EQ(analysed, f.engineread ? 1 : 0);
        if (analysed) {
            // The analysis counts lines as they are coded, so normal pages are added up without
            // doubling.
            std::size_t lines = 0;
            for (const auto& p : ref) lines += p.lines.size();
            EXPECT_EQ(good, lines);
            EXPECT_EQ(bad, 0u);
        } else {
            // The report was removed before the call, so a file found here could come only from
            // the failed analysis.
            EXPECT_FALSE(std::filesystem::exists(report));
        }
        EXPECT_EQ(faxtest::readfile(f.path), original);
    }
}

}  // namespace
