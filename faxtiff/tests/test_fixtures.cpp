// Fax files made by real tools (ghostscript's tiffg3 device in both fill
// orders, tiffcp variants) read by the engine and checked against libtiff,
// and copied by the engine into files that libtiff reads back pixel-equal.
#include <gtest/gtest.h>

#include <regex>

#include "faxfiles.h"
#include "faxtiff/bxpages.h"
#include "handles.h"
#include "sandbox.h"

using faxtest::Line;

namespace {

// Checks the engine against libtiff on fax files made by ghostscript and tiffcp: both decode the
// same file, and the rows must match one by one. The PostScript below gives three pages of 56 text
// rows, each row ending in i times p so that the pages differ. The fixture renders it once per
// fill order, decodes files through the reader kept in the open handle's slot, and copies them
// either line by line or as coded data. libtiff, tiffinfo and ImageMagick then judge the copies.
const char* kText = R"(%!PS
/Times-Roman findfont 11 scalefont setfont
1 1 3 { /p exch def
  72 760 moveto (Page ) show p 3 string cvs show
  0 1 55 { /i exch def 60 740 i 12 mul sub moveto
    (Fax fixture: the quick brown fox jumps over the lazy dog, 0123456789 ) show i p mul 5 string cvs show } for
  0.5 setlinewidth 60 40 moveto 540 40 lineto stroke
  showpage } for
)";

class Fixtures : public ::testing::Test {
protected:
    ulvtest::Sandbox box;

    // Both fill orders write the same text.ps, but the output name carries the order, so gs1.tif
    // and gs2.tif can be used side by side. A failed run is recorded and the path is still
    // returned.
    std::string ghostscript(int fillorder) {
        const std::string ps = box.path("text.ps"), out = box.path("gs" + std::to_string(fillorder) + ".tif");
        faxtest::writefile(ps, kText);
        EXPECT_EQ(faxtest::run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg3 -sPAPERSIZE=a4 -dFillOrder=" +
                               std::to_string(fillorder) + " -sOutputFile='" + out + "' '" + ps + "'"),
                  0);
        return out;
    }

    static int tiffinfopages(const std::string& p) {
        std::string out;
        faxtest::run("tiffinfo '" + p + "'", &out);
        int n = 0;
        // The search restarts one character past each match. Without that step it would find the
        // same heading for ever.
        for (std::size_t at = 0; (at = out.find("TIFF Directory at", at)) != std::string::npos; ++at) ++n;
        return n;
    }

    // Every page of a file decoded by the engine's page reader.
    static std::vector<std::vector<Line>> enginepages(const std::string& p) {
        std::vector<std::vector<Line>> pages;
        int h = -1;
        // A file that does not open gives no pages, which the callers' size checks turn into a
        // failure.
        if (tiffOpenFile(p.c_str(), &h) != 0) return pages;
        tiffpageinfo_s d{};
        for (int r = tiffFindFirstPage(h, &d); r == 0; r = tiffFindNextPage(h, &d)) {
            auto& reader = bxpages::slot(h)->reader;
            reader.decodepage();
            std::vector<Line> lines;
            // At 98 lines per inch a page of 1100 lines fills 2200 buffer rows, so a step of 2
            // takes each coded line once and the count agrees with libtiff's.
            const int step = d.yres > 100 ? 1 : 2;  // the buffer holds normal pages twice
            for (int i = 0; i < reader.pagelines(); i += step)
                lines.emplace_back(reader.page() + i * 216, reader.page() + i * 216 + 216);
            pages.push_back(lines);
        }
        tiffCloseFile(h);
        return pages;
    }

    // Copies a file page by page: decoded and coded again, or raw.
    static bool copy(const std::string& from, const std::string& to, bool raw) {
        int in = -1, out = -1;
        if (tiffOpenFile(from.c_str(), &in) != 0) return false;
        if (tiffCreateFile(to.c_str(), &out) != 0) return false;
        tiffpageinfo_s d{};
        bool ok = true;
        for (int r = tiffFindFirstPage(in, &d); ok && r == 0; r = tiffFindNextPage(in, &d)) {
            // The new page takes over the source's description, except that it is always declared
            // as fill order 2 and its length starts at 0, since no line has been written yet.
            tiffpageinfo_s w = d;
            w.fillorder = 2;
            w.length = 0;
            ok = tiffAppendPage(out, &w) == 0;
            if (raw) {
                unsigned char buf[4096];
                int remaining = 0, n;
                // The copy is declared as fill order 2, so the flag is set just for source pages
                // in order 1, whose bits lie the other way round in each byte.
                while (ok && (n = tiffReadDataFast(in, buf, sizeof buf, 0, d.fillorder == 1, &remaining)) > 0)
                    ok = tiffWriteData(out, buf, n, 0) >= 0;
            } else {
                unsigned char line[216];
                // A result other than 216 ends the page. Testing ok first means that no further
                // line is read after one that could not be coded.
                while (ok && bxpages::slot(in)->reader.readline(line, 216) == 216)
                    ok = tiffEncodeLine(out, line, 216, 1) == 0;
            }
        }
        tiffCloseFile(in);
        // The close comes before ok in the expression so that the output is closed even after a
        // failed page, and a failing close also fails the copy.
        return tiffCloseFile(out) == 0 && ok;
    }
};

TEST_F(Fixtures, ToolMadeFilesReadAsLibtiffReadsThem) {
    const std::string g1 = ghostscript(1), g2 = ghostscript(2);
    struct Case {
        std::string name, tiffcp;  // tiffcp options applied to g2, or empty
        std::string source;
    } cases[] = {
        {"gs fill order 1", "", g1},
        {"gs fill order 2", "", g2},
        {"tiffcp one strip, g3:1d:fill", "-r 100000 -c g3:1d:fill", g2},
        {"tiffcp many strips, g3:1d:fill", "-r 37 -c g3:1d:fill", g2},
        {"tiffcp g3:1d without fill", "-c g3:1d", g2},
        {"tiffcp msb first", "-f msb2lsb -c g3:1d:fill", g2},
    };
    for (const auto& c : cases) {
        std::string p = c.source;
        if (!c.tiffcp.empty()) {
            p = box.path("cp.tif");
            ASSERT_EQ(faxtest::run("tiffcp " + c.tiffcp + " '" + c.source + "' '" + p + "'"), 0) << c.name;
        }
        // libtiff's reading of the very file under test is the reference, so what tiffcp did to
        // the page cannot count as an engine error.
        const auto expect = faxtest::readwithlibtiff(p);
        ASSERT_EQ(expect.size(), 3u) << c.name;
        for (const auto& page : expect) {
            // Counts the rows that are not blank. Without this floor, two decoders that both
            // returned white pages would agree and the test would pass.
            int inked = 0;
            for (const auto& l : page.lines) inked += l != faxtest::whiteline();
            EXPECT_GT(inked, 500) << c.name;  // text on every page
        }
        EXPECT_EQ(tiffCountPages(p.c_str()), tiffinfopages(p)) << c.name;
        const auto got = enginepages(p);
        // This has to stop the test on a mismatch, because the loop below indexes expect by got's
        // positions. The row count check inside it does the same for the lines.
        ASSERT_EQ(got.size(), expect.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].size(), expect[i].lines.size()) << c.name << " page " << i;
            for (std::size_t y = 0; y < got[i].size(); ++y)
                ASSERT_EQ(got[i][y], expect[i].lines[y]) << c.name << " page " << i << " line " << y;
        }
        // Copies written by the engine: clean and pixel-equal.
        for (bool raw : {false, true}) {
            // The comparison is with the whole option string, so a change to that case's options
            // in the table has to be repeated here.
            if (raw && c.tiffcp == "-c g3:1d") continue;  // the raw copy needs EOLs that begin each row
            const std::string q = box.path(raw ? "raw.tif" : "coded.tif");
            ASSERT_TRUE(copy(p, q, raw)) << c.name;
            std::string info;
            EXPECT_EQ(faxtest::run("tiffinfo -D '" + q + "'", &info), 0) << c.name;
            // The first letter is left off so that both "Error" and "error" are found, and
            // likewise for warnings below.
            EXPECT_EQ(info.find("rror"), std::string::npos) << c.name << info;
            EXPECT_EQ(info.find("arning"), std::string::npos) << c.name << info;
            const auto back = faxtest::readwithlibtiff(q);
            ASSERT_EQ(back.size(), expect.size()) << c.name;
            for (std::size_t i = 0; i < back.size(); ++i)
                EXPECT_TRUE(back[i].lines == expect[i].lines) << c.name << (raw ? " raw" : " coded") << " page " << i;
        }
    }
    // ImageMagick sees no differing pixel between a source page and its copy.
    ASSERT_TRUE(copy(g1, box.path("im.tif"), false));
    // ImageMagick counts pages from 0, so [1] is the second page. Its compare prints the metric on
    // the error stream, which run has to collect for this check to work.
    std::string ae;
    faxtest::run("compare -metric AE '" + g1 + "[1]' '" + box.path("im.tif") + "[1]' null:", &ae);
    // Just the first character is compared, as some versions print more after the count. A whole
    // number of differing pixels starts with 0 when it is 0; 12, for instance, starts with 1.
    EXPECT_EQ(ae.substr(0, 1), "0") << ae;
}

TEST_F(Fixtures, BigEndianFilesReadAsLibtiffReadsThem) {
    const std::string g2 = ghostscript(2), mm = box.path("mm.tif");
    ASSERT_EQ(faxtest::run("tiffcp -B '" + g2 + "' '" + mm + "'"), 0);
    EXPECT_EQ(tiffinfopages(mm), 3);
    // The byte order mark proves that tiffcp really wrote a big-endian file; a little-endian one
    // would start with "II" and leave the test without a subject.
    EXPECT_EQ(faxtest::readfile(mm).substr(0, 2), "MM");
    EXPECT_EQ(tiffCountPages(mm.c_str()), 3);
    const auto expect = faxtest::readwithlibtiff(mm);
    const auto got = enginepages(mm);
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == expect[i].lines) << "page " << i;
}

}  // namespace
